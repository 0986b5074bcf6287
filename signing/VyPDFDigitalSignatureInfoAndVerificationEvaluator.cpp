/*
 * Turns the findings of one signature record into a kind, a verdict and an HTML table for the
 * user. verdict() and htmlReport() walk the same record independently: the first stops at the
 * first finding that settles the matter, the second collects a row per check and asks verdict()
 * just for its closing line. A change to a rule therefore has to be made in both. The subfilter
 * type steers both, since it decides whether certificate checks apply and whether the signer
 * information's date counts. Findings are optional, so the code distinguishes absent from false
 * through isTrue() and isFalse().
 */
#include "VyPDFDigitalSignatureInfoAndVerificationEvaluator.h"

#include "VyPDFJavaSignResultUtil.h"

namespace {

// The leading ":" makes these Qt resource paths. The strings pass through QLatin1String in row(),
// so they must stay within Latin-1.
const char *const kErrorIcon = "<img src=':img/sidemenu/dsignatures/error_24x24.png' width='16' height='16'/>";
const char *const kInvalidIcon = "<img src=':img/sidemenu/dsignatures/invalid_24x24.png' width='16' height='16'/>";
const char *const kValidIcon = "<img src=':img/sidemenu/dsignatures/valid_24x24.png' width='16' height='16'/>";
const char *const kUnsafeIcon = "<img src=':img/sidemenu/dsignatures/unsafe_24x24.png' width='16' height='16'/>";
const char *const kInfoIcon = "<img src=':img/sidemenu/dsignatures/info_24x24.png' width='16' height='16'/>";

// Both values go in with one arg() call, so a "%1" inside the text is not replaced in turn. The
// text is inserted as markup: anything read from a file has to be escaped before, as htmlReport()
// does with the error detail.
QString row(const char *p_icon, const QString &p_text)
{
    return QString("<tr> <td>%1</td> <td>%2</td> </tr>").arg(QLatin1String(p_icon), p_text);
}

// An absent finding counts as not true, so a check the tool did not report is treated like a
// failed one.
bool isTrue(const std::optional<bool> &p_value)
{
    return p_value.value_or(false);
}

// Not the opposite of isTrue(): for an absent finding both return false. Use it where just an
// explicit "false" from the tool should have an effect.
bool isFalse(const std::optional<bool> &p_value)
{
    return p_value && !*p_value;
}

QString dateText(const QDateTime &p_time)
{
    return p_time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

} // namespace

// The pointer must not be null, as the kind, the verdict and the report all dereference it.
VyPDFDigitalSignatureInfoAndVerificationEvaluator::VyPDFDigitalSignatureInfoAndVerificationEvaluator(
        const VyPDFDigitalSignatureInfo *p_info)
    : m_info(p_info)
{ }

bool VyPDFDigitalSignatureInfoAndVerificationEvaluator::signerDateCounts() const
{
    return m_info->subfilterType != 4 && m_info->subfilterType != 5;
}

int VyPDFDigitalSignatureInfoAndVerificationEvaluator::signatureKind() const
{
    if (m_info->subfilterType == 0)
        return Unsupported;
    // Tested before has_timestamp, because a time stamp signature is of this kind whether or not
    // its time stamp information was found.
    if (m_info->subfilterType == 5)
        return TimeStamp;
    return isTrue(m_info->has_timestamp) ? CertificateWithTimeStamp : Certificate;
}

// The order of the tests sets the priority: unsupported, then tool error, then the reasons for
// Invalid, and last the byte range, which can still lower a good interim result.
int VyPDFDigitalSignatureInfoAndVerificationEvaluator::verdict() const
{
    const VyPDFDigitalSignatureInfo &s = *m_info;
    if (s.subfilterType == 0)
        return NoVerdict;
    if (s.verify_error)
        return Error;
    // PAdES signatures carry no signing time in their signer information:
    // its check applies only when the tool found such a date.
    bool signerInfoRequired = signerDateCounts();
    if (s.subfilterType == 2 && !s.sign_date_from_signer_info)
        signerInfoRequired = false;
    // Holds the best verdict still possible. From here on it can drop from Valid to Unsafe but
    // does not rise again.
    int interim = Valid;
    if (s.subfilterType == 5) {
        if (!isTrue(s.has_timestamp))
            return Invalid;
    } else {
        // An absent validity code fails like a code other than 0, because the signature cannot be
        // shown to be valid at signing time.
        if (!isTrue(s.signature_verified) || !s.cert_valid || *s.cert_valid != 0)
            return Invalid;
        // For types 1 and 3 a missing code is Invalid here. For type 2 it is so just when a signer
        // date was found.
        if (signerInfoRequired && (!s.cert_valid_from_signer_info || *s.cert_valid_from_signer_info != 0))
            return Invalid;
        // The two absences work in opposite ways: an unknown self-signed finding is let through,
        // an unknown chain finding is not.
        if (isTrue(s.cert_self_signed) || !isTrue(s.cert_chain_verified))
            return Invalid;
        interim = isTrue(s.cert_key_usage_ok) && isTrue(s.cert_exkey_usage_ok) ? Valid : Unsafe;
    }
    // Applies to certificate signatures with a time stamp as well as to type 5, for which these
    // are the only checks before the byte range.
    if (isTrue(s.has_timestamp)) {
        if (!isTrue(s.timestamp_verified) || !isTrue(s.timestamp_cert_chain_verified))
            return Invalid;
        if (interim == Valid && !isTrue(s.timestamp_cert_exkey_usage_ok))
            interim = Unsafe;
    }
    // Just a Valid result becomes ChangedAfterSigning; Unsafe stays Unsafe, so the more serious
    // finding is not hidden. An absent coverage finding changes nothing.
    if (s.sig_byte_range_problems.isEmpty())
        return interim == Valid && isFalse(s.sig_byte_range_covers_whole_doc) ? ChangedAfterSigning : interim;
    // With byte range problems the interim result no longer matters. For example, a record that
    // passed every check but has one problem is Invalid if the range covers the whole document,
    // and Unsafe otherwise.
    if (isTrue(s.sig_byte_range_covers_whole_doc))
        return Invalid;
    return Unsafe;
}

// The suffix is used for codes 0 to 2 alone, as the other texts speak of no particular date.
// Negative codes end up in the default branch.
QString VyPDFDigitalSignatureInfoAndVerificationEvaluator::validityRow(int p_code, const QString &p_suffix,
                                                                       bool p_allCodes)
{
    switch (p_code) {
    case 0:
        return row(kValidIcon, tr("Certificate valid at signing time.") + p_suffix);
    case 1:
        return row(kInvalidIcon, tr("Certificate expired at signing time.") + p_suffix);
    case 2:
        return row(kInvalidIcon, tr("Certificate not yet valid at signing time.") + p_suffix);
    case 3:
        return p_allCodes ? row(kInvalidIcon, tr("Certificate invalid without signing time.")) : QString();
    default:
        return p_allCodes ? row(kInvalidIcon, tr("Certificate invalid for unknown reason.")) : QString();
    }
}

// Certificate has no case of its own: it shares the default with numbers outside the enum.
QString VyPDFDigitalSignatureInfoAndVerificationEvaluator::signatureKindName(int p_kind)
{
    switch (p_kind) {
    case Unsupported:
        return tr("Non supported signature");
    case CertificateWithTimeStamp:
        return tr("Certificate signature (+TS)");
    case TimeStamp:
        return tr("Time stamp signature");
    default:
        return tr("Certificate signature");
    }
}

QString VyPDFDigitalSignatureInfoAndVerificationEvaluator::verdictName(int p_verdict)
{
    switch (p_verdict) {
    case Valid:
        return tr("valid");
    case Invalid:
        return tr("invalid");
    case Unsafe:
        return tr("unsafe");
    case Error:
        return tr("Error");
    case ChangedAfterSigning:
        return tr("valid, changed later");
    // NoVerdict and unknown numbers give a null string.
    default:
        return QString();
    }
}

QString VyPDFDigitalSignatureInfoAndVerificationEvaluator::htmlReport(bool p_withTitle, bool p_withFinalResult) const
{
    const VyPDFDigitalSignatureInfo &s = *m_info;
    if (s.subfilterType == 0)
        return QString();
    // Shared by the rows for the signer's chain and the time stamp's chain.
    const QString chainReasons = "<br/>" + tr("Possible reasons:") + "<br/>"
                                 + tr("  - some certificates in the chain are expired") + "<br/>"
                                 + tr("  - CRL checks failed (CRL=Certificate revocation list)");
    QString html = "<html><head></head><body>";
    if (p_withTitle)
        html += tr("Signature validation details:") + "<br/>";
    html += "<table>";
    // The other findings are not listed after a tool error, and the report ends here without a
    // final result line even if one was asked for.
    if (s.verify_error) {
        VyPDFJavaSignResultUtil util;
        QString text = tr("An error occured during verification of the signature:") + "<br/><br/>"
                       + util.messageForExitCode(*s.verify_error);
        if (s.verify_error_detail)
            text += "<br/>" + tr("The signature's data in the file is damaged: the signature cannot be verified.")
                    + "<br/>(" + s.verify_error_detail->toHtmlEscaped() + ")";
        html += row(kErrorIcon, text);
        return html + "</table></body></html>";
    }
    const QString d1 = s.sign_date ? dateText(*s.sign_date) : QString();
    const QString s1 = s.sign_date ? "<br/>(" + d1 + ")" : QString();
    const bool signerDate = signerDateCounts() && s.sign_date_from_signer_info;
    const QString d2 = signerDate ? dateText(*s.sign_date_from_signer_info) : QString();
    const QString s2 = signerDate ? "<br/>(" + d2 + ")" : QString();
    // Remembers that both dates exist and disagree, which decides further down whether a second
    // validity row has something new to say.
    bool datesDiffer = false;
    if (s.subfilterType != 5) {
        // One date is enough for this row. The signature's own date is shown first, the signer
        // information's date if that one is missing.
        if (s.sign_date || signerDate)
            html += row(kValidIcon, tr("Signing date is present.") + (s.sign_date ? s1 : s2));
        else
            html += row(kInvalidIcon, tr("Signing date is not present."));
    }
    if (s.sign_date && signerDate && *s.sign_date != *s.sign_date_from_signer_info) {
        datesDiffer = true;
        html += row(kInfoIcon, tr("Signature contains two different signing dates.") + "<br>" + d1 + " " + tr("and")
                                       + " " + d2 + ".");
    }
    if (s.subfilterType == 5) {
        if (!isTrue(s.has_timestamp))
            html += row(kInvalidIcon, tr("Time stamp signature has no time stamp information."));
    } else {
        if (s.signature_verified)
            html += *s.signature_verified ? row(kValidIcon, tr("Signature verified."))
                                          : row(kInvalidIcon, tr("Signature not verified."));
        if (s.cert_valid)
            html += validityRow(*s.cert_valid, s1, true);
        // Shown just when it adds something: there is no first validity row, or it refers to
        // another date. With equal dates the row would appear twice.
        if (s.cert_valid_from_signer_info && signerDateCounts() && (!s.cert_valid || datesDiffer))
            html += validityRow(*s.cert_valid_from_signer_info, s2, false);
        if (s.cert_self_signed)
            html += *s.cert_self_signed ? row(kInvalidIcon, tr("Certificate is self signed."))
                                        : row(kValidIcon, tr("Certificate is not self signed."));
        // Unlike its neighbours this row also appears when the finding is absent, as "not
        // verified", in line with verdict().
        html += isTrue(s.cert_chain_verified) ? row(kValidIcon, tr("Certificate chain verified."))
                                              : row(kInvalidIcon, tr("Certificate chain not verified.") + chainReasons);
        if (s.cert_key_usage_ok || s.cert_exkey_usage_ok)
            html += isFalse(s.cert_key_usage_ok) || isFalse(s.cert_exkey_usage_ok)
                            ? row(kUnsafeIcon, tr("Certificate not suitable for signing PDF files."))
                            : row(kValidIcon, tr("Certificate suitable for signing PDF files."));
    }
    if (isTrue(s.has_timestamp)) {
        if (s.timestamp_verified)
            html += *s.timestamp_verified ? row(kValidIcon, tr("Time stamp verified."))
                                          : row(kInvalidIcon, tr("Time stamp not verified."));
        html += isTrue(s.timestamp_cert_chain_verified)
                        ? row(kValidIcon, tr("Time stamp certificate chain verified."))
                        : row(kInvalidIcon, tr("Time stamp certificate chain not verified.") + chainReasons);
        if (s.timestamp_cert_exkey_usage_ok)
            html += *s.timestamp_cert_exkey_usage_ok
                            ? row(kValidIcon, tr("Time stamp certificate suitable for signing PDF files."))
                            : row(kUnsafeIcon, tr("Time stamp certificate not suitable for signing PDF files."));
    }
    if (s.sig_byte_range_problems.isEmpty()) {
        html += row(kValidIcon, tr("Signature byte range check OK."));
    } else {
        // Each kind of problem is named once however many entries there are: types 3, 3 and 1 give
        // the manipulation line and the prefix/postfix line.
        bool manipulation = false, length = false, fix = false;
        for (const VyPDFSignatureByteRangeProblem &p : s.sig_byte_range_problems) {
            manipulation = manipulation || p.type == 3;
            length = length || p.type == 2;
            fix = fix || p.type == 1 || p.type == 4;
        }
        QString text = tr("Signature byte range check failed.");
        if (manipulation)
            text += "<br/>" + tr("&nbsp;&nbsp;&nbsp;- Possible byte manipulation detetected");
        if (length)
            text += "<br/>" + tr("&nbsp;&nbsp;&nbsp;- Wrong content length detected");
        if (fix)
            text += "<br/>" + tr("&nbsp;&nbsp;&nbsp;- Prefix/Postfix problem detetected");
        // Chooses between invalid and unsafe by the same coverage test as verdict().
        html += row(isTrue(s.sig_byte_range_covers_whole_doc) ? kInvalidIcon : kUnsafeIcon, text);
    }
    if (isFalse(s.sig_byte_range_covers_whole_doc))
        html += row(kInfoIcon, tr("The document was changed after it was signed: the signature covers the "
                                  "revision it signed, later changes are not covered by it."));
    if (p_withFinalResult) {
        html += "<tr> <td colspan='2'><hr/></td> </tr>";
        switch (verdict()) {
        case Valid:
            html += row(kValidIcon, tr("Final result: valid"));
            break;
        case Unsafe:
            html += row(kUnsafeIcon, tr("Final result: unsafe"));
            break;
        case Invalid:
            html += row(kInvalidIcon, tr("Final result: invalid"));
            break;
        case ChangedAfterSigning:
            html += row(kInfoIcon, tr("Final result: valid for the signed revision; the document was changed "
                                      "after signing"));
            break;
        // NoVerdict and Error do not get this far, since both lead to an early return above.
        default:
            break;
        }
    }
    return html + "</table></body></html>";
}
