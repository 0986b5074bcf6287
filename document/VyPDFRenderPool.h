#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The bounded pool that draws recorded pages: one worker per core, shared
// by every view and the print job. Submitted tasks run newest first, so a
// page the user went to is drawn before the ones asked for earlier.
// Workers never hold the engine lock while they draw. The workers are
// standard threads under standard mutexes, which ThreadSanitizer follows
// (it cannot see into Qt's own thread pool and mutexes).
//
// A task goes to the worker that became idle last. While fewer tasks come
// than there are workers (a view drawing one page and the next), the same
// few workers take them all and the others stay asleep: only those few
// threads fill their allocator arenas, glyph caches and FreeType faces,
// which glibc and the engine keep per thread.
class VyPDFRenderPool
{
public:
    static VyPDFRenderPool *instance();
    ~VyPDFRenderPool();

    int workerCount() const { return m_workerCount; }
    // Runs p_task on a worker, before every task submitted earlier that has
    // not started yet.
    void submit(std::function<void()> p_task);
    // Calls p_band(i) for every i in [0, p_count), on the calling thread and
    // on the workers that are free, and returns when all have ended. The
    // caller draws every band no worker has taken, so it never waits for a
    // worker that has not started (no deadlock when the pool is full).
    void forEachBand(int p_count, const std::function<void(int)> &p_band);
    // Runs p_each once on every worker started now, for what each thread
    // keeps of its own: an idle worker at once, a busy one after its task
    // and before its next. Then p_done runs once, on the worker that ran
    // p_each last (on the calling thread, before returning, when no worker
    // runs). Returns at once; workers run the calls in the order given.
    void onEachWorker(std::function<void()> p_each, std::function<void()> p_done);
    // Runs the tasks left and ends the workers (joined here); the next
    // submit starts them again. Called before the application object goes:
    // workers that posted results to the GUI thread carry Qt's data of an
    // adopted thread, which must end while Qt is still whole, never in the
    // destruction of statics at exit.
    void endWorkers();

private:
    struct Worker
    {
        std::thread thread;
        std::condition_variable wake; // handed a task or a call of onEachWorker
        bool woken = false; // set (under m_mutex) by whoever took it off m_idle
        unsigned long callsSeen = 0; // calls of onEachWorker it has run (or that came before it started)
    };
    struct EachWorkerCall
    {
        std::function<void()> each;
        std::function<void()> done;
        int workersLeft = 0;
    };

    VyPDFRenderPool();
    void work(Worker &p_worker);
    // Runs the calls of onEachWorker p_worker has not run yet; under m_mutex
    // (held by p_locker), let go while each runs.
    void runEachWorkerCalls(Worker &p_worker, std::unique_lock<std::mutex> &p_locker);
    // Starts the workers unless they run or end; under m_mutex.
    void startWorkers();

    int m_workerCount = 1;
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_tasks; // newest last
    std::vector<std::unique_ptr<Worker>> m_workers; // started with the first task after none ran
    std::vector<Worker *> m_idle; // waiting workers, the one that went idle last at the back
    int m_running = 0; // worker threads that have not left work()
    int m_ending = 0; // calls of endWorkers under way
    std::deque<std::shared_ptr<EachWorkerCall>> m_calls; // calls of onEachWorker not run by every worker yet
    unsigned long m_callsRetired = 0; // calls of onEachWorker run by every worker and gone from m_calls
    // Calls of onEachWorker made while workers ran; under m_mutex.
    unsigned long callsIssued() const { return m_callsRetired + m_calls.size(); }
};
