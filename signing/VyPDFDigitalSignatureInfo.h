#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// One problem the signing tool found in a signature's byte range.
struct VyPDFSignatureByteRangeProblem
{
    // 1 invalid prefix, 2 content length mismatch, 3 possible manipulation,
    // 4 invalid postfix.
    qint32 type = 0;
    // 0 none, 1 mismatch, 2 incorrect hex value.
    qint32 reason = 0;
    std::optional<QString> content_file;
    std::optional<QString> content_sig;
    std::optional<QString> expected;
    std::optional<QString> got;
    std::optional<qint64> length_file;
    std::optional<qint64> length_sig;
    std::optional<qint64> at_file_offset;
};

// One digital signature of a file with the signing tool's findings about
// it, each named after its key in the tool's result file; every finding is
// optional (absent until the file held it with the right JSON type).
struct VyPDFDigitalSignatureInfo
{
    using DnMap = QMap<QString, QString>;

    std::optional<QString> filter;
    std::optional<QString> subfilter;
    // From subfilter, exactly: 1 "adbe.pkcs7.detached", 2
    // "ETSI.CAdES.detached", 3 "adbe.pkcs7.sha1", 4 "adbe.x509.rsa_sha1", 5
    // "ETSI.RFC3161"; 0 otherwise.
    qint32 subfilterType = 0;
    std::optional<QDateTime> sign_date;
    std::optional<QDateTime> sign_date_from_signer_info;
    std::optional<QString> name;
    std::optional<QString> location;
    std::optional<QString> reason;
    std::optional<QString> contact;
    std::optional<bool> cert_key_usage_ok;
    std::optional<bool> cert_exkey_usage_ok;
    // Validity codes: 0 valid at signing time, 1 expired, 2 not yet valid, 3
    // no signing time; others invalid for an unknown reason.
    std::optional<qint32> cert_valid;
    std::optional<qint32> cert_valid_from_signer_info;
    std::optional<bool> cert_self_signed;
    std::optional<bool> cert_chain_verified;
    std::optional<qint32> cert_version;
    std::optional<QString> cert_serialnr;
    std::optional<QString> cert_sig_alg_name;
    std::optional<QString> cert_subject_dn;
    std::optional<DnMap> cert_subject_dn_obj;
    std::optional<QString> cert_issuer_dn;
    std::optional<DnMap> cert_issuer_dn_obj;
    std::optional<QDateTime> cert_valid_from;
    std::optional<QDateTime> cert_valid_until;
    std::optional<QString> signer_issuer;
    std::optional<QString> signer_serialnr;
    std::optional<bool> has_timestamp;
    std::optional<QDateTime> timestamp_gen_time;
    std::optional<QString> timestamp_tsa_name;
    std::optional<DnMap> timestamp_tsa_name_obj;
    std::optional<bool> timestamp_verified;
    std::optional<bool> timestamp_cert_chain_verified;
    std::optional<bool> timestamp_cert_exkey_usage_ok;
    std::optional<bool> signature_verified;
    // A result code of the signing tool (0 to 63) when it could not verify.
    std::optional<qint32> verify_error;
    // Why the signature's data could not be read from the file (the tool's
    // "verify_error_detail"), with verify_error.
    std::optional<QString> verify_error_detail;
    std::optional<bool> sig_byte_range_covers_whole_doc;
    QList<VyPDFSignatureByteRangeProblem> sig_byte_range_problems;
};
