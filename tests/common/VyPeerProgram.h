#pragma once

// Running the peer programs the tests compare with (qpdf, mutool): found
// on PATH, run with an argument list, their output collected.

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

struct VyPeerRun
{
    int exitCode = -1; // -1 when the program is missing or did not end normally
    QByteArray output; // standard output
    QByteArray errors; // standard error
};

inline VyPeerRun runPeer(const QString &program, const QStringList &arguments, int timeoutMs = 120000)
{
    VyPeerRun run;
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return run;
    QProcess process;
    process.start(path, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    run.exitCode = process.exitCode();
    return run;
}

// qpdf --check: true when it found no syntax or stream encoding errors and
// no warnings; the report lands in report.
inline bool qpdfCheckClean(const QString &file, QByteArray *report = nullptr)
{
    const VyPeerRun run = runPeer(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    if (report)
        *report = run.output + run.errors;
    return run.exitCode == 0 && run.output.contains("No syntax or stream encoding errors");
}
