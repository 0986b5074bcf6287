#pragma once

#include <fpdfview.h>

#include <QAtomicInt>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QRectF>
#include <QSharedPointer>
#include <QThread>
#include <QWaitCondition>

class VyPDFCancelToken;
class VyPDFDocument;
class VyPDFAsyncPageRenderThread;

// Renders page parts for an asynchronous view renderer in its own worker
// thread. The GUI thread queues jobs; results come back through a queued
// signal, are drawn by the view renderer and kept in a small cache that
// stands in for pages while a new render is under way.
//
// The queue, the cache and the stop flag live in a state object shared with
// the worker, so stop() never waits for the worker: it marks the state
// stopped and returns, and the worker drops what it has and ends on its own
// (it finishes at most the engine call it is in). The worker never holds the
// queue mutex while it works on the document.
class VyPDFAsyncPageRenderer : public QObject
{
    Q_OBJECT

public:
    struct RenderJob
    {
        RenderJob();
        quint64 jobId;
        quint64 jobGroupId;
        int pageNr = -1;
        double zoom = 1.0;
        int rotation = 0;
        bool clip = false;
        QRectF clipRect;
        QRectF targetRect;
        QRectF pageRect;
        FPDF_FORMHANDLE formHandle = nullptr;
        bool done = false;
        bool valid = false;
        QImage image;
        bool useCache = true;
        bool storeInCache = true;
    };

    // What the worker and the GUI thread share; guarded by mutex.
    struct State
    {
        ~State();
        QMutex mutex;
        QWaitCondition waitCondition; // jobs arrived, or stop
        QWaitCondition deliveryCondition; // the GUI thread handled a result, or stop
        QList<RenderJob *> jobs;
        QList<RenderJob *> cache;
        quint64 currentJobGroupId = 0;
        quint64 lastHandledJobId = 0;
        bool lastHandledValid = false;
        QAtomicInt stopRequested {0};
        VyPDFDocument *document = nullptr;
        // The render under way and its group: a new group, or a stop,
        // cancels it, since nobody needs its result any more.
        VyPDFCancelToken *running = nullptr;
        quint64 runningGroupId = 0;
    };

    explicit VyPDFAsyncPageRenderer(VyPDFDocument *document);
    ~VyPDFAsyncPageRenderer() override;

    void queueJobs(const QList<RenderJob *> &newJobs, bool newGroup);
    void clearCache();
    void stop();

    // The view renderer reads cache() only while it holds mutex().
    QMutex *mutex() const { return &m_state->mutex; }
    const QList<RenderJob *> &cache() const { return m_state->cache; }
    const QList<RenderJob *> &jobs() const { return m_state->jobs; }
    quint64 currentJobGroupId() const { return m_state->currentJobGroupId; }
    VyPDFAsyncPageRenderThread *thread() const { return m_thread; }
    VyPDFDocument *document() const { return m_state->document; }

    static quint64 nextJobId();
    static quint64 nextJobGroupId();

signals:
    void sRenderJobFinished(VyPDFAsyncPageRenderer::RenderJob p_job);

public slots:
    void onRenderJobFinished(quint64 p_jobId, quint64 p_jobGroupId);
    void onRenderThreadFinished();

private:
    QSharedPointer<State> m_state;
    VyPDFAsyncPageRenderThread *m_thread = nullptr;
};

Q_DECLARE_METATYPE(VyPDFAsyncPageRenderer::RenderJob)

class VyPDFAsyncPageRenderThread : public QThread
{
    Q_OBJECT

public:
    explicit VyPDFAsyncPageRenderThread(QSharedPointer<VyPDFAsyncPageRenderer::State> state);

signals:
    void sJobFinished(quint64 p_jobId, quint64 p_jobGroupId);

protected:
    void run() override;

private:
    bool stopping() const;
    QImage cachedImage(const VyPDFAsyncPageRenderer::RenderJob &job);
    QImage renderJob(const VyPDFAsyncPageRenderer::RenderJob &job, const VyPDFCancelToken *cancel);
    // Renders the job under a cancel token the GUI thread can reach.
    QImage renderCancellable(const VyPDFAsyncPageRenderer::RenderJob &job);

    QSharedPointer<VyPDFAsyncPageRenderer::State> m_state;
};
