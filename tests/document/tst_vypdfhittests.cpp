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
    // One grey sample is enough: an image fills the unit square, and the matrix before each Do
    // gives it size and place.
    const int image = pdf.addStream(QByteArray(1, '\x80'), imageEntries);
    // The matrix scales by 50 and shifts by 10, so the image covers 10..60 in the form's space
    // and, after the page moves the form by 200, 210..260 by 10..60 on the page.
    const int form = pdf.addStream("q 50 0 0 50 10 10 cm /Im0 Do Q",
                                   "/Type /XObject /Subtype /Form /BBox [0 0 400 400] /Resources << /XObject << /Im0 "
                                           + W::ref(image) + " >> >>");
    // The drawing order gives the object indexes the tests rely on: images 0, 1 and 2, the form 3,
    // the marked image 4. In the turned image 70.7107 is 100 times the cosine of 45 degrees; its
    // lowest corner is at (300, 229.289) and its highest at (300, 370.711), which puts the centre
    // at (300, 300). DocId 1 ties the last image to text box 1.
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

    void annotationUnderThePoint_data();
    void annotationUnderThePoint();
    void objectUnderThePoint_data();
    void objectUnderThePoint();
    void imageQuad();
    void walkers();
};

void TstVyPDFHitTests::annotationUnderThePoint_data()
{
    QTest::addColumn<QList<QByteArray>>("annotations");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<int>("expected"); // index in Annots, -1 none
    // A red square framed 2 wide, without and with a fill.
    const QByteArray frame = "/Subtype /Square /Rect [100 100 200 200] /C [1 0 0] /BS << /W 2 >>";
    // IC is the interior colour, so this square can be hit in its middle as well as on its frame.
    const QByteArray filled = frame + " /IC [0 0 1]";
    // The point is 1 inside the left edge, within the frame's width, so it hits even with no
    // tolerance.
    QTest::newRow("square frame, on the border") << QList<QByteArray> {frame} << QPointF(101, 150) << 0.0 << 0;
    // The point lies 1.5 outside the rectangle and is reached through the tolerance.
    QTest::newRow("square frame, within the tolerance") << QList<QByteArray> {frame} << QPointF(98.5, 150) << 6.0 << 0;
    // The middle is 50 away from each side and nothing is painted there, so an unfilled square
    // lets the point through.
    QTest::newRow("square frame, in the middle") << QList<QByteArray> {frame} << QPointF(150, 150) << 4.0 << -1;
    QTest::newRow("square fill without frame colour")
            << QList<QByteArray> {"/Subtype /Square /Rect [100 100 200 200] /IC [0 0 1]"} << QPointF(150, 150) << 4.0
            << 0;
    // The point is inside both fills; the annotation later in Annots is drawn on top and wins.
    QTest::newRow("the later of two overlapping squares")
            << QList<QByteArray> {filled, "/Subtype /Square /Rect [150 150 250 250] /IC [0 1 0]"} << QPointF(175, 175)
            << 4.0 << 1;
    // The side is 3, so the middle is 1.5 from each edge and within the tolerance of 4. Still the
    // frame must not be hit on a square this small.
    QTest::newRow("tiny square: no frame hit")
            << QList<QByteArray> {"/Subtype /Square /Rect [100 100 103 103] /C [1 0 0] /BS << /W 2 >>"}
            << QPointF(101.5, 101.5) << 4.0 << -1;
    // The same square and point with a fill: now the interior answers.
    QTest::newRow("tiny square: its fill")
            << QList<QByteArray> {"/Subtype /Square /Rect [100 100 103 103] /C [1 0 0] /IC [1 0 0] /BS << /W 2 >>"}
            << QPointF(101.5, 101.5) << 4.0 << 0;
    // The circle has its centre at (150, 150) and a radius of 50; the point is 0.5 below its top.
    QTest::newRow("circle ring")
            << QList<QByteArray> {"/Subtype /Circle /Rect [100 100 200 200] /C [1 0 0] /BS << /W 2 >>"}
            << QPointF(150, 199.5) << 2.0 << 0;
    QTest::newRow("circle middle") << QList<QByteArray> {"/Subtype /Circle /Rect [100 100 200 200] /C [1 0 0]"}
                                   << QPointF(150, 150) << 2.0 << -1;
    // Lines, polygons and ink without border entries are drawn 1 wide.
    const QByteArray triangle = "/Subtype /Polygon /Rect [0 0 300 300] /C [1 0 0] /Vertices [100 100 200 100 150 200]";
    // The bottom edge runs along y = 100, so the point is 1 above it.
    QTest::newRow("polygon edge") << QList<QByteArray> {triangle} << QPointF(150, 101) << 4.0 << 0;
    // The point is the exact midpoint of the edge from (150, 200) back to (100, 100). That closing
    // edge is not part of the tested outline, so even a direct hit finds nothing.
    QTest::newRow("polygon closing edge misses") << QList<QByteArray> {triangle} << QPointF(125, 150) << 4.0 << -1;
    // At y = 130 the triangle spans x from 115 to 185, and the point is 30 above the base, so the
    // fill is what is hit.
    QTest::newRow("filled polygon inside")
            << QList<QByteArray> {triangle + " /IC [0 0 1]"} << QPointF(150, 130) << 4.0 << 0;
    // The point is 2 above a line that is 1 wide, so it is the tolerance that makes the hit.
    QTest::newRow("line") << QList<QByteArray> {"/Subtype /Line /Rect [0 0 300 300] /C [0 0 0] /L [10 10 210 10]"}
                          << QPointF(100, 12) << 6.0 << 0;
    // The point is exactly on the line, but a border width of 0 paints nothing, and the tolerance
    // must not revive it.
    QTest::newRow("line drawn 0 wide")
            << QList<QByteArray> {"/Subtype /Line /Rect [0 0 300 300] /C [0 0 0] /L [10 10 210 10] /Border [0 0 0]"}
            << QPointF(100, 10) << 6.0 << -1;
    // The line ends at x = 210. The point is 4 further on and misses, although the tolerance given
    // is 6.
    QTest::newRow("line past its end")
            << QList<QByteArray> {"/Subtype /Line /Rect [0 0 300 300] /C [0 0 0] /L [10 10 210 10]"} << QPointF(214, 10)
            << 6.0 << -1;
    // A single point forms no segment, so even the point itself gives no hit.
    QTest::newRow("ink of one point never")
            << QList<QByteArray> {"/Subtype /Ink /Rect [0 0 300 300] /C [0 0 0] /InkList [[50 50]]"} << QPointF(50, 50)
            << 6.0 << -1;
    QTest::newRow("ink stroke")
            << QList<QByteArray> {"/Subtype /Ink /Rect [0 0 300 300] /C [0 0 0] /InkList [[50 50 100 50]]"}
            << QPointF(75, 52) << 6.0 << 0;
    // Without QuadPoints the whole Rect of a link is active.
    QTest::newRow("link without quadrilaterals")
            << QList<QByteArray> {"/Subtype /Link /Rect [10 10 110 60]"} << QPointF(100, 50) << 0.0 << 0;
    // The points run top left, top right, bottom left, bottom right and cover x 10..50 and y
    // 40..60, a part of the Rect.
    const QByteArray quadLink = "/Subtype /Link /Rect [10 10 110 60] /QuadPoints [10 60 50 60 10 40 50 40]";
    QTest::newRow("link quadrilateral") << QList<QByteArray> {quadLink} << QPointF(30, 50) << 0.0 << 0;
    // The point is inside the Rect but outside the quadrilateral, and the quadrilateral decides.
    QTest::newRow("link outside its quadrilateral") << QList<QByteArray> {quadLink} << QPointF(100, 20) << 0.0 << -1;
    QTest::newRow("highlight") << QList<QByteArray> {"/Subtype /Highlight /Rect [10 10 110 60] /QuadPoints [10 60 "
                                                     "110 60 10 40 110 40]"}
                               << QPointF(60, 50) << 0.0 << 0;
    // Over the filled square: a reply, a review state and a pop-up.
    QTest::newRow("reply, state and pop-up are passed over")
            << QList<QByteArray> {filled, "/Subtype /Text /Rect [100 100 200 200] /IRT %A0% /RT /R",
                                  "/Subtype /Text /Rect [100 100 200 200] /IRT %A0% /State (Accepted) /StateModel "
                                  "(Review)",
                                  "/Subtype /Popup /Rect [100 100 200 200] /Parent %A0%"}
            << QPointF(150, 150) << 4.0 << 0;
}

void TstVyPDFHitTests::annotationUnderThePoint()
{
    QFETCH(QList<QByteArray>, annotations);
    QFETCH(QPointF, point);
    QFETCH(double, tolerance);
    QFETCH(int, expected);
    W pdf;
    const int page = pdf.addPage("/MediaBox [0 0 400 400]");
    pdf.addAnnotations(page, annotations);
    VyTextTestDocument doc;
    doc.open(pdf.build());
    FPDF_DOCUMENT handle = doc.document()->handle();
    const VYPDF_ANNOTDICT found = VyPDFAnnotationHelper::annotationAt(handle, 0, point, tolerance);
    VyPDFEngineLocker locker;
    // The expected index is turned into the page's annotation dictionary, so the comparison is by
    // identity: an equal-looking annotation would not pass.
    QCOMPARE(found, expected < 0 ? VYPDF_ANNOTDICT(nullptr) : VyPDFPage_GetAnnotDict(handle, 0, expected));
}

void TstVyPDFHitTests::objectUnderThePoint_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("descend");
    // Whether the page's private data holds text box 1: top-left (10, 380),
    // 120 by 100.
    QTest::addColumn<bool>("textBox");
    // The object's index on the page (-1 none, 10 + i the form's i-th).
    QTest::addColumn<int>("expected");
    QTest::newRow("first image only") << QPointF(40, 60) << true << false << 0;
    // x = 100 lies in both 20..120 and 70..170, so the object drawn later is expected.
    QTest::newRow("the later of two overlapping wins") << QPointF(100, 60) << true << false << 1;
    QTest::newRow("turned image, inside") << QPointF(300, 300) << true << false << 2;
    // The point is inside the bounding box, which starts at 229.289 both ways, but outside the
    // turned square: its offsets from the centre add up to 130, and the square reaches 70.7.
    QTest::newRow("turned image, corner of its bounds") << QPointF(235, 235) << true << false << -1;
    // Less the form's shift of 200 the point is (30, 30), inside the image's 10..60.
    QTest::newRow("form image with descend") << QPointF(230, 30) << true << false << 10;
    // A form that is not entered is not reported in place of its content.
    QTest::newRow("form image without descend") << QPointF(230, 30) << false << false << -1;
    // (15, 15) would be inside the image if the form's shift were ignored; on the page nothing
    // lies there.
    QTest::newRow("form image not where it stands in the form's own space") << QPointF(15, 15) << true << false << -1;
    // The marked image covers x 20..60 and y 300..340, but the page's private data has no box 1
    // for its mark.
    QTest::newRow("unknown text box lets the point through") << QPointF(40, 320) << true << false << -1;
    QTest::newRow("text box object") << QPointF(40, 320) << true << true << 4;
    // The point is right of the image, which ends at x = 60, but inside the box outline, x 10..130
    // and y 280..380. The outline leads to the same object.
    QTest::newRow("text box outline beside its object") << QPointF(100, 370) << true << true << 4;
    // x = 140 is past the outline's right edge at 130.
    QTest::newRow("outside the text box") << QPointF(140, 370) << true << true << -1;
    QTest::newRow("nothing") << QPointF(390, 390) << true << false << -1;
}

void TstVyPDFHitTests::objectUnderThePoint()
{
    QFETCH(QPointF, point);
    QFETCH(bool, descend);
    QFETCH(bool, textBox);
    QFETCH(int, expected);
    VyTextTestDocument doc;
    doc.open(hitPage());
    const auto page = doc.page(0);
    FPDF_PAGE handle = page->handle();
    if (textBox) {
        VyPDFPagePrivateData::TextDocumentsItem *boxes = page->privateData()->textDocumentsItem();
        VyPDFPagePrivateData::TextDocument *box = boxes->createTextDocument();
        // The box must carry the id that the page content names as DocId 1, so boxes are made
        // until that id is reached, whether the count begins at 0 or at 1.
        while (box->id() < 1)
            box = boxes->createTextDocument();
        QCOMPARE(box->id(), 1);
        // The position is the top left corner with y pointing up, so the height of 100 reaches
        // down to y = 280.
        box->setPosition(QPointF(10, 380));
        box->setSize(QSizeF(120, 100));
    }
    const auto found = VyPDFAnnotationHelper::pageObjectAt(doc.document(), handle, 0, point, descend);
    VyPDFEngineLocker locker;
    if (expected < 0) {
        QCOMPARE(found.first, FPDF_PAGEOBJECT(nullptr));
        QCOMPARE(found.second, VYPDF_OBJECTHOLDER(nullptr));
        return;
    }
    // Values from 10 up encode a child of the form, which is page object 3: 10 is its first
    // object. The holder must then be the form's own, not the page.
    if (expected >= 10) {
        FPDF_PAGEOBJECT form = FPDFPage_GetObject(handle, 3);
        QCOMPARE(found.first, FPDFFormObj_GetObject(form, expected - 10));
        QCOMPARE(found.second, VyPDFFormObj_GetHolder(form));
    } else {
        QCOMPARE(found.first, FPDFPage_GetObject(handle, expected));
        // For an object directly on the page, the page handle itself serves as the holder.
        QCOMPARE(found.second, reinterpret_cast<VYPDF_OBJECTHOLDER>(handle));
    }
}

void TstVyPDFHitTests::imageQuad()
{
    VyTextTestDocument doc;
    doc.open(hitPage());
    FPDF_PAGE handle = doc.page(0)->handle();
    // A null object is accepted and gives an empty polygon.
    QCOMPARE(imageObjectQuad(nullptr), QPolygonF());
    FPDF_PAGEOBJECT turned = nullptr;
    FPDF_PAGEOBJECT form = nullptr;
    {
        // The lock covers just the two lookups and is released before imageObjectQuad runs.
        VyPDFEngineLocker locker;
        turned = FPDFPage_GetObject(handle, 2);
        form = FPDFPage_GetObject(handle, 3);
    }
    // An object that is no image also gives an empty polygon, not its bounds.
    QCOMPARE(imageObjectQuad(form), QPolygonF());
    const QPolygonF quad = imageObjectQuad(turned);
    // Five points for four corners; the comparison below covers the first four.
    QCOMPARE(quad.size(), 5);
    // The corners follow the image's unit square: (0, 0), (1, 0), (1, 1), (0, 1). With the page's
    // matrix (1, 0) becomes (300 + 70.711, 229.289 + 70.711) = (370.711, 300).
    const QList<QPointF> corners = {{300, 229.289}, {370.711, 300}, {300, 370.711}, {229.289, 300}};
    // The matrix in the page content is rounded to a few decimals, so the corners are compared by
    // distance.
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
    // Flags and limit are captured by reference, so changing them between walks changes what the
    // predicate does.
    auto predicate = [&](FPDF_PAGEOBJECT, unsigned int p_type, void *p_context, int p_phase, bool *p_continue,
                         bool *p_descend) {
        // The context is the call list handed to the walker; each call leaves "type/phase", so
        // "5/0" is a form before its children and "3/1" an image in its second phase.
        static_cast<QStringList *>(p_context)->append(QStringLiteral("%1/%2").arg(p_type).arg(p_phase));
        if (skipForms && p_type == FPDF_PAGEOBJ_FORM)
            *p_descend = false;
        // The current call is already in the list, so a limit of 4 stops during the fourth call.
        if (stopAfter >= 0 && calls.size() >= stopAfter)
            *p_continue = false;
        // An object is collected when the predicate returns true. Both phases reach the predicate,
        // and accepting phase 1 alone keeps an image from being listed twice.
        return p_type == FPDF_PAGEOBJ_IMAGE && p_phase == 1;
    };

    // Backwards, into the form: its image comes between the form's phases.
    QList<Hit> hits;
    // Starts as false, so the check after the walk proves that the walker set it.
    bool goOn = false;
    VyPDFAnnotationHelper::forEachPageObject(handle, true, predicate, &calls, true, hits, &goOn);
    QVERIFY(goOn);
    // Six objects with two phases make 12 calls: the marked image, the form around its child, then
    // images 2, 1 and 0.
    QCOMPARE(calls, QStringList({"3/0", "3/1", "5/0", "3/0", "3/1", "5/1", "3/0", "3/1", "3/0", "3/1", "3/0", "3/1"}));
    // The hits keep the walking order: the marked image at 0, the form's image at 1, and page
    // images 2, 1 and 0 at 2 to 4.
    QCOMPARE(hits.size(), 5);
    {
        VyPDFEngineLocker locker;
        FPDF_PAGEOBJECT form = FPDFPage_GetObject(handle, 3);
        QCOMPARE(hits.at(1).object, FPDFFormObj_GetObject(form, 0));
        QCOMPARE(hits.at(1).holder, VyPDFFormObj_GetHolder(form));
        QCOMPARE(hits.at(1).form, form);
        QCOMPARE(hits.at(4).object, FPDFPage_GetObject(handle, 0));
        QCOMPARE(hits.at(4).holder, reinterpret_cast<VYPDF_OBJECTHOLDER>(handle));
        // An object directly on the page has no surrounding form.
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
    // The fourth call is phase 1 of the second image. Its match is still kept, so a stop ends the
    // walk without dropping the object that caused it.
    QCOMPARE(hits.size(), 2);

    // Over pages: a stop on one page ends the walk.
    calls.clear();
    hits.clear();
    stopAfter = 1;
    // The same page is listed twice; a walk that ignored the stop would go on to the second entry
    // and log more calls.
    VyPDFAnnotationHelper::forEachPageObjectInPages({handle, handle}, true, predicate, &calls, false, hits);
    QCOMPARE(calls.size(), 1);
    stopAfter = -1;
    calls.clear();
    VyPDFAnnotationHelper::forEachPageObjectInPages({handle, handle}, false, predicate, &calls, false, hits);
    // The form is not entered, so each page has five objects with two phases, 10 calls, and a page
    // listed twice is walked twice.
    QCOMPARE(calls.size(), 2 * 10);
}

QTEST_MAIN(TstVyPDFHitTests)
#include "tst_vypdfhittests.moc"
