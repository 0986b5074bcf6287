// Opens and renders every PDF of the shared corpus: no crash, no hang,
// clean errors for files that cannot be opened, every file that opens also
// saves in full and opens again, and the first page drawn without
// annotations has the renderer's own pixels for its contents.
#include "EngineTestUtil.h"

#include "fpdfview.h"
#include "vypdf_engine.h"
#include "vypdf_testing.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <cmath>

class TestEngineCorpus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { FPDF_DestroyLibrary(); }
    void renderCorpus_data();
    void renderCorpus();

private:
    QString m_corpus;
};

void TestEngineCorpus::initTestCase()
{
    m_corpus = corpusDir();
    if (!QDir(m_corpus).exists())
        QSKIP("no corpus folder");
    FPDF_InitLibrary();
}

void TestEngineCorpus::renderCorpus_data()
{
    addCorpusRows();
}

void TestEngineCorpus::renderCorpus()
{
    QFETCH(QString, path);
    FPDF_DOCUMENT doc = FPDF_LoadDocument(path.toUtf8().constData(), nullptr);
    if (!doc) {
        const unsigned long err = FPDF_GetLastError();
        QVERIFY2(err >= FPDF_ERR_FILE && err <= FPDF_ERR_PAGE, qPrintable(QString::number(err)));
        return;
    }
    const int count = FPDF_GetPageCount(doc);
    QVERIFY(count >= 0);
    bool saved = false;
    const QByteArray bytes = saveBytes(doc, FPDF_NO_INCREMENTAL, &saved);
    QVERIFY2(saved, "a document that opens must save");
    DocPtr reopened(loadBytes(bytes));
    QVERIFY2(reopened, "the saved document must open again");
    QCOMPARE(FPDF_GetPageCount(reopened.get()), count);
    reopened.reset();
    QElapsedTimer timer;
    timer.start();
    // Every page at a small size with annotations; stop early on files that
    // are very slow (the sanitizer build runs this too).
    for (int i = 0; i < count && timer.elapsed() < 4000; ++i) {
        double w = 0, h = 0;
        if (!FPDF_GetPageSizeByIndex(doc, i, &w, &h))
            continue;
        FPDF_PAGE page = FPDF_LoadPage(doc, i);
        if (!page)
            continue;
        const double scale = std::min(0.5, 200.0 / std::max(1.0, std::max(w, h)));
        const int bw = std::max(1, int(std::lround(w * scale))), bh = std::max(1, int(std::lround(h * scale)));
        FPDF_BITMAP bmp = FPDFBitmap_Create(bw, bh, 1);
        FPDFBitmap_FillRect(bmp, 0, 0, bw, bh, 0xFFFFFFFF);
        FPDF_RenderPageBitmap(bmp, page, 0, 0, bw, bh, 0, FPDF_ANNOT);
        FPDFBitmap_Destroy(bmp);
        FPDF_ClosePage(page);
    }

    // First page at 72 dpi (at most 800 pixels on the long side) against
    // the renderer's direct drawing of the page contents.
    double w = 0, h = 0;
    if (count < 1 || !FPDF_GetPageSizeByIndex(doc, 0, &w, &h) || w < 1 || h < 1) {
        FPDF_CloseDocument(doc);
        return;
    }
    FPDF_PAGE page = FPDF_LoadPage(doc, 0);
    QVERIFY(page);
    const double scale = std::min(1.0, 800.0 / std::max(w, h));
    const int bw = std::max(1, int(std::lround(w * scale))), bh = std::max(1, int(std::lround(h * scale)));
    // The first drawing goes straight to the bitmap, the second replays
    // the page's cached display list: both must match.
    QByteArray mine(bw * bh * 4, '\0'), cached(bw * bh * 4, '\0'), reference(bw * bh * 4, '\0');
    for (QByteArray *target : {&mine, &cached}) {
        FPDF_BITMAP bmp = FPDFBitmap_CreateEx(bw, bh, FPDFBitmap_BGRA, target->data(), bw * 4);
        FPDFBitmap_FillRect(bmp, 0, 0, bw, bh, 0xFFFFFFFF);
        FPDF_RenderPageBitmap(bmp, page, 0, 0, bw, bh, 0, 0);
        FPDFBitmap_Destroy(bmp);
    }
    const int ref = VyEngineTest_RenderReference(page, reference.data(), bw, bh, bw * 4);
    FPDF_ClosePage(page);
    FPDF_CloseDocument(doc);
    QVERIFY(ref != 0);
    if (ref != 1)
        return; // odd page boxes, or contents the renderer gives up on

    // Replaying the cached display list may round a few edge pixels
    // differently from drawing straight; anything beyond a trace is a fault.
    // The straight drawing is exact.
    QCOMPARE(mine, reference);
    int differing = 0, worst = 0;
    for (int i = 0; i < cached.size(); ++i) {
        const int d = qAbs(int(uchar(cached[i])) - int(uchar(reference[i])));
        if (d) {
            ++differing;
            worst = std::max(worst, d);
        }
    }
    if (differing)
        qInfo("cached drawing: %d of %d bytes differ, by up to %d", differing, int(cached.size()), worst);
    QVERIFY2(
            differing <= cached.size() / 2000,
            qPrintable(
                    QStringLiteral("%1 of %2 bytes differ, by up to %3").arg(differing).arg(cached.size()).arg(worst)));
}

QTEST_GUILESS_MAIN(TestEngineCorpus)
#include "tst_engine_corpus.moc"
