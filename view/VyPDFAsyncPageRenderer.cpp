#include "VyPDFAsyncPageRenderer.h"

#include "VyPDFViewEnv.h"

#include "VyPDFCancelToken.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"

#include <QCoreApplication>
#include <QPointer>
#include <cmath>

namespace {

// Ids are drawn only in the GUI thread.
quint64 s_jobCounter = 0;
quint64 s_jobGroupCounter = 0;

// Threads whose renderer has gone while they were still finishing an engine
// call. They end on their own; at program exit we wait for the rest.
QList<QPointer<QThread>> &detachedThreads()
{
    static QList<QPointer<QThread>> threads;
    return threads;
}

void waitForDetachedThreads()
{
    for (const QPointer<QThread> &thread : detachedThreads()) {
        if (thread) {
            thread->wait();
            delete thread.data();
        }
    }
    detachedThreads().clear();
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
        qAddPostRoutine(waitForDetachedThreads);
        return true;
    }();
    Q_UNUSED(registered);
    vyViewDpiScale(); // fixed once, in the GUI thread, before the worker reads it

    m_state->document = document;
    m_state->currentJobGroupId = nextJobGroupId();
    m_thread = new VyPDFAsyncPageRenderThread(m_state);
    connect(m_thread, &QThread::finished, this, &VyPDFAsyncPageRenderer::onRenderThreadFinished);
    connect(m_thread, &VyPDFAsyncPageRenderThread::sJobFinished, this, &VyPDFAsyncPageRenderer::onRenderJobFinished,
            Qt::QueuedConnection);
    m_thread->start(QThread::InheritPriority);
}

VyPDFAsyncPageRenderer::~VyPDFAsyncPageRenderer()
{
    stop();
}

void VyPDFAsyncPageRenderer::queueJobs(const QList<RenderJob *> &newJobs, bool newGroup)
{
    {
        QMutexLocker locker(&m_state->mutex);
        if (newJobs.isEmpty())
            return;
        const int before = m_state->jobs.size();
        for (RenderJob *job : newJobs)
            m_state->jobs.append(new RenderJob(*job));
        if (newGroup)
            m_state->currentJobGroupId = nextJobGroupId();
        if (m_state->running && m_state->runningGroupId != m_state->currentJobGroupId)
            m_state->running->cancel();
        for (int i = before; i < m_state->jobs.size(); ++i)
            m_state->jobs[i]->jobGroupId = m_state->currentJobGroupId;
        for (int i = before - 1; i >= 0; --i) {
            if (m_state->jobs[i]->jobGroupId != m_state->currentJobGroupId)
                delete m_state->jobs.takeAt(i);
        }
    }
    m_state->waitCondition.wakeOne();
}

void VyPDFAsyncPageRenderer::clearCache()
{
    QMutexLocker locker(&m_state->mutex);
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
        QMutexLocker locker(&m_state->mutex);
        m_state->stopRequested.storeRelease(1);
        if (m_state->running)
            m_state->running->cancel();
        qDeleteAll(m_state->jobs);
        m_state->jobs.clear();
        qDeleteAll(m_state->cache);
        m_state->cache.clear();
        m_state->waitCondition.wakeAll();
        m_state->deliveryCondition.wakeAll();
    }
    disconnect(thread, nullptr, this, nullptr);
    // Never wait here: the worker may be inside the engine. It drops its
    // result and ends on its own; the thread object goes when it has. The
    // connection comes before the check, so that a worker ending between
    // the two is not missed (deleting the thread drops its queued deletion).
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished()) {
        delete thread;
        return;
    }
    detachedThreads().removeAll(QPointer<QThread>());
    detachedThreads().append(QPointer<QThread>(thread));
}

void VyPDFAsyncPageRenderer::onRenderThreadFinished()
{
    stop();
}

void VyPDFAsyncPageRenderer::onRenderJobFinished(quint64 p_jobId, quint64 p_jobGroupId)
{
    QMutexLocker locker(&m_state->mutex);
    m_state->lastHandledJobId = p_jobId;
    m_state->lastHandledValid = true;
    m_state->deliveryCondition.wakeAll();

    QList<RenderJob *> &jobs = m_state->jobs;
    QList<RenderJob *> &cache = m_state->cache;
    const quint64 group = m_state->currentJobGroupId;
    if (p_jobGroupId != group || jobs.isEmpty())
        return;

    QList<RenderJob *> newResults;
    bool allDone = true;
    const RenderJob *finished = nullptr;
    for (RenderJob *job : qAsConst(jobs)) {
        if (job->jobGroupId != group)
            continue;
        if (job->storeInCache)
            newResults.append(new RenderJob(*job));
        if (!job->done)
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

bool VyPDFAsyncPageRenderThread::stopping() const
{
    return m_state->stopRequested.loadAcquire() != 0 || isInterruptionRequested();
}

QImage VyPDFAsyncPageRenderThread::cachedImage(const VyPDFAsyncPageRenderer::RenderJob &job)
{
    QMutexLocker locker(&m_state->mutex);
    for (const VyPDFAsyncPageRenderer::RenderJob *cached : qAsConst(m_state->cache)) {
        if (cached->pageNr == job.pageNr && sameZoom(cached->zoom, job.zoom) && cached->rotation == job.rotation
            && sameRect(cached->pageRect, job.pageRect) && cached->done && cached->valid)
            return cached->image;
    }
    return QImage();
}

QImage VyPDFAsyncPageRenderThread::renderCancellable(const VyPDFAsyncPageRenderer::RenderJob &job)
{
    VyPDFCancelToken cancel;
    {
        QMutexLocker locker(&m_state->mutex);
        m_state->running = &cancel;
        m_state->runningGroupId = job.jobGroupId;
        if (job.jobGroupId != m_state->currentJobGroupId || stopping())
            cancel.cancel();
    }
    QImage image = renderJob(job, &cancel);
    QMutexLocker locker(&m_state->mutex);
    m_state->running = nullptr;
    return image;
}

QImage VyPDFAsyncPageRenderThread::renderJob(const VyPDFAsyncPageRenderer::RenderJob &job,
                                             const VyPDFCancelToken *cancel)
{
    // The engine lock is held only while the engine works on the document,
    // never together with the queue mutex. Holding it across the stop check
    // keeps the document alive: its destruction takes the same lock.
    QMutexLocker engine(VyPDFLibrary::instance()->engineLock());
    VyPDFDocument *document = m_state->document;
    if (stopping() || !document)
        return QImage();
    QSharedPointer<VyPDFPage> page = document->page(job.pageNr, true).toStrongRef();
    QThread::yieldCurrentThread();
    if (!page || stopping())
        return QImage();
    return page->render(vyViewDpiScale() * job.zoom, job.rotation, job.clip ? &job.clipRect : nullptr, true, false,
                        false, job.formHandle, cancel);
}

void VyPDFAsyncPageRenderThread::run()
{
    while (!stopping()) {
        m_state->mutex.lock();
        VyPDFAsyncPageRenderer::RenderJob *next = nullptr;
        for (VyPDFAsyncPageRenderer::RenderJob *job : qAsConst(m_state->jobs)) {
            if (!job->done) {
                next = job;
                break;
            }
        }
        if (!next) {
            if (!stopping())
                m_state->waitCondition.wait(&m_state->mutex);
            m_state->mutex.unlock();
            continue;
        }
        const VyPDFAsyncPageRenderer::RenderJob job = *next;
        m_state->mutex.unlock();

        QImage image;
        if (job.useCache)
            image = cachedImage(job);
        if (image.isNull())
            image = renderCancellable(job);
        if (stopping())
            return;

        QMutexLocker locker(&m_state->mutex);
        for (VyPDFAsyncPageRenderer::RenderJob *queued : qAsConst(m_state->jobs)) {
            if (queued->jobId == job.jobId && queued->jobGroupId == job.jobGroupId && !queued->done) {
                queued->image = image;
                queued->done = true;
                queued->valid = !image.isNull();
                break;
            }
        }
        if (stopping())
            return;
        // Deliver and wait until the GUI thread has handled it, so the worker
        // is at most one job ahead; a stop ends the wait at once.
        m_state->lastHandledValid = false;
        emit sJobFinished(job.jobId, job.jobGroupId);
        while (!stopping() && !(m_state->lastHandledValid && m_state->lastHandledJobId == job.jobId))
            m_state->deliveryCondition.wait(&m_state->mutex);
        locker.unlock();
        QThread::yieldCurrentThread();
    }
}
