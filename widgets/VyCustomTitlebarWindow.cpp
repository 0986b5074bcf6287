/*
 * Gives windows their own title bar and offers helpers that fit, centre, run modally and close
 * such windows. The bar holds the button flags and turns clicks and title drags into calls on its
 * attached window. The window reads those flags back through canMaximize() and its siblings, and
 * its state changes lead to updateButtons(). Mouse input on the title arrives through
 * eventFilter() and is handled in handleMouse(). For modal use, newModalToolWindow() makes the
 * window and execModalTitlebarWindow() blocks until it closes.
 */
#include "VyCustomTitlebarWindow.h"

#include "VyAction.h"
#include "VyApplication.h"
#include "VyHelpers.h"
#include "VyStyleSheetLoader.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Marks the scroll area fitToScreen puts around a window's content.
const char FitScrollAreaProperty[] = "vy_fit_scroll_area";

} // namespace

VyCustomTitlebar::VyCustomTitlebar(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VyCustomTitlebar"));
    resize(716, 24);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_layout = new QHBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_layout->setSpacing(2);
    m_layout->setContentsMargins(0, 0, 0, 0);

    // Widgets enter m_layout in the order they are made here, and makeButton() appends as well, so
    // moving a block moves its place in the bar.
    m_iconMenuButton = new QPushButton(this);
    m_iconMenuButton->setObjectName(QStringLiteral("iconMenuButton"));
    m_iconMenuButton->setFlat(true);
    m_iconMenuButton->setFixedSize(24, 24);
    m_iconMenuButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_iconMenuButton->setIconSize(QSize(16, 16));
    // With this policy a right click emits customContextMenuRequested, which is connected below to
    // the same slot as a normal click.
    m_iconMenuButton->setContextMenuPolicy(Qt::CustomContextMenu);
    m_layout->addWidget(m_iconMenuButton);

    m_customToolbar = new QWidget(this);
    m_customToolbar->setObjectName(QStringLiteral("customToolbar"));
    m_customToolbar->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    m_customToolbar->setAutoFillBackground(true);
    m_layout->addWidget(m_customToolbar);

    m_titleLabel = new VyAutoTextShorteningLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_titleLabel->setContextMenuPolicy(Qt::CustomContextMenu);
    m_layout->addWidget(m_titleLabel);

    // Both buttons of a restore pair exist all the time; updateButtons() shows at most one of the
    // two.
    m_fullscreenRestoreButton = makeButton("fullscreenRestoreButton", QSize(24, 24),
                                           QStringLiteral(":/img/titlebar/dark/fullscreen_restore.svg"),
                                           QStringLiteral(":/img/titlebar/dark/fullscreen_restore_d.svg"));
    m_fullscreenButton =
            makeButton("fullscreenButton", QSize(24, 24), QStringLiteral(":/img/titlebar/dark/fullscreen.svg"),
                       QStringLiteral(":/img/titlebar/dark/fullscreen_d.svg"));
    m_space = new QWidget(this);
    m_space->setObjectName(QStringLiteral("space"));
    m_space->setMinimumSize(10, 0);
    m_space->setMaximumSize(10, 16777215);
    m_space->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    m_layout->addWidget(m_space);
    m_minimizeButton = makeButton("minimizeButton", QSize(24, 24), QStringLiteral(":/img/titlebar/dark/minimize.svg"),
                                  QStringLiteral(":/img/titlebar/dark/minimize_d.svg"));
    m_maximizeRestoreButton = makeButton("maximizeRestoreButton", QSize(24, 24),
                                         QStringLiteral(":/img/titlebar/dark/maximize_restore.svg"),
                                         QStringLiteral(":/img/titlebar/dark/maximize_restore_d.svg"));
    m_maximizeButton = makeButton("maximizeButton", QSize(24, 24), QStringLiteral(":/img/titlebar/dark/maximize.svg"),
                                  QStringLiteral(":/img/titlebar/dark/maximize_d.svg"));
    m_closeButton = makeButton("closeButton", QSize(34, 24), QStringLiteral(":/img/titlebar/close.svg"),
                               QStringLiteral(":/img/titlebar/close_d.svg"));

    connect(m_closeButton, &QPushButton::clicked, this, &VyCustomTitlebar::on_closeButton_clicked);
    connect(m_minimizeButton, &QPushButton::clicked, this, &VyCustomTitlebar::on_minimizeButton_clicked);
    connect(m_maximizeButton, &QPushButton::clicked, this, &VyCustomTitlebar::on_maximizeButton_clicked);
    connect(m_maximizeRestoreButton, &QPushButton::clicked, this, &VyCustomTitlebar::on_maximizeRestoreButton_clicked);
    connect(m_fullscreenButton, &QPushButton::clicked, this, &VyCustomTitlebar::on_fullscreenButton_clicked);
    connect(m_fullscreenRestoreButton, &QPushButton::clicked, this,
            &VyCustomTitlebar::on_fullscreenRestoreButton_clicked);
    connect(m_iconMenuButton, &QPushButton::clicked, this, &VyCustomTitlebar::on_iconMenuButton_clicked);

    setStyleSheet(loadStyleSheet(QStringLiteral(":style/wnd/titlebar.qss")));
    // A QWidget subclass doesn't paint a style sheet background by itself; this attribute makes it
    // do so.
    setAttribute(Qt::WA_StyledBackground, true);
    m_titleLabel->installEventFilter(this);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_closeButton->setStyleSheet(loadStyleSheet(QStringLiteral(":style/wnd/close_button.qss")));
    // The slot takes no position, so the signal's point is dropped and the menu opens at the mouse
    // cursor.
    connect(m_titleLabel, &QWidget::customContextMenuRequested, this, &VyCustomTitlebar::on_iconMenuButton_clicked);
    connect(m_iconMenuButton, &QWidget::customContextMenuRequested, this, &VyCustomTitlebar::on_iconMenuButton_clicked);

    // The label and the buttons must exist by now, since these calls set the title and the
    // visibility. When the window's constructor makes this bar, the window assigns its m_titlebar
    // only after this constructor returns, so nothing called here may go through canMaximize() or
    // its siblings.
    attachToWindow();
    updateButtons();
    m_iconMenuButton->setIcon(VyApplication::applicationFileIcon());
}

QPushButton *VyCustomTitlebar::makeButton(const char *name, const QSize &size, const QString &icon,
                                          const QString &disabledIcon)
{
    auto *button = new QPushButton(this);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(size);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QIcon i = loadIcon(icon);
    // This file serves the disabled mode, so Qt uses it instead of deriving a greyed image from
    // the normal one.
    i.addFile(disabledIcon, QSize(), QIcon::Disabled);
    button->setIcon(i);
    button->setIconSize(QSize(24, 24));
    m_layout->addWidget(button);
    return button;
}

// The first call creates the toolbar's layout; before that, updateButtons() finds none and keeps
// the toolbar hidden. The update at the end is needed because a new QToolButton can make the
// toolbar visible.
void VyCustomTitlebar::addToolbarWidget(QWidget *widget)
{
    if (!widget)
        return;
    auto *layout = qobject_cast<QHBoxLayout *>(m_customToolbar->layout());
    if (!layout) {
        layout = new QHBoxLayout;
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_customToolbar->setLayout(layout);
    }
    layout->addWidget(widget);
    widget->setParent(m_customToolbar);
    updateButtons();
}

// Common last step of the flag setters: the buttons follow the new flag first, then the attached
// window is told to update its system menu.
void VyCustomTitlebar::afterFlagChange()
{
    updateButtons();
    if (m_attachedWindow)
        m_attachedWindow->updateSystemMenu();
}

void VyCustomTitlebar::setCloseButtonEnabled(bool enabled)
{
    m_closeEnabled = enabled;
    afterFlagChange();
}
void VyCustomTitlebar::setCloseButtonVisible(bool visible)
{
    m_closeVisible = visible;
    afterFlagChange();
}
void VyCustomTitlebar::setFullscreenButtonVisible(bool visible)
{
    m_fullscreenVisible = visible;
    afterFlagChange();
}
void VyCustomTitlebar::setIconMenuButtonVisible(bool visible)
{
    m_iconMenuVisible = visible;
    afterFlagChange();
}
void VyCustomTitlebar::setMaximizeButtonEnabled(bool enabled)
{
    m_maximizeEnabled = enabled;
    afterFlagChange();
}
void VyCustomTitlebar::setMaximizeButtonVisible(bool visible)
{
    m_maximizeVisible = visible;
    afterFlagChange();
}
void VyCustomTitlebar::setMinimizeButtonEnabled(bool enabled)
{
    m_minimizeEnabled = enabled;
    afterFlagChange();
}
void VyCustomTitlebar::setMinimizeButtonVisible(bool visible)
{
    m_minimizeVisible = visible;
    afterFlagChange();
}

void VyCustomTitlebar::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
}

// Derives everything from the window's state and the flags, so it can be run again after a change
// to either. Without a window the state counts as 0, neither maximized nor fullscreen. Fullscreen
// hides all but the fullscreen restore button, and it wins over maximized: with both bits set,
// neither the maximize button nor its restore button shows.
void VyCustomTitlebar::updateButtons()
{
    const int state = m_attachedWindow ? m_attachedWindow->customWindowState() : 0;
    const bool f = state & VyWindowFullscreen;
    const bool m = state & VyWindowMaximized;
    m_maximizeButton->setVisible(!m && !f && m_maximizeVisible);
    m_maximizeButton->setEnabled(m_maximizeEnabled);
    m_maximizeRestoreButton->setVisible(m && !f && m_maximizeVisible);
    m_maximizeRestoreButton->setEnabled(m_maximizeEnabled);
    m_closeButton->setVisible(!f && m_closeVisible);
    m_closeButton->setEnabled(m_closeEnabled);
    m_minimizeButton->setVisible(!f && m_minimizeVisible);
    m_minimizeButton->setEnabled(m_minimizeEnabled);
    m_iconMenuButton->setVisible(!f && m_iconMenuVisible);
    m_iconMenuButton->setEnabled(m_iconMenuEnabled);
    m_titleLabel->setVisible(!f);
    bool hasToolButton = false;
    if (auto *layout = qobject_cast<QHBoxLayout *>(m_customToolbar->layout())) {
        // The toolbar shows only if it holds at least one QToolButton; a spacer or another kind of
        // widget alone leaves it hidden.
        for (int i = 0; i < layout->count() && !hasToolButton; ++i)
            hasToolButton = qobject_cast<QToolButton *>(layout->itemAt(i)->widget()) != nullptr;
    }
    m_customToolbar->setVisible(!f && hasToolButton);
    m_space->setVisible(!f && m_fullscreenVisible);
    m_fullscreenButton->setVisible(!f && m_fullscreenVisible);
    m_fullscreenButton->setEnabled(m_fullscreenEnabled);
    m_fullscreenRestoreButton->setVisible(f && m_fullscreenVisible);
    m_fullscreenRestoreButton->setEnabled(m_fullscreenEnabled);
}

// Undoes what attachToWindow() set up. With no window attached it does nothing of effect, so it
// may be called repeatedly.
void VyCustomTitlebar::detachFromWindow()
{
    if (m_attachedWindow) {
        m_attachedWindow->removeEventFilter(this);
        disconnect(m_attachedWindow, &VyResizeableTitlebarlessWindow::sCustomWindowStateChanged, this,
                   &VyCustomTitlebar::updateButtons);
    }
    m_attachedWindow = nullptr;
}

// Binds to the direct parent, not to the top-level window. A parent of another type leaves the bar
// detached, and its buttons then do nothing. Detaching first also prevents a second connection,
// which would run updateButtons() twice for one state change.
void VyCustomTitlebar::attachToWindow()
{
    detachFromWindow();
    m_attachedWindow = qobject_cast<VyCustomTitlebarWindow *>(parentWidget());
    if (!m_attachedWindow)
        return;
    setTitle(m_attachedWindow->windowTitle());
    m_attachedWindow->installEventFilter(this);
    connect(m_attachedWindow, &VyResizeableTitlebarlessWindow::sCustomWindowStateChanged, this,
            &VyCustomTitlebar::updateButtons);
}

void VyCustomTitlebar::on_closeButton_clicked()
{
    // close() sends a close event, so the window can still refuse at that point.
    if (m_attachedWindow && closeAllowed())
        m_attachedWindow->close();
}

// Whether a window is attached, the button's operation is allowed and the
// window's state bit is as the operation needs it.
bool VyCustomTitlebar::canRun(bool allowed, int stateBit, bool bitSet) const
{
    // The bool() matters: a masked value such as 4 compared directly with true would be compared
    // with 1 and fail.
    return m_attachedWindow && allowed && bool(m_attachedWindow->customWindowState() & stateBit) == bitSet;
}

void VyCustomTitlebar::on_minimizeButton_clicked()
{
    if (canRun(minimizeAllowed(), VyWindowMinimized, false))
        m_attachedWindow->showCustomMinimized();
}

void VyCustomTitlebar::on_maximizeButton_clicked()
{
    // The null rectangle carries no geometry to restore to; the drag to the top edge in
    // handleMouse() passes one.
    if (canRun(maximizeAllowed(), VyWindowMaximized, false))
        m_attachedWindow->showCustomMaximized(QRect());
}

void VyCustomTitlebar::on_maximizeRestoreButton_clicked()
{
    if (canRun(maximizeAllowed(), VyWindowMaximized, true))
        m_attachedWindow->restorePrevious();
}

void VyCustomTitlebar::on_fullscreenButton_clicked()
{
    if (canRun(fullscreenAllowed(), VyWindowFullscreen, false))
        m_attachedWindow->showCustomFullscreen();
}

void VyCustomTitlebar::on_fullscreenRestoreButton_clicked()
{
    if (canRun(fullscreenAllowed(), VyWindowFullscreen, true))
        m_attachedWindow->restorePrevious();
}

void VyCustomTitlebar::on_iconMenuButton_clicked()
{
    // Right clicks on the title label land here too, so hiding the icon button also turns off the
    // menu on the title.
    if (!m_attachedWindow || !(m_iconMenuEnabled && m_iconMenuVisible))
        return;
    m_attachedWindow->updateSystemMenu();
    showWindowSystemMenu(m_attachedWindow, QCursor::pos());
}

// Returns true when the event is used up, and eventFilter() then stops it. The event must be one
// of the four mouse types, because it is cast before its type is looked at. Press, move and
// release share the drag fields: press fills them, move updates them and release applies the snap
// mode.
bool VyCustomTitlebar::handleMouse(QEvent *event)
{
    auto *me = static_cast<QMouseEvent *>(event);
    VyCustomTitlebarWindow *window = m_attachedWindow;
    const QPoint global = me->globalPos();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (me->button() != Qt::LeftButton || !window)
            return false;
        m_dragging = true;
        // A click without a move must not apply the snap of an earlier drag.
        m_snapMode = 0;
        m_pressPos = global;
        m_grabOffset = global - window->geometry().topLeft();
        m_grabWindowSize = window->size();
        // The ratios let the grab point be scaled when the window changes size during the drag.
        // Grabbed at x 400 in a window 1600 wide, the ratio is 0.25, which gives 200 once the
        // window is 800 wide.
        m_grabRatioX = double(m_grabOffset.x()) / window->width();
        m_grabRatioY = double(m_grabOffset.y()) / window->height();
        m_lastDragPos = global;
        return true;
    case QEvent::MouseMove: {
        if (!(me->buttons() & Qt::LeftButton) || !m_dragging || !window)
            return false;
        // A move event without a change of position is used up here, so a mere press on the title
        // doesn't restore a maximized window.
        if (global == m_lastDragPos)
            return true;
        m_lastDragPos = global;
        // Restoring has to come before the size check below, which then sees the new size and
        // rescales the grab offset.
        if (window->customWindowState() & VyWindowMaximized)
            window->restorePrevious();
        if (window->size() != m_grabWindowSize) {
            m_grabWindowSize = window->size();
            const QPoint scaled(qRound(window->width() * m_grabRatioX), qRound(window->height() * m_grabRatioY));
            m_grabOffset = m_titleLabel->mapToParent(scaled);
        }
        // Keeps the grabbed point under the cursor: at (500, 300) with an offset of (100, 10) the
        // window goes to (400, 290).
        window->move(global - m_grabOffset);
        const QScreen *s = screen();
        const QRect avail = s ? s->availableGeometry() : QRect();
        // The mode is worked out afresh on each real move, so leaving the edge before the release
        // cancels the snap. The side edges are tested before the top, so a corner gives a half.
        // QRect's right() is left plus width minus 1: an area 1920 wide starting at 0 matches at
        // 1919.
        if (global.x() == avail.left())
            m_snapMode = 2;
        else if (global.x() == avail.right())
            m_snapMode = 3;
        else
            m_snapMode = global.y() == 0 ? 1 : 0;
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (me->button() != Qt::LeftButton || !m_dragging)
            return false;
        // The drag ends before the snap runs, since the calls below change the window's geometry.
        m_dragging = false;
        if (m_snapMode > 0 && window) {
            if (m_snapMode == 1) {
                // The geometry to return to is where the drag began, not the window's present
                // place at the top edge. Pressed at (500, 10) with an offset of (100, 10), its
                // corner is (400, 0).
                QRect restore(m_pressPos - m_grabOffset, m_grabWindowSize);
                const QScreen *s = screen();
                const QRect sg = s ? s->geometry() : QRect();
                // When the press happened outside the bar's present screen, the old place is not
                // used; the restore rectangle is centred on this screen instead.
                if (!sg.contains(m_pressPos))
                    restore.moveTopLeft(sg.center()
                                        - QPoint(m_grabWindowSize.width() / 2, m_grabWindowSize.height() / 2));
                window->showCustomMaximized(restore);
            } else {
                // True stands for the left edge (mode 2), false for the right edge (mode 3).
                window->snapToHalf(m_snapMode == 2);
            }
        }
        return true;
    // Qt delivers the second press of a double click as this event instead of MouseButtonPress, so
    // it starts no drag, and the release after it is not used up here.
    case QEvent::MouseButtonDblClick:
        if (me->button() != Qt::LeftButton || !window || !maximizeAllowed())
            return false;
        if (window->customWindowState() & VyWindowMaximized)
            window->restorePrevious();
        else
            window->showCustomMaximized(QRect());
        return true;
    default:
        return false;
    }
}

// Watches the title label and the attached window. Label events are examined directly; mouse
// events of the window count only if their global position lies on the label. Whatever
// handleMouse() doesn't use up goes on its normal way.
bool VyCustomTitlebar::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool isMouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove
                         || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick;
    bool examine = watched == m_titleLabel;
    if (!examine && isMouse && (watched == m_attachedWindow || watched == this)) {
        const QRect labelRect(m_titleLabel->mapToGlobal(QPoint(0, 0)), m_titleLabel->size());
        examine = labelRect.contains(static_cast<QMouseEvent *>(event)->globalPos());
    }
    if (examine) {
        // Using up the event keeps a tooltip from appearing on the title label.
        if (type == QEvent::ToolTip)
            return true;
        if (isMouse && handleMouse(event))
            return true;
    }
    if (watched == m_attachedWindow && type == QEvent::WindowTitleChange)
        setTitle(m_attachedWindow->windowTitle());
    return QWidget::eventFilter(watched, event);
}

// A new parent means a new window to serve, or none if its type doesn't match. On a language
// change the title is read again from the window.
void VyCustomTitlebar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        attachToWindow();
    else if (event->type() == QEvent::LanguageChange && m_attachedWindow)
        setTitle(m_attachedWindow->windowTitle());
}

// ---------------------------------------------------------------- window

VyCustomTitlebarWindow::VyCustomTitlebarWindow(QWidget *parent) : VyResizeableTitlebarlessWindow(parent)
{
    // The layout comes from the base class. The title bar goes in first, at index 0, which is also
    // where customWindowStateChanged() puts it back after fullscreen.
    m_titlebar = new VyCustomTitlebar(this);
    layout()->addWidget(m_titlebar);
    m_centralWidget = new QWidget(this);
    layout()->addWidget(m_centralWidget);
}

// The title bar keeps a typed pointer to this window. QWidget's destructor
// still sends events (hiding, ChildRemoved while the layout and children go)
// after this part of the object is gone, so the title bar lets go here.
VyCustomTitlebarWindow::~VyCustomTitlebarWindow()
{
    if (m_titlebar)
        m_titlebar->detachFromWindow();
}

// The window becomes the parent, and so the owner, of the new content. The previous content is
// deleted once control returns to the event loop, so callers must not keep using it. Null leaves
// the window without content.
void VyCustomTitlebarWindow::setCentralWidget(QWidget *widget)
{
    // The scroll area scrollCentralWidget put around the old content goes
    // with it.
    QWidget *old = m_contentScrollArea ? m_contentScrollArea : m_centralWidget.data();
    if (old) {
        layout()->removeWidget(old);
        old->deleteLater();
    }
    m_centralWidget = nullptr;
    m_contentScrollArea = nullptr;
    if (widget) {
        m_centralWidget = widget;
        widget->setParent(this);
        layout()->addWidget(widget);
    }
}

void VyCustomTitlebarWindow::scrollCentralWidget()
{
    QWidget *content = m_centralWidget;
    // Content already in a scroll area stays as it is, so fitToScreen() may run more than once on
    // a window.
    if (!content || m_contentScrollArea)
        return;
    layout()->removeWidget(content);
    auto *scroll = new QScrollArea(this);
    scroll->setProperty(FitScrollAreaProperty, true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The scroll area takes over the content, whose parent is now the viewport. m_centralWidget
    // still points to the content itself, and hostTitlebarWindow() has to climb two levels more to
    // reach the window.
    scroll->setWidget(content);
    m_contentScrollArea = scroll;
    layout()->addWidget(scroll);
    // A child added to a window that is already visible stays hidden until it is shown.
    scroll->show();
}

// This and the three methods below answer from the title bar's flags, so the window has no copy
// that could differ. They need m_titlebar to be set.
bool VyCustomTitlebarWindow::canMaximize() const
{
    return m_titlebar->maximizeAllowed();
}
bool VyCustomTitlebarWindow::canMinimize() const
{
    return m_titlebar->minimizeAllowed();
}
bool VyCustomTitlebarWindow::canFullscreen() const
{
    return m_titlebar->fullscreenAllowed();
}
bool VyCustomTitlebarWindow::canClose() const
{
    return m_titlebar->closeAllowed();
}

// F11 switches fullscreen on and off, while Escape only leaves it; outside fullscreen, Escape goes
// on to the base class.
void VyCustomTitlebarWindow::keyPressEvent(QKeyEvent *event)
{
    const bool full = customWindowState() & VyWindowFullscreen;
    // The keypad modifier is masked out, as it says where a key sits and not that a modifier is
    // held. With Shift or Ctrl the key goes to the base class.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && canFullscreen() && (event->key() == Qt::Key_F11 || (full && event->key() == Qt::Key_Escape))) {
        if (full)
            restorePrevious();
        else
            showCustomFullscreen();
        event->accept();
        return;
    }
    VyResizeableTitlebarlessWindow::keyPressEvent(event);
}

void VyCustomTitlebarWindow::customWindowStateChanged(VyCustomWindowStates oldState, VyCustomWindowStates newState)
{
    VyResizeableTitlebarlessWindow::customWindowStateChanged(oldState, newState);
    // The cast relies on the base class having installed a QVBoxLayout; insertWidget() below needs
    // that type.
    auto *box = static_cast<QVBoxLayout *>(layout());
    const bool wasFull = oldState & VyWindowFullscreen;
    const bool isFull = newState & VyWindowFullscreen;
    if (!wasFull && isFull) {
        // Out of the layout, the bar takes no height from the content and floats above it as a
        // plain child. raise() is needed because the content could otherwise cover it.
        box->removeWidget(m_titlebar);
        updateGeometry();
        m_titlebar->adjustSize();
        // Leaves a gap as wide as the bar at its right: in a window 1920 wide, a bar of 40 goes to
        // x 1840.
        m_titlebar->move(int(width() - 2.0 * m_titlebar->width()), 0);
        m_titlebar->raise();
    } else if (wasFull && !isFull) {
        // Index 0 puts the bar back above the content; plain addWidget() would place it below.
        box->insertWidget(0, m_titlebar, 0, Qt::AlignTop);
        updateGeometry();
    }
}

// Shrinks a widget larger than the available area of its screen; one that fits is left untouched.
// The size is taken before the content moves into a scroll area, so the result comes from the
// original size and not from one the new layout chose.
void fitToScreen(QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : nullptr;
    if (!screen)
        return;
    const QSize area = screen->availableGeometry().size();
    const QSize size = widget->size();
    if (size.width() <= area.width() && size.height() <= area.height())
        return;
    // A title-bar window's content scrolls within the area it is given.
    if (auto *window = qobject_cast<VyCustomTitlebarWindow *>(widget))
        window->scrollCentralWidget();
    // The layout must work out its new, smaller minimum first; with the content's old minimum
    // still in force, the resize below would be held back.
    if (widget->layout())
        widget->layout()->activate();
    // An explicit minimum larger than the area would win over resize(), so it is cut first. A size
    // of 1400 by 1200 in an area of 1920 by 1040 ends as 1400 by 1040.
    widget->setMinimumSize(widget->minimumSize().boundedTo(area));
    widget->resize(size.boundedTo(area));
}

void centerOnScreen(QWidget *widget)
{
    if (!widget)
        return;
    const QScreen *s = widget->screen();
    if (!s)
        return;
    // Fitting has to come before centring, because the position depends on the final size.
    if (widget->isWindow())
        fitToScreen(widget);
    // Centred, and within the area when it fits there.
    const QRect area = s->availableGeometry();
    QPoint topLeft = centeredTopLeft(widget->size(), area);
    // The limit at the left or top is applied last and so wins for a widget that is too large.
    // With a height of 1200 in an area of 1040 starting at 0, the upper limit is -160, but the
    // result is 0 and the title stays in reach.
    topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.left() + area.width() - widget->width())));
    topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.top() + area.height() - widget->height())));
    widget->move(topLeft);
}

// Shows the window and blocks in a local event loop until it closes or is destroyed. An empty
// mayClose lets it close without a question, and an empty afterShow is skipped. With
// WA_DeleteOnClose set, the window and the content it owns are deleted after closing, so callers
// must not rely on either afterwards.
void execModalTitlebarWindow(VyCustomTitlebarWindow *window, QWidget *content, const std::function<bool()> &mayClose,
                             const std::function<void()> &afterShow)
{
    // Becomes null when the window is deleted, so the handler below never reaches a dead window.
    QPointer<VyCustomTitlebarWindow> guard(window);
    // A window opened over its own content would become its content's child.
    if (content && content->isAncestorOf(window))
        window->setParent(nullptr, window->windowFlags());
    if (content)
        window->setCentralWidget(content);
    QEventLoop loop;
    // With the loop as context, the connection ends when this function returns, so the captured
    // references can't outlive what they refer to. If an earlier handler already prevented the
    // close, or closing isn't allowed, the loop goes on without asking mayClose.
    QObject::connect(window, &VyResizeableTitlebarlessWindow::sClosing, &loop,
                     [&loop, guard, &mayClose](bool &preventClose) {
                         if (preventClose || !guard || !guard->canClose())
                             return;
                         if (mayClose && !mayClose()) {
                             // Tells the sender of sClosing that the close was refused; the loop
                             // keeps running.
                             preventClose = true;
                             return;
                         }
                         loop.quit();
                     });
    // Ends the loop also when the window is deleted without being closed; otherwise exec() would
    // wait on.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    // Centred after show(), when the window has got its size from its layout.
    centerOnScreen(window);
    if (afterShow)
        afterShow();
    loop.exec();
}

VyCustomTitlebarWindow *hostTitlebarWindow(QWidget *content)
{
    QWidget *parent = content ? content->parentWidget() : nullptr;
    if (auto *window = qobject_cast<VyCustomTitlebarWindow *>(parent))
        return window;
    // Content fitToScreen put into a scroll area: viewport, area, window.
    QWidget *area = parent ? parent->parentWidget() : nullptr;
    // The property tells the area made by scrollCentralWidget() from other scroll areas; content
    // inside one of those has no host here.
    if (area && area->property(FitScrollAreaProperty).toBool())
        return qobject_cast<VyCustomTitlebarWindow *>(area->parentWidget());
    return nullptr;
}

// Lets content close itself without knowing how it is shown: its host window closes if there is
// one, else the content itself. Null does nothing.
void closeHostTitlebarWindow(QWidget *content)
{
    if (VyCustomTitlebarWindow *host = hostTitlebarWindow(content))
        host->close();
    else if (content)
        content->close();
}

// QRect's center() rounds down: for 800 by 600 in an area of 1920 by 1040 at the origin it is
// (959, 519), which gives (559, 219). The result may lie outside the area, so centerOnScreen()
// limits it.
QPoint centeredTopLeft(const QSize &size, const QRect &area)
{
    const QPoint c = area.center();
    return QPoint(c.x() - size.width() / 2, c.y() - size.height() / 2);
}

// Accepts any widget within a window and looks up the top-level window itself; for windows of
// other types nothing happens.
void showWindowSystemMenu(QWidget *widget, const QPoint &globalPos)
{
    if (!widget)
        return;
    auto *window = qobject_cast<VyResizeableTitlebarlessWindow *>(widget->window());
    if (!window)
        return;
    window->updateSystemMenu();
    // popup() returns at once, unlike exec(), so the caller goes on while the menu is open.
    window->systemMenu()->popup(globalPos);
}

// Returns the window not yet shown and without content; execModalTitlebarWindow() takes care of
// both.
VyCustomTitlebarWindow *newModalToolWindow(QWidget *parent, const QString &title, bool resizeable)
{
    // Opened without a parent, the window goes over the active window, when
    // that is shown (a tool not yet placed in its window may be the active
    // one after a question it asked).
    QWidget *opener = parent ? parent->window() : QApplication::activeWindow();
    if (!parent && opener && !opener->isVisible())
        opener = nullptr;
    auto *window = new VyCustomTitlebarWindow(opener);
    window->setWindowTitle(title);
    window->titlebar()->setMaximizeButtonVisible(resizeable);
    // This also turns off the system menu on a right click on the title, as
    // on_iconMenuButton_clicked() checks the same flag.
    window->titlebar()->setIconMenuButtonVisible(false);
    window->titlebar()->setFullscreenButtonVisible(false);
    window->setResizeable(resizeable);
    window->setWindowModality(Qt::ApplicationModal);
    // The window deletes itself once closed, so callers should hold it in a QPointer if they need
    // it later.
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}
