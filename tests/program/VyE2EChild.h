#pragma once

// The two halves of an end-to-end test program: the test starts itself
// again as a child process that runs the program's own entry with private
// folders, and reads what the child's scripted user reports on its standard
// output.

#include "../common/VyChildProcessEnvironment.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>

// One line of the child's report.
inline void vyChildReport(const QString &p_line)
{
    std::fputs(p_line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

struct VyChildRun
{
    bool finished = false;
    bool succeeded = false; // ended normally with exit code 0
    QByteArray output;
    QByteArray errors;
    QStringList lines; // the output's non-empty lines
    QByteArray log() const { return output + "\n--- stderr ---\n" + errors; }
};

// Runs this test program as the child with private folders below p_dir, the
// variables p_variables added, in p_dir, with p_arguments; waits up to
// p_timeoutMs.
inline VyChildRun vyRunChild(const QTemporaryDir &p_dir, const QProcessEnvironment &p_variables,
                             const QStringList &p_arguments, int p_timeoutMs)
{
    QProcessEnvironment env = VyChildProcessEnvironment::make(p_dir);
    for (const QString &key : p_variables.keys())
        env.insert(key, p_variables.value(key));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(p_dir.path());
    program.start(QCoreApplication::applicationFilePath(), p_arguments);
    VyChildRun run;
    run.finished = program.waitForFinished(p_timeoutMs);
    if (!run.finished) {
        program.kill();
        program.waitForFinished();
    }
    run.output = program.readAllStandardOutput();
    run.errors = program.readAllStandardError();
    run.succeeded = run.finished && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
    run.lines = QString::fromUtf8(run.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}
