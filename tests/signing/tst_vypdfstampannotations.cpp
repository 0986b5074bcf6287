// Stamps on pages: the mark's token readers and reader, the annotation a
// template makes (its mark, Rect and drawing, also on a turned page), and
// the stamp interactable that moves, resizes and turns marked stamps by
// their mark alone and other programs' stamps by their Rect.
#include "../interaction/VyInteractionTestUtil.h"

#include "VyPDFCommentStampInteractable.h"
#include "VyPDFStampAnnotation.h"
#include "VyPDFSignTemplate.h"
#include "VyPDFSignsOnPage.h"
#include "VyPDFStampTemplate.h"

#include "VyApplication.h"
#include "VyPDFAnnotationHelper.h"
#include "VyPDFAuthorNameProvider.h"
#include "VyPDFTextLayout.h"

#include "../common/VyFontLayerTestUtil.h"
#include "VyInkBounds.h"
#include "VyPeerProgram.h"
#include "VyTestPdfWriter.h"

#include <fpdfview.h>

#include <QTemporaryDir>

namespace {

// Supplies one fixed author name that doesn't depend on the account running the tests. It is
// installed in initTestCase and taken out again in cleanupTestCase.
class TestAuthor : public VyPDFAuthorNameProvider
{
public:
    QString authorName() const override { return QStringLiteral("Tester"); }
};

// The stamp's mark and its drawing both lie in this one text, so tests read it again after an edit
// to see which of the two changed.
QString content(VYPDF_ANNOTDICT p_annotation)
{
    return VyPDFAnnotationHelper::annotationAppearanceStreamText(p_annotation, 0);
}

// The y axis points up here, unlike Qt's usual reading: top() is the lower edge on the page and
// bottom() the upper one. A Rect of [20 30 80 50] becomes QRectF(20, 30, 60, 20) with top() 30 and
// bottom() 50. peers() relies on this when it flips boxes into pixels.
QRectF rectOf(VYPDF_ANNOTDICT p_annotation)
{
    FS_RECTF r {};
    VyPDFEngineLocker lock;
    VyPDFAnnotDict_GetRect(p_annotation, &r);
    return QRectF(QPointF(r.left, r.bottom), QPointF(r.right, r.top)).normalized();
}

// Drops the reader's verdict, so it suits only stamps known to carry a mark. For a stamp of
// another program, foreignStamp asks stampFrame instead.
VyPDFStampInfo markOf(VYPDF_ANNOTDICT p_annotation)
{
    VyPDFStampInfo info;
    vyReadStampMark(content(p_annotation), &info);
    return info;
}

// Our drawing of a page of a saved file at 144 dpi, annotations included.
QImage renderSaved(const QString &p_path, int p_page)
{
    // The file is opened afresh instead of using the document in the view, so the picture shows
    // what was really written. The lock is held until the document is closed again.
    VyPDFEngineLocker lock;
    FPDF_DOCUMENT document = FPDF_LoadDocument(p_path.toUtf8().constData(), nullptr);
    FPDF_PAGE page = document ? FPDF_LoadPage(document, p_page) : nullptr;
    QImage image;
    if (page) {
        // A PDF point is 1/72 inch, so 144 dpi means two pixels a point: a 612 x 792 page gives
        // 1224 x 1584 pixels.
        const int width = int(std::lround(FPDF_GetPageWidthF(page) * 2)),
                  height = int(std::lround(FPDF_GetPageHeightF(page) * 2));
        image = QImage(width, height, QImage::Format_RGB32);
        // A new QImage holds undefined pixels and PDFium paints over what is there, so the paper
        // has to be laid down first.
        image.fill(Qt::white);
        // The bitmap only wraps the image's own memory. The image must therefore outlive it, and
        // no copy back is needed after rendering.
        FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(width, height, FPDFBitmap_BGRx, image.bits(), image.bytesPerLine());
        // Without FPDF_ANNOT PDFium draws the page content alone, and the stamps would be missing
        // from the picture.
        FPDF_RenderPageBitmap(bitmap, page, 0, 0, width, height, 0, FPDF_ANNOT);
        FPDFBitmap_Destroy(bitmap);
        FPDF_ClosePage(page);
    }
    // The document goes last, after its page. If the file or page couldn't be loaded, the image
    // returned is null.
    if (document)
        FPDF_CloseDocument(document);
    return image;
}

// The mean grey difference of two images inside a box.
double meanDifference(const QImage &p_a, const QImage &p_b, const QRect &p_box)
{
    // Clipping to both images keeps pixel() inside its range even where an area reaches past the
    // page edge. QRect's right() and bottom() are the last pixels inside, hence the <= in the
    // loops.
    const QRect box = p_box.intersected(p_a.rect()).intersected(p_b.rect());
    double sum = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            sum += qAbs(qGray(p_a.pixel(x, y)) - qGray(p_b.pixel(x, y)));
    // An empty box counts as no difference and avoids a division by zero. Callers have to check
    // for ink themselves, as peers() does.
    return box.isEmpty() ? 0 : sum / (box.width() * box.height());
}

// Takes the direction in which the matrix sends the x axis, so a positive scale doesn't disturb
// it. The pair 0.984808, 0.173648 gives 10 degrees. Results run from -180 to 180, and half a turn
// may come out with either sign.
double angleOf(const QTransform &p_matrix)
{
    return std::atan2(p_matrix.m12(), p_matrix.m11()) * 180.0 / M_PI;
}

} // namespace

// Qt Test runs the slots in the order declared, with initTestCase first, cleanupTestCase last and
// each _data slot ahead of its test. They share one open document and nothing is removed from it,
// so later tests meet the stamps of earlier ones and must not assume an empty page.
class TestStampAnnotations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void numbers_data();
    void numbers();
    void marks_data();
    void marks();
    void markNumbers();
    void placedStamp();
    void turnedPage();
    void templatesDrawingNothing();
    void moves();
    void handleDrags_data();
    void handleDrags();
    void turning();
    void foreignStamp();
    void peers();

private:
    VyPDFPage *page(int p_index = 0);
    VYPDF_ANNOTDICT place(const QString &p_name, const QPointF &p_at, int p_page = 0);
    VyPDFCommentStampInteractable *interactable(VYPDF_ANNOTDICT p_annotation, int p_page = 0);

    // Members are destroyed in reverse order, so the directory and the command manager, declared
    // first, outlast the fixture that works with them.
    QTemporaryDir m_dir;
    VyCommandManager m_root;
    VyInteractionFixture m_fixture;
    std::unique_ptr<VyPDFStampTemplateManager> m_stamps;
    // Strong references that keep the pages handed out by page() alive, since callers hold only
    // raw pointers.
    QList<QSharedPointer<VyPDFPage>> m_pages;
    // Owns the objects made by interactable(). They were given the view's pointer, so
    // cleanupTestCase deletes them before it resets the view.
    QList<VyPDFCommentStampInteractable *> m_objects;
};

void TestStampAnnotations::initTestCase()
{
    QVERIFY(m_dir.isValid());
    vyInteractionTestInit();
    VyFontLayerTest::startOnLiberation();
    VyPDFTextLayout::install();
    VyPDFAnnotationHelper::setAuthorNameProvider(std::make_shared<TestAuthor>());
    m_stamps = std::make_unique<VyPDFStampTemplateManager>(m_dir.filePath("stamp.tmpl"));
    // A plain page, a page turned a quarter and a page with another
    // program's stamp (its appearance not the engine's).
    VyTestPdfWriter pdf;
    // The order of the addPage calls sets the indices used by the tests: 0 plain, 1 turned, 2 with
    // the foreign stamp, 3 letter size. Inserting a page earlier would shift them all.
    pdf.addPage(VyTestPdfPage());
    VyTestPdfPage turned;
    turned.rotate = 90;
    pdf.addPage(turned);
    VyTestPdfPage letter;
    letter.mediaBox = QRectF(0, 0, 612, 792);
    const int foreign = pdf.addPage(VyTestPdfPage());
    // The form has no mark in front of its drawing, which is what makes the stamp foreign. Its
    // BBox is as large as the Rect below, 60 x 20, so it starts out unscaled.
    const int ap = pdf.addStream("0 0 1 rg 0 0 60 20 re f", "/Type /XObject /Subtype /Form /BBox [0 0 60 20]");
    pdf.addAnnotation(foreign, "/Subtype /Stamp /Rect [20 30 80 50] /AP << /N " + VyTestPdfWriter::ref(ap) + " >>");
    pdf.addPage(letter);
    const QString path = m_dir.filePath("stamps.pdf");
    QVERIFY(pdf.write(path));
    QVERIFY(m_fixture.open(path, &m_root));
}

void TestStampAnnotations::cleanupTestCase()
{
    // Taken down from the users to the used: interactables, then pages, then the view, and the
    // font layer at the very end.
    qDeleteAll(m_objects);
    m_objects.clear();
    m_pages.clear();
    m_fixture.view.reset();
    m_stamps.reset();
    VyPDFAnnotationHelper::setAuthorNameProvider(nullptr);
    VyFontLayerTest::stop();
}

VyPDFPage *TestStampAnnotations::page(int p_index)
{
    // The document hands out a weak reference. Turning it into a strong one and storing it keeps
    // the page alive after this method returns. Asking twice for a page simply adds a second
    // reference.
    m_pages << m_fixture.view->pdfDocument()->page(p_index, true).toStrongRef();
    return m_pages.last().data();
}

VYPDF_ANNOTDICT TestStampAnnotations::place(const QString &p_name, const QPointF &p_at, int p_page)
{
    // The first template with the name wins. An unknown name gives nullptr, which callers catch
    // with QVERIFY.
    for (const VyPDFStampTemplate *stamp : m_stamps->templates())
        if (stamp->name() == p_name)
            return VyPDFStampAnnotation::createStampAnnotation(page(p_page), p_at, *stamp);
    return nullptr;
}

VyPDFCommentStampInteractable *TestStampAnnotations::interactable(VYPDF_ANNOTDICT p_annotation, int p_page)
{
    // Each call makes a new object, even for an annotation that already has one. Tests use this to
    // start from what the previous edit wrote into the annotation instead of from anything an
    // older object remembers.
    m_objects << new VyPDFCommentStampInteractable(m_fixture.view.data(), p_annotation, p_page);
    return m_objects.last();
}

void TestStampAnnotations::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("end");
    // The end column is the index just past the number, with leading blanks counted: the blank is
    // 0, "-.5" fills 1 to 3, so reading stops at 4.
    QTest::newRow("-.5") << " -.5 x" << true << -0.5 << 4;
    QTest::newRow("+.5") << "+.5" << true << 0.5 << 3;
    QTest::newRow("5.") << "5." << true << 5.0 << 2;
    QTest::newRow("+3") << "+3" << true << 3.0 << 2;
    QTest::newRow("12.25") << "\n12.25>>" << true << 12.25 << 6;
    // A leading point needs a sign before it: "+.5" and "-.5" are read, the bare form isn't.
    QTest::newRow(".5 is refused") << ".5" << false << 0.0 << 0;
    // Reading 1 and leaving "e3" behind is no failure here, but it makes a mark with such a number
    // unreadable, as the exponent row of marks_data shows.
    QTest::newRow("1e3 stops at e") << "1e3" << true << 1.0 << 1;
    QTest::newRow("a sign alone") << "- 1" << false << 0.0 << 1;
    QTest::newRow("two points") << "1.2.3" << true << 1.2 << 3;
    QTest::newRow("nothing") << "   " << false << 0.0 << 3;
}

void TestStampAnnotations::numbers()
{
    QFETCH(QString, text);
    QFETCH(bool, read);
    QFETCH(double, value);
    QFETCH(int, end);
    int at = 0;
    double number = 0;
    QCOMPARE(readPdfNumber(text, at, &number), read);
    // After a refusal neither the value nor the position is compared, so those two columns are
    // mere filler in the refused rows.
    if (read) {
        QCOMPARE(number, value);
        QCOMPARE(at, end);
    }
}

void TestStampAnnotations::marks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<double>("width");
    // Begins with the line break that follows "cm", because the body offset is expected to point
    // right behind that operator.
    const QString body = QStringLiteral("\n0 0 m 1 1 l S\nQ");
    QTest::newRow("whole numbers") << "/DOZODER_OzudiZoru <</Width 150 /Height 50>> DP q 1 0 0 1 10 20 cm" + body
                                   << true << 150.0;
    // The size must come back with its decimals. QCOMPARE's tolerance for doubles is far finer
    // than the 0.0009 that sets this width apart from 150.
    QTest::newRow("decimals") << "/DOZODER_OzudiZoru <</Width 150.0009 /Height 50.0003>> DP q 1 0 0 1 0 0 cm" + body
                              << true << 150.0009;
    QTest::newRow("no space before <<") << "/DOZODER_OzudiZoru<</Width 150 /Height 50>> DP q 1 0 0 1 0 0 cm" + body
                                        << false << 0.0;
    // The number reader stops at the "e", so the second of the six matrix numbers would have to
    // start with "e3", and the mark is refused.
    QTest::newRow("an exponent") << "/DOZODER_OzudiZoru <</Width 150 /Height 50>> DP q 1e3 0 0 1 0 0 cm" + body << false
                                 << 0.0;
    QTest::newRow("another tag") << "/Other <</Width 150 /Height 50>> DP q 1 0 0 1 0 0 cm" + body << false << 0.0;
    // With one number short the reader meets "cm" where it wants the sixth, and must not make do
    // with five.
    QTest::newRow("five numbers") << "/DOZODER_OzudiZoru <</Width 150 /Height 50>> DP q 1 0 0 1 0 cm" + body << false
                                  << 0.0;
    // The text ends inside the dictionary; the reader has to give up there without running past
    // the end.
    QTest::newRow("cut short") << "/DOZODER_OzudiZoru <</Width 150 /Height" << false << 0.0;
}

void TestStampAnnotations::marks()
{
    QFETCH(QString, text);
    QFETCH(bool, marked);
    QFETCH(double, width);
    VyPDFStampInfo info;
    QCOMPARE(vyReadStampMark(text, &info), marked);
    if (!marked)
        return;
    QCOMPARE(info.width, width);
    // Everything from the offset on has to be the untouched drawing, since moving or turning a
    // stamp replaces just what stands before it.
    QCOMPARE(text.mid(info.bodyOffset), QString("\n0 0 m 1 1 l S\nQ"));
}

void TestStampAnnotations::markNumbers()
{
    // Whole values are written bare and others with six decimals: 150 stays 150, 2.25 becomes
    // 2.250000. The tiny -1e-17 and 1e-9 must come out as 0, because PDF has no exponent notation
    // and the mark reader refuses it too.
    QCOMPARE(
            vyStampMarkPrefix(150.0009, 50, QTransform(0.5, -1e-17, 1e-9, -0.5, 150, 2.25)),
            QString("/DOZODER_OzudiZoru <</Width 150.000900 /Height 50>> DP q 0.500000 0 0 -0.500000 150 2.250000 cm"));
    // Rounded to six decimals this is a negative zero, which must lose its sign.
    QCOMPARE(vyStampMarkNumber(-4e-7), QString("0"));
}

// "Approved" centred at (100, 150) of a plain page: turned 10 degrees
// counter-clockwise, its drawing behind the mark, Rect and BBox the turned
// box's bounds.
void TestStampAnnotations::placedStamp()
{
    // The matrix expected below is cos 10 = 0.984808 and sin 10 = 0.173648 with the centre as
    // translation. The mark gives the unturned size, 150 x 50.
    VYPDF_ANNOTDICT stamp = place("Approved", QPointF(100, 150));
    QVERIFY(stamp);
    const QString text = content(stamp);
    QVERIFY2(text.startsWith("/DOZODER_OzudiZoru <</Width 150 /Height 50>> DP q 0.984808 0.173648 -0.173648 "
                             "0.984808 100 150 cm\n"),
             qPrintable(text.left(120)));
    // This closing Q pairs with the q that ends the mark, so the matrix doesn't outlast the
    // drawing.
    QVERIFY(text.endsWith("\nQ"));
    QVERIFY(text.contains(" re") || text.contains(" l"));
    QVERIFY(text.contains("BT"));
    // Qt applies the last call first: the box around the origin is turned, then shifted. Its
    // bounds are 150 * 0.984808 + 50 * 0.173648 = 156.40 wide and 75.29 high, so the left edge is
    // near 21.80 and the upper edge near 187.64.
    const QRectF expected = QTransform().translate(100, 150).rotate(10).mapRect(QRectF(-75, -25, 150, 50));
    const QRectF rect = rectOf(stamp);
    QVERIFY2(qAbs(rect.left() - expected.left()) < 1e-3 && qAbs(rect.bottom() - expected.bottom()) < 1e-3,
             qPrintable(QString("%1 %2").arg(rect.left()).arg(expected.left())));
    VyPDFEngineLocker lock;
    QVERIFY(VyPDFAnnotDict_HasGeneratedAP(m_fixture.view->pdfDocument()->handle(), stamp));
    QCOMPARE(VyPDFAnnotDict_GetSubtype(stamp), int(FPDF_ANNOT_STAMP));
}

void TestStampAnnotations::turnedPage()
{
    VYPDF_ANNOTDICT stamp = place("Approved", QPointF(100, 100), 1);
    QVERIFY(stamp);
    const VyPDFStampInfo info = markOf(stamp);
    // The template's own 10 degrees plus 90 that cancel the page's clockwise quarter turn, so a
    // reader sees the same slant as on a plain page.
    QVERIFY(qAbs(angleOf(info.matrix) - 100.0) < 1e-3);
}

void TestStampAnnotations::templatesDrawingNothing()
{
    // Earlier tests have left annotations on this page, so the counts are compared with this one
    // and not with zero.
    const int before = VyPDFPage_GetAnnotDictCount(m_fixture.view->pdfDocument()->handle(), 0);
    VyPDFStampTemplate nothing("Nothing", VyPDFStampTemplate::User);
    VyPDFStampTemplateShape invisible;
    // A proper triangle, but with no fill switched on it leaves no ink. Creation must then return
    // null and add nothing to the page.
    invisible.polygons = {{{0, 0}, {10, 0}, {10, 10}}};
    nothing.setShapes({invisible});
    QVERIFY(!VyPDFStampAnnotation::createStampAnnotation(page(), QPointF(50, 50), nothing));
    QCOMPARE(VyPDFPage_GetAnnotDictCount(m_fixture.view->pdfDocument()->handle(), 0), before);
    // Shapes alone make a stamp.
    VyPDFStampTemplate shapes("Shapes", VyPDFStampTemplate::User);
    // The same triangle with only its fill switched on, so the fill alone decides between no stamp
    // and a stamp.
    invisible.fill = true;
    invisible.fillColor = Qt::red;
    shapes.setShapes({invisible});
    QVERIFY(VyPDFStampAnnotation::createStampAnnotation(page(), QPointF(50, 50), shapes));
    QCOMPARE(VyPDFPage_GetAnnotDictCount(m_fixture.view->pdfDocument()->handle(), 0), before + 1);
}

// Five moves by (10, 0): the translation grows by 50, the turn and the
// drawing stay, and the content keeps one restore per save.
void TestStampAnnotations::moves()
{
    VYPDF_ANNOTDICT stamp = place("Approved", QPointF(100, 200));
    QVERIFY(stamp);
    const QString before = content(stamp);
    const VyPDFStampInfo start = markOf(stamp);
    // A new object each round makes every move start from the mark the last one wrote. A move that
    // wrapped the old content in another q and cm, instead of rewriting the mark, would show up in
    // the checks below.
    for (int i = 0; i < 5; ++i) {
        VyPDFCommentStampInteractable *object = interactable(stamp);
        object->beginMove(m_fixture.single, QPointF(0, 0));
        // moveTo and endMove get the same two points, yet a round shifts the stamp by 10 and not
        // 20: the offset is counted from the start of the move, not from the last step.
        object->moveTo(m_fixture.single, QPointF(10, 0), QPointF(0, 0));
        object->endMove(m_fixture.single, QPointF(10, 0), QPointF(0, 0));
    }
    const QString after = content(stamp);
    const VyPDFStampInfo moved = markOf(stamp);
    QVERIFY(after.startsWith("/DOZODER_OzudiZoru <</Width 150 /Height 50>> DP q 0.984808 0.173648 -0.173648 "
                             "0.984808 150 200 cm\n"));
    QCOMPARE(after.mid(moved.bodyOffset), before.mid(start.bodyOffset));
    // The blanks around Q in the pattern make it match the operator alone and not the letter
    // inside a word.
    QCOMPARE(after.count(QRegularExpression("(^|\\s)Q(\\s|$)")), before.count(QRegularExpression("(^|\\s)Q(\\s|$)")));
    QVERIFY(qAbs(rectOf(stamp).center().x() - 150.0) < 1e-3);
    QCOMPARE(m_fixture.log.reports.last(), qMakePair(int(VyReport::Changed), 1));
}

// Corner and edge drags in the stamp's own frame: free, with the aspect
// kept (Ctrl) and square (Shift).
void TestStampAnnotations::handleDrags_data()
{
    // An index into handles(): 3 is the bottom edge, 4 the bottom right corner and 5 the right
    // edge. The modifiers travel as an int and are turned back into flags in handleDrags.
    QTest::addColumn<int>("handle");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QSizeF>("size");
    // The shape template below: 100 x 40, unturned, centred at (100, 100);
    // corner P2 (bottom right) at (150, 80).
    QTest::newRow("free corner") << 4 << QPointF(170, 70) << 0 << QSizeF(120, 50);
    // The opposite corner (50, 120) stays, so the free drag spans 170 - 50 = 120 by 120 - 70 = 50.
    // Those are factors of 1.2 and 1.25; with the ratio kept the larger one rules both sides,
    // giving 125 x 50.
    QTest::newRow("corner with the ratio kept") << 4 << QPointF(170, 70) << int(Qt::ControlModifier) << QSizeF(125, 50);
    // Of the two spans, 120 and 50, the smaller one becomes the side of the square.
    QTest::newRow("square corner") << 4 << QPointF(170, 70) << int(Qt::ShiftModifier) << QSizeF(50, 50);
    // An edge grip changes one direction only: 160 - 50 = 110 wide, with the height still 40.
    QTest::newRow("right edge") << 5 << QPointF(160, 100) << 0 << QSizeF(110, 40);
    // An edge drag with the ratio kept scales the other side as well: the height grows from 40 to
    // 50, factor 1.25, so the width becomes 125.
    QTest::newRow("bottom edge with the ratio kept")
            << 3 << QPointF(100, 70) << int(Qt::ControlModifier) << QSizeF(125, 50);
}

void TestStampAnnotations::handleDrags()
{
    QFETCH(int, handle);
    QFETCH(QPointF, to);
    QFETCH(int, modifiers);
    QFETCH(QSizeF, size);
    VyPDFStampTemplate box("Box", VyPDFStampTemplate::User);
    box.setSize(QSizeF(100, 40));
    VyPDFStampTemplateShape shape;
    shape.fill = true;
    shape.fillColor = Qt::red;
    // The polygon covers the template's whole size, so the drawing and the box in the mark
    // coincide.
    shape.polygons = {{{0, 0}, {100, 0}, {100, 40}, {0, 40}}};
    box.setShapes({shape});
    VYPDF_ANNOTDICT stamp = VyPDFStampAnnotation::createStampAnnotation(page(), QPointF(100, 100), box);
    QVERIFY(stamp);
    VyPDFCommentStampInteractable *object = interactable(stamp);
    QCOMPARE(object->handles().size(), 11);
    VyPDFInteractableHandle *grip = &object->handles()[handle];
    const QPointF start = grip->position;
    object->beginHandleDrag(m_fixture.single, grip, Qt::KeyboardModifiers(modifiers));
    // The new place is passed through the grip itself. Both points given to dragHandle are the
    // start, so it has to be set before that call.
    grip->position = to;
    object->dragHandle(m_fixture.single, grip, start, start, Qt::KeyboardModifiers(modifiers));
    object->endHandleDrag(m_fixture.single, grip, Qt::KeyboardModifiers(modifiers));
    const VyPDFStampInfo info = markOf(stamp);
    // The box keeps its size in the mark; the matrix scales it.
    QCOMPARE(info.width, 100.0);
    // The lengths of the matrix rows are the scales along the box's own axes. For the free corner
    // they are 1.2 and 1.25, which gives 120 x 50. Using hypot instead of m11 and m22 alone would
    // hold for a turned stamp too.
    const QSizeF placed(100 * std::hypot(info.matrix.m11(), info.matrix.m12()),
                        40 * std::hypot(info.matrix.m21(), info.matrix.m22()));
    QVERIFY2(qAbs(placed.width() - size.width()) < 1e-3 && qAbs(placed.height() - size.height()) < 1e-3,
             qPrintable(QString("%1 x %2").arg(placed.width()).arg(placed.height())));
    // Resizing must not bring in any turn.
    QVERIFY(qAbs(angleOf(info.matrix)) < 1e-6);
}

// The rotate grip turns a marked stamp about its centre; with Shift in
// steps of 22.5 degrees. Half a turn writes no exponent and no "-0".
void TestStampAnnotations::turning()
{
    VYPDF_ANNOTDICT stamp = place("Approved", QPointF(100, 100));
    QVERIFY(stamp);
    // Drags the rotate grip, index 8, to a point and returns the angle read back from the
    // rewritten mark. The object is new each time, so the second turn starts from the grip's place
    // after the first.
    auto turnTo = [&](const QPointF &p_pointer, Qt::KeyboardModifiers p_modifiers) {
        VyPDFCommentStampInteractable *object = interactable(stamp);
        VyPDFInteractableHandle *grip = &object->handles()[8];
        const QPointF start = grip->position;
        object->beginHandleDrag(m_fixture.single, grip, p_modifiers);
        grip->position = p_pointer;
        object->dragHandle(m_fixture.single, grip, start, start, p_modifiers);
        object->endHandleDrag(m_fixture.single, grip, p_modifiers);
        return angleOf(markOf(stamp).matrix);
    };
    // The grip straight below the centre: the top edge faces down.
    QVERIFY(qAbs(qAbs(turnTo(QPointF(100, 40), Qt::NoModifier)) - 180.0) < 1e-3);
    // The sine of 180 degrees comes out as a tiny non-zero double; the mark must show it as a
    // plain 0.
    QVERIFY2(content(stamp).contains(" DP q -1 0 0 -1 100 100 cm"), qPrintable(content(stamp).left(90)));
    // The pointer stands at 1.2 radians, about 68.75 degrees, from the centre. The grip points
    // straight up on an unturned stamp, so that asks for a turn of -21.25, and the nearest step is
    // -22.5.
    const double snapped = turnTo(QPointF(100 + 50 * std::cos(1.2), 100 + 50 * std::sin(1.2)), Qt::ShiftModifier);
    // std::remainder measures the distance to the nearest multiple from either side. With fmod, a
    // value a hair below 22.5 would look like a large rest.
    QVERIFY2(qAbs(std::remainder(snapped, 22.5)) < 1e-3, qPrintable(QString::number(snapped)));
    // The bounds of a box turned about its centre keep that centre, so a Rect that wandered would
    // betray a wrong pivot.
    QVERIFY(qAbs(rectOf(stamp).center().x() - 100.0) < 1e-3 && qAbs(rectOf(stamp).center().y() - 100.0) < 1e-3);
}

// A stamp of another program: the same grips; a move and a corner drag
// change its Rect only, the rotate grip leaves it unturned.
void TestStampAnnotations::foreignStamp()
{
    VYPDF_ANNOTDICT stamp = VyPDFPage_GetAnnotDict(m_fixture.view->pdfDocument()->handle(), 2, 0);
    QVERIFY(stamp);
    const QString drawing = content(stamp);
    VyPDFCommentStampInteractable *object = interactable(stamp, 2);
    // Starts as true so that the check passes only if stampFrame really writes false.
    bool marked = true;
    object->stampFrame(&marked);
    QVERIFY(!marked);
    QCOMPARE(object->handles().size(), 11);
    // The end of a move applies the whole offset by itself: the Rect goes from (20, 30) to (25,
    // 35) with its size kept.
    object->endMove(m_fixture.single, QPointF(5, 5), QPointF(0, 0));
    QCOMPARE(rectOf(stamp), QRectF(25, 35, 60, 20));
    object = interactable(stamp, 2);
    VyPDFInteractableHandle *grip = &object->handles()[8];
    const QPointF start = grip->position;
    object->beginHandleDrag(m_fixture.single, grip, Qt::NoModifier);
    // Level with the centre (55, 45) and to its right, where a marked stamp would take a quarter
    // turn. Here the Rect has to stay as it was.
    grip->position = QPointF(120, 45);
    object->dragHandle(m_fixture.single, grip, start, start, Qt::NoModifier);
    object->endHandleDrag(m_fixture.single, grip, Qt::NoModifier);
    QCOMPARE(rectOf(stamp), QRectF(25, 35, 60, 20));
    object = interactable(stamp, 2);
    grip = &object->handles()[4];
    object->beginHandleDrag(m_fixture.single, grip, Qt::NoModifier);
    const QPointF corner = grip->position;
    // The corner goes from (85, 35) to (105, 25) while the left edge 25 and the upper edge 55
    // stay, so the Rect becomes 80 x 30.
    grip->position = QPointF(105, 25);
    object->dragHandle(m_fixture.single, grip, corner, corner, Qt::NoModifier);
    object->endHandleDrag(m_fixture.single, grip, Qt::NoModifier);
    QCOMPARE(rectOf(stamp), QRectF(25, 25, 80, 30));
    // The appearance stream is untouched through all of it; a PDF viewer fits the form's BBox to
    // the new Rect by itself.
    QCOMPARE(content(stamp), drawing);
}

// Every built-in stamp on a letter page, a rounded user stamp with both
// extra lines and a sign of each kind on a plain and on a turned page,
// saved: qpdf finds the
// file sound, mutool finds the text, fonts other than the standard ones are
// embedded, and mutool,
// pdftoppm and we put the ink of each stamp in the same place.
void TestStampAnnotations::peers()
{
    // All four programs are needed further down, so one missing tool skips the whole test before
    // anything is placed.
    for (const char *tool : {"qpdf", "mutool", "pdftoppm", "pdffonts"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(QString(tool) + " is not installed"));
    QList<QPair<int, VYPDF_ANNOTDICT>> placed;
    const QList<const VyPDFStampTemplate *> builtins = m_stamps->templates();
    for (int i = 0; i < builtins.size(); ++i) {
        // Two columns at x 150 and 430, with rows 120 points apart going down from 720: the third
        // stamp lands at (150, 600).
        const QPointF at(i % 2 == 0 ? 150 : 430, 720 - (i / 2) * 120);
        placed << qMakePair(3, VyPDFStampAnnotation::createStampAnnotation(page(3), at, *builtins[i]));
    }
    VyPDFStampTemplate rounded("Rounded", VyPDFStampTemplate::User);
    rounded.setSize(QSizeF(120, 60));
    rounded.setRotation(15);
    const VyStampShapeLayers layers =
            VyStampShape::buildLayers(rounded.size(), 8, 0, 6, 0.5, true, 2, QColor(200, 30, 30), true,
                                      QColor(255, 220, 200), true, 0.3, 0.3, true, 0.3, 0.3);
    rounded.setShapes({VyStampShape::shapeFromLayer(layers.shape, 1), VyStampShape::shapeFromLayer(layers.outerLine, 1),
                       VyStampShape::shapeFromLayer(layers.innerLine, 1)});
    VyPDFStampTemplateText text;
    text.text = "Checked";
    text.size = 16;
    text.position = QPointF(30, 20);
    text.color = QColor(120, 0, 0);
    rounded.setTexts({text});
    placed << qMakePair(0, VyPDFStampAnnotation::createStampAnnotation(page(0), QPointF(90, 220), rounded));
    placed << qMakePair(1, VyPDFStampAnnotation::createStampAnnotation(page(1), QPointF(100, 150), rounded));
    QList<QPair<int, QRectF>> rects;
    for (const auto &entry : placed) {
        // Creation may have returned null, so this comes before the Rect is read. The boxes are
        // collected before saving and later mark where to look for ink.
        QVERIFY(entry.second);
        rects << qMakePair(entry.first, rectOf(entry.second));
    }
    // One sign of each kind below the stamps of the letter page, and upright
    // on the turned page above its stamps.
    VyPDFVectorSignTemplate drawn("Drawn");
    drawn.setSize(QSizeF(120, 40));
    drawn.setStrokes({{QPointF(5, 35), QPointF(40, 5), QPointF(80, 35), QPointF(115, 8)}});
    drawn.setStrokeWidth(2);
    drawn.setColor(QColor(0, 0, 160));
    VyPDFTextSignTemplate typed("Typed");
    typed.setSize(QSizeF(120, 40));
    typed.setText("J. Doe");
    typed.setColor(QColor(0, 90, 0));
    typed.setFontSize(18);
    // The face is looked up by PostScript name in the test font database, which initTestCase has
    // started; the result is used without a null check, so that face must be there.
    typed.setFontData(VyFontLayerTest::database()
                              ->findFaceByPostScriptName(VyFontLayerTest::database()->faces(), "LiberationSerif-Italic",
                                                         Qt::CaseSensitive, false)
                              ->fontId());
    VyPDFImageSignTemplate pictured("Pictured");
    pictured.setSize(QSizeF(120, 40));
    // 24 x 8 has the same 3 : 1 shape as the 120 x 40 box, so fitting it leaves no margins. It is
    // handed to every addSignToPage call, whatever the kind of sign.
    QImage picture(24, 8, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    const QList<const VyPDFSignTemplate *> signs = {&drawn, &typed, &pictured};
    for (int i = 0; i < signs.size(); ++i) {
        for (int pageIndex : {3, 1}) {
            const bool turned = pageIndex == 1;
            // On the turned page the signs stand 65 points apart along x, which a reader sees as
            // one below the other. The 90 degrees of rotation make them upright there.
            const QPointF at = turned ? QPointF(5 + i * 65, 220) : QPointF(20 + i * 200, 70);
            const double rotation = turned ? 90 : 0;
            const QSizeF box = turned ? QSizeF(60, 25) : QSizeF(120, 40);
            QVERIFY(VyPDFSignsOnPage::addSignToPage(page(pageIndex), 100 + i, *signs[i], at, rotation, true, box, false,
                                                    nullptr, true, picture));
            // The sign hangs below its anchor point, hence -height to 0. The first one on the
            // letter page covers (20, 30) to (140, 70); on the turned page the quarter turn makes
            // it 25 wide and 60 high, from (5, 220) to (30, 280).
            const QRectF r = QTransform()
                                     .translate(at.x(), at.y())
                                     .rotate(rotation)
                                     .mapRect(QRectF(0, -box.height(), box.width(), box.height()));
            rects << qMakePair(pageIndex, r);
        }
    }
    const QString saved = m_dir.filePath("saved.pdf");
    QCOMPARE(m_fixture.view->pdfDocument()->saveAs(saved, 0, nullptr, true, false, 4), 0);

    QByteArray report;
    QVERIFY2(qpdfCheckClean(saved, &report), report.constData());
    // mutool counts pages from 1, so "4" is the letter page with index 3.
    const QString words =
            QString::fromUtf8(runPeer("mutool", {"draw", "-q", "-F", "txt", "-o", "-", saved, "4"}).output);
    QVERIFY2(words.contains("Approved") && words.contains("Not for public"), qPrintable(words));
    // The standard faces (the built-in stamps' Helvetica-Bold without an
    // installed Arial) are written by name, as every reader has them; every
    // other face is embedded.
    const QStringList standard = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"};
    // The first two lines of the pdffonts output are the headings and the rule below them.
    const QStringList fonts = QString::fromUtf8(runPeer("pdffonts", {saved}).output).split('\n').mid(2);
    for (const QString &line : fonts) {
        const QStringList columns = line.simplified().split(' ');
        // The emb column is counted from the end, because a font type such as "CID TrueType"
        // contains a blank and shifts the columns after it. The last five are emb, sub, uni and
        // the two numbers of the object ID. The size check also passes over the empty last line.
        if (columns.size() >= 7 && !standard.contains(columns.first()))
            QVERIFY2(columns.at(columns.size() - 5) == "yes", qPrintable(line));
    }
    // Page 2 is left out, as nothing was placed on it here.
    for (int pageIndex : {0, 1, 3}) {
        const QImage ours = renderSaved(saved, pageIndex);
        const QString mutoolPng = m_dir.filePath(QString("mutool%1.png").arg(pageIndex));
        runPeer("mutool", {"draw", "-q", "-r", "144", "-o", mutoolPng, saved, QString::number(pageIndex + 1)});
        const QString base = m_dir.filePath(QString("poppler%1").arg(pageIndex));
        // With -singlefile pdftoppm adds no page number, so the picture is found under the base
        // name plus ".png".
        runPeer("pdftoppm", {"-r", "144", "-f", QString::number(pageIndex + 1), "-l", QString::number(pageIndex + 1),
                             "-png", "-singlefile", saved, base});
        const QImage mutool = QImage(mutoolPng).convertToFormat(QImage::Format_RGB32);
        const QImage poppler = QImage(base + ".png").convertToFormat(QImage::Format_RGB32);
        // The pixel comparisons below need equal sizes, otherwise one area would mean different
        // places.
        QCOMPARE(mutool.size(), ours.size());
        QCOMPARE(poppler.size(), ours.size());
        const bool turned = pageIndex == 1;
        // Needed just to flip y on the unturned pages; the formula for the turned page doesn't use
        // it.
        const double pageHeight = turned ? 0 : (pageIndex == 3 ? 792 : 300);
        for (const auto &entry : rects) {
            if (entry.first != pageIndex)
                continue;
            // On the letter page the first sign's y from 30 to 70 becomes rows (792 - 70) * 2 =
            // 1444 to 1524. On the turned page the one at x 5 to 30, y 220 to 280 becomes columns
            // 440 to 560 and rows 10 to 60. toAlignedRect then widens to whole pixels.
            const QRectF r = entry.second;
            // PDF user space to pixels at 144 dpi; a quarter turn shows
            // x downwards and y to the right.
            const QRect area =
                    turned ? QRectF(QPointF(r.bottom() * 2, r.left() * 2), QPointF(r.top() * 2, r.right() * 2))
                                     .normalized()
                                     .toAlignedRect()
                           : QRectF(QPointF(r.left() * 2, (pageHeight - r.bottom()) * 2),
                                    QPointF(r.right() * 2, (pageHeight - r.top()) * 2))
                                     .normalized()
                                     .toAlignedRect();
            const QRect ink = inkBounds(ours, area);
            // Guards the comparisons below, which would mean little if we had drawn nothing in the
            // area.
            QVERIFY(!ink.isEmpty());
            for (const auto &peer : {qMakePair(QString("mutool"), mutool), qMakePair(QString("pdftoppm"), poppler)}) {
                const QRect theirs = inkBounds(peer.second, area);
                // Two pixels at 144 dpi are one point, which leaves room for different edge
                // smoothing.
                QVERIFY2(boundsOffset(ink, theirs) <= 2,
                         qPrintable(QString("page %1, %2: ours %3, theirs %4")
                                            .arg(pageIndex)
                                            .arg(peer.first, boxText(ink), boxText(theirs))));
                // The union of both boxes is compared, so ink that only one program drew counts as
                // a difference too.
                const double mean = meanDifference(ours, peer.second, ink | theirs);
                QVERIFY2(mean < 8,
                         qPrintable(QString("page %1, %2: %3 levels").arg(pageIndex).arg(peer.first).arg(mean)));
            }
        }
    }
}

// The application object is built first and so destroyed last, after the test with its view and
// pages. The exit code comes from qExec and is 0 only if no test failed.
int main(int argc, char **argv)
{
    VyApplication app(argc, argv);
    TestStampAnnotations test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vypdfstampannotations.moc"
