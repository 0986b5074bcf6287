#pragma once

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QToolButton;
class VyAutoTextShorteningLabel;
class VyCommandManager;
class VyDocumentTabBar;
class VyDocumentTabButton;
class VyMenu;

// What the bar shows of the views in its tabs. The views and their
// documents belong to the layers above the kit; the owner of the bar (the
// document group view) implements this interface and sets it on the bar.
class VyDocumentTabViewAccess
{
public:
    virtual ~VyDocumentTabViewAccess();
    // p_kind 0: the text of the tab, 1: its tooltip.
    virtual QString tabTitle(QWidget *p_view, int p_kind) const = 0;
    // Whether the view's document has unsaved changes.
    virtual bool isModified(QWidget *p_view) const = 0;
    // Hands every later change of the view's modified state to
    // VyDocumentTabButton::onDocumentModifiedChanged of p_tab while the tab lives.
    virtual void followModified(QWidget *p_view, VyDocumentTabButton *p_tab) = 0;
};

// One tab of the document tab bar, bound to one document view.
class VyDocumentTabButton : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive WRITE setActive)
public:
    VyDocumentTabButton(QWidget *parent, VyDocumentTabBar *bar, QWidget *docView);

    bool isActive() const { return m_active; }
    void setActive(bool active);
    QWidget *docView() const { return m_docView; }
    VyDocumentTabBar *tabBar() const { return m_bar; }
    QString tabText(bool withSuffix = true) const;
    void updateTitle();
    VyAutoTextShorteningLabel *label() const { return m_label; }
    QPushButton *closeButton() const { return m_closeButton; }

signals:
    void sTabActivateRequest(VyDocumentTabButton *p_sender);
    void sTabCloseRequest(VyDocumentTabButton *p_sender);
    void sTabSwitchRequest(VyDocumentTabButton *p_button1, VyDocumentTabButton *p_button2);
    void sTabTransferRequest(VyDocumentTabButton *p_srcButton, VyDocumentTabButton *p_dstButton,
                             VyDocumentTabBar *p_srcBar, VyDocumentTabBar *p_dstBar);
    void sTabOpenContextMenuRequest(VyDocumentTabButton *p_sender, QPoint p_globalPos);

public slots:
    void onCloseButtonClicked();
    void onDocumentModifiedChanged(bool p_modified);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    VyDocumentTabButton *tabAt(const QPoint &globalPos, QWidget **under) const;

    bool m_active = false;
    bool m_pressed = false;
    bool m_dragging = false;
    QPushButton *m_closeButton = nullptr;
    QString m_styleSheet;
    VyDocumentTabBar *m_bar = nullptr;
    QPointer<QWidget> m_docView;
    VyAutoTextShorteningLabel *m_label = nullptr;
};

// The row of document tabs of one document group.
class VyDocumentTabBar : public QWidget
{
    Q_OBJECT
public:
    explicit VyDocumentTabBar(QWidget *parent = nullptr);

    // Not owned; it must outlive the bar's tabs. Without one the tabs show
    // no title and no modified marker.
    void setViewAccess(VyDocumentTabViewAccess *access) { m_access = access; }
    VyDocumentTabViewAccess *viewAccess() const { return m_access; }

    void setupContextMenu(VyCommandManager *manager);
    void addTab(QWidget *docView);
    void setCurrentView(QWidget *docView);
    void closeTabs(int mode, bool canDeleteTabView);
    int count() const;
    void updateTabTexts();
    void setActiveTab(VyDocumentTabButton *button);
    bool closeTab(VyDocumentTabButton *button, bool canDeleteTabView);
    VyDocumentTabButton *activeTab() const;
    QList<VyDocumentTabButton *> tabButtons() const;
    VyMenu *tabsListMenu() const { return m_tabsListMenu; }
    VyMenu *contextMenu() const { return m_contextMenu; }
    void refreshTabsListTexts();

signals:
    void sCountTabsChanged(int p_from, int p_to);
    void sActiveTabChanged(QWidget *p_oldDocView, QWidget *p_newDocView);
    void sPreTabClose(QWidget *p_docView, bool p_canDeleteTabView, bool &canCloseThisTab,
                      bool &canContinueCloseOtherTabs);
    void sTabClosed(QWidget *p_docView, bool p_canDeleteTabView);
    void sTabTransferRequest(QWidget *p_srcDocView, QWidget *p_dstDocView, VyDocumentTabBar *p_srcBar,
                             VyDocumentTabBar *p_dstBar);

public slots:
    void onTabActivateRequest(VyDocumentTabButton *p_sender);
    void onTabCloseRequest(VyDocumentTabButton *p_sender);
    void onTabSwitchRequest(VyDocumentTabButton *p_button1, VyDocumentTabButton *p_button2);
    void onTabTransferRequest(VyDocumentTabButton *p_srcButton, VyDocumentTabButton *p_dstButton,
                              VyDocumentTabBar *p_srcBar, VyDocumentTabBar *p_dstBar);
    void onTabOpenContextMenuRequest(VyDocumentTabButton *p_sender, QPoint p_globalPos);
    void onTabsListMenuActionTriggered(QAction *p_action);

private:
    void rebuildTabsListMenu();
    void refreshTabsListChecks();

    QWidget *m_tabContainer = nullptr;
    QHBoxLayout *m_tabLayout = nullptr;
    QToolButton *m_listButton = nullptr;
    VyMenu *m_tabsListMenu = nullptr;
    VyMenu *m_contextMenu = nullptr;
    VyDocumentTabViewAccess *m_access = nullptr;
};
