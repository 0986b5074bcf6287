#pragma once

#include <QFrame>
#include <QRect>
#include <QTimer>

class QAction;
class QMenu;

// State bits of the frameless window: 0 is the normal state.
enum VyCustomWindowState { VyWindowMinimized = 1, VyWindowMaximized = 2, VyWindowFullscreen = 4 };
typedef int VyCustomWindowStates;

// Top-level frameless window with its own 4-pixel resize border and its own
// window state (normal, minimized, maximized, fullscreen, snapped to a half).
class VyResizeableTitlebarlessWindow : public QFrame
{
    Q_OBJECT
public:
    // Window menu commands (the values of the Windows system commands).
    enum SystemCommand {
        ScSize = 0xF000,
        ScMove = 0xF010,
        ScMinimize = 0xF020,
        ScMaximize = 0xF030,
        ScClose = 0xF060,
        ScRestore = 0xF120
    };

    explicit VyResizeableTitlebarlessWindow(QWidget *parent = nullptr);

    VyCustomWindowStates customWindowState() const { return m_stateBits; }
    bool isResizeable() const { return m_resizeable; }
    void setResizeable(bool resizeable);
    // Enables and greys the entries of the window menu for the current state.
    void updateSystemMenu();
    // The window menu (restore, move, size, minimize, maximize, close) shown
    // for a right click on the title bar.
    QMenu *systemMenu();
    QAction *systemMenuAction(SystemCommand command);
    // Runs a window menu command; returns whether the window handled it itself.
    bool handleSystemCommand(int command);
    void bringToFront();
    QRect customNormalGeometry() const { return m_normalGeometry; }
    int hoverResizeZone() const { return m_hoverResizeZone; }

    virtual bool canMaximize() const;
    virtual bool canMinimize() const;
    virtual bool canFullscreen() const;
    virtual bool canClose() const;
    virtual void customWindowStateChanged(VyCustomWindowStates oldState, VyCustomWindowStates newState);
    virtual void showCustomNormal();
    virtual void showCustomMinimized();
    virtual void showCustomMaximized(const QRect &restoreGeometry = QRect());
    virtual void snapToHalf(bool left);
    virtual void showCustomFullscreen();
    virtual void restorePrevious();

signals:
    void sCustomWindowStateChanged(VyCustomWindowStates p_oldState, VyCustomWindowStates p_newState);
    void sClosing(bool &p_preventClose);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    // A window with a parent is transient for the parent's window (the
    // window manager keeps it above that window and moves it with it); a
    // modal one takes the focus as it shows.
    void showEvent(QShowEvent *event) override;

private:
    void notify(VyCustomWindowStates oldState);
    void checkHover();
    QRect screenGeometry() const;
    QRect availableGeometry() const;
    int resizeZoneAt(const QPoint &pos) const;
    bool resizeBorderActive() const;

    int m_activeResizeZone = 0;
    int m_hoverResizeZone = 0;
    QRect m_resizeStartGeometry;
    QPoint m_resizeStartPos;
    bool m_stretchToFullHeight = false;
    bool m_resizeable = true;
    QTimer m_hoverTimer;
    VyCustomWindowStates m_stateBits = 0;
    QRect m_normalGeometry;
    QString m_frameStyleSheet;
    QMenu *m_systemMenu = nullptr;
};
