/*
 * Keeps its own state bits beside those of the window system: maximized and fullscreen are plain
 * geometry on a natively normal window, while minimizing is native. The showCustom methods,
 * snapToHalf and restorePrevious change the bits and the geometry, then report through notify,
 * which leads to the menu update and the signal. Mouse moves choose a hover zone, a press turns it
 * into the active zone, and the release ends the drag; hovering and dragging need the normal
 * state. changeEvent brings the bits back in line when the window system restores a minimized
 * window.
 */
#include "VyResizeableTitlebarlessWindow.h"

#include "VyStyleSheetLoader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

VyResizeableTitlebarlessWindow::VyResizeableTitlebarlessWindow(QWidget *parent) : QFrame(parent, Qt::WindowFlags())
{
    qRegisterMetaType<VyCustomWindowStates>("VyCustomWindowStates");
    // A window over another one (a dialog, message box or tool window) is of
    // the dialog type: the platform makes it transient for the opener's
    // window only then.
    setWindowFlags((parent ? Qt::Dialog : Qt::Window) | Qt::FramelessWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::WindowFullscreenButtonHint);
    m_frameStyleSheet = loadStyleSheet(QStringLiteral(":style/wnd/frame.qss"));
    setStyleSheet(m_frameStyleSheet);
    setAttribute(Qt::WA_StyledBackground, true);
    auto *layout = new QVBoxLayout;
    layout->setSpacing(0);
    // The margin keeps child widgets off the border, so the mouse events there reach this window
    // and not a child.
    layout->setContentsMargins(4, 4, 4, 4);
    setLayout(layout);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    // Tracking delivers moves with no button held; without it the border would show no resize
    // cursor before a press, and a press would find no hover zone.
    setMouseTracking(true);
    m_hoverTimer.setInterval(40);
    m_hoverTimer.setSingleShot(false);
    connect(&m_hoverTimer, &QTimer::timeout, this, &VyResizeableTitlebarlessWindow::checkHover);
}

void VyResizeableTitlebarlessWindow::setResizeable(bool resizeable)
{
    m_resizeable = resizeable;
    updateSystemMenu();
}

// Builds the menu on first use. m_systemMenu is set before updateSystemMenu runs, because that
// looks actions up through systemMenuAction, which calls back here and must find the menu already
// there. The command number stored as the action's data is the lookup key.
QMenu *VyResizeableTitlebarlessWindow::systemMenu()
{
    if (m_systemMenu)
        return m_systemMenu;
    m_systemMenu = new QMenu(this);
    const struct
    {
        SystemCommand command;
        const char *text;
    } entries[] = {{ScRestore, QT_TR_NOOP("Restore")},   {ScMove, QT_TR_NOOP("Move")},
                   {ScSize, QT_TR_NOOP("Size")},         {ScMinimize, QT_TR_NOOP("Minimize")},
                   {ScMaximize, QT_TR_NOOP("Maximize")}, {ScClose, QT_TR_NOOP("Close")}};
    for (const auto &entry : entries) {
        if (entry.command == ScClose)
            m_systemMenu->addSeparator();
        QAction *action = m_systemMenu->addAction(tr(entry.text));
        action->setData(int(entry.command));
        if (entry.command == ScClose)
            action->setShortcut(QKeySequence(QStringLiteral("Alt+F4")));
        const int command = entry.command;
        connect(action, &QAction::triggered, this, [this, command] { handleSystemCommand(command); });
    }
    updateSystemMenu();
    return m_systemMenu;
}

QAction *VyResizeableTitlebarlessWindow::systemMenuAction(SystemCommand command)
{
    const QList<QAction *> actions = systemMenu()->actions();
    for (QAction *action : actions)
        if (!action->isSeparator() && action->data().toInt() == int(command))
            return action;
    return nullptr;
}

// Enables all entries first, then takes away: by state, then by the can methods, so an override
// can forbid an entry but not allow one the state has greyed. Without a menu it returns at once,
// so a state change does not create one.
void VyResizeableTitlebarlessWindow::updateSystemMenu()
{
    if (!m_systemMenu)
        return;
    auto entry = [this](SystemCommand c) { return systemMenuAction(c); };
    const SystemCommand all[] = {ScRestore, ScSize, ScMove, ScMaximize, ScMinimize, ScClose};
    for (SystemCommand c : all)
        entry(c)->setEnabled(true);
    // A window maximized and then minimized has bits 3; the isMinimized test sends it past this
    // branch to the next one, where Restore is the default.
    if ((m_stateBits & (VyWindowFullscreen | VyWindowMaximized)) && !isMinimized()) {
        entry(ScSize)->setEnabled(false);
        entry(ScMove)->setEnabled(false);
        entry(ScMaximize)->setEnabled(false);
        m_systemMenu->setDefaultAction(entry(ScClose));
    } else if (m_stateBits & VyWindowMinimized) {
        entry(ScSize)->setEnabled(false);
        entry(ScMove)->setEnabled(false);
        entry(ScMinimize)->setEnabled(false);
        m_systemMenu->setDefaultAction(entry(ScRestore));
    } else if (m_stateBits == 0) {
        entry(ScRestore)->setEnabled(false);
        m_systemMenu->setDefaultAction(entry(ScClose));
    }
    if (!m_resizeable || m_stateBits != 0)
        entry(ScSize)->setEnabled(false);
    if (!canMinimize())
        entry(ScMinimize)->setEnabled(false);
    if (!canMaximize())
        entry(ScMaximize)->setEnabled(false);
    if (!canClose())
        entry(ScClose)->setEnabled(false);
}

bool VyResizeableTitlebarlessWindow::handleSystemCommand(int command)
{
    switch (command) {
    case ScMaximize:
        if (canMaximize())
            showCustomMaximized(QRect());
        return true;
    case ScMinimize:
        if (canMinimize())
            showCustomMinimized();
        return true;
    case ScRestore:
        restorePrevious();
        return true;
    case ScMove:
        // Moving and sizing from the menu are left to the window system.
        if (windowHandle())
            windowHandle()->startSystemMove();
        return false;
    case ScSize:
        if (windowHandle() && m_resizeable && m_stateBits == 0)
            windowHandle()->startSystemResize(Qt::RightEdge | Qt::BottomEdge);
        return false;
    case ScClose:
        close();
        return false;
    default:
        return false;
    }
}

void VyResizeableTitlebarlessWindow::bringToFront()
{
    if (m_stateBits & VyWindowMinimized)
        restorePrevious();
    raise();
    activateWindow();
}

bool VyResizeableTitlebarlessWindow::canMaximize() const
{
    return m_resizeable;
}
bool VyResizeableTitlebarlessWindow::canMinimize() const
{
    return true;
}
bool VyResizeableTitlebarlessWindow::canFullscreen() const
{
    return m_resizeable;
}
bool VyResizeableTitlebarlessWindow::canClose() const
{
    return true;
}

void VyResizeableTitlebarlessWindow::customWindowStateChanged(VyCustomWindowStates oldState,
                                                              VyCustomWindowStates newState)
{
    updateSystemMenu();
    emit sCustomWindowStateChanged(oldState, newState);
}

void VyResizeableTitlebarlessWindow::notify(VyCustomWindowStates oldState)
{
    if (oldState != m_stateBits)
        customWindowStateChanged(oldState, m_stateBits);
}

QRect VyResizeableTitlebarlessWindow::screenGeometry() const
{
    QScreen *s = screen();
    return s ? s->geometry() : QRect();
}

QRect VyResizeableTitlebarlessWindow::availableGeometry() const
{
    QScreen *s = screen();
    return s ? s->availableGeometry() : QRect();
}

void VyResizeableTitlebarlessWindow::showCustomNormal()
{
    const VyCustomWindowStates old = m_stateBits;
    setGeometry(m_normalGeometry);
    // The bits change first: showNormal sends the state change event at once.
    m_stateBits = 0;
    if (old & VyWindowMinimized)
        showNormal();
    notify(old);
}

// The minimized bit is added to the others, so restorePrevious can return to maximized or
// fullscreen. The normal geometry is saved from the normal state alone; otherwise the filled
// screen area would overwrite it.
void VyResizeableTitlebarlessWindow::showCustomMinimized()
{
    if (!canMinimize())
        return;
    const VyCustomWindowStates old = m_stateBits;
    if (m_stateBits == 0)
        m_normalGeometry = geometry();
    m_stateBits |= VyWindowMinimized;
    showMinimized();
    notify(old);
}

void VyResizeableTitlebarlessWindow::showCustomMaximized(const QRect &restoreGeometry)
{
    if (!canMaximize())
        return;
    const VyCustomWindowStates old = m_stateBits;
    if (m_stateBits == 0)
        m_normalGeometry = restoreGeometry.isValid() ? restoreGeometry : geometry();
    // From minimized fullscreen, 5, this gives (5 & ~5) | 2 = 2: maximizing leaves fullscreen. The
    // minimized bit must be gone before showNormal, or changeEvent would run restorePrevious in
    // the middle.
    m_stateBits = (m_stateBits & ~(VyWindowMinimized | VyWindowFullscreen)) | VyWindowMaximized;
    showNormal();
    setGeometry(availableGeometry());
    notify(old);
}

// A snapped window counts as normal: the half becomes the normal geometry and the bits go to 0, so
// its borders still resize. With 1920 available pixels from x 0 the halves are 960 wide and the
// right one starts at 960.
void VyResizeableTitlebarlessWindow::snapToHalf(bool left)
{
    if (!canMaximize())
        return;
    const VyCustomWindowStates old = m_stateBits;
    const QRect avail = availableGeometry();
    QRect half = avail;
    half.setWidth(avail.width() / 2);
    if (!left)
        half.moveLeft(avail.left() + avail.width() / 2);
    m_normalGeometry = half;
    setGeometry(m_normalGeometry);
    // The bits change first: showNormal sends the state change event at once.
    m_stateBits = 0;
    if (old & VyWindowMinimized)
        showNormal();
    notify(old);
}

void VyResizeableTitlebarlessWindow::showCustomFullscreen()
{
    if (!canFullscreen())
        return;
    const VyCustomWindowStates old = m_stateBits;
    if (m_stateBits == 0)
        m_normalGeometry = geometry();
    // The maximized bit survives, so a maximized window goes from 2 to 6 and restorePrevious takes
    // it back to 2.
    m_stateBits = (m_stateBits & ~VyWindowMinimized) | VyWindowFullscreen;
    setGeometry(screenGeometry());
    showNormal();
    notify(old);
}

// Undoes one layer per call, minimized first, then fullscreen, then maximized: 7 becomes 6, then
// 2, then 0. The geometry set is that of the topmost state left.
void VyResizeableTitlebarlessWindow::restorePrevious()
{
    const VyCustomWindowStates old = m_stateBits;
    if (m_stateBits & VyWindowMinimized) {
        if (m_stateBits & VyWindowFullscreen)
            setGeometry(screenGeometry());
        else if (m_stateBits & VyWindowMaximized)
            setGeometry(availableGeometry());
        else
            setGeometry(m_normalGeometry);
        // Cleared before showNormal, whose state change event would otherwise make changeEvent
        // call this method again.
        m_stateBits &= ~VyWindowMinimized;
        showNormal();
    } else if (m_stateBits & VyWindowFullscreen) {
        setGeometry((m_stateBits & VyWindowMaximized) ? availableGeometry() : m_normalGeometry);
        showNormal();
        m_stateBits &= ~VyWindowFullscreen;
    } else if (m_stateBits & VyWindowMaximized) {
        setGeometry(m_normalGeometry);
        showNormal();
        m_stateBits &= ~VyWindowMaximized;
    }
    notify(old);
}

bool VyResizeableTitlebarlessWindow::resizeBorderActive() const
{
    return m_resizeable && m_stateBits == 0;
}

// Zones run 1 top left, 2 left, 3 bottom left, 4 top, 5 top right, 6 right, 7 bottom right, 8
// bottom; 0 is none. Corners are tested before sides, since a corner point matches both. In a
// window 200 wide, x from 0 to 4 is left and from 196 is right.
int VyResizeableTitlebarlessWindow::resizeZoneAt(const QPoint &pos) const
{
    const int x = pos.x(), y = pos.y(), w = width(), h = height();
    const bool left = x >= 0 && x <= 4;
    const bool top = y >= 0 && y <= 4;
    const bool right = x >= w - 4 && x <= w;
    const bool bottom = y >= h - 4 && y <= h;
    if (left && top)
        return 1;
    if (left && bottom)
        return 3;
    if (right && top)
        return 5;
    if (right && bottom)
        return 7;
    if (left)
        return 2;
    if (right)
        return 6;
    if (top)
        return 4;
    if (bottom)
        return 8;
    return 0;
}

static Qt::CursorShape cursorForZone(int zone)
{
    switch (zone) {
    case 1:
    case 7:
        return Qt::SizeFDiagCursor;
    case 3:
    case 5:
        return Qt::SizeBDiagCursor;
    case 2:
    case 6:
        return Qt::SizeHorCursor;
    default:
        return Qt::SizeVerCursor;
    }
}

void VyResizeableTitlebarlessWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!resizeBorderActive()) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    // No drag is running: the zone under the mouse picks the cursor and is kept for
    // mousePressEvent. The timer starts with it, because a move onto a child widget may not be
    // reported here.
    if (m_activeResizeZone == 0) {
        const int zone = resizeZoneAt(event->pos());
        if (zone) {
            setCursor(cursorForZone(zone));
            m_hoverResizeZone = zone;
            m_hoverTimer.start();
        } else {
            unsetCursor();
            m_hoverResizeZone = 0;
            m_hoverTimer.stop();
        }
        event->accept();
        return;
    }
    if (!(event->buttons() & Qt::LeftButton)) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    // The offset is taken from the press point, not the last move, and applied to the starting
    // geometry, so clamped moves do not add up to drift.
    const QPoint global = event->globalPos();
    const int dx = global.x() - m_resizeStartPos.x();
    const int dy = global.y() - m_resizeStartPos.y();
    if (global.y() <= 0)
        m_stretchToFullHeight = true;
    // For x 100, width 300 and minimum 200, right is 399. Dragging the left edge by 150 asks for x
    // 250, but the limit 399 + 1 - 200 = 200 wins; setX keeps the right edge, so the width ends at
    // 200.
    QRect r = m_resizeStartGeometry;
    const int minW = std::max(minimumWidth(), 8);
    const int minH = std::max(minimumHeight(), 8);
    const int zone = m_activeResizeZone;
    // The right and bottom of QRect are inclusive: the edge that leaves
    // exactly the minimum (maximum) size is right + 1 - size.
    if (zone == 1 || zone == 2 || zone == 3)
        r.setX(std::max(r.right() + 1 - maximumWidth(), std::min(r.right() + 1 - minW, r.x() + dx)));
    if (zone == 5 || zone == 6 || zone == 7)
        r.setWidth(std::max(minW, std::min(maximumWidth(), r.width() + dx)));
    if (zone == 1 || zone == 4 || zone == 5)
        r.setY(std::max(r.bottom() + 1 - maximumHeight(), std::min(r.bottom() + 1 - minH, r.y() + dy)));
    if (zone == 3 || zone == 7 || zone == 8)
        r.setHeight(std::max(minH, std::min(maximumHeight(), r.height() + dy)));
    setGeometry(r);
    event->accept();
}

// Relies on the zone found by the last move instead of testing the position again. The geometry
// and global position stored here are the base for the whole drag.
void VyResizeableTitlebarlessWindow::mousePressEvent(QMouseEvent *event)
{
    if (resizeBorderActive() && event->button() == Qt::LeftButton && m_hoverResizeZone != 0) {
        m_hoverTimer.stop();
        m_activeResizeZone = m_hoverResizeZone;
        m_resizeStartGeometry = geometry();
        m_resizeStartPos = event->globalPos();
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void VyResizeableTitlebarlessWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (resizeBorderActive() && m_activeResizeZone != 0) {
        if (m_stretchToFullHeight) {
            QRect r = geometry();
            const int minH = std::max(minimumHeight(), 8);
            r.moveTop(0);
            r.setHeight(std::max(minH, std::min(maximumHeight(), availableGeometry().height())));
            setGeometry(r);
        }
        m_activeResizeZone = 0;
        m_hoverResizeZone = 0;
        unsetCursor();
        m_resizeStartGeometry = QRect();
        m_resizeStartPos = QPoint();
        m_stretchToFullHeight = false;
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

// Polled while a border zone is hovered: once the pointer is over a child, another window or
// nothing, the cursor and zone are reset. During a drag it leaves both alone, as the pointer may
// run outside the window.
void VyResizeableTitlebarlessWindow::checkHover()
{
    if (m_activeResizeZone != 0)
        return;
    if (QApplication::widgetAt(QCursor::pos()) != this) {
        m_hoverTimer.stop();
        unsetCursor();
        m_hoverResizeZone = 0;
    }
}

// The base call comes first, as it accepts the event; either refusal then overrides it. sClosing
// goes out even when canClose is false, and a slot vetoes by setting the referenced bool, which
// needs a direct connection.
void VyResizeableTitlebarlessWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (!canClose())
        event->ignore();
    bool preventClose = false;
    emit sClosing(preventClose);
    if (preventClose)
        event->ignore();
}

void VyResizeableTitlebarlessWindow::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // The bit still set while the window is no longer minimized means the window system restored
    // it, for instance from the task bar; the own state follows.
    if (event->type() == QEvent::WindowStateChange && (m_stateBits & VyWindowMinimized) && !isMinimized())
        restorePrevious();
    // Activated (a click on it) while a modal window of its own is open:
    // the modal window comes back on top and keeps the keyboard.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != this && modal->isVisible() && modal->parentWidget()
            && modal->parentWidget()->window() == this) {
            modal->raise();
            modal->activateWindow();
        }
    }
}

void VyResizeableTitlebarlessWindow::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Shown before the window is mapped: the window manager reads the
    // transient parent as it maps it.
    QWidget *opener = parentWidget() ? parentWidget()->window() : nullptr;
    if (QWindow *handle = windowHandle(); handle && opener && opener->windowHandle())
        handle->setTransientParent(opener->windowHandle());
    if (isModal()) {
        raise();
        activateWindow();
    }
}
