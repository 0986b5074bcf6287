#pragma once

#include "VyPDFDigitalSignatureInfo.h"

#include <QObject>

// Judges one signature record: its kind, one verdict, and an HTML report
// listing every check with an icon. Reads the record only; the record must
// outlive the evaluator.
class VyPDFDigitalSignatureInfoAndVerificationEvaluator : public QObject
{
    Q_OBJECT

public:
    enum Kind { Unsupported = 0, Certificate = 1, CertificateWithTimeStamp = 2, TimeStamp = 3 };
    // ChangedAfterSigning: valid for the revision it signed, but the file
    // goes on after the signed bytes (later changes it does not cover).
    enum Verdict { NoVerdict = 0, Valid = 1, Invalid = 2, Unsafe = 3, Error = 4, ChangedAfterSigning = 5 };

    explicit VyPDFDigitalSignatureInfoAndVerificationEvaluator(const VyPDFDigitalSignatureInfo *p_info);

    int signatureKind() const;
    int verdict() const;
    // Null for an unsupported signature.
    QString htmlReport(bool p_withTitle, bool p_withFinalResult) const;

    static QString signatureKindName(int p_kind);
    static QString verdictName(int p_verdict);

private:
    // The signer information's date counts (not for "adbe.x509.rsa_sha1"
    // and "ETSI.RFC3161").
    bool signerDateCounts() const;
    // The row of a validity code with the date suffix; codes 3 and above
    // give a row only with p_allCodes (the signing date's validity).
    static QString validityRow(int p_code, const QString &p_suffix, bool p_allCodes);

    const VyPDFDigitalSignatureInfo *m_info;
};
