// Bounds on runaway work: cancel tokens stop renders and reading page
// objects, images beyond the pixel budget are skipped and reported, and
// content beyond the bound on reading it is never rewritten.
#include "EngineTestUtil.h"
#include "VyTestPdfWriter.h"

#include "fpdf_edit.h"
#include "fpdf_pageobj.h"
#include "fpdfview.h"
#include "vypdf_engine.h"

#include <QtTest>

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

} // namespace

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

QTEST_GUILESS_MAIN(TestEngineLimits)
#include "tst_engine_limits.moc"
