// Checking signatures: the signed bytes against the CMS signature, and the
// signer's certificate against the system's trusted roots at the signing
// time. Nothing goes online.
#include "sign/signatures.h"

#include "core/document.h"
#include "core/entry.h"
#include "core/scoped.h"

#include "vypdf_signature.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace vy::sign;

// The state of one check. It lives on the stack of VyPDFSignature_CheckWithReason, and MuPDF
// passes the address of base back to the callbacks, which recover the rest through self.
struct CmsVerifier
{
    pdf_pkcs7_verifier base; // first: MuPDF sees only this
    // The signing time to use when the signature names none.
    time_t fallbackTime;
    // The document and the field being checked: the digest of its signed
    // bytes is kept for other signatures over the same byte range.
    FPDF_DOCUMENT document;
    pdf_obj *field;
};

// The cast works only because base is the first member, and only for verifiers that were built as
// a CmsVerifier.
CmsVerifier *self(pdf_pkcs7_verifier *verifier)
{
    return reinterpret_cast<CmsVerifier *>(verifier);
}

// The system's trusted roots (SSL_CERT_FILE and SSL_CERT_DIR honoured),
// read once.
X509_STORE *trustedRoots()
{
    static X509_STORE *store = nullptr;
    static std::once_flag once;
    // Concurrent first callers wait here until the store is filled. It is never freed and serves
    // every later check in the process.
    std::call_once(once, [] {
        store = X509_STORE_new();
        if (store)
            X509_STORE_set_default_paths(store);
        // Errors from missing default paths would otherwise stay in the thread's OpenSSL queue and
        // be taken for those of a later call.
        ERR_clear_error();
    });
    return store;
}

// The first signer's signing time attribute, or fallback.
time_t signingTime(CMS_SignerInfo *info, time_t fallback)
{
    const int at = CMS_signed_get_attr_by_NID(info, NID_pkcs9_signingTime, -1);
    if (at < 0)
        return fallback;
    ASN1_TYPE *value = X509_ATTRIBUTE_get0_type(CMS_signed_get_attr(info, at), 0);
    if (!value || (value->type != V_ASN1_UTCTIME && value->type != V_ASN1_GENERALIZEDTIME))
        return fallback;
    struct tm tm = {};
    // Both accepted time types are held as the same ASN.1 string structure, so the utctime member
    // of the union serves for either.
    if (!ASN1_TIME_to_tm(value->value.utctime, &tm))
        return fallback;
    // The broken-down time is in UTC; mktime would shift it by the local zone.
    return timegm(&tm);
}

// Looks for the first signer's certificate among those embedded in the CMS data and builds a chain
// from it to a trusted root. It says nothing about the signed bytes, which checkDigest covers.
pdf_signature_error checkCertificate(fz_context *, pdf_pkcs7_verifier *verifier, unsigned char *signature, size_t len)
{
    try {
        CmsPtr cms = readCms(signature, len);
        STACK_OF(CMS_SignerInfo) *infos = cms ? CMS_get0_SignerInfos(cms.get()) : nullptr;
        // The count of a null stack is -1, so this also catches data that could not be parsed as
        // CMS.
        if (sk_CMS_SignerInfo_num(infos) < 1)
            return PDF_SIGNATURE_ERROR_NO_SIGNATURES;
        CMS_SignerInfo *info = sk_CMS_SignerInfo_value(infos, 0);
        // This stack holds its own references and is released below. signer is only borrowed from
        // it, so the stack has to outlive the verification.
        STACK_OF(X509) *certs = CMS_get1_certs(cms.get());
        X509 *signer = nullptr;
        for (int i = 0; i < sk_X509_num(certs) && !signer; ++i)
            if (CMS_SignerInfo_cert_cmp(info, sk_X509_value(certs, i)) == 0)
                signer = sk_X509_value(certs, i);
        pdf_signature_error result = PDF_SIGNATURE_ERROR_NO_CERTIFICATE;
        X509_STORE_CTX *store = signer ? X509_STORE_CTX_new() : nullptr;
        // The embedded certificates serve as possible intermediates only; trust comes from the
        // store alone.
        if (store && X509_STORE_CTX_init(store, trustedRoots(), signer, certs)) {
            // The chain is judged at the signing time, so a certificate that has expired since can
            // still pass. An expired one with no signing time anywhere is judged at the current
            // time and does not.
            X509_STORE_CTX_set_time(store, 0, signingTime(info, self(verifier)->fallbackTime));
            // The two self-signed cases are told apart from the rest, so a caller can show them
            // differently. Every other failure, such as an expired certificate or an unknown
            // issuer, becomes NOT_TRUSTED.
            if (X509_verify_cert(store) == 1)
                result = PDF_SIGNATURE_ERROR_OKAY;
            else if (X509_STORE_CTX_get_error(store) == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT)
                result = PDF_SIGNATURE_ERROR_SELF_SIGNED;
            else if (X509_STORE_CTX_get_error(store) == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN)
                result = PDF_SIGNATURE_ERROR_SELF_SIGNED_IN_CHAIN;
            else
                result = PDF_SIGNATURE_ERROR_NOT_TRUSTED;
        }
        // The context refers to certs and signer, so it goes before the stack. It may be null
        // here, which the call accepts.
        X509_STORE_CTX_free(store);
        sk_X509_pop_free(certs, X509_free);
        ERR_clear_error();
        return result;
    } catch (...) {
        // MuPDF calls this from C code, which a C++ exception must not pass through.
        return PDF_SIGNATURE_ERROR_UNKNOWN;
    }
}

// The key of the field's signed bytes under a digest algorithm: its byte
// range and the algorithm. Empty when the range cannot be read.
std::string rangeKey(fz_context *ctx, const CmsVerifier &v, const EVP_MD *md)
{
    int count = 0;
    // The first call only counts the ranges; the second fills an array of that size.
    if (!vy::guarded(ctx, [&] { count = pdf_signature_byte_range(ctx, v.document->pdf, v.field, nullptr); })
        || count <= 0)
        return {};
    std::vector<fz_range> ranges(static_cast<size_t>(count));
    if (!vy::guarded(ctx, [&] { pdf_signature_byte_range(ctx, v.document->pdf, v.field, ranges.data()); }))
        return {};
    // The algorithm is part of the key, so the same range hashed with SHA-256 and with SHA-512 is
    // kept separately.
    const int nid = EVP_MD_type(md);
    std::string key(reinterpret_cast<const char *>(&nid), sizeof nid);
    // Each range adds its offset and length, 16 bytes. With a 4-byte NID, the usual two ranges
    // around Contents give a key of 4 + 32 = 36 bytes.
    key.append(reinterpret_cast<const char *>(ranges.data()), ranges.size() * sizeof(fz_range));
    return key;
}

// The digest of the signed bytes, kept for the next signature over the
// same range; empty when they cannot be read.
std::string rangeDigest(fz_context *ctx, const CmsVerifier &v, const EVP_MD *md, fz_stream *in)
{
    const std::string key = rangeKey(ctx, v, md);
    // On a hit the stream is not read at all. An empty key only turns the keeping off; the digest
    // is still computed.
    if (!key.empty())
        if (const std::string *kept = keptDigest(v.document, key))
            return *kept;
    EVP_MD_CTX *mdCtx = EVP_MD_CTX_new();
    bool hashed = mdCtx && EVP_DigestInit_ex(mdCtx, md, nullptr) == 1;
    hashed = hashed && readPieces(ctx, in, [&](const unsigned char *data, size_t size) {
                 return EVP_DigestUpdate(mdCtx, data, size) == 1;
             });
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    hashed = hashed && EVP_DigestFinal_ex(mdCtx, out, &size) == 1;
    EVP_MD_CTX_free(mdCtx);
    // A failed read leaves before keepDigest, so a partial digest is never kept.
    if (!hashed)
        return {};
    const std::string digest(reinterpret_cast<const char *>(out), size);
    if (!key.empty())
        keepDigest(v.document, key, digest);
    return digest;
}

// The check of a detached signature of one signer with signed attributes:
// the digest of the signed bytes against its message digest, and its
// signature over the attributes. 1 verified, 0 failed, -1 another kind of
// signature (checked over the bytes themselves).
int checkSignedAttributes(fz_context *ctx, const CmsVerifier &v, CMS_ContentInfo *cms, fz_stream *in)
{
    // Each return of -1 comes before the stream is touched. checkDigest relies on this, because
    // its other path then reads the same stream from the start.
    if (OBJ_obj2nid(CMS_get0_type(cms)) != NID_pkcs7_signed)
        return -1;
    ASN1_OCTET_STRING **content = CMS_get0_content(cms);
    STACK_OF(CMS_SignerInfo) *infos = CMS_get0_SignerInfos(cms);
    // Embedded content means the signature is not detached, and the comparison below handles
    // exactly one signer.
    if ((content && *content) || sk_CMS_SignerInfo_num(infos) != 1)
        return -1;
    CMS_SignerInfo *info = sk_CMS_SignerInfo_value(infos, 0);
    // The count is negative when the signer has no signed attributes; the signature then covers
    // the content directly.
    if (CMS_signed_get_attr_count(info) < 0)
        return -1;
    // With no certificates passed in, OpenSSL searches those embedded in the CMS data and attaches
    // the match to info. Both the signer read below and the final verification depend on it.
    if (CMS_set1_signers_certs(cms, nullptr, 0) < 0)
        return 0;
    X509 *signer = nullptr;
    X509_ALGOR *digestAlgorithm = nullptr;
    CMS_SignerInfo_get0_algs(info, nullptr, &signer, &digestAlgorithm, nullptr);
    const ASN1_OBJECT *algorithm = nullptr;
    X509_ALGOR_get0(&algorithm, nullptr, nullptr, digestAlgorithm);
    const EVP_MD *md = algorithm ? EVP_get_digestbyobj(algorithm) : nullptr;
    // The -3 makes the lookup fail unless the attribute occurs exactly once and with a single
    // value, so there is no doubt about which digest counts.
    const auto *expected = static_cast<const ASN1_OCTET_STRING *>(
            CMS_signed_get0_data_by_OBJ(info, OBJ_nid2obj(NID_pkcs9_messageDigest), -3, V_ASN1_OCTET_STRING));
    if (!signer || !md || !expected)
        return 0;
    const std::string digest = rangeDigest(ctx, v, md, in);
    // The lengths are compared first, so memcmp never reads past the expected digest.
    if (digest.empty() || digest.size() != size_t(ASN1_STRING_length(expected))
        || std::memcmp(digest.data(), ASN1_STRING_get0_data(expected), digest.size()) != 0)
        return 0;
    // This verifies the signature over the attributes only. Together with the comparison above,
    // which ties the message digest attribute to the file's bytes, it covers the document.
    return CMS_SignerInfo_verify(info) == 1 ? 1 : 0;
}

// Tries the signed attributes first, which needs only a digest and can reuse a kept one. Other
// kinds of signature go through CMS_verify with the signed bytes read into memory.
pdf_signature_error checkDigest(fz_context *ctx, pdf_pkcs7_verifier *verifier, fz_stream *in, unsigned char *signature,
                                size_t len)
{
    try {
        CmsPtr cms = readCms(signature, len);
        if (!cms)
            return PDF_SIGNATURE_ERROR_DIGEST_FAILURE;
        const int attributes = checkSignedAttributes(ctx, *self(verifier), cms.get(), in);
        ERR_clear_error();
        if (attributes >= 0)
            return attributes == 1 ? PDF_SIGNATURE_ERROR_OKAY : PDF_SIGNATURE_ERROR_DIGEST_FAILURE;
        vy::BufferRef data;
        if (!vy::guarded(ctx, [&] { data.reset(fz_read_all(ctx, in, 1 << 20)); }))
            return PDF_SIGNATURE_ERROR_DIGEST_FAILURE;
        unsigned char *bytes = nullptr;
        const size_t size = fz_buffer_storage(ctx, data.get(), &bytes);
        // The memory BIO takes its length as an int, so larger data is refused rather than cut
        // short.
        if (size > size_t(0x7fffffff))
            return PDF_SIGNATURE_ERROR_DIGEST_FAILURE;
        // The BIO reads the buffer in place without copying, so data must live until the BIO is
        // freed.
        BIO *content = BIO_new_mem_buf(bytes, int(size));
        // The flags leave the certificate chain to checkCertificate and keep the bytes from being
        // converted as text.
        const int ok = content ? CMS_verify(cms.get(), nullptr, nullptr, content, nullptr,
                                            CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY | CMS_DETACHED)
                               : 0;
        BIO_free(content);
        ERR_clear_error();
        return ok == 1 ? PDF_SIGNATURE_ERROR_OKAY : PDF_SIGNATURE_ERROR_DIGEST_FAILURE;
    } catch (...) {
        return PDF_SIGNATURE_ERROR_UNKNOWN;
    }
}

pdf_pkcs7_distinguished_name *noSignatory(fz_context *, pdf_pkcs7_verifier *, unsigned char *, size_t)
{
    return nullptr;
}

// The verifier is a local variable of the caller, so there is nothing to free when MuPDF drops it.
void dropNothing(fz_context *, pdf_pkcs7_verifier *) { }

} // namespace

extern "C" {

int VyPDFSignature_Check(FPDF_DOCUMENT document, int index, int *digest, int *certificate)
{
    return VyPDFSignature_CheckWithReason(document, index, digest, certificate, nullptr, 0);
}

int VyPDFSignature_CheckWithReason(FPDF_DOCUMENT document, int index, int *digest, int *certificate, char *reason,
                                   unsigned long length)
{
    // Returns 1 once the verdicts are written, even when they are bad. A 0 for a bad argument or
    // index leaves the outputs untouched.
    return vy::entry(0, [&](fz_context *ctx) -> int {
        if (!document || !document->pdf || index < 0)
            return 0;
        const std::vector<Signature> &all = documentSignatures(ctx, document);
        if (size_t(index) >= all.size())
            return 0;
        const Signature sig = all[size_t(index)];
        CmsVerifier verifier {
                {dropNothing, checkCertificate, checkDigest, noSignatory}, std::time(nullptr), document, sig.field};
        size_t contentsSize = 0;
        vy::checked(ctx, [&] {
            const int64_t m = pdf_dict_get_date(ctx, sig.value, PDF_NAME(M));
            // The signature dictionary's M replaces the current time as the fallback. A signing
            // time inside the CMS data still goes before both.
            if (m > 0)
                verifier.fallbackTime = time_t(m);
            contentsSize = pdf_to_str_len(ctx, pdf_dict_get(ctx, sig.value, PDF_NAME(Contents)));
        });
        // Contents above the size limit run neither check, so both results then stay UNKNOWN.
        int digestResult = VYPDF_SIGCHECK_UNKNOWN;
        int certificateResult = VYPDF_SIGCHECK_UNKNOWN;
        std::string why;
        // MuPDF reads the signed ranges and the Contents from the file
        // before our checks run; an error there is damaged data, never a
        // verdict on the signature.
        auto run = [&](int &p_result,
                       pdf_signature_error (*p_check)(fz_context *, pdf_pkcs7_verifier *, pdf_document *, pdf_obj *)) {
            try {
                vy::checked(ctx, [&] { p_result = p_check(ctx, &verifier.base, document->pdf, sig.field); });
            } catch (const vy::EngineError &e) {
                // Running out of memory says nothing about the file, so it is passed on instead of
                // being reported as damage.
                if (e.code() == FZ_ERROR_MEMORY)
                    throw;
                p_result = VYPDF_SIGCHECK_DAMAGED;
                // The digest check runs first, so its message is the one kept when both checks
                // meet damaged data.
                if (why.empty())
                    why = e.what();
            }
        };
        if (contentsSize == 0) {
            digestResult = certificateResult = VYPDF_SIGCHECK_NO_SIGNATURE;
        } else if (contentsSize <= VYPDF_MAX_SIGNATURE_CONTENTS) {
            run(digestResult, pdf_check_digest);
            run(certificateResult, pdf_check_certificate);
        }
        if (reason && length > 0) {
            // One byte is reserved for the terminator: a length of 8 takes at most 7 bytes of the
            // message. Without damage the reason becomes an empty string.
            const size_t n = std::min(why.size(), size_t(length - 1));
            why.copy(reason, n);
            reason[n] = '\0';
        }
        if (digest)
            *digest = digestResult;
        if (certificate)
            *certificate = certificateResult;
        return 1;
    });
}

} // extern "C"
