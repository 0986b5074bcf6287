#pragma once

#include "VyAsyncTask.h"

#include <QList>
#include <QObject>

// Runs a list of tasks with at most a fixed number of them running at once,
// starting the next waiting task whenever one ends, and forwards every task's
// signals. A task with dependencies is started only after all of them ended
// successfully and fails without running when one of them failed. A queue is
// used for one run and then deleted; it owns its tasks.
class VyAsyncTaskQueue : public QObject
{
    Q_OBJECT

public:
    enum State { NotStarted = 0, Running = 1, Finished = 2 };

    explicit VyAsyncTaskQueue(int p_limit);
    ~VyAsyncTaskQueue() override;

    bool addTask(VyAsyncTask *p_task);
    int size() const;
    int finishedCount() const;
    VyAsyncTask *task(int p_index) const;
    QList<VyAsyncTask *> tasks() const;
    int state() const;
    int limit() const;

    void start();
    void stop();
    void waitForAllFinished();

signals:
    void sTaskStateChanged(const VyAsyncTask *p_task, VyAsyncTaskState p_state);
    void sTaskProgressMade(const VyAsyncTask *p_task, double p_progress);
    void sTaskFinished(const VyAsyncTask *p_task, bool p_success, QString p_failureReason, bool p_wasStopped);
    void sAllTasksFinished(bool p_wasStopped);

private:
    void onTaskFinished(const VyAsyncTask *p_task, bool p_success, const QString &p_reason, bool p_wasStopped);

private slots:
    void startWaitingTasks();

private:
    int m_limit;
    QList<VyAsyncTask *> m_tasks;
    State m_state = NotStarted;
    bool m_stopped = false;
    bool m_inStartWaiting = false;
    bool m_startAgain = false;
};
