#pragma once

#include "VyDocumentTabBar.h"

#include <QWidget>

class QStackedWidget;
class QToolButton;
class VyCommandManager;
class VyDocumentView;

// One pane of the document area: a row of document tabs over a stack that
// shows the view of the active tab. It relays the tab bar's events to the
// main widget, keeps the stack in step with the active tab, takes closed
// views out (deleting them later when the close is for good) and reports
// when the focus enters it. What to ask before closing, when to split and
// where a dragged tab goes are the main widget's decisions. It tells its tab
// bar the titles and modified states of its document views.
class VyDocumentGroupView : public QWidget, public VyDocumentTabViewAccess
{
    Q_OBJECT

public:
    VyDocumentGroupView(QWidget *p_parent, VyCommandManager *p_manager);
    ~VyDocumentGroupView() override;

    QString tabTitle(QWidget *p_view, int p_kind) const override;
    bool isModified(QWidget *p_view) const override;
    void followModified(QWidget *p_view, VyDocumentTabButton *p_tab) override;

    bool addDocumentView(QWidget *p_view);
    void closeTabs(int p_mode, bool p_deleteViews);
    int count() const;
    VyDocumentView *currentDocumentView() const;
    QList<VyDocumentView *> documentViews() const;
    void setCurrentView(VyDocumentView *p_view);
    void updateTabTexts();
    void setJoinButtonVisible(bool p_visible);
    void setSplitButtonVisible(bool p_visible);
    void setAlwaysShowHeader(bool p_on);
    void setHideMode(bool p_hide);

    VyDocumentTabBar *tabBar() const { return m_tabBar; }
    QWidget *header() const { return m_header; }
    QToolButton *joinButton() const { return m_joinButton; }
    QToolButton *splitButton() const { return m_splitButton; }
    QStackedWidget *stack() const { return m_stack; }

signals:
    void sCountDocumentGroupViewTabsChanged(VyDocumentGroupView *p_groupView, int p_from, int p_to);
    void sActiveDocumentGroupViewTabChanged(VyDocumentGroupView *p_groupView, VyDocumentView *p_oldDocView,
                                            VyDocumentView *p_newDocView);
    void sDocumentGroupViewPreTabClose(VyDocumentGroupView *p_groupView, VyDocumentView *p_docView,
                                       bool p_isTabViewDeleted, bool &canCloseThisTab, bool &canContinueCloseOtherTabs);
    void sDocumentGroupViewTabClosed(VyDocumentGroupView *p_groupView, VyDocumentView *p_docView,
                                     bool p_isTabViewDeleted);
    void sDocumentGroupViewTabTransferRequest(VyDocumentView *p_srcDocView, VyDocumentView *p_dstDocView,
                                              VyDocumentGroupView *p_srcGroupView, VyDocumentGroupView *p_dstGroupView);
    void sThisOrChildGotFocus(VyDocumentGroupView *p_groupView);
    void sRequestSplitDocumentGroupView();
    void sRequestJoinDocumentGroupView();

public slots:
    void onActiveDocumentTabChanged(QWidget *p_oldDocView, QWidget *p_newDocView);
    void onCountDocumentTabsChanged(int p_oldTabCount, int p_newTabCount);
    void onDocumentPreTabClose(QWidget *p_docView, bool p_canDeleteTabView, bool &canCloseThisTab,
                               bool &canContinueCloseOtherTabs);
    void onDocumentTabClosed(QWidget *p_docView, bool p_canDeleteTabView);
    void onDocumentTabTransferRequest(QWidget *p_srcDocView, QWidget *p_dstDocView, VyDocumentTabBar *p_srcBar,
                                      VyDocumentTabBar *p_dstBar);
    void onApplicationFocusedWidgetChanged(QWidget *p_old, QWidget *p_new);

private:
    void updateHeaderVisibility();
    static VyDocumentGroupView *groupOf(QWidget *p_widget);

    bool m_hideMode = false;
    QWidget *m_header = nullptr;
    VyDocumentTabBar *m_tabBar = nullptr;
    QStackedWidget *m_stack = nullptr;
    QToolButton *m_joinButton = nullptr;
    QToolButton *m_splitButton = nullptr;
    bool m_alwaysShowHeader = false;
};

Q_DECLARE_METATYPE(VyDocumentGroupView *)
