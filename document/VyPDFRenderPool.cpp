#include "VyPDFRenderPool.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <memory>

VyPDFRenderPool *VyPDFRenderPool::instance()
{
    static VyPDFRenderPool pool;
    return &pool;
}

VyPDFRenderPool::VyPDFRenderPool() : m_workerCount(qMax(1, QThread::idealThreadCount()))
{
    // Post routines run last registered first: users that hand the pool
    // tasks until their own routine make the pool first, so that its
    // routine runs after theirs.
    qAddPostRoutine([] { VyPDFRenderPool::instance()->endWorkers(); });
}

VyPDFRenderPool::~VyPDFRenderPool()
{
    endWorkers();
}

void VyPDFRenderPool::endWorkers()
{
    std::vector<std::thread> workers;
    {
        const std::lock_guard<std::mutex> locker(m_mutex);
        ++m_ending;
        workers.swap(m_workers);
    }
    m_wake.notify_all();
    for (std::thread &worker : workers)
        worker.join();
    const std::lock_guard<std::mutex> locker(m_mutex);
    --m_ending;
    // Tasks handed over while the workers ended run on new ones.
    if (!m_tasks.empty())
        startWorkers();
}

void VyPDFRenderPool::startWorkers()
{
    if (!m_workers.empty() || m_ending > 0)
        return;
    for (int i = 0; i < m_workerCount; ++i)
        m_workers.emplace_back([this] { work(); });
}

void VyPDFRenderPool::submit(std::function<void()> p_task)
{
    {
        const std::lock_guard<std::mutex> locker(m_mutex);
        m_tasks.push_back(std::move(p_task));
        startWorkers();
    }
    m_wake.notify_one();
}

void VyPDFRenderPool::work()
{
    std::unique_lock<std::mutex> locker(m_mutex);
    for (;;) {
        m_wake.wait(locker, [this] { return m_ending > 0 || !m_tasks.empty(); });
        if (m_tasks.empty())
            return; // ending, and nothing left
        std::function<void()> task = std::move(m_tasks.back());
        m_tasks.pop_back();
        locker.unlock();
        task();
        task = nullptr;
        locker.lock();
    }
}

void VyPDFRenderPool::forEachBand(int p_count, const std::function<void(int)> &p_band)
{
    if (p_count <= 0)
        return;
    struct Bands
    {
        std::atomic<int> next {0};
        int done = 0;
        std::mutex mutex;
        std::condition_variable allDone;
    };
    auto bands = std::make_shared<Bands>();
    const std::function<void(int)> *band = &p_band;
    const int count = p_count;
    // Takes bands until none is left. A helper that starts after the last
    // band was taken touches nothing of the caller's.
    auto work = [bands, band, count] {
        for (int i = bands->next.fetch_add(1); i < count; i = bands->next.fetch_add(1)) {
            (*band)(i);
            const std::lock_guard<std::mutex> locker(bands->mutex);
            if (++bands->done == count)
                bands->allDone.notify_all();
        }
    };
    for (int i = 1; i < qMin(count, workerCount()); ++i)
        submit(work);
    work();
    std::unique_lock<std::mutex> locker(bands->mutex);
    bands->allDone.wait(locker, [&] { return bands->done >= count; });
}
