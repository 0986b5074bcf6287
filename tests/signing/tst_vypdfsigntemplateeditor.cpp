// The sign template editor: the name it proposes, sizes in the user's unit
// (kept in points, so a change of unit loses nothing) and the stroke width
// typed with a unit, freehand strokes drawn on the canvas with their
// thinning, stretched along when the size changes 250 ms after the last edit
// and kept through a size of 0, the kind switch that only hides items, the
// refusals of "Add", and a sign of each kind made in the editor and placed
// by the add-sign command (204400), checked with qpdf and mutool in the
// saved file.
#include "VySignsTestInit.h"

#include "VyPDFSignTemplate.h"
#include "VyPDFSignTemplateEditor.h"
#include "VyPDFSignsOnPage.h"
#include "VySignCommandArguments.h"
#include "VySignCommands.h"
#include "VySigning.h"

#include "VyStrokeFormatItems.h"
#include "VyTextBlockFormat.h"
#include "VyTextCharFormat.h"
#include "VyTextFormatWOCItem.h"

#include "VyApplication.h"
#include "VyLengthUnits.h"
#include "VyPDFTextLayout.h"
#include "VyRibbonMenu.h"
#include "VyUserPrompts.h"

#include "../common/VyFontLayerTestUtil.h"
#include "VyPeerProgram.h"
#include "VyTestModalAnswers.h"
#include "VyTestWholeTexts.h"
#include "VyTestPdfWriter.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

using Strokes = QList<QList<QPointF>>;

// Counts as equal up to and including p_tolerance, measured as the straight distance between the
// points, so a tolerance of 0 still accepts identical coordinates.
bool near(const QPointF &p_a, const QPointF &p_b, double p_tolerance = 1e-6)
{
    return QLineF(p_a, p_b).length() <= p_tolerance;
}

// Compares the number of strokes, then the number of points in each, before any index is used, so
// at(i) and at(j) stay in range. Two empty lists are the same. Pass a tolerance of 0 to demand
// that nothing was recalculated on the way.
bool sameStrokes(const Strokes &p_a, const Strokes &p_b, double p_tolerance = 1e-9)
{
    if (p_a.size() != p_b.size())
        return false;
    for (int i = 0; i < p_a.size(); ++i) {
        if (p_a.at(i).size() != p_b.at(i).size())
            return false;
        for (int j = 0; j < p_a.at(i).size(); ++j)
            if (!near(p_a.at(i).at(j), p_b.at(i).at(j), p_tolerance))
                return false;
    }
    return true;
}

// The widget point of a canvas point given in points.
QPoint viewPoint(VyPDFSignTemplateEditor *p_editor, const QPointF &p_points)
{
    // The scene is laid out in points times scale(), so the factor goes on before the view maps
    // it. The result is a QPoint of whole pixels, which means the way back through canvasPoint()
    // can differ from the input by a fraction of a pixel.
    return p_editor->view()->mapFromScene(p_points * p_editor->scene()->scale());
}

// The canvas point in points that a widget point stands for.
QPointF canvasPoint(VyPDFSignTemplateEditor *p_editor, const QPoint &p_widget)
{
    return p_editor->view()->mapToScene(p_widget) / p_editor->scene()->scale();
}

void sendMouse(VyPDFSignTemplateEditor *p_editor, QEvent::Type p_type, const QPoint &p_at, Qt::MouseButton p_button,
               Qt::MouseButtons p_buttons)
{
    // A graphics view gets its mouse events through its viewport, so the event goes there and p_at
    // is in viewport coordinates.
    QWidget *viewport = p_editor->view()->viewport();
    // For a press or release p_button is the button that changed and p_buttons is the state after
    // the change. A move therefore has Qt::NoButton with the left button still held, and a release
    // has no button left in p_buttons.
    QMouseEvent event(p_type, p_at, viewport->mapToGlobal(p_at), p_button, p_buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
}

// A left drag through the canvas points (in points); returns the canvas
// points the widget points stand for.
QList<QPointF> drawStroke(VyPDFSignTemplateEditor *p_editor, const QList<QPointF> &p_points)
{
    QList<QPointF> at;
    for (int i = 0; i < p_points.size(); ++i) {
        // Rounded to a whole pixel here. Tests compare with the returned points and not with the
        // ones they passed in, otherwise the rounding would show up as a difference.
        const QPoint widget = viewPoint(p_editor, p_points.at(i));
        at << canvasPoint(p_editor, widget);
        if (i == 0)
            sendMouse(p_editor, QEvent::MouseButtonPress, widget, Qt::LeftButton, Qt::LeftButton);
        else
            sendMouse(p_editor, QEvent::MouseMove, widget, Qt::NoButton, Qt::LeftButton);
    }
    // Released where the last move ended, so the release brings no new position. The list must not
    // be empty, since last() needs an element.
    sendMouse(p_editor, QEvent::MouseButtonRelease, viewPoint(p_editor, p_points.last()), Qt::LeftButton, Qt::NoButton);
    return at;
}

// Goes through the real buttons, found by their "type" property: 0 is image, 1 is text, 2 is
// freehand. A type that no button has clicks nothing, so callers check type() where it matters.
void chooseKind(VyPDFSignTemplateEditor *p_editor, int p_type)
{
    for (VyRibbonToolButton *button : p_editor->typeButtons())
        if (button->property("type").toInt() == p_type)
            button->click();
}

void setSize(VyPDFSignTemplateEditor *p_editor, double p_width, double p_height)
{
    // A QDoubleSpinBox signals only a value that really changes, so the size passed in has to
    // differ from the one shown or the check on the timer below fails.
    p_editor->widthSpinBox()->setValue(p_width);
    p_editor->heightSpinBox()->setValue(p_height);
    // What the 250 ms timer does when it runs out.
    QVERIFY(p_editor->sizeChangedTimer()->isActive());
    // Stopped before the slot is called by hand, so the timer cannot run out later and apply the
    // size a second time. A failed QVERIFY above leaves only this helper: the failure is recorded,
    // but the calling test goes on.
    p_editor->sizeChangedTimer()->stop();
    p_editor->onSizeChangedTimerTimeout();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. One document, page list and
// sign list serve all the tests, while the editor is made anew in each test or data row. The class
// is declared in a source file, so its moc output has to be included at the end.
class TestSignTemplateEditor : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test knows these four by name: initTestCase() and cleanupTestCase() run once around
    // everything, init() and cleanup() around each data row. A slot ending in _data fills the
    // table for the slot of the same name.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void proposedName_data();
    void proposedName();
    void nameLength();
    void sidePanelShowsItsFieldsWhole();
    void sizeInTheUsersUnit_data();
    void sizeInTheUsersUnit();
    void changingTheUnit();
    void drawingThinsTheStroke();
    void resizingStretchesTheStrokes();
    void sizeZeroAndBackKeepsTheStrokes();
    void switchingKindsOnlyHides();
    void refusals_data();
    void refusals();
    void eachKindPlaced_data();
    void eachKindPlaced();

private:
    // Returns nullptr when the window does not get exposed, so a test writes QVERIFY(newEditor()).
    // The editor belongs to m_editor and lives until cleanup().
    VyPDFSignTemplateEditor *newEditor();
    // The raw pointer stays valid because m_pages holds a strong reference to the page.
    VyPDFPage *page(int p_index);

    // Declared first and so destroyed last: the files stay on disk until the members that may use
    // them are gone. The same order lets m_root outlive the fixture that was given its address.
    QTemporaryDir m_dir;
    VyCommandManager m_root;
    VyInteractionFixture m_fixture;
    // Set by initTestCase() and not deleted here. Its contents are cleared before each data row.
    VyPDFSignTemplateList *m_signs = nullptr;
    std::unique_ptr<VyPDFSignTemplateEditor> m_editor;
    // Strong references to the pages handed out by page(), released in cleanupTestCase().
    QList<QSharedPointer<VyPDFPage>> m_pages;
};

void TestSignTemplateEditor::initTestCase()
{
    // Everything below writes into this directory, so a failure to create it ends the run here.
    QVERIFY(m_dir.isValid());
    m_signs = vySignsTestInit(m_dir.filePath("signs.tmpl"));
    QVERIFY(m_signs);
    VyTestPdfWriter pdf;
    VyTestPdfPage plain;
    // The numbers in eachKindPlaced() rest on this size: the centre of the page is (200, 200), and
    // at 72 dpi the page is drawn as 400 x 400 pixels.
    plain.mediaBox = QRectF(0, 0, 400, 400);
    // One page for each kind of sign, so a kind finds its page without signs from the other rows.
    for (int i = 0; i < 3; ++i)
        pdf.addPage(plain);
    const QString path = m_dir.filePath("signs.pdf");
    QVERIFY(pdf.write(path));
    QVERIFY(m_fixture.open(path, &m_root));
}

void TestSignTemplateEditor::init()
{
    // Tests that change the unit leave it in the settings, so it is set back before every row. A
    // test that wants another unit writes it before it calls newEditor().
    vyAppSettings()->setValue(QStringLiteral("measure/unit"), int(VyLengthUnitPoint));
    // Many tests look up "Sign1" after "Add", and that is the proposed name only while the list
    // does not hold it already.
    m_signs->clear();
}

void TestSignTemplateEditor::cleanup()
{
    // Runs after failed tests too, so an editor left open by an early return does not reach the
    // next row.
    m_editor.reset();
    // eachKindPlaced() installs a file prompt that refers to a local variable of the test. It must
    // not stay installed once that test has returned.
    VyUserPrompts::reset();
}

void TestSignTemplateEditor::cleanupTestCase()
{
    // The strong page references are dropped before the view through which the pages were reached.
    m_pages.clear();
    m_fixture.view.reset();
    VyFontLayerTest::stop();
}

VyPDFSignTemplateEditor *TestSignTemplateEditor::newEditor()
{
    // m_editor is empty at this point because of cleanup(). If a test called this twice, the
    // second editor would be built while the first still existed, and the first destroyed on the
    // assignment.
    m_editor = std::make_unique<VyPDFSignTemplateEditor>();
    m_editor->resize(1000, 700);
    m_editor->show();
    // The helpers turn canvas points into widget points, which needs the final layout of a window
    // that is really shown.
    if (!QTest::qWaitForWindowExposed(m_editor.get()))
        return nullptr;
    return m_editor.get();
}

VyPDFPage *TestSignTemplateEditor::page(int p_index)
{
    // page() of the document gives a weak reference. Without the strong one stored here nothing in
    // this test would keep the page alive behind the raw pointer.
    m_pages << m_fixture.view->pdfDocument()->page(p_index, true).toStrongRef();
    return m_pages.last().data();
}

// The proposal is "Sign" with the lowest free number, not one more than the highest: with Sign2
// and Sign3 in the list, Sign1 is proposed.
void TestSignTemplateEditor::proposedName_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("empty list") << QStringList() << "Sign1";
    QTest::newRow("Sign1 and Sign2 taken") << QStringList({"Sign1", "Sign2"}) << "Sign3";
    QTest::newRow("Sign1 deleted") << QStringList({"Sign2", "Sign3"}) << "Sign1";
    // A different case or a trailing space makes a different name, so neither of these two takes
    // "Sign1".
    QTest::newRow("names compared exactly") << QStringList({"sign1", "Sign1 "}) << "Sign1";
}

void TestSignTemplateEditor::proposedName()
{
    QFETCH(QStringList, names);
    QFETCH(QString, proposed);
    for (const QString &name : names) {
        // Declared with the base type because add() gets the variable itself and not a moved
        // temporary. A unique_ptr to the derived class could not bind to a reference to this one.
        std::unique_ptr<VyPDFSignTemplate> sign = std::make_unique<VyPDFVectorSignTemplate>(name);
        QVERIFY(m_signs->add(sign));
    }
    // Made after the names are in the list, since the proposal is expected in the field as soon as
    // the window is up.
    QVERIFY(newEditor());
    QCOMPARE(m_editor->nameLineEdit()->text(), proposed);
}

void TestSignTemplateEditor::nameLength()
{
    // The unit is points here, set by init(), so the stroke width can be told from other texts by
    // its " pt (" part. Cut texts without that part are ignored.
    QVERIFY(newEditor());
    // At the editor's size its stroke width shows whole.
    const QStringList cut = vyCutTexts(m_editor.get()).filter(QStringLiteral(" pt ("));
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
    // The proposed name would otherwise count towards the limit of 32. Of the 33 characters typed
    // next, the last one is dropped.
    m_editor->nameLineEdit()->clear();
    QTest::keyClicks(m_editor->nameLineEdit(), QString(33, QLatin1Char('x')));
    QCOMPARE(m_editor->nameLineEdit()->text(), QString(32, QLatin1Char('x')));
}

// The side panel's fields show whole: the size spin boxes (room for their
// largest value) and the unit boxes get the width they need.
void TestSignTemplateEditor::sidePanelShowsItsFieldsWhole()
{
    QVERIFY(newEditor());
    for (QDoubleSpinBox *spin : {m_editor->widthSpinBox(), m_editor->heightSpinBox()})
        QVERIFY2(spin->width() >= spin->minimumSizeHint().width(),
                 qPrintable(QString("%1 < %2").arg(spin->width()).arg(spin->minimumSizeHint().width())));
    // Looks at everything that shares a parent with the width box, which takes in the unit boxes
    // and not just the two spin boxes checked above.
    const QStringList cut = vyCutTexts(m_editor->widthSpinBox()->parentWidget());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
}

// Sizes typed in the user's unit become the template's size in points.
void TestSignTemplateEditor::sizeInTheUsersUnit_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<QSizeF>("points");
    QTest::addColumn<QString>("strokeWidth");
    QTest::addColumn<double>("strokeWidthPoints");
    // 5.2917 cm / 2.54 * 72 gives 150.0009 points, and 0.1764 cm gives 5.0003. The size is
    // expected with this remainder, not rounded to 150. The stroke width is typed with a decimal
    // comma.
    QTest::newRow("cm") << int(VyLengthUnitCentimeter) << 5.2917 << 1.7639 << QSizeF(150.0009, 50.0003) << "0,1764 cm"
                        << 5.0003;
    QTest::newRow("mm") << int(VyLengthUnitMillimeter) << 52.917 << 17.639 << QSizeF(150.0009, 50.0003) << "1,764 mm"
                        << 5.0003;
    // 72 points to the inch: 2 in is 144, 0.5 in is 36, and a stroke of 0,0625 in is 4.5 points.
    QTest::newRow("in") << int(VyLengthUnitInch) << 2.0 << 0.5 << QSizeF(144, 36) << "0,0625 in" << 4.5;
    // 12 points to the pica, so 12.5 x 4 becomes 150 x 48. The stroke width has no unit and is
    // read as 2.5 points, not as 2.5 picas, which would be 30.
    QTest::newRow("pica") << int(VyLengthUnitPica) << 12.5 << 4.0 << QSizeF(150, 48) << "2,5" << 2.5;
}

// Follows one size from the spin boxes to the canvas and on to the finished template. The default
// width is compared after rounding to the four decimals of the field: 210 points are 7.40833 cm
// and show as 7.4083.
void TestSignTemplateEditor::sizeInTheUsersUnit()
{
    QFETCH(int, unit);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(QSizeF, points);
    QFETCH(QString, strokeWidth);
    QFETCH(double, strokeWidthPoints);
    vyAppSettings()->setValue(QStringLiteral("measure/unit"), unit);
    QVERIFY(newEditor());
    QCOMPARE(m_editor->unit(), unit);
    QCOMPARE(m_editor->widthUnitComboBox()->currentText(), lengthUnitName(unit));
    // The default of 210 x 100 points, shown in the unit.
    QCOMPARE(m_editor->widthSpinBox()->value(),
             QString::number(convertLength(210, VyLengthUnitPoint, unit), 'f', 4).toDouble());
    // From here on the expected values come from the points column, so a mistake in the conversion
    // shows in the canvas as well as in the template.
    setSize(m_editor.get(), width, height);
    const double s = m_editor->scene()->scale();
    // The canvas has whole numbers for its sides, cut off and not rounded. At a scale of 1, for
    // example, 150.0009 would give 150. The 1e-6 keeps a product that lands just below a whole
    // number from losing a full unit.
    QCOMPARE(m_editor->scene()->sceneRect(),
             QRectF(0, 0, int(s * points.width() + 1e-6) * 1.0, int(s * points.height() + 1e-6) * 1.0));
    // "Add" refuses a freehand sign without strokes, so one is needed to get a template at all.
    drawStroke(m_editor.get(), {QPointF(10, 10), QPointF(40, 30)});
    // The stroke width is typed with or without a unit, and kept in points.
    m_editor->strokeWidthItem()->widthCombo()->lineEdit()->setText(strokeWidth);
    // setText() does not emit editingFinished(), which a user's Enter or loss of focus would, so
    // it is emitted by hand.
    emit m_editor->strokeWidthItem()->widthCombo()->lineEdit()->editingFinished();
    // The pen works in scene coordinates, so its width is the stroke width in points times the
    // scale.
    QVERIFY(qAbs(m_editor->scene()->penWidth() - s * strokeWidthPoints) < 1e-3);
    m_editor->onAddButtonClicked();
    // The cast gives null both when the name is missing and when the template is of another kind,
    // so the one check below covers both.
    const auto *made = dynamic_cast<const VyPDFVectorSignTemplate *>(m_signs->find("Sign1"));
    QVERIFY(made);
    QVERIFY(qAbs(made->strokeWidth() - strokeWidthPoints) < 1e-3);
    QVERIFY2(qAbs(made->size().width() - points.width()) < 1e-3 && qAbs(made->size().height() - points.height()) < 1e-3,
             qPrintable(QString("%1 x %2").arg(made->size().width(), 0, 'f', 6).arg(made->size().height(), 0, 'f', 6)));
}

// Both combos follow either one; values are shown anew from the points, so
// going through another unit and back gives the same values.
void TestSignTemplateEditor::changingTheUnit()
{
    vyAppSettings()->setValue(QStringLiteral("measure/unit"), int(VyLengthUnitCentimeter));
    QVERIFY(newEditor());
    setSize(m_editor.get(), 5.2917, 1.7639);
    // The index in the combo box is the value of the unit itself, which is why a unit can be
    // passed as an index.
    m_editor->heightUnitComboBox()->setCurrentIndex(VyLengthUnitMillimeter);
    QCOMPARE(m_editor->widthUnitComboBox()->currentText(), QString("mm"));
    QCOMPARE(m_editor->heightUnitComboBox()->currentText(), QString("mm"));
    QCOMPARE(m_editor->widthSpinBox()->value(), 52.917);
    QCOMPARE(m_editor->heightSpinBox()->value(), 17.639);
    // A change of unit leaves the size in points alone, so there is nothing to apply. A running
    // timer would mean that the rounded numbers in the fields were taken as a new size.
    QVERIFY(!m_editor->sizeChangedTimer()->isActive());
    // The unit goes to points and back to centimetres through the other combo box, so both
    // directions of the link between them are used.
    m_editor->widthUnitComboBox()->setCurrentIndex(VyLengthUnitPoint);
    m_editor->widthUnitComboBox()->setCurrentIndex(VyLengthUnitCentimeter);
    QCOMPARE(m_editor->widthSpinBox()->value(), 5.2917);
    QCOMPARE(m_editor->heightSpinBox()->value(), 1.7639);
    // Still the points first typed as 5.2917 cm, after three changes of unit.
    QVERIFY(qAbs(m_editor->sizePt().width() - 150.0009) < 1e-3);
}

// A drag adds a point only where the pointer got more than 2 points away
// from the last one; strokes are kept in points of the canvas.
void TestSignTemplateEditor::drawingThinsTheStroke()
{
    QVERIFY(newEditor());
    // A new editor starts with freehand, so the strokes can be drawn without choosing a kind.
    QCOMPARE(m_editor->type(), 2);
    // Measured from the last point kept: (21, 20) is 1 away from (20, 20) and (21, 21) is 1.41, so
    // both are dropped. (30, 20) is 10 away and kept, (31, 21) is 1.41 from that and dropped, and
    // (40, 40) is kept. The points at 0, 3 and 5 remain.
    const QList<QPointF> at = drawStroke(m_editor.get(), {QPointF(20, 20), QPointF(21, 20), QPointF(21, 21),
                                                          QPointF(30, 20), QPointF(31, 21), QPointF(40, 40)});
    // A stroke that leaves the canvas draws nothing outside it.
    drawStroke(m_editor.get(), {QPointF(100, 50), QPointF(300, 50)});
    const Strokes strokes = m_editor->scene()->strokes();
    QCOMPARE(strokes.size(), 2);
    QCOMPARE(strokes.at(0).size(), 3);
    QVERIFY(sameStrokes({strokes.at(0)}, {{at.at(0), at.at(3), at.at(5)}}));
    // The default canvas is 210 points wide, so the move to x = 300 is outside and only the
    // starting point at (100, 50) is left.
    QCOMPARE(strokes.at(1).size(), 1);
    QVERIFY(!m_editor->scene()->strokeItem()->path().isEmpty());
    // A right click clears them.
    const QPoint inside = viewPoint(m_editor.get(), QPointF(50, 50));
    sendMouse(m_editor.get(), QEvent::MouseButtonPress, inside, Qt::RightButton, Qt::RightButton);
    sendMouse(m_editor.get(), QEvent::MouseButtonRelease, inside, Qt::RightButton, Qt::NoButton);
    QVERIFY(m_editor->scene()->strokes().isEmpty());
    QVERIFY(m_editor->scene()->strokeItem()->path().isEmpty());
}

void TestSignTemplateEditor::resizingStretchesTheStrokes()
{
    QVERIFY(newEditor());
    drawStroke(m_editor.get(), {QPointF(20, 20), QPointF(100, 80)});
    const Strokes drawn = m_editor->scene()->strokes();
    const QRectF canvas = m_editor->scene()->sceneRect();
    // Set directly and not with setSize(), because the state before the timer runs out is looked
    // at first. The width doubles from the default of 210 and the height stays at 100.
    m_editor->widthSpinBox()->setValue(420);
    // Nothing moves before the timer runs out.
    QVERIFY(m_editor->sizeChangedTimer()->isActive());
    QCOMPARE(m_editor->sizeChangedTimer()->interval(), 250);
    QVERIFY(m_editor->sizeChangedTimer()->isSingleShot());
    QCOMPARE(m_editor->scene()->sceneRect(), canvas);
    QVERIFY(sameStrokes(m_editor->scene()->strokes(), drawn));
    m_editor->sizeChangedTimer()->stop();
    m_editor->onSizeChangedTimerTimeout();
    const double s = m_editor->scene()->scale();
    // The scale is read again after the resize, so the check does not depend on it staying the
    // same.
    QCOMPARE(m_editor->scene()->sceneRect().width(), double(int(s * 420)));
    // Each direction has its own factor: x is doubled and y keeps its value, so a point at (20,
    // 20) moves to (40, 20). This is a copy, and changing it leaves drawn as it was.
    Strokes stretched = drawn;
    for (QPointF &point : stretched[0])
        point.rx() *= 2;
    QVERIFY(sameStrokes(m_editor->scene()->strokes(), stretched));
    // The template gets the strokes in points of its box.
    m_editor->onAddButtonClicked();
    const auto *made = dynamic_cast<const VyPDFVectorSignTemplate *>(m_signs->find("Sign1"));
    QVERIFY(made);
    QCOMPARE(made->size(), QSizeF(420, 100));
    // The same numbers as on the canvas, with no scale in them: the scale is a matter of display
    // and does not reach the template.
    QVERIFY(sameStrokes(made->strokes(), stretched));
    // The stroke width and colour were not touched in this test, so these are the defaults of the
    // editor.
    QCOMPARE(made->strokeWidth(), 1.5);
    QCOMPARE(made->color(), QColor(Qt::black));
}

// A width or height of 0 empties the canvas and keeps the strokes; the
// next size stretches them from the last size that had an area.
void TestSignTemplateEditor::sizeZeroAndBackKeepsTheStrokes()
{
    QVERIFY(newEditor());
    drawStroke(m_editor.get(), {QPointF(20, 20), QPointF(100, 80), QPointF(150, 30)});
    const Strokes drawn = m_editor->scene()->strokes();
    // One side of 0 is enough to leave no area, although the height is still 100.
    setSize(m_editor.get(), 0, 100);
    QVERIFY(m_editor->scene()->sceneRect().isEmpty());
    QVERIFY(m_editor->scene()->strokeItem()->path().isEmpty());
    QVERIFY(sameStrokes(m_editor->scene()->strokes(), drawn));
    // Arranged before "Add", because the call does not return while its modal message box is open.
    vyAnswerMessageBox("The current width and height of the sign template is invalid.", VyMessageBox::Ok);
    m_editor->onAddButtonClicked();
    QCOMPARE(m_signs->count(), 0);
    setSize(m_editor.get(), 210, 100);
    // Compared with a tolerance of 0: the factor is 210 / 210 and 100 / 100, taken from the last
    // size with an area, so not even a rounding error is allowed.
    QVERIFY(sameStrokes(m_editor->scene()->strokes(), drawn, 0));
    QVERIFY(!m_editor->scene()->strokeItem()->path().isEmpty());
    // Both sides are 0 this time. The next size is again measured against 210 x 100, which makes
    // both factors 0.5.
    setSize(m_editor.get(), 0, 0);
    setSize(m_editor.get(), 105, 50);
    Strokes halved = drawn;
    for (QPointF &point : halved[0])
        point /= 2;
    QVERIFY(sameStrokes(m_editor->scene()->strokes(), halved));
}

void TestSignTemplateEditor::switchingKindsOnlyHides()
{
    QVERIFY(newEditor());
    drawStroke(m_editor.get(), {QPointF(20, 20), QPointF(100, 80)});
    const Strokes drawn = m_editor->scene()->strokes();
    VyPDFSignTemplateEditorGraphicsScene *scene = m_editor->scene();
    // Starts away from freehand, the default, so each step is a real change, and ends with it, so
    // the strokes have been hidden and shown again by the end.
    const struct
    {
        int type;
        Qt::CursorShape cursor;
    } kinds[] = {{1, Qt::IBeamCursor}, {0, Qt::PointingHandCursor}, {2, Qt::CrossCursor}};
    for (const auto &kind : kinds) {
        chooseKind(m_editor.get(), kind.type);
        QCOMPARE(m_editor->type(), kind.type);
        QCOMPARE(scene->type(), kind.type);
        QCOMPARE(scene->imageItem()->isVisible(), kind.type == 0);
        QCOMPARE(scene->textItem()->isVisible(), kind.type == 1);
        QCOMPARE(scene->strokeItem()->isVisible(), kind.type == 2);
        QCOMPARE(scene->canvas()->cursor().shape(), kind.cursor);
        // Exactly the button of the current kind is checked, so the others must have let go.
        for (VyRibbonToolButton *button : m_editor->typeButtons())
            QCOMPARE(button->isChecked(), button->property("type").toInt() == kind.type);
    }
    // Clicking the checked kind again leaves it checked.
    chooseKind(m_editor.get(), 2);
    for (VyRibbonToolButton *button : m_editor->typeButtons())
        QCOMPARE(button->isChecked(), button->property("type").toInt() == 2);
    // Hidden strokes are not touched: after a round through all kinds they are equal to the last
    // bit.
    QVERIFY(sameStrokes(scene->strokes(), drawn, 0));
}

// The setup column reads "what:value", and refusals() takes it apart. The message column is the
// text expected in the box.
void TestSignTemplateEditor::refusals_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty name") << "name:"
                                << "The name of the sign template can not be empty.";
    QTest::newRow("name taken") << "name:Taken"
                                << "A sign template with this name already exist.";
    QTest::newRow("no height") << "size:210x0"
                               << "The current width and height of the sign template is invalid.";
    QTest::newRow("beyond a sign's largest size") << "size:14401x100"
                                                  << "The current width and height of the sign template is invalid.";
    QTest::newRow("no strokes") << "strokes:none"
                                << "No strokes has been drawn.";
    QTest::newRow("no stroke width") << "width:0"
                                     << "The stroke width of the sign template must be greater zero.";
    QTest::newRow("transparent strokes") << "color:transparent"
                                         << "The current color of the sign template is invalid.";
    QTest::newRow("transparent text") << "text:color"
                                      << "The current color of the sign template is invalid.";
    QTest::newRow("no font") << "text:font"
                             << "The current font is invalid";
    QTest::newRow("no font size") << "text:size"
                                  << "The current font size is invalid";
    QTest::newRow("no text") << "text:empty"
                             << "No text has been entered.";
    QTest::newRow("no image") << "image:none"
                              << "No image has been added as a sign.";
}

// Each refusal shows its message and keeps the window and every input.
void TestSignTemplateEditor::refusals()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);
    // Added before the editor is made. It gives the "name taken" row its clash, and since it is
    // not called "Sign1" it does not disturb the proposed name in the other rows.
    std::unique_ptr<VyPDFSignTemplate> taken = std::make_unique<VyPDFVectorSignTemplate>("Taken");
    QVERIFY(m_signs->add(taken));
    QVERIFY(newEditor());
    // The value is everything after the first colon. For "name:" it is an empty string, which is
    // then the name that gets refused.
    const QString what = setup.section(':', 0, 0), value = setup.section(':', 1);
    // Every row but "no strokes" has a valid stroke, so a freehand row is refused for the one
    // thing its setup spoils.
    if (what != "strokes")
        drawStroke(m_editor.get(), {QPointF(20, 20), QPointF(100, 80)});
    if (what == "name")
        m_editor->nameLineEdit()->setText(value);
    // "210x0" becomes a width of 210 and a height of 0. The 14401 row also needs a spin box that
    // takes such a value, since a QDoubleSpinBox cuts values down to its maximum.
    if (what == "size")
        setSize(m_editor.get(), value.section('x', 0, 0).toDouble(), value.section('x', 1).toDouble());
    // The slot is called directly, so the 0 arrives without passing through the text field of the
    // combo box.
    if (what == "width")
        m_editor->onStrokeWidthChanged(0);
    if (what == "color")
        m_editor->onColorPicked(VyPDFColorTypeColor, Qt::transparent);
    if (what == "text") {
        // The text goes in first, so that a missing font, size or colour is the only thing wrong.
        // The "empty" row takes it out again.
        chooseKind(m_editor.get(), 1);
        m_editor->scene()->textItem()->editor()->replaceText("J. Doe");
        // Blue with an alpha of 0: the refusal has to come from the transparency, as the colour
        // itself is valid.
        if (value == "color")
            m_editor->onColorPicked(VyPDFColorTypeColor, QColor(0, 0, 255, 0));
        if (value == "font")
            m_editor->onTextFontFaceChanged(nullptr);
        if (value == "size")
            m_editor->onTextFontSizeChanged(0);
        if (value == "empty")
            m_editor->scene()->textItem()->editor()->replaceText(QString());
    }
    // Choosing the kind is all the setup needs, since no picture has been picked.
    if (what == "image")
        chooseKind(m_editor.get(), 0);
    // Taken after the setup and just before the click, so they hold what the user would expect to
    // find again.
    const QString name = m_editor->nameLineEdit()->text();
    const Strokes strokes = m_editor->scene()->strokes();
    vyAnswerMessageBox(message, VyMessageBox::Ok);
    QTest::mouseClick(m_editor->addButton(), Qt::LeftButton);
    QVERIFY(!vyOpenMessageBox());
    // Only "Taken" is in the list: nothing was added under any name.
    QCOMPARE(m_signs->count(), 1);
    QVERIFY(m_editor->isVisible());
    QCOMPARE(m_editor->nameLineEdit()->text(), name);
    QVERIFY(sameStrokes(m_editor->scene()->strokes(), strokes, 0));
}

void TestSignTemplateEditor::eachKindPlaced_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("freehand") << 2;
    QTest::newRow("text") << 1;
    QTest::newRow("image") << 0;
}

// A sign of each kind designed in the editor, added with "Add" and placed
// by 204400 centred on its page: the saved file is clean for qpdf, and
// mutool draws the sign's ink inside the sign's box and nowhere else.
void TestSignTemplateEditor::eachKindPlaced()
{
    QFETCH(int, type);
    // Without these tools the row is skipped, not failed, and this is settled before a window is
    // opened.
    for (const char *tool : {"qpdf", "mutool"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP("qpdf or mutool is not installed");
    QVERIFY(newEditor());
    chooseKind(m_editor.get(), type);
    const QColor blue(0, 0, 200);
    // Chosen before anything is drawn or typed, so it must apply to what comes later. The count of
    // pixels at the end looks for this blue; the picture is filled with it separately.
    m_editor->onColorPicked(VyPDFColorTypeColor, blue);
    // Done before drawing, as a later resize would stretch the strokes away from the points given
    // below.
    setSize(m_editor.get(), 160, 60);
    if (type == 2) {
        // A plain "4" counts as 4 points. The signal is emitted by hand because setting the text
        // does not emit it.
        m_editor->strokeWidthItem()->widthCombo()->setCurrentText("4");
        emit m_editor->strokeWidthItem()->widthCombo()->lineEdit()->editingFinished();
        QCOMPARE(m_editor->strokeWidth(), 4.0);
        // Every step is longer than 2 points, so no point is thinned out. The points stay 10 from
        // the edges and the pen reaches 2 to each side, which keeps the ink inside the box.
        drawStroke(m_editor.get(), {QPointF(10, 50), QPointF(50, 10), QPointF(110, 50), QPointF(150, 10)});
    } else if (type == 1) {
        m_editor->onTextFontSizeChanged(24);
        // The click into the canvas puts the text into editing, so the keys sent to the view end
        // up in it.
        QTest::mouseClick(m_editor->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          viewPoint(m_editor.get(), QPointF(80, 30)));
        QTest::keyClicks(m_editor->view(), "J. Doe");
        QCOMPARE(m_editor->scene()->textItem()->editor()->document()->toPlainText(), QString("J. Doe"));
        // The canvas shows the text as it will be placed: in the size and
        // colour chosen before it was typed, centred.
        VyTextDocument *typed = m_editor->scene()->textItem()->editor()->document();
        QCOMPARE(typed->firstCharFormat().size(), 24.0);
        QCOMPARE(typed->firstCharFormat().rgb(), blue);
        QCOMPARE(typed->firstBlockFormat().alignment(), 1);
        // Tab is typed, not a move of the focus.
        QTest::keyClick(m_editor->view(), Qt::Key_Tab);
        QCOMPARE(m_editor->scene()->textItem()->editor()->document()->toPlainText(), QString("J. Doe\t"));
        // Takes the tab out again, so that the sign is placed with just the words.
        QTest::keyClick(m_editor->view(), Qt::Key_Backspace);
        QCOMPARE(m_editor->scene()->textItem()->editor()->document()->toPlainText(), QString("J. Doe"));
    } else {
        // 40 x 15 has the same proportions as the 160 x 60 canvas, so the picture fills it in both
        // directions.
        QImage picture(40, 15, QImage::Format_RGB32);
        picture.fill(blue);
        const QString file = m_dir.filePath("sign.png");
        QVERIFY(picture.save(file));
        // Pictures that do not load are refused with the file named and
        // keep the canvas as it was.
        const QString broken = m_dir.filePath("broken.png");
        // The name ends in .png but the content is plain text, so the failure comes from reading
        // the picture and not from a missing file.
        QFile junk(broken);
        QVERIFY(junk.open(QIODevice::WriteOnly) && junk.write("no picture") > 0);
        junk.close();
        QString answer = broken;
        // Stands in for the file dialog. The lambda holds answer by reference, so assigning to
        // answer changes what the next click gets, and the lambda must not be called after this
        // block ends.
        VyUserPrompts::functions().openFileName = [&answer](QWidget *, const QString &, const QString &,
                                                            const QString &, QString *) { return answer; };
        const QPoint inside = viewPoint(m_editor.get(), QPointF(80, 30));
        vyAnswerMessageBox("Failed to load image from file.\nInvalid file format.\n\n(" + broken + ")",
                           VyMessageBox::Ok);
        QTest::mouseClick(m_editor->view()->viewport(), Qt::LeftButton, Qt::NoModifier, inside);
        QVERIFY(m_editor->scene()->imagePath().isEmpty());
        answer = file;
        QTest::mouseClick(m_editor->view()->viewport(), Qt::LeftButton, Qt::NoModifier, inside);
        QCOMPARE(m_editor->scene()->imagePath(), file);
        QCOMPARE(m_editor->scene()->imagePixelSize(), QSize(40, 15));
        // Fitted into the 160 x 60 canvas: 160 x 60 of 40 x 15, scaled by 4.
        const double s = m_editor->scene()->scale();
        // The factor follows from the canvas width cut to a whole number, divided by the 40 pixels
        // of the picture. At a scale of 1 that is 160 / 40 = 4.
        QVERIFY(qAbs(m_editor->scene()->imageItem()->transform().m11() - int(160 * s) / 40.0) < 1e-6);
    }
    m_editor->nameLineEdit()->setText("Mine");
    QTest::mouseClick(m_editor->addButton(), Qt::LeftButton);
    // A successful "Add" closes the window, while a refused one leaves it open.
    QVERIFY(!m_editor->isVisible());
    const VyPDFSignTemplate *made = m_signs->find("Mine");
    QVERIFY(made);
    QCOMPARE(made->type(), type);
    // Compared exactly, as the unit is points and nothing had to be converted.
    QCOMPARE(made->size(), QSizeF(160, 60));

    // Freehand goes to page 0, text to page 1 and image to page 2. The document stays open from
    // row to row, so with a shared page the count of one sign below would fail from the second row
    // on.
    const int pageIndex = 2 - type;
    // The command gets a template name but no page, so the page to place on has to be the current
    // one before it runs.
    m_fixture.single->gotoPage(2, pageIndex, true, false, false);
    VyAddSignTemplateToDocumentCommand command(m_fixture.view.data());
    VyAddSignTemplateToDocumentArguments arguments;
    arguments.templateName = "Mine";
    QCOMPARE(command.execute(&arguments, nullptr), 0);
    const QList<VyPDFPagePrivateData::Sign *> records = page(pageIndex)->privateData()->signsItem()->signs();
    QCOMPARE(records.size(), 1);
    // The bounding box of the polygon is in page coordinates. It is checked for its centre here
    // and used again further down as the area where ink may be.
    const QRectF box = records.first()->polygon().boundingRect();
    QVERIFY(near(box.center(), QPointF(200, 200), 1e-6));

    const QString saved = m_dir.filePath(QStringLiteral("placed%1.pdf").arg(type));
    QCOMPARE(m_fixture.view->pdfDocument()->saveAs(saved, 0, nullptr, true, false, 4), 0);
    QByteArray report;
    QVERIFY2(qpdfCheckClean(saved, &report), report.constData());
    const QString png = m_dir.filePath(QStringLiteral("placed%1.png").arg(type));
    // At 72 dpi one point is one pixel, so page coordinates can be used on the image without a
    // factor. mutool counts pages from 1.
    runPeer("mutool", {"draw", "-q", "-r", "72", "-o", png, saved, QString::number(pageIndex + 1)});
    const QImage drawn(png);
    QCOMPARE(drawn.size(), QSize(400, 400));
    // In PDF y grows upwards and in an image downwards, so the top of the box in pixels is 400
    // minus its largest y. A box from y = 170 to 230 starts at row 170. toAlignedRect() widens to
    // whole pixels, so no edge of the sign is cut off.
    const QRect inkBox = QRectF(box.left(), 400 - box.bottom(), box.width(), box.height()).toAlignedRect();
    // Pixels are counted as inside with 2 pixels of room around the box, so smoothed edges do not
    // count as stray ink.
    int inside = 0, outside = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb pixel = drawn.pixel(x, y);
            // Keeps only clearly blue pixels. White has as much red as blue and is skipped. The
            // full colour (0, 0, 200) passes, and so does an edge pixel half mixed with white at
            // about (128, 128, 228), while a paler one with red above 150 is left out.
            if (qBlue(pixel) < 100 || qRed(pixel) > 150 || qBlue(pixel) - qRed(pixel) < 60)
                continue;
            (inkBox.adjusted(-2, -2, 2, 2).contains(x, y) ? inside : outside) += 1;
        }
    // The lower limit makes an empty page fail, which would otherwise pass with no ink outside.
    QVERIFY2(inside > 20 && outside == 0, qPrintable(QString("%1 inside, %2 outside").arg(inside).arg(outside)));
    if (type == 1) {
        // Reads the words back out of the saved file, so the sign has to be there as text and not
        // only as a drawing of the letters.
        const QString words = QString::fromUtf8(
                runPeer("mutool", {"draw", "-q", "-F", "txt", "-o", "-", saved, QString::number(pageIndex + 1)})
                        .output);
        QVERIFY2(words.contains("J. Doe"), qPrintable(words));
    }
}

// The application object is created first because widgets need it, and as the later local the test
// object is destroyed before it. The result of qExec() is the exit code, and 0 means that no test
// failed.
int main(int argc, char **argv)
{
    VyApplication app(argc, argv);
    TestSignTemplateEditor test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vypdfsigntemplateeditor.moc"
