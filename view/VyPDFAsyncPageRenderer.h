#pragma once

#include <fpdfview.h>

#include <QAtomicInt>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSharedPointer>
#include <QThread>

#include <condition_variable>
#include <mutex>

class VyPDFCancelToken;
class VyPDFDisplayList;
class VyPDFDocument;
class VyPDFAsyncPageRenderThread;

// Renders page parts for an asynchronous view renderer. The GUI thread
// queues jobs; its own worker thread records each job's page (a display
// list, briefly, holding the engine lock shared, so that the workers of
// other views record at once) and hands the drawing to the render pool,
// where the pages of a view are drawn at once on every core, newest first,
// large ones in bands. Results come back through a queued call, are drawn
// by the view renderer and kept in a small cache that stands in for pages
// while a new render is under way. A new group of jobs cancels the
// drawings of the old one (pages scrolled away) at their next drawing
// operation; drawings of an old group that have not started yet are
// skipped.
//
// The queue, the cache and the stop flag live in a state object shared with
// the worker and the pool tasks, so stop() never waits for them: it marks
// the state stopped and returns, and they drop what they have and end on
// their own (the worker finishes at most the engine call it is in). Neither
// holds the queue mutex while it works on the document.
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
        // Taken by the worker (recorded, and drawing or drawn).
        bool started = false;
        // Its result reached the GUI thread.
        bool handled = false;
        // The whole page drawn ahead, before it is shown: never painted,
        // and kept in the cache with the list it was drawn from (list). A
        // later job for a part of the page at the same scale takes that
        // part of the image when its own recording draws the same.
        bool readAhead = false;
        QSharedPointer<VyPDFDisplayList> list;
        // When the job went through each stage (VyPDFAsyncPageRenderer::now(),
        // 0: not reached), for the benchmarks: queued, taken by the worker,
        // recorded, drawing started on the pool, finished (drawn, or taken
        // from the cache or from the page drawn ahead).
        struct Times
        {
            qint64 queued = 0, taken = 0, recorded = 0, drawing = 0, finished = 0;
        } times;
    };

    // What the worker, the pool tasks and the GUI thread share; guarded by
    // mutex (standard ones: ThreadSanitizer sees into them, not into Qt's).
    struct State
    {
        ~State();
        std::mutex mutex;
        std::condition_variable waitCondition; // jobs arrived, or stop
        QList<RenderJob *> jobs;
        QList<RenderJob *> cache;
        quint64 currentJobGroupId = 0;
        QAtomicInt stopRequested {0};
        VyPDFDocument *document = nullptr;
        // Gets the results (a queued call); not called once stopped.
        VyPDFAsyncPageRenderer *receiver = nullptr;
        // The renders under way and their groups: a new group, or a stop,
        // cancels those of other groups, since nobody needs their results.
        QList<QPair<VyPDFCancelToken *, quint64>> running;
        void cancelRunning(bool p_all);
    };

    explicit VyPDFAsyncPageRenderer(VyPDFDocument *document);
    ~VyPDFAsyncPageRenderer() override;

    void queueJobs(const QList<RenderJob *> &newJobs, bool newGroup);
    void clearCache();
    void stop();

    // The view renderer reads cache() only while it holds mutex().
    std::mutex &mutex() const { return m_state->mutex; }
    const QList<RenderJob *> &cache() const { return m_state->cache; }
    const QList<RenderJob *> &jobs() const { return m_state->jobs; }
    quint64 currentJobGroupId() const { return m_state->currentJobGroupId; }
    VyPDFAsyncPageRenderThread *thread() const { return m_thread; }
    VyPDFDocument *document() const { return m_state->document; }

    static quint64 nextJobId();
    // A monotonic clock in nanoseconds, the same on every thread.
    static qint64 now();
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

    // Waits until the thread has ended, also QThread's own end after run()
    // (isFinished() is true while the thread still emits finished()).
    void waitForEnd();

protected:
    void run() override;

private:
    bool stopping() const;
    QImage cachedImage(const VyPDFAsyncPageRenderer::RenderJob &job);
    // The job's part of the whole page drawn ahead from a list that draws
    // the same as list; null when there is none.
    QImage drawnAhead(const VyPDFAsyncPageRenderer::RenderJob &job, const VyPDFDisplayList &list);
    // Records the job's page and hands its drawing to the render pool.
    void startRender(VyPDFAsyncPageRenderer::RenderJob job);

    QSharedPointer<VyPDFAsyncPageRenderer::State> m_state;
};
