#pragma once

#include <QCoreApplication>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class QJsonObject;
class VyAsyncTask;
class VyProgressReportInterface;
struct VyPDFPlannedSecurity;

// Everything the program relies on about running qpdf: where it is found,
// how one run becomes a VyAsyncTask, the argument lists of the probes and of
// the protection change, which exit codes count as success, and the files it
// leaves next to a file it rewrites in place.
//
// Arguments (passwords among them) never reach qpdf's command line nor a
// file: each task passes only "@-" and qpdf reads its arguments, one per
// line, from standard input. qpdf does not expand "@" inside them, so a
// password starting with "@" stays a password. A job file (passwords the
// argument syntax cannot carry) is anonymous memory of this process, closed
// when the task ends.
class VyQPDFInvocation
{
    Q_DECLARE_TR_FUNCTIONS(VyQPDFInvocation)

public:
    // Exit codes that count as success besides 0.
    static QSet<int> probeAcceptedExitCodes(); // password probe and check: 2, 3
    static QSet<int> transformAcceptedExitCodes(); // size reduction, split, merge: 3

    // qpdf as found next to the program (tools/qpdf/) or on PATH; empty when
    // missing.
    static QString findProgram();

    // The file qpdf writes (and names in its progress lines) while replacing
    // p_path, and the copy of the original it may leave behind.
    static QString tempFileName(const QString &p_path);
    static QString originalLeftoverName(const QString &p_path);
    // Removes the ".~qpdf-orig" leftover of an in-place run when it exists.
    static void removeOriginalLeftover(const QString &p_path);

    static QStringList passwordProbeArguments(const QString &p_file);
    static QStringList passwordCheckArguments(const QString &p_password, const QString &p_file);
    static QStringList pageCountArguments(const std::optional<QString> &p_password, const QString &p_file);
    // The page count of a page-count probe's output, or 0 when the output is
    // not a positive decimal number.
    static int pageCountFromOutput(const QString &p_standardOutput);

    // Arguments that change a file's protection in place. p_mode: 1 remove
    // the protection, 2 protect with p_newPassword (an empty one removes the
    // protection too); p_method: 0 AES 256, 1 AES 128, 2 RC4 128, 3 RC4 40.
    // p_openPassword opens the file when it is still protected. Empty for
    // any other mode.
    static QStringList securityArguments(int p_mode, const QString &p_newPassword, int p_method, bool p_encryptMetadata,
                                         const QString &p_openPassword, bool p_withProgress, const QString &p_path);

    // "Unable to run '<p_toolName>'. Missing dependency. (1)"
    static QString missingText(const QString &p_toolName);

    // One qpdf run as a task (not started). p_program is the path found by
    // findProgram(); when it is empty, or the arguments cannot be handed
    // over, the task ends as failed when started: with the missing text for
    // p_toolName, or with the reason why the arguments could not be passed.
    // p_progressFileName is the name qpdf prints in its progress lines.
    static VyAsyncTask *createTask(const QString &p_program, const QStringList &p_arguments, const QVariant &p_userData,
                                   const QString &p_progressFileName,
                                   const QString &p_toolName = QStringLiteral("qpdf"));

    // The same protection change as securityArguments() as a qpdf job file
    // object: it carries any password (one starting with "-", line breaks).
    static QJsonObject securityJob(int p_mode, const QString &p_newPassword, int p_method, bool p_encryptMetadata,
                                   const QString &p_openPassword, bool p_withProgress, const QString &p_path);
    // A qpdf run of a job file (not started), held in anonymous memory that
    // qpdf opens through this process's /proc entry.
    static VyAsyncTask *createJobTask(const QString &p_program, const QJsonObject &p_job, const QVariant &p_userData,
                                      const QString &p_progressFileName);

    // Removes the argument files that earlier versions' runs left in their
    // private folders ("LumenorPDF.*" in p_tempFolder, by default the
    // system's temporary folder) when the program was killed during a run.
    // The folders stay: one may belong to a running instance. Called at
    // start.
    static void removeArgumentFileLeftovers(const QString &p_tempFolder = QString());

    // Runs qpdf on p_path in place (its arguments end with "--replace-input"
    // and the path) and waits for it: exit codes 0 and 3 succeed. With a
    // reporter, qpdf's progress moves the reporter from its current value
    // over the next 99 steps (the caller passes "--progress" then). The
    // ".~qpdf-orig" leftover is removed whatever the outcome. Returns 0 on
    // success, else p_errorCode (also at once when p_program is empty).
    static int runInPlace(const QString &p_program, const QStringList &p_arguments, const QString &p_path,
                          VyProgressReportInterface *p_reporter, int p_errorCode, QString *p_failureReason = nullptr);

    // Runs an in-place task as runInPlace() does; takes ownership of p_task.
    static int runTaskInPlace(VyAsyncTask *p_task, const QString &p_path, VyProgressReportInterface *p_reporter,
                              int p_errorCode, QString *p_failureReason = nullptr);

    // Results of the two rewrites after a save.
    static constexpr int SecurityFailed = 9;
    static constexpr int SizeReductionFailed = 10;

    // Carries out a planned protection change on the saved file p_path in
    // place. p_openPassword is the password the document was opened with
    // (empty for none). Returns 0 when nothing is planned or the run
    // succeeded, else SecurityFailed (also when p_program is empty). With a
    // reporter it is advanced by 1, then moved by qpdf's progress.
    static int applySecurity(const QString &p_program, const VyPDFPlannedSecurity &p_plan,
                             const QString &p_openPassword, const QString &p_path,
                             VyProgressReportInterface *p_reporter, QString *p_failureReason = nullptr);
    // Shrinks the saved file p_path in place with the fixed profile
    // p_profile (the user's custom set is refused). Returns 0 on success, else
    // SizeReductionFailed.
    static int reduceFileSize(const QString &p_program, int p_profile, const QString &p_openPassword,
                              const QString &p_path, VyProgressReportInterface *p_reporter,
                              QString *p_failureReason = nullptr);
};
