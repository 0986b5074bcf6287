#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

// SANE's test backend stops its reader thread with an asynchronous
// pthread_cancel, and a status it is told to give back comes from the first
// sane_read while that thread may still be starting. Cancelled there, the
// thread can keep the allocator's lock, so that sane_cancel waits for it for
// ever, or leave the backend's join to crash. A lock kept that way also stalls
// the next scan in the same process, whichever test runs it. Every run that
// scans through the backend (a test's own scans, scanimage, the scanner
// helper) therefore runs in a child process of its own, started again when it
// hangs or crashes; a check that fails in it fails the test at once.

// Runs program with arguments in process to a normal end, starting it again
// when a run hangs or crashes. A sound run ends within a second; about one run
// in five of a returned status meets the lock, so eight runs make a false
// failure rarer than one in a hundred thousand. False when every run failed.
inline bool runToNormalEnd(QProcess &p_process, const QString &p_program, const QStringList &p_arguments)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        p_process.start(p_program, p_arguments);
        if (p_process.waitForFinished(10000) && p_process.exitStatus() == QProcess::NormalExit)
            return true;
        if (p_process.state() != QProcess::NotRunning) {
            p_process.kill();
            p_process.waitForFinished();
        }
        p_process.readAllStandardOutput(); // what the failed run wrote
        qWarning("%s %s: the test backend's reader thread hung or crashed the run; running again",
                 qPrintable(p_program), qPrintable(p_arguments.join(QLatin1Char(' '))));
    }
    return false;
}

inline bool inChildProcess()
{
    return qEnvironmentVariableIsSet("VY_TWAIN_CHILD");
}

// Runs the current test function (and data row) in a child process.
inline void runInChildProcess()
{
    QString name = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        name += QLatin1Char(':') + QString::fromLatin1(QTest::currentDataTag());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VY_TWAIN_CHILD"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QGuiApplication::platformName());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QVERIFY2(runToNormalEnd(child, QCoreApplication::applicationFilePath(), {name}), "Every run hung or crashed");
    QCOMPARE(child.exitCode(), 0);
}
