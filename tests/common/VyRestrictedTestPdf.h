#pragma once

// A protected test PDF that forbids printing, changes, copying, comments,
// form filling and page assembly to its user password "user"; the owner
// password "owner" lifts every restriction. Made by qpdf (AES-256), the
// passwords handed to it on standard input.

#include "VyTestPdfWriter.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace VyRestrictedTestPdf {

inline QByteArray userPassword()
{
    return "user";
}

inline QByteArray ownerPassword()
{
    return "owner";
}

// Writes the file at p_path from p_plain (a file the shared writer made);
// false when qpdf is missing or failed.
inline bool write(const QString &p_plain, const QString &p_path)
{
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (qpdf.isEmpty())
        return false;
    QProcess process;
    process.start(qpdf, {QStringLiteral("@-")});
    const QByteArray arguments = "--encrypt\n" + userPassword() + "\n" + ownerPassword()
                                 + "\n256\n--print=none\n--modify=none\n--extract=n\n--annotate=n\n--form=n\n"
                                   "--assemble=n\n--\n"
                                 + p_plain.toUtf8() + "\n" + p_path.toUtf8() + "\n";
    process.write(arguments);
    process.closeWriteChannel();
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace VyRestrictedTestPdf
