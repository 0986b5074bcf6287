/*
 * Declares a ribbon made of tab buttons and tab pages, with the menu widget that holds them. A
 * button and its page point at each other, so code that has one can reach the other. A button
 * reports a click together with itself, in the same form that the menu's tab slot takes, so one
 * slot can serve all buttons. Pages and categories are looked up by string key.
 */
#pragma once

#include "VyRibbonCategory.h"
#include "VyRibbonMainMenu.h"

#include <QPushButton>
#include <QWidget>

class QHBoxLayout;
class QToolButton;
// Declared ahead because the button class below holds a pointer to a page, while the page class in
// turn holds a pointer to a button.
class VyRibbonTab;
class VyToolbarScrollWidget;

// The button of one ribbon tab.
class VyRibbonTabButton : public QPushButton, public VyRibbonTabBarItem
{
    Q_OBJECT
public:
    VyRibbonTabButton(QWidget *parent, const QString &key, const QString &title);

    // The object name doubles as the key, so renaming the button object also changes the key it
    // reports.
    QString key() const override { return objectName(); }
    VyRibbonTab *tab() const { return m_tab; }
    // Sets this side of the link only. The page's setTabButton must be called as well for the pair
    // to be complete.
    void setTab(VyRibbonTab *tab) { m_tab = tab; }

signals:
    void sTabButtonClicked(VyRibbonTabButton *p_button, bool p_checked);

public slots:
    void onClicked(bool checked);

private:
    VyRibbonTab *m_tab = nullptr;
};

// The page of one ribbon tab: categories side by side.
class VyRibbonTab : public QWidget
{
    Q_OBJECT
public:
    VyRibbonTab(QWidget *parent, const QString &key);

    bool addCategory(const QString &key, const QString &title);
    bool insertCategory(int index, const QString &key, const QString &title);
    VyRibbonCategory *category(const QString &key) const;
    QList<VyRibbonCategory *> categories() const;
    VyRibbonTabButton *tabButton() const { return m_tabButton; }
    void setTabButton(VyRibbonTabButton *button) { m_tabButton = button; }

private:
    // Null until setTabButton is called, so callers of tabButton() on a fresh page must allow for
    // that.
    VyRibbonTabButton *m_tabButton = nullptr;
};

// The ribbon: a row of tab buttons (optionally led by the main button), a
// close-document button, and the page of the checked tab, fitted into the
// available width.
class VyRibbonMenu : public QWidget
{
    Q_OBJECT
public:
    explicit VyRibbonMenu(QWidget *parent = nullptr);

    bool addMainButton(const QString &text);
    VyRibbonMainButton *mainButton() const;
    bool addTab(const QString &key, const QString &title);
    bool insertTab(int index, const QString &key, const QString &title);
    VyRibbonTab *tab(const QString &key) const;
    QList<VyRibbonTab *> tabs() const;
    VyRibbonTab *currentTab() const;
    void clickTabButton(const QString &key);
    void refitTab(VyRibbonTab *tab, int width);
    void fitTab(VyRibbonTab *tab, int newWidth, int oldWidth);

    QWidget *tabButtonRow() const { return m_tabButtonRow; }
    VyToolbarScrollWidget *pageScroller() const { return m_pageScroller; }
    QWidget *pageContainer() const { return m_pageContainer; }
    QToolButton *closeDocumentButton() const { return m_closeDocumentButton; }

signals:
    void sCloseDocumentButtonClicked();

public slots:
    void onTabButtonClicked(VyRibbonTabButton *p_button, bool p_checked);
    void onMainButtonClicked();

private:
    QList<VyRibbonTabButton *> tabButtons() const;
    void onPageScrollerSizeChanged(const QSize &oldSize, const QSize &newSize);

    QWidget *m_tabButtonRow = nullptr;
    QHBoxLayout *m_rowLayout = nullptr;
    VyToolbarScrollWidget *m_rowScroller = nullptr;
    QToolButton *m_closeDocumentButton = nullptr;
    QWidget *m_pageContainer = nullptr;
    VyToolbarScrollWidget *m_pageScroller = nullptr;
};
