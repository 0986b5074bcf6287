#include "VyPDFAsyncPageRenderer.h"
#include "VyViewTestPdf.h"

#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"

#include <fpdf_pageobj.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using RenderJob = VyPDFAsyncPageRenderer::RenderJob;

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

    bool allJobsDone(VyPDFAsyncPageRenderer &renderer)
    {
        const std::lock_guard<std::mutex> locker(renderer.mutex());
        return renderer.jobs().isEmpty();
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
        renderer.queueJobs({}, true);
        QCOMPARE(renderer.currentJobGroupId(), group);
        QVERIFY(renderer.jobs().isEmpty());
    }

    void newFullRenderDropsTheOldGroup()
    {
        VyPDFDocument document(m_path, QString(), nullptr);
        VyPDFAsyncPageRenderer renderer(&document);
        QSignalSpy finished(&renderer, &VyPDFAsyncPageRenderer::sRenderJobFinished);
        EngineHold hold;
        queue(renderer, {makeJob(0), makeJob(1)}, true);
        const quint64 first = renderer.currentJobGroupId();
        queue(renderer, {makeJob(2)}, true);
        const quint64 second = renderer.currentJobGroupId();
        QVERIFY(second != first);
        {
            const std::lock_guard<std::mutex> locker(renderer.mutex());
            QCOMPARE(renderer.jobs().size(), 1);
            QCOMPARE(renderer.jobs().first()->jobGroupId, second);
        }
        hold.release();
        QTRY_VERIFY(allJobsDone(renderer));
        // A job of the first group that was under way is finished but ignored.
        QCOMPARE(finished.size(), 1);
        const RenderJob job = finished.first().first().value<RenderJob>();
        QCOMPARE(job.pageNr, 2);
        QVERIFY(job.done && job.valid);
        QVERIFY(!job.image.isNull());
        const std::lock_guard<std::mutex> locker(renderer.mutex());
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
        QTest::newRow("zoom equal at five decimals") << true << 1.000001 << 0 << full << true;
        QTest::newRow("zoom differs at five decimals") << true << 1.00001 << 0 << full << false;
        QTest::newRow("cache not allowed") << false << 1.0 << 0 << full << false;
        QTest::newRow("other rotation") << true << 1.0 << 1 << full << false;
        QTest::newRow("other page part") << true << 1.0 << 0 << QRectF(0, 0, 1, 0.5) << false;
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
        QTRY_VERIFY(allJobsDone(renderer));

        // While rendering is blocked only a cached image makes a job valid.
        VyPDFRenderBlocker blocker;
        RenderJob *again = makeJob(0, zoom, true, useCache);
        again->rotation = rotation;
        again->pageRect = pageRect;
        queue(renderer, {again}, true);
        QTRY_COMPARE(finished.size(), 2);
        const RenderJob job = finished.last().first().value<RenderJob>();
        QCOMPARE(job.valid, reused);
    }

    void drawnAheadServesALaterJobOnlyWhileThePageIsUnchanged()
    {
        VyPDFDocument document(m_path, QString(), nullptr);
        VyPDFAsyncPageRenderer renderer(&document);
        QSignalSpy finished(&renderer, &VyPDFAsyncPageRenderer::sRenderJobFinished);
        const auto drawAhead = [&] {
            RenderJob *ahead = makeJob(1, 1.0, true, false);
            ahead->readAhead = true;
            queue(renderer, {makeJob(0), ahead}, true);
            QTRY_VERIFY(allJobsDone(renderer));
        };
        const auto part = [&]() -> QImage {
            RenderJob *job = makeJob(1);
            job->clip = true;
            job->clipRect = QRectF(10, 20, 30, 40);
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
            if (job.readAhead)
                whole = job.image;
        }
        QVERIFY(!whole.isNull());
        QCOMPARE(part(), whole.copy(10, 20, 30, 40));

        // Edited after it was drawn ahead: the part shows the edit.
        drawAhead();
        {
            VyPDFEngineLocker locker;
            const QSharedPointer<VyPDFPage> page = document.page(1, true).toStrongRef();
            FPDF_PAGEOBJECT rect = FPDFPageObj_CreateNewRect(0, 0, 1000, 1000);
            FPDFPageObj_SetFillColor(rect, 255, 0, 0, 255);
            FPDFPath_SetDrawMode(rect, FPDF_FILLMODE_WINDING, 0);
            FPDFPage_InsertObject(page->handle(), rect, 0);
            QVERIFY(FPDFPage_GenerateContent(page->handle(), 1));
        }
        const QImage edited = part();
        QCOMPARE(edited.size(), QSize(30, 40));
        QCOMPARE(edited.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(edited.pixel(29, 39), qRgb(255, 0, 0));
    }

    void stopWithAnEmptyQueueEndsAtOnce()
    {
        VyPDFDocument document(m_path, QString(), nullptr);
        VyPDFAsyncPageRenderer renderer(&document);
        QPointer<QThread> thread = renderer.thread();
        QVERIFY(thread);
        QElapsedTimer timer;
        timer.start();
        renderer.stop();
        QVERIFY(timer.elapsed() < 1000);
        QVERIFY(!renderer.thread());
        QTRY_VERIFY(thread.isNull());
    }

    void stopWhileTheWorkerWaitsForTheEngineReturnsAtOnce()
    {
        VyPDFDocument document(m_path, QString(), nullptr);
        auto *renderer = new VyPDFAsyncPageRenderer(&document);
        QSignalSpy finished(renderer, &VyPDFAsyncPageRenderer::sRenderJobFinished);
        QPointer<QThread> thread = renderer->thread();
        EngineHold hold;
        queue(*renderer, {makeJob(0), makeJob(1)}, true);
        QElapsedTimer timer;
        timer.start();
        delete renderer; // stops the worker and frees the queue
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        hold.release();
        // The worker drops what it has and ends on its own (a sanitizer
        // build on a busy machine may take a while to get there).
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 20000);
        QCOMPARE(finished.size(), 0);
    }
};

QTEST_MAIN(TstVyPDFAsyncPageRenderer)
#include "tst_vypdfasyncpagerenderer.moc"
