#include "VyPDFRenderPool.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>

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
    std::vector<std::unique_ptr<Worker>> workers;
    {
        const std::lock_guard<std::mutex> locker(m_mutex);
        ++m_ending;
        workers.swap(m_workers);
        // Every worker wakes and sees the pool ending.
        for (const std::unique_ptr<Worker> &worker : workers)
            worker->wake.notify_one();
    }
    for (const std::unique_ptr<Worker> &worker : workers)
        worker->thread.join();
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
    for (int i = 0; i < m_workerCount; ++i) {
        m_workers.push_back(std::make_unique<Worker>());
        Worker *worker = m_workers.back().get();
        worker->callsSeen = callsIssued();
        ++m_running;
        worker->thread = std::thread([this, worker] { work(*worker); });
    }
}

void VyPDFRenderPool::submit(std::function<void()> p_task)
{
    const std::lock_guard<std::mutex> locker(m_mutex);
    m_tasks.push_back(std::move(p_task));
    startWorkers();
    // A busy worker takes the task when its own ends; else the worker that
    // went idle last, whose memory is still warm.
    if (!m_idle.empty()) {
        Worker *worker = m_idle.back();
        m_idle.pop_back();
        worker->woken = true;
        worker->wake.notify_one();
    }
}

void VyPDFRenderPool::onEachWorker(std::function<void()> p_each, std::function<void()> p_done)
{
    std::unique_lock<std::mutex> locker(m_mutex);
    if (m_running == 0) {
        locker.unlock();
        if (p_done)
            p_done();
        return;
    }
    auto call = std::make_shared<EachWorkerCall>();
    call->each = std::move(p_each);
    call->done = std::move(p_done);
    call->workersLeft = m_running;
    m_calls.push_back(std::move(call));
    for (Worker *worker : m_idle) {
        worker->woken = true;
        worker->wake.notify_one();
    }
    m_idle.clear();
}

void VyPDFRenderPool::runEachWorkerCalls(Worker &p_worker, std::unique_lock<std::mutex> &p_locker)
{
    while (p_worker.callsSeen < callsIssued()) {
        const std::shared_ptr<EachWorkerCall> call = m_calls.at(size_t(p_worker.callsSeen - m_callsRetired));
        ++p_worker.callsSeen;
        p_locker.unlock();
        if (call->each)
            call->each();
        p_locker.lock();
        if (--call->workersLeft > 0)
            continue;
        // Every worker runs the calls in order: the earlier ones are done.
        while (!m_calls.empty() && m_calls.front()->workersLeft == 0) {
            m_calls.pop_front();
            ++m_callsRetired;
        }
        if (call->done) {
            p_locker.unlock();
            call->done();
            p_locker.lock();
        }
    }
}

void VyPDFRenderPool::work(Worker &p_worker)
{
    std::unique_lock<std::mutex> locker(m_mutex);
    for (;;) {
        runEachWorkerCalls(p_worker, locker);
        if (!m_tasks.empty()) {
            std::function<void()> task = std::move(m_tasks.back());
            m_tasks.pop_back();
            locker.unlock();
            task();
            task = nullptr;
            locker.lock();
            continue;
        }
        if (m_ending > 0)
            break; // ending, and nothing left
        m_idle.push_back(&p_worker);
        p_worker.wake.wait(locker, [&] { return p_worker.woken || m_ending > 0; });
        if (!p_worker.woken)
            m_idle.erase(std::find(m_idle.begin(), m_idle.end(), &p_worker));
        p_worker.woken = false;
    }
    --m_running;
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
