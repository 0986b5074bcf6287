/*
 * Runs one outside program from request to a single end signal, driven by the event loop. start()
 * settles the dependencies, launch() creates the child process and connects its signals to the
 * slots here, and readChannel() decodes the output, stores it and passes it to the parser. The
 * state only moves forward from Waiting to Finished, and the slots test it before acting, because
 * a signal handler or the parser may stop the task halfway through a method. Natural ends are
 * reported by finish(), requested ones by stop(); both paths enter Finished before anything is
 * released. Environment, process group and input are read once in launch(), so they must be set
 * before start().
 */
#include "VyAsyncTask.h"

#include "VyAsyncTaskProgressInterface.h"
#include "VyChildProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTextCodec>
#include <QTextDecoder>
#include <QTimer>

namespace {

// How long releasing a still running process waits for it to die after the
// kill, so that no zombie is left behind.
constexpr int KillWaitMs = 3000;

QString processErrorText(QProcess::ProcessError p_error)
{
    switch (p_error) {
    case QProcess::FailedToStart:
        return VyAsyncTask::tr("Error: Task failed to start.");
    case QProcess::Crashed:
        return VyAsyncTask::tr("Error: Task crashed unexpectedly.");
    case QProcess::Timedout:
        return VyAsyncTask::tr("Error: Task timed out.");
    case QProcess::ReadError:
        return VyAsyncTask::tr("Error: Task read error.");
    case QProcess::WriteError:
        return VyAsyncTask::tr("Error: Task write error.");
    case QProcess::UnknownError:
    default:
        return VyAsyncTask::tr("Error: Task had an unknown error.");
    }
}

// Cuts from the front, so the newest output survives. With 1048570 characters held and 10 new
// ones, the sum of 1048580 is over the limit by 4 and the oldest 4 go. The limit counts QString
// characters, not bytes.
void appendCapped(QString &p_text, const QString &p_new)
{
    p_text += p_new;
    if (p_text.size() > VyAsyncTask::OutputLimit)
        p_text.remove(0, p_text.size() - VyAsyncTask::OutputLimit);
}

// The caller owns the decoder. Each channel needs its own, since a decoder remembers the
// unfinished character of its stream.
QTextDecoder *makeUtf8Decoder()
{
    return QTextCodec::codecForName("UTF-8")->makeDecoder();
}

} // namespace

VyAsyncTask::VyAsyncTask(const QString &p_program, const QStringList &p_arguments, const QVariant &p_userData,
                         const QString &p_note)
    : QObject(nullptr), m_program(p_program), m_arguments(p_arguments), m_note(p_note), m_userData(p_userData),
      m_stdoutDecoder(makeUtf8Decoder()), m_stderrDecoder(makeUtf8Decoder())
{
    // Registered by name so that the signal arguments can also travel through queued connections.
    qRegisterMetaType<VyAsyncTaskState>("VyAsyncTaskState");
    qRegisterMetaType<const VyAsyncTask *>("const VyAsyncTask*");
}

// Emits no sFinished. If the program still runs it is killed here, which can block for up to
// KillWaitMs.
VyAsyncTask::~VyAsyncTask()
{
    for (const QPointer<VyAsyncTask> &dependency : qAsConst(m_dependencies)) {
        if (dependency)
            disconnect(dependency, nullptr, this, nullptr);
    }
    // Matters for a task deleted without having been launched; launch() has already wiped and
    // emptied the array otherwise.
    m_standardInput.fill('\0');
    releaseProcess();
}

// Calls after the task has left Waiting do nothing. With one dependency finished well and another
// still running, the call is only remembered; when the second ends, onDependencyFinished() calls
// start() again and a branch below is chosen by its result.
void VyAsyncTask::start()
{
    if (m_state != VyAsyncTaskStateWaiting)
        return;
    // Must come before the check for success: a failed dependency also makes
    // dependenciesSucceeded() false, and the task would then wait for an end that has already
    // passed.
    if (dependencyFailed()) {
        m_startRequested = false;
        setState(VyAsyncTaskStateFinished);
        finish(false, tr("Error: Task dependency failed."), false);
        return;
    }
    if (!dependenciesSucceeded()) {
        // Started by onDependencyFinished once the last dependency ended.
        m_startRequested = true;
        return;
    }
    m_startRequested = false;
    setState(VyAsyncTaskStateLaunching);
    // A prepared failure still passes through Launching, but no process exists, so finish() has
    // nothing to release.
    if (m_hasStartFailure) {
        setState(VyAsyncTaskStateFinished);
        finish(false, m_startFailure, false);
        return;
    }
    launch();
}

void VyAsyncTask::launch()
{
    // The parent is the application, not this task, so the process object can outlive the task
    // until its deleteLater() is carried out.
    m_process = new VyChildProcess(QCoreApplication::instance());
    // Connected before start(), because state changes and errors may be signalled while that call
    // is still running.
    connect(m_process, &VyChildProcess::stateChanged, this, &VyAsyncTask::onProcessStateChanged);
    connect(m_process, &VyChildProcess::started, this, &VyAsyncTask::onProcessStarted);
    connect(m_process, &VyChildProcess::errorOccurred, this, &VyAsyncTask::onProcessErrorOccured);
    connect(m_process, &VyChildProcess::finished, this, &VyAsyncTask::onProcessFinished);
    connect(m_process, &VyChildProcess::readyReadStandardOutput, this, &VyAsyncTask::onProcessStdout);
    connect(m_process, &VyChildProcess::readyReadStandardError, this, &VyAsyncTask::onProcessStderr);
    // Output is read as bytes: programs that redraw a progress line end it
    // with a bare carriage return, which the parsers need to see.
    m_process->setEnvironmentEntries(m_environmentEntries);
    m_process->setOwnProcessGroup(m_ownProcessGroup);
    // Tested by flag and not by content, so input that was set but is empty is still handed over.
    if (m_hasStandardInput) {
        m_process->setStandardInput(m_standardInput);
        m_standardInput.fill('\0');
        m_standardInput.clear();
    }
    m_process->start(m_program, m_arguments);
}

void VyAsyncTask::setStandardInput(const QByteArray &p_bytes)
{
    if (m_state != VyAsyncTaskStateWaiting)
        return;
    // Wipes the bytes of an earlier call before they are replaced.
    m_standardInput.fill('\0');
    m_standardInput = p_bytes;
    // Gives the task a buffer of its own. On a shared one, the later fill() would detach first and
    // zero a fresh copy instead of the stored bytes.
    m_standardInput.detach();
    m_hasStandardInput = true;
}

// Also ends a task that is still waiting, which then reports sFinished without having run.
void VyAsyncTask::stop()
{
    if (m_state == VyAsyncTaskStateFinished)
        return;
    m_startRequested = false;
    // Set before the process is killed, so anything that reaches the slots meanwhile finds the
    // task finished and a second end is not reported.
    setState(VyAsyncTaskStateFinished);
    releaseProcess();
    m_successful = false;
    m_failureReason = tr("Task stopped");
    emit sFinished(this, false, m_failureReason, true);
}

// Blocks the caller in a nested event loop while signals go on being handled. For a chain where C
// needs B and B needs A, waiting on C first waits on B, which first waits on A, so they run in the
// order A, B, C.
void VyAsyncTask::waitForFinished()
{
    if (m_state == VyAsyncTaskStateWaiting) {
        // Run the waiting dependencies first; this task starts itself when
        // the last of them has ended.
        for (const QPointer<VyAsyncTask> &dependency : qAsConst(m_dependencies)) {
            // Dependencies already under way need no push; start() below records the request and
            // their end triggers the launch.
            if (dependency && dependency->state() == VyAsyncTaskStateWaiting)
                dependency->waitForFinished();
        }
        start();
    }
    // start() may have ended the task directly, through a failed dependency or a prepared failure.
    // Its sFinished is then already past and the loop would not be quit by it.
    if (m_state == VyAsyncTaskStateFinished)
        return;
    QEventLoop loop;
    connect(this, &VyAsyncTask::sFinished, &loop, &QEventLoop::quit);
    if (m_state != VyAsyncTaskStateFinished)
        loop.exec();
}

// The task takes over the parser: it deletes it on replacement or in releaseProcess(), so callers
// must not delete it themselves.
void VyAsyncTask::setProgressInterface(VyAsyncTaskProgressInterface *p_parser)
{
    // Setting the same parser again would otherwise schedule the very object being kept for
    // deletion.
    if (m_parser == p_parser)
        return;
    if (m_parser) {
        disconnect(m_parser, nullptr, this, nullptr);
        // Deferred, since the old parser may be the one calling, from inside its own processing.
        m_parser->deleteLater();
    }
    m_parser = p_parser;
    if (m_parser) {
        // Without a parent, no other object's destruction can delete the parser while the task
        // still points to it.
        m_parser->setParent(nullptr);
        connect(m_parser, &VyAsyncTaskProgressInterface::sProgressMade, this, &VyAsyncTask::onProgressImplProgressMade);
    }
}

// Replaces the whole set, yet 0 stays accepted because onProcessFinished() tests it separately:
// after {3}, both 0 and 3 count as success.
void VyAsyncTask::setAcceptedExitCodes(const QSet<int> &p_codes)
{
    m_acceptedExitCodes = p_codes;
}

// Works beside the set of accepted codes: with true, 7 passes, while -1 passes only if it is
// listed.
void VyAsyncTask::setAcceptNonNegativeExitCodes(bool p_accept)
{
    m_acceptNonNegative = p_accept;
}

// The flag, not the text, decides, so an empty reason still fails the task. Dependencies are
// settled first; this failure shows only once they have all succeeded.
void VyAsyncTask::setStartFailure(const QString &p_reason)
{
    m_hasStartFailure = true;
    m_startFailure = p_reason;
}

bool VyAsyncTask::addDependency(VyAsyncTask *p_task)
{
    // The last test keeps the graph free of cycles: if B already depends on A, adding B to A is
    // refused, as each would wait for the other.
    if (!p_task || p_task == this || m_state != VyAsyncTaskStateWaiting || p_task->dependsOn(this))
        return false;
    // A duplicate counts as added but gets no second connection, which would call
    // onDependencyFinished() twice.
    if (dependsOnDirectly(p_task))
        return true;
    m_dependencies.append(p_task);
    connect(p_task, &VyAsyncTask::sFinished, this, &VyAsyncTask::onDependencyFinished);
    return true;
}

bool VyAsyncTask::dependsOnDirectly(const VyAsyncTask *p_task) const
{
    for (const QPointer<VyAsyncTask> &dependency : m_dependencies) {
        if (dependency == p_task)
            return true;
    }
    return false;
}

// Follows indirect dependencies too. The recursion ends because addDependency() lets no cycle
// form.
bool VyAsyncTask::dependsOn(const VyAsyncTask *p_task) const
{
    for (const QPointer<VyAsyncTask> &dependency : m_dependencies) {
        if (dependency && (dependency == p_task || dependency->dependsOn(p_task)))
            return true;
    }
    return false;
}

QList<VyAsyncTask *> VyAsyncTask::dependencies() const
{
    QList<VyAsyncTask *> result;
    for (const QPointer<VyAsyncTask> &dependency : m_dependencies) {
        if (dependency)
            result.append(dependency.data());
    }
    return result;
}

// True for an empty list, so a task without dependencies starts at once.
bool VyAsyncTask::dependenciesSucceeded() const
{
    for (const QPointer<VyAsyncTask> &dependency : m_dependencies) {
        // A dependency deleted before it ended cannot have succeeded.
        if (!dependency || dependency->state() != VyAsyncTaskStateFinished || !dependency->isSuccessful())
            return false;
    }
    return true;
}

// A deleted dependency counts as failed whatever its result was, so dependencies must stay alive
// until this task has started.
bool VyAsyncTask::dependencyFailed() const
{
    for (const QPointer<VyAsyncTask> &dependency : m_dependencies) {
        if (!dependency || (dependency->state() == VyAsyncTaskStateFinished && !dependency->isSuccessful()))
            return true;
    }
    return false;
}

// Runs once per ended dependency. The first failure ends this task without waiting for the rest;
// otherwise it holds until the last one succeeded. A task nobody has asked to start stays waiting.
void VyAsyncTask::onDependencyFinished()
{
    if (m_state != VyAsyncTaskStateWaiting || !m_startRequested)
        return;
    if (dependencyFailed() || dependenciesSucceeded())
        start();
}

int VyAsyncTask::index() const
{
    return m_index;
}
void VyAsyncTask::setIndex(int p_index)
{
    m_index = p_index;
}
VyAsyncTaskState VyAsyncTask::state() const
{
    return m_state;
}
QString VyAsyncTask::program() const
{
    return m_program;
}
QStringList VyAsyncTask::arguments() const
{
    return m_arguments;
}
QString VyAsyncTask::note() const
{
    return m_note;
}
QVariant VyAsyncTask::userData() const
{
    return m_userData;
}
double VyAsyncTask::progress() const
{
    return m_progress;
}
bool VyAsyncTask::isSuccessful() const
{
    return m_successful;
}
// Stays 0 until a process has ended by itself, so a stopped or unstarted task also gives 0;
// isSuccessful() tells the outcome.
int VyAsyncTask::exitCode() const
{
    return m_exitCode;
}
QString VyAsyncTask::standardOutput() const
{
    return m_stdout;
}
QString VyAsyncTask::standardError() const
{
    return m_stderr;
}
QString VyAsyncTask::failureReason() const
{
    return m_failureReason;
}

// Finished is announced before the result is stored: handlers of this signal still see no success
// and no reason, and should read those at sFinished.
void VyAsyncTask::setState(VyAsyncTaskState p_state)
{
    m_state = p_state;
    emit sStateChanged(this, p_state);
}

void VyAsyncTask::onProcessStateChanged(QProcess::ProcessState p_newState)
{
    if (p_newState == QProcess::Starting && m_state == VyAsyncTaskStateLaunching)
        setState(VyAsyncTaskStateStarting);
}

void VyAsyncTask::onProcessStarted()
{
    if (m_state == VyAsyncTaskStateFinished)
        return;
    setState(VyAsyncTaskStateRunning);
    // Output that arrived before the start was announced waits in the
    // process's buffers; a program that then stays silent would never
    // trigger another notification for it.
    if (m_state == VyAsyncTaskStateRunning)
        readChannel(QProcess::StandardOutput);
    // Checked again because the parser, called during the first read, may have stopped the task.
    if (m_state == VyAsyncTaskStateRunning)
        readChannel(QProcess::StandardError);
}

void VyAsyncTask::onProcessErrorOccured(QProcess::ProcessError p_error)
{
    m_errorSeen = true;
    m_errorText.clear();
    m_errorText = processErrorText(p_error);
    // A program that never started has no exit to report, so the task ends here. Other errors are
    // only noted and weighed in onProcessFinished().
    if (p_error == QProcess::FailedToStart && m_state != VyAsyncTaskStateFinished) {
        setState(VyAsyncTaskStateFinished);
        finish(false, m_errorText, false);
    }
}

void VyAsyncTask::onProcessFinished(int p_exitCode, QProcess::ExitStatus p_exitStatus)
{
    if (m_state == VyAsyncTaskStateFinished || !m_process)
        return;
    // Whatever the program wrote last is still in the buffers.
    readChannel(QProcess::StandardOutput);
    readChannel(QProcess::StandardError);
    if (m_state == VyAsyncTaskStateFinished || !m_process)
        return; // stopped from inside the parser

    m_exitCode = p_exitCode;
    setState(VyAsyncTaskStateFinished);

    bool success = false;
    QString reason;
    // The order sets the priority: a crash outranks a noted error, and a noted error outranks the
    // exit code, so a read error fails the task even with code 0.
    if (p_exitStatus == QProcess::CrashExit) {
        m_crashed = true;
        reason = tr("Error: Task crashed unexpectedly.");
    } else if (m_errorSeen) {
        reason = m_errorText;
    } else if (p_exitCode == 0 || m_acceptedExitCodes.contains(p_exitCode)
               || (m_acceptNonNegative && p_exitCode >= 0)) {
        success = true;
    } else {
        reason = QStringLiteral("%1: %2").arg(tr("Error: Task exited with exit code")).arg(p_exitCode);
    }
    finish(success, reason, false);
}

void VyAsyncTask::finish(bool p_success, const QString &p_reason, bool p_wasStopped)
{
    m_successful = p_success;
    m_failureReason = p_reason;
    if (p_success)
        m_progress = 1.0;
    // Deferred, because this usually runs inside a signal of the process that is to be released.
    if (m_process)
        scheduleRelease();
    emit sFinished(this, p_success, p_reason, p_wasStopped);
}

// Output that comes before Running is left in the process; onProcessStarted() fetches it.
void VyAsyncTask::onProcessStdout()
{
    if (m_state == VyAsyncTaskStateRunning)
        readChannel(QProcess::StandardOutput);
}

void VyAsyncTask::onProcessStderr()
{
    if (m_state == VyAsyncTaskStateRunning)
        readChannel(QProcess::StandardError);
}

void VyAsyncTask::readChannel(QProcess::ProcessChannel p_channel)
{
    if (!m_process)
        return;
    const bool isStdout = p_channel == QProcess::StandardOutput;
    const QByteArray bytes = isStdout ? m_process->readAllStandardOutput() : m_process->readAllStandardError();
    if (bytes.isEmpty())
        return;
    // The decoder keeps an incomplete multi-byte character for the next read.
    const QString text = (isStdout ? m_stdoutDecoder : m_stderrDecoder)->toUnicode(bytes);
    // Happens when the bytes hold only part of a character, such as the first byte of a two-byte
    // one; the next read completes it.
    if (text.isEmpty())
        return;
    QString &collected = isStdout ? m_stdout : m_stderr;
    appendCapped(collected, text);
    // Once the cap has cut the front, positions in the collected text shift, so a parser must not
    // keep offsets into it between calls.
    if (m_parser) {
        // The parser may re-enter the event loop; keep copies of what it gets.
        const QString all = collected;
        if (isStdout)
            m_parser->processOutput(this, all, text);
        else
            m_parser->processErrorOutput(this, all, text);
    }
}

void VyAsyncTask::onProgressImplProgressMade(double p_progress)
{
    m_progress = p_progress;
    emit sProgressMade(this, p_progress);
}

// The zero interval lets the current signal emission return to the event loop before the release.
// Repeated calls share the one pending timer.
void VyAsyncTask::scheduleRelease()
{
    if (m_releaseTimer)
        return;
    m_releaseTimer = new QTimer(this);
    m_releaseTimer->setInterval(0);
    m_releaseTimer->setSingleShot(true);
    connect(m_releaseTimer, &QTimer::timeout, this, &VyAsyncTask::releaseProcess);
    m_releaseTimer->start();
}

// Can be called repeatedly: each pointer is cleared as its object is let go, so a second call
// finds nothing to do.
void VyAsyncTask::releaseProcess()
{
    // Objects are handed to deleteLater: this may run inside one of their own
    // signal emissions, reached through a nested event loop.
    if (m_releaseTimer) {
        m_releaseTimer->stop();
        disconnect(m_releaseTimer, nullptr, this, nullptr);
        m_releaseTimer->deleteLater();
        m_releaseTimer = nullptr;
    }
    if (m_parser) {
        disconnect(m_parser, nullptr, this, nullptr);
        m_parser->deleteLater();
        m_parser = nullptr;
    }
    if (m_process) {
        VyChildProcess *process = m_process;
        m_process = nullptr;
        // Cut off before the kill, since waiting for the process may emit its signals and they
        // must not re-enter this task.
        disconnect(process, nullptr, this, nullptr);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(KillWaitMs);
        }
        process->deleteLater();
    }
}

QString VyAsyncTask::findOutsideProgram(const QString &p_name)
{
    return findOutsideProgram(p_name, QCoreApplication::applicationDirPath(), qgetenv("PATH"));
}

QString VyAsyncTask::findOutsideProgram(const QString &p_name, const QString &p_programDir,
                                        const QByteArray &p_pathVariable)
{
    // A slash would let the name point outside the folders being searched.
    if (p_name.isEmpty() || p_name.contains(QLatin1Char('/')))
        return QString();
    auto executableIn = [&p_name](const QString &p_dir) -> QString {
        // Only absolute folders: a relative one would name the working folder.
        if (p_dir.isEmpty() || !QDir::isAbsolutePath(p_dir))
            return QString();
        const QFileInfo info(QDir(p_dir).filePath(p_name));
        // Folders often carry the execute permission as well, hence the test for a plain file.
        if (info.isFile() && info.isExecutable())
            return QDir::cleanPath(info.absoluteFilePath());
        return QString();
    };
    if (!p_programDir.isEmpty()) {
        // For the name "qpdf" and the folder /opt/app this tries /opt/app/tools/qpdf/qpdf, ahead
        // of PATH.
        const QString found = executableIn(QDir(p_programDir).filePath(QStringLiteral("tools/") + p_name));
        if (!found.isEmpty())
            return found;
    }
    // Empty entries, as in "/bin::/usr/bin", come through the split and are turned down by
    // executableIn(). The first match in PATH order wins.
    const QStringList dirs = QString::fromLocal8Bit(p_pathVariable).split(QLatin1Char(':'));
    for (const QString &dir : dirs) {
        const QString found = executableIn(dir);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

QString VyAsyncTask::missingDependencyText(const QString &p_lead, int p_number)
{
    return tr("%1 Missing dependency. (%2)").arg(p_lead).arg(p_number);
}
