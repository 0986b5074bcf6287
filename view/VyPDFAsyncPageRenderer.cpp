#include "VyPDFAsyncPageRenderer.h"

#include "VyPDFViewEnv.h"

#include "VyPDFCancelToken.h"
#include "VyPDFDisplayList.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFRenderPool.h"

#include <QCoreApplication>
#include <QPointer>
#include <chrono>
#include <cmath>

namespace {

// Ids are drawn only in the GUI thread.
quint64 s_jobCounter = 0;
quint64 s_jobGroupCounter = 0;

// Threads whose renderer has gone while they were still finishing an engine
// call. They end on their own; at program exit we wait for the rest.
QList<QPointer<VyPDFAsyncPageRenderThread>> &detachedThreads()
{
    static QList<QPointer<VyPDFAsyncPageRenderThread>> threads;
    return threads;
}

void waitForDetachedThreads()
{
    for (const QPointer<VyPDFAsyncPageRenderThread> &thread : detachedThreads()) {
        if (thread) {
            thread->waitForEnd();
            delete thread.data();
        }
    }
    detachedThreads().clear();
    VyPDFRenderPool::instance()->endWorkers();
}

bool sameZoom(double a, double b)
{
    return std::round(a * 100000.0) == std::round(b * 100000.0);
}

// Relative equality; a zero only matches a zero.
bool sameValue(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

bool sameRect(const QRectF &a, const QRectF &b)
{
    return sameValue(a.x(), b.x()) && sameValue(a.y(), b.y()) && sameValue(a.width(), b.width())
           && sameValue(a.height(), b.height());
}

} // namespace

VyPDFAsyncPageRenderer::RenderJob::RenderJob() : jobId(VyPDFAsyncPageRenderer::nextJobId()), jobGroupId(jobId) { }

VyPDFAsyncPageRenderer::State::~State()
{
    qDeleteAll(jobs);
    qDeleteAll(cache);
}

void VyPDFAsyncPageRenderer::State::cancelRunning(bool p_all)
{
    for (const auto &render : qAsConst(running))
        if (p_all || render.second != currentJobGroupId)
            render.first->cancel();
}

namespace {

using State = VyPDFAsyncPageRenderer::State;
using RenderJob = VyPDFAsyncPageRenderer::RenderJob;

// Stores a finished job's image and tells the renderer, unless the job's
// group was dropped meanwhile or the renderer stopped.
void finishJob(State &p_state, const RenderJob &p_job, const QImage &p_image,
               const QSharedPointer<VyPDFDisplayList> &p_list = {})
{
    const std::lock_guard<std::mutex> locker(p_state.mutex);
    if (p_state.stopRequested.loadAcquire())
        return;
    for (RenderJob *queued : qAsConst(p_state.jobs)) {
        if (queued->jobId == p_job.jobId && queued->jobGroupId == p_job.jobGroupId && !queued->done) {
            queued->image = p_image;
            queued->list = p_list;
            queued->times = p_job.times;
            queued->times.finished = VyPDFAsyncPageRenderer::now();
            queued->done = true;
            queued->valid = !p_image.isNull();
            // Posted under the mutex: a stop, which the renderer makes
            // before it goes, comes after it, and a call posted to a
            // receiver that has gone is dropped with it.
            VyPDFAsyncPageRenderer *receiver = p_state.receiver;
            const quint64 id = p_job.jobId, group = p_job.jobGroupId;
            QMetaObject::invokeMethod(
                    receiver, [receiver, id, group] { receiver->onRenderJobFinished(id, group); },
                    Qt::QueuedConnection);
            return;
        }
    }
}

} // namespace

qint64 VyPDFAsyncPageRenderer::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

quint64 VyPDFAsyncPageRenderer::nextJobId()
{
    return s_jobCounter++;
}

quint64 VyPDFAsyncPageRenderer::nextJobGroupId()
{
    return s_jobGroupCounter++;
}

VyPDFAsyncPageRenderer::VyPDFAsyncPageRenderer(VyPDFDocument *document) : m_state(new State)
{
    static const bool registered = [] {
        qRegisterMetaType<VyPDFAsyncPageRenderer::RenderJob>("VyPDFAsyncPageRenderer::RenderJob");
        VyPDFRenderPool::instance(); // its post routine then runs after ours
        qAddPostRoutine(waitForDetachedThreads);
        return true;
    }();
    Q_UNUSED(registered);
    vyViewDpiScale(); // fixed once, in the GUI thread, before the worker reads it

    m_state->document = document;
    m_state->receiver = this;
    m_state->currentJobGroupId = nextJobGroupId();
    m_thread = new VyPDFAsyncPageRenderThread(m_state);
    connect(m_thread, &QThread::finished, this, &VyPDFAsyncPageRenderer::onRenderThreadFinished);
    m_thread->start(QThread::InheritPriority);
}

VyPDFAsyncPageRenderer::~VyPDFAsyncPageRenderer()
{
    stop();
}

void VyPDFAsyncPageRenderer::queueJobs(const QList<RenderJob *> &newJobs, bool newGroup)
{
    {
        const std::lock_guard<std::mutex> locker(m_state->mutex);
        if (newJobs.isEmpty())
            return;
        const int before = m_state->jobs.size();
        const qint64 queued = now();
        for (RenderJob *job : newJobs) {
            m_state->jobs.append(new RenderJob(*job));
            m_state->jobs.last()->times.queued = queued;
        }
        if (newGroup)
            m_state->currentJobGroupId = nextJobGroupId();
        m_state->cancelRunning(false);
        for (int i = before; i < m_state->jobs.size(); ++i)
            m_state->jobs[i]->jobGroupId = m_state->currentJobGroupId;
        for (int i = before - 1; i >= 0; --i) {
            if (m_state->jobs[i]->jobGroupId != m_state->currentJobGroupId)
                delete m_state->jobs.takeAt(i);
        }
    }
    m_state->waitCondition.notify_one();
}

void VyPDFAsyncPageRenderer::clearCache()
{
    const std::lock_guard<std::mutex> locker(m_state->mutex);
    qDeleteAll(m_state->cache);
    m_state->cache.clear();
}

void VyPDFAsyncPageRenderer::stop()
{
    if (!m_thread)
        return;
    VyPDFAsyncPageRenderThread *thread = m_thread;
    m_thread = nullptr;
    thread->requestInterruption();
    {
        const std::lock_guard<std::mutex> locker(m_state->mutex);
        m_state->stopRequested.storeRelease(1);
        m_state->cancelRunning(true);
        qDeleteAll(m_state->jobs);
        m_state->jobs.clear();
        qDeleteAll(m_state->cache);
        m_state->cache.clear();
        m_state->waitCondition.notify_all();
    }
    disconnect(thread, nullptr, this, nullptr);
    // Never wait here for a running worker: it may be inside the engine. It
    // drops its result and ends on its own; the thread object goes when it
    // has. A thread counts as finished while it still emits finished() and
    // calls virtual functions of its object: that end is waited for (it runs
    // no engine call any more) before our part of the object goes; ~QThread
    // would only wait after it. The connection comes before the check, so
    // that a worker ending between the two is not missed (deleting the
    // thread drops its queued deletion).
    connect(thread, &QThread::finished, thread, [thread] {
        thread->waitForEnd();
        thread->deleteLater();
    });
    if (thread->isFinished()) {
        thread->waitForEnd();
        delete thread;
        return;
    }
    detachedThreads().removeAll(QPointer<VyPDFAsyncPageRenderThread>());
    detachedThreads().append(QPointer<VyPDFAsyncPageRenderThread>(thread));
}

void VyPDFAsyncPageRenderer::onRenderThreadFinished()
{
    stop();
}

void VyPDFAsyncPageRenderer::onRenderJobFinished(quint64 p_jobId, quint64 p_jobGroupId)
{
    const std::lock_guard<std::mutex> locker(m_state->mutex);
    QList<RenderJob *> &jobs = m_state->jobs;
    QList<RenderJob *> &cache = m_state->cache;
    const quint64 group = m_state->currentJobGroupId;
    if (p_jobGroupId != group || jobs.isEmpty())
        return;

    // Jobs finish on several workers at once: a group is done once the GUI
    // thread has handled every one of its results.
    for (RenderJob *job : qAsConst(jobs))
        if (job->jobGroupId == group && job->jobId == p_jobId && job->done)
            job->handled = true;
    QList<RenderJob *> newResults;
    bool allDone = true;
    const RenderJob *finished = nullptr;
    for (RenderJob *job : qAsConst(jobs)) {
        if (job->jobGroupId != group)
            continue;
        if (job->storeInCache)
            newResults.append(new RenderJob(*job));
        if (!job->handled)
            allDone = false;
        if (job->jobId == p_jobId && job->done) {
            finished = job;
            if (job->storeInCache) {
                RenderJob *slot = nullptr;
                for (RenderJob *cached : qAsConst(cache)) {
                    if (cached->pageNr == job->pageNr && cached->jobGroupId != group) {
                        slot = cached;
                        break;
                    }
                }
                if (slot) {
                    const quint64 keepId = slot->jobId, keepGroup = slot->jobGroupId;
                    *slot = *job;
                    slot->jobId = keepId;
                    slot->jobGroupId = keepGroup;
                } else {
                    RenderJob *copy = new RenderJob(*job);
                    if (!cache.isEmpty())
                        copy->jobGroupId = cache.first()->jobGroupId;
                    cache.append(copy);
                }
            }
        }
    }
    if (allDone && !newResults.isEmpty()) {
        qDeleteAll(cache);
        cache = newResults;
    } else {
        qDeleteAll(newResults);
    }
    if (finished)
        emit sRenderJobFinished(*finished);
    if (allDone) {
        qDeleteAll(jobs);
        jobs.clear();
    }
}

VyPDFAsyncPageRenderThread::VyPDFAsyncPageRenderThread(QSharedPointer<VyPDFAsyncPageRenderer::State> state)
    : m_state(std::move(state))
{ }

void VyPDFAsyncPageRenderThread::waitForEnd()
{
    wait();
    // run() ends under the state mutex: taking it orders everything the
    // thread did before what follows, also for ThreadSanitizer, which does
    // not see QThread::wait's own ordering (it lies in Qt's futex mutex).
    const std::lock_guard<std::mutex> locker(m_state->mutex);
}

bool VyPDFAsyncPageRenderThread::stopping() const
{
    return m_state->stopRequested.loadAcquire() != 0 || isInterruptionRequested();
}

QImage VyPDFAsyncPageRenderThread::cachedImage(const VyPDFAsyncPageRenderer::RenderJob &job)
{
    const std::lock_guard<std::mutex> locker(m_state->mutex);
    for (const VyPDFAsyncPageRenderer::RenderJob *cached : qAsConst(m_state->cache)) {
        if (!cached->readAhead && cached->pageNr == job.pageNr && sameZoom(cached->zoom, job.zoom)
            && cached->rotation == job.rotation && sameRect(cached->pageRect, job.pageRect) && cached->done
            && cached->valid)
            return cached->image;
    }
    return QImage();
}

void VyPDFAsyncPageRenderThread::startRender(VyPDFAsyncPageRenderer::RenderJob job)
{
    // The drawing may outlive this thread (a stop never waits): what it
    // needs is shared with it.
    auto cancel = QSharedPointer<VyPDFCancelToken>::create();
    {
        const std::lock_guard<std::mutex> locker(m_state->mutex);
        m_state->running.append({cancel.data(), job.jobGroupId});
        if (job.jobGroupId != m_state->currentJobGroupId || stopping())
            cancel->cancel();
    }
    const QSharedPointer<State> state = m_state;
    // Takes the render off the list of those under way, on every way out:
    // the list holds the token by its address.
    const auto forget = [state, cancel, group = job.jobGroupId] {
        const std::lock_guard<std::mutex> locker(state->mutex);
        state->running.removeOne({cancel.data(), group});
    };
    const auto done = [state, forget](const RenderJob &p_job, const QImage &p_image,
                                      const QSharedPointer<VyPDFDisplayList> &p_list) {
        forget();
        finishJob(*state, p_job, p_image, p_list);
    };

    // Recorded holding the engine lock shared (whole for a page with a form
    // environment), only for that and never together with the queue mutex:
    // the workers of other views record meanwhile. Holding it across the
    // stop check keeps the document alive: its destruction takes the lock
    // whole.
    QSharedPointer<VyPDFDisplayList> list;
    {
        const VyPDFEngineLocker locker(job.formHandle ? VyPDFEngineLocker::Whole : VyPDFEngineLocker::Shared);
        VyPDFDocument *document = m_state->document;
        if (!stopping() && document) {
            QSharedPointer<VyPDFPage> page = document->page(job.pageNr, true).toStrongRef();
            if (page && !stopping())
                list = page->displayList(true, false, job.formHandle, cancel.data());
        }
    }
    job.times.recorded = VyPDFAsyncPageRenderer::now();
    if (stopping()) {
        forget();
        return;
    }
    if (!list) {
        done(job, QImage(), nullptr);
        return;
    }
    // Drawn ahead already from a list that draws the same: nothing to draw.
    if (job.readAhead || job.useCache) {
        const QImage ahead = drawnAhead(job, *list);
        if (!ahead.isNull()) {
            done(job, ahead, job.readAhead ? list : nullptr);
            return;
        }
    }
    // Drawn on the pool without the engine lock; the list shows the page as
    // it was recorded, whatever edits come meanwhile.
    VyPDFRenderPool::instance()->submit([state, job, list, cancel, done]() mutable {
        job.times.drawing = VyPDFAsyncPageRenderer::now();
        QImage image;
        if (!cancel->isCancelled() && !state->stopRequested.loadAcquire())
            image = list->render(vyViewDpiScale() * job.zoom, job.rotation, job.clip ? &job.clipRect : nullptr, false,
                                 cancel.data());
        done(job, image, job.readAhead ? list : nullptr);
    });
}

QImage VyPDFAsyncPageRenderThread::drawnAhead(const VyPDFAsyncPageRenderer::RenderJob &job,
                                              const VyPDFDisplayList &list)
{
    const std::lock_guard<std::mutex> locker(m_state->mutex);
    for (const VyPDFAsyncPageRenderer::RenderJob *cached : qAsConst(m_state->cache)) {
        const QRect whole(QPoint(0, 0), cached->image.size());
        const QRect part = job.clip ? job.clipRect.toAlignedRect() : whole;
        if (cached->readAhead && cached->done && cached->valid && cached->list && cached->pageNr == job.pageNr
            && sameZoom(cached->zoom, job.zoom) && cached->rotation == job.rotation && whole.contains(part)
            && cached->list->drawsSameAs(list))
            return part == whole ? cached->image : cached->image.copy(part);
    }
    return QImage();
}

void VyPDFAsyncPageRenderThread::run()
{
    while (!stopping()) {
        std::unique_lock<std::mutex> locker(m_state->mutex);
        VyPDFAsyncPageRenderer::RenderJob *next = nullptr;
        for (VyPDFAsyncPageRenderer::RenderJob *job : qAsConst(m_state->jobs)) {
            if (!job->done && !job->started) {
                next = job;
                break;
            }
        }
        if (!next) {
            if (!stopping())
                m_state->waitCondition.wait(locker);
            continue;
        }
        next->started = true;
        next->times.taken = VyPDFAsyncPageRenderer::now();
        const VyPDFAsyncPageRenderer::RenderJob job = *next;
        locker.unlock();

        const QImage cached = job.useCache ? cachedImage(job) : QImage();
        if (!cached.isNull())
            finishJob(*m_state, job, cached);
        else
            startRender(job);
    }
    // The last act of the thread on what it shares (see waitForEnd()).
    const std::lock_guard<std::mutex> locker(m_state->mutex);
}
