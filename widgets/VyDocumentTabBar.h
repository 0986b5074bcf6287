#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QPushButton;
class QToolButton;
class VyAutoTextShorteningLabel;
class VyCommandManager;
class VyDocument;
class VyDocumentTabBar;
class VyMenu;

// The views shown in document tabs belong to the main window layer; the tab
// bar knows them as widgets and reaches their titles and documents through
// these functions, which the owner installs.
struct VyDocumentTabViewAccess
{
    // kind 0: the text of the tab, kind 1: its tooltip.
    std::function<QString(QWidget *p_view, int p_kind)> title;
    std::function<VyDocument *(QWidget *p_view)> document;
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
    void onDocumentModifiedChanged(VyDocument *p_document, bool p_modified);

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

    void setViewAccess(const VyDocumentTabViewAccess &access) { m_access = access; }
    const VyDocumentTabViewAccess &viewAccess() const { return m_access; }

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
    VyDocumentTabViewAccess m_access;
};
