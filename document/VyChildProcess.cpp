/*
 * Spawns a child with pipes on its output channels and lets the event loop drive the rest. Socket
 * notifiers move output into the channel buffers and push input out, while a watch on the process
 * leads to reap(), which collects the exit status, drains the pipes and sends the closing signals.
 * Output, the end of the child and a queued call may each come first, so they all pass through
 * announceStart(), which acts only in the Starting state and so keeps the signal order. Handlers
 * run inside the emits and may change the state, which is why it is checked again after some of
 * them.
 */
#include "VyChildProcess.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// How often the end of a child is looked for where the system offers no
// process file descriptor.
constexpr int EndPollMs = 10;
// A read smaller than this pauses the channel for ChannelPauseMs.
constexpr int TrickleBytes = 16384;
constexpr int ChannelPauseMs = 50;

} // namespace

VyChildProcess::VyChildProcess(QObject *p_parent) : QObject(p_parent) { }

VyChildProcess::~VyChildProcess()
{
    if (m_state != QProcess::NotRunning && m_pid > 0) {
        ::kill(pid_t(m_pid), SIGKILL);
        // Without this wait the killed child would stay in the process table as a zombie.
        int status = 0;
        while (::waitpid(pid_t(m_pid), &status, 0) < 0 && errno == EINTR) { }
    }
    closeChannel(m_stdout);
    closeChannel(m_stderr);
    closeInput();
    closeEndWatch();
}

void VyChildProcess::setStandardInput(const QByteArray &p_bytes)
{
    if (m_state != QProcess::NotRunning)
        return;
    m_input.fill('\0');
    m_input = p_bytes;
    // Gives m_input a buffer of its own. If it were still shared with the caller, the later fill()
    // would put its zeros into a fresh copy.
    m_input.detach();
    m_hasInput = true;
}

// Closing the write end is what gives the child its end of file. A repeated call finds nothing
// left to do.
void VyChildProcess::closeInput()
{
    delete m_inputNotifier;
    m_inputNotifier = nullptr;
    if (m_inputFd >= 0)
        ::close(m_inputFd);
    m_inputFd = -1;
    m_input.fill('\0');
    m_input.clear();
    m_inputWritten = 0;
}

// Writes until the input is used up or the pipe is full, then leaves the rest to the notifier.
// With a pipe of 65536 bytes, 100000 bytes of input and a child that has not read yet, the first
// call writes 65536 and later ones the other 34464.
void VyChildProcess::feedInput()
{
    // A child that closed its input must not end this program by SIGPIPE:
    // the signal is held back for this thread while writing and a pending
    // one is taken away.
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    bool failed = false;
    while (m_inputFd >= 0 && m_inputWritten < m_input.size()) {
        const ssize_t n =
                ::write(m_inputFd, m_input.constData() + m_inputWritten, size_t(m_input.size() - m_inputWritten));
        if (n > 0) {
            m_inputWritten += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A full pipe is no failure, just the point to wait for the notifier. Other errors end the
        // feeding.
        failed = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        if (failed && errno == EPIPE) {
            // A zero timeout only collects a signal that is already pending and does not wait for
            // one.
            const struct timespec noWait = {0, 0};
            sigtimedwait(&pipeSignal, nullptr, &noWait);
        }
        break;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // Also true at once for empty input (0 >= 0), so the child then reads an immediate end of
    // file.
    if (failed || m_inputWritten >= m_input.size()) {
        closeInput();
        return;
    }
    if (!m_inputNotifier) {
        m_inputNotifier = new QSocketNotifier(m_inputFd, QSocketNotifier::Write, this);
        connect(m_inputNotifier, &QSocketNotifier::activated, this, [this] { feedInput(); });
    }
}

// Handlers of stateChanged run before this returns, so callers can't assume that the state is
// still p_state afterwards.
void VyChildProcess::setState(QProcess::ProcessState p_state)
{
    if (m_state == p_state)
        return;
    m_state = p_state;
    emit stateChanged(p_state);
}

void VyChildProcess::start(const QString &p_program, const QStringList &p_arguments)
{
    if (m_state != QProcess::NotRunning)
        return;
    m_stdout.buffer.clear();
    m_stderr.buffer.clear();
    setState(QProcess::Starting);

    // argv only points into these byte arrays, so they must live until the spawn call has
    // returned.
    std::vector<QByteArray> storage {QFile::encodeName(p_program)};
    for (const QString &argument : p_arguments)
        storage.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    int inPipe[2] = {-1, -1};
    // An empty name takes the same path as a failed spawn and is reported from the event loop.
    int spawnError = p_program.isEmpty() ? ENOENT : 0;
    // O_CLOEXEC keeps the original pipe ends out of the child; the copies made by dup2 stay open
    // there. A child that held the write end of its own input pipe would not get an end of file.
    if (spawnError == 0 && (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0))
        spawnError = errno;
    if (spawnError == 0 && m_hasInput && ::pipe2(inPipe, O_CLOEXEC) != 0)
        spawnError = errno;
    pid_t pid = 0;
    if (spawnError == 0) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (inPipe[0] >= 0)
            posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
        else
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t signalSet;
        // The empty mask lets the child start with no signal blocked, whatever this thread blocks
        // at the moment.
        sigemptyset(&signalSet);
        posix_spawnattr_setsigmask(&attributes, &signalSet);
        // An ignored SIGPIPE would stay ignored in the child.
        sigaddset(&signalSet, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &signalSet);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        // As in a shell, "qpdf" is searched on PATH, while "./qpdf" and "/usr/bin/qpdf" are used
        // as they stand.
        const bool searchPath = !p_program.contains(QLatin1Char('/'));
        spawnError = searchPath ? posix_spawnp(&pid, argv.front(), &actions, &attributes, argv.data(), environ)
                                : posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    // The child has its own copies now. With a write end still open here, reading the output would
    // not reach its end after the child has gone.
    for (int fd : {outPipe[1], errPipe[1], inPipe[0]}) {
        if (fd >= 0)
            ::close(fd);
    }
    if (spawnError != 0) {
        for (int fd : {outPipe[0], errPipe[0], inPipe[1]}) {
            if (fd >= 0)
                ::close(fd);
        }
        m_input.fill('\0');
        m_input.clear();
        // Queued, so that the caller gets back from start() before it hears of the failure; the
        // state stays Starting until then.
        QMetaObject::invokeMethod(
                this, [this, spawnError] { announceStart(spawnError); }, Qt::QueuedConnection);
        return;
    }

    m_pid = pid;
    if (inPipe[1] >= 0) {
        m_inputFd = inPipe[1];
        ::fcntl(m_inputFd, F_SETFL, ::fcntl(m_inputFd, F_GETFL) | O_NONBLOCK);
        feedInput();
    }
    // Reading goes on until the pipe is empty, so the descriptors must not block: the last read
    // would otherwise halt the event loop.
    const QPair<Channel *, int> channels[] = {{&m_stdout, outPipe[0]}, {&m_stderr, errPipe[0]}};
    for (const auto &channel : channels) {
        channel.first->fd = channel.second;
        ::fcntl(channel.second, F_SETFL, ::fcntl(channel.second, F_GETFL) | O_NONBLOCK);
        channel.first->notifier = new QSocketNotifier(channel.second, QSocketNotifier::Read, this);
    }
    const QPair<Channel *, void (VyChildProcess::*)()> readers[] = {
            {&m_stdout, &VyChildProcess::readyReadStandardOutput},
            {&m_stderr, &VyChildProcess::readyReadStandardError}};
    for (const auto &reader : readers) {
        Channel *channel = reader.first;
        const auto signal = reader.second;
        connect(channel->notifier, &QSocketNotifier::activated, this,
                [this, channel, signal] { onChannelReadable(*channel, signal); });
        channel->pause = new QTimer(this);
        channel->pause->setSingleShot(true);
        channel->pause->setInterval(ChannelPauseMs);
        // The channel may have been closed during the pause, and its notifier is null then.
        connect(channel->pause, &QTimer::timeout, this, [channel] {
            if (channel->notifier)
                channel->notifier->setEnabled(true);
        });
    }

    // A very short child can end before the queued announcement has run, so the start is announced
    // here first. A handler of that may already have reaped the child, hence the check.
    auto onEnd = [this] {
        announceStart(0);
        if (m_state == QProcess::Running)
            reap(false);
    };
    // The descriptor becomes readable when the process ends. The call gives -1 where the kernel
    // does not know it, and the timer takes over.
    m_pidFd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (m_pidFd >= 0) {
        m_endNotifier = new QSocketNotifier(m_pidFd, QSocketNotifier::Read, this);
        connect(m_endNotifier, &QSocketNotifier::activated, this, onEnd);
    } else {
        m_endPoll = new QTimer(this);
        m_endPoll->setInterval(EndPollMs);
        connect(m_endPoll, &QTimer::timeout, this, onEnd);
        m_endPoll->start();
    }
    // For a child that stays silent, this is what announces the start; if output or the end came
    // first, it does nothing.
    QMetaObject::invokeMethod(
            this, [this] { announceStart(0); }, Qt::QueuedConnection);
}

void VyChildProcess::announceStart(int p_spawnError)
{
    if (m_state != QProcess::Starting)
        return;
    if (p_spawnError != 0) {
        emit errorOccurred(QProcess::FailedToStart);
        setState(QProcess::NotRunning);
        return;
    }
    setState(QProcess::Running);
    // A handler of stateChanged may have waited for the end of the child; started() would then
    // come too late.
    if (m_state == QProcess::Running)
        emit started();
}

bool VyChildProcess::readChannel(Channel &p_channel)
{
    return readChannelCounting(p_channel) > 0;
}

// Reads until the pipe is empty or closed and returns the number of bytes added to the buffer. The
// result can be above 0 although the channel was closed in the same call.
qint64 VyChildProcess::readChannelCounting(Channel &p_channel)
{
    if (p_channel.fd < 0)
        return 0;
    qint64 got = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(p_channel.fd, buffer, sizeof buffer);
        if (count > 0) {
            p_channel.buffer.append(buffer, int(count));
            got += count;
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count == 0 || errno != EAGAIN)
            closeChannel(p_channel); // end of the data, or the channel failed
        return got;
    }
}

void VyChildProcess::onChannelReadable(Channel &p_channel, void (VyChildProcess::*p_signal)())
{
    announceStart(0);
    const qint64 got = readChannelCounting(p_channel);
    // 200 bytes of progress text switch the notifier off for the pause, and what comes meanwhile
    // waits in the pipe; 16384 bytes or more leave it on. After the end of the data both pointers
    // are null and there is nothing to pause.
    if (got > 0 && got < TrickleBytes && p_channel.notifier && p_channel.pause) {
        p_channel.notifier->setEnabled(false);
        p_channel.pause->start();
    }
    if (got > 0)
        emit(this->*p_signal)();
}

// Without p_block, waitpid gives 0 while the child runs, and nothing changes. Otherwise the order
// matters: the watch is closed, the remaining output is announced, and only then the end.
bool VyChildProcess::reap(bool p_block)
{
    if (m_state == QProcess::NotRunning || m_pid <= 0)
        return false;
    int status = 0;
    pid_t result = 0;
    do {
        result = ::waitpid(pid_t(m_pid), &status, p_block ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0)
        return false;
    // The process descriptor stays readable after the end, so an event loop run by one of the
    // handlers below would call in here again.
    closeEndWatch();
    // All the child wrote is in the pipes now.
    if (readChannel(m_stdout))
        emit readyReadStandardOutput();
    if (readChannel(m_stderr))
        emit readyReadStandardError();
    closeChannel(m_stdout);
    closeChannel(m_stderr);
    // A child that exits with 3 gives exit code 3 and NormalExit; one ended by SIGKILL gives 0 and
    // CrashExit. A failed waitpid counts as a crash too, as no status is known.
    const bool crashed = result < 0 || WIFSIGNALED(status);
    const int exitCode = result > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    if (crashed)
        emit errorOccurred(QProcess::Crashed);
    // Set before finished() is emitted, so that a handler of it can call start() again, which does
    // nothing in other states.
    setState(QProcess::NotRunning);
    emit finished(exitCode, crashed ? QProcess::CrashExit : QProcess::NormalExit);
    return true;
}

// Reads the pipe first, so bytes held back by a pause are included. The swap empties the buffer,
// and each byte is handed out once.
QByteArray VyChildProcess::readAllStandardOutput()
{
    readChannel(m_stdout);
    QByteArray bytes;
    bytes.swap(m_stdout.buffer);
    return bytes;
}

QByteArray VyChildProcess::readAllStandardError()
{
    readChannel(m_stderr);
    QByteArray bytes;
    bytes.swap(m_stderr.buffer);
    return bytes;
}

// Only sends the signal. The state changes later, when the end is noticed and reap() runs.
void VyChildProcess::kill()
{
    if (m_state != QProcess::NotRunning && m_pid > 0)
        ::kill(pid_t(m_pid), SIGKILL);
}

bool VyChildProcess::waitForFinished(int p_msecs)
{
    if (m_state == QProcess::NotRunning)
        return false;
    announceStart(0);
    if (m_state == QProcess::NotRunning)
        return false;
    // A negative p_msecs waits without limit. Once poll reports the end, the blocking reap()
    // returns without a real wait.
    if (m_pidFd >= 0) {
        pollfd end {m_pidFd, POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&end, 1, p_msecs);
        } while (ready < 0 && errno == EINTR);
        return ready > 0 && reap(true);
    }
    // With p_msecs 25 the child is looked for at 0, 10, 20 and 30 ms before the answer is false;
    // with 0 it is looked for once.
    for (int waited = 0;; waited += EndPollMs) {
        if (reap(false))
            return true;
        if (p_msecs >= 0 && waited >= p_msecs)
            return false;
        ::usleep(EndPollMs * 1000);
    }
}

// May run inside a signal of the very notifier it removes, hence deleteLater(). The notifier is
// switched off before its descriptor is closed, as the number may soon belong to another file. The
// buffer stays, so output can still be fetched after the end.
void VyChildProcess::closeChannel(Channel &p_channel)
{
    if (p_channel.pause) {
        p_channel.pause->stop();
        p_channel.pause->deleteLater();
        p_channel.pause = nullptr;
    }
    if (p_channel.notifier) {
        p_channel.notifier->setEnabled(false);
        p_channel.notifier->deleteLater();
        p_channel.notifier = nullptr;
    }
    if (p_channel.fd >= 0) {
        ::close(p_channel.fd);
        p_channel.fd = -1;
    }
}

// Called from reap(), which may itself run in a signal of the notifier or timer removed here, so
// these too are deleted later.
void VyChildProcess::closeEndWatch()
{
    if (m_endNotifier) {
        m_endNotifier->setEnabled(false);
        m_endNotifier->deleteLater();
        m_endNotifier = nullptr;
    }
    if (m_endPoll) {
        m_endPoll->stop();
        m_endPoll->deleteLater();
        m_endPoll = nullptr;
    }
    if (m_pidFd >= 0) {
        ::close(m_pidFd);
        m_pidFd = -1;
    }
}
