/*
 * Runs qpdf jobs through a queue of its own and ties the end of each job to its output file and
 * its row in the tool's list. addTask() stores an entry and queues a task that carries the entry's
 * index; start() connects the queue's signals, and the slots find the entry again through that
 * index. Entries are therefore never removed or reordered during the life of a run.
 */
#include "VyQPDFToolRun.h"

#include "VyAsyncTask.h"
#include "VyAsyncTaskQueue.h"
#include "VyQPDFAsyncTaskProgressImplementation.h"
#include "VyQPDFInvocation.h"
#include "VyQPDFToolSupport.h"

#include <QTreeWidgetItem>

VyQPDFToolRun::VyQPDFToolRun(const QString &p_qpdf, const QString &p_toolName, QObject *p_parent)
    : QObject(p_parent), m_qpdf(p_qpdf), m_toolName(p_toolName), m_queue(new VyAsyncTaskQueue(1))
{
    m_queue->setParent(this);
}

VyQPDFToolRun::~VyQPDFToolRun()
{
    // Disconnected first, so that stopping the queue cannot call slots of an object being
    // destroyed. As onTaskFinished() then no longer runs, the loop below has to discard the
    // outputs of entries that have not ended, including those never started.
    m_queue->disconnect(this);
    if (m_queue->state() == VyAsyncTaskQueue::Running)
        m_queue->stop();
    for (Entry &entry : m_entries) {
        if (!entry.ended)
            entry.output.discard();
    }
}

void VyQPDFToolRun::addTask(QTreeWidgetItem *p_entry, const VyQPDFOutputFile &p_output, const QStringList &p_arguments,
                            bool p_showQueued)
{
    // The size before the append is the index the new entry will get, 0 for the first; entryOf()
    // reads it back from the task.
    VyAsyncTask *task = VyQPDFInvocation::createTask(m_qpdf, p_arguments, m_entries.size(), p_output.progressFileName(),
                                                     m_toolName);
    task->setProgressInterface(new VyQPDFAsyncTaskProgressImplementation());
    task->setAcceptedExitCodes(VyQPDFInvocation::transformAcceptedExitCodes());
    m_entries.append({p_entry, p_output, false});
    m_queue->addTask(task);
    if (p_showQueued)
        VyQPDFToolSupport::setEntryState(p_entry, VyQPDFEntryQueued, 0.0, QString());
}

int VyQPDFToolRun::finishedCount() const
{
    return m_queue->finishedCount();
}

void VyQPDFToolRun::start()
{
    if (m_entries.isEmpty()) {
        emit sFinished();
        return;
    }
    // Each call to start() with entries connects again, so a second call would make every slot run
    // twice per signal.
    connect(m_queue, &VyAsyncTaskQueue::sTaskStateChanged, this, &VyQPDFToolRun::onTaskStateChanged);
    connect(m_queue, &VyAsyncTaskQueue::sTaskProgressMade, this, &VyQPDFToolRun::onTaskProgressMade);
    connect(m_queue, &VyAsyncTaskQueue::sTaskFinished, this, &VyQPDFToolRun::onTaskFinished);
    connect(m_queue, &VyAsyncTaskQueue::sAllTasksFinished, this, &VyQPDFToolRun::sFinished);
    m_queue->start();
}

void VyQPDFToolRun::stop()
{
    if (m_queue->state() == VyAsyncTaskQueue::Running)
        m_queue->stop();
}

// Returns null for a missing task or an index out of range. The pointer leads into m_entries and
// is valid only until the next append.
VyQPDFToolRun::Entry *VyQPDFToolRun::entryOf(const VyAsyncTask *p_task)
{
    const int index = p_task ? p_task->userData().toInt() : -1;
    return index >= 0 && index < m_entries.size() ? &m_entries[index] : nullptr;
}

void VyQPDFToolRun::onTaskStateChanged(const VyAsyncTask *p_task, int p_state)
{
    const Entry *entry = entryOf(p_task);
    if (entry && p_state == VyAsyncTaskStateRunning)
        VyQPDFToolSupport::setEntryState(entry->item, VyQPDFEntryAnalyzing, 0.0,
                                         tr("Please wait, this can take a while for large PDF files."));
}

void VyQPDFToolRun::onTaskProgressMade(const VyAsyncTask *p_task, double p_fraction)
{
    if (const Entry *entry = entryOf(p_task))
        VyQPDFToolSupport::setEntryState(entry->item, VyQPDFEntryProcessing, p_fraction, QString());
}

void VyQPDFToolRun::onTaskFinished(const VyAsyncTask *p_task, bool p_success, const QString &p_message, bool p_stopped)
{
    emit sTaskEnded(m_queue->finishedCount());
    Entry *entry = entryOf(p_task);
    if (!entry)
        return;
    entry->ended = true;
    QString error;
    QString note;
    // complete() runs only for a successful task and can still fail, for example when the output
    // appeared meanwhile. It has then removed the temporary file itself, so discard() is left to
    // failed tasks, and the reason shown is its error, not the task's message.
    bool written = p_success && entry->output.complete(p_task->exitCode(), &error, &note);
    if (!p_success)
        entry->output.discard();
    VyQPDFToolSupport::Outcome outcome =
            VyQPDFToolSupport::taskOutcome(p_task, written, p_success ? error : p_message, p_stopped);
    if (!note.isEmpty())
        outcome.message = outcome.message.isEmpty() ? note : note + QStringLiteral("\n\n") + outcome.message;
    VyQPDFToolSupport::setEntryState(entry->item, outcome.state, 0.0, outcome.message);
    emit sEntryFinished(entry->item, written, entry->output.path());
}
