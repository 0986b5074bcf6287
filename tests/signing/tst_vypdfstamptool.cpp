// The stamp tool: installed as tool 30, its preview follows the pointer
// (not while a button is held) and shows the quad the stamp gets, also on
// a turned page; a left click places the current stamp there and reports
// it, a right click goes back to the hand tool, and without a current
// template nothing is placed.
#include "../interaction/VyInteractionTestUtil.h"

#include "VyPDFCommentStampTool.h"
#include "VyPDFFrameOutline.h"
#include "VyPDFStampAnnotation.h"
#include "VyPDFStampTemplate.h"
#include "VySigning.h"

#include "VyApplication.h"
#include "VyCommandId.h"
#include "VyPDFAnnotationHelper.h"
#include "VyPDFAuthorNameProvider.h"
#include "VyPDFTextLayout.h"

#include "../common/VyFontLayerTestUtil.h"
#include "VyTestPdfWriter.h"

#include <QTemporaryDir>

namespace {

class TestAuthor : public VyPDFAuthorNameProvider
{
public:
    QString authorName() const override { return QStringLiteral("Tester"); }
};

// The angle of a widget edge as seen on the screen, counter-clockwise
// positive.
double screenAngle(const QPointF &p_from, const QPointF &p_to)
{
    // Widget y grows downwards, so its difference is negated: an edge going 100 right and 17.6 up,
    // from (0, 0) to (100, -17.6), gives about +10 degrees.
    return std::atan2(-(p_to.y() - p_from.y()), p_to.x() - p_from.x()) * 180.0 / M_PI;
}

} // namespace

class TestStampTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void installed();
    void previewTurnsWithTheStamp_data();
    void previewTurnsWithTheStamp();
    void pointerWithAButtonHeld();
    void clickPlaces();
    void rightClickGoesBackToTheHand();
    void nothingCurrentPlacesNothing();

private:
    // Gives null when no tool has the id or it is of another class. The test installed() checks
    // this; the other tests use the result directly.
    VyPDFCommentStampTool *tool() const
    {
        return qobject_cast<VyPDFCommentStampTool *>(m_fixture.tools->tool(VyToolId::Stamp));
    }
    int annotations(int p_page = 0) const
    {
        return VyPDFPage_GetAnnotDictCount(m_fixture.view->pdfDocument()->handle(), p_page);
    }
    // A move event names no button of its own; a button held meanwhile goes into p_buttons. The
    // point is in page units and is turned into widget coordinates first.
    void moveTo(const QPointF &p_pdf, int p_page = 0, Qt::MouseButtons p_buttons = Qt::NoButton)
    {
        vySendMouse(m_fixture.single, QEvent::MouseMove, vyWidgetPointF(m_fixture.single, p_pdf, p_page), Qt::NoButton,
                    p_buttons);
    }

    // Members are destroyed in reverse order, so the fixture goes before the command manager it
    // was opened with, and the folder with the open PDF goes last.
    QTemporaryDir m_dir;
    VyCommandManager m_root;
    VyInteractionFixture m_fixture;
    // Not owned here: the application hands out the manager that the factory in initTestCase
    // makes.
    VyPDFStampTemplateManager *m_stamps = nullptr;
};

void TestStampTool::initTestCase()
{
    QVERIFY(m_dir.isValid());
    vyInteractionTestInit();
    VyFontLayerTest::startOnLiberation();
    VyPDFTextLayout::install();
    VyPDFAnnotationHelper::setAuthorNameProvider(std::make_shared<TestAuthor>());
    VySigning::install(VyApplication::instance());
    const QString store = m_dir.filePath("stamp.tmpl");
    // Set before the manager is first asked for, so that it works on a store in the test's own
    // folder. The lambda takes the path by value because it outlives this function.
    VyApplication::instance()->setStampTemplateManagerFactory(
            [store] { return std::make_shared<VyPDFStampTemplateManager>(store); });
    m_stamps = VyApplication::instance()->stampTemplateManager();
    QVERIFY(m_stamps);
    VyTestPdfWriter pdf;
    VyTestPdfPage plain;
    // The page is square with its centre at (150, 150), so the same point serves the plain page 0
    // and the turned page 1.
    plain.mediaBox = QRectF(0, 0, 300, 300);
    pdf.addPage(plain);
    VyTestPdfPage turned = plain;
    turned.rotate = 90;
    pdf.addPage(turned);
    const QString path = m_dir.filePath("pages.pdf");
    QVERIFY(pdf.write(path));
    QVERIFY(m_fixture.open(path, &m_root));
}

void TestStampTool::cleanupTestCase()
{
    // The view goes first, while the author provider and the font layer are still there.
    m_fixture.view.reset();
    VyPDFAnnotationHelper::setAuthorNameProvider(nullptr);
    VyFontLayerTest::stop();
}

// Runs before each test and each data row, so tests that switch to the hand tool or clear the
// current template don't affect the next one.
void TestStampTool::init()
{
    m_stamps->setCurrentTemplate("Approved");
    m_fixture.tools->setActiveTool(VyToolId::Stamp);
}

void TestStampTool::installed()
{
    QVERIFY(tool());
    QVERIFY(VyPDFToolManager::isToolBuilt(VyToolId::Stamp));
    QCOMPARE(m_fixture.tools->activeToolId(), int(VyToolId::Stamp));
    QCOMPARE(tool()->pendingAnnotation().second, -1);
}

// "Approved" turns 10 degrees against the clock on the screen, on a plain
// page and on one turned a quarter (where the stamp itself turns by 100
// degrees in the page's own space).
void TestStampTool::previewTurnsWithTheStamp_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("plain page") << 0;
    QTest::newRow("turned page") << 1;
}

void TestStampTool::previewTurnsWithTheStamp()
{
    QFETCH(int, page);
    const VyPDFStampTemplate *approved = m_stamps->currentTemplate();
    QVERIFY(approved);
    const QPolygonF quad = VyPDFCommentStampTool::previewQuad(m_fixture.single, page, QPointF(150, 150), *approved);
    QCOMPARE(quad.size(), 4);
    // The first edge runs along the top of the stamp in reading direction, so its angle on the
    // screen is the stamp's own.
    QVERIFY2(qAbs(screenAngle(quad[0], quad[1]) - 10.0) < 0.01,
             qPrintable(QString::number(screenAngle(quad[0], quad[1]))));
    // The middle of a diagonal is the centre of the rectangle at any rotation, and it has to lie
    // on the point the preview was asked for.
    const QPointF centre = (quad[0] + quad[2]) / 2;
    const QPointF expected = vyWidgetPointF(m_fixture.single, QPointF(150, 150), page);
    QVERIFY(qAbs(centre.x() - expected.x()) < 0.5 && qAbs(centre.y() - expected.y()) < 0.5);
    // The quad is the placed stamp's: its widget size is the template's.
    const double scale = vyLength(vyWidgetPointF(m_fixture.single, QPointF(100, 0), page)
                                  - vyWidgetPointF(m_fixture.single, QPointF(0, 0), page))
                         / 100.0;
    QVERIFY(qAbs(vyLength(quad[1] - quad[0]) - 150 * scale) < 0.5);
}

void TestStampTool::pointerWithAButtonHeld()
{
    moveTo(QPointF(100, 100));
    QCOMPARE(tool()->page(), 0);
    // The position is in page units; a difference below 1 allows for the way through widget
    // coordinates.
    QVERIFY(qAbs(tool()->position().x() - 100) < 1 && qAbs(tool()->position().y() - 100) < 1);
    moveTo(QPointF(200, 200), 0, Qt::LeftButton);
    // Still the place of the first move: the one to 200 came with the left button down and was
    // ignored.
    QVERIFY(qAbs(tool()->position().x() - 100) < 1);
    // Painting makes the preview at half opacity.
    m_fixture.single->grab();
}

void TestStampTool::clickPlaces()
{
    const int before = annotations();
    const int reports = m_fixture.log.reports.size();
    vyClickOnPage(m_fixture.single, QPointF(120, 140));
    QCOMPARE(annotations(), before + 1);
    // Once the stamp is placed the tool has no page, so there is no preview until the pointer
    // moves again.
    QCOMPARE(tool()->page(), -1);
    // Looks only at the reports made since the click, the first of which has to tell of one added
    // annotation.
    QCOMPARE(m_fixture.log.reports.mid(reports).first(), qMakePair(int(VyReport::Added), 1));
    // Indexes start at 0 and the new annotation goes to the end, so the old count is its index.
    VYPDF_ANNOTDICT stamp = VyPDFPage_GetAnnotDict(m_fixture.view->pdfDocument()->handle(), 0, before);
    const QString content = VyPDFAnnotationHelper::annotationAppearanceStreamText(stamp, 0);
    // Width and height are those of the template. The four numbers are the rotation by 10 degrees:
    // cos 10 = 0.984808 and sin 10 = 0.173648.
    QVERIFY2(content.startsWith("/DOZODER_OzudiZoru <</Width 150 /Height 50>> DP q 0.984808 0.173648 -0.173648 "
                                "0.984808 "),
             qPrintable(content.left(100)));
    // The tool stays active after placing, so further clicks can place more stamps.
    QCOMPARE(m_fixture.tools->activeToolId(), int(VyToolId::Stamp));
}

void TestStampTool::rightClickGoesBackToTheHand()
{
    const int before = annotations();
    const QPointF at = vyWidgetPointF(m_fixture.single, QPointF(120, 140));
    // Moving there first gives the tool a preview on the page, so the right click is tested with a
    // stamp ready to be placed.
    vySendMouse(m_fixture.single, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    vySendMouse(m_fixture.single, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    vySendMouse(m_fixture.single, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    QCOMPARE(m_fixture.tools->activeToolId(), int(VyToolId::Hand));
    QCOMPARE(annotations(), before);
}

void TestStampTool::nothingCurrentPlacesNothing()
{
    // An unknown name leaves no current template; init() sets "Approved" again before the next
    // test.
    m_stamps->setCurrentTemplate("no such stamp");
    const int before = annotations();
    vyClickOnPage(m_fixture.single, QPointF(120, 140));
    QCOMPARE(annotations(), before);
    // Grabbing paints the view at once, so the tool's drawing also runs without a template.
    m_fixture.single->grab();
}

int main(int argc, char **argv)
{
    VyApplication app(argc, argv);
    TestStampTool test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vypdfstamptool.moc"
