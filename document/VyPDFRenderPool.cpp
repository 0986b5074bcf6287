#include "VyPDFRenderPool.h"

#include <QMutexLocker>
#include <QWaitCondition>

#include <atomic>
#include <memory>

VyPDFRenderPool *VyPDFRenderPool::instance()
{
    static VyPDFRenderPool pool;
    return &pool;
}

VyPDFRenderPool::VyPDFRenderPool()
{
    m_pool.setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
    m_pool.setExpiryTimeout(30000);
}

int VyPDFRenderPool::workerCount() const
{
    return m_pool.maxThreadCount();
}

void VyPDFRenderPool::submit(std::function<void()> p_task)
{
    {
        QMutexLocker locker(&m_mutex);
        m_tasks.push_back(std::move(p_task));
    }
    // One runner per task; each takes the newest task waiting when it starts.
    m_pool.start([this] { runNewest(); });
}

void VyPDFRenderPool::runNewest()
{
    std::function<void()> task;
    {
        QMutexLocker locker(&m_mutex);
        if (m_tasks.empty())
            return;
        task = std::move(m_tasks.back());
        m_tasks.pop_back();
    }
    task();
}

void VyPDFRenderPool::forEachBand(int p_count, const std::function<void(int)> &p_band)
{
    if (p_count <= 0)
        return;
    struct Bands
    {
        std::atomic<int> next {0};
        int done = 0;
        QMutex mutex;
        QWaitCondition allDone;
    };
    auto bands = std::make_shared<Bands>();
    const std::function<void(int)> *band = &p_band;
    const int count = p_count;
    // Takes bands until none is left. A helper that starts after the last
    // band was taken touches nothing of the caller's.
    auto work = [bands, band, count] {
        for (int i = bands->next.fetch_add(1); i < count; i = bands->next.fetch_add(1)) {
            (*band)(i);
            QMutexLocker locker(&bands->mutex);
            if (++bands->done == count)
                bands->allDone.wakeAll();
        }
    };
    for (int i = 1; i < qMin(count, workerCount()); ++i)
        submit(work);
    work();
    QMutexLocker locker(&bands->mutex);
    while (bands->done < count)
        bands->allDone.wait(&bands->mutex);
}

void VyPDFRenderPool::waitForDone()
{
    m_pool.waitForDone();
}
