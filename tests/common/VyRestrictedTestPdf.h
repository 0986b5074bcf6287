#pragma once

// A protected test PDF that forbids printing, changes, copying, comments,
// form filling and page assembly to its user password "user"; the owner
// password "owner" lifts every restriction. Made by qpdf (AES-256), the
// passwords handed to it on standard input.

#include "VyTestPdfWriter.h"
#include "VyUserPrompts.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>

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

// The rows of a test run with each password: the columns "password"
// (QByteArray) and "permitted" (bool, what the password allows).
inline void addPasswordRows()
{
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("permitted");
    QTest::newRow("user password") << userPassword() << false;
    QTest::newRow("owner password") << ownerPassword() << true;
}

// Until VyUserPrompts::reset(), every message box's text goes into
// *p_shown and the box is answered with p_answer.
inline void collectMessages(QStringList *p_shown, int p_answer = VyMessageBox::Ok)
{
    VyUserPrompts::functions().message = [p_shown, p_answer](QWidget *, const QString &, const QString &p_text, int,
                                                             int, const QSize &, bool, Qt::TextFormat) {
        *p_shown << p_text;
        return p_answer;
    };
}

} // namespace VyRestrictedTestPdf
