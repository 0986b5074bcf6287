/*
 * Drives document views through keys, wheel events, commands and direct calls, and checks the
 * page, scroll position, zoom, rotation and command states that result. A second group does the
 * same for the magnifier, both as a bare view and inside its window. Tests of zooming and turning
 * map a widget point to page coordinates beforehand and back afterwards, to prove that the same
 * spot stays in place. View changes are announced from the event loop, so tests of the history and
 * of notifications turn it before they look. The history tests also replace the clock, so no test
 * has to wait for real time.
 */
#include "VyPDFDocumentScrollView.h"
#include "VyPDFMagnifyWindow.h"
#include "VyPDFViewEnv.h"
#include "VyViewTestUtil.h"

#include "VyCommand.h"
#include "VyCommandId.h"
#include "VySettings.h"

#include "VyInputWidgets.h"
#include "VyPDFLibrary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWheelEvent>

namespace {

// A command that the view does not own counts as not checked, so a test can ask for any id without
// a null check.
bool commandChecked(VyPDFDocumentSingleView *view, int id)
{
    VyCommand *command = view->commandManager()->ownCommand(id);
    return command && command->isChecked();
}

// As with commandChecked, a command that is not there counts as disabled.
bool commandEnabled(VyPDFDocumentSingleView *view, int id)
{
    VyCommand *command = view->commandManager()->ownCommand(id);
    return command && command->isEnabled();
}

// Angles are in eighths of a degree, so 120 is one notch of a common wheel; a negative angleY
// scrolls down. The event is sent and not posted, so its effect can be checked on the next line.
void wheel(QWidget *widget, const QPoint &pos, int angleY, Qt::KeyboardModifiers modifiers,
           Qt::MouseButtons buttons = Qt::NoButton, int angleX = 0)
{
    QWheelEvent event(QPointF(pos), QPointF(widget->mapToGlobal(pos)), QPoint(), QPoint(angleX, angleY), buttons,
                      modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

// What the history timer does when it fires: only while a change waits.
void fireHistoryTimer(VyPDFDocumentSingleView *view)
{
    // Called by hand so that the tests need not wait for the real timer. Without a pending change
    // the timeout is skipped, as the running timer would not fire then.
    if (view->isHistoryRecordingPending())
        view->onViewHistoryAddTimerTimeout();
}

} // namespace

// Each slot builds its own view, so zoom, history and page never carry over from one test to the
// next. Only the temporary directory and the root command manager are shared.
class TstVyViewNavigation : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    VyCommandManager m_root;

    // The caller owns the view and puts it in a QScopedPointer. Ten pages, counted 0 to 9, leave
    // room to turn in both directions, and the small window makes zoomed pages larger than the
    // viewport.
    VyPDFDocumentView *makeView(int pages = 10, QSize size = QSize(420, 320))
    {
        return vyViewMakeView(vyViewTestPdf(m_dir, pages), &m_root, size);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(vyStartViewTest());
        // Qt has to know a custom type by name before a queued connection or a QSignalSpy can
        // carry it.
        qRegisterMetaType<VyPDFViewChangeCauses>("VyPDFViewChangeCauses");
    }

    // --- scrolling and paging -------------------------------------------

    void keysTurnPagesAtTheEdges()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        // Mode 0 shows single pages and constraint 0 leaves the zoom free, so the zoom of 2 set
        // below stays as it is.
        view->setViewMode(0);
        view->setViewConstraint(0);
        view->zoomBy(1, 2.0, nullptr, false);
        const double gap = vySettingInt(QStringLiteral("view/page_gap"));
        const double vh = view->viewportSize().height();
        view->gotoPage(2, 3, true, true, true);
        QCOMPARE(view->actualPageNr(), 3);
        const QRectF page3 = view->pageLayout().pageSlots[3].rect;
        // Guards the setup: only a page taller than the viewport has a top and a bottom position
        // that differ, and the paging checks tell the two apart.
        QVERIFY(page3.height() + 2 * gap > vh); // taller than the viewport
        // The target is far beyond the page and gets clamped to the lowest position, where the
        // bottom edge of the page sits one gap above the bottom of the viewport.
        view->scrollTo(QPointF(view->scrollPosition().x(), 1e9));
        QCOMPARE(view->scrollPosition().y(), page3.bottom() + gap - vh);

        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->actualPageNr(), 4);
        const QRectF page4 = view->pageLayout().pageSlots[4].rect;
        // Going forward shows the top of the next page, one gap below the upper edge of the
        // viewport.
        QCOMPARE(view->scrollPosition().y(), page4.top() - gap);

        QTest::keyClick(view, Qt::Key_Up);
        QCOMPARE(view->actualPageNr(), 3);
        // Going back lands at the bottom of the previous page and not at its top, so reading
        // upwards continues without a jump.
        QCOMPARE(view->scrollPosition().y(), page3.bottom() + gap - vh);

        // With a modifier the keys are left to others.
        QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(view->actualPageNr(), 3);
        QTest::keyClick(view, Qt::Key_Right);
        QCOMPARE(view->actualPageNr(), 4);

        // On the first page Up has nowhere to go and must leave both page and position alone.
        view->gotoPage(0, -1, true, true, true);
        const QPointF top = view->scrollPosition();
        QTest::keyClick(view, Qt::Key_Up);
        QCOMPARE(view->actualPageNr(), 0);
        QCOMPARE(view->scrollPosition(), top);
        view->gotoPage(2, 99, true, true, true);
        // A page number beyond the end is clamped: 99 becomes 9, the last of ten pages.
        QCOMPARE(view->actualPageNr(), 9);
    }

    void coverRowGivesWayToTheNextRow()
    {
        // The window is wide enough for two pages next to each other at zoom 1.
        QScopedPointer<VyPDFDocumentView> docView(makeView(10, QSize(900, 320)));
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        view->setViewMode(4);
        view->setViewConstraint(0);
        view->zoomBy(1, 1.0, nullptr, false);
        view->gotoPage(0, -1, true, true, true);
        // Scrolls in steps of one wheel notch until the current page changes. The limit of 40
        // steps, 3000 pixels in all, ends the loop should the page never change. The first page
        // after 0 has to be 1, so the second row must not be reported by its right-hand page.
        for (int i = 0; i < 40 && view->actualPageNr() == 0; ++i)
            view->scrollBy(QPointF(0, 75), true);
        QCOMPARE(view->actualPageNr(), 1);
    }

    void zoomToARectangle()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        view->setViewMode(1);
        view->setViewConstraint(1);
        view->scrollTo(QPointF(0, 400));
        const double before = view->zoom();
        const QSize vp = view->viewportSize();
        // The rectangle is half the viewport in both directions and has the same proportions, so
        // filling the viewport with it doubles the zoom exactly and leaves no margin to centre.
        const QRectF rect(vp.width() / 4.0, vp.height() / 4.0, vp.width() / 2.0, vp.height() / 2.0);
        int page = -1;
        // Remembers in page points what lies under the rectangle's corner. mapPoint also stores
        // the page it hit, which the way back needs.
        const QPointF corner = view->mapPoint(rect.topLeft(), WidgetPx, PagePt, &page, true);
        view->zoomToRect(rect);
        QCOMPARE(view->zoom(), 2 * before);
        // The page was fitted before. An explicit zoom has to release that constraint, or the next
        // layout would undo it.
        QCOMPARE(view->zoomConstraint(), 0);
        const QPointF shown = view->mapPoint(corner, PagePt, WidgetPx, &page);
        // The corner must now be at the origin of the widget. Half a pixel is allowed because
        // scroll positions can be rounded.
        QVERIFY2(qAbs(shown.x()) < 0.5 && qAbs(shown.y()) < 0.5,
                 qPrintable(QStringLiteral("%1,%2").arg(shown.x()).arg(shown.y())));
    }

    void wheelScrollsAndZooms()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        vyViewFloatAt100(view);
        view->scrollTo(QPointF(0, 200));
        const QPointF before = view->scrollPosition();
        wheel(view, QPoint(100, 100), -120, Qt::NoModifier);
        // One notch scrolls 75 pixels.
        QCOMPARE(view->scrollPosition().y() - before.y(), 75.0);
        // A held button leaves the wheel alone.
        wheel(view, QPoint(100, 100), -120, Qt::NoModifier, Qt::LeftButton);
        // Still 75 from the start, so the second event added nothing.
        QCOMPARE(view->scrollPosition().y() - before.y(), 75.0);
        // Shift turns the vertical wheel sideways.
        view->zoomBy(1, 3.0, nullptr, false);
        // At zoom 3 the page is wider than the viewport. Without that there would be no room to
        // scroll sideways, and the x position could not change.
        view->scrollTo(QPointF(100, 200));
        const QPointF sideways = view->scrollPosition();
        wheel(view, QPoint(100, 100), -120, Qt::ShiftModifier);
        QCOMPARE(view->scrollPosition() - sideways, QPointF(75, 0));
        view->zoomBy(1, 1.0, nullptr, false);

        // Starts from a fitted width, so the wheel zoom below has a constraint to release and a
        // checked command to clear.
        view->setViewConstraint(2);
        QVERIFY(commandChecked(view, 100501));
        const double zoomBefore = view->zoom();
        const QPoint pointer(150, 120);
        int page = -1;
        // The page point under the pointer is taken before zooming, since it has to be under the
        // pointer again afterwards.
        const QPointF pagePoint = view->mapPoint(QPointF(pointer), WidgetPx, PagePt, &page, true);
        QVERIFY(page >= 0);
        wheel(view, pointer, 120, Qt::ControlModifier);
        QVERIFY(view->zoom() > zoomBefore);
        QCOMPARE(view->zoomConstraint(), 0);
        // These are the commands of the three constraints. With a free zoom none of them may stay
        // checked.
        for (int id : {100500, 100501, 100502})
            QVERIFY(!commandChecked(view, id));
        const QPointF back = view->mapPoint(pagePoint, PagePt, WidgetPx, &page);
        QVERIFY(qAbs(back.x() - pointer.x()) < 0.5 && qAbs(back.y() - pointer.y()) < 0.5);
        // A purely horizontal wheel with Ctrl zooms out.
        const double zoomIn = view->zoom();
        // The vertical angle is 0 and the horizontal one 120, so the zoom direction does not
        // follow the sign of the horizontal angle as it does for the vertical one.
        wheel(view, pointer, 0, Qt::ControlModifier, Qt::NoButton, 120);
        QVERIFY(view->zoom() < zoomIn);
    }

    // The second column selects the kind of zoom: 0 steps out, 1 takes the given value, 2 steps
    // in, 3 goes to 100 %. The value is clamped to 0.01 and 80. A step goes to the next listed
    // zoom on its side, also from a zoom between two entries: from 0.7 it is 0.75 inwards and
    // 0.667 outwards.
    void zoomBySteps_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<int>("how");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("value above the range") << 1.0 << 1 << 500.0 << 80.0;
        QTest::newRow("value below the range") << 1.0 << 1 << 0.0001 << 0.01;
        QTest::newRow("100 %") << 2.0 << 3 << -1.0 << 1.0;
        QTest::newRow("0.5 in") << 0.5 << 2 << -1.0 << 0.667;
        QTest::newRow("0.5 out") << 0.5 << 0 << -1.0 << 0.33;
        QTest::newRow("0.7 in") << 0.7 << 2 << -1.0 << 0.75;
        QTest::newRow("0.7 out") << 0.7 << 0 << -1.0 << 0.667;
        QTest::newRow("unknown how keeps the zoom") << 0.7 << 9 << -1.0 << 0.7;
    }

    // Also checks what follows the zoom: the constraint, the state of the commands and the scale
    // stored for the zoom command.
    void zoomBySteps()
    {
        QFETCH(double, start);
        QFETCH(int, how);
        QFETCH(double, value);
        QFETCH(double, expected);
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        view->setViewConstraint(1);
        // The last argument keeps the constraint when it is true and releases it when false. The
        // release happens even if the zoom itself does not change, as in the row with the unknown
        // kind.
        view->zoomBy(1, start, nullptr, true);
        QCOMPARE(view->zoomConstraint(), 1);
        view->zoomBy(how, value, nullptr, false);
        QCOMPARE(view->zoom(), expected);
        QCOMPARE(view->zoomConstraint(), 0);
        // The 100 % command is checked at exactly that zoom, and zooming in is disabled once the
        // upper limit of 80 is reached.
        QCOMPARE(commandChecked(view, 100403), expected == 1.0);
        QCOMPARE(commandEnabled(view, 100402), expected < 80);
        // The command carries the current zoom in its custom data, so whatever shows it stays in
        // step with the view.
        QCOMPARE(view->commandManager()
                         ->ownCommand(VyCommandId::ScaleViewTo)
                         ->customData()
                         .value(QStringLiteral("scale"))
                         .toDouble(),
                 expected);
    }

    void scaleCommandsReachTheView()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        // Runs a command as a menu or button would. The tests expect 0 as the result of each
        // command that was carried out.
        auto run = [view](int id) { return view->commandManager()->ownCommand(id)->execute(nullptr, nullptr); };
        // execute gets no argument for the scale, so the value has to be in the custom data before
        // the command runs.
        view->commandManager()->ownCommand(VyCommandId::ScaleViewTo)->customData().insert(QStringLiteral("scale"), 1.5);
        QCOMPARE(run(100401), 0);
        QCOMPARE(view->zoom(), 1.5);
        QCOMPARE(run(100502), 0);
        QCOMPARE(view->zoomConstraint(), 3);
        QVERIFY(commandChecked(view, 100502));
        QCOMPARE(run(100003), 0);
        QCOMPARE(view->viewMode(), 3);
        QVERIFY(commandChecked(view, 100003));
        QCOMPARE(run(100101), 0);
        QCOMPARE(view->rotation(), 1);
        // Rotation counts quarter turns from 0 to 3 and wraps around: two turns back from 1 go
        // over 0 to 3.
        QCOMPARE(run(100100), 0);
        QCOMPARE(run(100100), 0);
        QCOMPARE(view->rotation(), 3);
        QCOMPARE(run(100104), 0);
        QCOMPARE(view->rotation(), 2);
    }

    // Constraint 1 fits the complete page, 2 the width and 3 the height.
    void constraintsFitThePage_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("constraint");
        QTest::newRow("single page, complete page") << 0 << 1;
        QTest::newRow("single page, width") << 0 << 2;
        QTest::newRow("floating, height") << 1 << 3;
    }

    void constraintsFitThePage()
    {
        QFETCH(int, mode);
        QFETCH(int, constraint);
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        view->setViewMode(mode);
        view->setViewConstraint(0);
        // Starts far too small, so the fit has to change the zoom for the checks to pass.
        view->zoomBy(1, 0.1, nullptr, false);
        view->setViewConstraint(constraint);
        const double g = vySettingInt(QStringLiteral("view/page_gap"));
        const QRectF page = view->pageLayout().pageSlots[view->actualPageNr()].rect;
        const QSize vp = view->viewportSize();
        // A fitted side is the viewport less one gap at either end. For the complete page only the
        // tighter side touches, and which one that is depends on the proportions of page and
        // viewport, so either may match.
        if (constraint == 2)
            QVERIFY(qAbs(page.width() - (vp.width() - 2 * g)) < 0.01);
        else if (constraint == 3)
            QVERIFY(qAbs(page.height() - (vp.height() - 2 * g)) < 0.01);
        else
            QVERIFY(qAbs(page.height() - (vp.height() - 2 * g)) < 0.01
                    || qAbs(page.width() - (vp.width() - 2 * g)) < 0.01);
    }

    void alternatingRefitsAreCut()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        view->setViewMode(1);
        view->setViewConstraint(2);
        // Refits that keep being undone (as a scroll bar coming and going
        // would) alternate between two zooms; the tenth record stops it.
        int refits = 0;
        for (int i = 0; i < 10; ++i) {
            // Sets 0.7 and 0.5 in turn and keeps the constraint, so each applyZoomConstraint finds
            // a zoom to correct.
            view->zoomBy(1, i % 2 ? 0.5 : 0.7, nullptr, true);
            const double before = view->zoom();
            view->applyZoomConstraint(false);
            if (view->zoom() != before)
                ++refits;
        }
        // Nine calls refit. The tenth leaves the zoom alone and empties the list of recent zooms,
        // so later refits start afresh, while the width constraint itself stays set.
        QCOMPARE(refits, 9);
        QVERIFY(view->recentZooms().isEmpty());
        QCOMPARE(view->zoomConstraint(), 2);
    }

    void viewModeAndRotationKeepTheCentre()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        view->setViewMode(0);
        view->setViewConstraint(0);
        // A large zoom and the scroll below put the centre on a spot that a plain jump to the page
        // would not give, so the test can tell whether the position was kept.
        view->zoomBy(1, 3.0, nullptr, false);
        view->gotoPage(2, 4, true, true, true);
        view->scrollBy(QPointF(150, 200), false);
        const QPointF centre(view->viewportSize().width() * 0.5, view->viewportSize().height() * 0.5);
        int page = -1;
        const QPointF pagePoint = view->mapPoint(centre, WidgetPx, PagePt, &page, true);
        view->setViewMode(1);
        QVERIFY(commandChecked(view, 100001));
        QVERIFY(!commandChecked(view, 100000));
        const QPointF back = view->mapPoint(pagePoint, PagePt, WidgetPx, &page);
        QVERIFY2(qAbs(back.x() - centre.x()) < 0.5 && qAbs(back.y() - centre.y()) < 0.5,
                 qPrintable(QStringLiteral("%1,%2").arg(back.x()).arg(back.y())));

        page = -1;
        // Uses page coordinates that ignore the view's rotation, so the same values describe the
        // same spot before and after the turn.
        const QPointF norm = view->mapPoint(centre, WidgetPx, UnrotatedPageNorm, &page, true);
        view->rotateView(false);
        QCOMPARE(view->rotation(), 1);
        const QPointF rotatedBack = view->mapPoint(norm, UnrotatedPageNorm, WidgetPx, &page);
        QVERIFY(qAbs(rotatedBack.x() - centre.x()) < 0.5 && qAbs(rotatedBack.y() - centre.y()) < 0.5);
        // false turns forward and true back, so two turns back from 1 end at 3.
        view->rotateView(true);
        view->rotateView(true);
        QCOMPARE(view->rotation(), 3);
    }

    void historyRecordsStillViews()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        qint64 now = 0;
        // The history reads the time from this function, so adding to now stands for waiting. The
        // lambda refers to the local, which outlives the view's use of it in this slot.
        view->setHistoryClock([&now] { return now; });
        view->setViewMode(1);
        view->setViewConstraint(0);
        QCoreApplication::processEvents();
        now += 600;
        fireHistoryTimer(view);
        // Setting up the view may itself leave entries, so the checks count from here.
        const int start = view->viewHistory().size();

        view->scrollTo(QPointF(0, 100));
        QCoreApplication::processEvents(); // the change reaches the history at the end of the turn
        now += 100;
        fireHistoryTimer(view); // not still long enough
        QCOMPARE(view->viewHistory().size(), start);
        // 100 and 500 make 600 ms since the change, which is enough for the view to count as
        // still; 100 alone was not.
        now += 500;
        fireHistoryTimer(view);
        QCOMPARE(view->viewHistory().size(), start + 1);

        view->scrollTo(QPointF(0, 300));
        QCoreApplication::processEvents();
        now += 600;
        fireHistoryTimer(view);
        QCOMPARE(view->viewHistory().size(), start + 2);
        // At the newest entry one can step back but not forward.
        QVERIFY(commandEnabled(view, 100300));
        QVERIFY(!commandEnabled(view, 100301));

        view->stepViewHistory(true);
        QCOMPARE(view->scrollPosition().y(), 100.0);
        // The entry with y = 100 has index start and the one with y = 300 index start + 1, so one
        // step back ends at start.
        QCOMPARE(view->viewHistoryIndex(), start);
        QVERIFY(commandEnabled(view, 100301));
        QCoreApplication::processEvents();
        now += 600;
        fireHistoryTimer(view); // applying records nothing
        QCOMPARE(view->viewHistory().size(), start + 2);

        // A change after stepping back drops the entries ahead.
        view->scrollTo(QPointF(0, 200));
        QCoreApplication::processEvents();
        now += 600;
        fireHistoryTimer(view);
        // The size is unchanged because the entry with y = 300 went and the one with y = 200 came.
        // The two checks below tell this apart from a change that was not recorded.
        QCOMPARE(view->viewHistory().size(), start + 2);
        QCOMPARE(view->viewHistory().last().scrollPosition.y(), 200.0);
        QCOMPARE(view->viewHistory().at(start).scrollPosition.y(), 100.0);

        // A relayout is not recorded; the next change is.
        view->relayoutKeepingCenter();
        QCoreApplication::processEvents();
        now += 600;
        fireHistoryTimer(view);
        QCOMPARE(view->viewHistory().size(), start + 2);
        view->scrollTo(QPointF(0, 250));
        QCoreApplication::processEvents();
        now += 600;
        fireHistoryTimer(view);
        // The entries since the start are now y = 100, 200 and 250.
        QCOMPARE(view->viewHistory().size(), start + 3);
    }

    void historyKeepsAHundredEntries()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentSingleView *view = docView->currentSingleView();
        qint64 now = 0;
        view->setHistoryClock([&now] { return now; });
        view->setViewMode(1);
        view->setViewConstraint(0);
        // Makes 101 entries, each after a still time of 600 ms. The limit is 100, so the oldest
        // with y = 1 drops out, the list runs from 2 to 101 and the current index is 99.
        for (int i = 1; i <= 101; ++i) {
            view->scrollTo(QPointF(0, i));
            QCoreApplication::processEvents();
            now += 600;
            fireHistoryTimer(view);
        }
        QCOMPARE(view->viewHistory().size(), 100);
        QCOMPARE(view->viewHistory().first().scrollPosition.y(), 2.0);
        QCOMPARE(view->viewHistory().last().scrollPosition.y(), 101.0);
        QCOMPARE(view->viewHistoryIndex(), 99);
    }

    // The step is the distance of the labelled marks in the ruler's unit, and the ticks are the
    // subdivisions of one step.
    void rulerTicksPerUnit_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("ticks");
        QTest::newRow("cm") << 1 << 5.0 << 10;
        QTest::newRow("inch") << 3 << 1.0 << 8;
        QTest::newRow("pt") << 4 << 36.0 << 12;
    }

    void rulerTicksPerUnit()
    {
        QFETCH(int, unit);
        QFETCH(double, step);
        QFETCH(int, ticks);
        // Pixels per unit: about 28.35 for a centimetre, 72 for an inch and 1 for a point. A step
        // of 36 points is thus 36 pixels wide, one of 5 cm about 142.
        const double unitPx = unit == 1 ? 72.0 / 2.54 : unit == 3 ? 72.0 : 1.0; // zoom 1, 72 dpi
        double d = 0, px = 0;
        bool half = false;
        QCOMPARE(VyPDFDocumentRulerView::subdivisions(unit), ticks);
        // Only the step in units is compared; the other two results have to be passed in but are
        // not checked.
        VyPDFDocumentRulerView::rulerStep(unitPx, VyPDFDocumentRulerView::subdivisions(unit), &d, &px, &half);
        QCOMPARE(d, step);
    }

    // --- magnifier ---------------------------------------------------------

    void magnifyWindowZoomControls_data()
    {
        // The field accepts a blank before the percent sign and a decimal comma. 9000 % is clamped
        // to a zoom of 80, and a text without a number leaves the starting zoom of 4 and writes it
        // back.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QString>("shown");
        QTest::newRow("percent with blank") << "250 %" << 2.5 << "250%";
        QTest::newRow("decimal comma") << "250,5" << 2.505 << "250,50%";
        QTest::newRow("clamped") << "9000" << 80.0 << "8000%";
        QTest::newRow("not a number keeps the zoom") << "%" << 4.0 << "400%";
    }

    void magnifyWindowZoomControls()
    {
        QFETCH(QString, typed);
        QFETCH(double, zoom);
        QFETCH(QString, shown);
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFMagnifyWindow window(nullptr);
        window.resize(300, 250);
        VyPDFDocumentMagnifyView *view = window.magnifyView();
        // A new magnifier starts at 400 %, and the view, the field and the slider have to agree on
        // it.
        QCOMPARE(view->zoom(), 4.0);
        QCOMPARE(window.zoomComboBox()->lineEdit()->text(), QStringLiteral("400%"));
        QCOMPARE(window.zoomSlider()->value(), 400);
        // The document view comes first, because a focus point given without one is ignored.
        view->setDocumentView(docView.data());
        view->setFocusPoint(QPointF(50, 60), 0, 0, 0);
        QSignalSpy repaint(&window, &VyPDFMagnifyWindow::sRequestDocumentViewRepaint);
        window.zoomComboBox()->lineEdit()->setText(typed);
        // Setting the text by code does not emit editingFinished, so the signal is sent by hand.
        emit window.zoomComboBox()->lineEdit()->editingFinished();
        QCOMPARE(view->zoom(), zoom);
        QCOMPARE(window.zoomComboBox()->lineEdit()->text(), shown);
        // Each input asks for one repaint, also the one that leaves the zoom as it was.
        QCOMPARE(repaint.size(), 1);
    }

    void magnifyWindowSliderButtonsAndLock()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFMagnifyWindow window(nullptr);
        VyPDFDocumentMagnifyView *view = window.magnifyView();
        // Before a focus point nothing changes.
        window.onZoomSliderMoved(150);
        QCOMPARE(view->zoom(), 4.0);
        view->setDocumentView(docView.data());
        view->setFocusPoint(QPointF(50, 60), 0, 0, 0);
        window.onZoomSliderMoved(150);
        // The slider counts in percent, so 150 is a zoom of 1.5.
        QCOMPARE(view->zoom(), 1.5);
        QCOMPARE(window.zoomComboBox()->lineEdit()->text(), QStringLiteral("150%"));
        window.zoomPlusButton()->click();
        // The buttons step by 0.25 here: 1.5 goes to 1.75, then back over 1.5 to 1.25.
        QCOMPARE(view->zoom(), 1.75);
        window.zoomMinusButton()->click();
        window.zoomMinusButton()->click();
        QCOMPARE(view->zoom(), 1.25);
        QCOMPARE(window.zoomSlider()->value(), 125);

        // Delivers the change notices of the zooming above before the spies are set up, so they
        // count only what locking causes.
        QCoreApplication::processEvents();
        QSignalSpy repaint(&window, &VyPDFMagnifyWindow::sRequestDocumentViewRepaint);
        QSignalSpy changed(view, &VyPDFDocumentSingleViewBase::sViewChanged);
        window.findChild<QCheckBox *>(QStringLiteral("lockCheckBox"))->setChecked(true);
        QVERIFY(view->isLocked());
        QCOMPARE(repaint.size(), 1);
        QCoreApplication::processEvents();
        // Locking repaints the document view but is no change of the magnifier's own view.
        QCOMPARE(changed.size(), 0);

        QSignalSpy closed(&window, &VyPDFMagnifyWindow::sClosed);
        // The window is shown first, so that close() acts on an open window.
        window.show();
        window.close();
        QCOMPARE(closed.size(), 1);
    }

    void magnifyViewKeepsTheFocusPoint()
    {
        QScopedPointer<VyPDFDocumentView> docView(makeView());
        VyPDFDocumentMagnifyView view(nullptr, nullptr);
        view.resize(200, 160);
        view.show();
        // Waits until the window is really on screen, so that its size is settled before positions
        // are compared.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Without a document view focus points are ignored.
        view.setFocusPoint(QPointF(10, 10), 0, 0, 0);
        QCOMPARE(view.focusPageNr(), -1);

        view.setDocumentView(docView.data());
        const QPointF point(80, 120);
        view.setFocusPoint(point, 2, 0, 0);
        QCOMPARE(view.focusPageNr(), 2);
        QCOMPARE(view.actualPageNr(), 2);
        // Tells where the focus point lies in the widget now. The page is set anew in each call
        // because mapPoint takes it by pointer.
        auto widgetPos = [&view, point]() {
            int page = 2;
            return view.mapPoint(point, UnrotatedPagePt, WidgetPx, &page);
        };
        // The focus point sits in the middle of the 200 x 160 view.
        QCOMPARE(widgetPos(), QPointF(100, 80));

        // The same point again notifies nothing.
        QCoreApplication::processEvents();
        QSignalSpy changed(&view, &VyPDFDocumentSingleViewBase::sViewChanged);
        QSignalSpy pages(&view, &VyPDFDocumentSingleViewBase::sActualPageNrChanged);
        view.setFocusPoint(point, 2, 0, 0);
        QCoreApplication::processEvents();
        QCOMPARE(changed.size(), 0);

        // Whatever the zoom, stepped, clamped or reset to 100 %, the focus point has to stay in
        // the middle.
        view.zoomBy(2, -1);
        QCOMPARE(view.zoom(), 6.0);
        QCOMPARE(widgetPos(), QPointF(100, 80));
        view.zoomBy(1, 500);
        QCOMPARE(view.zoom(), 80.0);
        view.zoomBy(3, -1);
        QCOMPARE(view.zoom(), 1.0);
        QCOMPARE(widgetPos(), QPointF(100, 80));

        view.resize(300, 100);
        // After resizing, the middle is at 150, 50 and the point has moved there with it.
        QCOMPARE(widgetPos(), QPointF(150, 50));
        QCoreApplication::processEvents();
        QCOMPARE(pages.size(), 0); // following a point records no page change

        // Another rotation of the main view follows with the point.
        view.setFocusPoint(point, 2, 1, 0);
        // The third argument of setFocusPoint is the rotation of the main view. The point is given
        // in unrotated page coordinates, so it stays the same and still lands in the middle.
        QCOMPARE(view.rotation(), 1);
        QCOMPARE(widgetPos(), QPointF(150, 50));
    }
};

QTEST_MAIN(TstVyViewNavigation)
#include "tst_vyviewnavigation.moc"
