/*
 * Builds a JSON report on the signatures of a PDF. For each signature the entries are read through
 * the engine, and its subfilter then decides the path: a document time stamp is examined as a
 * token, while a detached signature goes through the engine's checks and then has its CMS
 * structure, signer certificate and embedded time stamp described. The helpers add their findings
 * to one shared JSON object per signature, where a later verify_error replaces an earlier one. The
 * byte range is judged last, for each kind of signature. Engine results are cached for the length
 * of one report.
 */
#include "VyPDFSignatureReport.h"

#include "VyPDFSignExitCodes.h"

#include "fpdfview.h"
#include "vypdf_signature.h"

#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/sha.h>
#include <openssl/ts.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

struct CmsFree
{
    void operator()(CMS_ContentInfo *p) const { CMS_ContentInfo_free(p); }
};
struct CertsFree
{
    // CMS_get1_certs gives a stack with a reference to each certificate, so both the references
    // and the stack are released.
    void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
};

using GetText = unsigned long (*)(FPDF_SIGNATURE, void *, unsigned long);
using GetName = unsigned long (*)(FPDF_SIGNATURE, char *, unsigned long);

// Reads a UTF-16 entry in two calls, first for the size and then for the bytes. p_present tells an
// empty entry from an absent one.
QString wideEntry(FPDF_SIGNATURE p_signature, GetText p_get, bool *p_present)
{
    const unsigned long size = p_get(p_signature, nullptr, 0);
    *p_present = size > 0;
    if (size < 2)
        return QString();
    QByteArray bytes(int(size), '\0');
    p_get(p_signature, bytes.data(), size);
    // The size counts bytes and includes the two-byte terminator: "AB" takes 6 bytes, and 6 / 2 -
    // 1 gives 2 characters.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), int(size / 2) - 1);
}

QByteArray nameEntry(FPDF_SIGNATURE p_signature, GetName p_get)
{
    const unsigned long size = p_get(p_signature, nullptr, 0);
    if (size == 0)
        return QByteArray();
    QByteArray bytes(int(size), '\0');
    p_get(p_signature, bytes.data(), size);
    // The reported size includes the closing NUL, which is dropped so that comparisons with plain
    // names work.
    bytes.chop(1);
    return bytes;
}

QString bioText(BIO *p_bio)
{
    char *data = nullptr;
    // The data belongs to the BIO and has no closing NUL, so it is copied by its length before the
    // caller frees the BIO.
    const long size = BIO_get_mem_data(p_bio, &data);
    return QString::fromUtf8(data, int(size));
}

// The name as one text (RFC 2253 order and escapes, UTF-8).
QString nameText(const X509_NAME *p_name)
{
    BIO *bio = BIO_new(BIO_s_mem());
    // Without the ESC_MSB flag, letters beyond ASCII stay readable UTF-8 instead of turning into
    // backslash escapes.
    X509_NAME_print_ex(bio, p_name, 0, (XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) | ASN1_STRFLGS_UTF8_CONVERT);
    const QString text = bioText(bio);
    BIO_free(bio);
    return text;
}

// The name's attributes, short name to value (the last of a repeated one).
QJsonObject nameObject(const X509_NAME *p_name)
{
    QJsonObject object;
    for (int i = 0; i < X509_NAME_entry_count(p_name); ++i) {
        const X509_NAME_ENTRY *entry = X509_NAME_get_entry(p_name, i);
        const int nid = OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry));
        char oid[80];
        // An attribute type that OpenSSL does not know gets its dotted number as the key.
        const char *key = nid != NID_undef ? OBJ_nid2sn(nid) : nullptr;
        if (!key) {
            OBJ_obj2txt(oid, sizeof oid, X509_NAME_ENTRY_get_object(entry), 1);
            key = oid;
        }
        unsigned char *utf8 = nullptr;
        const int size = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
        // A negative size means that the value could not be converted; the attribute is then left
        // out.
        if (size >= 0)
            object.insert(QString::fromUtf8(key), QString::fromUtf8(reinterpret_cast<char *>(utf8), size));
        OPENSSL_free(utf8);
    }
    return object;
}

QString integerText(const ASN1_INTEGER *p_value)
{
    // Serial numbers can be longer than the built-in integers hold, so the decimal text is made
    // through a BIGNUM. A failed conversion gives an empty text.
    BIGNUM *number = ASN1_INTEGER_to_BN(p_value, nullptr);
    char *text = number ? BN_bn2dec(number) : nullptr;
    const QString result = text ? QString::fromLatin1(text) : QString();
    OPENSSL_free(text);
    BN_free(number);
    return result;
}

QDateTime asn1Time(const ASN1_TIME *p_time)
{
    struct tm tm = {};
    // The null test is needed because ASN1_TIME_to_tm takes the current time for a null pointer.
    if (!p_time || !ASN1_TIME_to_tm(p_time, &tm))
        return QDateTime();
    // struct tm counts years from 1900 and months from 0: March 2024 arrives as 124 and 2. The
    // fields are in UTC.
    return QDateTime(QDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), QTime(tm.tm_hour, tm.tm_min, tm.tm_sec),
                     Qt::UTC);
}

// 0 valid, 1 expired, 2 not yet valid, 3 no time.
int validityAt(X509 *p_cert, const QDateTime &p_time)
{
    if (!p_time.isValid())
        return 3;
    time_t t = time_t(p_time.toSecsSinceEpoch());
    // X509_cmp_time returns -1 for equal times too. A certificate thus counts as expired in the
    // very second of its notAfter, and as valid in the second of its notBefore.
    if (X509_cmp_time(X509_get0_notAfter(p_cert), &t) < 0)
        return 1;
    if (X509_cmp_time(X509_get0_notBefore(p_cert), &t) > 0)
        return 2;
    return 0;
}

bool extendedUsageOk(X509 *p_cert)
{
    // A certificate without this extension is not restricted in its use.
    if (!(X509_get_extension_flags(p_cert) & EXFLAG_XKUSAGE))
        return true;
    int critical = 0;
    auto *usages = static_cast<EXTENDED_KEY_USAGE *>(X509_get_ext_d2i(p_cert, NID_ext_key_usage, &critical, nullptr));
    bool ok = false;
    // One accepted usage is enough. If the extension cannot be decoded, the stack is null, the
    // loop does not run and the answer is false.
    for (int i = 0; i < sk_ASN1_OBJECT_num(usages) && !ok; ++i) {
        char oid[80];
        OBJ_obj2txt(oid, sizeof oid, sk_ASN1_OBJECT_value(usages, i), 1);
        const QByteArray text(oid);
        ok = text == "2.5.29.37.0" || text == "1.3.6.1.5.5.7.3.4" || text == "1.3.6.1.5.5.7.3.36";
    }
    sk_ASN1_OBJECT_pop_free(usages, ASN1_OBJECT_free);
    return ok;
}

// The findings about a time-stamp token over p_stamped (the signature
// value, or the signed bytes of a document time stamp): its time, its
// authority, whether it stamps those bytes and leads to a trusted root, and
// whether its certificate is one for time stamps.
void describeToken(PKCS7 *p_token, const QByteArray &p_stamped, QJsonObject &p_signature)
{
    // A null token is allowed: callers pass on one they could not parse, and it is reported as not
    // verified with no further entries.
    TS_TST_INFO *tst = p_token ? PKCS7_to_TS_TST_INFO(p_token) : nullptr;
    if (!tst) {
        p_signature.insert("timestamp_verified", false);
        return;
    }
    p_signature.insert("timestamp_gen_time", VyPDFSignatureReport::dateText(asn1Time(TS_TST_INFO_get_time(tst))));
    STACK_OF(X509) *signers = PKCS7_get0_signers(p_token, nullptr, 0);
    X509 *tsaCert = sk_X509_num(signers) > 0 ? sk_X509_value(signers, 0) : nullptr;
    const GENERAL_NAME *tsa = TS_TST_INFO_get_tsa(tst);
    // The authority's name comes from the token when it is given there as a directory name,
    // otherwise from the subject of the signing certificate.
    const X509_NAME *tsaName = tsa && tsa->type == GEN_DIRNAME ? tsa->d.directoryName
                                                               : (tsaCert ? X509_get_subject_name(tsaCert) : nullptr);
    if (tsaName) {
        p_signature.insert("timestamp_tsa_name", nameText(tsaName));
        p_signature.insert("timestamp_tsa_name_obj", nameObject(tsaName));
    }
    // Unlike extendedUsageOk, this demands that the extension exists. The flag has to be tested
    // first, because X509_get_extended_key_usage returns all bits set when the extension is
    // absent.
    if (tsaCert)
        p_signature.insert("timestamp_cert_exkey_usage_ok",
                           (X509_get_extension_flags(tsaCert) & EXFLAG_XKUSAGE)
                                   && (X509_get_extended_key_usage(tsaCert) & XKU_TIMESTAMP));
    // The stack belongs to this function but its certificates belong to the token, so only the
    // stack is freed.
    sk_X509_free(signers);

    // Runs one verification with a context of its own. Without the chain, just the token's version
    // and its imprint of p_stamped are compared; with it, the token's signature and its path to a
    // root in the system's default store are checked as well. timestamp_verified therefore says
    // that the token fits the bytes, and timestamp_cert_chain_verified that it is also signed
    // under a trusted root.
    auto check = [&](bool p_withChain) {
        TS_VERIFY_CTX *verify = TS_VERIFY_CTX_new();
        unsigned char *hash = static_cast<unsigned char *>(OPENSSL_malloc(SHA256_DIGEST_LENGTH));
        if (!verify || !hash) {
            OPENSSL_free(hash);
            TS_VERIFY_CTX_free(verify);
            return false;
        }
        SHA256(reinterpret_cast<const unsigned char *>(p_stamped.constData()), size_t(p_stamped.size()), hash);
        // From here the context owns the hash, as it later owns the store, and frees them with
        // itself. That is why hash is freed by hand only on the failure path above.
        TS_VERIFY_CTX_set_imprint(verify, hash, SHA256_DIGEST_LENGTH);
        int flags = TS_VFY_VERSION | TS_VFY_IMPRINT;
        if (p_withChain) {
            X509_STORE *store = X509_STORE_new();
            if (store)
                X509_STORE_set_default_paths(store);
            TS_VERIFY_CTX_set_store(verify, store);
            flags |= TS_VFY_SIGNATURE;
        }
        TS_VERIFY_CTX_set_flags(verify, flags);
        const bool ok = TS_RESP_verify_token(verify, p_token) == 1;
        TS_VERIFY_CTX_free(verify);
        // A failed check leaves entries in OpenSSL's error queue, which would otherwise be seen by
        // later calls.
        ERR_clear_error();
        return ok;
    };
    p_signature.insert("timestamp_verified", check(false));
    p_signature.insert("timestamp_cert_chain_verified", check(true));
    TS_TST_INFO_free(tst);
}

PKCS7 *readToken(const unsigned char *p_data, long p_size)
{
    // d2i_PKCS7 moves the pointer it is given, so it gets a copy.
    const unsigned char *p = p_data;
    return p_data && p_size > 0 ? d2i_PKCS7(nullptr, &p, p_size) : nullptr;
}

// A signature's time-stamp token (an unsigned attribute of its signer).
void describeTimeStamp(CMS_SignerInfo *p_info, QJsonObject &p_signature)
{
    // The -1 starts the search at the first attribute; if there are several tokens, the first is
    // described.
    const int at = CMS_unsigned_get_attr_by_NID(p_info, NID_id_smime_aa_timeStampToken, -1);
    p_signature.insert("has_timestamp", at >= 0);
    if (at < 0)
        return;
    ASN1_TYPE *value = X509_ATTRIBUTE_get0_type(CMS_unsigned_get_attr(p_info, at), 0);
    // A sequence value is kept in its encoded form, so the token still has to be parsed from those
    // bytes.
    PKCS7 *token = value && value->type == V_ASN1_SEQUENCE
                           ? readToken(value->value.sequence->data, value->value.sequence->length)
                           : nullptr;
    // The time stamp of a signature covers the signature value, not the document's bytes.
    ASN1_OCTET_STRING *signatureValue = CMS_SignerInfo_get0_signature(p_info);
    const QByteArray stamped =
            signatureValue ? QByteArray(reinterpret_cast<const char *>(ASN1_STRING_get0_data(signatureValue)),
                                        ASN1_STRING_length(signatureValue))
                           : QByteArray();
    describeToken(token, stamped, p_signature);
    PKCS7_free(token);
}

// What the CMS structure in Contents tells about the signer.
void describeCms(const QByteArray &p_contents, const QDateTime &p_signDate, int p_certificateCheck,
                 QJsonObject &p_signature)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(p_contents.constData());
    // The parser reads one structure from the start and ignores what follows, so the zero bytes
    // that commonly pad Contents do no harm. The steps below each need the one before: structure,
    // certificates, signer, and the signer's certificate. The first that is missing sets its code
    // and ends the description.
    std::unique_ptr<CMS_ContentInfo, CmsFree> cms(
            p_contents.isEmpty() ? nullptr : d2i_CMS_ContentInfo(nullptr, &p, long(p_contents.size())));
    if (!cms) {
        p_signature.insert("verify_error", VyPDFSignExit::SignedContentMissing);
        return;
    }
    std::unique_ptr<STACK_OF(X509), CertsFree> certs(CMS_get1_certs(cms.get()));
    STACK_OF(CMS_SignerInfo) *infos = CMS_get0_SignerInfos(cms.get());
    if (sk_X509_num(certs.get()) < 1) {
        p_signature.insert("verify_error", VyPDFSignExit::SignatureWithoutCertificates);
        return;
    }
    if (sk_CMS_SignerInfo_num(infos) < 1) {
        p_signature.insert("verify_error", VyPDFSignExit::SignatureWithoutSigners);
        return;
    }
    // The first signer is the one described.
    CMS_SignerInfo *info = sk_CMS_SignerInfo_value(infos, 0);
    ASN1_OCTET_STRING *keyId = nullptr;
    X509_NAME *issuer = nullptr;
    ASN1_INTEGER *serial = nullptr;
    // A signer is named either by issuer and serial number or by a key identifier. In the second
    // case issuer and serial stay null and both entries are left out.
    if (CMS_SignerInfo_get0_signer_id(info, &keyId, &issuer, &serial) && issuer && serial) {
        p_signature.insert("signer_issuer", nameText(issuer));
        p_signature.insert("signer_serialnr", integerText(serial));
    }
    X509 *cert = nullptr;
    // A comparison result of 0 means a match. The certificate found is borrowed from certs and
    // must not be freed here.
    for (int i = 0; i < sk_X509_num(certs.get()) && !cert; ++i)
        if (CMS_SignerInfo_cert_cmp(info, sk_X509_value(certs.get(), i)) == 0)
            cert = sk_X509_value(certs.get(), i);
    if (!cert) {
        p_signature.insert("verify_error", VyPDFSignExit::SignerNotInCertificates);
        return;
    }

    const int at = CMS_signed_get_attr_by_NID(info, NID_pkcs9_signingTime, -1);
    QDateTime signerTime;
    if (at >= 0) {
        ASN1_TYPE *value = X509_ATTRIBUTE_get0_type(CMS_signed_get_attr(info, at), 0);
        // Both time types are ASN1_STRINGs in the same union, so reading utctime serves for a
        // generalized time as well.
        if (value && (value->type == V_ASN1_UTCTIME || value->type == V_ASN1_GENERALIZEDTIME))
            signerTime = asn1Time(value->value.utctime);
    }
    if (signerTime.isValid()) {
        p_signature.insert("sign_date_from_signer_info", VyPDFSignatureReport::dateText(signerTime));
        p_signature.insert("cert_valid_from_signer_info", validityAt(cert, signerTime));
    }
    const uint32_t flags = X509_get_extension_flags(cert);
    // Without a key usage extension any use is permitted; with one, either of the two signing bits
    // is enough.
    p_signature.insert("cert_key_usage_ok",
                       !(flags & EXFLAG_KUSAGE)
                               || (X509_get_key_usage(cert) & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)));
    p_signature.insert("cert_exkey_usage_ok", extendedUsageOk(cert));
    // The date in the signature dictionary is preferred, then the signer's own signing time. If
    // neither is valid, validityAt returns 3.
    p_signature.insert("cert_valid", validityAt(cert, p_signDate.isValid() ? p_signDate : signerTime));
    p_signature.insert("cert_self_signed", (flags & EXFLAG_SS) != 0);
    // The chain was judged by the engine; its result is passed in and not worked out here.
    p_signature.insert("cert_chain_verified", p_certificateCheck == VYPDF_SIGCHECK_OK);
    // The stored version counts from 0, so a version 3 certificate holds 2.
    p_signature.insert("cert_version", int(X509_get_version(cert)) + 1);
    p_signature.insert("cert_serialnr", integerText(X509_get0_serialNumber(cert)));
    p_signature.insert("cert_sig_alg_name", QString::fromLatin1(OBJ_nid2ln(X509_get_signature_nid(cert))));
    p_signature.insert("cert_subject_dn", nameText(X509_get_subject_name(cert)));
    p_signature.insert("cert_subject_dn_obj", nameObject(X509_get_subject_name(cert)));
    p_signature.insert("cert_issuer_dn", nameText(X509_get_issuer_name(cert)));
    p_signature.insert("cert_issuer_dn_obj", nameObject(X509_get_issuer_name(cert)));
    p_signature.insert("cert_valid_from", VyPDFSignatureReport::dateText(asn1Time(X509_get0_notBefore(cert))));
    p_signature.insert("cert_valid_until", VyPDFSignatureReport::dateText(asn1Time(X509_get0_notAfter(cert))));
    describeTimeStamp(info, p_signature);
}

// The engine's checks (digest, certificate) of signatures that share their
// byte range, signature value and signing time give the same answers: each
// such set is checked, and its range hashed, once. Keyed by a digest of the
// three, so that many large signature values take little room.
// What one check of a signature found.
struct CheckResult
{
    // Both results start as unknown, so a value that the engine does not set is not taken for a
    // success.
    int digest = VYPDF_SIGCHECK_UNKNOWN;
    int certificate = VYPDF_SIGCHECK_UNKNOWN;
    QString damage; // why the signed data could not be read, if it could not
};
using CheckCache = QHash<QByteArray, CheckResult>;

QByteArray checkKey(const std::vector<int> &p_range, const QByteArray &p_contents, const QByteArray &p_time)
{
    // The range 0, 100, 200, 50 becomes "0,100,200,50,|" followed by the time, another "|" and the
    // contents. The commas keep ranges such as 1, 23 and 12, 3 apart.
    QByteArray key;
    for (int v : p_range)
        key += QByteArray::number(v) + ',';
    key += '|' + p_time + '|' + p_contents;
    unsigned char hash[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(key.constData()), size_t(key.size()), hash);
    return QByteArray(reinterpret_cast<const char *>(hash), SHA256_DIGEST_LENGTH);
}

// Describes one signature. An entry that is absent from the PDF leaves its key out of the result,
// whereas an empty text entry is reported as an empty string.
QJsonObject describeSignature(FPDF_DOCUMENT p_document, int p_index, const QByteArray &p_file, bool p_checkByteRange,
                              CheckCache &p_checks)
{
    QJsonObject signature;
    FPDF_SIGNATURE object = FPDF_GetSignatureObject(p_document, p_index);
    const QByteArray filter = nameEntry(object, VyPDFSignatureObj_GetFilter);
    const QByteArray subFilter = nameEntry(object, FPDFSignatureObj_GetSubFilter);
    if (!filter.isEmpty())
        signature.insert("filter", QString::fromLatin1(filter));
    if (!subFilter.isEmpty())
        signature.insert("subfilter", QString::fromLatin1(subFilter));
    QByteArray time(int(FPDFSignatureObj_GetTime(object, nullptr, 0)), '\0');
    FPDFSignatureObj_GetTime(object, time.data(), (unsigned long)time.size());
    // The length counts the closing NUL, which is cut off for parsing.
    const QDateTime signDate = VyPDFSignatureReport::parsePdfDate(time.left(time.size() - 1));
    if (signDate.isValid())
        signature.insert("sign_date", VyPDFSignatureReport::dateText(signDate));
    const struct
    {
        const char *key;
        GetText get;
    } texts[] = {{"name", VyPDFSignatureObj_GetName},
                 {"location", VyPDFSignatureObj_GetLocation},
                 {"reason", FPDFSignatureObj_GetReason},
                 {"contact", VyPDFSignatureObj_GetContactInfo}};
    for (const auto &t : texts) {
        bool present = false;
        const QString value = wideEntry(object, t.get, &present);
        if (present)
            signature.insert(t.key, value);
    }

    QByteArray contents(int(FPDFSignatureObj_GetContents(object, nullptr, 0)), '\0');
    FPDFSignatureObj_GetContents(object, contents.data(), (unsigned long)contents.size());
    QList<qint64> range;
    // The first call gives the number of values, the second fills them in.
    std::vector<int> ints(FPDFSignatureObj_GetByteRange(object, nullptr, 0));
    FPDFSignatureObj_GetByteRange(object, ints.data(), (unsigned long)ints.size());
    // Widened to 64 bits so that the sums of offset and length formed later cannot overflow.
    for (int v : ints)
        range.append(v);

    if (subFilter.isEmpty()) {
        signature.insert("verify_error", VyPDFSignExit::MissingSignatureType);
    } else if (subFilter == "ETSI.RFC3161") {
        // A document time stamp: Contents is the token over the signed bytes.
        signature.insert("has_timestamp", true);
        QByteArray stamped;
        const bool rangeFits = VyPDFSignatureReport::rangeWithinFile(range, p_file.size());
        // Joins the signed parts: the range 0, 100, 300, 50 gives 150 bytes. Nothing is copied
        // unless the whole range has passed rangeWithinFile.
        for (int i = 0; rangeFits && i + 1 < range.size(); i += 2)
            stamped += p_file.mid(int(range[i]), int(range[i + 1]));
        PKCS7 *token = readToken(reinterpret_cast<const unsigned char *>(contents.constData()), long(contents.size()));
        if (!rangeFits)
            signature.insert("verify_error", VyPDFSignExit::InvalidByteRange);
        else if (!token)
            signature.insert("verify_error", VyPDFSignExit::TimeStampUnreadable);
        else
            describeToken(token, stamped, signature);
        PKCS7_free(token);
    } else if (subFilter != "adbe.pkcs7.detached" && subFilter != "ETSI.CAdES.detached") {
        signature.insert("verify_error", VyPDFSignExit::UnknownSignatureType);
    } else if (contents.isEmpty()) {
        signature.insert("verify_error", VyPDFSignExit::MissingCertificateString);
    } else if (contents.size() > VYPDF_MAX_SIGNATURE_CONTENTS) {
        // An oversized value is refused before it is hashed for the cache key or parsed.
        signature.insert("verify_error", VyPDFSignExit::SignedContentUnusable);
    } else {
        const QByteArray key = checkKey(ints, contents, time);
        auto known = p_checks.constFind(key);
        // The engine is asked for the first signature of each set, by that signature's index; the
        // later ones reuse its answer.
        if (known == p_checks.cend()) {
            CheckResult result;
            // Zeroed, so the text is empty when the engine writes no reason.
            char damage[160] = {};
            VyPDFSignature_CheckWithReason(p_document, p_index, &result.digest, &result.certificate, damage,
                                           sizeof damage);
            result.damage = QString::fromUtf8(damage);
            known = p_checks.insert(key, result);
        }
        const int digest = known->digest;
        const int certificate = known->certificate;
        describeCms(contents, signDate, certificate, signature);
        signature.insert("signature_verified", digest == VYPDF_SIGCHECK_OK);
        // This comes after describeCms so that its verify_error replaces one set there.
        if (digest == VYPDF_SIGCHECK_DAMAGED || certificate == VYPDF_SIGCHECK_DAMAGED) {
            // The signed bytes could not be read as the signature names
            // them: it cannot be verified at all.
            signature.insert("verify_error", VyPDFSignExit::SignedContentUnusable);
            signature.insert("verify_error_detail", known->damage);
        }
    }
    // Runs for each subfilter, also for signatures that could not be verified. A bad range
    // overwrites an earlier verify_error.
    VyPDFSignatureReport::checkByteRange(range, contents, p_file, p_checkByteRange, signature);
    ERR_clear_error();
    return signature;
}

// Without a reason the key is left out.
QJsonObject rangeProblem(const char *p_type, const char *p_reason)
{
    QJsonObject problem;
    problem.insert("type", p_type);
    if (p_reason)
        problem.insert("reason", p_reason);
    return problem;
}

} // namespace

namespace VyPDFSignatureReport {

QByteArray build(void *p_document, const QString &p_path, const QByteArray &p_file, bool p_checkByteRange)
{
    FPDF_DOCUMENT document = static_cast<FPDF_DOCUMENT>(p_document);
    QJsonArray signatures;
    const int count = FPDF_GetSignatureCount(document);
    // One cache for all signatures of the document; it ends with the report, so results are not
    // carried over to another file.
    CheckCache checks;
    for (int i = 0; i < count; ++i)
        signatures.append(describeSignature(document, i, p_file, p_checkByteRange, checks));
    QJsonObject top;
    top.insert("pdf_file", p_path);
    top.insert("signatures", signatures);
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

bool rangeWithinFile(const QList<qint64> &p_range, qint64 p_fileSize)
{
    // Each part lies in the file and together they cover no more bytes than
    // it holds, so a range repeated many times cannot multiply the file.
    qint64 total = 0;
    for (int i = 0; i + 1 < p_range.size(); i += 2) {
        const qint64 offset = p_range[i];
        const qint64 length = p_range[i + 1];
        // Comparing the length with p_fileSize - offset avoids forming offset + length, which
        // could overflow.
        if (offset < 0 || length < 0 || offset > p_fileSize || length > p_fileSize - offset)
            return false;
        total += length;
        if (total > p_fileSize)
            return false;
    }
    // An odd count is refused, since its last offset would have no length. An empty range passes
    // here but is refused by checkByteRange, which needs four values.
    return p_range.size() % 2 == 0;
}

void checkByteRange(const QList<qint64> &p_range, const QByteArray &p_contents, const QByteArray &p_file,
                    bool p_checkProblems, QJsonObject &p_signature)
{
    const qint64 size = p_file.size();
    // Exactly two parts are expected, in order and without overlap, with the Contents string in
    // the gap between them. The && guards keep the indexing below from running on a shorter list.
    bool inside = p_range.size() == 4;
    for (int i = 0; i < p_range.size() && inside; ++i)
        inside = p_range[i] >= 0;
    inside = inside && p_range[0] + p_range[1] <= p_range[2] && p_range[2] + p_range[3] <= size;
    if (!inside) {
        p_signature.insert("verify_error", VyPDFSignExit::InvalidByteRange);
        p_signature.insert("sig_byte_range_covers_whole_doc", false);
        return;
    }
    const qint64 gapStart = p_range[0] + p_range[1];
    const qint64 gapEnd = p_range[2];
    // For a file of 350 bytes, the range 0, 100, 300, 50 leaves the gap from 100 to 300 and covers
    // the whole document. Once bytes are appended to the file, the same range no longer does.
    p_signature.insert("sig_byte_range_covers_whole_doc", p_range[0] == 0 && p_range[2] + p_range[3] == size);
    if (!p_checkProblems)
        return;
    QJsonArray problems;
    // The gap may start right at the end of the file when nothing follows it, so the position is
    // tested before the byte is read. A problem found does not end the checks, so one report can
    // list several.
    if (gapStart >= size || p_file.at(gapStart) != '<') {
        QJsonObject problem = rangeProblem("invalid_prefix", "mismatch");
        problem.insert("at_file_offset", gapStart);
        problem.insert("expected", "<");
        problem.insert("got", gapStart < size ? QString(QChar(uchar(p_file.at(gapStart)))) : QString());
        problems.append(problem);
    }
    // Two hex digits for each byte plus the two angle brackets: contents of 99 bytes need a gap of
    // 200.
    const qint64 expectedLength = 2 * qint64(p_contents.size()) + 2;
    if (gapEnd - gapStart != expectedLength) {
        QJsonObject problem = rangeProblem("content_length_mismatch", nullptr);
        problem.insert("length_file", gapEnd - gapStart);
        problem.insert("length_sig", expectedLength);
        problems.append(problem);
    }
    // A shorter gap has no room for the brackets, and a length of -1 would make mid() return the
    // rest of the file.
    if (gapEnd - gapStart >= 2) {
        const QByteArray inFile = p_file.mid(int(gapStart + 1), int(gapEnd - gapStart - 2));
        static const QRegularExpression hex("^[0-9A-Fa-f]*$");
        // fromHex skips characters that are not hex digits, so the text is tested first; otherwise
        // stray characters could go unnoticed in the comparison.
        const bool isHex = hex.match(QLatin1String(inFile)).hasMatch() && inFile.size() % 2 == 0;
        if (!isHex || QByteArray::fromHex(inFile) != p_contents) {
            QJsonObject problem = rangeProblem("possible_manipulation", isHex ? "mismatch" : "incorrect_hex_value");
            problem.insert("at_file_offset", gapStart + 1);
            // Both excerpts are limited to 64 hex digits, which are 32 bytes of the contents.
            problem.insert("content_file", QString::fromLatin1(inFile.left(64)));
            problem.insert("content_sig", QString::fromLatin1(p_contents.left(32).toHex()));
            problems.append(problem);
        }
    }
    // gapEnd is the first byte after the gap, so the closing bracket is expected one before it.
    if (gapEnd < 1 || gapEnd > size || p_file.at(gapEnd - 1) != '>') {
        QJsonObject problem = rangeProblem("invalid_postfix", "mismatch");
        problem.insert("at_file_offset", gapEnd - 1);
        problem.insert("expected", ">");
        problem.insert("got", gapEnd >= 1 && gapEnd <= size ? QString(QChar(uchar(p_file.at(gapEnd - 1)))) : QString());
        problems.append(problem);
    }
    // Added even when empty: an empty list says that the checks ran and found nothing, while a
    // missing key says that they were not asked for or the range was invalid.
    p_signature.insert("sig_byte_range_problems", problems);
}

QDateTime parsePdfDate(const QByteArray &p_text)
{
    // Only the year is required, and the pattern is not tied to the end, so text after the date is
    // ignored. The "D:" and the apostrophes in the zone may be missing.
    static const QRegularExpression date(
            R"(^(?:D:)?(\d{4})(\d{2})?(\d{2})?(\d{2})?(\d{2})?(\d{2})?(?:([Zz+\-])(\d{2})?'?(\d{2})?'?)?)");
    const QRegularExpressionMatch m = date.match(QString::fromLatin1(p_text).trimmed());
    if (!m.hasMatch())
        return QDateTime();
    // Gives a field's number or its fallback: "D:2024" becomes 1 January 2024, 00:00:00.
    auto part = [&](int i, int fallback) { return m.captured(i).isEmpty() ? fallback : m.captured(i).toInt(); };
    const QDate day(part(1, 0), part(2, 1), part(3, 1));
    const QTime time(part(4, 0), part(5, 0), part(6, 0));
    if (!day.isValid() || !time.isValid())
        return QDateTime();
    const QString zone = m.captured(7);
    // A date without a zone is read as local time of the machine that runs the tool.
    if (zone.isEmpty())
        return QDateTime(day, time, Qt::LocalTime);
    // The offset is in seconds: "-05'30'" gives (5 * 60 + 30) * 60 = 19800, then -19800. For "Z"
    // it is 0, whatever digits follow.
    int offset = (part(8, 0) * 60 + part(9, 0)) * 60;
    if (zone == "-")
        offset = -offset;
    else if (zone != "+")
        offset = 0;
    return QDateTime(day, time, Qt::OffsetFromUTC, offset);
}

QString dateText(const QDateTime &p_time)
{
    // Times are shown in the machine's local zone, so the same signature can read differently on
    // another machine. An invalid time gives an empty text.
    return p_time.isValid() ? p_time.toLocalTime().toString("dd.MM.yyyy hh:mm:ss") : QString();
}

} // namespace VyPDFSignatureReport
