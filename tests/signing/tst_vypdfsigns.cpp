// Signs on pages: a freehand sign fitted into its box and re-placed by its
// matrix alone, a text sign rewritten between the same neighbours (also at
// the front of the page), an image sign whose picture leaves the saved file
// with it, removing an id the page does not have, the add-sign command
// 204400 with its failures, and the sign interactable: resizing (free, with
// the ratio kept, square, never below 0.1 by 0.1), turning, moving between
// the same neighbours, deleting from the primary selection only, and
// records a document may hold that stay inert.
#include "VySignsTestInit.h"

#include "VyPDFSignTemplate.h"
#include "VyPDFSignsOnPage.h"
#include "VySignCommandArguments.h"
#include "VySignCommands.h"
#include "VyPDFSignInteractable.h"
#include "VySigning.h"

#include "VyApplication.h"
#include "VyPDFTextLayout.h"

#include "../common/VyFontLayerTestUtil.h"
#include "VyPeerProgram.h"
#include "VyTestModalAnswers.h"
#include "VyTestPdfWriter.h"

#include <fpdf_pageobj.h>
#include <vypdf_content.h>

#include <QTemporaryDir>

namespace {

// The sign ids of the page's objects in page order, -1 for unmarked ones.
QList<int> objectIds(VyPDFPage *p_page)
{
    // Taken here although some callers already hold a lock, as removingAnUnknownId() does, so
    // these tests depend on the lock being re-entrant within a thread.
    VyPDFEngineLocker lock;
    QList<int> ids;
    for (int i = 0; i < FPDFPage_CountObjects(p_page->handle()); ++i) {
        FPDF_PAGEOBJECTMARK mark =
                VyPDFPageObj_GetMarkByName(FPDFPage_GetObject(p_page->handle(), i), VyPDFSignsOnPage::MarkName);
        int id = -1;
        // An object with the mark but without a readable id counts as unmarked. The id is set
        // again because its value is not relied on after a failed read.
        if (!mark || !FPDFPageObjMark_GetParamIntValue(mark, VyPDFSignsOnPage::ParamKey, &id))
            id = -1;
        ids << id;
    }
    return ids;
}

// One line of two points, one single point and one stroke without points, so the odd cases are
// part of every test that draws it. The three points give the three path segments
// movingAFreehandSign() counts.
std::unique_ptr<VyPDFVectorSignTemplate> freehand(const QString &p_name)
{
    auto sign = std::make_unique<VyPDFVectorSignTemplate>(p_name);
    sign->setSize(QSizeF(210, 100));
    sign->setStrokes({{QPointF(10, 10), QPointF(200, 90)}, {QPointF(50, 50)}, {}});
    sign->setStrokeWidth(2);
    sign->setColor(Qt::darkBlue);
    return sign;
}

std::unique_ptr<VyPDFTextSignTemplate> typed(const QString &p_name)
{
    auto sign = std::make_unique<VyPDFTextSignTemplate>(p_name);
    sign->setSize(QSizeF(160, 40));
    sign->setText("J. Doe");
    sign->setColor(Qt::black);
    sign->setFontSize(20);
    return sign;
}

} // namespace

// The tests work on one open document, and most put a sign on page 1 and expect exact lists of
// objects there. They therefore take off both the page objects and the record they created.
// addSignCommand() has the turned page to itself and can leave its sign.
class TestSigns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void freehandFitsItsBox();
    void textKeepsItsNeighbours_data();
    void textKeepsItsNeighbours();
    void removingAnUnknownId();
    void imageDataLeavesTheFile();
    void addSignCommand();
    void addSignCommandFailures_data();
    void addSignCommandFailures();
    void resizing_data();
    void resizing();
    void turning_data();
    void turning();
    void movingKeepsTheNeighbours();
    void movingAFreehandSign_data();
    void movingAFreehandSign();
    void deleting();
    void inertRecords_data();
    void inertRecords();
    void hoveredUnderTheEditingHand();
    void failedRewriteKeepsTheRecord();

private:
    VyPDFPage *page(int p_index = 0);
    // A freehand sign of 210 x 100 placed at (50, 300) on page 1 with its
    // record.
    VyPDFPagePrivateData::Sign *placeDrawn(int p_page = 1);

    QTemporaryDir m_dir;
    VyCommandManager m_root;
    VyInteractionFixture m_fixture;
    VyPDFSignTemplateList *m_signs = nullptr;
    // Strong references to the pages handed out. They keep the plain pointers from page() valid
    // until cleanupTestCase() clears the list.
    QList<QSharedPointer<VyPDFPage>> m_pages;
};

void TestSigns::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_signs = vySignsTestInit(m_dir.filePath("signs.tmpl"));
    QVERIFY(m_signs);
    // Page 0: two filled squares, the neighbours of the signs written
    // between them.
    VyTestPdfWriter pdf;
    VyTestPdfPage squares;
    squares.mediaBox = QRectF(0, 0, 400, 400);
    squares.content = VyTestPdfWriter::fillRect(10, 10, 20, 20, 1, 0, 0) + "\n"
                      + VyTestPdfWriter::fillRect(40, 10, 20, 20, 0, 1, 0);
    pdf.addPage(squares);
    VyTestPdfPage plain;
    plain.mediaBox = QRectF(0, 0, 400, 400);
    pdf.addPage(plain);
    // The third page is shown turned by 90 degrees, so that addSignCommand() can tell a sign
    // upright for the reader from one upright in page coordinates.
    VyTestPdfPage turned = plain;
    turned.rotate = 90;
    pdf.addPage(turned);
    const QString path = m_dir.filePath("signs.pdf");
    QVERIFY(pdf.write(path));
    QVERIFY(m_fixture.open(path, &m_root));
}

void TestSigns::cleanupTestCase()
{
    // The pages are released before the view that has the document, and the font layer is stopped
    // last, after its users are gone.
    m_pages.clear();
    m_fixture.view.reset();
    VyFontLayerTest::stop();
}

// Takes a page by its zero-based index and stores the reference before giving out the pointer.
// Calling it again adds another reference, which does no harm within a test run.
VyPDFPage *TestSigns::page(int p_index)
{
    m_pages << m_fixture.view->pdfDocument()->page(p_index, true).toStrongRef();
    return m_pages.last().data();
}

// 210 x 100 strokes in a 420 x 100 box are drawn at their own size,
// centred: (1, 0, 0, 1, P.x + 105, P.y). Written again, the one path is
// only re-placed.
void TestSigns::freehandFitsItsBox()
{
    const auto sign = freehand("Drawn");
    const QPointF p(30, 300);
    QVERIFY(VyPDFSignsOnPage::addSignToPage(page(1), 7, *sign, p, 0, true, QSizeF(420, 100), false, nullptr, true));
    // The same id with P moved by 5. The scale is the smaller of 420 / 210 and 100 / 100, that is
    // 1, and the spare width of 210 is split in two, so the path lands at 35 + 105 = 140.
    QVERIFY(VyPDFSignsOnPage::addSignToPage(page(1), 7, *sign, p + QPointF(5, 0), 0, true, QSizeF(420, 100), false,
                                            nullptr, true));
    QCOMPARE(objectIds(page(1)), QList<int>({7}));
    VyPDFEngineLocker lock;
    FS_MATRIX m {};
    QVERIFY(FPDFPageObj_GetMatrix(FPDFPage_GetObject(page(1)->handle(), 0), &m));
    QCOMPARE(QList<float>({m.a, m.b, m.c, m.d, m.e, m.f}), QList<float>({1, 0, 0, 1, 35 + 105, 300}));
    // A quarter turn: the top edge runs up the page from P, the left edge to
    // its right.
    const QTransform turned = VyPDFSignsOnPage::freehandMatrix(QSizeF(210, 100), QSizeF(210, 100), p, 90);
    // The template's origin is its top left corner with y pointing up, so its top right is (210,
    // 0) and its bottom left (0, -100). Turned by 90 degrees they must lie 210 above P and 100 to
    // its right.
    QVERIFY(QLineF(turned.map(QPointF(210, 0)), p + QPointF(0, 210)).length() < 1e-9);
    QVERIFY(QLineF(turned.map(QPointF(0, -100)), p + QPointF(100, 0)).length() < 1e-9);
    // A template without points writes nothing.
    VyPDFVectorSignTemplate empty("Empty");
    // A list with one empty stroke: there is a stroke but no point, and that too must be refused
    // without leaving an object on the page.
    empty.setStrokes({{}});
    QVERIFY(!VyPDFSignsOnPage::addSignToPage(page(1), 8, empty, p, 0, false, QSizeF(), false, nullptr, true));
    VyPDFSignsOnPage::removeSignById(page(1), 7, true);
    QCOMPARE(objectIds(page(1)), QList<int>());
}

void TestSigns::textKeepsItsNeighbours_data()
{
    QTest::addColumn<bool>("front");
    QTest::newRow("between the squares") << false;
    QTest::newRow("at the front") << true;
}

void TestSigns::textKeepsItsNeighbours()
{
    QFETCH(bool, front);
    const auto sign = typed("Typed");
    VyPDFPage *squares = page(0);
    // The object the sign is to follow in the drawing order. Null puts it before everything else
    // on the page.
    FPDF_PAGEOBJECT after = nullptr;
    {
        VyPDFEngineLocker lock;
        after = front ? nullptr : FPDFPage_GetObject(squares->handle(), 0);
    }
    QVERIFY(VyPDFSignsOnPage::addSignToPage(squares, 3, *sign, QPointF(50, 200), 0, false, QSizeF(), true, after,
                                            true));
    const QList<int> placed = objectIds(squares);
    // A text sign may consist of several page objects, all marked with the same id, so the test
    // does not fix their number. It only fixes where the first one lies.
    QVERIFY(placed.count(3) >= 1);
    QCOMPARE(placed.indexOf(3), front ? 0 : 1);
    // Rewritten elsewhere through what findSignById gives, it keeps its
    // place in the drawing order.
    const VyPDFTextFragWriter::InsertionPoint at = VyPDFSignsOnPage::findSignById(squares, 3);
    QVERIFY(at.found);
    // Place, angle and box all change, so the objects cannot simply stay as they were. The
    // position in the drawing order comes from at.previous, which must be read before the old
    // objects are replaced.
    QVERIFY(VyPDFSignsOnPage::addSignToPage(squares, 3, *sign, QPointF(80, 250), 30, true, QSizeF(200, 60), true,
                                            at.previous, true));
    QCOMPARE(objectIds(squares), placed);
    VyPDFSignsOnPage::removeSignById(squares, 3, true);
    // Removal has to take all objects of the sign and leave both squares, which carry no mark.
    QCOMPARE(objectIds(squares), QList<int>({-1, -1}));
    QVERIFY(!VyPDFSignsOnPage::findSignById(squares, 3).found);
}

void TestSigns::removingAnUnknownId()
{
    VyPDFPage *squares = page(0);
    // Held over the whole test, including the nested locks in objectIds().
    VyPDFEngineLocker lock;
    const QList<int> before = objectIds(squares);
    QCOMPARE(VyPDFSignsOnPage::removeSignById(squares, 99, true), 0);
    QCOMPARE(objectIds(squares), before);
}

// An image sign's picture is stored with the sign and goes with it.
void TestSigns::imageDataLeavesTheFile()
{
    if (QStandardPaths::findExecutable("qpdf").isEmpty())
        QSKIP("qpdf is not installed");
    VyPDFImageSignTemplate sign("Picture");
    sign.setSize(QSizeF(80, 40));
    sign.setImageSize(QSize(8, 4));
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Counts the image dictionaries among the objects qpdf lists for the file, not those used on a
    // page. A picture that is merely no longer drawn but still stored would be counted.
    auto images = [&](const QString &p_path) {
        const QByteArray json = runPeer("qpdf", {"--json", p_path}).output;
        return json.count("\"/Subtype\": \"/Image\"");
    };
    // Without a picture nothing is written for a sign that has no object.
    QVERIFY(!VyPDFSignsOnPage::addSignToPage(page(1), 5, sign, QPointF(20, 380), 0, false, QSizeF(), false, nullptr,
                                             true));
    // The picture is handed over for the first writing only. The call after it passes none and
    // succeeds because the page already holds the image.
    QVERIFY(VyPDFSignsOnPage::addSignToPage(page(1), 5, sign, QPointF(20, 380), 0, false, QSizeF(), false, nullptr,
                                            true, picture));
    // A rewrite re-places the image it has.
    QVERIFY(VyPDFSignsOnPage::addSignToPage(page(1), 5, sign, QPointF(40, 380), 0, false, QSizeF(), false, nullptr,
                                            true));
    QCOMPARE(objectIds(page(1)), QList<int>({5}));
    const QString with = m_dir.filePath("with.pdf"), without = m_dir.filePath("without.pdf");
    QCOMPARE(m_fixture.view->pdfDocument()->saveAs(with, 0, nullptr, true, false, 4), 0);
    QCOMPARE(images(with), 1);
    VyPDFSignsOnPage::removeSignById(page(1), 5, true);
    // Saved again after the removal: the file must have lost the image itself, not just its place
    // on the page.
    QCOMPARE(m_fixture.view->pdfDocument()->saveAs(without, 0, nullptr, true, false, 4), 0);
    QCOMPARE(images(without), 0);
}

// The command centres the sign upright on the current page, keeps its
// record, marks the document modified and hands over to the Hand (Editor).
void TestSigns::addSignCommand()
{
    m_signs->clear();
    std::unique_ptr<VyPDFSignTemplate> sign = freehand("Drawn");
    QVERIFY(m_signs->add(sign));
    m_fixture.single->gotoPage(2, 2, true, false, false);
    QCOMPARE(m_fixture.single->actualPageNr(), 2);
    // Cleared first, so that the flag checked below can only come from the command.
    m_fixture.view->pdfDocument()->setModified(false);
    VyAddSignTemplateToDocumentCommand command(m_fixture.view.data());
    VyAddSignTemplateToDocumentArguments arguments;
    arguments.templateName = "Drawn";
    QCOMPARE(command.execute(&arguments, nullptr), 0);
    QVERIFY(m_fixture.view->pdfDocument()->isModified());
    VyPDFPagePrivateData::SignsItem *signs = page(2)->privateData()->signsItem();
    QCOMPARE(signs->signs().size(), 1);
    const VyPDFPagePrivateData::Sign *record = signs->signs().first();
    // The page is shown turned by 90 degrees, so the sign gets the same angle to stand upright on
    // the screen. Its size stays that of the template, and its centre is that of the 400 x 400
    // page.
    QCOMPARE(record->rotation(), 90.0);
    QCOMPARE(record->size(), QSizeF(210, 100));
    QVERIFY(QLineF(record->polygon().boundingRect().center(), QPointF(200, 200)).length() < 1e-6);
    // Record and page object are tied together by the id in the object's mark; a differing id
    // would leave a sign that cannot be found for moving or deleting.
    QCOMPARE(objectIds(page(2)), QList<int>({record->id()}));
    QCOMPARE(m_fixture.tools->activeToolId(), 1);
    // The record carries the template's own bytes, so a placed sign can be rewritten from the
    // document without looking its name up in the list.
    QCOMPARE(VyPDFSignTemplate::fromByteArray(record->templateData())->name(), QString("Drawn"));
}

// The result tells the cases apart: 3 without a name, 1 when the template is unknown or cannot be
// placed. The test itself adds 4 for a command without a view.
void TestSigns::addSignCommandFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("result");
    QTest::newRow("no name") << "" << 3;
    QTest::newRow("unknown name") << "Nobody" << 1;
    QTest::newRow("a picture gone") << "Gone" << 1;
}

void TestSigns::addSignCommandFailures()
{
    QFETCH(QString, name);
    QFETCH(int, result);
    m_signs->clear();
    // An image sign whose file does not exist. The list accepts it, and the failure shows when the
    // command tries to place it.
    std::unique_ptr<VyPDFSignTemplate> gone = std::make_unique<VyPDFImageSignTemplate>("Gone");
    static_cast<VyPDFImageSignTemplate *>(gone.get())->setImagePath(m_dir.filePath("missing.png"));
    QVERIFY(m_signs->add(gone));
    m_fixture.single->gotoPage(2, 1, true, false, false);
    VyPDFPagePrivateData::SignsItem *signs = page(1)->privateData()->signsItem();
    const int before = signs->signs().size();
    m_fixture.view->pdfDocument()->setModified(false);
    VyAddSignTemplateToDocumentCommand command(m_fixture.view.data());
    VyAddSignTemplateToDocumentArguments arguments;
    arguments.templateName = name;
    // Prepared before the command runs, because the message box is modal and holds up execute()
    // until it is answered. Only this row expects one.
    if (name == "Gone")
        vyAnswerMessageBox("The sign \"Gone\" could not be placed.", VyMessageBox::Ok);
    QCOMPARE(command.execute(&arguments, nullptr), result);
    // A failed command must leave no record behind and must not mark the document as modified, or
    // the user would be asked to save nothing.
    QCOMPARE(signs->signs().size(), before);
    QVERIFY(!m_fixture.view->pdfDocument()->isModified());
    VyAddSignTemplateToDocumentCommand viewless(nullptr);
    arguments.templateName = "Gone";
    QCOMPARE(viewless.execute(&arguments, nullptr), 4);
}

// Sets up a sign in the two halves the interactable works with: the record with its template
// bytes, position and size, and the path on the page marked with the record's id. Gives null if
// the path could not be written, so callers check before going on.
VyPDFPagePrivateData::Sign *TestSigns::placeDrawn(int p_page)
{
    const auto drawn = freehand("Drawn");
    VyPDFPagePrivateData::Sign *record = page(p_page)->privateData()->signsItem()->createSign();
    record->setTemplateData(drawn->toByteArray());
    record->setPosition(QPointF(50, 300));
    record->setSize(drawn->size());
    if (!VyPDFSignsOnPage::addSignToPage(page(p_page), record->id(), *drawn, record->position(), 0, true,
                                         record->size(), false, nullptr, true))
        return nullptr;
    return record;
}

// The resize grip from (260, 200) to (300, 150), the top left corner
// (50, 300) fixed: dx 250, dy −150.
void TestSigns::resizing_data()
{
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QSizeF>("size");
    // The width is 300 - 50 = 250 and the height 300 - 150 = 150, measured from the fixed top left
    // corner.
    QTest::newRow("free") << QPointF(300, 150) << 0 << QSizeF(250, 150);
    QTest::newRow("square") << QPointF(300, 150) << int(Qt::ShiftModifier) << QSizeF(150, 150);
    // The sign's ratio is 210 / 100 = 2.1. Here the height leads: 150 x 2.1 = 315, wider than the
    // pointer's 250.
    QTest::newRow("ratio kept") << QPointF(300, 150) << int(Qt::ControlModifier) << QSizeF(315, 150);
    // The pointer is left of and above the fixed corner. The size stops at the minimum instead of
    // becoming negative and mirroring the sign.
    QTest::newRow("past the corner") << QPointF(0, 400) << 0 << QSizeF(0.1, 0.1);
}

void TestSigns::resizing()
{
    QFETCH(QPointF, to);
    QFETCH(int, modifiers);
    QFETCH(QSizeF, size);
    VyPDFPagePrivateData::Sign *record = placeDrawn();
    QVERIFY(record);
    VyPDFSignInteractable object(m_fixture.view.data(), record, 1);
    QCOMPARE(object.handles().size(), 8);
    // The handles are addressed by index: 2 is the resize grip and 5, in turning(), the rotate
    // grip. A change to their order has to be followed here.
    VyPDFInteractableHandle *grip = &object.handles()[2];
    const QPointF start = grip->position;
    // The new place is handed over in the grip itself, while both point arguments keep the start,
    // so the result must be derived from the grip's position.
    grip->position = to;
    object.dragHandle(m_fixture.single, grip, start, start, Qt::KeyboardModifiers(modifiers));
    object.endHandleDrag(m_fixture.single, grip, Qt::KeyboardModifiers(modifiers));
    QVERIFY2(qAbs(record->size().width() - size.width()) < 1e-6 && qAbs(record->size().height() - size.height()) < 1e-6,
             qPrintable(QString("%1 x %2").arg(record->size().width()).arg(record->size().height())));
    QCOMPARE(record->position(), QPointF(50, 300));
    QCOMPARE(record->rotation(), 0.0);
    // The objects go first, since the id is read from the record, which is given up in the line
    // after.
    VyPDFSignsOnPage::removeSignById(page(1), record->id(), true);
    page(1)->privateData()->signsItem()->removeSign(record);
}

// The rotate grip around the centre (155, 250): straight above gives 0,
// to the right −90; with Shift steps of 22.5 degrees.
void TestSigns::turning_data()
{
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<double>("rotation");
    // The centre follows from the placement: 50 + 210 / 2 = 155 and 300 - 100 / 2 = 250. Angles
    // count from straight above and are negative clockwise.
    QTest::newRow("above") << QPointF(155, 400) << 0 << 0.0;
    QTest::newRow("right") << QPointF(400, 250) << 0 << -90.0;
    // 1.2 radians are about 68.75 degrees from the x axis, so the pointer lies 21.25 degrees
    // clockwise of straight above. The nearest step is -22.5.
    QTest::newRow("snapped") << QPointF(155 + 100 * std::cos(1.2), 250 + 100 * std::sin(1.2)) << int(Qt::ShiftModifier)
                             << -22.5;
}

void TestSigns::turning()
{
    QFETCH(QPointF, to);
    QFETCH(int, modifiers);
    QFETCH(double, rotation);
    VyPDFPagePrivateData::Sign *record = placeDrawn();
    QVERIFY(record);
    VyPDFSignInteractable object(m_fixture.view.data(), record, 1);
    VyPDFInteractableHandle *grip = &object.handles()[5];
    const QPointF start = grip->position;
    grip->position = to;
    object.dragHandle(m_fixture.single, grip, start, start, Qt::KeyboardModifiers(modifiers));
    object.endHandleDrag(m_fixture.single, grip, Qt::KeyboardModifiers(modifiers));
    QVERIFY2(qAbs(record->rotation() - rotation) < 1e-6, qPrintable(QString::number(record->rotation())));
    QVERIFY(qAbs(record->size().width() - 210) < 1e-6);
    // The record stores a corner, not the centre, so a turn about the centre has to change the
    // position along with the angle.
    const QPointF centre = record->polygon().boundingRect().center();
    QVERIFY(QLineF(centre, QPointF(155, 250)).length() < 1e-6);
    VyPDFSignsOnPage::removeSignById(page(1), record->id(), true);
    page(1)->privateData()->signsItem()->removeSign(record);
}

// A text sign is written anew when it moves, unlike a freehand path. The list of ids before and
// after shows that it returns to its place between the two squares.
void TestSigns::movingKeepsTheNeighbours()
{
    const auto sign = typed("Typed");
    VyPDFPage *squares = page(0);
    VyPDFPagePrivateData::Sign *record = squares->privateData()->signsItem()->createSign();
    record->setTemplateData(sign->toByteArray());
    record->setPosition(QPointF(50, 200));
    record->setSize(sign->size());
    FPDF_PAGEOBJECT first = nullptr;
    {
        VyPDFEngineLocker lock;
        first = FPDFPage_GetObject(squares->handle(), 0);
    }
    QVERIFY(VyPDFSignsOnPage::addSignToPage(squares, record->id(), *sign, record->position(), 0, true, record->size(),
                                            true, first, true));
    const QList<int> placed = objectIds(squares);
    VyPDFSignInteractable object(m_fixture.view.data(), record, 0);
    object.beginMove(m_fixture.single, QPointF(0, 0));
    // The offset is the pointer minus the starting point, (20, -5), which takes (50, 200) to (70,
    // 195). The end repeats the same point and must not add the offset a second time.
    object.moveTo(m_fixture.single, QPointF(20, -5), QPointF(0, 0));
    object.endMove(m_fixture.single, QPointF(20, -5), QPointF(0, 0));
    QCOMPARE(record->position(), QPointF(70, 195));
    QCOMPARE(record->size(), sign->size());
    QCOMPARE(objectIds(squares), placed);
    VyPDFSignsOnPage::removeSignById(squares, record->id(), true);
    squares->privateData()->signsItem()->removeSign(record);
}

// A freehand sign moved gets the matrix of its new place and keeps its
// points; one whose path is gone from the page is drawn there anew.
void TestSigns::movingAFreehandSign_data()
{
    QTest::addColumn<bool>("pathGone");
    QTest::newRow("on the page") << false;
    QTest::newRow("path gone") << true;
}

void TestSigns::movingAFreehandSign()
{
    QFETCH(bool, pathGone);
    VyPDFPagePrivateData::Sign *record = placeDrawn();
    QVERIFY(record);
    // Removes the path alone and keeps the record, as in a document whose page content was changed
    // elsewhere.
    if (pathGone)
        VyPDFSignsOnPage::removeSignById(page(1), record->id(), true);
    VyPDFSignInteractable object(m_fixture.view.data(), record, 1);
    object.beginMove(m_fixture.single, QPointF());
    // Without a moveTo() before it, the end of the move has to apply the offset by itself: (50 +
    // 30, 300 - 10) = (80, 290).
    object.endMove(m_fixture.single, QPointF(30, -10), QPointF());
    QCOMPARE(record->position(), QPointF(80, 290));
    QCOMPARE(objectIds(page(1)), QList<int>({record->id()}));
    {
        VyPDFEngineLocker lock;
        FPDF_PAGEOBJECT path = FPDFPage_GetObject(page(1)->handle(), 0);
        FS_MATRIX m {};
        QVERIFY(FPDFPageObj_GetMatrix(path, &m));
        // The box is as large as the template, so there is no scaling and no centring offset, and
        // the matrix holds just the new position.
        QCOMPARE(QList<float>({m.a, m.b, m.c, m.d, m.e, m.f}), QList<float>({1, 0, 0, 1, 80, 290}));
        QCOMPARE(FPDFPath_CountSegments(path), 3);
    }
    VyPDFSignsOnPage::removeSignById(page(1), record->id(), true);
    page(1)->privateData()->signsItem()->removeSign(record);
}

void TestSigns::deleting()
{
    VyPDFPagePrivateData::Sign *record = placeDrawn();
    QVERIFY(record);
    // Kept aside because the record is gone after the deletion and can no longer be asked.
    const int id = record->id();
    VyPDFSignInteractable object(m_fixture.view.data(), record, 1);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // The interactable is not in the primary selection yet, so the key must leave the sign alone.
    object.keyPressEvent(m_fixture.single, &del, true);
    QVERIFY(object.sign());
    object.setState(1, QVariant());
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // A key event starts out as accepted. Ignoring it first presents the key as not yet handled by
    // anything else.
    again.ignore();
    object.keyPressEvent(m_fixture.single, &again, true);
    QVERIFY(!object.sign());
    QVERIFY(!page(1)->privateData()->signsItem()->signById(id));
    QVERIFY(!objectIds(page(1)).contains(id));
}

// Records come from the document and may hold unusable numbers. Zero, too large, infinite and
// undefined values have to be turned down before they reach the geometry.
void TestSigns::inertRecords_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<double>("rotation");
    QTest::addColumn<bool>("editable");
    QTest::newRow("usable") << QSizeF(210, 100) << 30.0 << true;
    QTest::newRow("no width") << QSizeF(0, 100) << 0.0 << false;
    QTest::newRow("too large") << QSizeF(14401, 100) << 0.0 << false;
    QTest::newRow("not finite") << QSizeF(qInf(), 100) << 0.0 << false;
    QTest::newRow("rotation not finite") << QSizeF(210, 100) << qQNaN() << false;
}

void TestSigns::inertRecords()
{
    QFETCH(QSizeF, size);
    QFETCH(double, rotation);
    QFETCH(bool, editable);
    VyPDFPagePrivateData::Sign record(0);
    record.setSize(size);
    record.setRotation(rotation);
    QCOMPARE(VyPDFSignInteractable::isEditable(&record), editable);
    VyPDFInteractableFactory factory;
    // The factory must agree with isEditable(): a record that is not editable gets no interactable
    // at all, so nothing can hover, select or rewrite it.
    QCOMPARE(!factory.createSignInteractable(m_fixture.view.data(), &record, 1).isNull(), editable);
}

// Under the Hand (Editor) the pointer over a sign's box brings up its
// interactable; under the plain hand it does not.
void TestSigns::hoveredUnderTheEditingHand()
{
    // Page 1 must be the one shown, because the page point is mapped to widget coordinates of the
    // single-page view.
    m_fixture.single->gotoPage(2, 1, true, false, false);
    VyPDFPagePrivateData::Sign *record = placeDrawn();
    QVERIFY(record);
    const QPointF inside = vyWidgetPointF(m_fixture.single, QPointF(155, 250), 1);
    m_fixture.tools->setActiveTool(0);
    // Cleared before each lookup, so that the result belongs to the tool just chosen and not to an
    // earlier hover.
    m_fixture.manager->clearHovered();
    m_fixture.manager->updateHovered(m_fixture.single, inside);
    QVERIFY(!qobject_cast<VyPDFSignInteractable *>(m_fixture.manager->hovered().data()));
    m_fixture.tools->setActiveTool(1);
    m_fixture.manager->clearHovered();
    m_fixture.manager->updateHovered(m_fixture.single, inside);
    auto *hovered = qobject_cast<VyPDFSignInteractable *>(m_fixture.manager->hovered().data());
    QVERIFY(hovered);
    QCOMPARE(hovered->sign(), record);
    // Renders the widget once with the hovered sign so that its drawing code runs; the picture is
    // not compared.
    m_fixture.single->grab();
    // Has to come before the record is removed, since the hovered interactable still points to it.
    m_fixture.manager->clearHovered();
    VyPDFSignsOnPage::removeSignById(page(1), record->id(), true);
    page(1)->privateData()->signsItem()->removeSign(record);
}

// A rewrite that cannot be done (template bytes that do not decode) leaves
// the record as the page shows it and reports nothing.
void TestSigns::failedRewriteKeepsTheRecord()
{
    VyPDFPagePrivateData::Sign *record = placeDrawn();
    QVERIFY(record);
    // Changes the record alone; the path on the page stays as placeDrawn() drew it.
    record->setTemplateData("damaged");
    const int reports = m_fixture.log.reports.size();
    VyPDFSignInteractable object(m_fixture.view.data(), record, 1);
    object.beginMove(m_fixture.single, QPointF());
    object.endMove(m_fixture.single, QPointF(30, 0), QPointF());
    // The move would have led to (80, 300). Keeping the old position matters because the path has
    // not moved, and a record elsewhere would put the grips away from the visible sign.
    QCOMPARE(record->position(), QPointF(50, 300));
    QCOMPARE(m_fixture.log.reports.size(), reports);
    VyPDFSignsOnPage::removeSignById(page(1), record->id(), true);
    page(1)->privateData()->signsItem()->removeSign(record);
}

int main(int argc, char **argv)
{
    // The application is created before the test object and so destroyed after it. The view and
    // the command manager held by the test need it during their whole life.
    VyApplication app(argc, argv);
    TestSigns test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vypdfsigns.moc"
