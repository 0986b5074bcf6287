#pragma once

#include "VyResizeableTitlebarlessWindow.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QPushButton;
class QScrollArea;
class VyAutoTextShorteningLabel;
class VyCustomTitlebarWindow;

// The system's own title bar: title, window buttons, dragging with snapping
// to the screen halves and maximizing at the top edge.
class VyCustomTitlebar : public QWidget
{
    Q_OBJECT
public:
    explicit VyCustomTitlebar(QWidget *parent = nullptr);

    void addToolbarWidget(QWidget *widget);
    void setCloseButtonEnabled(bool enabled);
    void setCloseButtonVisible(bool visible);
    void setFullscreenButtonVisible(bool visible);
    void setIconMenuButtonVisible(bool visible);
    void setMaximizeButtonEnabled(bool enabled);
    void setMaximizeButtonVisible(bool visible);
    void setMinimizeButtonEnabled(bool enabled);
    void setMinimizeButtonVisible(bool visible);
    void setTitle(const QString &title);
    void updateButtons();
    void attachToWindow();
    // Stops filtering the window's events and forgets it.
    void detachFromWindow();

    bool maximizeAllowed() const { return m_maximizeEnabled && m_maximizeVisible; }
    bool minimizeAllowed() const { return m_minimizeEnabled && m_minimizeVisible; }
    bool fullscreenAllowed() const { return m_fullscreenEnabled && m_fullscreenVisible; }
    bool closeAllowed() const { return m_closeEnabled && m_closeVisible; }
    VyCustomTitlebarWindow *attachedWindow() const { return m_attachedWindow; }
    VyAutoTextShorteningLabel *titleLabel() const { return m_titleLabel; }

public slots:
    void on_closeButton_clicked();
    void on_minimizeButton_clicked();
    void on_maximizeButton_clicked();
    void on_maximizeRestoreButton_clicked();
    void on_fullscreenButton_clicked();
    void on_fullscreenRestoreButton_clicked();
    void on_iconMenuButton_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPushButton *makeButton(const char *name, const QSize &size, const QString &icon, const QString &disabledIcon);
    void afterFlagChange();
    bool canRun(bool allowed, int stateBit, bool bitSet) const;
    bool handleMouse(QEvent *event);

    QHBoxLayout *m_layout = nullptr;
    QPushButton *m_iconMenuButton = nullptr;
    QWidget *m_customToolbar = nullptr;
    VyAutoTextShorteningLabel *m_titleLabel = nullptr;
    QPushButton *m_fullscreenRestoreButton = nullptr;
    QPushButton *m_fullscreenButton = nullptr;
    QWidget *m_space = nullptr;
    QPushButton *m_minimizeButton = nullptr;
    QPushButton *m_maximizeRestoreButton = nullptr;
    QPushButton *m_maximizeButton = nullptr;
    QPushButton *m_closeButton = nullptr;

    bool m_dragging = false;
    QPoint m_lastDragPos;
    QPoint m_pressPos;
    QPoint m_grabOffset;
    QSize m_grabWindowSize;
    double m_grabRatioX = 0.0;
    double m_grabRatioY = 0.0;
    int m_snapMode = 0;
    QPointer<VyCustomTitlebarWindow> m_attachedWindow;
    bool m_minimizeEnabled = true, m_minimizeVisible = true;
    bool m_maximizeEnabled = true, m_maximizeVisible = true;
    bool m_fullscreenEnabled = true, m_fullscreenVisible = true;
    bool m_closeEnabled = true, m_closeVisible = true;
    bool m_iconMenuEnabled = true, m_iconMenuVisible = true;
};

// The window of every top-level window and dialog: frameless window with the
// title bar on top and a replaceable central widget below.
class VyCustomTitlebarWindow : public VyResizeableTitlebarlessWindow
{
    Q_OBJECT
public:
    explicit VyCustomTitlebarWindow(QWidget *parent = nullptr);
    ~VyCustomTitlebarWindow() override;

    VyCustomTitlebar *titlebar() const { return m_titlebar; }
    QWidget *centralWidget() const { return m_centralWidget; }
    void setCentralWidget(QWidget *widget);
    // Shows the central widget in a scroll area (once; fitToScreen does it
    // for a window too large); centralWidget() stays the content.
    void scrollCentralWidget();
    // The scroll area of scrollCentralWidget, else null.
    QScrollArea *contentScrollArea() const { return m_contentScrollArea; }

    bool canMaximize() const override;
    bool canMinimize() const override;
    bool canFullscreen() const override;
    bool canClose() const override;
    void customWindowStateChanged(VyCustomWindowStates oldState, VyCustomWindowStates newState) override;

protected:
    // F11 puts a window that may go full screen into it and back, Escape
    // leaves it; keys its content handles do not arrive here.
    void keyPressEvent(QKeyEvent *event) override;

private:
    VyCustomTitlebar *m_titlebar = nullptr;
    QPointer<QWidget> m_centralWidget;
    QScrollArea *m_contentScrollArea = nullptr;
};

// A titled window for a tool or settings widget over the parent's top-level
// window (standing alone without one): application modal, without icon-menu
// and fullscreen buttons, deleted when closed; a resizeable one can also be
// maximized, other ones have no maximize button. The caller sets its central
// widget and shows it.
VyCustomTitlebarWindow *newModalToolWindow(QWidget *parent, const QString &title, bool resizeable = false);
// Keeps a window within the available area of its screen: one larger than
// it gets the area's size, a title-bar window's content then scrolls.
void fitToScreen(QWidget *widget);
// Fits a window to the available area of its screen (fitToScreen) and
// centres it there.
void centerOnScreen(QWidget *widget);

// Puts content (when given) into the window, shows it centred on its screen,
// runs afterShow (when given) and waits in a local event loop until the window
// has closed. Every request to close it asks mayClose (when given) first;
// false keeps the window open. A close the window itself refuses (its close
// button is disabled, or a receiver of sClosing connected earlier prevents it)
// does not end the wait; a window taken down with its parent does.
void execModalTitlebarWindow(VyCustomTitlebarWindow *window, QWidget *content,
                             const std::function<bool()> &mayClose = nullptr,
                             const std::function<void()> &afterShow = nullptr);
// The title-bar window a widget is the content of (scrolled by fitToScreen
// or not), else null.
VyCustomTitlebarWindow *hostTitlebarWindow(QWidget *content);
// Closes the widget's host title-bar window, or the widget itself without one.
void closeHostTitlebarWindow(QWidget *content);
// The top-left corner that centres a rectangle of the size on the area.
QPoint centeredTopLeft(const QSize &size, const QRect &area);
