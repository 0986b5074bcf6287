// Editing forms on the page: the field tools draw fields with synthetic
// pointer events through the single view, the field interactable moves,
// resizes and deletes them under the Hand (Editor) tool, and the saved
// file is checked by the peers (qpdf, mutool, pdftoppm).

#include "VyInteractionTestUtil.h"
#include "VyTestReportReceiver.h"

#include "VyPDFAcroFormFieldInteractable.h"
#include "VyPDFAcroFormFieldTool.h"
#include "VyPDFInteractionManager.h"
#include "VyPDFProperties.h"
#include "VyPDFToolManager.h"

#include "VyPDFAcroFormFieldHelper.h"
#include "VyInkBounds.h"
#include "VyPeerProgram.h"
#include "VyTestPdfWriter.h"

#include <fpdf_formfill.h>
#include <vypdf_field.h>

#include <QMenu>
#include <QTemporaryDir>

namespace {

// Gives the widget's Rect in PDF page space, where y grows upwards, so top() of the result is the
// lower edge: a Rect of 100 100 200 150 becomes QRectF(100, 100, 100, 50). It takes the engine
// lock itself, and the tests call it outside their own lock scopes. A widget whose Rect cannot be
// read gives a null rectangle.
QRectF rectOf(VYPDF_ANNOTDICT widget)
{
    VyPDFEngineLocker lock;
    FS_RECTF r;
    if (!VyPDFField_GetRect(widget, &r))
        return QRectF();
    return QRectF(QPointF(r.left, r.bottom), QPointF(r.right, r.top)).normalized();
}

// Lists the widgets from the document again on each call, so a call after an edit shows what was
// added or deleted. An entry taken before a deletion must not be used after it.
QList<VyPDFAcroFormWidgetEntry> widgetsOf(VyPDFDocumentView *view)
{
    QList<VyPDFAcroFormWidgetEntry> list;
    VyPDFAcroFormFieldHelper::listWidgets(view->pdfDocument()->handle(), view->pdfDocument()->pageCount(), list);
    return list;
}

// Compares the four edges, not position and size, so a rectangle that is shifted or stretched by
// more than the tolerance on one side fails. The small default leaves room for the float
// coordinates of FS_RECTF.
bool near(const QRectF &a, const QRectF &b, double tolerance = 1e-3)
{
    return qAbs(a.left() - b.left()) <= tolerance && qAbs(a.right() - b.right()) <= tolerance
           && qAbs(a.top() - b.top()) <= tolerance && qAbs(a.bottom() - b.bottom()) <= tolerance;
}

// For failure messages: the four edges in the order left, lower y, right, upper y. QRectF(50, 270,
// 100, 30) prints as 50,270 - 150,300.
QString describe(const QRectF &r)
{
    return QStringLiteral("%1,%2 - %3,%4").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom());
}

// Runs the action of that text in the next context menu.
void answerNextMenu(const QString &text)
{
    // Has to be queued before the menu opens. The zero timer fires as soon as an event loop runs,
    // which is the menu's own loop while it is shown. The text is captured by value because this
    // function has returned by then.
    QTimer::singleShot(0, [text]() {
        // With no popup open the answer is dropped, so a test that expects no menu can queue one
        // as well.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions())
            if (a->text() == text) {
                // The menu is closed before the action runs, so the action's handler does not work
                // underneath an open popup.
                menu->close();
                a->trigger();
                return;
            }
        // No action has that text: the menu is closed all the same, or the test would wait in the
        // menu's loop for good.
        menu->close();
    });
}

} // namespace

// The test files are written once, and each test opens one of them in a Fixture of its own. A test
// acts through pointer or key events, or calls the interactable directly, and then compares two
// independent results: the widgets listed from the engine and the reports the view sent.
class TstVyPDFFormEdit : public QObject
{
    Q_OBJECT

private:
    // Holds the generated files and the saved copies; the directory is removed with its content
    // when the test object goes.
    QTemporaryDir m_dir;
    QString m_blank; // one empty 400 x 400 page
    QString m_rotated; // one page with /Rotate 90
    QString m_xfa; // an AcroForm with an XFA entry
    QString m_form; // a text field 100 x 50 at (100, 100) and a second page
    // One command manager is handed to each view. As a member it outlives the views, which live in
    // Fixture objects local to the tests.
    VyCommandManager m_root;

    // The view is owned here; single, tools and manager are borrowed from it and end with it.
    // Members are destroyed in reverse order, so owner and log go before the view they are
    // attached to. Keep the view first.
    struct Fixture
    {
        QScopedPointer<VyPDFDocumentView> view;
        VyPDFDocumentSingleView *single = nullptr;
        VyPDFToolManager *tools = nullptr;
        VyPDFInteractionManager *manager = nullptr;
        VyReportLog log;
        QObject owner;
    };

    // Fills the fixture from the file at path. The log is attached last, so reports sent while the
    // view is being built are not in it and a test can count from its own first action.
    void open(Fixture &f, const QString &path)
    {
        f.view.reset(vyMakeInteractionView(path, &m_root));
        f.single = f.view->currentSingleView();
        f.tools = vyToolManager(f.view.data());
        f.manager = vyInteractionManager(f.view.data());
        QVERIFY(f.single && f.tools && f.manager);
        f.log.attach(f.view.data(), &f.owner);
    }

    // Selects the field under the point with the Hand (Editor) tool.
    VyPDFAcroFormFieldInteractable *select(Fixture &f, const QPointF &pdf)
    {
        // The tool has to be active before the click, because under tool 0 a click selects no
        // field.
        f.tools->setActiveTool(1);
        vyClickOnPage(f.single, pdf);
        // Null when the click selected nothing or something other than a form field, which the
        // callers check. The pointer is not owning: tests that go on to move or delete the field
        // hold the manager's shared pointer beside it.
        return qobject_cast<VyPDFAcroFormFieldInteractable *>(f.manager->primary().data());
    }

    // Drags the grip with the given id of the selected interactable to a point in PDF page
    // coordinates. The grip's present position is looked up first, so this also works after the
    // field was moved or resized.
    void dragGrip(Fixture &f, int grip, const QPointF &to, Qt::KeyboardModifiers mods)
    {
        // Holding the shared pointer keeps the interactable alive through the drag, even if the
        // selection changes on the way.
        VyPDFInteractablePtr keep = f.manager->primary();
        QVERIFY(keep);
        QPointF from;
        // Matched by id and not by place in the list. An id that is not there would leave the
        // start at (0, 0), the page corner.
        for (const VyPDFInteractableHandle &h : keep->handles())
            if (h.id == grip)
                from = h.position;
        vyDragOnPage(f.single, from, to, mods);
    }

private slots:
    // Runs once before the tests. They open these files and save under other names, so each test
    // and data row starts from the same content.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        vyInteractionTestInit();
        VyTestPdfPage page;
        page.mediaBox = QRectF(0, 0, 400, 400);
        {
            VyTestPdfWriter pdf;
            pdf.addPage(page);
            m_blank = m_dir.filePath(QStringLiteral("blank.pdf"));
            QVERIFY(pdf.write(m_blank));
        }
        {
            VyTestPdfWriter pdf;
            // A copy is turned, since the unrotated page is used again for the files below.
            VyTestPdfPage rotated = page;
            rotated.rotate = 90;
            pdf.addPage(rotated);
            m_rotated = m_dir.filePath(QStringLiteral("rotated.pdf"));
            QVERIFY(pdf.write(m_rotated));
        }
        {
            VyTestPdfWriter pdf;
            pdf.addPage(page);
            // The stream goes in first because the catalog entry needs its object number. Fields
            // is empty, so the XFA entry is what sets this form apart from a plain one.
            const int xfa = pdf.addStream("<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"/>");
            pdf.setCatalogEntries("/AcroForm << /Fields [] /XFA " + VyTestPdfWriter::ref(xfa) + " >>");
            m_xfa = m_dir.filePath(QStringLiteral("xfa.pdf"));
            QVERIFY(pdf.write(m_xfa));
        }
        {
            VyTestPdfWriter pdf;
            // The second page has the same size but no field. The context menu test uses it to try
            // the same coordinates on the wrong page.
            const int first = pdf.addPage(page);
            pdf.addPage(page);
            // The widget is added to the page and also listed in the AcroForm Fields below. Its
            // Rect has its centre at (150, 125), the point where the tests click to select it.
            const int field =
                    pdf.addAnnotation(first, "/Subtype /Widget /FT /Tx /T (name) /Rect [100 100 200 150] /F 4 /P %P0%");
            pdf.setCatalogEntries("/AcroForm << /Fields [" + VyTestPdfWriter::ref(field) + "] >>");
            m_form = m_dir.filePath(QStringLiteral("form.pdf"));
            QVERIFY(pdf.write(m_form));
        }
    }

    // ---- The field tools -------------------------------------------------------

    void toolDrawsItsKind_data()
    {
        // Pairs each tool id with the field type it must create. The ids 37 to 42 are consecutive,
        // and peersReadWhatWasDrawn loops over the same range in this order.
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("type");
        QTest::newRow("push button") << 37 << int(VyPDFFieldType_PushButton);
        QTest::newRow("check box") << 38 << int(VyPDFFieldType_CheckBox);
        QTest::newRow("radio button") << 39 << int(VyPDFFieldType_RadioButton);
        QTest::newRow("list box") << 40 << int(VyPDFFieldType_ListBox);
        QTest::newRow("combo box") << 41 << int(VyPDFFieldType_ComboBox);
        QTest::newRow("text field") << 42 << int(VyPDFFieldType_TextField);
    }

    // Draws one field per tool with a drag down and to the right. From (50, 300) to (150, 270) the
    // start is the upper left corner, so the stored Rect must be turned round to begin at (50,
    // 270), 100 wide and 30 high.
    void toolDrawsItsKind()
    {
        QFETCH(int, tool);
        QFETCH(int, type);
        Fixture f;
        open(f, m_blank);
        f.tools->setActiveTool(tool);
        QVERIFY(qobject_cast<VyPDFAcroFormFieldTool *>(f.tools->activeTool()));
        vyDragOnPage(f.single, QPointF(50, 300), QPointF(150, 270));
        const QList<VyPDFAcroFormWidgetEntry> widgets = widgetsOf(f.view.data());
        QCOMPARE(widgets.size(), 1);
        {
            // The lock ends with this block, before rectOf takes it for itself.
            VyPDFEngineLocker lock;
            QCOMPARE(VyPDFField_GetType(widgets.first().widget), type);
        }
        QVERIFY2(near(rectOf(widgets.first().widget), QRectF(50, 270, 100, 30)),
                 qPrintable(describe(rectOf(widgets.first().widget))));
        // The Hand (Editor) tool took over with the new field selected; the
        // addition came before the selection.
        QCOMPARE(f.tools->activeToolId(), 1);
        auto *selected = qobject_cast<VyPDFAcroFormFieldInteractable *>(f.manager->primary().data());
        QVERIFY(selected);
        // Compares the dictionary pointers, so the selection has to be the very widget that was
        // drawn and not just a field of that type.
        QCOMPARE(selected->widget(), widgets.first().widget);
        // value() gives a default pair when the log is too short, so a missing report fails the
        // comparison instead of running past the end of the list.
        QCOMPARE(f.log.reports.value(0), qMakePair(int(VyReport::Added), 1));
        QCOMPARE(f.log.reports.value(1), qMakePair(int(VyReport::Select), 1));
        QVERIFY(f.view->pdfDocument()->isModified());
    }

    // Each row is one drag of the text field tool, with the rectangle and field rotation it must
    // lead to. Points and expected rectangles are in unrotated PDF page coordinates, also for the
    // rotated page.
    void toolShapesTheRectangle_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QRectF>("expected"); // null: no field
        QTest::addColumn<int>("rotation");
        // The drag is 80 wide and 20 high. The shorter side counts, measured from the start point
        // downwards, which gives (100, 180) to (120, 200).
        QTest::newRow("shift makes a square")
                << "blank" << QPointF(100, 200) << QPointF(180, 180) << true << QRectF(100, 180, 20, 20) << 0;
        // The page ends at x = 400, so the drag to 450 is cut there and 50 of the 100 points
        // remain.
        QTest::newRow("past the right edge")
                << "blank" << QPointF(350, 100) << QPointF(450, 150) << false << QRectF(350, 100, 50, 50) << 0;
        QTest::newRow("click") << "blank" << QPointF(100, 100) << QPointF(100, 100) << false << QRectF() << 0;
        QTest::newRow("under 1 pt high") << "blank" << QPointF(100, 100) << QPointF(180, 100.5) << false << QRectF()
                                         << 0;
        // The rectangle is the one dragged, 60 by 40, and the turn of the page shows up as a field
        // rotation of 90.
        QTest::newRow("rotated page") << "rotated" << QPointF(100, 100) << QPointF(160, 140) << false
                                      << QRectF(100, 100, 60, 40) << 90;
        QTest::newRow("XFA form") << "xfa" << QPointF(100, 100) << QPointF(160, 140) << false << QRectF() << 0;
    }

    // Covers both outcomes of a drag: a field with the expected Rect, or no field, with the tool
    // left active and ready for another try.
    void toolShapesTheRectangle()
    {
        QFETCH(QString, file);
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(bool, shift);
        QFETCH(QRectF, expected);
        QFETCH(int, rotation);
        Fixture f;
        // A name other than blank or rotated opens the XFA file, so a row for a new file needs a
        // case of its own here.
        open(f, file == "blank" ? m_blank : file == "rotated" ? m_rotated : m_xfa);
        f.tools->setActiveTool(42);
        vyDragOnPage(f.single, from, to, shift ? Qt::ShiftModifier : Qt::NoModifier);
        const QList<VyPDFAcroFormWidgetEntry> widgets = widgetsOf(f.view.data());
        if (expected.isNull()) {
            QVERIFY(widgets.isEmpty());
            // Nothing made: the tool stays, nothing was reported.
            QCOMPARE(f.tools->activeToolId(), 42);
            QVERIFY(f.log.reports.isEmpty());
            // The press may have begun a rectangle; after the release it must be dropped, or later
            // pointer moves would go on drawing it. The active id was checked just above, so the
            // cast finds the field tool.
            QVERIFY(!qobject_cast<VyPDFAcroFormFieldTool *>(f.tools->activeTool())->isDrawing());
            return;
        }
        QCOMPARE(widgets.size(), 1);
        QVERIFY2(near(rectOf(widgets.first().widget), expected), qPrintable(describe(rectOf(widgets.first().widget))));
        // Taken only after the calls to rectOf. Being declared last, it is released before the
        // fixture destroys the view.
        VyPDFEngineLocker lock;
        QCOMPARE(VyPDFField_GetRotation(widgets.first().widget), rotation);
    }

    // Builds the record with neither document nor view, a null widget and page index -1. The
    // accessors must hand these values back without reaching for a widget.
    void propertiesRecordOfTheWholeForm()
    {
        VyPDFAcroFormFieldProperties form(nullptr, 3, nullptr, nullptr, -1, false, true);
        QCOMPARE(form.type(), 3);
        QVERIFY(!form.widget());
        QCOMPARE(form.pageIndex(), -1);
        QVERIFY(form.isFieldNode());
        QVERIFY(!form.isGroupedCheckWidget());
    }

    // ---- The field interactable ------------------------------------------------

    void gripsResize_data()
    {
        // The grips run round the field from 0 at (100, 100): 1 is the middle of the bottom edge
        // at (150, 100), 3 the middle of the right edge, 4 the corner at (200, 150). With Shift,
        // 160 by 70 from grip 0 becomes 70 by 70. With Ctrl, grip 1 pulled to y = 80 makes the
        // height 70, so the width is 140, from 80 to 220.
        QTest::addColumn<int>("grip");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QRectF>("expected");
        // Shift on grip 4: the larger displacement from grip 0 is cut down.
        QTest::newRow("shift, corner") << 4 << QPointF(260, 170) << int(Qt::ShiftModifier) << QRectF(100, 100, 70, 70);
        // Ctrl on grip 1 keeps 2:1 around the x where grip 1 started.
        QTest::newRow("ctrl, bottom edge")
                << 1 << QPointF(150, 80) << int(Qt::ControlModifier) << QRectF(80, 80, 140, 70);
        // An edge grip follows one axis: x = 250 makes the field 150 wide, and the y of 140 has no
        // effect.
        QTest::newRow("right edge alone") << 3 << QPointF(250, 140) << int(Qt::NoModifier) << QRectF(100, 100, 150, 50);
        // A grip dragged onto its anchor gives no area: the Rect stays.
        QTest::newRow("onto the anchor") << 3 << QPointF(100, 125) << int(Qt::NoModifier) << QRectF(100, 100, 100, 50);
    }

    // Selects the field, drags one grip and compares the written Rect, the report and the new grip
    // positions with the row.
    void gripsResize()
    {
        QFETCH(int, grip);
        QFETCH(QPointF, to);
        QFETCH(int, modifiers);
        QFETCH(QRectF, expected);
        Fixture f;
        open(f, m_form);
        VyPDFAcroFormFieldInteractable *field = select(f, QPointF(150, 125));
        QVERIFY(field);
        QCOMPARE(field->handles().size(), 8);
        // Drops the selection report, so that what the log holds later comes from the drag.
        f.log.reports.clear();
        dragGrip(f, grip, to, Qt::KeyboardModifiers(modifiers));
        QVERIFY2(near(rectOf(field->widget()), expected), qPrintable(describe(rectOf(field->widget()))));
        // The rectangle shown during the drag must be gone after the release, also when nothing
        // was written.
        QVERIFY(field->pendingRect().isNull());
        // A change report only for a written Rect; the grips follow the Rect.
        const bool written = expected != QRectF(100, 100, 100, 50);
        // A Changed report is wanted exactly when the row expects a Rect other than the original
        // one, so the drag onto the anchor must stay silent.
        QCOMPARE(f.log.reports.contains(qMakePair(int(VyReport::Changed), 1)), written);
        // Grips 0 and 4 are opposite corners, so the two positions span the whole Rect.
        QVERIFY(near(QRectF(field->handles().at(0).position, field->handles().at(4).position), expected));
    }

    void moveShiftsTheRect()
    {
        Fixture f;
        open(f, m_form);
        VyPDFAcroFormFieldInteractable *field = select(f, QPointF(150, 125));
        QVERIFY(field);
        VyPDFInteractablePtr keep = f.manager->primary();
        // Starts inside the field and away from its grips, so it moves the field and does not
        // resize it. The 5 points in x and y take the corner from (100, 100) to (105, 105).
        vyDragOnPage(f.single, QPointF(130, 120), QPointF(135, 125));
        QVERIFY2(near(rectOf(field->widget()), QRectF(105, 105, 100, 50)),
                 qPrintable(describe(rectOf(field->widget()))));
        // Confined to its page: dragged far left it stops at the edge.
        vyDragOnPage(f.single, QPointF(130, 120), QPointF(-200, 120));
        // The drag of 330 points to the left would put the left edge at -225. It stops at 0 with
        // the width kept, and y stays at the 105 of the first move. Half a point of tolerance is
        // allowed here.
        QVERIFY2(near(rectOf(field->widget()), QRectF(0, 105, 100, 50), 0.5),
                 qPrintable(describe(rectOf(field->widget()))));
    }

    // Under tool 0 the field must not react to hovering or clicking. The events are sent one by
    // one, so that the hover state can be checked between the move and the press.
    void toolZeroOffersNoField()
    {
        Fixture f;
        open(f, m_form);
        f.tools->setActiveTool(0);
        const QPointF at = vyWidgetPointF(f.single, QPointF(150, 125));
        vySendMouse(f.single, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        QVERIFY(!f.manager->hovered());
        vySendMouse(f.single, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        vySendMouse(f.single, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        QVERIFY(!f.manager->primary());
        // Built by hand and unknown to the manager, to ask the interactable itself. It turns down
        // false and accepts true although tool 0 is still active.
        VyPDFAcroFormFieldInteractable field(f.view.data(), widgetsOf(f.view.data()).first().widget, 0);
        QVERIFY(!field.isAvailableForTool(false));
        QVERIFY(field.isAvailableForTool(true));
    }

    // The same field gets the Delete key twice: in state 2 it must leave the key alone, in state 1
    // it must delete its widget.
    void deleteOnlyThePrimary()
    {
        Fixture f;
        open(f, m_form);
        VyPDFAcroFormFieldInteractable *field = select(f, QPointF(150, 125));
        QVERIFY(field);
        VyPDFInteractablePtr keep = f.manager->primary();
        field->setState(2, QVariant());
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        // A new Qt event counts as accepted. The flag is cleared so that the check afterwards
        // shows what the handler did.
        del.setAccepted(false);
        // Called directly, so the answer is the interactable's own and the manager cannot filter
        // the key first.
        field->keyPressEvent(f.single, &del, true);
        QVERIFY(!del.isAccepted());
        QCOMPARE(widgetsOf(f.view.data()).size(), 1);
        field->setState(1, QVariant());
        f.log.reports.clear();
        // This time the key goes through the view, the way a user's key press would.
        QTest::keyClick(f.single, Qt::Key_Delete);
        QVERIFY(widgetsOf(f.view.data()).isEmpty());
        QCOMPARE(f.log.reports.value(0), qMakePair(int(VyReport::Removed), 1));
        QVERIFY(!f.manager->primary());
        // The saved file has no field left.
        const QString saved = m_dir.filePath(QStringLiteral("deleted.pdf"));
        QCOMPARE(f.view->pdfDocument()->saveAs(saved, 0, nullptr, true, false, 4), 0);
        // The saved copy is checked only if qpdfFormFields delivers a list; the checks on the open
        // document do not depend on qpdf.
        QList<VyQpdfField> fields;
        if (qpdfFormFields(saved, fields))
            QVERIFY(fields.isEmpty());
    }

    // The third row has the coordinates of the field but the other page, so comparing the point
    // alone is not enough: the page has to match as well.
    void contextMenuOnlyOnTheField_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("opens");
        QTest::newRow("on the field") << QPointF(150, 125) << 0 << true;
        QTest::newRow("outside it") << QPointF(300, 300) << 0 << false;
        QTest::newRow("same spot, other page") << QPointF(150, 125) << 1 << false;
    }

    // The field is selected on the first page, and a right button release is then handed straight
    // to it. The interactable has to decide by itself whether the point is its own.
    void contextMenuOnlyOnTheField()
    {
        QFETCH(QPointF, at);
        QFETCH(int, page);
        QFETCH(bool, opens);
        Fixture f;
        open(f, m_form);
        VyPDFAcroFormFieldInteractable *field = select(f, QPointF(150, 125));
        QVERIFY(field);
        VyPDFInteractablePtr keep = f.manager->primary();
        // "Remove" from the menu, when one opens.
        answerNextMenu(QStringLiteral("Remove"));
        const QPointF pos = vyWidgetPointF(f.single, at, page);
        QMouseEvent release(QEvent::MouseButtonRelease, pos, f.single->mapToGlobal(pos.toPoint()), Qt::RightButton,
                            Qt::NoButton, Qt::NoModifier);
        // Cleared for the same reason as with the key event: acceptance must come from the
        // handler.
        release.setAccepted(false);
        field->mouseReleaseEvent(f.single, &release, true);
        QCOMPARE(release.isAccepted(), opens);
        // The queued answer chooses Remove, so the widget is gone exactly when a menu opened.
        QCOMPARE(widgetsOf(f.view.data()).isEmpty(), opens);
        // When no menu opened, the queued answer is still waiting. It runs out here, where it
        // finds no popup, and cannot answer a menu of a later test.
        QCoreApplication::processEvents();
    }

    // Choosing Properties must tell the fields panel which widget is meant and leave the document
    // as it is. A receiver in the panel's place notes the widget.
    void propertiesSendsASelectionReport()
    {
        Fixture f;
        open(f, m_form);
        VyPDFAcroFormFieldInteractable *field = select(f, QPointF(150, 125));
        QVERIFY(field);
        VyPDFInteractablePtr keep = f.manager->primary();
        VYPDF_ANNOTDICT widget = field->widget();
        // Written by the receiver below through a reference. The receiver is set after select(),
        // so the report of that click cannot fill it.
        VYPDF_ANNOTDICT reported = nullptr;
        VyTestReportReceivers receivers;
        f.view->setReportReceiver(
                VyPDFDocumentView::ReportReceiver::FormFieldsPanel, receivers.receiver([&reported](VyReport *r) {
                    // An empty entity list gives a null pointer here, and the cast gives null for
                    // another kind of entity. The check of the pointer below covers both.
                    auto *e = dynamic_cast<VyFPDFVyAcroFormFieldReportEntity *>(r->entities().value(0));
                    if (r->type() == VyReport::Select && r->source().kind == 0 && e)
                        reported = e->widget();
                }),
                &f.owner);
        answerNextMenu(QStringLiteral("Properties"));
        // Opened directly, so the position need not lie on the field. The queued answer has to
        // arrive before this call returns, as the result is compared on the next line.
        field->showContextMenu(f.single, f.single->mapToGlobal(QPoint(10, 10)));
        QCOMPARE(reported, widget);
        QCOMPARE(widgetsOf(f.view.data()).size(), 1);
        // The receiver refers to a local variable, so it is taken off the view before that
        // variable goes out of scope.
        f.view->setReportReceiver(VyPDFDocumentView::ReportReceiver::FormFieldsPanel, nullptr);
    }

    void crafedRectsGetNoGrips_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::newRow("no Rect") << QByteArray("/Subtype /Widget /FT /Tx /T (a)");
        QTest::newRow("names in Rect") << QByteArray("/Subtype /Widget /FT /Tx /T (a) /Rect [/a /b /c /d]");
        QTest::newRow("short Rect") << QByteArray("/Subtype /Widget /FT /Tx /T (a) /Rect [1 2]");
    }

    // A widget without a usable Rect must still be listed, but it offers nothing to grab and a
    // move of it has no effect. The file is written anew for each row.
    void crafedRectsGetNoGrips()
    {
        QFETCH(QByteArray, entries);
        VyTestPdfWriter pdf;
        VyTestPdfPage page;
        page.mediaBox = QRectF(0, 0, 400, 400);
        const int first = pdf.addPage(page);
        const int field = pdf.addAnnotation(first, entries);
        pdf.setCatalogEntries("/AcroForm << /Fields [" + VyTestPdfWriter::ref(field) + "] >>");
        const QString path = m_dir.filePath(QStringLiteral("crafted.pdf"));
        QVERIFY(pdf.write(path));
        Fixture f;
        open(f, path);
        const QList<VyPDFAcroFormWidgetEntry> widgets = widgetsOf(f.view.data());
        QCOMPARE(widgets.size(), 1);
        // Built directly, because a field without an area offers no point to click on.
        VyPDFAcroFormFieldInteractable interactable(f.view.data(), widgets.first().widget, 0);
        QVERIFY(interactable.handles().isEmpty());
        QVERIFY(interactable.boundingRect().isNull());
        // There is no rectangle to shift, so ending a move must not produce a Changed report.
        interactable.endMove(f.single, QPointF(10, 10), QPointF(0, 0));
        QVERIFY(f.log.reports.isEmpty());
    }

    // ---- The peers ---------------------------------------------------------------

    void peersReadWhatWasDrawn();
};

// Draws six fields, edits three of them, saves once, and from there on uses only the saved file:
// qpdf checks its structure and rectangles, the renderings are compared, and mutool fills in
// values that are read back. The later stages depend on the edits being finished before the save.
void TstVyPDFFormEdit::peersReadWhatWasDrawn()
{
    Fixture f;
    open(f, m_blank);
    // One field of each kind in a column, then the text field moved and the
    // push button resized.
    QList<VYPDF_ANNOTDICT> made;
    for (int tool = 37; tool <= 42; ++tool) {
        // The top edges are 340, 285, 230, 175, 120 and 65. Each field is 40 high, which leaves 15
        // points between neighbours.
        const double y = 340 - (tool - 37) * 55;
        // Set again for each field, since a finished drawing hands over to the Hand (Editor) tool.
        f.tools->setActiveTool(tool);
        vyDragOnPage(f.single, QPointF(40, y), QPointF(160, y - 40));
        const QList<VyPDFAcroFormWidgetEntry> widgets = widgetsOf(f.view.data());
        QCOMPARE(widgets.size(), made.size() + 1);
        // The place in this list is the tool id less 37: the push button is first, the combo box
        // is at 4 and the text field is last. This relies on a new widget coming last in the
        // listing.
        made << widgets.last().widget;
    }
    // The text field spans y from 25 to 65, so this is its centre. The push button below is hit at
    // the middle of 300 to 340.
    VyPDFAcroFormFieldInteractable *text = select(f, QPointF(100, 45));
    QVERIFY(text && text->widget() == made.last());
    // 200 points to the right: the left edge goes from 40 to 240.
    vyDragOnPage(f.single, QPointF(100, 45), QPointF(300, 45));
    VyPDFAcroFormFieldInteractable *button = select(f, QPointF(100, 320));
    QVERIFY(button && button->widget() == made.first());
    // The corner opposite (40, 300) goes from (160, 340) to (220, 360), which makes the button 180
    // by 60.
    dragGrip(f, 4, QPointF(220, 360), Qt::NoModifier);
    QList<QRectF> rects;
    for (VYPDF_ANNOTDICT w : made)
        rects << rectOf(w);
    QVERIFY(near(rects.last(), QRectF(240, 25, 120, 40)));
    QVERIFY(near(rects.first(), QRectF(40, 300, 180, 60)));
    // The combo box offers two items (its entries are edited in the fields
    // panel; here through the helpers).
    VyPDFAcroFormFieldHelper::setChoiceEntries(made.at(4),
                                               {VyPDFChoiceEntry(false, false, QStringLiteral("one"), QString()),
                                                VyPDFChoiceEntry(false, false, QStringLiteral("two"), QString())},
                                               true, false, false);
    // The entries were set on the dictionary, past the view, so the refresh is asked for by hand
    // before the file is saved.
    vyRefreshFieldAfterEdit(f.view.data(), made.at(4));
    const QString saved = m_dir.filePath(QStringLiteral("six.pdf"));
    QCOMPARE(f.view->pdfDocument()->saveAs(saved, 0, nullptr, true, false, 4), 0);

    // The edits above are tested on any machine. Without qpdf the rest is skipped, the comparison
    // of renderings included.
    if (QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
        QSKIP("qpdf is not installed");
    QByteArray report;
    QVERIFY2(qpdfCheckClean(saved, &report), report.constData());
    QList<VyQpdfField> fields;
    QVERIFY(qpdfFormFields(saved, fields));
    QCOMPARE(fields.size(), 6);
    // Looks for each rectangle anywhere in qpdf's list, so the order of that list does not matter.
    for (const QRectF &r : rects)
        QVERIFY2(
                std::any_of(fields.begin(), fields.end(), [&r](const VyQpdfField &l) { return near(l.rect, r, 0.01); }),
                qPrintable(describe(r)));

    // Each field drawn in the same place by us, MuPDF and poppler at 72 dpi.
    QImage ours(400, 400, QImage::Format_RGB32);
    {
        // Opened from the saved file, so our picture shows what was written and not the state of
        // the open view.
        VyPDFDocument reopened(saved, QString(), nullptr);
        QSharedPointer<VyPDFPage> page = reopened.page(0, true).toStrongRef();
        QVERIFY(page);
        VyPDFEngineLocker lock;
        // PDFium draws over what the buffer holds, and a new QImage is not initialised.
        ours.fill(Qt::white);
        FPDF_PAGE handle = FPDF_LoadPage(reopened.handle(), 0);
        // Draws straight into the memory of the QImage, which therefore has to outlive the bitmap;
        // destroying the bitmap does not free it. One pixel stands for one point, as in the
        // pictures made at 72 dpi.
        FPDF_BITMAP bmp = FPDFBitmap_CreateEx(400, 400, FPDFBitmap_BGRx, ours.bits(), ours.bytesPerLine());
        // The page has no content of its own, so the ink to be compared comes from the
        // annotations, which need FPDF_ANNOT to be drawn.
        FPDF_RenderPageBitmap(bmp, handle, 0, 0, 400, 400, 0, FPDF_ANNOT);
        FPDFBitmap_Destroy(bmp);
        FPDF_ClosePage(handle);
    }
    const QString mutoolPng = m_dir.filePath(QStringLiteral("mutool.png"));
    // Without an extension, because pdftoppm adds .png by itself.
    const QString popplerBase = m_dir.filePath(QStringLiteral("poppler"));
    runPeer(QStringLiteral("mutool"), {"draw", "-q", "-r", "72", "-o", mutoolPng, saved});
    runPeer(QStringLiteral("pdftoppm"), {"-r", "72", "-png", "-singlefile", saved, popplerBase});
    for (const QString &png : {mutoolPng, popplerBase + ".png"}) {
        // A program that is not installed leaves no file, the image is null, and this renderer is
        // passed over.
        const QImage theirs = QImage(png).convertToFormat(QImage::Format_RGB32);
        if (theirs.isNull())
            continue;
        QCOMPARE(theirs.size(), ours.size());
        for (const QRectF &r : rects) {
            // Turns PDF coordinates, with y upwards, into image rows counted from the top. The
            // text field from 25 to 65 lies in rows 335 to 375.
            const QRect area = QRectF(r.left(), 400 - r.bottom(), r.width(), r.height()).toAlignedRect();
            const QRect a = inkBounds(ours, area), b = inkBounds(theirs, area);
            QVERIFY2(!a.isEmpty() && !b.isEmpty(), qPrintable(QStringLiteral("%1: %2, ours %3, theirs %4")
                                                                      .arg(png, describe(r))
                                                                      .arg(a.isEmpty() ? "empty" : "inked")
                                                                      .arg(b.isEmpty() ? "empty" : "inked")));
            // The largest difference among the four edges of the ink. Two pixels are allowed,
            // since renderers do not smooth edges alike.
            const int off = qMax(qMax(qAbs(a.left() - b.left()), qAbs(a.right() - b.right())),
                                 qMax(qAbs(a.top() - b.top()), qAbs(a.bottom() - b.bottom())));
            QVERIFY2(off <= 2, qPrintable(png + ": " + describe(r)));
        }
    }

    // MuPDF fills the text field, checks the box and picks a combo item; our
    // API reads the values back.
    if (QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty())
        return;
    const QString script = m_dir.filePath(QStringLiteral("fill.js"));
    const QString filled = m_dir.filePath(QStringLiteral("filled.pdf"));
    QFile js(script);
    QVERIFY(js.open(QIODevice::WriteOnly));
    js.write("var doc = new PDFDocument(scriptArgs[0]);\n"
             "var widgets = doc.loadPage(0).getWidgets();\n"
             "for (var i = 0; i < widgets.length; ++i) {\n"
             "  var w = widgets[i], t = w.getFieldType();\n"
             "  if (t == 'text') w.setTextValue('filled by mutool');\n"
             "  else if (t == 'checkbox') w.toggle();\n"
             "  else if (t == 'combobox') w.setChoiceValue('two');\n"
             "  w.update();\n"
             "}\n"
             "doc.save(scriptArgs[1]);\n");
    // Closing writes the buffered script to disk before mutool reads it.
    js.close();
    const VyPeerRun run = runPeer(QStringLiteral("mutool"), {"run", script, saved, filled});
    QVERIFY2(run.exitCode == 0, (run.errors + run.output + QByteArray::number(run.exitCode)).constData());
    VyPDFDocument back(filled, QString(), nullptr);
    QVERIFY(back.handle());
    QList<VyPDFAcroFormWidgetEntry> widgets;
    VyPDFAcroFormFieldHelper::listWidgets(back.handle(), 1, widgets);
    QCOMPARE(widgets.size(), 6);
    // Keyed by field type, which works because there is exactly one field of each type.
    QMap<int, QString> values;
    bool checked = false, picked = false;
    {
        VyPDFEngineLocker lock;
        for (const VyPDFAcroFormWidgetEntry &w : widgets) {
            values.insert(VyPDFField_GetType(w.widget), VyPDFAcroFormFieldHelper::value(w.widget));
            // The box counts as checked when the field's selected widget is this very widget.
            if (VyPDFField_GetType(w.widget) == VyPDFFieldType_CheckBox)
                checked = VyPDFField_GetSelectedWidget(w.widget) == w.widget;
            // Index 1 is the second of the two entries set above, the item two that the script
            // chose.
            if (VyPDFField_GetType(w.widget) == VyPDFFieldType_ComboBox)
                picked = VyPDFField_IsOptionSelected(w.widget, 1, VyPDFField_IsSelectionFromValue(w.widget));
        }
    }
    QCOMPARE(values.value(VyPDFFieldType_TextField), QStringLiteral("filled by mutool"));
    QVERIFY(checked);
    QVERIFY(picked);
}

// The moc include below has to stay after the class, as a Q_OBJECT class declared in a .cpp file
// needs its meta code in the same unit.
QTEST_MAIN(TstVyPDFFormEdit)
#include "tst_vypdfformedit.moc"
