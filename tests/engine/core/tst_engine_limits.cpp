// Bounds on runaway work: cancel tokens stop renders and reading page
// objects, images beyond the pixel budget are skipped and reported, and
// content beyond the bound on reading it is never rewritten, pattern cells
// too large for one bitmap are drawn copy by copy.
#include "EngineTestUtil.h"
#include "VyTestPdfWriter.h"

#include "fpdf_edit.h"
#include "fpdf_pageobj.h"
#include "fpdfview.h"
#include "vypdf_engine.h"

#include <QFile>
#include <QtTest>

#include <sys/resource.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// A 200 x 100 page: a blue square drawn by many small paths, then two
// gray images: a large one (2000 x 1000 pixels, black) over the left half
// and a small one (10 x 10, black) over the right half.
QByteArray page()
{
    VyTestPdfWriter pdf;
    const int large = pdf.addStream(QByteArray(2000 * 1000, '\0'),
                                    "/Type /XObject /Subtype /Image /Width 2000 /Height 1000 /ColorSpace /DeviceGray "
                                    "/BitsPerComponent 8",
                                    VyTestPdfWriter::Flate);
    const int small = pdf.addStream(QByteArray(100, '\0'), "/Type /XObject /Subtype /Image /Width 10 /Height 10 "
                                                           "/ColorSpace /DeviceGray /BitsPerComponent 8");
    QByteArray content = "0 0 1 rg";
    for (int i = 0; i < 2000; ++i)
        content += " 0 90 10 10 re f";
    content += " q 80 0 0 80 10 5 cm /Large Do Q q 80 0 0 80 110 5 cm /Small Do Q";
    pdf.addPage("/MediaBox [0 0 200 100] /Resources << /XObject << /Large " + VyTestPdfWriter::ref(large) + " /Small "
                        + VyTestPdfWriter::ref(small) + " >> >>",
                content);
    return pdf.build();
}

// Gray value of a pixel of a page rendered at 1:1 into BGRx.
struct Rendered
{
    BitmapPtr bmp {FPDFBitmap_Create(200, 100, 0)};
    explicit Rendered(FPDF_PAGE p)
    {
        FPDFBitmap_FillRect(bmp.get(), 0, 0, 200, 100, 0xFFFFFFFF);
        FPDF_RenderPageBitmap(bmp.get(), p, 0, 0, 200, 100, 0, FPDF_ANNOT);
    }
    // (blue, gray) of the pixel at x, y (y downwards).
    QPair<int, int> at(int x, int y) const
    {
        const auto *px = static_cast<const unsigned char *>(FPDFBitmap_GetBuffer(bmp.get()))
                         + y * FPDFBitmap_GetStride(bmp.get()) + x * 4;
        return {px[0], px[1]};
    }
    // 0xRRGGBB of the pixel at x, y (y downwards).
    quint32 rgb(int x, int y) const
    {
        const auto *px = static_cast<const unsigned char *>(FPDFBitmap_GetBuffer(bmp.get()))
                         + y * FPDFBitmap_GetStride(bmp.get()) + x * 4;
        return quint32(px[2]) << 16 | quint32(px[1]) << 8 | px[0];
    }
};

struct CancelCloser
{
    void operator()(vypdf_cancel_t__ *c) const
    {
        VyPDF_SetThreadCancel(nullptr);
        VyPDF_DestroyCancel(c);
    }
};
using CancelPtr = std::unique_ptr<vypdf_cancel_t__, CancelCloser>;

// A page whose text is in a Type 3 font whose glyphs draw text in a second
// Type 3 font, filled with a pattern that draws text in the first: each
// level multiplies the work (the renderer alone takes many minutes).
QByteArray cyclicType3Page()
{
    VyTestPdfWriter pdf;
    const int fontA = pdf.reserve(), fontB = pdf.reserve(), pattern = pdf.reserve();
    const int rect = pdf.addStream("1000 0 d0 20 w 1 0 0 RG 0 0 750 750 re s BT /FB 50 Tf (ccc) Tj");
    const int tri = pdf.addStream("1000 0 d0 20 w 0 1 0 RG 0 0 m 375 750 l 750 0 l s");
    const int inside = pdf.addStream("900 0 d0 2 Tr 10 w 0 0 1 RG /Pattern cs /P1 scn 0 Tf 30 0 0 30 15 15 Tm -3 Tc "
                                     "(ab) Tj");
    pdf.set(fontA, "<< /Type /Font /Subtype /Type3 /Widths [1000 1000] /FontBBox [0 0 750 750] /FontMatrix [.01 0 0 "
                   ".01 0 0] /Encoding << /Type /Encoding /Differences [97 /rect /triangle] >> /Resources << /Font << "
                   "/FB " + VyTestPdfWriter::ref(fontB)
                           + " >> >> /CharProcs << /rect " + VyTestPdfWriter::ref(rect) + " /triangle "
                           + VyTestPdfWriter::ref(tri) + " >> /FirstChar 97 /LastChar 98 >>");
    // (The second font's matrix is misspelt, as found: the default applies.)
    pdf.set(fontB, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 750 750] /FotnMatrix [.004 0 0 .004 0 0] /Encoding "
                   "<< /Type /Encoding /Differences [99 /inside] >> /Widths [900] /Resources << /Pattern << /P1 "
                           + VyTestPdfWriter::ref(pattern) + " >> >> /CharProcs << /inside "
                           + VyTestPdfWriter::ref(inside) + " >> /FirstChar 99 /LastChar 99 >>");
    pdf.setStream(pattern, "/Cyclic 4 Tf 10 0 0 10 1 1 Tm 1 0 1 rg (ba) Tj",
                  "/Type /Pattern /PaintType 1 /PatternType 1 /TilingType 2 /XStep 55 /YStep 32 /BBox [0 0 60 60] "
                  "/Resources << /Font << /Cyclic "
                          + VyTestPdfWriter::ref(fontA) + " >> >>");
    pdf.addPage("/MediaBox [0 0 600 840] /Resources << /Font << /FA " + VyTestPdfWriter::ref(fontA) + " >> >>",
                "1 0 0 1 100 500 Tm 2 Tr /FA 20 Tf 20 20 Td 50 Tw (ab) Tj");
    return pdf.build();
}

} // namespace

// A 200 x 100 page filled with a tiling pattern of cell size x size
// repeating every 100 x 50: blue at [0 50] x [0 25] of each step, red at
// [50 100] x [0 25], and red over the whole cell first when whole is set.
QByteArray patternPage(int size, double shift, bool whole)
{
    VyTestPdfWriter pdf;
    const QByteArray s = QByteArray::number(size), sh = QByteArray::number(shift);
    const int pattern =
            pdf.addStream((whole ? "1 0 0 rg 0 0 " + s + " " + s + " re f " : QByteArray())
                                  + "0 0 1 rg 0 0 50 25 re f 1 0 0 rg 50 0 50 25 re f",
                          "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 " + s + " " + s
                                  + "] /XStep 100 /YStep 50 /Resources << >> /Matrix [1 0 0 1 " + sh + " " + sh + "]");
    pdf.addPage("/MediaBox [0 0 200 100] /Resources << /Pattern << /P0 " + VyTestPdfWriter::ref(pattern) + " >> >>",
                "/Pattern cs /P0 scn 0 0 200 100 re f");
    return pdf.build();
}

// The largest resident size of the process so far, in MB.
long peakResidentMB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// 0xRRGGBB of a pixel of a rendered 200 x 100 page, at page coordinates
// (y upwards).
using Pixel = std::function<quint32(int, int)>;

// Renders the first page of pdf at 1:1 twice (straight, then from the
// cached list), checking each with check, and fails when the process's
// peak memory grew by 200 MB or more meanwhile.
void renderTwiceInBoundedMemory(const QByteArray &pdf, const std::function<void(const Pixel &)> &check)
{
    DocPtr doc = openPdf(pdf);
    PagePtr p(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(p);
    const long before = peakResidentMB();
    for (int round = 0; round < 2; ++round) {
        const Rendered page(p.get());
        check([&page](int x, int y) { return page.rgb(x, 99 - y); });
    }
    QVERIFY2(peakResidentMB() - before < 200, qPrintable(QString::number(peakResidentMB() - before)));
}

class TestEngineLimits : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }
    void cleanup() { VyPDF_SetMemoryLimits(256u << 20, 0, 0); }
    void pixelBudgetSkipsLargeImages();
    void cancelledRenderDrawsNothingAndCachesNothing();
    void cancelledReadingKeepsNoObjects();
    void contentBeyondTheBoundIsNeverRewritten();
    void cancelReachesRunawayType3Glyphs();
    void largePatternCellsDrawnCopyByCopy_data();
    void largePatternCellsDrawnCopyByCopy();
    void tallPatternCellDrawnCopyByCopy();
    void hugeDecoderBlockIsRefused();
};

void TestEngineLimits::pixelBudgetSkipsLargeImages()
{
    DocPtr doc = openPdf(page());
    PagePtr p(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(p);
    unsigned long long largest = 1;
    {
        const Rendered all(p.get());
        QCOMPARE(all.at(50, 50).second, 0); // the large image
        QCOMPARE(all.at(150, 50).second, 0); // the small one
        QCOMPARE(VyPDFPage_GetSkippedImages(p.get(), &largest), 0);
    }
    VyPDF_SetMemoryLimits(256u << 20, 1000000, 0);
    for (int round = 0; round < 2; ++round) { // straight, then from the cached list
        const Rendered budget(p.get());
        QCOMPARE(budget.at(50, 50).second, 255); // left out
        QCOMPARE(budget.at(150, 50).second, 0);
        QCOMPARE(budget.at(5, 5).first, 255); // the rest of the page is there
        QCOMPARE(VyPDFPage_GetSkippedImages(p.get(), &largest), 1);
        QCOMPARE(largest, 2000000ull);
    }
}

void TestEngineLimits::cancelledRenderDrawsNothingAndCachesNothing()
{
    DocPtr doc = openPdf(page());
    PagePtr p(FPDF_LoadPage(doc.get(), 0));
    CancelPtr cancel(VyPDF_CreateCancel());
    QVERIFY(cancel);
    QCOMPARE(VyPDF_IsCancelled(cancel.get()), 0);
    VyPDF_SetThreadCancel(cancel.get());
    // Not cancelled: the token changes nothing.
    QCOMPARE(Rendered(p.get()).at(150, 50).second, 0);
    VyPDF_Cancel(cancel.get());
    QCOMPARE(VyPDF_IsCancelled(cancel.get()), 1);
    for (int round = 0; round < 2; ++round) {
        const Rendered stopped(p.get());
        QCOMPARE(stopped.at(150, 50).second, 255);
    }
    // Without the token the page draws in full: the cancelled renders
    // left no incomplete cached drawing behind.
    VyPDF_SetThreadCancel(nullptr);
    for (int round = 0; round < 2; ++round) {
        const Rendered full(p.get());
        QCOMPARE(full.at(150, 50).second, 0);
        QCOMPARE(full.at(5, 5).first, 255);
    }
}

void TestEngineLimits::cancelledReadingKeepsNoObjects()
{
    DocPtr doc = openPdf(page());
    PagePtr p(FPDF_LoadPage(doc.get(), 0));
    CancelPtr cancel(VyPDF_CreateCancel());
    VyPDF_Cancel(cancel.get());
    VyPDF_SetThreadCancel(cancel.get());
    QCOMPARE(FPDFPage_CountObjects(p.get()), -1);
    QVERIFY(!FPDFPage_GenerateContent(p.get(), 1));
    VyPDF_SetThreadCancel(nullptr);
    QCOMPARE(FPDFPage_CountObjects(p.get()), 2002);
}

void TestEngineLimits::contentBeyondTheBoundIsNeverRewritten()
{
    VyPDF_SetMemoryLimits(256u << 20, 0, 1000);
    DocPtr doc = openPdf(page());
    PagePtr p(FPDF_LoadPage(doc.get(), 0));
    const int count = FPDFPage_CountObjects(p.get());
    QVERIFY(count > 0 && count < 2002);
    VyPDFPageObj_SetDirty(FPDFPage_GetObject(p.get(), 0));
    QVERIFY(!FPDFPage_GenerateContent(p.get(), 1));
    // The page still draws in full.
    const Rendered full(p.get());
    QCOMPARE(full.at(150, 50).second, 0);
    QCOMPARE(full.at(50, 50).second, 0);
}

void TestEngineLimits::cancelReachesRunawayType3Glyphs()
{
    // Found by the fuzz target. The renderer checks no cancel flag while it
    // draws Type 3 glyphs; the token still ends the render, from another
    // thread, once it is inside them.
    DocPtr doc = openPdf(cyclicType3Page());
    PagePtr p(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(p);
    CancelPtr cancel(VyPDF_CreateCancel());
    VYPDF_CANCEL token = cancel.get();
    std::atomic<bool> done {false};
    std::thread worker([&] {
        VyPDF_SetThreadCancel(token);
        BitmapPtr bmp(FPDFBitmap_Create(60, 84, 0));
        FPDF_RenderPageBitmap(bmp.get(), p.get(), 0, 0, 60, 84, 0, 0);
        VyPDF_SetThreadCancel(nullptr);
        done = true;
    });
    // The text operator is the page's sixth: past it, the glyphs are drawn.
    QTRY_VERIFY_WITH_TIMEOUT(VyPDF_GetCancelProgress(token) >= 6 || done, 20000);
    const bool finishedAlone = done;
    VyPDF_Cancel(token);
    worker.join();
    QVERIFY2(!finishedAlone, "the render ended before it could be cancelled");
    // Reading the page's objects loads the same fonts, which runs away as
    // well: under the cancelled token it gives up at once.
    VyPDF_SetThreadCancel(token);
    QCOMPARE(FPDFPage_CountObjects(p.get()), -1);
    VyPDF_SetThreadCancel(nullptr);
    // The engine works normally afterwards.
    DocPtr other = openPdf(page());
    PagePtr fine(FPDF_LoadPage(other.get(), 0));
    QCOMPARE(FPDFPage_CountObjects(fine.get()), 2002);
    QCOMPARE(Rendered(fine.get()).at(150, 50).second, 0);
}

void TestEngineLimits::largePatternCellsDrawnCopyByCopy_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<double>("shift");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("drawn");
    // Found by the fuzz target: a cell of gigabytes (inside Type 3 glyphs)
    // was allocated whole. A cell of 100 points square is one small bitmap; one of
    // 20,000 points square would be 400 M pixels, of which only the first
    // step is drawn: the tile is made of the drawn part, giving the same
    // page (the copies' edges may fall a pixel apart from a whole cell's).
    QTest::newRow("small cell") << 100 << 0.0 << false << true;
    QTest::newRow("large cell, little drawn") << 20000 << 0.0 << false << true;
    QTest::newRow("large cell, little drawn, shifted") << 20000 << -200.0 << false << true;
    // Drawn whole, every copy covering the page: too many copies of too
    // large a bitmap; the pattern is left out.
    QTest::newRow("large cell, drawn whole") << 20000 << 0.0 << true << false;
}

void TestEngineLimits::largePatternCellsDrawnCopyByCopy()
{
    QFETCH(int, size);
    QFETCH(double, shift);
    QFETCH(bool, whole);
    QFETCH(bool, drawn);
    const quint32 white = 0xFFFFFF, red = drawn ? 0xFF0000 : white, blue = drawn ? 0x0000FF : white;
    renderTwiceInBoundedMemory(patternPage(size, shift, whole), [&](const Pixel &rgb) {
        // In each of the four steps.
        for (const QPoint step : {QPoint(0, 0), QPoint(100, 0), QPoint(0, 50), QPoint(100, 50)}) {
            QCOMPARE(rgb(step.x() + 25, step.y() + 12), blue);
            QCOMPARE(rgb(step.x() + 75, step.y() + 12), red);
            QCOMPARE(rgb(step.x() + 50, step.y() + 37), whole ? red : white);
        }
    });
}

void TestEngineLimits::tallPatternCellDrawnCopyByCopy()
{
    // A cell of 150 x 480,000 points drawn whole (72 M pixels at 1:1),
    // repeating every 190 points across: a few copies cover the page, each
    // drawn on its own.
    VyTestPdfWriter pdf;
    const int pattern = pdf.addStream("1 0 0 rg 0 0 150 480000 re f 0 0 1 rg 0 0 50 25 re f",
                                      "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 150 480000] "
                                      "/XStep 190 /YStep 480000 /Resources << >>");
    pdf.addPage("/MediaBox [0 0 200 100] /Resources << /Pattern << /P0 " + VyTestPdfWriter::ref(pattern) + " >> >>",
                "/Pattern cs /P0 scn 0 0 200 100 re f");
    renderTwiceInBoundedMemory(pdf.build(), [](const Pixel &rgb) {
        QCOMPARE(rgb(25, 12), 0x0000FFu);
        QCOMPARE(rgb(100, 12), 0xFF0000u);
        QCOMPARE(rgb(100, 90), 0xFF0000u);
        QCOMPARE(rgb(170, 50), 0xFFFFFFu); // between the copies
        QCOMPARE(rgb(195, 12), 0x0000FFu); // the second copy
        QCOMPARE(rgb(195, 50), 0xFF0000u);
    });
}

// A JBIG2 image whose symbol dictionary claims 2^31 symbols: its decoder
// asks for a zeroed context of 2 GiB, which is refused; the page draws
// without the image, in bounded memory.
void TestEngineLimits::hugeDecoderBlockIsRefused()
{
    QFile file(QStringLiteral(VY_TEST_DATA_DIR "/jbig2-huge-symbol-count.pdf"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    renderTwiceInBoundedMemory(file.readAll(), [](const Pixel &) {});
}

QTEST_GUILESS_MAIN(TestEngineLimits)
#include "tst_engine_limits.moc"
