/*
 * Turns requests to probe, protect or shrink a PDF into qpdf runs wrapped in VyAsyncTask objects.
 * The argument builders only produce lists; createTask() checks such a list and feeds it through
 * standard input, while createJobTask() passes a JSON object through a memory file.
 * applySecurity() and reduceFileSize() sit on top: both end in runTaskInPlace(), which starts the
 * task, blocks until it ends and maps the outcome to 0 or an error code. No state is kept between
 * calls, so everything a run needs travels in its parameters.
 */
#include "VyQPDFInvocation.h"

#include "VyAsyncTask.h"
#include "VyPDFPlannedSecurity.h"
#include "VyProgressReportInterface.h"
#include "VyQPDFAsyncTaskProgressImplementation.h"
#include "VyQPDFSizeReduceParams.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <memory>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The prefix of the private folders where earlier versions wrote the
// argument files of their qpdf runs, and those files' names.
const char *const LeftoverFolderPattern = "LumenorPDF.*";
// Each "?" stands for exactly one character, so "arguments.aB3xY9" matches while "arguments.txt"
// does not.
const QStringList LeftoverFilePatterns = {QStringLiteral("arguments.??????"), QStringLiteral("job.json.??????")};

// One task's job file in anonymous memory (never a file on disk, gone with
// the process however it ends), which qpdf opens through this process's
// entry in /proc; a child of the task, which closes it when the task ends or
// is deleted.
class MemoryFile : public QObject
{
public:
    // The object owns p_fd from here on; nothing else may close it.
    MemoryFile(QObject *p_parent, int p_fd) : QObject(p_parent), m_fd(p_fd) { }
    ~MemoryFile() override { close(); }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // close() can run twice, first on sFinished and again from the destructor. Without the
        // reset the second call could close an unrelated file that was given the same descriptor
        // number in the meantime.
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// The bytes in a new anonymous memory file; its descriptor, or -1.
int memoryFileWith(const QByteArray &p_content)
{
    // MFD_CLOEXEC keeps child processes from inheriting the descriptor, which is why
    // createJobTask() gives qpdf a path that names this process instead of a descriptor number.
    const int fd = memfd_create("qpdf-job", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    qint64 done = 0;
    // write() may take fewer bytes than offered: if 60 of 100 bytes go through, the next round
    // offers the remaining 40 from offset 60. A result of 0 or less gives up and closes the
    // descriptor, so a partly written job is not handed on.
    while (done < p_content.size()) {
        const ssize_t n = ::write(fd, p_content.constData() + done, size_t(p_content.size() - done));
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        done += n;
    }
    return fd;
}

// Why an argument list cannot be handed to qpdf, or an empty text.
QString argumentProblem(const QStringList &p_arguments)
{
    // For "--encrypt", "-abc", "-abc", "256" the inner loop looks at the two places after the
    // option and rejects the first. "--password=-abc" passes, because there the value is attached
    // to its option and cannot be taken for one.
    for (int i = 0; i < p_arguments.size(); ++i) {
        const QString &arg = p_arguments.at(i);
        // qpdf reads one argument per line.
        if (arg.contains(QLatin1Char('\n')) || arg.contains(QLatin1Char('\r')) || arg.contains(QChar(0)))
            return VyQPDFInvocation::tr("Error: A task argument contains a line break.");
        // qpdf takes the two passwords after "--encrypt" by position and
        // reads one starting with "-" as an option.
        if (arg == QLatin1String("--encrypt")) {
            for (int j = i + 1; j <= i + 2 && j < p_arguments.size(); ++j) {
                if (p_arguments.at(j).startsWith(QLatin1Char('-')))
                    return VyQPDFInvocation::tr("Error: A new password must not start with \"-\".");
            }
        }
    }
    return QString();
}

} // namespace

QSet<int> VyQPDFInvocation::probeAcceptedExitCodes()
{
    // With "--requires-password" the exit code is the answer: 0 means a password is needed, 2 that
    // the file is not encrypted, 3 that it is encrypted but opens with what was given. None of
    // them is a failed probe.
    return {0, 2, 3};
}
QSet<int> VyQPDFInvocation::transformAcceptedExitCodes()
{
    // For a rewrite, 3 means the output was written with warnings, but 2 is a real error. It must
    // stay out of this set although the probes accept it.
    return {0, 3};
}

QString VyQPDFInvocation::findProgram()
{
    return VyAsyncTask::findOutsideProgram(QStringLiteral("qpdf"));
}

QString VyQPDFInvocation::tempFileName(const QString &p_path)
{
    // qpdf picks this suffix itself, so the text has to match it exactly: "a.pdf" becomes
    // "a.pdf.~qpdf-temp#". With any other text, progress lines and cleanup would refer to a file
    // that does not exist.
    return p_path + QStringLiteral(".~qpdf-temp#");
}

QString VyQPDFInvocation::originalLeftoverName(const QString &p_path)
{
    return p_path + QStringLiteral(".~qpdf-orig");
}

void VyQPDFInvocation::removeOriginalLeftover(const QString &p_path)
{
    const QString leftover = originalLeftoverName(p_path);
    if (QFile::exists(leftover))
        QFile::remove(leftover);
}

QStringList VyQPDFInvocation::passwordProbeArguments(const QString &p_file)
{
    return {QStringLiteral("--requires-password"), p_file};
}

QStringList VyQPDFInvocation::passwordCheckArguments(const QString &p_password, const QString &p_file)
{
    return {QStringLiteral("--password=") + p_password, QStringLiteral("--requires-password"), p_file};
}

QStringList VyQPDFInvocation::pageCountArguments(const std::optional<QString> &p_password, const QString &p_file)
{
    // An absent password adds no option, while a present but empty one still adds "--password=".
    QStringList args;
    if (p_password)
        args << QStringLiteral("--password=") + *p_password;
    // "--warning-exit-0" makes a file that is readable with warnings exit with 0, so its page
    // count is not lost to a non-zero code.
    args << QStringLiteral("--warning-exit-0") << QStringLiteral("--show-npages") << p_file;
    return args;
}

int VyQPDFInvocation::pageCountFromOutput(const QString &p_standardOutput)
{
    bool ok = false;
    // toInt() clears ok for text, empty output and numbers beyond the range of int. "12\n" gives
    // 12; "abc", "0" and "-3" all give 0.
    const int count = p_standardOutput.trimmed().toInt(&ok, 10);
    return ok && count > 0 ? count : 0;
}

QStringList VyQPDFInvocation::securityArguments(int p_mode, const QString &p_newPassword, int p_method,
                                                bool p_encryptMetadata, const QString &p_openPassword,
                                                bool p_withProgress, const QString &p_path)
{
    // applySecurity() takes the empty list as the sign of an unknown mode and reports it without
    // starting qpdf.
    if (p_mode != 1 && p_mode != 2)
        return {};
    // Mode 2 with method 2, password "x", clear metadata and no progress gives:
    // --allow-weak-crypto --encrypt x x 128 --use-aes=n --cleartext-metadata -- --replace-input
    // and the path.
    QStringList args;
    if (!p_openPassword.isEmpty())
        args << QStringLiteral("--password=") + p_openPassword;
    if (p_mode == 1 || p_newPassword.isEmpty()) {
        args << QStringLiteral("--decrypt");
    } else {
        // qpdf refuses to write RC4 without this permission.
        if (p_method == 2 || p_method == 3)
            args << QStringLiteral("--allow-weak-crypto");
        // The same text serves as user and owner password, so whoever can open the file also has
        // the owner's full rights.
        args << QStringLiteral("--encrypt") << p_newPassword << p_newPassword;
        switch (p_method) {
        case 0:
            args << QStringLiteral("256");
            break;
        case 1:
            args << QStringLiteral("128") << QStringLiteral("--use-aes=y");
            break;
        case 2:
            args << QStringLiteral("128") << QStringLiteral("--use-aes=n");
            break;
        case 3:
            args << QStringLiteral("40");
            break;
        default:
            break;
        }
        // 40-bit keys always encrypt the metadata.
        if (!p_encryptMetadata && p_method >= 0 && p_method <= 2)
            args << QStringLiteral("--cleartext-metadata");
        // Ends the group of encryption options. Without it qpdf would read "--progress" and
        // "--replace-input" as part of that group.
        args << QStringLiteral("--");
    }
    if (p_withProgress)
        args << QStringLiteral("--progress");
    args << QStringLiteral("--replace-input") << p_path;
    return args;
}

QString VyQPDFInvocation::missingText(const QString &p_toolName)
{
    return VyAsyncTask::missingDependencyText(tr("Unable to run '%1'.").arg(p_toolName), 1);
}

namespace {

VyAsyncTask *failedTask(const QVariant &p_userData, const QString &p_progressFileName, const QString &p_reason)
{
    // Wrapping the reason in a task means createTask() and createJobTask() never return null, and
    // callers handle a bad setup just like a failed run.
    auto *task = new VyAsyncTask(QString(), QStringList(), p_userData, p_progressFileName);
    task->setStartFailure(p_reason);
    return task;
}

} // namespace

VyAsyncTask *VyQPDFInvocation::createTask(const QString &p_program, const QStringList &p_arguments,
                                          const QVariant &p_userData, const QString &p_progressFileName,
                                          const QString &p_toolName)
{
    if (p_program.isEmpty())
        return failedTask(p_userData, p_progressFileName, missingText(p_toolName));
    const QString problem = argumentProblem(p_arguments);
    if (!problem.isEmpty())
        return failedTask(p_userData, p_progressFileName, problem);
    // qpdf reads the arguments, one per line, from its standard input.
    QByteArray content;
    // The list "--show-npages", "a.pdf" becomes "--show-npages\na.pdf\n". A line break inside an
    // argument would split it in two, hence the check by argumentProblem() before this point.
    for (const QString &arg : p_arguments)
        content += arg.toUtf8() + '\n';
    auto *task = new VyAsyncTask(p_program, {QStringLiteral("@-")}, p_userData, p_progressFileName);
    task->setStandardInput(content);
    content.fill('\0');
    return task;
}

VyAsyncTask *VyQPDFInvocation::createJobTask(const QString &p_program, const QJsonObject &p_job,
                                             const QVariant &p_userData, const QString &p_progressFileName)
{
    if (p_program.isEmpty())
        return failedTask(p_userData, p_progressFileName, missingText(QStringLiteral("qpdf")));
    // qpdf measures a job file before reading it, which a pipe cannot give.
    QByteArray content = QJsonDocument(p_job).toJson(QJsonDocument::Compact);
    const int fd = memoryFileWith(content);
    // The memory file holds its own copy by now, so wiping this buffer, which may contain
    // passwords, does not affect the job.
    content.fill('\0');
    if (fd < 0)
        return failedTask(p_userData, p_progressFileName, tr("Error: Unable to hand the task its arguments."));
    // For process 4711 and descriptor 12 this is "/proc/4711/fd/12". Opening that path gives qpdf
    // a file position of its own at the start, so the position left at the end by writing does not
    // matter.
    const QString path = QStringLiteral("/proc/%1/fd/%2").arg(QCoreApplication::applicationPid()).arg(fd);
    auto *task =
            new VyAsyncTask(p_program, {QStringLiteral("--job-json-file=") + path}, p_userData, p_progressFileName);
    auto *file = new MemoryFile(task, fd);
    // The descriptor must stay open until qpdf has opened the path, so it is closed at the end of
    // the run and not right after the start. Being a child of the task, the file also goes if the
    // task is deleted without having run.
    QObject::connect(task, &VyAsyncTask::sFinished, file, &MemoryFile::close);
    return task;
}

void VyQPDFInvocation::removeArgumentFileLeftovers(const QString &p_tempFolder)
{
    const QDir temp(p_tempFolder.isEmpty() ? QDir::tempPath() : p_tempFolder);
    for (const QFileInfo &folder :
         temp.entryInfoList({QString::fromLatin1(LeftoverFolderPattern)}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The temporary folder is shared between users, so links and folders of other users are
        // passed over; the files inside are held to the same test.
        if (!folder.isDir() || folder.isSymLink() || folder.ownerId() != ::getuid())
            continue;
        QDir dir(folder.filePath());
        for (const QFileInfo &file : dir.entryInfoList(LeftoverFilePatterns, QDir::Files | QDir::Hidden)) {
            if (!file.isSymLink() && file.ownerId() == ::getuid())
                QFile::remove(file.filePath());
        }
        // The folder itself stays: a running instance may hold it empty for
        // its next files (the folders of runs that ended are removed with
        // the other leftovers of those runs).
    }
}

QJsonObject VyQPDFInvocation::securityJob(int p_mode, const QString &p_newPassword, int p_method,
                                          bool p_encryptMetadata, const QString &p_openPassword, bool p_withProgress,
                                          const QString &p_path)
{
    // Has to accept the same modes as securityArguments(), since applySecurity() swaps one form
    // for the other with identical settings.
    if (p_mode != 1 && p_mode != 2)
        return {};
    const QString flag; // qpdf's job file gives options without a value as ""
    QJsonObject job;
    job.insert(QStringLiteral("inputFile"), p_path);
    job.insert(QStringLiteral("replaceInput"), flag);
    if (!p_openPassword.isEmpty())
        job.insert(QStringLiteral("password"), p_openPassword);
    if (p_withProgress)
        job.insert(QStringLiteral("progress"), flag);
    if (p_mode == 1 || p_newPassword.isEmpty()) {
        job.insert(QStringLiteral("decrypt"), flag);
        return job;
    }
    QJsonObject encrypt;
    encrypt.insert(QStringLiteral("userPassword"), p_newPassword);
    encrypt.insert(QStringLiteral("ownerPassword"), p_newPassword);
    // insert() stores a copy of an object, so keyOptions must be complete before it goes into
    // encrypt, and encrypt before it goes into job. An option added afterwards would be lost.
    QJsonObject keyOptions;
    if (!p_encryptMetadata && p_method >= 0 && p_method <= 2)
        keyOptions.insert(QStringLiteral("cleartextMetadata"), flag);
    switch (p_method) {
    case 0:
        encrypt.insert(QStringLiteral("256bit"), keyOptions);
        break;
    case 1:
    case 2:
        // Methods 1 and 2 share the 128-bit key and differ only here: 1 gives "y" for AES, 2 gives
        // "n" for RC4.
        keyOptions.insert(QStringLiteral("useAes"), p_method == 1 ? QStringLiteral("y") : QStringLiteral("n"));
        encrypt.insert(QStringLiteral("128bit"), keyOptions);
        break;
    case 3:
        encrypt.insert(QStringLiteral("40bit"), keyOptions);
        break;
    default:
        return {};
    }
    if (p_method == 2 || p_method == 3)
        job.insert(QStringLiteral("allowWeakCrypto"), flag);
    job.insert(QStringLiteral("encrypt"), encrypt);
    return job;
}

int VyQPDFInvocation::runInPlace(const QString &p_program, const QStringList &p_arguments, const QString &p_path,
                                 VyProgressReportInterface *p_reporter, int p_errorCode, QString *p_failureReason)
{
    if (p_program.isEmpty()) {
        if (p_failureReason)
            *p_failureReason = missingText(QStringLiteral("qpdf"));
        return p_errorCode;
    }
    return runTaskInPlace(createTask(p_program, p_arguments, QVariant(), tempFileName(p_path)), p_path, p_reporter,
                          p_errorCode, p_failureReason);
}

int VyQPDFInvocation::runTaskInPlace(VyAsyncTask *p_task, const QString &p_path, VyProgressReportInterface *p_reporter,
                                     int p_errorCode, QString *p_failureReason)
{
    // Owning the task from the first line means it is deleted on return, together with the memory
    // file of a job task.
    std::unique_ptr<VyAsyncTask> task(p_task);
    task->setAcceptedExitCodes(transformAcceptedExitCodes());
    if (p_reporter) {
        // The value is read once before the start, because each progress report is added to this
        // fixed base and not to the previous report.
        const int base = p_reporter->value();
        task->setProgressInterface(new VyQPDFAsyncTaskProgressImplementation());
        QObject::connect(task.get(), &VyAsyncTask::sProgressMade,
                         [p_reporter, base](const VyAsyncTask *, double p_fraction) {
                             // With a base of 1, a fraction of 0.5 gives 50.5, cut to 50, and a
                             // fraction of 1 gives 100.
                             p_reporter->setValue(int(base + p_fraction * 99));
                         });
    }
    task->start();
    task->waitForFinished();
    removeOriginalLeftover(p_path);
    // Filled in whatever the outcome, so callers must judge by the return value and not by this
    // text.
    if (p_failureReason)
        *p_failureReason = task->failureReason();
    return task->isSuccessful() ? 0 : p_errorCode;
}

int VyQPDFInvocation::applySecurity(const QString &p_program, const VyPDFPlannedSecurity &p_plan,
                                    const QString &p_openPassword, const QString &p_path,
                                    VyProgressReportInterface *p_reporter, QString *p_failureReason)
{
    // Comes before the program check, so a save without a planned change succeeds even where qpdf
    // is not installed.
    if (p_plan.mode == VyPDFPlannedSecurity::Keep)
        return 0;
    // The empty argument list is never used: runInPlace() returns at once for an empty program and
    // only supplies the missing text.
    if (p_program.isEmpty())
        return runInPlace(p_program, {}, p_path, nullptr, SecurityFailed, p_failureReason);
    const QStringList args = securityArguments(p_plan.mode, p_plan.password, p_plan.encryptionAlgorithm,
                                               p_plan.encryptMetadata, p_openPassword, p_reporter != nullptr, p_path);
    if (args.isEmpty()) {
        if (p_failureReason)
            *p_failureReason = tr("Error: Unknown security setting.");
        return SecurityFailed;
    }
    // Must precede the run, which takes the reporter's value as its base: from 0 this step leads
    // to 1, and qpdf's progress then covers 1 to 100.
    if (p_reporter)
        p_reporter->advance(1);
    // createTask() repeats this check and would turn a problem into a failed task, so it is made
    // here first, while the job file can still be chosen.
    if (argumentProblem(args).isEmpty())
        return runInPlace(p_program, args, p_path, p_reporter, SecurityFailed, p_failureReason);
    // Passwords that qpdf's command syntax cannot carry (a new password
    // starting with "-", line breaks) go in a job file instead.
    const QJsonObject job = securityJob(p_plan.mode, p_plan.password, p_plan.encryptionAlgorithm,
                                        p_plan.encryptMetadata, p_openPassword, p_reporter != nullptr, p_path);
    return runTaskInPlace(createJobTask(p_program, job, QVariant(), tempFileName(p_path)), p_path, p_reporter,
                          SecurityFailed, p_failureReason);
}

int VyQPDFInvocation::reduceFileSize(const QString &p_program, int p_profile, const QString &p_openPassword,
                                     const QString &p_path, VyProgressReportInterface *p_reporter,
                                     QString *p_failureReason)
{
    // Refused before anything touches the file; the reason is cleared so that no text from an
    // earlier call remains.
    if (p_profile == VyQPDFSizeReduceProfileCustom) {
        if (p_failureReason)
            p_failureReason->clear();
        return SizeReductionFailed;
    }
    const VyQPDFSizeReduceParams params = VyQPDFSizeReduceParams::forProfile(p_profile);
    if (p_program.isEmpty())
        return runInPlace(p_program, {}, p_path, nullptr, SizeReductionFailed, p_failureReason);
    QStringList extra;
    if (p_reporter)
        extra << QStringLiteral("--progress");
    // An empty open password means the document had none, so it is passed on as absent and not as
    // an empty password.
    std::optional<QString> password;
    if (!p_openPassword.isEmpty())
        password = p_openPassword;
    const QStringList args = params.buildQPDFArguments(extra, p_path, password, p_path);
    if (p_reporter)
        p_reporter->advance(1);
    return runInPlace(p_program, args, p_path, p_reporter, SizeReductionFailed, p_failureReason);
}
