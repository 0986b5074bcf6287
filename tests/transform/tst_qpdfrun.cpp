// Real qpdf runs through the task classes. The test PDF is made here.
#include "VyAsyncTask.h"
#include "VyAsyncTaskQueue.h"
#include "VyPDFPlannedSecurity.h"
#include "VyProgressReportInterface.h"
#include "VyQPDFAsyncTaskProgressImplementation.h"
#include "VyQPDFInvocation.h"
#include "VyQPDFSizeReduceParams.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps the value at each call of reportIfDue, so a test can look at the whole course of the
// progress and not just its end. The constructors are inherited unchanged.
class RecordingReporter : public VyProgressReportInterface
{
public:
    using VyProgressReportInterface::VyProgressReportInterface;
    QList<int> values;

protected:
    void reportIfDue() override { values << value(); }
};

// qpdf run directly, for checking results independently of the code under test.
int qpdfExit(const QStringList &p_arguments)
{
    // Returns qpdf's own exit code, or -1 if it could not be started, crashed or ran longer than
    // 30 seconds. -1 matches none of the codes the tests expect, so such a run fails the
    // comparison.
    QProcess process;
    process.start(QStringLiteral("qpdf"), p_arguments);
    if (!process.waitForFinished(30000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

// Tests of the code that starts qpdf, run on files made on the spot. initTestCase runs once, init
// before each test and each data row, so no row sees the files of another.
class TestQPDFRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void encryptAndCheckPassword_data();
    void encryptAndCheckPassword();
    void argumentsOnStandardInput();
    void argumentFileLeftoversRemoved();
    void refusedArguments_data();
    void refusedArguments();
    void missingQpdf();
    void probesThroughQueue();
    void sizeReductionInPlaceWithProgress();
    void progressOfSplitUtf8Name();
    void rewritesAfterSave();
    void inPlaceExitCodesAndProgress_data();
    void inPlaceExitCodesAndProgress();

private:
    QString makePdf(const QString &p_name, int p_pages);
    QString makeStandIn(const QString &p_script);

    QString m_qpdf;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestQPDFRun::initTestCase()
{
    m_qpdf = VyQPDFInvocation::findProgram();
    // Skipping in initTestCase skips the whole class, so a machine without qpdf reports skipped
    // tests instead of failures.
    if (m_qpdf.isEmpty())
        QSKIP("qpdf is not installed");
}

void TestQPDFRun::init()
{
    // Assigning the new folder destroys the previous object and with it that folder and its
    // contents. Paths from an earlier row are invalid from here on.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestQPDFRun::makePdf(const QString &p_name, int p_pages)
{
    const QString path = m_dir->filePath(p_name);
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one point. The resolution has to be set before the
    // painter starts on the writer.
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int i = 0; i < p_pages; ++i) {
        // Starting the painter already opens the first page, so a new page is requested from the
        // second round on. Otherwise the document would have one page too many, and the page count
        // test would fail.
        if (i > 0)
            writer.newPage();
        painter.drawText(QPointF(72, 72), QStringLiteral("Page %1").arg(i + 1));
        painter.fillRect(QRectF(72, 100, 200, 100), Qt::blue);
    }
    // Finishing the painter completes the file. qpdf must not read the path before that.
    painter.end();
    return path;
}

void TestQPDFRun::encryptAndCheckPassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("method");
    // The passwords are chosen for characters with a meaning on the way to qpdf: "@" can introduce
    // an argument file, "-" an option, "--" ends a group and a line break ends an argument line.
    // The methods from 0 to 3 are spread over the rows.
    QTest::newRow("AES 128") << "P" << 1;
    QTest::newRow("at sign") << "@P" << 1;
    QTest::newRow("at sign naming a file") << "@args" << 0;
    QTest::newRow("blanks and umlaut") << " p ä " << 0;
    QTest::newRow("RC4 128") << "secret" << 2;
    QTest::newRow("RC4 40") << "secret" << 3;
    QTest::newRow("leading dash") << "-x" << 0;
    QTest::newRow("double dash") << "--" << 1;
    QTest::newRow("line break") << "a\nb" << 0;
}

void TestQPDFRun::encryptAndCheckPassword()
{
    QFETCH(QString, password);
    QFETCH(int, method);
    const QString pdf = makePdf(QStringLiteral("doc.pdf"), 2);
    // A file whose name an "@" password could be mistaken for.
    QFile decoy(m_dir->filePath(QStringLiteral("args")));
    QVERIFY(decoy.open(QIODevice::WriteOnly));
    decoy.write("--decrypt\n");
    decoy.close();
    const QString oldCwd = QDir::currentPath();
    // Makes the temporary folder the current one, so that "@args" taken as a file name would find
    // the decoy and decrypt instead of encrypting. With any other current folder the row would
    // prove nothing.
    QDir::setCurrent(m_dir->path());

    VyPDFPlannedSecurity plan;
    plan.mode = VyPDFPlannedSecurity::SetPassword;
    plan.password = password;
    plan.encryptionAlgorithm = method;
    QString reason;
    const int result = VyQPDFInvocation::applySecurity(m_qpdf, plan, QString(), pdf, nullptr, &reason);
    // Restored before the result is checked, because a failing check leaves the function at once.
    // The process would otherwise stay in a folder that is deleted later.
    QDir::setCurrent(oldCwd);
    QVERIFY2(result == 0, qPrintable(reason));
    QVERIFY(!QFile::exists(VyQPDFInvocation::originalLeftoverName(pdf)));

    QCOMPARE(qpdfExit({"--check", "--password=" + password, pdf}), 0);
    // Exit code 2 without the password shows that the file is really encrypted. The success above
    // alone would also come from a file left unprotected.
    QCOMPARE(qpdfExit({"--check", pdf}), 2); // unreadable without it
    QCOMPARE(qpdfExit({"--check", "--password=wrong", pdf}), 2);

    // The password check of the tools: only exit code 3 means "right".
    if (!password.contains('\n')) {
        // Passwords with a line break are left out of this loop because createTask refuses such
        // arguments, as refusedArguments checks.
        for (const QString &tried : {password, QStringLiteral("wrong")}) {
            std::unique_ptr<VyAsyncTask> check(VyQPDFInvocation::createTask(
                    m_qpdf, VyQPDFInvocation::passwordCheckArguments(tried, pdf), QVariant(), QString()));
            // Set before waiting, because the probe answers through exit codes other than 0. A
            // task that accepted just 0 would count the answer "right password" as a failure.
            check->setAcceptedExitCodes(VyQPDFInvocation::probeAcceptedExitCodes());
            check->waitForFinished();
            QVERIFY(check->isSuccessful());
            // Compares two truths in one line: code 3 has to appear for the right password and
            // must not appear for "wrong".
            QCOMPARE(check->exitCode() == 3, tried == password);
        }
    }

    // Removing the protection again with the open password.
    plan.mode = VyPDFPlannedSecurity::Remove;
    // The password for opening is passed separately from the plan, whose own password is the new
    // one and plays no part in removing. Afterwards the file opens without any password.
    QCOMPARE(VyQPDFInvocation::applySecurity(m_qpdf, plan, password, pdf, nullptr, &reason), 0);
    QCOMPARE(qpdfExit({"--check", pdf}), 0);
}

void TestQPDFRun::argumentsOnStandardInput()
{
    // A private temporary folder, to see every file a run writes there.
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // Qt and other libraries take their temporary folder from this variable. The old value is put
    // back after the last run, so that later tests do not write to a folder that is gone.
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const QString pdf = makePdf(QStringLiteral("doc.pdf"), 1);
    // A stand-in that notes every argument naming a file on disk and every
    // file of the temporary folder holding the password while it runs,
    // then hands its standard input to qpdf.
    const QString standIn = makeStandIn(QStringLiteral("for a in \"$@\"; do case \"$a\" in\n"
                                                       "  @-|--job-json-file=/proc/*) ;;\n"
                                                       "  @*|--job-json-file=*) echo \"$a\" >> \"%2/found.log\";;\n"
                                                       "esac; done\n"
                                                       "grep -rl secret \"%1\" >> \"%2/found.log\"\n"
                                                       "exec \"%3\" \"$@\"\n")
                                                .arg(temp.path(), m_dir->path(), m_qpdf));
    std::unique_ptr<VyAsyncTask> task(
            VyQPDFInvocation::createTask(standIn, {"--password=secret", "--check", pdf}, QVariant(), QString()));
    // The command line shows nothing but "@-", which makes qpdf read its arguments from standard
    // input. The password thus stays out of process listings.
    QCOMPARE(task->arguments(), QStringList {"@-"});
    task->waitForFinished();
    QVERIFY2(task->isSuccessful(), qPrintable(task->standardError()));

    // A protection change whose password goes in a job file (it starts
    // with "-"): the job is in memory, not in a file.
    VyPDFPlannedSecurity plan;
    plan.mode = VyPDFPlannedSecurity::SetPassword;
    plan.password = QStringLiteral("-secret");
    QString reason;
    QCOMPARE(VyQPDFInvocation::applySecurity(standIn, plan, QString(), pdf, nullptr, &reason), 0);
    QCOMPARE(qpdfExit({"--check", "--password=-secret", pdf}), 0);
    qputenv("TMPDIR", oldTemp);

    QFile found(m_dir->filePath(QStringLiteral("found.log")));
    QVERIFY(found.open(QIODevice::ReadOnly));
    // One look covers both runs, since the script appends to the log. The search for "secret" also
    // matches the second password, "-secret".
    QCOMPARE(found.readAll(), QByteArray());
    // Hidden entries are included, so a leftover cannot escape the check through a leading dot in
    // its name.
    QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestQPDFRun::argumentFileLeftoversRemoved()
{
    // What a run of an earlier version killed during its qpdf run left, and
    // what is not its own.
    QTemporaryDir temp;
    QDir dir(temp.path());
    // Writes a file holding a password line under the given name. The folders have to exist first,
    // as opening a file does not create them.
    auto write = [&](const QString &p_name) {
        QFile file(dir.filePath(p_name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("--password=secret\n");
    };
    // Two folders have the prefix the cleanup looks for, the third has another one but holds a
    // file with a matching name. Folder and file name must both fit before something is deleted.
    QVERIFY(dir.mkpath("LumenorPDF.aB3dE9") && dir.mkpath("LumenorPDF.x1y2z3") && dir.mkpath("other.aB3dE9"));
    write("LumenorPDF.aB3dE9/arguments.Qw12Er");
    write("LumenorPDF.aB3dE9/job.json.Zx98Cv");
    write("LumenorPDF.x1y2z3/arguments.Tt55Yy");
    write("LumenorPDF.x1y2z3/LumenorPDF.0.siv.json");
    write("other.aB3dE9/arguments.Qw12Er");
    VyQPDFInvocation::removeArgumentFileLeftovers(temp.path());
    // A folder left empty stays: a running instance may be holding it.
    QVERIFY(dir.exists("LumenorPDF.aB3dE9"));
    QVERIFY(QDir(dir.filePath("LumenorPDF.aB3dE9")).entryList(QDir::Files).isEmpty());
    // Within a matching folder the argument file is gone and the differently named file stays, so
    // the cleanup goes by file name and does not empty folders wholesale.
    QCOMPARE(QDir(dir.filePath("LumenorPDF.x1y2z3")).entryList(QDir::Files), QStringList {"LumenorPDF.0.siv.json"});
    QVERIFY(dir.exists("other.aB3dE9/arguments.Qw12Er"));
}

void TestQPDFRun::refusedArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    QTest::newRow("line break") << QStringList {"--password=a\nb", "x.pdf"}
                                << "Error: A task argument contains a line break.";
    // In this list "-x" stands alone after "--encrypt", where qpdf could take it for an option.
    // applySecurity gets such a password through by using a job file instead, as the row "leading
    // dash" above shows.
    QTest::newRow("password read as an option")
            << VyQPDFInvocation::securityArguments(2, "-x", 0, true, QString(), false, "x.pdf")
            << "Error: A new password must not start with \"-\".";
}

void TestQPDFRun::refusedArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    // createTask still returns a task for refused arguments. The refusal appears as an
    // unsuccessful result with its reason, so callers need no separate path for it.
    std::unique_ptr<VyAsyncTask> task(VyQPDFInvocation::createTask(m_qpdf, arguments, QVariant(), QString()));
    task->waitForFinished();
    QVERIFY(!task->isSuccessful());
    QCOMPARE(task->failureReason(), reason);
}

void TestQPDFRun::missingQpdf()
{
    // Neither next to the program nor on this PATH.
    QTemporaryDir programDir;
    // The search path is handed over as an argument, so the environment stays untouched. Both
    // folders are new and empty, and the result is an empty string, which the calls below take as
    // "no qpdf".
    const QString missing = VyAsyncTask::findOutsideProgram(QStringLiteral("qpdf"), programDir.path(),
                                                            QFile::encodeName(m_dir->path()));
    QCOMPARE(missing, QString());

    VyAsyncTaskQueue queue(1);
    // An empty program does not prevent the task from being queued. The last argument is the name
    // used in the message in place of the program.
    queue.addTask(VyQPDFInvocation::createTask(missing, {"--version"}, 1, QString(),
                                               QStringLiteral("File Size Reduce Tool")));
    // The spy is attached before waiting so that it sees the one signal. Its argument 1 is the
    // success flag and argument 2 the reason.
    QSignalSpy finished(&queue, &VyAsyncTaskQueue::sTaskFinished);
    queue.waitForAllFinished();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(1).toBool(), false);
    QCOMPARE(finished.at(0).at(2).toString(),
             QStringLiteral("Unable to run 'File Size Reduce Tool'. Missing dependency. (1)"));

    const QString pdf = makePdf(QStringLiteral("doc.pdf"), 1);
    QString reason;
    // The caller chooses the failure code, here 10, and gets it back unchanged. No display name is
    // given, so the message says 'qpdf'.
    QCOMPARE(VyQPDFInvocation::runInPlace(missing, {"--replace-input", pdf}, pdf, nullptr, 10, &reason), 10);
    QCOMPARE(reason, QStringLiteral("Unable to run 'qpdf'. Missing dependency. (1)"));
}

void TestQPDFRun::probesThroughQueue()
{
    const QString plain = makePdf(QStringLiteral("plain.pdf"), 3);
    const QString locked = makePdf(QStringLiteral("locked.pdf"), 2);
    // Protects the second file by running an argument list directly. Opening it needs "pw" from
    // now on, which gives the probes below a locked file to tell from a plain one.
    QCOMPARE(VyQPDFInvocation::runInPlace(
                     m_qpdf, VyQPDFInvocation::securityArguments(2, "pw", 0, true, QString(), false, locked), locked,
                     nullptr, 9),
             0);
    const QString broken = m_dir->filePath(QStringLiteral("broken.pdf"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a pdf");
    file.close();

    VyAsyncTaskQueue probes(1);
    for (const QString &path : {plain, locked, broken}) {
        VyAsyncTask *task =
                VyQPDFInvocation::createTask(m_qpdf, VyQPDFInvocation::passwordProbeArguments(path), path, QString());
        task->setAcceptedExitCodes(VyQPDFInvocation::probeAcceptedExitCodes());
        probes.addTask(task);
    }
    probes.waitForAllFinished();
    QVERIFY(probes.task(0)->isSuccessful());
    // For "--requires-password" qpdf returns 2 for a file that is not encrypted and 3 for one
    // whose password is already right. Either means that nothing has to be asked, and 0 means that
    // a password is needed.
    QVERIFY(probes.task(0)->exitCode() == 2 || probes.task(0)->exitCode() == 3);
    QVERIFY(probes.task(1)->isSuccessful());
    QCOMPARE(probes.task(1)->exitCode(), 0); // needs a password
    // qpdf exits with 2 on a file it cannot read as well: the page count
    // probe is what rejects it.
    QVERIFY(probes.task(2)->isSuccessful());

    // The second step after the password probe. The locked file gets its password here, and tasks
    // are read back by the order in which they were added: plain, locked, broken.
    VyAsyncTaskQueue counts(1);
    counts.addTask(VyQPDFInvocation::createTask(m_qpdf, VyQPDFInvocation::pageCountArguments(std::nullopt, plain), 0,
                                                QString()));
    counts.addTask(VyQPDFInvocation::createTask(m_qpdf, VyQPDFInvocation::pageCountArguments(QString("pw"), locked), 1,
                                                QString()));
    counts.addTask(VyQPDFInvocation::createTask(m_qpdf, VyQPDFInvocation::pageCountArguments(std::nullopt, broken), 2,
                                                QString()));
    counts.waitForAllFinished();
    // The broken file passed the first probe and fails here, with a count of 0. Both signs agree,
    // so a caller can go by either.
    QVERIFY(!counts.task(2)->isSuccessful());
    QCOMPARE(VyQPDFInvocation::pageCountFromOutput(counts.task(2)->standardOutput()), 0);
    QCOMPARE(VyQPDFInvocation::pageCountFromOutput(counts.task(0)->standardOutput()), 3);
    QCOMPARE(VyQPDFInvocation::pageCountFromOutput(counts.task(1)->standardOutput()), 2);
}

void TestQPDFRun::sizeReductionInPlaceWithProgress()
{
    const QString pdf = makePdf(QStringLiteral("big.pdf"), 30);
    // The same path as input and output makes the builder end the list with "--replace-input".
    // "--progress" has to be passed along, or qpdf prints no lines to report from.
    const QStringList args = VyQPDFSizeReduceParams::forProfile(VyQPDFSizeReduceProfileMaximal)
                                     .buildQPDFArguments({"--progress"}, pdf, std::nullopt, pdf);
    RecordingReporter reporter(200);
    // The run starts from this value and shares out the rest up to 100. Setting it also adds to
    // the record, so the list is cleared to leave the values of the run alone.
    reporter.setValue(1);
    reporter.values.clear();
    QString reason;
    QCOMPARE(VyQPDFInvocation::runInPlace(m_qpdf, args, pdf, &reporter, 10, &reason), 0);
    QVERIFY2(!reporter.values.isEmpty(), "no progress reported");
    QCOMPARE(reporter.values.last(), 100); // base 1 + 1.0 x 99
    // qAsConst keeps the loop from detaching, and so copying, the shared list.
    for (int value : qAsConst(reporter.values))
        QVERIFY(value >= 1 && value <= 100);
    QVERIFY(!QFile::exists(VyQPDFInvocation::tempFileName(pdf)));
    QVERIFY(!QFile::exists(VyQPDFInvocation::originalLeftoverName(pdf)));
    QCOMPARE(qpdfExit({"--check", pdf}), 0);

    // A run that fails still cleans up and reports the error code.
    QFile::copy(pdf, VyQPDFInvocation::originalLeftoverName(pdf));
    const QString missingFile = m_dir->filePath(QStringLiteral("none.pdf"));
    // The file qpdf works on and the one cleaned up after are given separately: the arguments name
    // the missing file, the third parameter the existing one. qpdf's code 2 goes into the reason,
    // while the call returns the caller's 10.
    QCOMPARE(VyQPDFInvocation::runInPlace(m_qpdf, {"--replace-input", missingFile}, pdf, nullptr, 10, &reason), 10);
    QCOMPARE(reason, QStringLiteral("Error: Task exited with exit code: 2"));
    QVERIFY(!QFile::exists(VyQPDFInvocation::originalLeftoverName(pdf)));
}

void TestQPDFRun::progressOfSplitUtf8Name()
{
    // A stand-in program prints a progress line for "ä.pdf" in two writes,
    // cutting the two bytes of "ä" apart; it waits on a FIFO in between so
    // that the task reads the first part on its own. Each wait has a FIFO of
    // its own: reopening one FIFO could meet the writer of the first release
    // before it closed and read end-of-file at once.
    QStringList fifos;
    for (const char *name : {"go1", "go2"}) {
        fifos << m_dir->filePath(QString::fromLatin1(name));
        QCOMPARE(::mkfifo(QFile::encodeName(fifos.last()).constData(), 0600), 0);
    }
    // \303 and \244 are octal for 0xC3 and 0xA4, the two UTF-8 bytes of "ä". The number is cut as
    // well: "5" comes with the second part and "0%" with the third, so reading too early would
    // give 5 instead of 50.
    const QString script = QStringLiteral("printf 'start\\nqpdf: \\303'; read x < '%1'; "
                                          "printf '\\244.pdf: write progress: 5'; read x < '%2'; printf '0%%\\n'")
                                   .arg(fifos.at(0), fifos.at(1));
    VyAsyncTask task(QStringLiteral("/bin/sh"), {"-c", script}, QVariant(), QString::fromUtf8("ä.pdf"));
    task.setProgressInterface(new VyQPDFAsyncTaskProgressImplementation);
    QSignalSpy progress(&task, &VyAsyncTask::sProgressMade);
    QSignalSpy finished(&task, &VyAsyncTask::sFinished);
    task.start();

    auto release = [](const QString &p_fifo) {
        // Opening a FIFO for writing blocks until the script has opened it for reading, so the two
        // sides meet without fixed delays. The line break written next ends the script's "read".
        const int fd = ::open(QFile::encodeName(p_fifo).constData(), O_WRONLY);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "\n", 1), ssize_t(1));
        ::close(fd);
    };
    // The first byte of "ä" has arrived but must not show yet. Decoding it alone would leave a
    // replacement character in the text, and the file name would no longer match.
    QTRY_COMPARE_WITH_TIMEOUT(task.standardOutput(), QStringLiteral("start\nqpdf: "), 10000);
    release(fifos.at(0));
    QTRY_VERIFY_WITH_TIMEOUT(task.standardOutput().endsWith("progress: 5"), 10000);
    // "5" without its percent sign is not a complete value, so no signal may have been sent at
    // this point.
    QCOMPARE(progress.count(), 0);
    release(fifos.at(1));
    // The script can end before this line is reached. Waiting for a signal that has already come
    // would run into the timeout, hence the look at the count first.
    QVERIFY(finished.count() == 1 || finished.wait(10000));
    QCOMPARE(task.standardOutput(), QString::fromUtf8("start\nqpdf: ä.pdf: write progress: 50%\n"));
    QCOMPARE(progress.count(), 1);
    // In the task's signal the value is argument 1, while the parser's own signal has it as
    // argument 0.
    QCOMPARE(progress.at(0).at(1).toDouble(), 0.5);
}

QString TestQPDFRun::makeStandIn(const QString &p_script)
{
    // The name is fixed, so a second call within one test replaces the first script. An empty
    // string is returned if the file cannot be written.
    const QString path = m_dir->filePath(QStringLiteral("stand-in"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("#!/bin/sh\n" + p_script.toUtf8() + "\n");
    file.close();
    // The owner needs the execute permission, or the script cannot be started like a program. The
    // file is closed before, so the whole text is on disk by then.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

void TestQPDFRun::rewritesAfterSave()
{
    const QString pdf = makePdf(QStringLiteral("saved.pdf"), 3);
    VyPDFPlannedSecurity plan;
    // A default plan keeps the protection as it is and succeeds even with an empty program path,
    // because there is nothing to run.
    QCOMPARE(VyQPDFInvocation::applySecurity(QString(), plan, QString(), pdf, nullptr), 0);

    plan.mode = VyPDFPlannedSecurity::SetPassword;
    plan.password = QStringLiteral("P");
    plan.encryptionAlgorithm = VyPDFPlannedSecurity::Aes128;
    plan.encryptMetadata = false;
    RecordingReporter reporter(300);
    QString reason;
    QCOMPARE(VyQPDFInvocation::applySecurity(m_qpdf, plan, QString(), pdf, &reporter, &reason), 0);
    QVERIFY(!reporter.values.isEmpty());
    // The reporter starts at 0 and is moved to 1 first, so the run shares out the remaining 99: 1
    // + 1.0 x 99 = 100 at the end.
    QCOMPARE(reporter.values.first(), 1); // advanced by one before the run
    QCOMPARE(reporter.values.last(), 100);
    QCOMPARE(qpdfExit({"--check", pdf}), 2);
    QCOMPARE(qpdfExit({"--check", "--password=P", pdf}), 0);

    // Shrinking keeps the protection and needs the open password.
    QCOMPARE(VyQPDFInvocation::reduceFileSize(m_qpdf, VyQPDFSizeReduceProfileNormal, "P", pdf, nullptr, &reason), 0);
    QCOMPARE(qpdfExit({"--check", pdf}), 2);
    // The file is still protected by "P", so qpdf cannot open it without that password and the
    // call returns its own failure code.
    QCOMPARE(VyQPDFInvocation::reduceFileSize(m_qpdf, VyQPDFSizeReduceProfileNormal, QString(), pdf, nullptr, &reason),
             VyQPDFInvocation::SizeReductionFailed);
    // The right password does not help here: the Custom profile is refused by this call, with the
    // same code as a failed run.
    QCOMPARE(VyQPDFInvocation::reduceFileSize(m_qpdf, VyQPDFSizeReduceProfileCustom, "P", pdf, nullptr),
             VyQPDFInvocation::SizeReductionFailed);

    plan.mode = VyPDFPlannedSecurity::Remove;
    QCOMPARE(VyQPDFInvocation::applySecurity(m_qpdf, plan, "P", pdf, nullptr), 0);
    QCOMPARE(qpdfExit({"--check", pdf}), 0);

    // Without qpdf both report their failure codes and leave the file alone.
    const QByteArray before = [&pdf]() {
        // The content is taken before the failing calls and compared byte by byte at the end. A
        // size or time stamp would not prove that the file was left alone.
        QFile f(pdf);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The mode has to ask for a change again. With the default mode applySecurity would return 0
    // without needing qpdf, as at the start of this test.
    plan.mode = VyPDFPlannedSecurity::SetPassword;
    QCOMPARE(VyQPDFInvocation::applySecurity(QString(), plan, QString(), pdf, nullptr, &reason),
             VyQPDFInvocation::SecurityFailed);
    QCOMPARE(reason, QStringLiteral("Unable to run 'qpdf'. Missing dependency. (1)"));
    QCOMPARE(VyQPDFInvocation::reduceFileSize(QString(), 2, QString(), pdf, nullptr),
             VyQPDFInvocation::SizeReductionFailed);
    QFile after(pdf);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
}

void TestQPDFRun::inPlaceExitCodesAndProgress_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("result");
    QTest::newRow("done") << 0 << 0;
    // qpdf uses 3 for "finished, with warnings". The output was written, so it counts as success
    // like 0, while 2 turns into the failure code 9 that the test passes in.
    QTest::newRow("done with warnings") << 3 << 0;
    QTest::newRow("error") << 2 << 9;
}

void TestQPDFRun::inPlaceExitCodesAndProgress()
{
    QFETCH(int, exitCode);
    QFETCH(int, result);
    const QString pdf = m_dir->filePath(QStringLiteral("x.pdf"));
    // A stand-in for qpdf that reports half of the work done for the file it
    // would write in place, then exits with the given code.
    const QString program = makeStandIn(QStringLiteral("printf 'begin\\nqpdf: %1: write progress: 50%%\\n'; exit %2")
                                                .arg(VyQPDFInvocation::tempFileName(pdf))
                                                .arg(exitCode));
    // Any file will do as a leftover, so the script is copied. It has to go again for success,
    // warnings and error alike.
    QFile::copy(program, VyQPDFInvocation::originalLeftoverName(pdf));
    RecordingReporter reporter(200);
    reporter.setValue(1);
    reporter.values.clear();
    QCOMPARE(VyQPDFInvocation::runInPlace(program, {"--replace-input", pdf}, pdf, &reporter, 9), result);
    // 1 + 0.5 x 99 is 50.5 and is recorded as 50, cut and not rounded. The single entry also shows
    // that a successful end does not add a jump to 100.
    QCOMPARE(reporter.values, QList<int> {50}); // base 1 + 0.5 x 99
    QVERIFY(!QFile::exists(VyQPDFInvocation::originalLeftoverName(pdf)));
}

// Painting text into a PDF needs fonts, so this program starts a full GUI application object
// instead of the core one.
QTEST_MAIN(TestQPDFRun)
#include "tst_qpdfrun.moc"
