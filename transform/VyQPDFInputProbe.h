#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// One input file of the qpdf tools after probing.
struct VyQPDFInputFile
{
    QString path;
    // Set for files that need a password: the one the user entered.
    std::optional<QString> password;
    int pageCount = 0;
};

// The probes the split and merge tool and the file size reducer run on their
// input files before they work: which files need a password (asking the user
// for it), then how many pages each has. Runs qpdf one file at a time with a
// window-modal progress dialog over the tool.
class VyQPDFInputProbe
{
public:
    // p_qpdf: the program path; p_passwordLabel and p_verifyLabel: the
    // labels of the progress dialogs of the two steps.
    // Returns the usable files in the given order with their page counts.
    // p_rejected receives the files that cannot be used (unreadable, failed
    // probe, no positive page count); files whose password prompt the user
    // cancelled appear in neither list.
    static QList<VyQPDFInputFile> probe(QWidget *p_tool, const QString &p_qpdf, const QStringList &p_files,
                                        const QString &p_passwordLabel, const QString &p_verifyLabel,
                                        QStringList *p_rejected);

    // Step one alone: the files that can be opened, with the passwords the
    // user entered for encrypted ones (page counts still 0).
    static QList<VyQPDFInputFile> probePasswords(QWidget *p_tool, const QString &p_qpdf, const QStringList &p_files,
                                                 const QString &p_label, QStringList *p_rejected);
    // Whether p_password opens p_file (qpdf's password check exits with 3).
    static bool checkPassword(const QString &p_qpdf, const QString &p_file, const QString &p_password);
    // Asks for the password of p_file until it is right; empty when the user
    // cancelled.
    static std::optional<QString> askPassword(QWidget *p_tool, const QString &p_qpdf, const QString &p_file);
};
