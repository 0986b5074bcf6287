#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QTextDecoder;
class VyChildProcess;
class QTimer;
class VyAsyncTaskProgressInterface;

enum VyAsyncTaskState : int {
    VyAsyncTaskStateWaiting = 0,
    VyAsyncTaskStateLaunching = 1,
    VyAsyncTaskStateStarting = 2,
    VyAsyncTaskStateRunning = 3,
    VyAsyncTaskStateFinished = 4,
};

// One run of an outside program: a process started with a program path and an
// argument list (never through a shell), driven by the GUI thread's event
// loop. The task collects the program's output, feeds it to an optional
// parser for progress, decides success from the exit status and code, and
// reports every state change and exactly one end through its signals.
//
// A task may depend on other tasks: it is not started before all of them
// ended, and it fails without running when one of them failed.
class VyAsyncTask : public QObject
{
    Q_OBJECT

public:
    // Most characters kept of each output channel; the newest are kept.
    static constexpr int OutputLimit = 1048576;

    VyAsyncTask(const QString &p_program, const QStringList &p_arguments, const QVariant &p_userData,
                const QString &p_note);
    ~VyAsyncTask() override;

    void start();
    void stop();
    void waitForFinished();

    void setProgressInterface(VyAsyncTaskProgressInterface *p_parser);
    void setAcceptedExitCodes(const QSet<int> &p_codes);
    void setAcceptNonNegativeExitCodes(bool p_accept);
    // "NAME=value" entries that replace or join the environment of the
    // process (before start).
    void setEnvironmentEntries(const QStringList &p_entries) { m_environmentEntries = p_entries; }
    // With true the process leads a process group of its own and stopping
    // the task ends the whole group, also the programs it started.
    void setOwnProcessGroup(bool p_own) { m_ownProcessGroup = p_own; }
    // Bytes fed to the program's standard input, which is closed after them
    // (for secrets: they never go on the command line). Given before
    // start(); the task's copy is overwritten with zeros once handed to the
    // process, or when the task goes without starting one.
    void setStandardInput(const QByteArray &p_bytes);

    // Makes start() end the task at once as failed with this reason, without
    // starting a process. Used when the program or its input could not be
    // prepared (for example a missing outside program).
    void setStartFailure(const QString &p_reason);

    // Adds a task that must end successfully before this one may start.
    // Refused (false) for null, for this task itself, for a dependency that
    // already depends on this task, and once this task has left state 0.
    bool addDependency(VyAsyncTask *p_task);
    QList<VyAsyncTask *> dependencies() const;
    // True when every dependency has finished successfully.
    bool dependenciesSucceeded() const;
    // True when some dependency has finished without success.
    bool dependencyFailed() const;

    int index() const;
    void setIndex(int p_index);
    VyAsyncTaskState state() const;
    QString program() const;
    QStringList arguments() const;
    QString note() const;
    QVariant userData() const;
    double progress() const;
    bool isSuccessful() const;
    // True when the program started and was ended by a signal (a crash, an
    // abort, a kill from outside), not by its own exit.
    bool hasCrashed() const { return m_crashed; }
    int exitCode() const;
    QString standardOutput() const;
    QString standardError() const;
    // The reason given with sFinished (empty on success and before the end).
    QString failureReason() const;

    // Finds an outside program: first as tools/<name>/<name> under the
    // program's own folder, then in the absolute folders of PATH. The current
    // working folder is never searched. Returns an empty text when missing.
    static QString findOutsideProgram(const QString &p_name);
    static QString findOutsideProgram(const QString &p_name, const QString &p_programDir,
                                      const QByteArray &p_pathVariable);
    // "<p_lead> Missing dependency. (<p_number>)", the message shown when an
    // outside program is missing.
    static QString missingDependencyText(const QString &p_lead, int p_number = 1);

signals:
    void sStateChanged(const VyAsyncTask *p_task, VyAsyncTaskState p_state);
    void sProgressMade(const VyAsyncTask *p_task, double p_progress);
    void sFinished(const VyAsyncTask *p_task, bool p_success, QString p_failureReason, bool p_wasStopped);

private slots:
    void onProcessStateChanged(QProcess::ProcessState p_newState);
    void onProcessStarted();
    void onProcessErrorOccured(QProcess::ProcessError p_error);
    void onProcessFinished(int p_exitCode, QProcess::ExitStatus p_exitStatus);
    void onProcessStdout();
    void onProcessStderr();
    void onProgressImplProgressMade(double p_progress);
    void onDependencyFinished();

private:
    void setState(VyAsyncTaskState p_state);
    void launch();
    void readChannel(QProcess::ProcessChannel p_channel);
    void finish(bool p_success, const QString &p_reason, bool p_wasStopped);
    void scheduleRelease();
    void releaseProcess();
    bool dependsOn(const VyAsyncTask *p_task) const;
    bool dependsOnDirectly(const VyAsyncTask *p_task) const;

    int m_index = -1;
    VyAsyncTaskState m_state = VyAsyncTaskStateWaiting;
    QString m_program;
    QStringList m_arguments;
    QByteArray m_standardInput;
    bool m_hasStandardInput = false;
    QString m_note;
    QVariant m_userData;
    VyChildProcess *m_process = nullptr;
    bool m_errorSeen = false;
    QString m_errorText;
    QString m_stdout;
    QString m_stderr;
    std::unique_ptr<QTextDecoder> m_stdoutDecoder;
    std::unique_ptr<QTextDecoder> m_stderrDecoder;
    VyAsyncTaskProgressInterface *m_parser = nullptr;
    double m_progress = 0.0;
    int m_exitCode = 0;
    bool m_successful = false;
    bool m_crashed = false;
    QString m_failureReason;
    QSet<int> m_acceptedExitCodes {0};
    bool m_acceptNonNegative = false;
    QTimer *m_releaseTimer = nullptr;
    QString m_startFailure;
    bool m_hasStartFailure = false;
    QList<QPointer<VyAsyncTask>> m_dependencies;
    bool m_startRequested = false;
    QStringList m_environmentEntries;
    bool m_ownProcessGroup = false;
};

Q_DECLARE_METATYPE(VyAsyncTaskState)
Q_DECLARE_METATYPE(const VyAsyncTask *)
