/*
 * Runs shell commands through single tasks and through queues, and checks which signals come, in
 * what order and with which values. Spies are attached before the run begins, because some ends
 * are reported while start() is still running. A test then waits for the finish signal or calls a
 * wait method that drives the run itself. Single tasks are held by the test, while tasks accepted
 * by a queue are left to it. The commands need a Unix shell with its usual tools.
 */
#include "VyAsyncTask.h"
#include "VyAsyncTaskProgressInterface.h"
#include "VyAsyncTaskQueue.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QtTest>

#include <csignal>

namespace {

// A shell stands in for outside programs in these tests only.
VyAsyncTask *shellTask(const QString &p_script, const QVariant &p_userData = QVariant())
{
    // The script is a single argument, so quoting, pipes and redirection are the shell's work. The
    // caller gets a bare pointer and must keep it or hand it to a queue.
    return new VyAsyncTask(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), p_script}, p_userData, QString());
}

// A program that runs until it is stopped.
const QString longRunning = QStringLiteral("exec sleep 60");

// Records every chunk a task hands to its parser.
class RecordingParser : public VyAsyncTaskProgressInterface
{
public:
    // Both lists grow by one in each output call, so equal indexes belong to the same chunk.
    QStringList allTexts;
    QStringList newTexts;
    QString errorChunks;
    void processOutput(const VyAsyncTask *, const QString &p_all, const QString &p_new) override
    {
        allTexts << p_all;
        newTexts << p_new;
        // A value of its own, by which outputReachesParser() can tell that the task passes the
        // parser's progress on.
        emit sProgressMade(0.25);
    }
    void processErrorOutput(const VyAsyncTask *, const QString &, const QString &p_new) override
    {
        errorChunks += p_new;
    }
};

// Argument 1 of the signal is the new state. As plain numbers the whole run can be compared with
// one list.
QList<int> statesOf(const QSignalSpy &p_spy)
{
    QList<int> states;
    for (const QList<QVariant> &args : p_spy)
        states << args.at(1).toInt();
    return states;
}

} // namespace

// Qt Test calls the private slots in the order declared; a slot ending in _data only supplies the
// rows for its namesake.
class TestAsyncTask : public QObject
{
    Q_OBJECT

private slots:
    void exitCodeRules_data();
    void exitCodeRules();
    void missingProgramFailsToStart();
    void startFailureEndsAtOnce();
    void stopRunningTask();
    void waitForFinishedStartsTask();
    void outputIsCappedAndDecodedAsStream();
    void outputReachesParser();
    void standardInputReachesChild_data();
    void standardInputReachesChild();
    void endSeenWhileOutputStaysOpen();
    void findOutsideProgram();

    void emptyQueueFinishesAtOnce();
    void queueNeverExceedsLimit_data();
    void queueNeverExceedsLimit();
    void queueRefusesTasksAfterStart();
    void queueStop();
    void queueGoesOnAfterFailedStart();
    void dependenciesRunInOrder();
    void failedDependencyFailsDependants();
    void dependencyCyclesRefused();
    void waitForFinishedRunsDependencies();
};

void TestAsyncTask::exitCodeRules_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QList<int>>("accepted");
    QTest::addColumn<bool>("acceptNonNegative");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("reason");

    // Exit code 0 counts as success even when the set holds only 5.
    QTest::newRow("0 without 0 in the set") << "exit 0" << QList<int> {5} << false << true << "";
    QTest::newRow("3 accepted") << "exit 3" << QList<int> {3} << false << true << "";
    QTest::newRow("3 non-negative") << "exit 3" << QList<int> {} << true << true << "";
    QTest::newRow("2 not accepted") << "exit 2" << QList<int> {0, 3} << false << false
                                    << "Error: Task exited with exit code: 2";
    QTest::newRow("255") << "exit 255" << QList<int> {} << false << false << "Error: Task exited with exit code: 255";
    // $$ is the shell's own process id: the shell kills itself, and the flag, although on, does
    // not excuse a death by signal.
    QTest::newRow("crash wins") << "kill -SEGV $$" << QList<int> {} << true << false
                                << "Error: Task crashed unexpectedly.";
}

void TestAsyncTask::exitCodeRules()
{
    QFETCH(QString, script);
    QFETCH(QList<int>, accepted);
    QFETCH(bool, acceptNonNegative);
    QFETCH(bool, success);
    QFETCH(QString, reason);

    // 7 has no part in the run; it must come back unchanged from userData() at the end.
    std::unique_ptr<VyAsyncTask> task(shellTask(script, 7));
    task->setAcceptedExitCodes(QSet<int>(accepted.begin(), accepted.end()));
    task->setAcceptNonNegativeExitCodes(acceptNonNegative);
    QSignalSpy states(task.get(), &VyAsyncTask::sStateChanged);
    QSignalSpy finished(task.get(), &VyAsyncTask::sFinished);
    task->start();
    // wait() only sees signals sent after it is called, so one that has already come must be
    // counted first.
    QVERIFY(finished.count() == 1 || finished.wait(10000));

    // All four changes happen whatever the exit code, even after a crash; 4 is the finished state.
    QCOMPARE(statesOf(states), (QList<int> {1, 2, 3, 4}));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(1).toBool(), success);
    QCOMPARE(finished.at(0).at(2).toString(), reason);
    // Argument 3 says that the task was stopped; a bad exit code or a crash is not a stop.
    QCOMPARE(finished.at(0).at(3).toBool(), false);
    QCOMPARE(task->isSuccessful(), success);
    // No parser reports anything here: success alone sets progress to 1, and a failure leaves it
    // at 0.
    QCOMPARE(task->progress(), success ? 1.0 : 0.0);
    QCOMPARE(task->userData().toInt(), 7);

    // A finished task is never started again.
    task->start();
    QCOMPARE(task->state(), VyAsyncTaskStateFinished);
    QCOMPARE(states.count(), 4);
}

void TestAsyncTask::missingProgramFailsToStart()
{
    VyAsyncTask task(QStringLiteral("/nonexistent/folder/program"), {}, QVariant(), QString());
    QSignalSpy finished(&task, &VyAsyncTask::sFinished);
    task.start();
    QVERIFY(finished.count() == 1 || finished.wait(10000));
    QCOMPARE(task.state(), VyAsyncTaskStateFinished);
    QCOMPARE(finished.at(0).at(1).toBool(), false);
    QCOMPARE(finished.at(0).at(2).toString(), QStringLiteral("Error: Task failed to start."));
    // The process is released from a zero timer; no second end follows.
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 1);
}

void TestAsyncTask::startFailureEndsAtOnce()
{
    // No program is needed, because the failure set below ends the task before one would be
    // launched.
    VyAsyncTask task(QString(), {}, QVariant(), QString());
    const QString text = VyAsyncTask::missingDependencyText(QStringLiteral("Unable to run 'x'."));
    QCOMPARE(text, QStringLiteral("Unable to run 'x'. Missing dependency. (1)"));
    task.setStartFailure(text);
    QSignalSpy states(&task, &VyAsyncTask::sStateChanged);
    QSignalSpy finished(&task, &VyAsyncTask::sFinished);
    task.start();
    // States 2 and 3 are skipped. No event loop has run since start(), so both changes and the
    // finish came from inside that call.
    QCOMPARE(statesOf(states), (QList<int> {1, 4}));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(2).toString(), text);
}

void TestAsyncTask::stopRunningTask()
{
    // The script uses exec, so sleep takes the place of the shell and stopping the task ends sleep
    // itself, leaving no orphan.
    std::unique_ptr<VyAsyncTask> task(shellTask(longRunning));
    QSignalSpy finished(task.get(), &VyAsyncTask::sFinished);
    task->start();
    // Without this wait stop() could come before there is a running program to stop.
    QTRY_COMPARE_WITH_TIMEOUT(task->state(), VyAsyncTaskStateRunning, 10000);
    task->stop();
    // Checked with no event loop in between: stop() has to report the end before it returns.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(1).toBool(), false);
    QCOMPARE(finished.at(0).at(2).toString(), QStringLiteral("Task stopped"));
    QCOMPARE(finished.at(0).at(3).toBool(), true);
    task->stop();
    task->start();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(task->state(), VyAsyncTaskStateFinished);
}

void TestAsyncTask::waitForFinishedStartsTask()
{
    // Carriage returns reach the parsers unchanged.
    std::unique_ptr<VyAsyncTask> task(shellTask(QStringLiteral("printf 'o\\ru\\r\\nt'; printf err >&2")));
    // start() was never called, so the wait has to launch the task too. The doubled backslashes
    // leave \r for the shell's printf to turn into a carriage return.
    task->waitForFinished();
    QCOMPARE(task->state(), VyAsyncTaskStateFinished);
    QVERIFY(task->isSuccessful());
    QCOMPARE(task->standardOutput(), QStringLiteral("o\ru\r\nt"));
    QCOMPARE(task->standardError(), QStringLiteral("err"));
    task->waitForFinished(); // returns at once
}

void TestAsyncTask::outputIsCappedAndDecodedAsStream()
{
    // 2,000,001 characters: "x", then "ä\n" (three bytes) 1,000,000 times;
    // pipe reads cut many of the two-byte characters in half.
    std::unique_ptr<VyAsyncTask> task(shellTask(QStringLiteral("printf x; yes 'ä' | head -n 1000000")));
    // The x shifts the pairs: each ä starts at byte 1, 4, 7 and so on, so a read that ends after
    // 131072 bytes cuts the one at 131071. Decoding each read alone would spoil it.
    task->waitForFinished();
    // A pipeline ends with the status of its last command, so yes dying on the closed pipe does
    // not matter.
    QVERIFY2(task->isSuccessful(), qPrintable(task->failureReason()));
    const QString out = task->standardOutput();
    QCOMPARE(out.size(), VyAsyncTask::OutputLimit);
    QString expected;
    expected.reserve(2000000);
    for (int i = 0; i < 1000000; ++i)
        expected += QStringLiteral("ä\n");
    // The cap drops text from the front: the x goes first, and the newest characters stay.
    QCOMPARE(out, expected.right(VyAsyncTask::OutputLimit));
}

void TestAsyncTask::endSeenWhileOutputStaysOpen()
{
    // The program ends while a process it started still holds its output:
    // the task ends with the program, with what it wrote.
    std::unique_ptr<VyAsyncTask> task(shellTask(QStringLiteral("sleep 30 & echo $!; echo done")));
    QElapsedTimer timer;
    timer.start();
    task->waitForFinished();
    // Far below the 30 seconds of sleep, so the task cannot have waited for the output to be
    // closed.
    QVERIFY(timer.elapsed() < 20000);
    QVERIFY(task->isSuccessful());
    const QStringList lines = task->standardOutput().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(1), QStringLiteral("done"));
    // The first line is the process id from $!. That the kill succeeds shows sleep was still
    // there, and it removes it after the test.
    QVERIFY(::kill(lines.at(0).toInt(), SIGKILL) == 0);
}

void TestAsyncTask::outputReachesParser()
{
    std::unique_ptr<VyAsyncTask> task(shellTask(QStringLiteral("echo one; echo two >&2")));
    auto *parser = new RecordingParser;
    task->setProgressInterface(parser);
    QSignalSpy progress(task.get(), &VyAsyncTask::sProgressMade);
    QSignalSpy finished(task.get(), &VyAsyncTask::sFinished);
    task->start();
    QVERIFY(finished.count() == 1 || finished.wait(10000));
    QVERIFY(!parser->newTexts.isEmpty());
    // How the output is cut into chunks is left open; only the joined text is fixed.
    QCOMPARE(parser->newTexts.join(QString()), QStringLiteral("one\n"));
    // The whole text handed over already contains the new chunk, at its end.
    for (int i = 0; i < parser->newTexts.size(); ++i)
        QVERIFY(parser->allTexts.at(i).endsWith(parser->newTexts.at(i)));
    QCOMPARE(parser->errorChunks, QStringLiteral("two\n"));
    QVERIFY(progress.count() >= 1);
    QCOMPARE(progress.at(0).at(1).toDouble(), 0.25);
    QCOMPARE(task->progress(), 1.0);
}

void TestAsyncTask::standardInputReachesChild_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("given");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("code");
    // The length is given because a plain literal would end at the first zero byte; 7 counts both
    // of them. od makes them visible as \0.
    QTest::newRow("secrets with NUL bytes")
            << "od -An -c | tr -s ' '" << true << QByteArray("pin\0pw\0", 7) << " p i n \\0 p w \\0\n"
            << 0;
    // More than a pipe holds: the rest follows as the child reads.
    QTest::newRow("more than a pipe holds") << "wc -c | tr -d ' '" << true << QByteArray(1 << 20, 'x') << "1048576\n"
                                            << 0;
    // cat returns only at end of input, so a pipe left open would hang this row and the next.
    QTest::newRow("empty input is closed") << "cat; echo end" << true << QByteArray() << "end\n" << 0;
    QTest::newRow("no input: nothing to read") << "cat; echo end" << false << QByteArray() << "end\n" << 0;
    // A child that never reads must not take this program down with it.
    QTest::newRow("child does not read") << "exit 3" << true << QByteArray(1 << 20, 'x') << "" << 3;
}

void TestAsyncTask::standardInputReachesChild()
{
    QFETCH(QString, script);
    QFETCH(bool, given);
    QFETCH(QByteArray, input);
    QFETCH(QString, output);
    QFETCH(int, code);
    std::unique_ptr<VyAsyncTask> task(shellTask(script));
    task->setAcceptNonNegativeExitCodes(true);
    // Not setting any input is a different case from setting an empty one, and both must end cat.
    if (given)
        task->setStandardInput(input);
    task->waitForFinished();
    QVERIFY2(task->isSuccessful(), qPrintable(task->failureReason()));
    QCOMPARE(task->exitCode(), code);
    QCOMPARE(task->standardOutput(), output);
}

void TestAsyncTask::findOutsideProgram()
{
    QTemporaryDir programDir;
    QTemporaryDir pathDir;
    QVERIFY(programDir.isValid() && pathDir.isValid());
    auto makeExecutable = [](const QString &p_path) {
        QDir().mkpath(QFileInfo(p_path).path());
        QFile file(p_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    makeExecutable(pathDir.filePath(QStringLiteral("tool")));
    // The first entry does not exist, so the search has to go on to the second.
    const QByteArray path = "/nonexistent:" + QFile::encodeName(pathDir.path());
    QCOMPARE(VyAsyncTask::findOutsideProgram(QStringLiteral("tool"), programDir.path(), path),
             pathDir.filePath(QStringLiteral("tool")));

    // The copy next to the program wins over PATH.
    const QString bundled = programDir.filePath(QStringLiteral("tools/tool/tool"));
    // The copy on PATH stays in place, so both can be found and order decides.
    makeExecutable(bundled);
    QCOMPARE(VyAsyncTask::findOutsideProgram(QStringLiteral("tool"), programDir.path(), path), bundled);

    // Relative or empty PATH entries never reach the working folder.
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(pathDir.path());
    // The working folder now holds a tool, so "." or an empty entry would find it if it were
    // searched.
    QCOMPARE(VyAsyncTask::findOutsideProgram(QStringLiteral("tool"), QString(), "::.:bin"), QString());
    // The working folder belongs to the whole process, and later tests would inherit it.
    QDir::setCurrent(oldCwd);
    QCOMPARE(VyAsyncTask::findOutsideProgram(QStringLiteral("missing"), programDir.path(), path), QString());
}

void TestAsyncTask::emptyQueueFinishesAtOnce()
{
    VyAsyncTaskQueue queue(2);
    QSignalSpy all(&queue, &VyAsyncTaskQueue::sAllTasksFinished);
    // With nothing to wait for, the end is reported from within start(), and argument 0 is false
    // as nobody stopped the queue.
    queue.start();
    QCOMPARE(all.count(), 1);
    QCOMPARE(all.at(0).at(0).toBool(), false);
    QCOMPARE(queue.state(), int(VyAsyncTaskQueue::Finished));
}

void TestAsyncTask::queueNeverExceedsLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("count");
    QTest::newRow("one at a time") << 1 << 4;
    QTest::newRow("two of five") << 2 << 5;
    QTest::newRow("limit above count") << 8 << 3;
}

void TestAsyncTask::queueNeverExceedsLimit()
{
    QFETCH(int, limit);
    QFETCH(int, count);
    VyAsyncTaskQueue queue(limit);
    for (int i = 0; i < count; ++i)
        QVERIFY(queue.addTask(shellTask(QStringLiteral("exit 0"), i)));
    QCOMPARE(queue.size(), count);

    int running = 0;
    int maxRunning = 0;
    QList<int> startOrder;
    QList<QString> events;
    connect(&queue, &VyAsyncTaskQueue::sTaskStateChanged, [&](const VyAsyncTask *p_task, VyAsyncTaskState p_state) {
        // A task takes its place from launching on, not just once it runs, so programs still
        // starting count towards the limit.
        if (p_state == VyAsyncTaskStateLaunching) {
            ++running;
            startOrder << p_task->index();
        } else if (p_state == VyAsyncTaskStateFinished) {
            --running;
        }
        maxRunning = qMax(maxRunning, running);
    });
    connect(&queue, &VyAsyncTaskQueue::sTaskFinished, [&](const VyAsyncTask *, bool p_success, const QString &, bool) {
        QVERIFY(p_success);
        events << QStringLiteral("task");
    });
    connect(&queue, &VyAsyncTaskQueue::sAllTasksFinished, [&](bool p_stopped) {
        QVERIFY(!p_stopped);
        events << QStringLiteral("all");
    });
    queue.start();
    // start() fills the free places before it returns: 2 of 5 tasks with limit 2, and all 3 with
    // limit 8.
    QCOMPARE(running, qMin(limit, count));
    queue.waitForAllFinished();

    QCOMPARE(maxRunning, qMin(limit, count));
    QList<int> expectedOrder;
    for (int i = 0; i < count; ++i)
        expectedOrder << i;
    QCOMPARE(startOrder, expectedOrder);
    // One entry per task and one for the queue, which must come last: 5 tasks give 6.
    QCOMPARE(events.size(), count + 1);
    QCOMPARE(events.last(), QStringLiteral("all"));
    QCOMPARE(queue.finishedCount(), count);
    QCOMPARE(queue.state(), int(VyAsyncTaskQueue::Finished));
}

void TestAsyncTask::queueRefusesTasksAfterStart()
{
    VyAsyncTaskQueue queue(1);
    QVERIFY(!queue.addTask(nullptr));
    QVERIFY(queue.addTask(shellTask(QStringLiteral("exit 0"))));
    queue.start();
    std::unique_ptr<VyAsyncTask> late(shellTask(QStringLiteral("exit 0")));
    QVERIFY(!queue.addTask(late.get()));
    QCOMPARE(queue.size(), 1);
    queue.waitForAllFinished();
}

void TestAsyncTask::queueStop()
{
    VyAsyncTaskQueue queue(2);
    for (int i = 0; i < 5; ++i)
        queue.addTask(shellTask(longRunning));
    QSignalSpy finished(&queue, &VyAsyncTaskQueue::sTaskFinished);
    QSignalSpy all(&queue, &VyAsyncTaskQueue::sAllTasksFinished);
    queue.start();
    QTRY_VERIFY_WITH_TIMEOUT(queue.task(0)->state() == VyAsyncTaskStateRunning
                                     && queue.task(1)->state() == VyAsyncTaskStateRunning,
                             10000);
    QCOMPARE(queue.task(2)->state(), VyAsyncTaskStateWaiting);
    queue.stop();
    // The three waiting tasks report an end as well, and all of it happens inside stop().
    QCOMPARE(finished.count(), 5);
    for (const QList<QVariant> &args : finished) {
        QCOMPARE(args.at(1).toBool(), false);
        QCOMPARE(args.at(2).toString(), QStringLiteral("Task stopped"));
        QCOMPARE(args.at(3).toBool(), true);
    }
    QCOMPARE(all.count(), 1);
    QCOMPARE(all.at(0).at(0).toBool(), true);
    queue.stop();
    QCOMPARE(all.count(), 1);
    QCOMPARE(finished.count(), 5);
}

void TestAsyncTask::queueGoesOnAfterFailedStart()
{
    // With one place, each failed start has to free it, or the queue would stand still.
    VyAsyncTaskQueue queue(1);
    queue.addTask(new VyAsyncTask(QStringLiteral("/nonexistent/program"), {}, QVariant(), QString()));
    auto *missing = new VyAsyncTask(QString(), {}, QVariant(), QString());
    missing->setStartFailure(QStringLiteral("gone"));
    queue.addTask(missing);
    queue.addTask(shellTask(QStringLiteral("exit 0")));
    QSignalSpy all(&queue, &VyAsyncTaskQueue::sAllTasksFinished);
    // The wait starts the queue itself.
    queue.waitForAllFinished();
    QCOMPARE(all.count(), 1);
    QCOMPARE(queue.task(0)->failureReason(), QStringLiteral("Error: Task failed to start."));
    QCOMPARE(queue.task(1)->failureReason(), QStringLiteral("gone"));
    QVERIFY(queue.task(2)->isSuccessful());
}

void TestAsyncTask::dependenciesRunInOrder()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("log"));
    // Appending to one shared file records the order in which the programs really ran.
    auto logTask = [&](const QString &p_name) { return shellTask(QStringLiteral("echo %1 >> '%2'").arg(p_name, log)); };
    // c <- b <- a, listed in reverse; d has none.
    VyAsyncTask *c = logTask(QStringLiteral("c"));
    VyAsyncTask *b = logTask(QStringLiteral("b"));
    VyAsyncTask *a = logTask(QStringLiteral("a"));
    VyAsyncTask *d = logTask(QStringLiteral("d"));
    QVERIFY(c->addDependency(b));
    QVERIFY(b->addDependency(a));
    // Three places would hold the whole chain at once, so only the dependencies keep it in order.
    VyAsyncTaskQueue queue(3);
    for (VyAsyncTask *task : {c, b, a, d})
        queue.addTask(task);
    QStringList launched;
    connect(&queue, &VyAsyncTaskQueue::sTaskStateChanged, [&](const VyAsyncTask *p_task, VyAsyncTaskState p_state) {
        if (p_state != VyAsyncTaskStateLaunching)
            return;
        for (VyAsyncTask *dependency : p_task->dependencies())
            QCOMPARE(dependency->state(), VyAsyncTaskStateFinished);
        launched << QString::number(p_task->index());
    });
    queue.waitForAllFinished();
    // Places are c 0, b 1, a 2, d 3. a and d are free to go at once; b follows a, and c follows b.
    QCOMPARE(launched, (QStringList {"2", "3", "1", "0"}));
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QVERIFY(lines.indexOf("a") < lines.indexOf("b"));
    QVERIFY(lines.indexOf("b") < lines.indexOf("c"));
    for (VyAsyncTask *task : {a, b, c, d})
        QVERIFY(task->isSuccessful());
}

void TestAsyncTask::failedDependencyFailsDependants()
{
    VyAsyncTask *a = shellTask(QStringLiteral("exit 1"));
    VyAsyncTask *b = shellTask(QStringLiteral("exit 0"));
    VyAsyncTask *c = shellTask(QStringLiteral("exit 0"));
    VyAsyncTask *other = shellTask(QStringLiteral("exit 0"));
    b->addDependency(a);
    c->addDependency(b);
    VyAsyncTaskQueue queue(2);
    for (VyAsyncTask *task : {c, b, a, other})
        queue.addTask(task);
    QSignalSpy finished(&queue, &VyAsyncTaskQueue::sTaskFinished);
    QSignalSpy states(&queue, &VyAsyncTaskQueue::sTaskStateChanged);
    queue.waitForAllFinished();
    QCOMPARE(finished.count(), 4);
    for (VyAsyncTask *task : {b, c}) {
        // c depends only on b, which itself was never run: the failure travels down the chain.
        QVERIFY(!task->isSuccessful());
        QCOMPARE(task->failureReason(), QStringLiteral("Error: Task dependency failed."));
    }
    // The dependants never ran: straight from waiting to finished.
    for (const QList<QVariant> &args : states) {
        const auto *task = args.at(0).value<const VyAsyncTask *>();
        if (task == b || task == c)
            QCOMPARE(args.at(1).toInt(), int(VyAsyncTaskStateFinished));
    }
    QVERIFY(other->isSuccessful());
    QCOMPARE(a->failureReason(), QStringLiteral("Error: Task exited with exit code: 1"));
}

void TestAsyncTask::dependencyCyclesRefused()
{
    std::unique_ptr<VyAsyncTask> a(shellTask(QStringLiteral("exit 0")));
    std::unique_ptr<VyAsyncTask> b(shellTask(QStringLiteral("exit 0")));
    std::unique_ptr<VyAsyncTask> c(shellTask(QStringLiteral("exit 0")));
    QVERIFY(!a->addDependency(a.get()));
    QVERIFY(!a->addDependency(nullptr));
    QVERIFY(b->addDependency(a.get()));
    QVERIFY(c->addDependency(b.get()));
    // This would close a ring: a waits for c, c for b, and b for a.
    QVERIFY(!a->addDependency(c.get()));
    QCOMPARE(c->dependencies().size(), 1);
}

void TestAsyncTask::waitForFinishedRunsDependencies()
{
    std::unique_ptr<VyAsyncTask> a(shellTask(QStringLiteral("exit 0")));
    std::unique_ptr<VyAsyncTask> b(shellTask(QStringLiteral("exit 0")));
    b->addDependency(a.get());
    // No queue is involved: the wait has to run a first, then b.
    b->waitForFinished();
    QVERIFY(a->isSuccessful());
    QVERIFY(b->isSuccessful());

    // A dependency deleted before it ran fails the dependant.
    std::unique_ptr<VyAsyncTask> d(shellTask(QStringLiteral("exit 0")));
    {
        std::unique_ptr<VyAsyncTask> gone(shellTask(QStringLiteral("exit 0")));
        d->addDependency(gone.get());
    }
    // gone was deleted at the end of the block, before d ran. The lost dependency counts as
    // failed, not as met.
    d->waitForFinished();
    QCOMPARE(d->failureReason(), QStringLiteral("Error: Task dependency failed."));
}

// Gives the tests an application object without a display; its event loop serves processes and
// timers.
QTEST_GUILESS_MAIN(TestAsyncTask)
#include "tst_asynctask.moc"
