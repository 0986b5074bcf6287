#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The signing tool's findings about the signatures of a document, as the
// JSON result file of "sign_info_verify": {"pdf_file": path, "signatures":
// [one object per signature]}. Dates are local times written
// "dd.MM.yyyy hh:mm:ss".
namespace VyPDFSignatureReport {

// p_document is the FPDF_DOCUMENT opened from p_path; p_file its bytes.
// With p_checkByteRange, every signature's byte range is compared with the
// file ("sig_byte_range_problems").
QByteArray build(void *p_document, const QString &p_path, const QByteArray &p_file, bool p_checkByteRange);

// True when p_range is pairs of offset and length that each lie in a file of
// p_fileSize bytes and together cover at most p_fileSize bytes.
bool rangeWithinFile(const QList<qint64> &p_range, qint64 p_fileSize);

// The byte-range findings of one signature: "sig_byte_range_covers_whole_doc"
// always, "sig_byte_range_problems" with p_checkProblems, "verify_error" 54
// for a range outside the file or not of four numbers.
void checkByteRange(const QList<qint64> &p_range, const QByteArray &p_contents, const QByteArray &p_file,
                    bool p_checkProblems, QJsonObject &p_signature);

// A PDF date ("D:YYYYMMDDHHmmSSOHH'mm'", every part after the year
// optional); invalid when the text is none.
QDateTime parsePdfDate(const QByteArray &p_text);
QString dateText(const QDateTime &p_time);

} // namespace VyPDFSignatureReport
