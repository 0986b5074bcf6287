// What lies under a point of a page, and the page-object walkers: images
// are hit inside their quadrilateral, the later of two wins, an image of a
// form XObject is found only when forms are entered (where the form places
// it), marked objects of the program's own boxes let the point through; the
// walkers' order, phases, descend and stop flags.
#include "VyPDFAnnotationHelper.h"
#include "VyTextTestDocument.h"

#include <fpdf_pageobj.h>

#include <QtTest>

namespace {

using W = VyTestPdfWriter;
using Hit = VyPDFAnnotationHelper::PageObjectHit;

// A page with, in drawing order: a grey image at (20..120, 20..120), a
// second one over its right half at (70..170, 20..120), an image turned by
// 45 degrees around (300, 300) with a side of 100, a form moved by
// (200, 0) that draws an image at (10..60, 10..60) of its own space, and
// the same image marked as a text box of the program.
QByteArray hitPage()
{
    W pdf;
    const QByteArray imageEntries = "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                                    "/BitsPerComponent 8";
    const int image = pdf.addStream(QByteArray(1, '\x80'), imageEntries);
    const int form = pdf.addStream("q 50 0 0 50 10 10 cm /Im0 Do Q",
                                   "/Type /XObject /Subtype /Form /BBox [0 0 400 400] /Resources << /XObject << /Im0 "
                                           + W::ref(image) + " >> >>");
    const QByteArray content = "q 100 0 0 100 20 20 cm /Im0 Do Q\n"
                               "q 100 0 0 100 70 20 cm /Im0 Do Q\n"
                               "q 70.7107 70.7107 -70.7107 70.7107 300 229.289 cm /Im0 Do Q\n"
                               "q 1 0 0 1 200 0 cm /Fm0 Do Q\n"
                               "/XXVYPDF_TextFrag << /DocId 1 >> BDC q 40 0 0 40 20 300 cm /Im0 Do Q EMC\n";
    pdf.addPage("/MediaBox [0 0 400 400] /Resources << /XObject << /Im0 " + W::ref(image) + " /Fm0 " + W::ref(form)
                        + " >> >>",
                content);
    return pdf.build();
}

} // namespace

class TstVyPDFHitTests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(VyPDFLibrary::instance()->initialize()); }
    void cleanupTestCase() { VyPDFLibrary::instance()->shutdown(); }

    void objectUnderThePoint_data();
    void objectUnderThePoint();
    void imageQuad();
    void walkers();
};

void TstVyPDFHitTests::objectUnderThePoint_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("descend");
    // The object's index on the page (-1 none, 10 + i the form's i-th).
    QTest::addColumn<int>("expected");
    QTest::newRow("first image only") << QPointF(40, 60) << true << 0;
    QTest::newRow("the later of two overlapping wins") << QPointF(100, 60) << true << 1;
    QTest::newRow("turned image, inside") << QPointF(300, 300) << true << 2;
    QTest::newRow("turned image, corner of its bounds") << QPointF(235, 235) << true << -1;
    QTest::newRow("form image with descend") << QPointF(230, 30) << true << 10;
    QTest::newRow("form image without descend") << QPointF(230, 30) << false << -1;
    QTest::newRow("form image not where it stands in the form's own space") << QPointF(15, 15) << true << -1;
    QTest::newRow("own text box lets the point through") << QPointF(40, 320) << true << -1;
    QTest::newRow("nothing") << QPointF(390, 390) << true << -1;
}

void TstVyPDFHitTests::objectUnderThePoint()
{
    QFETCH(QPointF, point);
    QFETCH(bool, descend);
    QFETCH(int, expected);
    VyTextTestDocument doc;
    doc.open(hitPage());
    const auto page = doc.page(0);
    FPDF_PAGE handle = page->handle();
    const auto found = VyPDFAnnotationHelper::pageObjectAt(doc.document(), handle, 0, point, descend);
    VyPDFEngineLocker locker;
    if (expected < 0) {
        QCOMPARE(found.first, FPDF_PAGEOBJECT(nullptr));
        QCOMPARE(found.second, VYPDF_OBJECTHOLDER(nullptr));
        return;
    }
    if (expected >= 10) {
        FPDF_PAGEOBJECT form = FPDFPage_GetObject(handle, 3);
        QCOMPARE(found.first, FPDFFormObj_GetObject(form, expected - 10));
        QCOMPARE(found.second, VyPDFFormObj_GetHolder(form));
    } else {
        QCOMPARE(found.first, FPDFPage_GetObject(handle, expected));
        QCOMPARE(found.second, reinterpret_cast<VYPDF_OBJECTHOLDER>(handle));
    }
}

void TstVyPDFHitTests::imageQuad()
{
    VyTextTestDocument doc;
    doc.open(hitPage());
    FPDF_PAGE handle = doc.page(0)->handle();
    QCOMPARE(imageObjectQuad(nullptr), QPolygonF());
    FPDF_PAGEOBJECT turned = nullptr;
    FPDF_PAGEOBJECT form = nullptr;
    {
        VyPDFEngineLocker locker;
        turned = FPDFPage_GetObject(handle, 2);
        form = FPDFPage_GetObject(handle, 3);
    }
    QCOMPARE(imageObjectQuad(form), QPolygonF());
    const QPolygonF quad = imageObjectQuad(turned);
    QCOMPARE(quad.size(), 5);
    const QList<QPointF> corners = {{300, 229.289}, {370.711, 300}, {300, 370.711}, {229.289, 300}};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(QLineF(quad.at(i), corners.at(i)).length() < 1e-3, qPrintable(QString::number(i)));
}

void TstVyPDFHitTests::walkers()
{
    VyTextTestDocument doc;
    doc.open(hitPage());
    FPDF_PAGE handle = doc.page(0)->handle();
    QStringList calls;
    // Records images after their children; leaves forms unentered and
    // stops after the n-th call when asked.
    int stopAfter = -1;
    bool skipForms = false;
    auto predicate = [&](FPDF_PAGEOBJECT, unsigned int p_type, void *p_context, int p_phase, bool *p_continue,
                         bool *p_descend) {
        static_cast<QStringList *>(p_context)->append(QStringLiteral("%1/%2").arg(p_type).arg(p_phase));
        if (skipForms && p_type == FPDF_PAGEOBJ_FORM)
            *p_descend = false;
        if (stopAfter >= 0 && calls.size() >= stopAfter)
            *p_continue = false;
        return p_type == FPDF_PAGEOBJ_IMAGE && p_phase == 1;
    };

    // Backwards, into the form: its image comes between the form's phases.
    QList<Hit> hits;
    bool goOn = false;
    VyPDFAnnotationHelper::forEachPageObject(handle, true, predicate, &calls, true, hits, &goOn);
    QVERIFY(goOn);
    QCOMPARE(calls, QStringList({"3/0", "3/1", "5/0", "3/0", "3/1", "5/1", "3/0", "3/1", "3/0", "3/1", "3/0", "3/1"}));
    QCOMPARE(hits.size(), 5);
    {
        VyPDFEngineLocker locker;
        FPDF_PAGEOBJECT form = FPDFPage_GetObject(handle, 3);
        QCOMPARE(hits.at(1).object, FPDFFormObj_GetObject(form, 0));
        QCOMPARE(hits.at(1).holder, VyPDFFormObj_GetHolder(form));
        QCOMPARE(hits.at(1).form, form);
        QCOMPARE(hits.at(4).object, FPDFPage_GetObject(handle, 0));
        QCOMPARE(hits.at(4).holder, reinterpret_cast<VYPDF_OBJECTHOLDER>(handle));
        QCOMPARE(hits.at(4).form, FPDF_PAGEOBJECT(nullptr));
        QCOMPARE(hits.at(4).objectType, 3u);
        QCOMPARE(hits.at(4).page, handle);
    }

    // Forward, forms left unentered, stopped at the fourth call.
    calls.clear();
    hits.clear();
    skipForms = true;
    stopAfter = 4;
    VyPDFAnnotationHelper::forEachPageObject(handle, true, predicate, &calls, false, hits, &goOn);
    QVERIFY(!goOn);
    QCOMPARE(calls, QStringList({"3/0", "3/1", "3/0", "3/1"}));
    QCOMPARE(hits.size(), 2);

    // Over pages: a stop on one page ends the walk.
    calls.clear();
    hits.clear();
    stopAfter = 1;
    VyPDFAnnotationHelper::forEachPageObjectInPages({handle, handle}, true, predicate, &calls, false, hits);
    QCOMPARE(calls.size(), 1);
    stopAfter = -1;
    calls.clear();
    VyPDFAnnotationHelper::forEachPageObjectInPages({handle, handle}, false, predicate, &calls, false, hits);
    QCOMPARE(calls.size(), 2 * 10);
}

QTEST_MAIN(TstVyPDFHitTests)
#include "tst_vypdfhittests.moc"
