#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QStringList>

class QSocketNotifier;
class QTimer;

// An outside program run as a child process, with the part of QProcess's
// interface the task classes use (separate output channels; standard input
// is either empty or bytes given before the start, fed through a pipe that
// is closed once they are written).
//
// The child is started with posix_spawn, which does not copy the program's
// memory as fork does: starting qpdf from an editor holding large documents
// costs about a millisecond instead of tens. Its end is noticed through a
// process file descriptor in the event loop (polled when the system has
// none). Signals come in QProcess's order: stateChanged(Starting) from
// start(), then from the event loop stateChanged(Running) and started(), or
// errorOccurred(FailedToStart) and stateChanged(NotRunning); output as it
// arrives; at the end errorOccurred(Crashed) for a crash, stateChanged(
// NotRunning) and finished().
//
// A channel that delivers only a trickle (progress lines) is read at most
// every 50 ms: waking up for every line took the child's processor time
// enough to slow it measurably. A channel that delivers much is read at
// once, so that the child never waits for a full pipe.
class VyChildProcess : public QObject
{
    Q_OBJECT

public:
    explicit VyChildProcess(QObject *p_parent = nullptr);
    // Kills a child that still runs and waits for it.
    ~VyChildProcess() override;

    // Bytes the child reads on its standard input, given before start();
    // the pipe is closed after them (or when the child stops reading), and
    // the copy kept here is overwritten with zeros. Without them the child
    // reads /dev/null.
    void setStandardInput(const QByteArray &p_bytes);

    // p_program is a path, or a name looked up on PATH.
    void start(const QString &p_program, const QStringList &p_arguments);
    QProcess::ProcessState state() const { return m_state; }
    qint64 processId() const { return m_pid; }

    QByteArray readAllStandardOutput();
    QByteArray readAllStandardError();

    void kill();
    // Waits up to p_msecs for the end of a running child (signals are
    // emitted before it returns); false when it did not end in time.
    bool waitForFinished(int p_msecs = 30000);

signals:
    void stateChanged(QProcess::ProcessState p_newState);
    void started();
    void errorOccurred(QProcess::ProcessError p_error);
    void finished(int p_exitCode, QProcess::ExitStatus p_exitStatus);
    void readyReadStandardOutput();
    void readyReadStandardError();

private:
    struct Channel
    {
        int fd = -1;
        QSocketNotifier *notifier = nullptr;
        QTimer *pause = nullptr;
        QByteArray buffer;
    };

    void setState(QProcess::ProcessState p_state);
    void announceStart(int p_spawnError);
    // Reads what the channel holds now; true when something arrived.
    bool readChannel(Channel &p_channel);
    qint64 readChannelCounting(Channel &p_channel);
    void onChannelReadable(Channel &p_channel, void (VyChildProcess::*p_signal)());
    // Reaps the child when it has ended (blocking with p_block); true then.
    bool reap(bool p_block);
    void closeChannel(Channel &p_channel);
    // Writes what the child's input pipe takes now; closes it when done.
    void feedInput();
    void closeInput();
    void closeEndWatch();

    QProcess::ProcessState m_state = QProcess::NotRunning;
    qint64 m_pid = 0;
    Channel m_stdout;
    Channel m_stderr;
    QByteArray m_input;
    bool m_hasInput = false;
    qint64 m_inputWritten = 0;
    int m_inputFd = -1;
    QSocketNotifier *m_inputNotifier = nullptr;
    int m_pidFd = -1;
    QSocketNotifier *m_endNotifier = nullptr;
    QTimer *m_endPoll = nullptr;
};
