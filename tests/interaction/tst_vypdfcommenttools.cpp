/*
 * Drives the PDF comment, link and measuring tools through synthetic mouse and key events and
 * checks what they leave in the document. A typical test builds a fresh view on a small generated
 * PDF, activates a tool by its number, sends a gesture to the page widget and then reads the
 * annotations back through the engine interface. The setup writes those PDFs once before the tests
 * run. Calls into the engine are made under its lock, so the helpers take it themselves, and the
 * geometry rules are also checked directly on static functions without a view.
 */
#include "VyInteractionTestUtil.h"

#include "VyInteractionCommands.h"
#include "VyPDFCommentShapeInteractables.h"
#include "VyPDFCommentToolFormatting.h"
#include "VyPDFCommentTools.h"
#include "VyPDFInteractionManager.h"
#include "VyPDFLinkTools.h"
#include "VyPDFMeasureTool.h"
#include "VyPDFToolManager.h"

#include "VyPDFAnnotationHelper.h"
#include "VyTestPdfWriter.h"

#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <future>
#include <thread>

namespace {
// Gives new annotations a fixed author name, so results do not depend on who runs the tests. The
// setup installs it before a tool can create anything.
class TestAuthor : public VyPDFAuthorNameProvider
{
public:
    QString authorName() const override { return QStringLiteral("Tester"); }
};
} // namespace

// Qt Test calls the private slots in the order they are declared, and a slot whose name ends in
// _data fills the table for the slot of the same name. Slots that need a view own it in a scoped
// pointer, so a gesture in one test leaves no annotation for the next: the document is loaded
// again from the file, which the tests do not save.
class TstVyPDFCommentTools : public QObject
{
    Q_OBJECT

private:
    // Holds both generated PDFs and deletes them with the test object, so the paths below stay
    // usable for the whole run.
    QTemporaryDir m_dir;
    QString m_path;
    QString m_linkPath;
    // Passed to the views as they are made. It outlives them, because each view is deleted at the
    // end of its own slot.
    VyCommandManager m_root;

    VyPDFDocumentView *makeView() { return vyMakeInteractionView(m_path, &m_root); }

    // Counts the annotations of the first page only. Pop-ups count too, so one note adds two.
    static int annotCount(VyPDFDocumentView *view)
    {
        VyPDFEngineLocker lock;
        return VyPDFPage_GetAnnotDictCount(view->pdfDocument()->handle(), 0);
    }
    // Returns the annotation at the highest index, which is the newest one after a gesture that
    // created something, or null on a page without annotations. The lock ends with this function,
    // so a caller that passes the handle on to the engine takes the lock again. Several callers
    // already hold it here, which relies on one thread being able to take it twice.
    static VYPDF_ANNOTDICT lastAnnot(VyPDFDocumentView *view)
    {
        VyPDFEngineLocker lock;
        const int n = VyPDFPage_GetAnnotDictCount(view->pdfDocument()->handle(), 0);
        return n > 0 ? VyPDFPage_GetAnnotDict(view->pdfDocument()->handle(), 0, n - 1) : nullptr;
    }
    // Delivers the event synchronously, so its effects can be checked on the next line. The button
    // is the one that changed and the buttons are those still down afterwards: a move has no
    // button but the left one held, a release names the left button with none held.
    static void send(VyPDFDocumentSingleView *single, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
                     Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = {})
    {
        QMouseEvent e(type, pos, button, buttons, mods);
        QApplication::sendEvent(single, &e);
    }
    // Moves of one pixel along the way from one point to the next.
    static void moveAlong(VyPDFDocumentSingleView *single, const QList<QPoint> &path, Qt::KeyboardModifiers mods = {})
    {
        for (int leg = 1; leg < path.size(); ++leg) {
            const QPoint d = path[leg] - path[leg - 1];
            // The longer axis sets the number of moves, so neither coordinate advances more than
            // one pixel at a time. From (0, 0) to (60, -35) that makes 60 moves. Two equal points
            // give no moves, which also keeps the division below away from zero.
            const int steps = qMax(qAbs(d.x()), qAbs(d.y()));
            // Multiplying before dividing keeps the points on the straight line and lands the last
            // move exactly on the end of the leg. It starts at 1 because the press or the previous
            // leg already covered the starting point.
            for (int i = 1; i <= steps; ++i)
                send(single, QEvent::MouseMove, path[leg - 1] + d * i / steps, Qt::NoButton, Qt::LeftButton, mods);
        }
    }
    // A press, moves of one pixel along the path and a release.
    static void dragAlong(VyPDFDocumentSingleView *single, const QList<QPoint> &path, Qt::KeyboardModifiers mods = {})
    {
        send(single, QEvent::MouseButtonPress, path.first(), Qt::LeftButton, Qt::LeftButton, mods);
        moveAlong(single, path, mods);
        send(single, QEvent::MouseButtonRelease, path.last(), Qt::LeftButton, Qt::NoButton, mods);
    }
    static void drag(VyPDFDocumentSingleView *single, const QPoint &from, const QPoint &to,
                     Qt::KeyboardModifiers mods = {})
    {
        dragAlong(single, {from, to}, mods);
    }
    // Reads the strokes in PDF coordinates, one inner list per stroke. The number of strokes shows
    // whether the eraser has cut a line, and the number of points shows how densely the pen
    // sampled it.
    static QVector<QVector<QPointF>> inkStrokes(VYPDF_ANNOTDICT annot)
    {
        VyPDFEngineLocker lock;
        QVector<QVector<QPointF>> out;
        for (int s = 0; s < VyPDFAnnotDict_CountInkStrokes(annot); ++s) {
            // The engine fills a buffer supplied by the caller, so the point count is asked first
            // and the vector sized to it.
            QVector<FS_POINTF> points(static_cast<int>(VyPDFAnnotDict_GetInkStrokePointCount(annot, s)));
            VyPDFAnnotDict_GetInkStroke(annot, s, points.data());
            QVector<QPointF> stroke;
            for (const FS_POINTF &p : points)
                stroke << QPointF(p.x, p.y);
            out << stroke;
        }
        return out;
    }

private slots:
    // Runs once before the other slots. A failed check here makes Qt Test skip them, as they would
    // have no file to open.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        vyInteractionTestInit();
        VyPDFAnnotationHelper::setAuthorNameProvider(std::make_shared<TestAuthor>());
        m_path = m_dir.filePath(QStringLiteral("blank.pdf"));
        VyTestPdfWriter pdf;
        pdf.addPage(VyTestPdfPage());
        QVERIFY(pdf.write(m_path));

        // A link of two quadrilaterals.
        m_linkPath = m_dir.filePath(QStringLiteral("links.pdf"));
        VyTestPdfWriter links;
        const int page = links.addPage(VyTestPdfPage());
        // The two areas share the edge x = 60: the first spans x 10 to 60, the second 60 to 110,
        // both y 10 to 60. Each lists its corners as top left, top right, bottom left, bottom
        // right. linkGripsAndMoves depends on these numbers and on this order.
        links.addAnnotation(page, "/Subtype /Link /Rect [10 10 110 60] /QuadPoints [10 60 60 60 10 10 60 10 70 60 110 "
                                  "60 70 10 110 10] /Dest [%P0% /Fit]");
        QVERIFY(links.write(m_linkPath));
    }

    void formattingFollowsTheTool()
    {
        QScopedPointer<VyPDFDocumentView> view(makeView());
        VyPDFToolManager *tools = vyToolManager(view.data());
        VyPDFCommentToolFormatting *f = vyCommentFormatting(view.data());
        QVERIFY(f);
        // The formatting object belongs to the view and is shared by its tools, so the checks from
        // here on depend on the order in which tools are activated and values set.
        tools->setActiveTool(23);
        QCOMPARE(f->strokeColor().type, 2);
        QCOMPARE(f->strokeColor().color, QColor(Qt::blue));
        QCOMPARE(f->fillColor().type, 1);
        QCOMPARE(f->strokeWidth(), 2.0);
        QCOMPARE(f->strokeOpacity(), 1.0);
        QVERIFY(f->dashPatternAvailable());
        QVERIFY(f->dashPattern().isEmpty());
        QVERIFY(!f->lineStartAvailable() && !f->lineEndAvailable());

        // A default colour follows the tool; a chosen one stays.
        tools->setActiveTool(8);
        QCOMPARE(f->strokeColor().color, QColor(255, 255, 0));
        tools->setActiveTool(10);
        QCOMPARE(f->strokeColor().color, QColor(255, 128, 64));
        // Setting a colour explicitly replaces the default type 2 seen above with type 4, and that
        // is what survives the change of tool that follows.
        f->setStrokeColor(4, Qt::red, true);
        tools->setActiveTool(8);
        QCOMPARE(f->strokeColor().type, 4);
        QCOMPARE(f->strokeColor().color, QColor(Qt::red));

        // "No colour" is allowed for rectangles, not for lines.
        tools->setActiveTool(25);
        f->setStrokeColor(1, QColor(), true);
        // Activating the same tool again shows that the missing colour is kept where it is
        // allowed. Tool 23 then falls back to its own default, type 2 and blue, and not to the red
        // chosen earlier.
        tools->setActiveTool(25);
        QCOMPARE(f->strokeColor().type, 1);
        tools->setActiveTool(23);
        QCOMPARE(f->strokeColor().type, 2);
        QCOMPARE(f->strokeColor().color, QColor(Qt::blue));

        // Opacity is clamped to the range 0 to 1, so 1.7 becomes 1 and -0.2 becomes 0. A width has
        // a lower bound of 0, so -3 becomes 0.
        f->setStrokeOpacity(1.7);
        QCOMPARE(f->strokeOpacity(), 1.0);
        f->setStrokeOpacity(-0.2);
        QCOMPARE(f->strokeOpacity(), 0.0);
        f->setStrokeWidth(-3);
        QCOMPARE(f->strokeWidth(), 0.0);
        // Puts back the values the rest of this test counts on: the width is compared with 2.0
        // again after the hand and after the eraser.
        f->setStrokeOpacity(1);
        f->setStrokeWidth(2);

        // The plain hand without a selected comment: fallbacks, no changes.
        tools->setActiveTool(0);
        QCOMPARE(f->strokeColor().type, 4);
        QCOMPARE(f->strokeColor().color, QColor(Qt::black));
        QCOMPARE(f->icon(), 9);
        // With nothing selected under the hand, the 7 has no target and must not leak into the
        // stored formatting. Going back to a drawing tool shows the width still at 2.
        f->setStrokeWidth(7);
        tools->setActiveTool(23);
        QCOMPARE(f->strokeWidth(), 2.0);

        // The editing hand: nothing applies, the commands are off.
        tools->setActiveTool(1);
        QCOMPARE(f->strokeColorPossibleTypes(), 0);
        QVERIFY(!f->strokeWidthAvailable() && !f->dashPatternAvailable() && !f->iconAvailable());
        VyCommandManager *commands = view->commandManager();
        for (int id : {200500, 200600, 200700, 200800, 200900, 200901, 201000, 201500})
            QVERIFY2(!commands->isCommandEnabled(id), qPrintable(QString::number(id)));

        // The eraser: the width command shows and sets the eraser width.
        tools->setActiveTool(22);
        QVERIFY(commands->isCommandEnabled(200700));
        QCOMPARE(commands->ownCommand(200700)->customData().value("stroke_width").toDouble(), 5.0);
        // Values can reach a command in two ways: as an arguments object, as here, or through its
        // custom data with null arguments, as in commandsReadExactTypes.
        VyCommentStrokeWidthCommand::Arguments width;
        width.strokeWidth = 8;
        QCOMPARE(commands->ownCommand(200700)->execute(&width, nullptr), 0);
        QCOMPARE(f->eraserWidth(), 8.0);
        // The eraser width is kept apart from the stroke width, so setting 8 through the same
        // command leaves the pen and line width at 2.
        QCOMPARE(f->strokeWidth(), 2.0);
    }

    void commandsReadExactTypes()
    {
        QScopedPointer<VyPDFDocumentView> view(makeView());
        vyToolManager(view.data())->setActiveTool(25);
        VyPDFCommentToolFormatting *f = vyCommentFormatting(view.data());
        VyCommand *opacity = view->commandManager()->ownCommand(200600);
        QVERIFY(opacity);
        // Starts from 0.3 so that the result 1.0 below can only come from the command writing its
        // default. If the command did nothing, 0.3 would remain.
        f->setStrokeOpacity(0.3);
        opacity->setCustomData({{"opacity", 1}});
        QCOMPARE(opacity->execute(nullptr, nullptr), 0);
        QCOMPARE(f->strokeOpacity(), 1.0); // the int is ignored: the default 1.0
        // A double is accepted, and one command sets the opacity of stroke and fill together.
        opacity->setCustomData({{"opacity", 0.5}});
        QCOMPARE(opacity->execute(nullptr, nullptr), 0);
        QCOMPARE(f->strokeOpacity(), 0.5);
        QCOMPARE(f->fillOpacity(), 0.5);

        VyCommand *dashes = view->commandManager()->ownCommand(201000);
        dashes->setCustomData({{"pattern", QStringLiteral("6.2|3")}});
        QCOMPARE(dashes->execute(nullptr, nullptr), 0);
        // The text is parsed to single precision and then widened, so the expected value has to be
        // the widened 6.2f. The double 6.2 is a slightly different number.
        QCOMPARE(f->dashPattern(), QVector<qreal>({qreal(6.2f), 3}));
        // The view writes it back with a leading separator.
        QCOMPARE(dashes->customData().value("pattern").toString(), QStringLiteral("|6.200000|3"));
        // Values that are not positive are ignored.
        dashes->setCustomData({{"pattern", QStringLiteral("|0|3")}});
        QCOMPARE(dashes->execute(nullptr, nullptr), 0);
        QCOMPARE(f->dashPattern().size(), 2);
        QCOMPARE(f->dashPattern().first(), qreal(6.2f));

        VyCommand *stroke = view->commandManager()->ownCommand(200500);
        stroke->setCustomData({{"color", QColor(Qt::green)}, {"color_type", 4}});
        QCOMPARE(stroke->execute(nullptr, nullptr), 0);
        QCOMPARE(f->strokeColor().color, QColor(Qt::green));
        QCOMPARE(stroke->customData().value("color_possible_types").toInt(), 7);
    }

    // The leading separator must parse, since that is the form the view writes back into the
    // command. One bad entry discards the whole pattern, so "3|x" gives an empty list and not {3}.
    // A comma is not taken as a decimal sign.
    void patternText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVector<float>>("pattern");
        QTest::newRow("plain") << "3|2" << QVector<float>({3, 2});
        QTest::newRow("leading separator") << "|3|2" << QVector<float>({3, 2});
        QTest::newRow("spaces") << "  |6.2|7.2 " << QVector<float>({6.2f, 7.2f});
        QTest::newRow("not a number") << "3|x" << QVector<float>();
        QTest::newRow("comma") << "3,5|2" << QVector<float>();
        QTest::newRow("empty") << "" << QVector<float>();
    }
    void patternText()
    {
        QFETCH(QString, text);
        QFETCH(QVector<float>, pattern);
        QCOMPARE(VyCommentStrokeDashPatternCommand::parsePattern(text), pattern);
    }

    // The angle goes to the nearest multiple of 45 degrees: 30 / 45 is 0.67 and rounds to 1, 20 /
    // 45 is 0.44 and rounds to 0, -100 / 45 is -2.2 and rounds to -2, which is -90.
    void lineSnapsWithShift_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("snapped");
        QTest::newRow("30 to 45") << 30.0 << 45.0;
        QTest::newRow("20 to 0") << 20.0 << 0.0;
        QTest::newRow("-100 to -90") << -100.0 << -90.0;
    }
    void lineSnapsWithShift()
    {
        QFETCH(double, angle);
        QFETCH(double, snapped);
        const QPointF start(50, 150);
        const double rad = angle * M_PI / 180;
        const QPointF end = VyPDFCommentLineTool::snapTo45(start, start + 80 * QPointF(std::cos(rad), std::sin(rad)));
        const double got = std::atan2(end.y() - start.y(), end.x() - start.x()) * 180 / M_PI;
        QVERIFY2(std::abs(got - snapped) < 1e-6, qPrintable(QString::number(got)));
        // Snapping turns the line about its start without changing its length. Projecting the end
        // onto the snapped direction would shorten it and fail here.
        QVERIFY(std::abs(QLineF(start, end).length() - 80) < 1e-6);
    }

    void lineDrawnWithTheMouse()
    {
        QScopedPointer<VyPDFDocumentView> view(makeView());
        VyPDFDocumentSingleView *single = view->currentSingleView();
        VyPDFToolManager *tools = vyToolManager(view.data());
        VyReportLog log;
        log.attach(view.data(), view.data());
        tools->setActiveTool(24);
        const QPoint a = vyWidgetPoint(single, QPointF(40, 150));
        // The widget's y axis points down and the page's points up, so -35 pixels rise on the
        // page. The angle is atan(35 / 60), about 30.3 degrees, which is past the 22.5 degree
        // midpoint and therefore snaps to 45.
        const QPoint b = a + QPoint(60, -35); // about 30 degrees upwards
        drag(single, a, b, Qt::ShiftModifier);
        QCOMPARE(annotCount(view.data()), 1);
        VYPDF_ANNOTDICT line = lastAnnot(view.data());
        FS_POINTF s, e;
        // Starting at -1 keeps a value the engine did not write from passing for a real line
        // ending.
        int startEnding = -1, endEnding = -1;
        {
            VyPDFEngineLocker lock;
            QVERIFY(VyPDFAnnotDict_GetLine(line, &s, &e));
            QVERIFY(VyPDFAnnotDict_GetLineEndings(line, &startEnding, &endEnding));
            QVERIFY(!VyPDFAnnotationHelper::annotationAppearanceStreamText(line, 0).isEmpty());
        }
        QCOMPARE(endEnding, int(VyPDFLineEnding_OpenArrow));
        QVERIFY(std::abs(std::atan2(e.y - s.y, e.x - s.x) * 180 / M_PI - 45) < 0.01);
        // Created, then selected under the plain hand.
        QCOMPARE(tools->activeToolId(), 0);
        QVERIFY(log.reports.contains(qMakePair(int(VyReport::Added), 1)));
        QVERIFY(qobject_cast<VyPDFCommentLineInteractable *>(vyInteractionManager(view.data())->primary().data()));
        // The formatting commands now follow the selected line.
        QVERIFY(view->commandManager()->isCommandEnabled(200900));

        // A click without movement writes nothing and keeps the tool.
        tools->setActiveTool(23);
        // Equal points make the helper send a press and a release with no move between them. The
        // count stays at the one line drawn above.
        drag(single, a, a);
        QCOMPARE(annotCount(view.data()), 1);
        QCOMPARE(tools->activeToolId(), 23);
    }

    void squareWithShiftAndInvisibleFormatting()
    {
        QScopedPointer<VyPDFDocumentView> view(makeView());
        VyPDFDocumentSingleView *single = view->currentSingleView();
        VyPDFToolManager *tools = vyToolManager(view.data());
        // The shorter side wins and each axis keeps its own direction: (100, -40) becomes (40,
        // -40), and (-10, 30) becomes (-10, 10).
        QCOMPARE(VyPDFCommentSquareEllipseTool::squareEnd(QPointF(0, 0), QPointF(100, -40)), QPointF(40, -40));
        QCOMPARE(VyPDFCommentSquareEllipseTool::squareEnd(QPointF(0, 0), QPointF(-10, 30)), QPointF(-10, 10));

        tools->setActiveTool(25);
        const QPoint a = vyWidgetPoint(single, QPointF(30, 200));
        drag(single, a, a + QPoint(100, 40), Qt::ShiftModifier);
        QCOMPARE(annotCount(view.data()), 1);
        FS_RECTF r;
        {
            VyPDFEngineLocker lock;
            QVERIFY(VyPDFAnnotDict_GetRect(lastAnnot(view.data()), &r));
        }
        // Only the equality of the sides is compared, as absolute values, so the check depends
        // neither on the zoom nor on the order in which the engine stores the edges.
        QVERIFY(std::abs(std::abs(r.right - r.left) - std::abs(r.top - r.bottom)) < 0.01);

        // Without stroke and fill nothing starts; a fill alone is enough.
        tools->setActiveTool(25);
        VyPDFCommentToolFormatting *f = vyCommentFormatting(view.data());
        f->setStrokeColor(1, QColor(), true);
        drag(single, a, a + QPoint(30, 30));
        QCOMPARE(annotCount(view.data()), 1);
        f->setFillColor(4, Qt::green, true);
        drag(single, a, a + QPoint(30, 30));
        QCOMPARE(annotCount(view.data()), 2);
        VyPDFEngineLocker lock;
        // With a fill but no stroke colour the border must be stored as zero wide, although the
        // stroke width setting was never changed to 0.
        QCOMPARE(VyPDFAnnotDict_GetBorderWidth(lastAnnot(view.data())), 0.0f);
    }

    void polygonClicks()
    {
        QScopedPointer<VyPDFDocumentView> view(makeView());
        VyPDFDocumentSingleView *single = view->currentSingleView();
        VyPDFToolManager *tools = vyToolManager(view.data());
        tools->setActiveTool(27);
        const QPoint a = vyWidgetPoint(single, QPointF(40, 100));
        const QPoint b = vyWidgetPoint(single, QPointF(120, 160));
        QTest::mouseClick(single, Qt::LeftButton, {}, a);
        // A repeated click on the same spot must not add a vertex. The sequence a, a, b and a
        // double click on b therefore ends as a polygon of two vertices, and the double click is
        // what completes it.
        QTest::mouseClick(single, Qt::LeftButton, {}, a);
        QTest::mouseClick(single, Qt::LeftButton, {}, b);
        QTest::mouseDClick(single, Qt::LeftButton, {}, b);
        QCOMPARE(annotCount(view.data()), 1);
        {
            VyPDFEngineLocker lock;
            QCOMPARE(int(VyPDFAnnotDict_CountVertices(lastAnnot(view.data()))), 2);
        }
        QCOMPARE(tools->activeToolId(), 0);

        // Escape completes the shape drawn so far.
        tools->setActiveTool(28);
        const QPoint c = vyWidgetPoint(single, QPointF(60, 60));
        QTest::mouseClick(single, Qt::LeftButton, {}, a);
        QTest::mouseClick(single, Qt::LeftButton, {}, b);
        QTest::mouseClick(single, Qt::LeftButton, {}, c);
        QTest::keyClick(single, Qt::Key_Escape);
        QCOMPARE(annotCount(view.data()), 2);
        VyPDFEngineLocker lock;
        QCOMPARE(VyPDFAnnotDict_GetSubtype(lastAnnot(view.data())), FPDF_ANNOT_POLYLINE);
        QCOMPARE(int(VyPDFAnnotDict_CountVertices(lastAnnot(view.data()))), 3);
    }

    void noteStaysOnThePage()
    {
        QScopedPointer<VyPDFDocumentView> view(makeView());
        VyPDFDocumentSingleView *single = view->currentSingleView();
        VyPDFToolManager *tools = vyToolManager(view.data());
        tools->setActiveTool(29);
        // One unit from the top right corner of the page, where a note placed at the click would
        // stick out. The checks below expect it pushed back to x = 200 and to no higher than y =
        // 300.
        QTest::mouseClick(single, Qt::LeftButton, {}, vyWidgetPoint(single, QPointF(199, 299)));
        QCOMPARE(annotCount(view.data()), 2); // the note and its open pop-up
        VyPDFEngineLocker lock;
        VYPDF_ANNOTDICT note = VyPDFPage_GetAnnotDict(view->pdfDocument()->handle(), 0, 0);
        QCOMPARE(VyPDFAnnotDict_GetSubtype(note), FPDF_ANNOT_TEXT);
        FS_RECTF r;
        QVERIFY(VyPDFAnnotDict_GetRect(note, &r));
        // In page coordinates y grows upwards while QRectF calls its larger y the bottom, so
        // box.bottom() is the note's upper edge.
        const QRectF box = QRectF(QPointF(r.left, r.bottom), QPointF(r.right, r.top)).normalized();
        QVERIFY2(std::abs(box.right() - 200) < 0.01, qPrintable(QString::number(box.right())));
        QVERIFY2(box.bottom() > 298.5 && box.bottom() <= 300, qPrintable(QString::number(box.bottom())));
        // At the very bottom the note's lower edge sits on the page's edge.
        tools->setActiveTool(29);
        QTest::mouseClick(single, Qt::LeftButton, {}, vyWidgetPoint(single, QPointF(100, 1)));
        // The first note and its pop-up hold indexes 0 and 1, so the second note is at 2.
        // lastAnnot would return the wrong one here, because this note brings its own pop-up after
        // it.
        VYPDF_ANNOTDICT low = VyPDFPage_GetAnnotDict(view->pdfDocument()->handle(), 0, 2);
        QVERIFY(VyPDFAnnotDict_GetRect(low, &r));
        QCOMPARE(qMin(r.top, r.bottom), 0.0f);
        QCOMPARE(tools->activeToolId(), 0);
    }

    void penAndEraser()
    {
        QScopedPointer<VyPDFDocumentView> view(makeView());
        VyPDFDocumentSingleView *single = view->currentSingleView();
        VyPDFToolManager *tools = vyToolManager(view.data());
        VyReportLog log;
        log.attach(view.data(), view.data());
        tools->setActiveTool(21);
        const QPoint a = vyWidgetPoint(single, QPointF(30, 150));
        drag(single, a, a + QPoint(100, 0));
        QCOMPARE(annotCount(view.data()), 1);
        VYPDF_ANNOTDICT ink = lastAnnot(view.data());
        QVector<QVector<QPointF>> strokes = inkStrokes(ink);
        QCOMPARE(strokes.size(), 1);
        // A drag of 100 pixels gives the press point plus one point for every 3 pixels, 1 + 33 =
        // 34. One point of tolerance is left here; penStepInWidgetPixels checks the number
        // exactly.
        QVERIFY2(qAbs(strokes.first().size() - 34) <= 1, qPrintable(QString::number(strokes.first().size())));
        QCOMPARE(tools->activeToolId(), 21); // the pen stays

        // A second gesture is a second annotation.
        drag(single, a + QPoint(0, 60), a + QPoint(30, 60));
        QCOMPARE(annotCount(view.data()), 2);

        // Across the middle: two strokes, no report of the change.
        tools->setActiveTool(22);
        // Cleared so that the checks after each gesture see only the reports that gesture caused.
        log.reports.clear();
        drag(single, a + QPoint(50, -20), a + QPoint(50, 20));
        // The handle is still usable because erasing part of a line edits the annotation in place.
        // After the next drag the annotation is gone and the handle must not be used any more.
        strokes = inkStrokes(ink);
        QCOMPARE(strokes.size(), 2);
        QVERIFY(!log.reports.contains(qMakePair(int(VyReport::Removed), 1)));

        // Along the whole line: the annotation goes, with a removal report.
        drag(single, a - QPoint(5, 0), a + QPoint(105, 0));
        QCOMPARE(annotCount(view.data()), 1);
        QVERIFY(log.reports.contains(qMakePair(int(VyReport::Removed), 1)));

        // One drag along the whole second line (it goes) and on across the
        // middle of a third (it is cut in two).
        tools->setActiveTool(21);
        drag(single, a + QPoint(0, 100), a + QPoint(100, 100));
        VYPDF_ANNOTDICT third = lastAnnot(view.data());
        tools->setActiveTool(22);
        log.reports.clear();
        // The path follows the second line, which runs from 0 to 30 at height 60, then turns down
        // and crosses the third at x = 50, height 100. Removing the second annotation moves the
        // third from index 1 to 0 in the middle of the gesture, and the cut must still hit the
        // right one.
        dragAlong(single, {a + QPoint(-5, 60), a + QPoint(35, 60), a + QPoint(50, 80), a + QPoint(50, 120)});
        QCOMPARE(annotCount(view.data()), 1);
        QCOMPARE(lastAnnot(view.data()), third);
        QCOMPARE(inkStrokes(third).size(), 2);
        QVERIFY(log.reports.contains(qMakePair(int(VyReport::Removed), 1)));
    }

    // The pen's step is measured in widget pixels: a drag of 100 pixels in
    // moves of one writes the press point and one point per 3 pixels, at
    // any zoom (the way through PDF space must not make 3 pixels a little
    // less than 3).
    void penStepInWidgetPixels_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::newRow("100 %") << 1.0;
        QTest::newRow("137 %") << 1.37;
        QTest::newRow("73 %") << 0.73;
        QTest::newRow("333 %") << 3.33;
    }
    void penStepInWidgetPixels()
    {
        QFETCH(double, zoom);
        QScopedPointer<VyPDFDocumentView> view(makeView());
        VyPDFDocumentSingleView *single = view->currentSingleView();
        single->setViewConstraint(0);
        single->setZoom(zoom);
        vyToolManager(view.data())->setActiveTool(21);
        const QPoint a = vyWidgetPoint(single, QPointF(20, 150));
        // Both directions are drawn, since x and y are converted separately. Starting 5 pixels
        // away from the common point keeps the two lines from touching.
        for (const QPoint &step : {QPoint(1, 0), QPoint(0, 1)}) {
            const int before = annotCount(view.data());
            drag(single, a + step * 5, a + step * 105);
            QCOMPARE(annotCount(view.data()), before + 1);
            const QVector<QVector<QPointF>> strokes = inkStrokes(lastAnnot(view.data()));
            QCOMPARE(strokes.size(), 1);
            QCOMPARE(strokes.first().size(), 34);
        }
    }

    // While another thread holds the engine (a page being recorded), the pen
    // and the eraser go on without waiting and write their work once the
    // engine is free: the result is that of an unhindered gesture.
    void inkGoesOnWhileEngineBusy()
    {
        QScopedPointer<VyPDFDocumentView> view(makeView());
        VyPDFDocumentSingleView *single = view->currentSingleView();
        VyPDFToolManager *tools = vyToolManager(view.data());
        const QPoint a = vyWidgetPoint(single, QPointF(30, 150));
        // Runs a gesture whose press and moves fall entirely within the time another thread holds
        // the engine lock. Nothing in that stretch may ask the engine from this thread, so the
        // annotations are read only after the lambda returns.
        const auto busyDrag = [&](const QPoint &from, const QPoint &to) {
            std::promise<void> held;
            std::promise<void> free;
            bool timedOut = false;
            std::thread holder([&, done = free.get_future()] {
                VyPDFEngineLocker lock;
                held.set_value();
                // The limit turns a deadlock into a failure: if a move did wait for the engine,
                // the holder would give up after 10 seconds, release the lock and record the
                // timeout.
                timedOut = done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout;
            });
            // Waits until the other thread really has the lock. Without this the press could
            // arrive first and the test would pass without testing anything.
            held.get_future().wait();
            send(single, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
            moveAlong(single, {from, to});
            free.set_value();
            // Joining first makes it correct to read timedOut, which the other thread writes. It
            // also has to come before the check, because a failing check returns from the lambda
            // and destroying a thread that is still joinable ends the program.
            holder.join();
            QVERIFY2(!timedOut, "the moves waited for the engine");
            send(single, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        };
        tools->setActiveTool(21);
        busyDrag(a, a + QPoint(100, 0));
        QCOMPARE(annotCount(view.data()), 1);
        VYPDF_ANNOTDICT ink = lastAnnot(view.data());
        QCOMPARE(inkStrokes(ink).size(), 1);
        QVERIFY2(qAbs(inkStrokes(ink).first().size() - 34) <= 1,
                 qPrintable(QString::number(inkStrokes(ink).first().size())));
        tools->setActiveTool(22);
        busyDrag(a + QPoint(50, -20), a + QPoint(50, 20));
        QCOMPARE(inkStrokes(ink).size(), 2);
    }

    // With control the larger scale wins: 260 / 200 is 1.3 and 200 / 100 is 2, so the rectangle
    // doubles to 400 x 200. With shift the smaller side wins, so 260 x 200 becomes 200 x 200.
    void squareGripConstraints_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QRectF>("expected");
        // A 200 x 100 rectangle, corner grip 4 (x1, y1) dragged to (260, 200)
        // against the anchor (0, 0).
        QTest::newRow("free") << 0 << QRectF(0, 0, 260, 200);
        QTest::newRow("ctrl keeps 2:1") << int(Qt::ControlModifier) << QRectF(0, 0, 400, 200);
        QTest::newRow("shift square") << int(Qt::ShiftModifier) << QRectF(0, 0, 200, 200);
    }
    void squareGripConstraints()
    {
        QFETCH(int, modifiers);
        QFETCH(QRectF, expected);
        const QRectF r = VyPDFCommentSquareEllipseInteractable::dragRectangle(
                QRectF(0, 0, 200, 100), 4, QPointF(260, 200), QPointF(0, 0), QPointF(200, 100),
                Qt::KeyboardModifiers(modifiers));
        QCOMPARE(r, expected);
    }

    void movesShiftTheGeometry()
    {
        QScopedPointer<VyPDFDocumentView> view(makeView());
        VyPDFDocumentSingleView *single = view->currentSingleView();
        VyPDFToolManager *tools = vyToolManager(view.data());
        tools->setActiveTool(21);
        const QPoint a = vyWidgetPoint(single, QPointF(30, 150));
        drag(single, a, a + QPoint(40, 10));
        VYPDF_ANNOTDICT ink = lastAnnot(view.data());
        const QVector<QVector<QPointF>> before = inkStrokes(ink);
        // Works on the interactable directly, without the manager or the mouse. The order is
        // prepareMove, beginMove, endMove, and the offset given to endMove is in page units, so
        // each point must shift by exactly (10, -5) whatever the zoom.
        VyPDFCommentInkInteractable move(view.data(), ink, 0);
        move.prepareMove(single, QPointF());
        move.beginMove(single, QPointF());
        move.endMove(single, QPointF(10, -5), QPointF());
        const QVector<QVector<QPointF>> after = inkStrokes(ink);
        QCOMPARE(after.size(), before.size());
        // A small distance is allowed because the engine stores the coordinates in single
        // precision.
        for (int i = 0; i < before.first().size(); ++i)
            QVERIFY(QLineF(before.first()[i] + QPointF(10, -5), after.first()[i]).length() < 1e-3);

        tools->setActiveTool(25);
        drag(single, vyWidgetPoint(single, QPointF(20, 250)), vyWidgetPoint(single, QPointF(80, 220)));
        VYPDF_ANNOTDICT square = lastAnnot(view.data());
        FS_RECTF r0, r1;
        {
            VyPDFEngineLocker lock;
            VyPDFAnnotDict_GetRect(square, &r0);
        }
        VyPDFCommentSquareEllipseInteractable shape(view.data(), square, 0);
        QCOMPARE(shape.handles().size(), 8);
        shape.prepareMove(single, QPointF());
        shape.beginMove(single, QPointF());
        shape.endMove(single, QPointF(5, 5), QPointF());
        VyPDFEngineLocker lock;
        VyPDFAnnotDict_GetRect(square, &r1);
        const QRectF was = QRectF(QPointF(r0.left, r0.bottom), QPointF(r0.right, r0.top)).normalized();
        const QRectF now = QRectF(QPointF(r1.left, r1.bottom), QPointF(r1.right, r1.top)).normalized();
        QVERIFY(QLineF(was.topLeft() + QPointF(5, 5), now.topLeft()).length() < 1e-3);
        // Together with the corner check this separates a move from a resize: the corner shifts by
        // (5, 5) while the width stays.
        QVERIFY(std::abs(was.width() - now.width()) < 1e-3);
    }

    void linkGripsAndMoves()
    {
        QScopedPointer<VyPDFDocumentView> view(vyMakeInteractionView(m_linkPath, &m_root));
        VyPDFDocumentSingleView *single = view->currentSingleView();
        VYPDF_ANNOTDICT annot = lastAnnot(view.data());
        VyPDFLinkInteractable link(view.data(), annot, 0);
        // Each of the two areas has 11 handles, which makes 22, and the second area's begin at
        // index 11. Four of them exist but are hidden, so code that walks the list has to look at
        // the visible flag.
        QCOMPARE(link.handles().size(), 22);
        int visible = 0;
        for (const VyPDFInteractableHandle &h : link.handles())
            visible += h.visible ? 1 : 0;
        QCOMPARE(visible, 18);
        QCOMPARE(link.handles()[0].position, QPointF(10, 60));
        // Handle 4 of the second area is its bottom right corner, (110, 10) in the file.
        QCOMPARE(link.handles()[11 + 4].position, QPointF(110, 10));

        link.prepareMove(single, QPointF());
        link.beginMove(single, QPointF());
        link.endMove(single, QPointF(5, 5), QPointF());
        VyPDFEngineLocker lock;
        FS_RECTF r;
        QVERIFY(VyPDFAnnotDict_GetRect(annot, &r));
        QCOMPARE(QRectF(QPointF(r.left, r.bottom), QPointF(r.right, r.top)), QRectF(15, 15, 100, 50));
        FS_QUADPOINTSF q;
        // The rectangle and the corner points are stored separately and must move together. The
        // last corner of the second area goes from (110, 10) to (115, 15).
        QVERIFY(VyPDFAnnotDict_GetQuadPoints(annot, 1, &q));
        QCOMPARE(QPointF(q.x4, q.y4), QPointF(115, 15));
    }

    void linkToolDrawsAndSelects()
    {
        QScopedPointer<VyPDFDocumentView> view(makeView());
        VyPDFDocumentSingleView *single = view->currentSingleView();
        VyPDFToolManager *tools = vyToolManager(view.data());
        tools->setActiveTool(34);
        drag(single, vyWidgetPoint(single, QPointF(20, 200)), vyWidgetPoint(single, QPointF(90, 150)));
        QCOMPARE(annotCount(view.data()), 1);
        // A finished link leads to the editing hand, tool 1, whereas comments go back to the plain
        // hand, tool 0.
        QCOMPARE(tools->activeToolId(), 1);
        VyPDFEngineLocker lock;
        VYPDF_ANNOTDICT link = lastAnnot(view.data());
        QCOMPARE(VyPDFAnnotDict_GetSubtype(link), FPDF_ANNOT_LINK);
        FS_RECTF r;
        QVERIFY(VyPDFAnnotDict_GetRect(link, &r));
        QVERIFY(r.top > r.bottom); // stored normalised: the larger y is the top
        FS_QUADPOINTSF q;
        QVERIFY(VyPDFAnnotDict_GetQuadPoints(link, 0, &q));
        // The drag ran downwards, yet the first corner must be above the third and the second to
        // the right of the first, the same order as in the generated link file.
        QVERIFY(q.y1 > q.y3 && q.x2 > q.x1);
        QVERIFY(qobject_cast<VyPDFLinkInteractable *>(vyInteractionManager(view.data())->primary().data()));
    }

    void measureTexts()
    {
        // Fixes the unit to centimetres before anything is computed, so the expected texts do not
        // depend on an earlier setting.
        vyAppSettings()->setValue(QStringLiteral("measure/unit"), 1);
        VyPDFMeasureTool tool(nullptr, 0);
        QCOMPARE(tool.id(), 4);
        // 72 points are one inch, so the length is 2.54 cm. The third point equals the first,
        // which leaves no height and no area. Fractions are written with a decimal comma and four
        // digits, whole values without any.
        VyPDFMeasureResults r = tool.computeResults(QPointF(0, 0), QPointF(72, 0), QPointF(0, 0));
        QCOMPARE(r.lengthText(), QStringLiteral("2,5400 cm"));
        QCOMPARE(r.heightText(), QStringLiteral("0 cm"));
        QCOMPARE(r.areaText(), QStringLiteral("0 cm²"));
        r = tool.computeResults(QPointF(0, 0), QPointF(72 / 2.54, 0), QPointF(0, 0));
        QCOMPARE(r.lengthText(), QStringLiteral("1 cm"));
        // The scale reads 1 cm on the page as 2 km, so 2.54 cm becomes 5.08 km.
        tool.setScaleFromUnit(1);
        tool.setScaleFromValue(1);
        tool.setScaleToUnit(0);
        tool.setScaleToValue(2);
        tool.setScaleConversionActive(true);
        r = tool.computeResults(QPointF(0, 0), QPointF(72, 0), QPointF(0, 0));
        QCOMPARE(r.lengthText(), QStringLiteral("5,0800 km"));
        // A scale from zero cannot be divided by. The result is marked by a negative length and
        // empty texts, which callers have to tell apart from a real length of 0.
        tool.setScaleFromValue(0);
        r = tool.computeResults(QPointF(0, 0), QPointF(72, 0), QPointF(0, 0));
        QVERIFY(r.lengthText().isEmpty() && r.areaText().isEmpty());
        QVERIFY(r.length < 0);
        // A right triangle's angles.
        tool.setScaleConversionActive(false);
        // The right angle is at the third point, (0, 30), and both legs are 30 long, so the other
        // two angles are 45 degrees.
        r = tool.computeResults(QPointF(0, 0), QPointF(30, 30), QPointF(0, 30));
        QCOMPARE(r.angle1Text(), QStringLiteral("45 °"));
    }

    void measureClicksPublishResults()
    {
        QScopedPointer<VyPDFDocumentView> view(makeView());
        VyPDFDocumentSingleView *single = view->currentSingleView();
        vyToolManager(view.data())->setActiveTool(4);
        auto *tool = qobject_cast<VyPDFMeasureTool *>(vyToolManager(view.data())->activeTool());
        QVERIFY(tool);
        QSignalSpy results(tool, &VyPDFMeasureTool::sMeasureResultsChanged);
        QTest::mouseClick(single, Qt::LeftButton, {}, vyWidgetPoint(single, QPointF(20, 100)));
        QTest::mouseClick(single, Qt::LeftButton, {}, vyWidgetPoint(single, QPointF(120, 100)));
        // Paints at once instead of waiting for the event loop, so the results are up to date when
        // they are checked.
        single->repaint();
        QVERIFY(!results.isEmpty());
        QVERIFY(tool->results().length > 0);
        // The third click starts the next measurement; the results stay
        // until it spans something.
        const double length = tool->results().length;
        QTest::mouseClick(single, Qt::LeftButton, {}, vyWidgetPoint(single, QPointF(50, 50)));
        single->repaint();
        QCOMPARE(tool->results().length, length);
        QTest::mouseMove(single, vyWidgetPoint(single, QPointF(50, 122)));
        single->repaint();
        // From y = 50 to 122 is 72 points, or 2.54 in the centimetres that measureTexts stored
        // earlier in the run. The tolerance covers the rounding of page points to whole widget
        // pixels.
        QVERIFY(qAbs(tool->results().length - 2.54) < 0.1);
    }
};

// Supplies main with an application object, which the widgets need. The moc include after it is
// required because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TstVyPDFCommentTools)
#include "tst_vypdfcommenttools.moc"
