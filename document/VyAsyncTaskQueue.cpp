/*
 * Takes tasks until start(), then keeps up to the limit of them running. The work is done by
 * startWaitingTasks(), which runs at the start, when an own task ends and when an outside
 * dependency ends; it reads the task states afresh, so no running count is kept between calls. The
 * state moves only from NotStarted to Running to Finished, and sAllTasksFinished goes out at that
 * last step, from the final round or from stop().
 */
#include "VyAsyncTaskQueue.h"

#include <QEventLoop>

VyAsyncTaskQueue::VyAsyncTaskQueue(int p_limit) : QObject(nullptr), m_limit(p_limit) { }

VyAsyncTaskQueue::~VyAsyncTaskQueue()
{
    // Cut first, so that a signal sent while a task is deleted does not reach a queue half taken
    // down.
    for (VyAsyncTask *task : qAsConst(m_tasks))
        disconnect(task, nullptr, this, nullptr);
    qDeleteAll(m_tasks);
}

bool VyAsyncTaskQueue::addTask(VyAsyncTask *p_task)
{
    if (!p_task || m_state != NotStarted || m_tasks.contains(p_task))
        return false;
    // Taken before the append, so the index equals the place in the list: 0 for the first task.
    p_task->setIndex(m_tasks.size());
    m_tasks.append(p_task);
    connect(p_task, &VyAsyncTask::sStateChanged, this, &VyAsyncTaskQueue::sTaskStateChanged);
    connect(p_task, &VyAsyncTask::sProgressMade, this, &VyAsyncTaskQueue::sTaskProgressMade);
    connect(p_task, &VyAsyncTask::sFinished, this, &VyAsyncTaskQueue::onTaskFinished);
    return true;
}

int VyAsyncTaskQueue::size() const
{
    return m_tasks.size();
}
VyAsyncTask *VyAsyncTaskQueue::task(int p_index) const
{
    // An index outside the list gives a null pointer.
    return m_tasks.value(p_index);
}
QList<VyAsyncTask *> VyAsyncTaskQueue::tasks() const
{
    return m_tasks;
}
int VyAsyncTaskQueue::state() const
{
    return m_state;
}
int VyAsyncTaskQueue::limit() const
{
    return m_limit;
}

int VyAsyncTaskQueue::finishedCount() const
{
    int count = 0;
    for (const VyAsyncTask *task : m_tasks) {
        if (task->state() == VyAsyncTaskStateFinished)
            ++count;
    }
    return count;
}

void VyAsyncTaskQueue::start()
{
    if (m_state != NotStarted)
        return;
    m_state = Running;
    // A dependency run outside this queue must wake the queue when it ends.
    for (const VyAsyncTask *task : qAsConst(m_tasks)) {
        const QList<VyAsyncTask *> dependencies = task->dependencies();
        // Several tasks may share an outside dependency; the unique connection keeps it to one
        // wake-up.
        for (VyAsyncTask *dependency : dependencies) {
            if (!m_tasks.contains(dependency))
                connect(dependency, &VyAsyncTask::sFinished, this, &VyAsyncTaskQueue::startWaitingTasks,
                        Qt::UniqueConnection);
        }
    }
    startWaitingTasks();
}

void VyAsyncTaskQueue::stop()
{
    if (m_state != Running)
        return;
    // Set before the tasks are stopped: their ends come back through onTaskFinished() and must not
    // start others.
    m_state = Finished;
    m_stopped = true;
    const QList<VyAsyncTask *> tasks = m_tasks;
    for (VyAsyncTask *task : tasks)
        task->stop();
    emit sAllTasksFinished(true);
}

void VyAsyncTaskQueue::waitForAllFinished()
{
    if (m_state == NotStarted)
        start();
    // start() may already have ended everything, as with an empty queue; the loop would then wait
    // for a signal that has passed.
    if (m_state != Running)
        return;
    QEventLoop loop;
    connect(this, &VyAsyncTaskQueue::sAllTasksFinished, &loop, &QEventLoop::quit);
    loop.exec();
}

void VyAsyncTaskQueue::onTaskFinished(const VyAsyncTask *p_task, bool p_success, const QString &p_reason,
                                      bool p_wasStopped)
{
    emit sTaskFinished(p_task, p_success, p_reason, p_wasStopped);
    // A task stopped on its own (not by stopping the queue) still frees its
    // place, so the queue goes on.
    if (!m_stopped)
        startWaitingTasks();
}

void VyAsyncTaskQueue::startWaitingTasks()
{
    if (m_state != Running)
        return;
    // Tasks may end inside start() (a program that cannot start, a failed
    // dependency); their end calls back in here. Such calls only ask the
    // outer call for one more round.
    if (m_inStartWaiting) {
        m_startAgain = true;
        return;
    }
    m_inStartWaiting = true;
    // With a limit of 1 and a first task that ends inside start(), the place is used up for this
    // round and the second task is passed over. The nested call sets m_startAgain, and the next
    // round counts 0 running and starts the second.
    do {
        m_startAgain = false;
        int running = 0;
        bool allFinished = true;
        for (const VyAsyncTask *task : qAsConst(m_tasks)) {
            const VyAsyncTaskState state = task->state();
            if (state != VyAsyncTaskStateWaiting && state != VyAsyncTaskStateFinished)
                ++running;
            if (state != VyAsyncTaskStateFinished)
                allFinished = false;
        }
        int freePlaces = m_limit - running;
        const QList<VyAsyncTask *> tasks = m_tasks;
        for (VyAsyncTask *task : tasks) {
            if (m_state != Running)
                break;
            if (task->state() != VyAsyncTaskStateWaiting)
                continue;
            if (task->dependencyFailed()) {
                task->start(); // ends it at once as failed, using no place
                continue;
            }
            if (!task->dependenciesSucceeded())
                continue;
            // Goes on instead of leaving the loop: a later task with a failed dependency needs no
            // place and can still be ended.
            if (freePlaces <= 0)
                continue;
            --freePlaces;
            task->start();
        }
        if (allFinished && m_state == Running) {
            m_state = Finished;
            emit sAllTasksFinished(m_stopped);
            break;
        }
    } while (m_startAgain && m_state == Running);
    m_inStartWaiting = false;
}
