// Drawing pages on every core: recorded display lists drawn by the render
// pool, in bands and by one thread give the same pixels; a render racing
// an edit of its page shows one revision whole; a cancel stops a banded
// render within the bands under way. Tasks handed over one at a time stay
// on few workers; a call for every worker runs once on each; closing the
// last document leaves no worker with glyphs or faces of its own, and a
// later document draws the same.
#include "VyPDFCancelToken.h"
#include "VyPDFDisplayList.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFRenderPool.h"

#include "../common/VyTestPdfWriter.h"

#include <fpdf_edit.h>
#include <vypdf_testing.h>

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <map>
#include <set>
#include <thread>

namespace {

// Page 0: shapes, text and a curve. Page 1: 6,000 small rectangles (slow
// to draw). Page 2: one red rectangle over the whole page. Page 3: the
// same with a square annotation.
QByteArray testDocument()
{
    VyTestPdfWriter pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const QByteArray resources = "/Resources << /Font << /F1 " + VyTestPdfWriter::ref(font) + " >> >>";
    QByteArray rich;
    for (int i = 0; i < 40; ++i)
        rich += VyTestPdfWriter::fillRect((i * 37) % 180, (i * 53) % 280, 15, 9, (i % 3) / 2.0, (i % 5) / 4.0, 0.5);
    rich += "0 0 0 RG 1.5 w 10 10 m 60 290 120 -40 190 280 c S BT /F1 14 Tf 20 150 Td (Every core) Tj ET";
    pdf.addPage("/MediaBox [0 0 200 300] " + resources, rich);
    QByteArray heavy;
    for (int i = 0; i < 6000; ++i)
        heavy += VyTestPdfWriter::fillRect((i * 7) % 195, (i * 13) % 295, 5, 5, (i % 7) / 7.0, 0.3, 0.6);
    pdf.addPage("/MediaBox [0 0 200 300]", heavy);
    pdf.addPage("/MediaBox [0 0 200 300]", VyTestPdfWriter::fillRect(0, 0, 200, 300, 1, 0, 0));
    const int annotated = pdf.addPage("/MediaBox [0 0 200 300]", VyTestPdfWriter::fillRect(0, 0, 200, 300, 1, 0, 0));
    const int look = pdf.addStream("0 1 0 rg 0 0 100 100 re f", "/Type /XObject /Subtype /Form /BBox [0 0 100 100]");
    pdf.addAnnotation(annotated, "/Subtype /Square /Rect [20 20 120 120] /C [0 1 0] /AP << /N "
                                         + VyTestPdfWriter::ref(look) + " >>");
    return pdf.build();
}

// Empty when the images match: the same size, and pixels the same but for
// anti-aliased edges of stroked curves and smooth shadings, which MuPDF
// flattens over the area it draws: at most 1 pixel in 2,000 may differ, by
// at most 16 levels. Renders of the same area are identical.
QString compare(const QImage &p_image, const QImage &p_expected)
{
    if (p_image.size() != p_expected.size() || p_image.format() != p_expected.format())
        return QStringLiteral("size or format differs");
    if (p_image == p_expected)
        return QString();
    qint64 differing = 0;
    for (int y = 0; y < p_image.height(); ++y) {
        const QRgb *a = reinterpret_cast<const QRgb *>(p_image.constScanLine(y));
        const QRgb *b = reinterpret_cast<const QRgb *>(p_expected.constScanLine(y));
        for (int x = 0; x < p_image.width(); ++x) {
            if (a[x] == b[x])
                continue;
            ++differing;
            const int most = qMax(qMax(qAbs(qRed(a[x]) - qRed(b[x])), qAbs(qGreen(a[x]) - qGreen(b[x]))),
                                  qMax(qAbs(qBlue(a[x]) - qBlue(b[x])), qAbs(qAlpha(a[x]) - qAlpha(b[x]))));
            if (most > 16)
                return QStringLiteral("pixel %1,%2 differs by %3").arg(x).arg(y).arg(most);
        }
    }
    if (differing * 2000 > qint64(p_image.width()) * p_image.height())
        return QStringLiteral("%1 pixels differ").arg(differing);
    return QString();
}

// Blocks its callers until p_count of them arrived: tasks that wait here
// run on as many different workers.
class Gate
{
public:
    explicit Gate(int p_count) : m_count(p_count) { }
    void arrive()
    {
        std::unique_lock<std::mutex> locker(m_mutex);
        if (++m_arrived >= m_count)
            m_all.notify_all();
        m_all.wait(locker, [this] { return m_arrived >= m_count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_all;
    int m_count;
    int m_arrived = 0;
};

struct ThreadCaches
{
    unsigned long long glyphBytes = 0;
    int faces = 0;
};

// What every worker keeps for drawing text, by thread, read on the workers
// themselves; returns when each has answered.
std::map<std::thread::id, ThreadCaches> workersCaches()
{
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::map<std::thread::id, ThreadCaches> caches;
    VyPDFRenderPool::instance()->onEachWorker(
            [&] {
                ThreadCaches mine;
                VyEngineTest_GetThreadCaches(&mine.glyphBytes, &mine.faces);
                const std::lock_guard<std::mutex> locker(mutex);
                caches[std::this_thread::get_id()] = mine;
            },
            [&] {
                const std::lock_guard<std::mutex> locker(mutex);
                done = true;
                answered.notify_all();
            });
    std::unique_lock<std::mutex> locker(mutex);
    answered.wait(locker, [&] { return done; });
    return caches;
}

} // namespace

class TstVyPDFRenderPool : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;

    QSharedPointer<VyPDFDisplayList> record(VyPDFDocument &p_document, int p_page)
    {
        const QSharedPointer<VyPDFPage> page = p_document.page(p_page, true).toStrongRef();
        return page ? page->displayList(true, false, nullptr) : QSharedPointer<VyPDFDisplayList>();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(VyPDFLibrary::instance()->initialize());
        m_path = m_dir.filePath(QStringLiteral("pool.pdf"));
        QVERIFY(VyTestPdfWriter::writeFile(m_path, testDocument()));
    }

    void poolBandsAndOneThreadGiveTheSamePixels_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("rotation");
        QTest::newRow("100 %") << 1.0 << 0;
        QTest::newRow("400 %, turned") << 4.0 << 1;
        QTest::newRow("800 %, upside down") << 8.0 << 2;
    }

    void poolBandsAndOneThreadGiveTheSamePixels()
    {
        QFETCH(double, zoom);
        QFETCH(int, rotation);
        VyPDFDocument document(m_path, QString(), nullptr);
        const QSharedPointer<VyPDFDisplayList> list = record(document, 0);
        QVERIFY(list);
        const QImage one = list->render(zoom, rotation, nullptr, false, nullptr, 1);
        QVERIFY(!one.isNull());
        QCOMPARE(one.format(), QImage::Format_ARGB32_Premultiplied);

        for (int bands : {2, 7, 16}) {
            const QString difference = compare(list->render(zoom, rotation, nullptr, false, nullptr, bands), one);
            QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("%1 bands: %2").arg(bands).arg(difference)));
        }
        // A part of the page, in bands, is that part of the whole.
        const QRectF part(one.width() / 5.0, one.height() / 3.0, one.width() / 2.0, one.height() / 2.0);
        const QString difference =
                compare(list->render(zoom, rotation, &part, false, nullptr, 5), one.copy(part.toAlignedRect()));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        // Renders on every worker at once, each itself in bands on the same
        // pool (the pool is full while they wait for their bands).
        VyPDFRenderPool *pool = VyPDFRenderPool::instance();
        const int renders = 2 * pool->workerCount();
        std::mutex mutex;
        std::condition_variable allDone;
        QList<QImage> images;
        for (int i = 0; i < renders; ++i) {
            pool->submit([&, i] {
                QImage image = list->render(zoom, rotation, nullptr, false, nullptr, i % 2 ? 1 : 4);
                const std::lock_guard<std::mutex> locker(mutex);
                images << image;
                allDone.notify_all();
            });
        }
        std::unique_lock<std::mutex> locker(mutex);
        allDone.wait(locker, [&] { return images.size() == renders; });
        for (const QImage &image : qAsConst(images))
            QVERIFY(compare(image, one).isEmpty());
        locker.unlock();

        // The page's own render takes the same way (in bands when large).
        const QSharedPointer<VyPDFPage> page = document.page(0, true).toStrongRef();
        QVERIFY(compare(page->render(zoom, rotation, nullptr, true, false, false, nullptr), one).isEmpty());
    }

    void renderRacingAnEditIsNeverTorn()
    {
        // One thread renders page 2 in bands while this one changes its
        // rectangle between red and blue: every image is one colour, never
        // part of each.
        VyPDFDocument document(m_path, QString(), nullptr);
        const QSharedPointer<VyPDFPage> page = document.page(2, true).toStrongRef();
        QVERIFY(page);
        FPDF_PAGEOBJECT rect = nullptr;
        {
            VyPDFEngineLocker locker;
            QCOMPARE(FPDFPage_CountObjects(page->handle()), 1);
            rect = FPDFPage_GetObject(page->handle(), 0);
        }
        std::atomic<bool> rendering {true};
        QStringList torn;
        int red = 0, blue = 0;
        std::thread renderer([&] {
            for (int i = 0; i < 24; ++i) {
                // 1,200 x 1,800 pixels: drawn in bands.
                const QImage image = page->render(6.0, 0, nullptr, true, false, false, nullptr);
                const QRgb first = image.pixel(0, 0);
                for (int y = 0; y < image.height(); y += 97)
                    if (image.pixel(image.width() - 1 - y % image.width(), y) != first)
                        torn << QStringLiteral("render %1, row %2").arg(i).arg(y);
                (first == qRgb(255, 0, 0) ? red : blue)++;
            }
            rendering = false;
        });
        for (int edit = 0; rendering; ++edit) {
            VyPDFEngineLocker locker;
            FPDFPageObj_SetFillColor(rect, edit % 2 ? 255 : 0, 0, edit % 2 ? 0 : 255, 255);
            FPDFPage_GenerateContent(page->handle(), 1);
        }
        renderer.join();
        QVERIFY2(torn.isEmpty(), qPrintable(torn.join(QStringLiteral("; "))));
        QCOMPARE(red + blue, 24);
    }

    void recordingsDrawTheSameOnlyWhileNothingChanged()
    {
        // A page drawn ahead is shown later only when a new recording draws
        // the same: never after an edit, never for another page, never with
        // annotations (their appearances are recorded anew each time).
        VyPDFDocument document(m_path, QString(), nullptr);
        const QSharedPointer<VyPDFDisplayList> first = record(document, 2);
        const QSharedPointer<VyPDFDisplayList> again = record(document, 2);
        const QSharedPointer<VyPDFDisplayList> other = record(document, 0);
        QVERIFY(first && again && other);
        QVERIFY(first->drawsSameAs(*again));
        QVERIFY(!first->drawsSameAs(*other));

        const QSharedPointer<VyPDFPage> page = document.page(2, true).toStrongRef();
        {
            VyPDFEngineLocker locker;
            FPDFPageObj_SetFillColor(FPDFPage_GetObject(page->handle(), 0), 0, 0, 255, 255);
            QVERIFY(FPDFPage_GenerateContent(page->handle(), 1));
        }
        const QSharedPointer<VyPDFDisplayList> edited = record(document, 2);
        QVERIFY(edited);
        QVERIFY(!first->drawsSameAs(*edited));
        QVERIFY(edited->drawsSameAs(*record(document, 2)));

        const QSharedPointer<VyPDFDisplayList> annotated = record(document, 3);
        QVERIFY(annotated);
        QVERIFY(!annotated->drawsSameAs(*record(document, 3)));
    }

    void cancellingStopsWithinOneBand()
    {
        VyPDFDocument document(m_path, QString(), nullptr);
        const QSharedPointer<VyPDFDisplayList> list = record(document, 1);
        QVERIFY(list);
        const int bands = 32;
        std::atomic<int> drawn {0};
        const auto count = [&](int) { ++drawn; };
        QVERIFY(!list->render(4.0, 0, nullptr, false, nullptr, bands, nullptr, count).isNull());
        QCOMPARE(drawn.load(), bands);

        // Cancelled before: no band is drawn.
        VyPDFCancelToken before;
        before.cancel();
        drawn = 0;
        QVERIFY(list->render(4.0, 0, nullptr, false, &before, bands, nullptr, count).isNull());
        QCOMPARE(drawn.load(), 0);

        // Cancelled once the first band is done: the bands under way stop at
        // their next drawing operation and no other starts.
        VyPDFCancelToken during;
        drawn = 0;
        const QImage image = list->render(4.0, 0, nullptr, false, &during, bands, nullptr, [&](int) {
            ++drawn;
            during.cancel();
        });
        QVERIFY(image.isNull());
        QVERIFY2(drawn.load() <= VyPDFRenderPool::instance()->workerCount() && drawn.load() < bands,
                 qPrintable(QString::number(drawn.load())));
    }

    void endingWorkersRunsTheTasksLeftAndTheNextTaskStartsThemAgain()
    {
        // What the application's teardown and the library's shutdown do:
        // the tasks handed over before run, the workers end, and the pool
        // still works afterwards.
        VyPDFRenderPool *pool = VyPDFRenderPool::instance();
        std::atomic<int> ran {0};
        for (int i = 0; i < 3 * pool->workerCount(); ++i)
            pool->submit([&] { ++ran; });
        pool->endWorkers();
        QCOMPARE(ran.load(), 3 * pool->workerCount());
        pool->endWorkers(); // nothing runs: returns at once

        std::mutex mutex;
        std::condition_variable doneCondition;
        bool done = false;
        pool->submit([&] {
            const std::lock_guard<std::mutex> locker(mutex);
            done = true;
            doneCondition.notify_all();
        });
        std::unique_lock<std::mutex> locker(mutex);
        QVERIFY(doneCondition.wait_for(locker, std::chrono::seconds(10), [&] { return done; }));
    }

    void tasksHandedOverOneAtATimeStayOnFewWorkers()
    {
        // A view draws one page, then the next: the worker that went idle
        // last takes each, so the others' arenas, glyph caches and faces
        // stay empty.
        VyPDFRenderPool *pool = VyPDFRenderPool::instance();
        if (pool->workerCount() < 6)
            QSKIP("needs six workers or more");
        std::mutex mutex;
        std::condition_variable ran;
        const auto runOne = [&] {
            std::thread::id id;
            bool done = false;
            pool->submit([&] {
                const std::lock_guard<std::mutex> locker(mutex);
                id = std::this_thread::get_id();
                done = true;
                ran.notify_all();
            });
            std::unique_lock<std::mutex> locker(mutex);
            ran.wait(locker, [&] { return done; });
            return id;
        };
        for (int i = 0; i < 20; ++i)
            runOne(); // the workers started and went idle
        std::set<std::thread::id> used;
        for (int i = 0; i < 40; ++i)
            used.insert(runOne());
        QVERIFY2(int(used.size()) <= pool->workerCount() / 2,
                 qPrintable(QStringLiteral("%1 of %2 workers").arg(used.size()).arg(pool->workerCount())));
    }

    void aCallForEveryWorkerRunsOnceOnEachThenItsEnd()
    {
        VyPDFRenderPool *pool = VyPDFRenderPool::instance();
        const int workers = pool->workerCount();
        // Every worker is busy when the call comes: each runs it after its
        // task.
        Gate gate(workers + 1);
        for (int i = 0; i < workers; ++i)
            pool->submit([&] { gate.arrive(); });
        std::mutex mutex;
        std::condition_variable ended;
        std::multiset<std::thread::id> ranOn;
        int ranBeforeEnd = -1;
        std::thread::id endedOn;
        pool->onEachWorker(
                [&] {
                    const std::lock_guard<std::mutex> locker(mutex);
                    ranOn.insert(std::this_thread::get_id());
                },
                [&] {
                    const std::lock_guard<std::mutex> locker(mutex);
                    ranBeforeEnd = int(ranOn.size());
                    endedOn = std::this_thread::get_id();
                    ended.notify_all();
                });
        gate.arrive();
        {
            std::unique_lock<std::mutex> locker(mutex);
            ended.wait(locker, [&] { return ranBeforeEnd >= 0; });
            QCOMPARE(ranBeforeEnd, workers);
            QCOMPARE(int(std::set<std::thread::id>(ranOn.begin(), ranOn.end()).size()), workers);
            QCOMPARE(int(ranOn.count(endedOn)), 1);
        }

        // No worker runs: the end comes at once, on the caller.
        pool->endWorkers();
        QCOMPARE(int(ranOn.size()), workers);
        bool ran = false;
        endedOn = std::thread::id();
        pool->onEachWorker([&] { ran = true; }, [&] { endedOn = std::this_thread::get_id(); });
        QVERIFY(!ran);
        QCOMPARE(endedOn, std::this_thread::get_id());
    }

    void closingTheLastDocumentEmptiesEveryWorkersGlyphsAndFaces()
    {
        VyPDFRenderPool *pool = VyPDFRenderPool::instance();
        const int workers = pool->workerCount();
        // Page 0 (text) drawn once on every worker: each task waits for the
        // others.
        const auto drawOnEveryWorker = [&](VyPDFDisplayList &p_list) {
            Gate gate(workers);
            std::mutex mutex;
            std::condition_variable allDrawn;
            QList<QImage> images;
            for (int i = 0; i < workers; ++i) {
                pool->submit([&] {
                    const QImage image = p_list.render(2.0, 0, nullptr, false, nullptr, 1);
                    gate.arrive();
                    const std::lock_guard<std::mutex> locker(mutex);
                    images << image;
                    allDrawn.notify_all();
                });
            }
            std::unique_lock<std::mutex> locker(mutex);
            allDrawn.wait(locker, [&] { return images.size() == workers; });
            return images;
        };
        ThreadCaches mine;
        QImage drawn;
        {
            VyPDFDocument document(m_path, QString(), nullptr);
            const QSharedPointer<VyPDFDisplayList> list = record(document, 0);
            QVERIFY(list);
            drawn = list->render(2.0, 0, nullptr, false, nullptr, 1);
            for (const QImage &image : drawOnEveryWorker(*list))
                QVERIFY(compare(image, drawn).isEmpty());
            const std::map<std::thread::id, ThreadCaches> filled = workersCaches();
            QCOMPARE(int(filled.size()), workers);
            for (const auto &worker : filled)
                QVERIFY(worker.second.glyphBytes > 0 && worker.second.faces > 0);
            VyEngineTest_GetThreadCaches(&mine.glyphBytes, &mine.faces);
            QVERIFY(mine.glyphBytes > 0 && mine.faces > 0);
        }
        // The closing thread's went with the document, every worker's
        // before it answers.
        VyEngineTest_GetThreadCaches(&mine.glyphBytes, &mine.faces);
        QCOMPARE(mine.glyphBytes, 0ull);
        QCOMPARE(mine.faces, 0);
        const std::map<std::thread::id, ThreadCaches> emptied = workersCaches();
        QCOMPARE(int(emptied.size()), workers);
        for (const auto &worker : emptied) {
            QCOMPARE(worker.second.glyphBytes, 0ull);
            QCOMPARE(worker.second.faces, 0);
        }

        // A later document draws the same, on glyphs and faces made again.
        VyPDFDocument document(m_path, QString(), nullptr);
        const QSharedPointer<VyPDFDisplayList> list = record(document, 0);
        QVERIFY(list);
        for (const QImage &image : drawOnEveryWorker(*list))
            QVERIFY(compare(image, drawn).isEmpty());
        for (const auto &worker : workersCaches())
            QVERIFY(worker.second.glyphBytes > 0 && worker.second.faces > 0);
    }
};

QTEST_MAIN(TstVyPDFRenderPool)
#include "tst_vypdfrenderpool.moc"
