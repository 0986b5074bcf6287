// PKCS#12 keystores: opening one with its PIN and judging its signing
// certificate.
#include "sign/keystore.h"

#include "core/entry.h"
#include "core/strings.h"

#include "vypdf_signature.h"

#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509v3.h>

#include <mutex>
#include <memory>

namespace {

// Keystores made with the older algorithms (RC2, 3DES) need the legacy
// provider beside the default one; loaded once for the process.
void loadProviders()
{
    // Concurrent first callers wait here until one of them has loaded both providers, so no
    // keystore is decoded with only half of them in place.
    static std::once_flag once;
    std::call_once(once, [] {
        // Loading a provider explicitly stops OpenSSL from loading the default one by itself. That
        // is why the default is named below: with "legacy" alone, current algorithms such as AES
        // would be missing.
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
    });
}

struct Pkcs12Free
{
    void operator()(PKCS12 *p) const { PKCS12_free(p); }
};

// The extended key usage allows signing documents: any usage, e-mail
// protection or document signing. A certificate without the extension
// allows every usage.
bool extendedUsageSuits(X509 *cert)
{
    int critical = 0;
    // The decoded stack belongs to this function. When there is none, critical tells why.
    auto *usages = static_cast<EXTENDED_KEY_USAGE *>(X509_get_ext_d2i(cert, NID_ext_key_usage, &critical, nullptr));
    if (!usages)
        return critical == -1; // -1: no extension; -2 or a bad one: unsuited
    static const char *const kDocumentSigning = "1.3.6.1.5.5.7.3.36";
    // The 1 accepts only the dotted number form. If no object can be made, the loop still matches
    // the other two usages.
    ASN1_OBJECT *documentSigning = OBJ_txt2obj(kDocumentSigning, 1);
    bool suits = false;
    for (int i = 0; i < sk_ASN1_OBJECT_num(usages) && !suits; ++i) {
        ASN1_OBJECT *usage = sk_ASN1_OBJECT_value(usages, i);
        const int nid = OBJ_obj2nid(usage);
        suits = nid == NID_anyExtendedKeyUsage || nid == NID_email_protect
                || (documentSigning && OBJ_cmp(usage, documentSigning) == 0);
    }
    ASN1_OBJECT_free(documentSigning);
    // The loop only borrowed the elements; they are freed here together with the stack.
    sk_ASN1_OBJECT_pop_free(usages, ASN1_OBJECT_free);
    return suits;
}

} // namespace

extern "C" {

// Decodes the file, checks the PIN against its MAC, unpacks it, then requires a certificate and a
// key. The first step that fails sets the status. The caller owns the returned handle and ends it
// with VyPDFKeystore_Close.
VYPDF_KEYSTORE VyPDFKeystore_Load(const void *data, unsigned long size, FPDF_BYTESTRING pin, int *result)
{
    int status = VYPDF_KEYSTORE_INVALID;
    VYPDF_KEYSTORE keystore =
            vy::entry<vy::Needs::Nothing>(static_cast<VYPDF_KEYSTORE>(nullptr), [&]() -> VYPDF_KEYSTORE {
                // d2i_PKCS12 takes a long, which has 32 bits on some platforms; this limit keeps
                // the cast below from turning negative.
                if (!data || size == 0 || size > 0x7fffffff)
                    return nullptr;
                loadProviders();
                // d2i_PKCS12 advances the pointer it is given, so it gets a local copy.
                const unsigned char *p = static_cast<const unsigned char *>(data);
                std::unique_ptr<PKCS12, Pkcs12Free> p12(d2i_PKCS12(nullptr, &p, long(size)));
                ERR_clear_error();
                if (!p12)
                    return nullptr;
                const char *password = pin ? pin : "";
                // A file without a MAC skips this test, so a PIN that cannot decrypt it shows up
                // later as VYPDF_KEYSTORE_UNREADABLE.
                if (PKCS12_mac_present(p12.get()) && !PKCS12_verify_mac(p12.get(), password, -1)) {
                    // An empty PIN may stand for "no password" (a null one) in the file.
                    if (*password || !PKCS12_verify_mac(p12.get(), nullptr, 0)) {
                        ERR_clear_error();
                        status = VYPDF_KEYSTORE_WRONG_PIN;
                        return nullptr;
                    }
                    // PKCS12_parse must get the same form of the password that matched the MAC.
                    password = nullptr;
                }
                // Owns whatever PKCS12_parse fills in, so the early returns below free a partial
                // result.
                auto keys = std::make_unique<vypdf_keystore_t__>();
                if (!PKCS12_parse(p12.get(), password, &keys->key, &keys->certificate, &keys->chain)) {
                    ERR_clear_error();
                    status = VYPDF_KEYSTORE_UNREADABLE;
                    return nullptr;
                }
                // PKCS12_parse can succeed and still leave an output null.
                if (!keys->certificate) {
                    status = VYPDF_KEYSTORE_NO_CERTIFICATE;
                    return nullptr;
                }
                if (!keys->key) {
                    status = VYPDF_KEYSTORE_NO_KEY;
                    return nullptr;
                }
                status = VYPDF_KEYSTORE_OK;
                return keys.release();
            });
    // status lives outside the lambda, so a reason is available even when no keystore comes back;
    // it stays VYPDF_KEYSTORE_INVALID unless a later step replaced it.
    if (result)
        *result = keystore ? VYPDF_KEYSTORE_OK : status;
    return keystore;
}

// The destructor frees the key, the certificate and the chain, so nothing borrowed from the handle
// may be used afterwards. Null is accepted.
void VyPDFKeystore_Close(VYPDF_KEYSTORE keystore)
{
    delete keystore;
}

// The problems are independent bits: a CA certificate whose key usage allows only certificate
// signing gets both VYPDF_CERT_NO_SIGNING_KEY_USAGE and VYPDF_CERT_IS_CA.
unsigned int VyPDFKeystore_GetCertificateProblems(VYPDF_KEYSTORE keystore)
{
    if (!keystore)
        return 0;
    X509 *cert = keystore->certificate;
    const uint32_t flags = X509_get_extension_flags(cert);
    unsigned problems = 0;
    // Only a certificate that carries the key usage extension can fail here; either of the two
    // signing bits is enough.
    if ((flags & EXFLAG_KUSAGE) && !(X509_get_key_usage(cert) & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)))
        problems |= VYPDF_CERT_NO_SIGNING_KEY_USAGE;
    if (!extendedUsageSuits(cert))
        problems |= VYPDF_CERT_UNSUITED_EXTENDED_USAGE;
    if ((flags & EXFLAG_BCONS) && (flags & EXFLAG_CA))
        problems |= VYPDF_CERT_IS_CA;
    ERR_clear_error();
    return problems;
}

int VyPDFKeystore_GetValidityAt(VYPDF_KEYSTORE keystore, long long time)
{
    if (!keystore)
        return -1;
    time_t t = time_t(time);
    // X509_cmp_time counts an equal time as earlier. With notAfter at 1000, time 1000 gives 1 and
    // 999 does not; with notBefore at 1000, time 1000 is already inside the period.
    if (X509_cmp_time(X509_get0_notAfter(keystore->certificate), &t) < 0)
        return 1;
    if (X509_cmp_time(X509_get0_notBefore(keystore->certificate), &t) > 0)
        return 2;
    return 0;
}

unsigned long VyPDFKeystore_GetCertificate(VYPDF_KEYSTORE keystore, void *buffer, unsigned long length)
{
    if (!keystore)
        return 0;
    unsigned char *der = nullptr;
    // With a null der, i2d_X509 allocates the buffer itself, hence the OPENSSL_free after copying.
    const int size = i2d_X509(keystore->certificate, &der);
    if (size <= 0)
        return 0;
    const unsigned long copied = vy::copyOut(der, (unsigned long)size, buffer, length);
    OPENSSL_free(der);
    return copied;
}

} // extern "C"
