// Detached CMS signatures (SHA-256) over the bytes MuPDF hands over.
#include "sign/cms_signer.h"

#include "core/guarded.h"
#include "core/scoped.h"
#include "sign/keystore.h"
#include "sign/signatures.h"

#include <openssl/err.h>
#include <openssl/ess.h>

#include <cstring>

namespace {

// Room kept in Contents besides the certificates and the signature value:
// the signed attributes and the structure around them.
constexpr size_t kCmsOverhead = 4096;
// Room for a time-stamp token (the TSA's signature and certificates).
constexpr size_t kTokenRoom = 16384;

struct CmsSigner
{
    pdf_pkcs7_signer base; // first: MuPDF sees only this
    int refs;
    VYPDF_KEYSTORE keystore;
    unsigned long (*timeStamp)(void *, const unsigned char *, unsigned long, unsigned char *, unsigned long);
    void *timeStampUser;
};

CmsSigner *self(pdf_pkcs7_signer *signer)
{
    return reinterpret_cast<CmsSigner *>(signer);
}

pdf_pkcs7_signer *keepSigner(fz_context *, pdf_pkcs7_signer *signer)
{
    if (signer)
        ++self(signer)->refs;
    return signer;
}

void dropSigner(fz_context *ctx, pdf_pkcs7_signer *signer)
{
    if (signer && --self(signer)->refs == 0)
        fz_free(ctx, signer);
}

// A copy of the NID's entry in the name, made with MuPDF's allocator; null
// when absent. May throw MuPDF errors (the caller holds nothing).
char *nameEntry(fz_context *ctx, X509_NAME *name, int nid)
{
    const int at = X509_NAME_get_index_by_NID(name, nid, -1);
    if (at < 0)
        return nullptr;
    unsigned char *utf8 = nullptr;
    const int size = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at)));
    if (size < 0)
        return nullptr;
    char *copy = static_cast<char *>(fz_malloc_no_throw(ctx, size_t(size) + 1));
    if (copy) {
        memcpy(copy, utf8, size_t(size));
        copy[size] = '\0';
    }
    OPENSSL_free(utf8);
    return copy;
}

pdf_pkcs7_distinguished_name *signingName(fz_context *ctx, pdf_pkcs7_signer *signer)
{
    X509_NAME *subject = X509_get_subject_name(self(signer)->keystore->certificate);
    auto *dn = static_cast<pdf_pkcs7_distinguished_name *>(
            fz_calloc_no_throw(ctx, 1, sizeof(pdf_pkcs7_distinguished_name)));
    if (!dn)
        return nullptr;
    dn->cn = nameEntry(ctx, subject, NID_commonName);
    dn->o = nameEntry(ctx, subject, NID_organizationName);
    dn->ou = nameEntry(ctx, subject, NID_organizationalUnitName);
    dn->email = nameEntry(ctx, subject, NID_pkcs9_emailAddress);
    dn->c = nameEntry(ctx, subject, NID_countryName);
    return dn;
}

int derSize(X509 *cert)
{
    const int size = i2d_X509(cert, nullptr);
    return size > 0 ? size : 0;
}

size_t maxDigestSize(fz_context *, pdf_pkcs7_signer *signer)
{
    VYPDF_KEYSTORE keys = self(signer)->keystore;
    size_t size = kCmsOverhead + size_t(derSize(keys->certificate)) + size_t(EVP_PKEY_get_size(keys->key))
                  + (self(signer)->timeStamp ? kTokenRoom : 0);
    for (int i = 0; i < sk_X509_num(keys->chain); ++i)
        size += size_t(derSize(sk_X509_value(keys->chain, i)));
    return size;
}

// The ESS signing-certificate-v2 attribute naming the signing certificate.
bool addSigningCertificate(CMS_SignerInfo *info, X509 *cert)
{
    ESS_SIGNING_CERT_V2 *sc = OSSL_ESS_signing_cert_v2_new_init(EVP_sha256(), cert, nullptr, 0);
    if (!sc)
        return false;
    unsigned char *der = nullptr;
    const int size = i2d_ESS_SIGNING_CERT_V2(sc, &der);
    ESS_SIGNING_CERT_V2_free(sc);
    const bool added =
            size > 0
            && CMS_signed_add1_attr_by_NID(info, NID_id_smime_aa_signingCertificateV2, V_ASN1_SEQUENCE, der, size);
    OPENSSL_free(der);
    return added;
}

// Adds the time-stamp token of the signature value as an unsigned
// attribute; false when none came.
bool addTimeStamp(const CmsSigner *signer, CMS_SignerInfo *info)
{
    ASN1_OCTET_STRING *value = CMS_SignerInfo_get0_signature(info);
    if (!value)
        return false;
    std::string token(kTokenRoom, '\0');
    const unsigned long size = signer->timeStamp(
            signer->timeStampUser, ASN1_STRING_get0_data(value), (unsigned long)ASN1_STRING_length(value),
            reinterpret_cast<unsigned char *>(&token[0]), (unsigned long)token.size());
    if (size == 0 || size > token.size())
        return false;
    return CMS_unsigned_add1_attr_by_NID(info, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE, token.data(),
                                         int(size));
}

// The DER bytes of a detached signature over what remains of in, read and
// hashed a piece at a time (the signed bytes are the whole file but the
// signature); empty on failure.
std::string signStream(fz_context *ctx, const CmsSigner *signer, fz_stream *in)
{
    VYPDF_KEYSTORE keys = signer->keystore;
    const unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL | CMS_NOSMIMECAP;
    vy::sign::CmsPtr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
    if (!cms)
        return {};
    CMS_SignerInfo *info = CMS_add1_signer(cms.get(), keys->certificate, keys->key, EVP_sha256(), flags);
    if (!info || !addSigningCertificate(info, keys->certificate))
        return {};
    for (int i = 0; i < sk_X509_num(keys->chain); ++i)
        if (!CMS_add1_cert(cms.get(), sk_X509_value(keys->chain, i)))
            return {};
    // The detached content goes through the digest alone.
    BIO *digest = CMS_dataInit(cms.get(), nullptr);
    if (!digest)
        return {};
    bool done = vy::sign::readPieces(ctx, in, [&](const unsigned char *data, size_t size) {
        return BIO_write(digest, data, int(size)) == int(size);
    });
    done = done && BIO_flush(digest) == 1 && CMS_dataFinal(cms.get(), digest);
    BIO_free_all(digest);
    if (!done || (signer->timeStamp && !addTimeStamp(signer, info)))
        return {};
    unsigned char *der = nullptr;
    const int derLength = i2d_CMS_ContentInfo(cms.get(), &der);
    if (derLength <= 0)
        return {};
    std::string bytes(reinterpret_cast<char *>(der), size_t(derLength));
    OPENSSL_free(der);
    return bytes;
}

// The signature over the signed bytes MuPDF hands over: a CMS signature
// with the keystore, or, for a document time stamp (no keystore), the time
// stamper's token. 0 on failure.
int createDigest(fz_context *ctx, pdf_pkcs7_signer *signer, fz_stream *in, unsigned char *digest, size_t length)
{
    try {
        if (length > size_t(0x7fffffff))
            return 0;
        const CmsSigner *self = reinterpret_cast<const CmsSigner *>(signer);
        if (!self->keystore) {
            // The time stamper is handed the signed bytes whole.
            vy::BufferRef data;
            if (!vy::guarded(ctx, [&] { data.reset(fz_read_all(ctx, in, 1 << 20)); }))
                return 0;
            unsigned char *bytes = nullptr;
            const size_t size = fz_buffer_storage(ctx, data.get(), &bytes);
            const unsigned long got =
                    self->timeStamp(self->timeStampUser, bytes, (unsigned long)size, digest, (unsigned long)length);
            return got <= length ? int(got) : 0;
        }
        const std::string der = signStream(ctx, self, in);
        ERR_clear_error();
        if (der.empty() || der.size() > length)
            return 0;
        memcpy(digest, der.data(), der.size());
        return int(der.size());
    } catch (...) {
        return 0;
    }
}

pdf_pkcs7_distinguished_name *noName(fz_context *ctx, pdf_pkcs7_signer *)
{
    return static_cast<pdf_pkcs7_distinguished_name *>(
            fz_calloc_no_throw(ctx, 1, sizeof(pdf_pkcs7_distinguished_name)));
}

size_t tokenRoom(fz_context *, pdf_pkcs7_signer *)
{
    return kTokenRoom;
}

} // namespace

namespace vy {
namespace sign {

pdf_pkcs7_signer *newCmsSigner(fz_context *ctx, VYPDF_KEYSTORE keystore, const VYPDF_SIGNATURE_PROPERTIES *properties)
{
    auto *signer = static_cast<CmsSigner *>(fz_malloc_struct(ctx, CmsSigner));
    signer->base.keep = keepSigner;
    signer->base.drop = dropSigner;
    signer->base.get_signing_name = keystore ? signingName : noName;
    signer->base.max_digest_size = keystore ? maxDigestSize : tokenRoom;
    signer->base.create_digest = createDigest;
    signer->refs = 1;
    signer->keystore = keystore;
    signer->timeStamp = properties ? properties->timeStamp : nullptr;
    signer->timeStampUser = properties ? properties->timeStampUser : nullptr;
    return &signer->base;
}

pdf_pkcs7_signer *newTimeStampSigner(fz_context *ctx, const VYPDF_SIGNATURE_PROPERTIES *properties)
{
    return newCmsSigner(ctx, nullptr, properties);
}

} // namespace sign
} // namespace vy
