// Frameless window and title bar on a real X server (1920x1080 screen).
#include "VyAction.h"
#include "VyCustomTitlebarWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

namespace {

// Positions are global because the windows under test move and resize during a gesture; the local
// position is worked out anew for each event.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, target->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Drags from a global point to another on the widget, through the given
// intermediate points.
void drag(QWidget *target, const QList<QPoint> &globals)
{
    // The list must not be empty. With a single point the loop is skipped and the gesture is a
    // plain click, a press and a release without a move.
    sendMouse(target, QEvent::MouseButtonPress, globals.first(), Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i < globals.size(); ++i)
        sendMouse(target, QEvent::MouseMove, globals.at(i), Qt::NoButton, Qt::LeftButton);
    sendMouse(target, QEvent::MouseButtonRelease, globals.last(), Qt::LeftButton, Qt::NoButton);
}

// Shows the window at the geometry and waits until it is on the screen.
bool showAt(QWidget &window, const QRect &geometry)
{
    // An invalid rectangle, such as a default QRect(), leaves size and place to the window itself.
    if (geometry.isValid())
        window.setGeometry(geometry);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

} // namespace

// The expected positions assume a screen 1920 pixels wide whose available area starts at its top
// left corner, as in the snap position 960 and the full-height top of 0.
class TestWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void centering();
    void tooLargeWindowFitsTheScreen();
    void resizeZones_data();
    void resizeZones();
    void resizeDrag();
    void resizeStretchToFullHeight();
    void noResizeWhenMaximizedOrFixed();
    void hoverCursorResetsOnChild();
    void stateTransitions();
    void maximizeWithRestoreRectangle();
    void minimizeFromFullscreen();
    void snapping_data();
    void snapping();
    void dragMaximizedRestores();
    void titleClickDoesNotSnap();
    void maximizeButtonFlags();
    void closeButtonFlags();
    void closingCanBeRefused();
    void fullscreenTitlebar();
    void toolAreaAndTitle();
    void centralWidgetReplaced();
    void windowMenuOnTitle();
    void modalWindowOverItsOpener();

private:
    // Available area of the primary screen, filled before the first test and only read afterwards.
    QRect m_avail;
};

void TestWindow::initTestCase()
{
    m_avail = QGuiApplication::primaryScreen()->availableGeometry();
    // A skip in initTestCase skips the remaining tests of the class as well, so none of them runs
    // on a small screen.
    if (m_avail.width() < 1000)
        QSKIP("needs the large screen of the test X server");
}

void TestWindow::centering()
{
    // The result is one pixel short of 760 and 370 because QRect::center() rounds down: the centre
    // of this area is (959, 519), and taking off half the window, 200 and 150, gives (759, 369).
    QCOMPARE(centeredTopLeft(QSize(400, 300), QRect(0, 0, 1920, 1040)), QPoint(759, 369));
    VyCustomTitlebarWindow window;
    window.resize(400, 300);
    QVERIFY(showAt(window, QRect()));
    centerOnScreen(&window);
    // The X server applies a move asynchronously, so the position is polled.
    QTRY_COMPARE(window.pos(), centeredTopLeft(QSize(400, 300), m_avail));
}

// A dialog whose content is larger than the screen opens within the
// available area, its content in a scroll area that reaches every part of
// it, and it still closes from its content; one that fits stays as it is.
void TestWindow::tooLargeWindowFitsTheScreen()
{
    for (const bool large : {true, false}) {
        auto *window = newModalToolWindow(nullptr, QStringLiteral("large"));
        // Becomes null when the window is destroyed, which the end of the loop waits for.
        QPointer<VyCustomTitlebarWindow> guard(window);
        auto *content = new QWidget;
        // The minimum size exceeds the available area in both directions, so shrinking the window
        // cannot make the content fit.
        content->setMinimumSize(large ? QSize(m_avail.width() + 300, m_avail.height() + 200) : QSize(300, 200));
        auto *button = new QPushButton(QStringLiteral("Process"), content);
        // Close to the bottom right corner of the content, the part that can only be reached by
        // scrolling when the content is too large.
        button->move(content->minimumWidth() - 100, content->minimumHeight() - 40);
        // The button knows only its content widget; the window to close is looked up from there.
        QObject::connect(button, &QPushButton::clicked, content, [content] { closeHostTitlebarWindow(content); });
        // Findings are stored and checked after the call, since a failing QVERIFY inside the
        // callback would leave only the lambda and not the test.
        bool wasInside = false;
        bool reached = false;
        bool hostFound = false;
        QRect shownAt;
        bool scrolls = false;
        execModalTitlebarWindow(window, content, nullptr, [&] {
            // Applies pending layout changes now, so that the sizes read next are current.
            window->layout()->activate();
            shownAt = window->frameGeometry();
            wasInside = m_avail.contains(shownAt);
            hostFound = hostTitlebarWindow(content) == window;
            QScrollArea *scroll = window->contentScrollArea();
            // The content stays the central widget for callers even when a scroll area lies around
            // it.
            scrolls = scroll != nullptr && window->centralWidget() == content;
            if (scroll)
                scroll->ensureWidgetVisible(button);
            // The button's rectangle in window coordinates must lie wholly inside the window, so
            // being partly cut off counts as not reached.
            const QRect shown(button->mapTo(window, QPoint(0, 0)), button->size());
            reached = window->rect().contains(shown);
            // Queued, so that the click closes the window only after the callback has returned to
            // the event loop.
            QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
        });
        QVERIFY2(wasInside, qPrintable(QStringLiteral("%1,%2 %3x%4")
                                               .arg(shownAt.x())
                                               .arg(shownAt.y())
                                               .arg(shownAt.width())
                                               .arg(shownAt.height())));
        QVERIFY(reached);
        QVERIFY(hostFound);
        // A scroll area appears only when it is needed; content that fits gets none.
        QCOMPARE(scrolls, large);
        QTRY_VERIFY(!guard);
    }
}

// The positions refer to a window of 400 by 300, whose last pixels are 399 and 299. Zone 0 means
// no resizing; 1 to 8 name the corners and edges as the rows show.
void TestWindow::resizeZones_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("zone");
    QTest::addColumn<int>("cursor");
    QTest::newRow("top-left") << QPoint(2, 3) << 1 << int(Qt::SizeFDiagCursor);
    QTest::newRow("left") << QPoint(0, 100) << 2 << int(Qt::SizeHorCursor);
    QTest::newRow("bottom-left") << QPoint(4, 298) << 3 << int(Qt::SizeBDiagCursor);
    // Row 4 still belongs to the top edge, while row 5 in the last data row is already inside, so
    // the band is five pixels deep.
    QTest::newRow("top") << QPoint(200, 4) << 4 << int(Qt::SizeVerCursor);
    QTest::newRow("top-right") << QPoint(397, 0) << 5 << int(Qt::SizeBDiagCursor);
    QTest::newRow("right") << QPoint(399, 100) << 6 << int(Qt::SizeHorCursor);
    QTest::newRow("bottom-right") << QPoint(398, 299) << 7 << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom") << QPoint(200, 296) << 8 << int(Qt::SizeVerCursor);
    QTest::newRow("inside") << QPoint(200, 5) << 0 << int(Qt::ArrowCursor);
}

void TestWindow::resizeZones()
{
    QFETCH(QPoint, pos);
    QFETCH(int, zone);
    QFETCH(int, cursor);
    VyResizeableTitlebarlessWindow window;
    QVERIFY(showAt(window, QRect(100, 100, 400, 300)));
    // No button is held: hovering alone must set the zone and the cursor.
    sendMouse(&window, QEvent::MouseMove, window.mapToGlobal(pos), Qt::NoButton, Qt::NoButton);
    QCOMPARE(window.hoverResizeZone(), zone);
    QCOMPARE(int(window.cursor().shape()), cursor);
}

void TestWindow::resizeDrag()
{
    VyResizeableTitlebarlessWindow window;
    window.setMinimumWidth(120);
    QVERIFY(showAt(window, QRect(100, 100, 400, 300)));
    const QRect start = window.geometry();
    QPoint corner = window.mapToGlobal(QPoint(398, 298));
    // The hover move gives the window its resize zone before the press arrives, in the order a
    // real pointer would.
    sendMouse(&window, QEvent::MouseMove, corner, Qt::NoButton, Qt::NoButton);
    // Offsets count from the press, not from the previous move: +50 followed by +100 makes the
    // window 100 larger, not 150.
    drag(&window, {corner, corner + QPoint(50, 50), corner + QPoint(100, 100)});
    QCOMPARE(window.geometry(), QRect(start.topLeft(), start.size() + QSize(100, 100)));

    // The left edge stops at the minimum width, the right edge stays.
    const QRect before = window.geometry();
    QPoint left = window.mapToGlobal(QPoint(1, 150));
    sendMouse(&window, QEvent::MouseMove, left, Qt::NoButton, Qt::NoButton);
    // The pull of 1000 is more than the 500 pixels the window is wide by now, so the minimum width
    // has to stop it.
    drag(&window, {left, left + QPoint(1000, 0)});
    QCOMPARE(window.width(), 120);
    // When the left edge is held back, x must be worked out from the right edge: with right at 599
    // and width 120, the window starts at 480. Without this the window would be pushed along by
    // the pointer.
    QCOMPARE(window.geometry().right(), before.right());
}

void TestWindow::resizeStretchToFullHeight()
{
    VyResizeableTitlebarlessWindow window;
    QVERIFY(showAt(window, QRect(300, 200, 400, 300)));
    const QPoint top = window.mapToGlobal(QPoint(200, 1));
    sendMouse(&window, QEvent::MouseMove, top, Qt::NoButton, Qt::NoButton);
    // Touching the screen's top row stretches the window to the full available height, and moving
    // back to y 50 in the same drag does not undo that. Left edge and width stay at 300 and 400.
    drag(&window, {top, QPoint(top.x(), 0), QPoint(top.x(), 50)});
    QCOMPARE(window.geometry(), QRect(300, 0, 400, m_avail.height()));
}

void TestWindow::noResizeWhenMaximizedOrFixed()
{
    VyResizeableTitlebarlessWindow window;
    QVERIFY(showAt(window, QRect(100, 100, 400, 300)));
    // A window that cannot be resized cannot be maximized either, so the one flag governs both.
    window.setResizeable(false);
    sendMouse(&window, QEvent::MouseMove, window.mapToGlobal(QPoint(1, 1)), Qt::NoButton, Qt::NoButton);
    QCOMPARE(window.hoverResizeZone(), 0);
    QVERIFY(!window.canMaximize());
    window.showCustomMaximized();
    QCOMPARE(window.customWindowState(), 0); // not allowed: nothing happens
    window.setResizeable(true);
    window.showCustomMaximized();
    QCOMPARE(window.customWindowState(), int(VyWindowMaximized));
    // The same corner gives zone 1 on a normal window; a maximized one has no resize zones.
    sendMouse(&window, QEvent::MouseMove, window.mapToGlobal(QPoint(1, 1)), Qt::NoButton, Qt::NoButton);
    QCOMPARE(window.hoverResizeZone(), 0);
}

void TestWindow::hoverCursorResetsOnChild()
{
    VyResizeableTitlebarlessWindow window;
    auto *child = new QLabel("content");
    window.layout()->addWidget(child);
    QVERIFY(showAt(window, QRect(100, 100, 400, 300)));
    // The real pointer is moved as well as the event sent, so that the pointer's true place agrees
    // with the hover zone.
    QCursor::setPos(window.mapToGlobal(QPoint(2, 2)));
    sendMouse(&window, QEvent::MouseMove, window.mapToGlobal(QPoint(2, 2)), Qt::NoButton, Qt::NoButton);
    QCOMPARE(window.cursor().shape(), Qt::SizeFDiagCursor);
    // No event is sent by hand this time. The pointer is over the child, and the window still has
    // to notice that it left the edge.
    QCursor::setPos(child->mapToGlobal(child->rect().center()));
    QTRY_COMPARE(window.hoverResizeZone(), 0);
    QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
}

void TestWindow::stateTransitions()
{
    VyResizeableTitlebarlessWindow window;
    const QRect normal(200, 150, 500, 400);
    QVERIFY(showAt(window, QRect(normal)));
    // The signal carries the old state and then the new one.
    QSignalSpy spy(&window, &VyResizeableTitlebarlessWindow::sCustomWindowStateChanged);

    window.showCustomMaximized();
    // The numbers add up like flags: 2 is maximized, 4 fullscreen and 1 minimized, so fullscreen
    // entered from maximized is 6.
    QCOMPARE(window.customWindowState(), 2);
    QCOMPARE(window.geometry(), m_avail);
    // A maximized window fills its area, so moving, sizing and maximizing again are unavailable
    // and the menu's default entry becomes Close.
    QVERIFY(!window.systemMenuAction(VyResizeableTitlebarlessWindow::ScMaximize)->isEnabled());
    QVERIFY(!window.systemMenuAction(VyResizeableTitlebarlessWindow::ScSize)->isEnabled());
    QVERIFY(!window.systemMenuAction(VyResizeableTitlebarlessWindow::ScMove)->isEnabled());
    QCOMPARE(window.systemMenu()->defaultAction(), window.systemMenuAction(VyResizeableTitlebarlessWindow::ScClose));

    window.showCustomFullscreen();
    QCOMPARE(window.customWindowState(), 6);
    QCOMPARE(window.geometry(), QGuiApplication::primaryScreen()->geometry());
    // Restoring goes back one step at a time: from 6 to 2, and only then to the normal geometry.
    window.restorePrevious();
    QCOMPARE(window.customWindowState(), 2);
    QCOMPARE(window.geometry(), m_avail);
    window.restorePrevious();
    QCOMPARE(window.customWindowState(), 0);
    QCOMPARE(window.geometry(), normal);
    QVERIFY(!window.systemMenuAction(VyResizeableTitlebarlessWindow::ScRestore)->isEnabled());
    QVERIFY(window.systemMenuAction(VyResizeableTitlebarlessWindow::ScMaximize)->isEnabled());
    // One signal for each change: 0 to 2, 2 to 6, 6 to 2 and 2 to 0. The entry at index 1 is
    // therefore the step into fullscreen.
    QCOMPARE(spy.count(), 4);
    QCOMPARE(spy.at(1).at(0).toInt(), 2);
    QCOMPARE(spy.at(1).at(1).toInt(), 6);

    window.restorePrevious(); // nothing left to restore
    QCOMPARE(spy.count(), 4);

    // The menu's maximize command goes through the same state operation.
    QVERIFY(window.handleSystemCommand(VyResizeableTitlebarlessWindow::ScMaximize));
    QCOMPARE(window.customWindowState(), 2);
    QVERIFY(window.handleSystemCommand(VyResizeableTitlebarlessWindow::ScRestore));
    QCOMPARE(window.customWindowState(), 0);
}

void TestWindow::maximizeWithRestoreRectangle()
{
    VyResizeableTitlebarlessWindow window;
    QVERIFY(showAt(window, QRect(200, 150, 500, 400)));
    const QRect remembered(10, 20, 300, 200);
    // The rectangle passed in replaces the window's current geometry as the one to return to.
    window.showCustomMaximized(remembered);
    window.showCustomMaximized(QRect(0, 0, 50, 50)); // already maximized: geometry only
    window.restorePrevious();
    // Neither the geometry shown at first nor the 50 by 50 rectangle of the second call may come
    // back.
    QCOMPARE(window.geometry(), remembered);
}

void TestWindow::minimizeFromFullscreen()
{
    VyResizeableTitlebarlessWindow window;
    QVERIFY(showAt(window, QRect(200, 150, 500, 400)));
    window.showCustomFullscreen();
    window.showCustomMinimized();
    // Fullscreen is kept alongside minimized, 4 and 1, so that restoring knows where to return.
    QCOMPARE(window.customWindowState(), 5);
    QVERIFY(!window.systemMenuAction(VyResizeableTitlebarlessWindow::ScMinimize)->isEnabled());
    QCOMPARE(window.systemMenu()->defaultAction(), window.systemMenuAction(VyResizeableTitlebarlessWindow::ScRestore));
    // The window system restores it (as from the task bar).
    window.setWindowState(Qt::WindowNoState);
    QTRY_COMPARE(window.customWindowState(), 4);
    QCOMPARE(window.geometry(), QGuiApplication::primaryScreen()->geometry());
}

// 960 is half of the 1920 pixel wide screen and so the left edge of the right half.
void TestWindow::snapping_data()
{
    QTest::addColumn<bool>("left");
    QTest::addColumn<int>("expectedX");
    QTest::newRow("left half") << true << 0;
    QTest::newRow("right half") << false << 960;
}

void TestWindow::snapping()
{
    QFETCH(bool, left);
    QFETCH(int, expectedX);
    // Direct call.
    VyCustomTitlebarWindow direct;
    QVERIFY(showAt(direct, QRect(300, 300, 400, 300)));
    direct.snapToHalf(left);
    QCOMPARE(direct.geometry(),
             QRect(m_avail.left() + expectedX, m_avail.top(), m_avail.width() / 2, m_avail.height()));
    QCOMPARE(direct.x(), expectedX);
    QCOMPARE(direct.width(), 960);
    // Snapping only changes the geometry; the window stays in the normal state.
    QCOMPARE(direct.customWindowState(), 0);

    // Dragging the title to the screen edge.
    VyCustomTitlebarWindow window;
    QVERIFY(showAt(window, QRect(300, 300, 400, 300)));
    QWidget *label = window.titlebar()->titleLabel();
    const QPoint start = label->mapToGlobal(label->rect().center());
    // right() is the last pixel column, 1919 on this screen, so the pointer touches the edge
    // without leaving the area.
    const QPoint edge(left ? m_avail.left() : m_avail.right(), 500);
    // The short first move starts the drag away from any edge; the snap is then caused by the last
    // point alone.
    drag(label, {start, start + QPoint(10, 10), edge});
    QTRY_COMPARE(window.x(), expectedX);
    QCOMPARE(window.width(), 960);
    QCOMPARE(window.height(), m_avail.height());
}

void TestWindow::dragMaximizedRestores()
{
    VyCustomTitlebarWindow window;
    QVERIFY(showAt(window, QRect(300, 300, 400, 300)));
    QWidget *label = window.titlebar()->titleLabel();
    const QPoint start = label->mapToGlobal(label->rect().center());
    // Touching the top of the desktop maximizes; restoring returns to the press place.
    drag(label, {start, QPoint(start.x() + 40, 0)});
    QCOMPARE(window.customWindowState(), int(VyWindowMaximized));
    QCOMPARE(window.geometry(), m_avail);
    window.restorePrevious();
    QCOMPARE(window.geometry(), QRect(300, 300, 400, 300));

    // A drag that starts on a maximized window restores it at the first move.
    window.showCustomMaximized();
    const QPoint grab = label->mapToGlobal(QPoint(label->width() / 2, label->height() / 2));
    // How far across the window the pointer is, as a fraction. It has to be taken while the window
    // is still maximized.
    const double ratioX = double(grab.x() - window.x()) / window.width();
    sendMouse(label, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    sendMouse(label, QEvent::MouseMove, grab + QPoint(5, 100), Qt::NoButton, Qt::LeftButton);
    // Checked before the release, as the first move alone must already restore the window.
    QCOMPARE(window.customWindowState(), 0);
    QCOMPARE(window.size(), QSize(400, 300));
    // Keeps the pointer over the same relative part of the title bar. A grab at 960 in a window
    // 1920 wide gives 0.5, hence 200 pixels into the restored 400, plus the label's own offset.
    const int expectedOffsetX = qRound(400 * ratioX) + label->x();
    // The 5 is the sideways travel of the move, which the window has to follow.
    QCOMPARE(window.x(), grab.x() + 5 - expectedOffsetX);
    sendMouse(label, QEvent::MouseButtonRelease, grab + QPoint(5, 100), Qt::LeftButton, Qt::NoButton);
    // The release is away from the screen edges, so it must not maximize or snap again.
    QCOMPARE(window.customWindowState(), 0);
}

void TestWindow::titleClickDoesNotSnap()
{
    VyCustomTitlebarWindow window;
    QVERIFY(showAt(window, QRect(300, 300, 400, 300)));
    QWidget *label = window.titlebar()->titleLabel();
    const QPoint start = label->mapToGlobal(label->rect().center());
    // This drag leaves a snap behind, which the click further down must not pick up.
    drag(label, {start, QPoint(m_avail.left(), 400)});
    QCOMPARE(window.x(), 0);
    window.setGeometry(300, 300, 400, 300);
    // Worked out again, because the label's place has changed with the window.
    const QPoint again = label->mapToGlobal(label->rect().center());
    drag(label, {again}); // a click alone must not repeat the last snap
    QCOMPARE(window.geometry(), QRect(300, 300, 400, 300));
}

void TestWindow::maximizeButtonFlags()
{
    VyCustomTitlebarWindow window;
    QVERIFY(showAt(window, QRect(300, 300, 400, 300)));
    VyCustomTitlebar *bar = window.titlebar();
    // The buttons are found by object name, so renaming them would give null here and crash the
    // test.
    auto *maxButton = bar->findChild<QPushButton *>("maximizeButton");
    auto *restoreButton = bar->findChild<QPushButton *>("maximizeRestoreButton");
    QVERIFY(maxButton->isVisible());
    // The menu is requested before the flag changes, so the new setting has to reach the actions
    // of an existing menu.
    window.systemMenu();
    bar->setMaximizeButtonVisible(false);
    QVERIFY(!maxButton->isVisible());
    // Both buttons go, since maximize and restore share one place in the title bar.
    QVERIFY(!restoreButton->isVisible());
    QVERIFY(!window.canMaximize());
    QVERIFY(!window.systemMenuAction(VyResizeableTitlebarlessWindow::ScMaximize)->isEnabled());
    QWidget *label = bar->titleLabel();
    // A double click on the title is another way to maximize and has to respect the same flag.
    QTest::mouseDClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
    QCOMPARE(window.customWindowState(), 0);
    QCOMPARE(window.geometry(), QRect(300, 300, 400, 300));
    // The menu command is still answered, and does nothing.
    QVERIFY(window.handleSystemCommand(VyResizeableTitlebarlessWindow::ScMaximize));
    QCOMPARE(window.customWindowState(), 0);

    bar->setMaximizeButtonVisible(true);
    QTest::mouseDClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
    QCOMPARE(window.customWindowState(), int(VyWindowMaximized));
    // The two buttons swap with the state, so just one of them shows at a time.
    QVERIFY(!maxButton->isVisible());
    QVERIFY(restoreButton->isVisible());
    restoreButton->click();
    QCOMPARE(window.customWindowState(), 0);
    maxButton->click();
    QCOMPARE(window.customWindowState(), int(VyWindowMaximized));
}

void TestWindow::closeButtonFlags()
{
    VyCustomTitlebarWindow window;
    QVERIFY(showAt(window, QRect()));
    VyCustomTitlebar *bar = window.titlebar();
    auto *close = bar->findChild<QPushButton *>("closeButton");
    window.systemMenu();
    // Unlike the maximize flag, this one disables the button and leaves it visible.
    bar->setCloseButtonEnabled(false);
    QVERIFY(close->isVisible());
    QVERIFY(!close->isEnabled());
    QVERIFY(!window.systemMenuAction(VyResizeableTitlebarlessWindow::ScClose)->isEnabled());
    // The flag blocks closing from code too: close() returns false when the close event is
    // refused.
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    bar->setCloseButtonEnabled(true);
    QVERIFY(close->isEnabled());
    QVERIFY(window.systemMenuAction(VyResizeableTitlebarlessWindow::ScClose)->isEnabled());
    close->click();
    QVERIFY(!window.isVisible());
}

void TestWindow::closingCanBeRefused()
{
    VyCustomTitlebarWindow window;
    QVERIFY(showAt(window, QRect()));
    bool refuse = true;
    int asked = 0;
    // The receiver answers through the reference, which works only with a direct connection, where
    // the lambda runs before the emit returns.
    connect(&window, &VyResizeableTitlebarlessWindow::sClosing, this, [&](bool &prevent) {
        ++asked;
        prevent = refuse;
    });
    QVERIFY(!window.close());
    QVERIFY(window.isVisible());
    refuse = false;
    QVERIFY(window.close());
    // One question for each attempt; a refusal is not remembered, so the second close asks again.
    QCOMPARE(asked, 2);
}

void TestWindow::fullscreenTitlebar()
{
    VyCustomTitlebarWindow window;
    QVERIFY(showAt(window, QRect(300, 300, 400, 300)));
    VyCustomTitlebar *bar = window.titlebar();
    bar->findChild<QPushButton *>("fullscreenButton")->click();
    QCOMPARE(window.customWindowState(), int(VyWindowFullscreen));
    // In fullscreen the button that leaves it is the only one shown, and the title is hidden as
    // well.
    const QList<QPushButton *> buttons = bar->findChildren<QPushButton *>();
    for (QPushButton *b : buttons)
        QCOMPARE(b->isVisible(), b->objectName() == "fullscreenRestoreButton");
    QVERIFY(!bar->titleLabel()->isVisible());
    QCOMPARE(bar->y(), 0);
    // The bar floats with its own width left free at its right: a bar 100 wide in a window 1920
    // wide starts at 1720.
    QCOMPARE(bar->x(), int(window.width() - 2.0 * bar->width()));
    // Taken out of the layout, the bar no longer uses up height and lies over the content.
    QCOMPARE(window.layout()->indexOf(bar), -1);
    bar->findChild<QPushButton *>("fullscreenRestoreButton")->click();
    QCOMPARE(window.customWindowState(), 0);
    // Leaving fullscreen has to put the bar back at index 0, above the content.
    QCOMPARE(window.layout()->indexOf(bar), 0);
    QVERIFY(bar->titleLabel()->isVisible());
    QCOMPARE(window.geometry(), QRect(300, 300, 400, 300));
}

void TestWindow::toolAreaAndTitle()
{
    VyCustomTitlebarWindow window;
    // Set before the window is shown and once more afterwards, as the label must follow in both
    // cases.
    window.setWindowTitle("First title");
    QVERIFY(showAt(window, QRect()));
    VyCustomTitlebar *bar = window.titlebar();
    QCOMPARE(bar->titleLabel()->text(), QString("First title"));
    window.setWindowTitle("Second title");
    QCOMPARE(bar->titleLabel()->text(), QString("Second title"));
    QWidget *toolArea = bar->findChild<QWidget *>("customToolbar");
    QVERIFY(!toolArea->isVisible());
    // The tool area appears with the first tool button; other widgets are accepted but do not make
    // it visible.
    bar->addToolbarWidget(new QLabel("not a tool button"));
    QVERIFY(!toolArea->isVisible());
    bar->addToolbarWidget(new QToolButton);
    QVERIFY(toolArea->isVisible());
    QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), bar->titleLabel()->mapToGlobal(QPoint(2, 2)));
    QVERIFY(QApplication::sendEvent(bar->titleLabel(), &tip)); // swallowed
}

void TestWindow::centralWidgetReplaced()
{
    VyCustomTitlebarWindow window;
    // A new window already has a central widget, so replacing it can be tested without setting one
    // first.
    QPointer<QWidget> first = window.centralWidget();
    QVERIFY(first);
    auto *second = new QLabel("content");
    window.setCentralWidget(second);
    QCOMPARE(window.centralWidget(), second);
    QCOMPARE(second->parentWidget(), &window);
    // The window owns its central widget and destroys the replaced one, possibly only when the
    // event loop runs.
    QTRY_VERIFY(!first);
    window.setCentralWidget(nullptr);
    QCOMPARE(window.centralWidget(), nullptr);
}

void TestWindow::windowMenuOnTitle()
{
    VyCustomTitlebarWindow window;
    QVERIFY(showAt(window, QRect(300, 300, 400, 300)));
    VyCustomTitlebar *bar = window.titlebar();
    // A right click on the title opens the window menu.
    emit bar->titleLabel()->customContextMenuRequested(QPoint(5, 5));
    QMenu *menu = window.systemMenu();
    // Opening may take a turn of the event loop, so visibility is polled.
    QTRY_VERIFY(menu->isVisible());
    QStringList entries;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            entries.append(a->text());
    QCOMPARE(entries, (QStringList {"Restore", "Move", "Size", "Minimize", "Maximize", "Close"}));
    QVERIFY(!window.systemMenuAction(VyResizeableTitlebarlessWindow::ScRestore)->isEnabled());
    window.systemMenuAction(VyResizeableTitlebarlessWindow::ScMaximize)->trigger();
    QCOMPARE(window.customWindowState(), int(VyWindowMaximized));
    // The menu has to be closed here, or the later check that it stays closed would fail for the
    // wrong reason.
    menu->close();
    window.systemMenuAction(VyResizeableTitlebarlessWindow::ScRestore)->trigger();
    QCOMPARE(window.customWindowState(), 0);

    // Dialogs hide the icon menu button: no window menu from the title.
    bar->setIconMenuButtonVisible(false);
    emit bar->titleLabel()->customContextMenuRequested(QPoint(5, 5));
    // Gives a menu that opens late the chance to appear; without this the check below would pass
    // too early.
    QCoreApplication::processEvents();
    QVERIFY(!menu->isVisible());
    // Hiding the icon button stops only the menu from opening; its actions still work when
    // triggered.
    window.systemMenuAction(VyResizeableTitlebarlessWindow::ScClose)->trigger();
    QVERIFY(!window.isVisible());
}

// A modal tool window (given a widget of its opener, or nothing while the
// opener is active) is transient for the opener's window on the X server,
// takes the keyboard as it shows, and comes back on top with it when the
// opener is activated.
void TestWindow::modalWindowOverItsOpener()
{
    VyCustomTitlebarWindow opener;
    auto *inside = new QLabel(QStringLiteral("content"));
    opener.setCentralWidget(inside);
    QVERIFY(showAt(opener, QRect(200, 200, 600, 400)));
    // The first round names a widget inside the opener, the second passes null and relies on the
    // active window.
    for (QWidget *given : {static_cast<QWidget *>(inside), static_cast<QWidget *>(nullptr)}) {
        opener.activateWindow();
        // The null round needs the opener to be active before the tool window is created, or it
        // would find no parent.
        QTRY_COMPARE(QApplication::activeWindow(), &opener);
        QPointer<VyCustomTitlebarWindow> tool = newModalToolWindow(given, QStringLiteral("Tool"));
        // The parent is the opener's top-level window even when a widget inside it was given.
        QCOMPARE(tool->parentWidget(), &opener);
        tool->resize(300, 200);
        tool->show();
        QVERIFY(QTest::qWaitForWindowExposed(tool));
        // Qt's own link between the native windows; it can be read only once both have been shown.
        QCOMPARE(tool->windowHandle()->transientParent(), opener.windowHandle());
        QTRY_COMPARE(QApplication::activeWindow(), tool.data());
        const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
        // The check on the server side runs only where the xprop tool is installed and Qt uses the
        // xcb platform. Elsewhere it is left out and the test does not fail.
        if (!xprop.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb")) {
            QProcess run;
            run.start(xprop,
                      {QStringLiteral("-id"), QString::number(tool->winId()), QStringLiteral("WM_TRANSIENT_FOR")});
            QVERIFY(run.waitForFinished(10000));
            const QByteArray said = run.readAllStandardOutput();
            // xprop prints window ids in hexadecimal, hence base 16. Its output becomes the
            // failure message.
            QVERIFY2(said.contains(QByteArray::number(qulonglong(opener.winId()), 16)), said.constData());
        }
        // The opener is activated, but the tool window has to end up active, since it is modal for
        // the opener.
        opener.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), tool.data());
        tool->close();
        // The tool window deletes itself after closing. Waiting for that keeps it from blocking
        // the opener in the next round.
        QTRY_VERIFY(!tool);
    }
}

// Supplies main() and the QApplication for this separate test program.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
