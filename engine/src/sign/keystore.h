// The keystore behind a VYPDF_KEYSTORE handle.
#ifndef VY_SIGN_KEYSTORE_H
#define VY_SIGN_KEYSTORE_H

#include <openssl/evp.h>
#include <openssl/x509.h>

struct vypdf_keystore_t__
{
    EVP_PKEY *key = nullptr;
    X509 *certificate = nullptr;
    // The other certificates of the keystore (the chain), maybe empty.
    STACK_OF(X509) *chain = nullptr;

    ~vypdf_keystore_t__()
    {
        EVP_PKEY_free(key);
        X509_free(certificate);
        sk_X509_pop_free(chain, X509_free);
    }
};

#endif
