/*
 * Tests rendering of PDF pages on a worker thread: grouping and dropping of jobs, reuse of cached
 * images, drawing ahead, several documents at once, page lists that change meanwhile, and
 * stopping. Jobs are built by makeJob(), handed over by queue(), and their results collected by a
 * signal spy, often to be compared with images drawn directly on the test's thread. EngineHold
 * stops the worker at the engine lock so that a queue can be examined before it drains. The queue
 * and cache are shared with the worker, so they are read under the renderer's mutex while it may
 * be busy.
 */
#include "VyPDFAsyncPageRenderer.h"
#include "VyViewTestPdf.h"

#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFViewEnv.h"

#include <fpdf_pageobj.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <optional>
#include <thread>

using RenderJob = VyPDFAsyncPageRenderer::RenderJob;

// Returns a job for a whole page that belongs to the caller until queue() frees it. Further fields
// such as rotation or clip must be set before queueing.
static RenderJob *makeJob(int page, double zoom = 1.0, bool store = true, bool useCache = true)
{
    RenderJob *job = new RenderJob;
    job->pageNr = page;
    job->zoom = zoom;
    job->pageRect = QRectF(0, 0, 1, 1);
    job->targetRect = QRectF(0, 0, 50, 50);
    job->storeInCache = store;
    job->useCache = useCache;
    return job;
}

// Frees the jobs as soon as queueJobs() returns, so the renderer must have taken what it needs by
// then. The pointers passed in are dead afterwards.
static void queue(VyPDFAsyncPageRenderer &renderer, QList<RenderJob *> jobs, bool newGroup)
{
    renderer.queueJobs(jobs, newGroup);
    qDeleteAll(jobs);
}

// Holds the engine lock so that the worker waits inside its next render.
struct EngineHold
{
    EngineHold() { VyPDFLibrary::instance()->engineLock()->lock(); }
    ~EngineHold() { release(); }
    // May be called early and again by the destructor; the flag makes sure the lock is given back
    // just once, also when a failed check leaves the test halfway. It has to run on the thread
    // that took the lock.
    void release()
    {
        if (held)
            VyPDFLibrary::instance()->engineLock()->unlock();
        held = false;
    }
    bool held = true;
};

class TstVyPDFAsyncPageRenderer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;

    // Takes the renderer's mutex itself, so a caller must not hold it. Several tests read their
    // spy right after this turns true and so rely on results being announced before the queue is
    // seen empty.
    bool allJobsDone(VyPDFAsyncPageRenderer &renderer)
    {
        const std::lock_guard<std::mutex> locker(renderer.mutex());
        return renderer.jobs().isEmpty();
    }

    // The page drawn by one thread as the worker draws a job of makeJob().
    static QImage reference(VyPDFDocument &document, int index)
    {
        // The strong reference keeps the page alive while it is drawn. A page that cannot be had
        // gives a null image.
        const QSharedPointer<VyPDFPage> page = document.page(index, true).toStrongRef();
        return page ? page->render(vyViewDpiScale(), 0, nullptr, true, false, false, nullptr) : QImage();
    }

    // The images of the finished jobs of the spy, by page.
    static QMap<int, QImage> results(const QSignalSpy &finished)
    {
        QMap<int, QImage> images;
        for (const QList<QVariant> &arguments : finished) {
            const RenderJob job = arguments.first().value<RenderJob>();
            // A page drawn more than once keeps its latest image, so the size of the map is the
            // number of different pages.
            images.insert(job.pageNr, job.image);
        }
        return images;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(VyPDFLibrary::instance()->initialize());
        m_path = m_dir.filePath(QStringLiteral("three.pdf"));
        QList<VyTestPdfPage> pages;
        for (int i = 0; i < 3; ++i) {
            VyTestPdfPage p;
            p.content = vyTestPageContent(i);
            pages << p;
        }
        QVERIFY(vyWriteTestPdf(m_path, pages));
    }

    void emptyQueueKeepsTheGroup()
    {
        VyPDFDocument document(m_path, QString(), nullptr);
        VyPDFAsyncPageRenderer renderer(&document);
        const quint64 group = renderer.currentJobGroupId();
        // A new group is asked for, but with no jobs the current group must stay in force.
        renderer.queueJobs({}, true);
        QCOMPARE(renderer.currentJobGroupId(), group);
        QVERIFY(renderer.jobs().isEmpty());
    }

    void newFullRenderDropsTheOldGroup()
    {
        VyPDFDocument document(m_path, QString(), nullptr);
        VyPDFAsyncPageRenderer renderer(&document);
        QSignalSpy finished(&renderer, &VyPDFAsyncPageRenderer::sRenderJobFinished);
        // Without the lock held, the first group could be finished before the second is queued,
        // and there would be nothing left to drop.
        EngineHold hold;
        queue(renderer, {makeJob(0), makeJob(1)}, true);
        const quint64 first = renderer.currentJobGroupId();
        queue(renderer, {makeJob(2)}, true);
        const quint64 second = renderer.currentJobGroupId();
        QVERIFY(second != first);
        {
            // The block ends this lock before allJobsDone() takes the same mutex, which cannot be
            // locked twice by one thread.
            const std::lock_guard<std::mutex> locker(renderer.mutex());
            QCOMPARE(renderer.jobs().size(), 1);
            QCOMPARE(renderer.jobs().first()->jobGroupId, second);
        }
        // Has to come before the wait: the worker needs the engine to draw page 2.
        hold.release();
        QTRY_VERIFY(allJobsDone(renderer));
        // A job of the first group that was under way is finished but ignored.
        QCOMPARE(finished.size(), 1);
        const RenderJob job = finished.first().first().value<RenderJob>();
        QCOMPARE(job.pageNr, 2);
        QVERIFY(job.done && job.valid);
        QVERIFY(!job.image.isNull());
        const std::lock_guard<std::mutex> locker(renderer.mutex());
        // Only page 2 is cached; whatever was done for the dropped pages 0 and 1 must not get in.
        QCOMPARE(renderer.cache().size(), 1);
    }

    void partialRenderJoinsTheGroupButNotTheCache()
    {
        VyPDFDocument document(m_path, QString(), nullptr);
        VyPDFAsyncPageRenderer renderer(&document);
        QSignalSpy finished(&renderer, &VyPDFAsyncPageRenderer::sRenderJobFinished);
        {
            EngineHold hold;
            queue(renderer, {makeJob(0), makeJob(1)}, true);
            const quint64 group = renderer.currentJobGroupId();
            // Page 1 is queued a second time, as a job that is not to be stored. Without a new
            // group it joins the two waiting jobs: 2 + 1 = 3 results, but only 2 cached images.
            queue(renderer, {makeJob(1, 1.0, false, false)}, false);
            QCOMPARE(renderer.currentJobGroupId(), group);
            const std::lock_guard<std::mutex> locker(renderer.mutex());
            QCOMPARE(renderer.jobs().size(), 3);
            for (const RenderJob *job : renderer.jobs())
                QCOMPARE(job->jobGroupId, group);
        }
        QTRY_VERIFY(allJobsDone(renderer));
        QCOMPARE(finished.size(), 3);
        const std::lock_guard<std::mutex> locker(renderer.mutex());
        QCOMPARE(renderer.cache().size(), 2);
        for (const RenderJob *cached : renderer.cache())
            QVERIFY(cached->storeInCache);
    }

    void cachedImageReuse_data()
    {
        QTest::addColumn<bool>("useCache");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QRectF>("pageRect");
        QTest::addColumn<bool>("reused");
        const QRectF full(0, 0, 1, 1);
        QTest::newRow("identical request") << true << 1.0 << 0 << full << true;
        // Zoom counts as equal when it agrees to five decimals: 1.000001 becomes 1.00000 and
        // matches 1.0, while 1.00001 in the next row stays different.
        QTest::newRow("zoom equal at five decimals") << true << 1.000001 << 0 << full << true;
        QTest::newRow("zoom differs at five decimals") << true << 1.00001 << 0 << full << false;
        QTest::newRow("cache not allowed") << false << 1.0 << 0 << full << false;
        QTest::newRow("other rotation") << true << 1.0 << 1 << full << false;
        QTest::newRow("other page part") << true << 1.0 << 0 << QRectF(0, 0, 1, 0.5) << false;
        // Even a difference of 1e-13 from zero has to prevent reuse. A relative comparison has no
        // tolerance at zero, as any fraction of zero is zero.
        QTest::newRow("zero only matches zero") << true << 1.0 << 0 << QRectF(1e-13, 0, 1, 1) << false;
    }

    void cachedImageReuse()
    {
        QFETCH(bool, useCache);
        QFETCH(double, zoom);
        QFETCH(int, rotation);
        QFETCH(QRectF, pageRect);
        QFETCH(bool, reused);
        VyPDFDocument document(m_path, QString(), nullptr);
        VyPDFAsyncPageRenderer renderer(&document);
        QSignalSpy finished(&renderer, &VyPDFAsyncPageRenderer::sRenderJobFinished);
        queue(renderer, {makeJob(0)}, true);
        QTRY_COMPARE(finished.size(), 1);
        // The first job must be completely done before rendering is blocked, or its own image
        // might be missing from the cache.
        QTRY_VERIFY(allJobsDone(renderer));

        // While rendering is blocked only a cached image makes a job valid.
        VyPDFRenderBlocker blocker;
        RenderJob *again = makeJob(0, zoom, true, useCache);
        again->rotation = rotation;
        again->pageRect = pageRect;
        // A new group drops waiting jobs but must leave the cache alone, or the identical request
        // could not be served.
        queue(renderer, {again}, true);
        QTRY_COMPARE(finished.size(), 2);
        const RenderJob job = finished.last().first().value<RenderJob>();
        // The job is reported as finished in either case; its valid flag tells whether the cached
        // image could be used.
        QCOMPARE(job.valid, reused);
    }

    void drawnAheadServesALaterJobOnlyWhileThePageIsUnchanged()
    {
        VyPDFDocument document(m_path, QString(), nullptr);
        VyPDFAsyncPageRenderer renderer(&document);
        QSignalSpy finished(&renderer, &VyPDFAsyncPageRenderer::sRenderJobFinished);
        const auto drawAhead = [&] {
            // Drawn ahead for later use: the image is stored, but an existing one is not taken in
            // its place, so the second call draws the page anew.
            RenderJob *ahead = makeJob(1, 1.0, true, false);
            ahead->readAhead = true;
            queue(renderer, {makeJob(0), ahead}, true);
            QTRY_VERIFY(allJobsDone(renderer));
        };
        const auto part = [&]() -> QImage {
            RenderJob *job = makeJob(1);
            job->clip = true;
            job->clipRect = QRectF(10, 20, 30, 40);
            // Remembers the count so that an earlier result is not taken for the new one. The
            // waiting macros return without a value, which this lambda cannot do, so it waits by
            // hand and gives a null image on timeout.
            const int before = finished.size();
            queue(renderer, {job}, true);
            if (!QTest::qWaitFor([&] { return finished.size() > before; }))
                return QImage();
            return finished.last().first().value<RenderJob>().image;
        };
        drawAhead();
        QImage whole;
        for (const QList<QVariant> &arguments : qAsConst(finished)) {
            const RenderJob job = arguments.first().value<RenderJob>();
            // Page 0 is reported as well, so the wanted image is picked by its flag.
            if (job.readAhead)
                whole = job.image;
        }
        QVERIFY(!whole.isNull());
        // The clipped part must equal the same 30 x 40 pixels cut out of the whole page, starting
        // at (10, 20).
        QCOMPARE(part(), whole.copy(10, 20, 30, 40));

        // Edited after it was drawn ahead: the part shows the edit.
        drawAhead();
        {
            // Direct changes through the PDFium handle need the engine lock. The block gives it
            // back before part() runs, since the worker could not draw the page otherwise.
            VyPDFEngineLocker locker;
            const QSharedPointer<VyPDFPage> page = document.page(1, true).toStrongRef();
            FPDF_PAGEOBJECT rect = FPDFPageObj_CreateNewRect(0, 0, 1000, 1000);
            FPDFPageObj_SetFillColor(rect, 255, 0, 0, 255);
            FPDFPath_SetDrawMode(rect, FPDF_FILLMODE_WINDING, 0);
            // The page takes over the rectangle here, so it is not freed separately.
            FPDFPage_InsertObject(page->handle(), rect, 0);
            QVERIFY(FPDFPage_GenerateContent(page->handle(), 1));
        }
        const QImage edited = part();
        QCOMPARE(edited.size(), QSize(30, 40));
        // The first and the last pixel of the 30 x 40 part are both checked, so the edit has to
        // show at opposite corners and not just at one edge.
        QCOMPARE(edited.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(edited.pixel(29, 39), qRgb(255, 0, 0));
    }

    // The workers of two views record while another thread holds the
    // engine lock shared (an exclusive recording would wait for it), and
    // draw the same pixels as one thread, also while a third document is
    // edited on another thread all along.
    void twoDocumentsRecordAtOnceWhileAThirdIsEdited()
    {
        const QString otherPath = m_dir.filePath(QStringLiteral("other.pdf"));
        QList<VyTestPdfPage> pages;
        for (int i = 0; i < 3; ++i) {
            VyTestPdfPage p;
            // The pages are in reverse order and carry an extra blue square, so that an image
            // delivered for the wrong document or page does not pass for the right one.
            p.content = vyTestPageContent(2 - i) + " 0 0 1 rg 150 250 30 30 re f";
            pages << p;
        }
        QVERIFY(vyWriteTestPdf(otherPath, pages));
        VyPDFDocument first(m_path, QString(), nullptr);
        VyPDFDocument second(otherPath, QString(), nullptr);
        VyPDFDocument edited(m_path, QString(), nullptr);
        QList<QImage> expected[2];
        for (int i = 0; i < 3; ++i) {
            expected[0] << reference(first, i);
            expected[1] << reference(second, i);
        }
        // Drawing the references loaded the pages. They are released so that the workers have to
        // load them again themselves, which is part of what runs at once.
        for (int i = 0; i < 3; ++i) {
            first.releasePage(i);
            second.releasePage(i);
        }

        // Both counters are shared with the editing thread and therefore atomic.
        std::atomic<bool> editing {true};
        std::atomic<int> edits {0};
        std::thread editor;
        for (const bool holdShared : {true, false}) {
            VyPDFAsyncPageRenderer firstRenderer(&first), secondRenderer(&second);
            QSignalSpy firstDone(&firstRenderer, &VyPDFAsyncPageRenderer::sRenderJobFinished);
            QSignalSpy secondDone(&secondRenderer, &VyPDFAsyncPageRenderer::sRenderJobFinished);
            {
                // Holds the shared lock in the first round only, and until the end of the block,
                // so that all six jobs must finish while it is held.
                std::optional<VyPDFEngineLocker> shared;
                if (holdShared) {
                    shared.emplace(VyPDFEngineLocker::Shared);
                } else {
                    // Pages inserted, loaded and deleted, with the lock
                    // whole and shared, all along the second round.
                    editor = std::thread([&] {
                        // Goes on until told to stop, but for at least 20 edits, so that fast
                        // rendering does not leave the round almost without any. Each pass brings
                        // the count from 3 to 4 and back to 3.
                        while (editing.load() || edits.load() < 20) {
                            edited.insertNewPage(0, 200, 300);
                            edited.page(2, true);
                            edited.deletePage(0);
                            edits.fetch_add(1);
                        }
                    });
                }
                queue(firstRenderer, {makeJob(0), makeJob(1), makeJob(2)}, true);
                queue(secondRenderer, {makeJob(0), makeJob(1), makeJob(2)}, true);
                QTRY_VERIFY(allJobsDone(firstRenderer) && allJobsDone(secondRenderer));
            }
            // In the first round no thread was started, so there is nothing to join. In the second
            // it must have ended before the page count is read and before the variables it refers
            // to go away.
            if (editor.joinable()) {
                editing.store(false);
                editor.join();
            }
            const QMap<int, QImage> got[2] = {results(firstDone), results(secondDone)};
            for (int d = 0; d < 2; ++d) {
                // Exactly three pages per document: a dropped job would show here before any
                // pixels are compared.
                QCOMPARE(got[d].size(), 3);
                for (int i = 0; i < 3; ++i)
                    QVERIFY2(got[d].value(i) == expected[d].at(i),
                             qPrintable(QStringLiteral("document %1, page %2").arg(d).arg(i)));
            }
        }
        QCOMPARE(edited.pageCount(), 3);
    }

    // Pages inserted and deleted on the document's thread while the worker
    // records: every result shows one whole page, never a mix, and nothing
    // crashes.
    void pageListChangesRacingRecordingsNeverTearAPage()
    {
        VyPDFDocument document(m_path, QString(), nullptr);
        QList<QImage> whole;
        for (int i = 0; i < 3; ++i)
            whole << reference(document, i);
        // Adds the empty page's image to the accepted ones and removes the page again: four images
        // are now allowed, three of the original pages and one of an inserted page.
        QVERIFY(document.insertNewPage(0, 200, 300));
        whole << reference(document, 0);
        QVERIFY(document.deletePage(0));

        VyPDFAsyncPageRenderer renderer(&document);
        QSignalSpy finished(&renderer, &VyPDFAsyncPageRenderer::sRenderJobFinished);
        // Rounds alternate between 3 and 4 pages, so every index used exists. Round 0 inserts at 0
        // and round 1 deletes at 2, which removes the former page 1 and leaves the empty one; the
        // list's content therefore drifts while its length returns to 3.
        for (int round = 0; round < 40; ++round) {
            queue(renderer, {makeJob(0), makeJob(1), makeJob(2)}, true);
            if (round % 2 == 0)
                QVERIFY(document.insertNewPage(round % 3, 200, 300));
            else
                QVERIFY(document.deletePage((round + 1) % 3));
            // Lets results of the round arrive before the next new group replaces the waiting
            // jobs; a group may well be dropped before it is finished.
            QCoreApplication::processEvents();
        }
        QTRY_VERIFY(allJobsDone(renderer));
        QVERIFY(!finished.isEmpty());
        for (const QList<QVariant> &arguments : qAsConst(finished)) {
            const RenderJob job = arguments.first().value<RenderJob>();
            QVERIFY(job.valid);
            // A page number may stand for a different page by the time it is drawn, so the image
            // is looked up among all four and not by its number.
            QVERIFY2(whole.contains(job.image), qPrintable(QStringLiteral("page %1").arg(job.pageNr)));
        }
        QCOMPARE(document.pageCount(), 3);
    }

    void pagesLoadedElsewhereAreAnnouncedOnTheDocumentThread_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QList<int>>("announced");
        // The worker loads page 2; what the document's thread does before
        // the announcement arrives; the indexes announced, in order.
        QTest::newRow("nothing") << QString() << QList<int> {2};
        // The inserted page is announced at index 0, and the page loaded earlier as 2 has moved
        // up, so it must be announced under its new index 3.
        QTest::newRow("page inserted before it") << QStringLiteral("insert") << QList<int> {0, 3};
        // A page released before its announcement is due must not be announced at all.
        QTest::newRow("page released") << QStringLiteral("release") << QList<int> {};
    }

    void pagesLoadedElsewhereAreAnnouncedOnTheDocumentThread()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QList<int>, announced);
        VyPDFDocument document(m_path, QString(), nullptr);
        QList<int> indexes;
        QList<QThread *> threads;
        // The direct connection runs the lambda in whichever thread emits the signal, so the
        // recorded thread is the emitting one. A queued call would always end up on the document's
        // thread and prove nothing.
        connect(
                &document, &VyPDFDocument::sAfterPageLoaded, &document,
                [&](int index) {
                    indexes << index;
                    threads << QThread::currentThread();
                },
                Qt::DirectConnection);

        // Loaded as a view's render worker loads it: on another thread,
        // with the lock shared.
        std::thread([&] { document.page(2, true); }).join();
        QVERIFY(document.isPageLoaded(2));
        // The page is already there, but its announcement still waits for the event loop of the
        // document's thread.
        QVERIFY(indexes.isEmpty());
        const QSharedPointer<VyPDFPage> page = document.page(2, false).toStrongRef();
        QVERIFY(page);
        // Although another thread loaded it, the page object has to belong to the document's
        // thread.
        QCOMPARE(page->thread(), document.thread());
        if (meanwhile == QLatin1String("insert"))
            QVERIFY(document.insertNewPage(0, 200, 300));
        else if (meanwhile == QLatin1String("release"))
            document.releasePage(2);
        // Delivers the waiting announcement, after the insertion or release above has changed what
        // it should say.
        QCoreApplication::processEvents();
        QCOMPARE(indexes, announced);
        for (QThread *thread : qAsConst(threads))
            QCOMPARE(thread, document.thread());
    }

    void stopWithAnEmptyQueueEndsAtOnce()
    {
        VyPDFDocument document(m_path, QString(), nullptr);
        VyPDFAsyncPageRenderer renderer(&document);
        // Becomes null when the thread object is destroyed, which lets the test watch its end
        // after the renderer has let go of it.
        QPointer<QThread> thread = renderer.thread();
        QVERIFY(thread);
        QElapsedTimer timer;
        timer.start();
        renderer.stop();
        QVERIFY(timer.elapsed() < 1000);
        QVERIFY(!renderer.thread());
        // The renderer forgets the thread at once, but the object itself may go later, while
        // events are processed; hence the wait.
        QTRY_VERIFY(thread.isNull());
    }

    void stopWhileTheWorkerWaitsForTheEngineReturnsAtOnce()
    {
        VyPDFDocument document(m_path, QString(), nullptr);
        // Created on the heap so that it can be destroyed while the engine lock is still held by
        // this thread.
        auto *renderer = new VyPDFAsyncPageRenderer(&document);
        QSignalSpy finished(renderer, &VyPDFAsyncPageRenderer::sRenderJobFinished);
        QPointer<QThread> thread = renderer->thread();
        EngineHold hold;
        queue(*renderer, {makeJob(0), makeJob(1)}, true);
        QElapsedTimer timer;
        timer.start();
        // This thread holds the lock the worker needs, so a destructor that waited for the worker
        // to finish drawing would never return.
        delete renderer; // stops the worker and frees the queue
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        // Only now can the worker get past the engine lock, notice that it was stopped and end, so
        // the release must precede the wait.
        hold.release();
        // The worker drops what it has and ends on its own (a sanitizer
        // build on a busy machine may take a while to get there).
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 20000);
        // Neither the job under way nor the queued one may be reported once the renderer is gone.
        QCOMPARE(finished.size(), 0);
    }
};

QTEST_MAIN(TstVyPDFAsyncPageRenderer)
#include "tst_vypdfasyncpagerenderer.moc"
