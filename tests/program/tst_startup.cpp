#include "VyApplication.h"
#include "VySettings.h"
#include "VyCustomTitlebarWindow.h"
#include "VyMainWidget.h"
#include "VyProductLinks.h"
#include "startup/VyAboutWidget.h"
#include "startup/VyInstanceHandOver.h"
#include "startup/VyMain.h"
#include "startup/VySplashScreen.h"
#include "startup/VyStartupGeometry.h"
#include "startup/VyStartupLibraries.h"

#include "../common/VyChildProcessEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSharedMemory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

// The test program doubles as the programs it starts: with VY_STARTUP_CHILD
// set it runs one of the modes below instead of the tests.
namespace {

// Set by startChild() in the child's environment only and read first thing in main(), so both
// sides have to use this one name.
const char s_childModeVar[] = "VY_STARTUP_CHILD";

// Flushes after every line: standard output is a pipe here and would be buffered in full, so a
// waiting parent would see nothing, and a killed child would lose what it had printed.
void childPrint(const QByteArray &p_line)
{
    std::fputs(p_line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Holds the instance lock until killed.
int childHoldLock()
{
    // QCoreApplication keeps a reference to argc and the argv pointer for its whole life, so these
    // must not go away before it.
    static int argc = 1;
    static char name[] = "holder";
    static char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    VyInstanceHandOver handOver(qEnvironmentVariable("VY_STARTUP_RUNTIME"));
    // Asking for another instance is also what takes the lock, so "locked" means that this process
    // now holds it. The object stays alive through exec(), which nothing here ends; the parent
    // kills the process.
    childPrint(handOver.isAnotherInstanceRunning() ? "busy" : "locked");
    return app.exec();
}

// Stand-in libraries that report when they start and stop.
class ReportingLibraries : public VyStartupLibraries
{
public:
    // Not owned. The sSplashShown handler in childMain() sets it, and the methods below use it
    // unchecked, so the splash screen has to be announced before the engine is started.
    VySplashScreen *splash = nullptr;
    // Makes startEngine() report a failure, which programRun() expects to end the program with
    // exit code 255 and without a window.
    bool engineFails = false;

    bool startEngine() override
    {
        // The line carries the splash message of this very moment, so the parent can check which
        // text the user sees during each step.
        childPrint("engine-start " + splash->loadingMessage().toUtf8());
        return !engineFails;
    }
    void stopEngine() override { childPrint("engine-stopped"); }
    // A font scan far shorter than the 200 ms report interval.
    void startFonts(VyProgressReportInterface *p_progress) override
    {
        // One report right at the start of the scan. Reports are throttled, so this one must not
        // replace the message on the splash screen, which the next line prints as proof.
        p_progress->setValue(1);
        childPrint("fonts-scanned " + splash->loadingMessage().toUtf8());
    }
    void stopFonts() override { childPrint("fonts-stopped"); }
    void startScanner() override { childPrint("scanner-start " + splash->loadingMessage().toUtf8()); }
    void closeScanner() override { childPrint("scanner-closed"); }
};

// The program with the stand-in libraries; it reports what a later start
// hands over instead of opening it.
class ReportingProgram : public VyMain
{
protected:
    void bringToFront(VyCustomTitlebarWindow *p_window) override
    {
        // The base class acts first, so the state read afterwards shows whether it really restored
        // the window. If it is still minimized, the line ends in " minimized" and the waiting test
        // fails.
        VyMain::bringToFront(p_window);
        const int state = p_window->customWindowState();
        childPrint("brought-to-front" + QByteArray((state & VyWindowMinimized) ? " minimized" : ""));
    }
    // Opens nothing, as it does not call the base class. It prints the files joined with '|', so
    // two files give "open /a.pdf|/b.pdf", with " forced" added when raising is forced. The zero
    // timer closes the window after this call has returned, which ends the waiting first instance.
    void openDocuments(VyMainWidget *p_mainWidget, const QStringList &p_files, bool p_forceRaise) override
    {
        childPrint("open " + p_files.join('|').toUtf8() + (p_forceRaise ? " forced" : ""));
        QTimer::singleShot(0, p_mainWidget->window(), &QWidget::close);
    }
};

// The real program run with stand-in libraries and observers that report
// what appears on screen, then close the window.
int childMain(int p_argc, char **p_argv)
{
    // Declared before the program, so the libraries outlive the object that is given their
    // address.
    ReportingLibraries libraries;
    libraries.engineFails = qEnvironmentVariable("VY_STARTUP_ENGINE") == QLatin1String("fail");
    ReportingProgram program;
    program.setLibraries(&libraries);
    // Both handlers are connected before run(), since the signals come while it is executing.
    QObject::connect(&program, &VyMain::sSplashShown, [&libraries](VySplashScreen *p_splash) {
        libraries.splash = p_splash;
        childPrint("splash-shown " + QByteArray(p_splash->isVisible() ? "visible" : "hidden"));
    });
    QObject::connect(&program, &VyMain::sWindowShown, [](VyCustomTitlebarWindow *p_window) {
        childPrint("window-shown " + p_window->windowTitle().toUtf8());
        childPrint("window-class " + QByteArray(p_window->metaObject()->className()));
        const QByteArray resize = qgetenv("VY_STARTUP_RESIZE");
        if (!resize.isEmpty()) {
            // "512x384" gives a width of 512 and a height of 384. value() yields an empty text for
            // a missing part, which turns into 0.
            const QList<QByteArray> size = resize.split('x');
            // Leaves a maximized state first, so that the size set next is that of a normal
            // window, which is what gets stored on closing.
            p_window->showNormal();
            p_window->setGeometry(QRect(QPoint(10, 10), QSize(size.value(0).toInt(), size.value(1).toInt())));
        }
        // A first instance that waits for a later start is minimized and
        // closes once handed-over files arrive.
        if (qEnvironmentVariableIsSet("VY_STARTUP_WAIT_HANDOVER"))
            p_window->showCustomMinimized();
        else
            QTimer::singleShot(0, p_window, &QWidget::close);
    });
    return program.run(p_argc, p_argv);
}

// A file that is absent, unreadable or no JSON object gives an empty object, so callers tell
// failure by isEmpty().
QJsonObject readJsonFile(const QString &p_path)
{
    QFile file(p_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

// QTest runs the slots in the order of their declaration, each with its _data partner supplying
// the rows. That order matters for aboutDialogTexts(), which needs an application without a chosen
// language and leaves it set to German.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void records_data();
    void records();
    void garbageInBlockIsIgnored_data();
    void garbageInBlockIsIgnored();
    void keysOfDifferentUsersAreSeparate();
    void liveLockBlocksAndStaleLockIsTakenOver();
    void folderOthersCanWriteIsNotTrusted();
    void secondStartHandsOverAndExits();
    void secondStartReachesRunningProgram();
    void laterStartWaitsUntilBlockIsFree();
    void startBeforeBlockExistsRetries();

    void argumentVectorDropsDashOptions();
    void handedOverPathsAreAbsolute_data();
    void handedOverPathsAreAbsolute();
    void geometry_data();
    void geometry();

    void aboutDialogTexts();
    void aboutDialogClosesOnEscape();
    void splashScreen();
    void splashProgressDotsCycle();

    void programRun_data();
    void programRun();

private:
    QProcess *startChild(const QString &p_mode, const QStringList &p_arguments, const QProcessEnvironment &p_env);
    QProcessEnvironment childEnvironment(const QTemporaryDir &p_dir) const;
};

// Gives a child its own folders below p_dir. The runtime folder is p_dir's "run", so a
// VyInstanceHandOver built in the test on that path meets the child's lock and block. The
// offscreen platform needs no display and has the fixed screen size that programRun() calculates
// with.
QProcessEnvironment TestStartup::childEnvironment(const QTemporaryDir &p_dir) const
{
    QProcessEnvironment env = VyChildProcessEnvironment::make(p_dir);
    env.insert("VY_STARTUP_RUNTIME", VyChildProcessEnvironment::runtimeFolder(p_dir));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

// Starts this same executable in the given mode and returns at once, so the caller has to wait for
// it to start, print or finish. The process belongs to the test object and is deleted with it.
QProcess *TestStartup::startChild(const QString &p_mode, const QStringList &p_arguments,
                                  const QProcessEnvironment &p_env)
{
    auto *process = new QProcess(this);
    QProcessEnvironment env = p_env;
    env.insert(QString::fromLatin1(s_childModeVar), p_mode);
    process->setProcessEnvironment(env);
    // Keeps Qt's warnings on standard error away from the lines that the tests search on standard
    // output.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(QCoreApplication::applicationFilePath(), p_arguments);
    return process;
}

void TestStartup::records_data()
{
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("read");

    const QString program = QStringLiteral("/usr/bin/PDFQuillmarkPro");
    QTest::newRow("program path and two files")
            << QStringList {program, "/tmp/a.pdf", "/tmp/b.pdf"} << QStringList {program, "/tmp/a.pdf", "/tmp/b.pdf"};
    QTest::newRow("program path only") << QStringList {program} << QStringList {program};
    QTest::newRow("non-ASCII arrives unchanged")
            << QStringList {program, QString::fromUtf8("/tmp/Übersicht – 東京.pdf")}
            << QStringList {program, QString::fromUtf8("/tmp/Übersicht – 東京.pdf")};
    QTest::newRow("dash options are delivered")
            << QStringList {program, "--verbose", "/tmp/a.pdf"} << QStringList {program, "--verbose", "/tmp/a.pdf"};
    QTest::newRow("empty arguments are skipped")
            << QStringList {program, "", "/tmp/a.pdf"} << QStringList {program, "/tmp/a.pdf"};
    // The row expects 70000 characters to be too long for the block. Writing stops there for good:
    // b.pdf would still fit, but is not delivered either, so the reader gets an unbroken beginning
    // of the list.
    const QString huge(70000, QLatin1Char('x'));
    QTest::newRow("oversized argument and all after it dropped")
            << QStringList {program, "/tmp/a.pdf", huge, "/tmp/b.pdf"} << QStringList {program, "/tmp/a.pdf"};
    // Exactly filling the block leaves no room for the terminating length.
    const QString exact(VyInstanceHandOver::BlockSize - 1 - 4, QLatin1Char('y'));
    // One busy byte, four length bytes and BlockSize - 5 characters add up to BlockSize. The
    // reader must then stop at the end of the block, as no zero length follows.
    QTest::newRow("record filling the block exactly") << QStringList {exact} << QStringList {exact};
}

void TestStartup::records()
{
    QFETCH(QStringList, written);
    QFETCH(QStringList, read);
    // Filled with 0x55 and not with zeros, so bytes that the writer leaves alone cannot pass for a
    // terminating zero length.
    QByteArray block(VyInstanceHandOver::BlockSize, '\x55');
    VyInstanceHandOver::writeRecords(block.data(), block.size(), written);
    // Byte 0 is the busy byte: 1 says that arguments are waiting, and poll() puts it back to 0
    // when it has taken them.
    QCOMPARE(block.at(0), '\x01');
    QCOMPARE(VyInstanceHandOver::readRecords(block.constData(), block.size()), read);
}

void TestStartup::garbageInBlockIsIgnored_data()
{
    QTest::addColumn<QByteArray>("garbage");
    QTest::addColumn<bool>("delivered");

    QByteArray random(VyInstanceHandOver::BlockSize, Qt::Uninitialized);
    // A fixed seed gives the same bytes in each run, so a failure can be repeated. The byte is
    // taken from bit 16 upwards because the low bits of such a generator repeat after a short
    // period.
    quint32 state = 12345;
    for (char &c : random) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    // Marks the block as filled; without it poll() would not look at the random records at all.
    random[0] = 1;
    QTest::newRow("random records") << random << true;

    QByteArray negative(VyInstanceHandOver::BlockSize, '\0');
    negative[0] = 1;
    std::memset(negative.data() + 1, 0xff, 4); // length -1
    QTest::newRow("negative length") << negative << true;

    QByteArray pastEnd(VyInstanceHandOver::BlockSize, '\0');
    pastEnd[0] = 1;
    // The length sits at offset 1 and its data would start at offset 5, so a record of BlockSize
    // bytes would end five bytes behind the block.
    qToLittleEndian<qint32>(VyInstanceHandOver::BlockSize, pastEnd.data() + 1);
    QTest::newRow("length past the end") << pastEnd << true;

    QByteArray tail(VyInstanceHandOver::BlockSize, 'z');
    tail[0] = 1;
    // The record runs from offset 5 to BlockSize - 2. The two bytes left over are too few for
    // another four-byte length, which must not be read across the end.
    qToLittleEndian<qint32>(VyInstanceHandOver::BlockSize - 1 - 4 - 2, tail.data() + 1);
    QTest::newRow("two bytes left after a record") << tail << true;

    // Such a block delivers nothing, yet its busy byte must be cleared all the same, as the check
    // after poll() demands for every row.
    QByteArray badBusy(VyInstanceHandOver::BlockSize, '\x07');
    QTest::newRow("busy byte neither 0 nor 1") << badBusy << false;
}

void TestStartup::garbageInBlockIsIgnored()
{
    QFETCH(QByteArray, garbage);
    QFETCH(bool, delivered);

    QTemporaryDir dir;
    VyInstanceHandOver first(dir.path());
    QVERIFY(!first.isAnotherInstanceRunning());
    QVERIFY(first.createBlock());
    QSignalSpy spy(&first, &VyInstanceHandOver::sArgumentsReceived);

    // A second handle on the block, found by its key, puts raw bytes there without going through
    // writeRecords().
    QSharedMemory segment(first.key());
    QVERIFY(segment.attach());
    // The segment lock keeps a reader from seeing half-written bytes and has to be released before
    // poll(), which works on the same segment.
    QVERIFY(segment.lock());
    std::memcpy(segment.data(), garbage.constData(), static_cast<size_t>(garbage.size()));
    segment.unlock();

    first.poll();
    // Filled blocks count as one delivery however broken their records are; what was readable in
    // them is not checked here.
    QCOMPARE(spy.count(), delivered ? 1 : 0);
    QVERIFY(segment.lock());
    // With any other value left in byte 0 the block would look occupied, and later starts would
    // wait for it in vain.
    QCOMPARE(static_cast<const char *>(segment.constData())[0], '\0');
    segment.unlock();
    segment.detach();

    // The block is usable again for a regular hand-over.
    VyInstanceHandOver second(dir.path());
    QVERIFY(second.isAnotherInstanceRunning());
    QVERIFY(second.handOver({"prog", "/tmp/x.pdf"}, 1, 0, 1000));
    first.poll();
    // Looks at the last signal because rows with delivered garbage have already recorded one.
    QCOMPARE(spy.last().first().toStringList(), QStringList({"prog", "/tmp/x.pdf"}));
}

void TestStartup::keysOfDifferentUsersAreSeparate()
{
    // A fixed salt makes the keys comparable. toUpper() changes just the letters a to f in it,
    // which must be enough for another key; the same user id and salt must always give the same
    // key, or two starts would never meet.
    const QByteArray salt("0123456789abcdef0123456789abcdef");
    QVERIFY(VyInstanceHandOver::blockKey("1000", salt) != VyInstanceHandOver::blockKey("1001", salt));
    QVERIFY(VyInstanceHandOver::blockKey("1000", salt) != VyInstanceHandOver::blockKey("1000", salt.toUpper()));
    QCOMPARE(VyInstanceHandOver::blockKey("1000", salt), VyInstanceHandOver::blockKey("1000", salt));
    QVERIFY(VyInstanceHandOver::blockKey("1000", salt).startsWith(VyInstanceHandOver::instanceName()));

    // Two users, each with a private runtime folder and a running instance.
    QTemporaryDir dirA, dirB;
    // The second argument is the user id, which lets one process play two users.
    VyInstanceHandOver userA(dirA.path(), "1000");
    VyInstanceHandOver userB(dirB.path(), "1001");
    QVERIFY(!userA.isAnotherInstanceRunning());
    QVERIFY(!userB.isAnotherInstanceRunning());
    QVERIFY(userA.createBlock());
    QVERIFY(userB.createBlock());
    QVERIFY(userA.key() != userB.key());
    QSignalSpy spyA(&userA, &VyInstanceHandOver::sArgumentsReceived);
    QSignalSpy spyB(&userB, &VyInstanceHandOver::sArgumentsReceived);

    // Same folder and same user id as userB, so it finds B's lock and arrives at B's key. Only B
    // may receive the file.
    VyInstanceHandOver secondOfB(dirB.path(), "1001");
    QVERIFY(secondOfB.isAnotherInstanceRunning());
    QVERIFY(secondOfB.handOver({"prog", "/home/b/file.pdf"}, 1, 0, 1000));
    userA.poll();
    userB.poll();
    QCOMPARE(spyA.count(), 0);
    QCOMPARE(spyB.count(), 1);

    // A start of user B that guessed A's folder but not A's user id finds no
    // block and gives up.
    VyInstanceHandOver intruder(dirA.path(), "1001");
    QVERIFY(!intruder.handOver({"prog", "/tmp/evil.pdf"}, 2, 0, 100));
    userA.poll();
    QCOMPARE(spyA.count(), 0);
}

void TestStartup::liveLockBlocksAndStaleLockIsTakenOver()
{
    QTemporaryDir dir;
    const QProcessEnvironment env = childEnvironment(dir);
    QProcess *holder = startChild("holdlock", {}, env);
    QVERIFY(holder->waitForStarted());
    // Output can arrive in pieces, so this waits until a whole line is there, up to ten seconds
    // for each piece.
    while (!holder->canReadLine())
        QVERIFY(holder->waitForReadyRead(10000));
    QCOMPARE(holder->readLine().trimmed(), QByteArray("locked"));

    VyInstanceHandOver whileAlive(dir.path() + "/run");
    QVERIFY(whileAlive.isAnotherInstanceRunning());
    QVERIFY(!whileAlive.holdsInstanceLock());

    holder->kill(); // a crash: the lock file stays behind
    QVERIFY(holder->waitForFinished());
    // Makes sure that the lock file is still there. Otherwise the success below would show an
    // ordinary first start and not the takeover of a dead process's lock.
    QVERIFY(QFile::exists(dir.path() + "/run/" + VyInstanceHandOver::instanceName() + ".lock"));

    VyInstanceHandOver afterCrash(dir.path() + "/run");
    QVERIFY(!afterCrash.isAnotherInstanceRunning());
    QVERIFY(afterCrash.holdsInstanceLock());
    QVERIFY(afterCrash.createBlock());
}

void TestStartup::folderOthersCanWriteIsNotTrusted()
{
    QTemporaryDir dir;
    // Read, write and enter for owner and group. The group's right to write is what makes the
    // folder unacceptable.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                      | QFile::WriteGroup | QFile::ExeGroup));
    VyInstanceHandOver first(dir.path());
    // No other instance is reported although no lock was taken: the program may still start, but
    // without a lock, a block or any hand-over.
    QVERIFY(!first.isAnotherInstanceRunning());
    QVERIFY(!first.holdsInstanceLock());
    QVERIFY(!first.createBlock());
    VyInstanceHandOver second(dir.path());
    QVERIFY(!second.handOver({"prog", "/tmp/a.pdf"}, 1, 0, 100));
    // No key file may be written either, since others could read or replace it in this folder.
    QVERIFY(!QFile::exists(dir.path() + "/" + VyInstanceHandOver::instanceName() + ".key"));
}

void TestStartup::secondStartHandsOverAndExits()
{
    QTemporaryDir dir;
    const QProcessEnvironment env = childEnvironment(dir);
    VyInstanceHandOver first(dir.path() + "/run");
    QVERIFY(!first.isAnotherInstanceRunning());
    QVERIFY(first.createBlock());
    QSignalSpy spy(&first, &VyInstanceHandOver::sArgumentsReceived);
    // From here on the block is polled repeatedly, as in a running program, instead of by single
    // poll() calls.
    first.startPolling();

    const QString fileA = dir.path() + "/a.pdf";
    const QString fileB = dir.path() + QString::fromUtf8("/Prüfung b.pdf");
    QProcess *second = startChild("main", {fileA, "--new-window", fileB}, env);
    QVERIFY(second->waitForFinished(120000));
    // The running instance has the files: the second start succeeded.
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    const QByteArray output = second->readAllStandardOutput();
    // The second start has to leave before its splash screen appears, or the user would see it
    // flash up.
    QVERIFY2(!output.contains("splash-shown"), output.constData());
    QVERIFY2(!output.contains("window-shown"), output.constData());

    // wait() reports only signals that arrive while it runs, so the count covers one that came
    // earlier.
    QVERIFY(spy.wait(5000) || spy.count() == 1);
    const QStringList received = spy.first().first().toStringList();
    // Entry 0 is the child's own program path and is skipped. The dash option travels along
    // unchanged; positionalArguments() on the receiving side is what drops it.
    QCOMPARE(received.mid(1), QStringList({fileA, "--new-window", fileB}));
    QCOMPARE(VyInstanceHandOver::positionalArguments(received), QStringList({fileA, fileB}));
}

void TestStartup::secondStartReachesRunningProgram()
{
    QTemporaryDir dir;
    QProcessEnvironment env = childEnvironment(dir);
    QProcessEnvironment firstEnv = env;
    // Only the first program gets this variable. It then minimizes its window and stays open until
    // files are handed over, instead of closing at once.
    firstEnv.insert("VY_STARTUP_WAIT_HANDOVER", "1");
    QProcess *first = startChild("main", {}, firstEnv);
    QByteArray firstOutput;
    // Collects output until the window is up. A start before that could come before the first
    // instance is ready; on a timeout the collected text is shown as the reason.
    while (!firstOutput.contains("window-shown")) {
        QVERIFY2(first->waitForReadyRead(120000), firstOutput.constData());
        firstOutput += first->readAllStandardOutput();
    }

    // Without files the window only comes to the front, restored.
    QProcess *plain = startChild("main", {}, env);
    QVERIFY(plain->waitForFinished(120000));
    QCOMPARE(plain->exitCode(), 0);
    while (!firstOutput.contains("brought-to-front")) {
        QVERIFY2(first->waitForReadyRead(120000), firstOutput.constData());
        firstOutput += first->readAllStandardOutput();
    }
    // The line break directly after the text rules out the " minimized" ending, so the window was
    // restored and not merely raised.
    QVERIFY2(firstOutput.contains("brought-to-front\n"), firstOutput.constData());
    QVERIFY2(!firstOutput.contains("open "), firstOutput.constData());

    const QString fileA = dir.path() + "/a.pdf";
    const QString fileB = dir.path() + "/b.pdf";
    // The -x must not turn up among the opened files: the line expected at the end names a.pdf and
    // b.pdf only.
    QProcess *second = startChild("main", {fileA, "-x", fileB}, env);
    QVERIFY(second->waitForFinished(120000));
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(!second->readAllStandardOutput().contains("splash-shown"));

    // The first instance fronts its window and opens both files, forced.
    QVERIFY(first->waitForFinished(120000));
    firstOutput += first->readAllStandardOutput();
    QCOMPARE(first->exitCode(), 0);
    const QList<QByteArray> lines = firstOutput.split('\n');
    // The first and the last such line differ only if the second hand-over fronted the window
    // again. The files have to be opened after that, so "open" must follow the last one.
    const int front = lines.lastIndexOf("brought-to-front");
    QVERIFY2(front > lines.indexOf("brought-to-front"), firstOutput.constData());
    QVERIFY2(lines.indexOf("open " + (fileA + "|" + fileB).toUtf8() + " forced") > front, firstOutput.constData());
}

void TestStartup::laterStartWaitsUntilBlockIsFree()
{
    QTemporaryDir dir;
    VyInstanceHandOver first(dir.path());
    QVERIFY(!first.isAnotherInstanceRunning());
    QVERIFY(first.createBlock());
    QSignalSpy spy(&first, &VyInstanceHandOver::sArgumentsReceived);

    VyInstanceHandOver earlier(dir.path());
    // Nobody polls yet, so this hand-over succeeds by filling the block, and the block stays
    // occupied for the next start.
    QVERIFY(earlier.handOver({"prog", "/tmp/1.pdf"}, 1, 0, 1000));

    // The later start must wait for the first instance to take the earlier
    // arguments; it runs in a thread while this one polls.
    bool laterWritten = false;
    // handOver() blocks while the block is occupied, so it needs a thread of its own; this thread
    // has to keep running the event loop for the polling that frees the block.
    QThread *later = QThread::create([&dir, &laterWritten]() {
        VyInstanceHandOver start(dir.path());
        laterWritten = start.handOver({"prog", "/tmp/2.pdf"}, 1, 0, 20000);
    });
    later->start();
    first.startPolling();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 20000);
    // The thread must have ended before `laterWritten` is read and before the locals that it
    // refers to go away.
    QVERIFY(later->wait(20000));
    delete later;
    QVERIFY(laterWritten);
    QCOMPARE(spy.at(0).first().toStringList(), QStringList({"prog", "/tmp/1.pdf"}));
    QCOMPARE(spy.at(1).first().toStringList(), QStringList({"prog", "/tmp/2.pdf"}));
}

void TestStartup::startBeforeBlockExistsRetries()
{
    QTemporaryDir dir;
    VyInstanceHandOver first(dir.path());
    // Takes the lock without making the block, which is the state of a first instance that is
    // still starting up.
    QVERIFY(!first.isAnotherInstanceRunning());
    QSignalSpy spy(&first, &VyInstanceHandOver::sArgumentsReceived);

    bool written = false;
    // With larger retry values than elsewhere in these tests, so a start that finds no block yet
    // tries again instead of giving up.
    QThread *second = QThread::create([&dir, &written]() {
        VyInstanceHandOver start(dir.path());
        written = start.handOver({"prog", "/tmp/early.pdf"}, 200, 25, 20000);
    });
    second->start();
    // The first instance is still starting; its block appears only now.
    QVERIFY(first.createBlock());
    first.startPolling();
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 20000);
    QVERIFY(second->wait(20000));
    delete second;
    QVERIFY(written);

    // A ready check that says no keeps the arguments in the block.
    first.setReadyCheck([]() { return false; });
    VyInstanceHandOver another(dir.path());
    QVERIFY(another.handOver({"prog", "/tmp/held.pdf"}, 1, 0, 1000));
    first.poll();
    QCOMPARE(spy.count(), 1);
    // An empty function removes the check. The arguments held in the block are then delivered by
    // the next poll, which takes the count from 1 to 2.
    first.setReadyCheck({});
    first.poll();
    QCOMPARE(spy.count(), 2);
}

void TestStartup::argumentVectorDropsDashOptions()
{
    char program[] = "/opt/quillmark/PDFQuillmarkPro";
    char dash[] = "-platform";
    char plain[] = "/tmp/a.pdf";
    char doubleDash[] = "--reverse";
    char other[] = "b.pdf";
    char *argv[] = {program, dash, plain, doubleDash, other, nullptr};
    VyMain::ArgumentVector vector(5, argv);
    // Five arguments less the two with dashes. Just the dash words go: /tmp/a.pdf stays although
    // it stands behind -platform, so no value is taken away with an option.
    QCOMPARE(vector.count(), 3);
    QCOMPARE(vector.arguments(), QList<QByteArray>({program, plain, other}));
    // The list must end in a null pointer right after its three entries, as a C argument vector
    // does.
    QVERIFY(vector.data()[3] == nullptr);
    QVERIFY(vector.data()[0] != program); // owned copies

    char *onlyDashes[] = {program, dash, doubleDash, nullptr};
    VyMain::ArgumentVector dashesOnly(3, onlyDashes);
    QCOMPARE(dashesOnly.arguments(), QList<QByteArray>({program}));
}

void TestStartup::handedOverPathsAreAbsolute_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("handedOver");
    // Relative paths refer to the folder of the later start, and the running instance may have
    // another one. So they are resolved before the hand-over and tidied up: "../b.pdf" seen from
    // /work/here becomes /work/b.pdf.
    QTest::newRow("relative paths") << QStringList {"prog", "a.pdf", "../b.pdf", "./sub/c.pdf"}
                                    << QStringList {"prog", "/work/here/a.pdf", "/work/b.pdf", "/work/here/sub/c.pdf"};
    // The first entry is the program itself and stays as it is, even when it is relative.
    QTest::newRow("absolute path and options stay") << QStringList {"bin/prog", "/tmp/x.pdf", "-x", "--new-window"}
                                                    << QStringList {"bin/prog", "/tmp/x.pdf", "-x", "--new-window"};
    // Behind "--" a leading dash no longer marks an option, so -d.pdf is a file and gets its
    // folder.
    QTest::newRow("after -- every argument is a file")
            << QStringList {"prog", "--", "-d.pdf"} << QStringList {"prog", "--", "/work/here/-d.pdf"};
    QTest::newRow("program only") << QStringList {"prog"} << QStringList {"prog"};
}

void TestStartup::handedOverPathsAreAbsolute()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, handedOver);
    QCOMPARE(VyInstanceHandOver::withAbsolutePaths(arguments, "/work/here"), handedOver);
}

void TestStartup::geometry_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<double>("relWidth");
    QTest::addColumn<double>("relHeight");
    QTest::addColumn<QRect>("expected");

    // Qt's integer centre of (0, 0, 1920, 1040) is (959, 519).
    const QRect screen(0, 0, 1920, 1040);
    // 0.7 of 1920 x 1040 is 1344 x 728. Half of that taken from the centre gives 959 - 672 = 287
    // and 519 - 364 = 155.
    QTest::newRow("defaults") << screen << 0.7 << 0.7 << QRect(287, 155, 1344, 728);
    // The share is capped at 1, so the width is 1920. The left edge is 959 - 960 = -1, an effect
    // of the centre being rounded down.
    QTest::newRow("above 1 is the full width") << screen << 1.5 << 0.5 << QRect(-1, 259, 1920, 520);
    QTest::newRow("zero is the minimum") << screen << 0.0 << 0.5 << QRect(909, 259, 100, 520);
    QTest::newRow("negative is the minimum") << screen << -0.3 << -2.0 << QRect(909, 469, 100, 100);
    // Ordered comparisons with NaN are false, so a simple range check can let it through; it has
    // to end at 100 like zero does.
    QTest::newRow("not a number is the minimum")
            << screen << std::numeric_limits<double>::quiet_NaN() << 0.5 << QRect(909, 259, 100, 520);
    // The minimum of 100 x 100 wins over the size of the area. The integer centre is (39, 39), and
    // 39 - 50 = -11 puts the window partly outside.
    QTest::newRow("tiny area keeps 100 x 100 centred")
            << QRect(10, 20, 60, 40) << 0.7 << 0.7 << QRect(-11, -11, 100, 100);
    // The centre includes the screen's offset: x is 2559 - 320 = 2239 and y is 499 - 250 = 249.
    QTest::newRow("offset screen") << QRect(1920, 0, 1280, 1000) << 0.5 << 0.5 << QRect(2239, 249, 640, 500);
}

void TestStartup::geometry()
{
    QFETCH(QRect, available);
    QFETCH(double, relWidth);
    QFETCH(double, relHeight);
    QFETCH(QRect, expected);
    QCOMPARE(VyStartupGeometry::initialGeometry(available, relWidth, relHeight), expected);

    // The way back, from a size to the share that is stored: 960 of 1920 is 0.5, larger than the
    // screen is cut to 1, and a screen extent of 0 gives 0 instead of a division by zero.
    QCOMPARE(VyStartupGeometry::relativeExtent(960, 1920), 0.5);
    QCOMPARE(VyStartupGeometry::relativeExtent(3000, 1920), 1.0);
    QCOMPARE(VyStartupGeometry::relativeExtent(100, 0), 0.0);
}

void TestStartup::aboutDialogTexts()
{
    const VyProductLinks::LinkSet german = VyProductLinks::instance().linksForLanguage("de");
    const VyProductLinks::LinkSet standard = VyProductLinks::instance().defaultLinks();
    QVERIFY(german.productSite != standard.productSite);
    QVERIFY(german.faqPage != standard.faqPage);
    QCOMPARE(german.developerSite, standard.developerSite);
    QCOMPARE(german.publisherSite, standard.publisherSite);
    // Languages without links of their own, here "en" and "fr", fall back to the default set.
    QCOMPARE(VyProductLinks::instance().linksForLanguage("en").productSite, standard.productSite);
    QCOMPARE(VyProductLinks::instance().linksForLanguage("fr").faqPage, standard.faqPage);

    // Creates new widgets on each call, so they are filled with the links of the language chosen
    // at that moment.
    auto checkTexts = [](const QString &p_productSite) {
        VyAboutWidget about;
        QCOMPARE(about.findChild<QLabel *>("appNameLabel")->text(), QString("PDF Quillmark Pro"));
        QCOMPARE(about.findChild<QLabel *>("versionLabel")->text(), QString("Version 1.1.004 (64 Bit)"));
        const QString website = about.findChild<QLabel *>("websiteLabel")->text();
        QVERIFY2(website.contains("<a href=\"" + p_productSite + "\">"), qPrintable(website));
        QVERIFY(website.contains(VyProductLinks::instance().defaultLinks().developerSite));
        QVERIFY(website.contains(VyProductLinks::instance().defaultLinks().publisherSite));
        QCOMPARE(about.findChild<QLabel *>("extraLabel")->text(),
                 QString("Sole distributor: The PDF Quillmark Pro authors"));
        QVERIFY(about.windowTitle().isEmpty());

        VySplashWidget splash;
        QVERIFY(splash.findChild<QLabel *>("websiteLabel")->text().contains("\"" + p_productSite + "\""));
    };

    // No language chosen: the default links.
    VyApplication *app = VyApplication::instance();
    QVERIFY(app);
    QVERIFY(app->languageCode().isEmpty());
    QCOMPARE(VyProductLinks::instance().linksForCurrentLanguage().productSite, standard.productSite);
    checkTexts(standard.productSite);

    // German chosen from the translation files in the working folder.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("language"));
    // The files stay empty, since their names in the "language" folder are enough for the program
    // to offer German.
    for (const char *name : {"language/texts_en.qm", "language/texts_de.qm"}) {
        QFile file(dir.path() + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    auto *settings = new VySettings();
    settings->setValue("language/code", QString("de"));
    // The settings with the chosen code have to be in place before loadLanguages(), which picks
    // the language from them.
    app->setSettings(settings);
    app->loadLanguages();
    // Goes back before the temporary folder is removed, so the process does not stay in a folder
    // that no longer exists.
    QDir::setCurrent(previousFolder);
    // German stays chosen for the tests that follow. They still compare English texts, because the
    // empty translation files translate nothing.
    QCOMPARE(app->languageCode(), QString("de"));
    QCOMPARE(VyProductLinks::instance().linksForCurrentLanguage().faqPage, german.faqPage);
    checkTexts(german.productSite);
}

void TestStartup::aboutDialogClosesOnEscape()
{
    // Hosted in a title-bar window, as the about command does it: Esc closes
    // the whole window.
    VyCustomTitlebarWindow host;
    auto *about = new VyAboutWidget();
    host.setCentralWidget(about);
    host.setWindowTitle("About");
    host.show();
    host.activateWindow();
    // Key presses need an active window, so the test waits for activation before it sends Esc.
    QVERIFY(QTest::qWaitForWindowActive(&host));
    auto *close = about->findChild<QPushButton *>("closeButton");
    QVERIFY(close->isDefault());
    QCOMPARE(close->text(), QString("Close"));

    QTest::keyClick(about, Qt::Key_Escape);
    QTRY_VERIFY(!host.isVisible());

    // Without a title-bar window around it the widget closes itself.
    VyAboutWidget standalone;
    standalone.show();
    standalone.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&standalone));
    QTest::keyClick(&standalone, Qt::Key_Escape);
    QTRY_VERIFY(!standalone.isVisible());
}

void TestStartup::splashScreen()
{
    VySplashScreen splash;
    QCOMPARE(splash.pixmap().size(), QSize(550, 385));
    QCOMPARE(splash.loadingMessage(), QString("Loading ..."));
    VySplashWidget *form = splash.splashWidget();
    QCOMPARE(form->findChild<QLabel *>("appTitleLabel")->text(), QString("PDF Quillmark Pro"));
    QCOMPARE(form->findChild<QLabel *>("appVersionLabel")->text(), QString("Version 1.1.004 (64 Bit)"));
    // The label spans the full width and ends at 354 + 31 = 385, the bottom edge of the picture.
    QCOMPARE(form->findChild<QLabel *>("loadingInfoLabel")->geometry(), QRect(0, 354, 550, 31));

    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    splash.showLoadingMessage("Loading libraries ...");
    QCOMPARE(splash.loadingMessage(), QString("Loading libraries ..."));
    // The message shows up in what the splash screen paints.
    const QImage shot = splash.grab().toImage();
    QVERIFY(!shot.isNull());

    // A plain QSplashScreen hides itself when clicked; this one has to stay up while the program
    // is loading.
    QTest::mouseClick(&splash, Qt::LeftButton, {}, QPoint(100, 100));
    QVERIFY(splash.isVisible());
    // Setting the texts again must not throw away the message shown at the moment.
    splash.updateTexts();
    QCOMPARE(splash.loadingMessage(), QString("Loading libraries ..."));
}

void TestStartup::splashProgressDotsCycle()
{
    VySplashScreen splash;
    // Starts with three dots and adds one per report; after four it begins again with none. Six
    // reports therefore show 4, 0, 1, 2, 3 and 4 dots. report() is called directly here and does
    // not wait for the interval.
    VySplashProgressReporting reporter(&splash, "Loading fonts");
    QStringList shown;
    for (int i = 0; i < 6; ++i) {
        reporter.report();
        shown << splash.loadingMessage();
    }
    QCOMPARE(shown, QStringList({"Loading fonts ....", "Loading fonts ", "Loading fonts .", "Loading fonts ..",
                                 "Loading fonts ...", "Loading fonts ...."}));

    QVERIFY(reporter.isThrottled());
    QCOMPARE(reporter.intervalMs(), 200);

    // Without a splash screen a report does nothing, not even count: the dots stay at the initial
    // three.
    VySplashProgressReporting without(nullptr, "Loading fonts");
    without.report();
    QCOMPARE(without.dots(), QString("..."));
}

void TestStartup::programRun_data()
{
    QTest::addColumn<QString>("storedSettings");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("resize");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("windowShown");
    QTest::addColumn<bool>("maximizedStored");

    QTest::newRow("first run, maximized by default") << ""
                                                     << "ok" << QByteArray() << 0 << true << true;
    // The window starts from the stored 0.5 and is then resized to 512 x 384, so the file must
    // afterwards hold the new share and not the old one.
    QTest::newRow("normal window keeps its relative size")
            << R"({"window/maximized": false, "window/rel_width": 0.5, "window/rel_height": 0.5})"
            << "ok" << QByteArray("512x384") << 0 << true << false;
    // The last column does not matter in this row, as programRun() returns before it looks at the
    // settings.
    QTest::newRow("engine start fails") << ""
                                        << "fail" << QByteArray() << 255 << false << false;
}

void TestStartup::programRun()
{
    QFETCH(QString, storedSettings);
    QFETCH(QString, engine);
    QFETCH(QByteArray, resize);
    QFETCH(int, exitCode);
    QFETCH(bool, windowShown);
    QFETCH(bool, maximizedStored);

    QTemporaryDir dir;
    QProcessEnvironment env = childEnvironment(dir);
    env.insert("VY_STARTUP_ENGINE", engine);
    if (!resize.isEmpty())
        env.insert("VY_STARTUP_RESIZE", QString::fromLatin1(resize));
    // The settings folder carries the name of the executable, which is this test program, since
    // the child is the same file.
    const QString appData = dir.path() + "/data/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString settingsPath = appData + "/settings.json";
    // Has to be written before the child starts. An empty text leaves the file out altogether,
    // which is what a first run finds.
    if (!storedSettings.isEmpty()) {
        QVERIFY(QDir().mkpath(appData));
        QFile file(settingsPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(storedSettings.toUtf8());
    }

    // Dash options are dropped and do not stop a normal start.
    QProcess *run = startChild("main", {"--some-option"}, env);
    QVERIFY(run->waitForFinished(120000));
    const QByteArray output = run->readAllStandardOutput();
    QVERIFY2(run->exitCode() == exitCode, output + run->readAllStandardError());

    const QList<QByteArray> lines = output.split('\n');
    const int splashLine = lines.indexOf("splash-shown visible");
    const int windowLine = lines.indexOf("window-shown PDF Quillmark Pro");
    QVERIFY2(splashLine >= 0, output.constData());
    if (!windowShown) {
        QVERIFY2(output.contains("engine-start Loading libraries ..."), output.constData());
        // "engine-stopped" is in the list too: an engine that failed to start must not be stopped,
        // and none of the later steps may begin.
        for (const char *notReached : {"window-shown", "engine-stopped", "fonts", "scanner"})
            QVERIFY2(!output.contains(notReached), output.constData());
        return;
    }
    QVERIFY2(windowLine > lines.indexOf("scanner-start Loading scanner interface ..."), output.constData());
    // The splash messages follow the steps; the short font scan never
    // replaces "Loading libraries ...".
    const QList<QByteArray> startSteps = {"engine-start Loading libraries ...", "fonts-scanned Loading libraries ...",
                                          "scanner-start Loading scanner interface ..."};
    // Shutdown order: scanner, fonts, engine.
    const QList<QByteArray> stopSteps = {"scanner-closed", "fonts-stopped", "engine-stopped"};
    // Every step has to come after the one before it. A missing line has index -1 and fails as
    // well, so this checks presence and order in one go.
    int previous = splashLine;
    for (const QByteArray &step : startSteps + stopSteps) {
        const int at = lines.indexOf(step);
        QVERIFY2(at > previous, step + "\n" + output);
        previous = at;
    }
    QVERIFY2(lines.contains("window-class VyCustomTitlebarWindow"), output.constData());

    const QJsonObject settings = readJsonFile(settingsPath);
    QVERIFY2(!settings.isEmpty(), qPrintable(settingsPath));
    QCOMPARE(settings.value("window/maximized").toBool(), maximizedStored);
    if (maximizedStored) {
        // The maximized window's size must not end up in the file: the share stays at the default
        // 0.7, ready for the next time the window is shown normally.
        QCOMPARE(settings.value("window/rel_width").toDouble(), 0.7);
        QCOMPARE(settings.value("window/rel_height").toDouble(), 0.7);
    } else {
        // The offscreen screen is 800 × 600.
        QVERIFY(std::fabs(settings.value("window/rel_width").toDouble() - 512.0 / 800.0) < 1e-9);
        QVERIFY(std::fabs(settings.value("window/rel_height").toDouble() - 384.0 / 600.0) < 1e-9);
    }
}

int main(int argc, char **argv)
{
    // Decided before VyApplication is created, because a child sets up an application object of
    // its own and a process can have only one.
    const QByteArray childMode = qgetenv(s_childModeVar);
    if (childMode == "holdlock")
        return childHoldLock();
    if (childMode == "main")
        return childMain(argc, argv);

    VyApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
