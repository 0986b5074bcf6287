/*
 * Declares the widgets of the ribbon's main menu and the interface shared by items of the
 * tab-button row. The main button owns the popup and holds a content widget in it; when that is
 * the two-column menu, the menu's close request closes the popup. Entry buttons report a resting
 * pointer by signal, and the menu answers by rebuilding its page.
 */
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

class QMenu;
class QVBoxLayout;
class VyMenu;

// Interface of every widget of the ribbon's tab-button row; the key is the
// widget's object name.
class VyRibbonTabBarItem
{
public:
    virtual ~VyRibbonTabBarItem();
    virtual QString key() const = 0;
};

// A menu entry that shows its default action and signals when the pointer has rested on it.
// Entries with a submenu ignore mouse clicks.
class VyRibbonMainMenuButton : public QToolButton
{
    Q_OBJECT
public:
    explicit VyRibbonMainMenuButton(QWidget *parent = nullptr);

signals:
    void sHoveredAWhile(VyRibbonMainMenuButton *p_button);

public slots:
    void onHoveredAWhileTimerTimeout();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void actionEvent(QActionEvent *event) override;

private:
    bool passesMouse() const;
    // A member that also has this button as its QObject parent. Members are destroyed before the
    // base class deletes its children, so the timer is not deleted twice.
    QTimer m_hoverTimer {this};
};

class VyRibbonMainMenuSeparator : public QLabel
{
    Q_OBJECT
public:
    VyRibbonMainMenuSeparator(QWidget *parent, const QString &variant);
};

class VyRibbonMainMenuHeadline : public QLabel
{
    Q_OBJECT
public:
    VyRibbonMainMenuHeadline(QWidget *parent, const QString &text);
};

// Two-column main menu: large entries on the left, the page of the hovered
// entry's submenu on the right.
class VyRibbonMainMenu : public QWidget
{
    Q_OBJECT
public:
    explicit VyRibbonMainMenu(QWidget *parent = nullptr);

    // Reparents a non-separator action to the button created for it.
    void addMenuAction(QAction *action);
    void addSeparator();
    void selectButtonOfAction(QAction *action);
    void setDefaultSubmenu(QMenu *menu) { m_defaultSubmenu = menu; }
    QWidget *entryColumn() const { return m_entryColumn; }
    QWidget *pageArea() const { return m_pageArea; }
    VyRibbonMainMenuButton *selectedButton() const { return m_selectedButton; }

signals:
    void sCloseRequest();

public slots:
    void onButtonHoveredAWhile(VyRibbonMainMenuButton *p_button);
    void onButtonActionTriggered();
    // Called for links in labels whose action sets custom_label_allow_url_event; the base version
    // does nothing, so override it to handle the link.
    virtual void onSubmenuCustomLabelLinkActivated(const QString &p_linkUrl);

private:
    void insertIntoColumn(QWidget *widget);
    void insertIntoPage(QWidget *widget);

    QWidget *m_entryColumn = nullptr;
    QWidget *m_pageArea = nullptr;
    // Not owned. Shown when the hovered or selected entry has no submenu, and must outlive its use
    // here.
    QMenu *m_defaultSubmenu = nullptr;
    // Null unless an entry was preselected; cleared by each page build.
    VyRibbonMainMenuButton *m_selectedButton = nullptr;
};

// The button at the left end of the ribbon's tab-button row that opens the
// main menu.
class VyRibbonMainButton : public QPushButton, public VyRibbonTabBarItem
{
    Q_OBJECT
public:
    VyRibbonMainButton(QWidget *parent, const QString &text);

    QString key() const override { return objectName(); }
    void setMenuContentWidget(QWidget *widget);
    QWidget *menuContentWidget() const;
    VyMenu *popup() const { return m_popup; }

public slots:
    void onMenuAboutToShow();
    void onMenuCloseRequest();

private:
    // Sits inside the popup through a widget action; its layout holds the content widget.
    QWidget *m_holder = nullptr;
    VyMenu *m_popup = nullptr;
};
