#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The bounded pool that draws recorded pages: one worker per core, shared
// by every view and the print job. Submitted tasks run newest first, so a
// page the user went to is drawn before the ones asked for earlier.
// Workers never hold the engine lock while they draw. The workers are
// standard threads under standard mutexes, which ThreadSanitizer follows
// (it cannot see into Qt's own thread pool and mutexes).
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
    // Runs the tasks left and ends the workers (joined here); the next
    // submit starts them again. Called before the application object goes:
    // workers that posted results to the GUI thread carry Qt's data of an
    // adopted thread, which must end while Qt is still whole, never in the
    // destruction of statics at exit.
    void endWorkers();

private:
    VyPDFRenderPool();
    void work();
    // Starts the workers unless they run or end; under m_mutex.
    void startWorkers();

    int m_workerCount = 1;
    std::mutex m_mutex;
    std::condition_variable m_wake; // a task arrived, or the pool ends
    std::vector<std::function<void()>> m_tasks; // newest last
    std::vector<std::thread> m_workers; // started with the first task after none ran
    int m_ending = 0; // calls of endWorkers under way
};
