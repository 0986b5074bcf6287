/*
 * A group shows several document views in a stack, under a header with a tab bar and the join and
 * split buttons. The tab bar leads: switching and closing go through it, and its signals make the
 * stack follow. The group then emits signals of its own, in which plain widgets are cast to
 * document views, so that receivers can act on them. Splitting, joining and moving a tab to
 * another group are only requested by signal, not done here.
 */
#include "VyDocumentGroupView.h"

#include "VyDocument.h"
#include "VyDocumentTabBar.h"
#include "VyDocumentView.h"
#include "VyHelpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *headerButton(QWidget *p_parent, const char *p_name, const char *p_icon, const QString &p_toolTip)
{
    auto *button = new QToolButton(p_parent);
    button->setObjectName(QLatin1String(p_name));
    button->setAutoRaise(true);
    button->setIcon(loadIcon(QLatin1String(p_icon)));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(p_toolTip);
    return button;
}

} // namespace

VyDocumentGroupView::VyDocumentGroupView(QWidget *p_parent, VyCommandManager *p_manager) : QWidget(p_parent)
{
    // Signals of the group carry both pointer types.
    static const int registered = qRegisterMetaType<VyDocumentGroupView *>("VyDocumentGroupView*")
                                  + qRegisterMetaType<VyDocumentView *>("VyDocumentView*");
    // The static runs both registrations once, when the first group is made; its sum has no use.
    Q_UNUSED(registered);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    m_header = new QWidget(this);
    auto *headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(0);
    m_tabBar = new VyDocumentTabBar(m_header);
    m_tabBar->setViewAccess(this);
    m_tabBar->setupContextMenu(p_manager);
    m_joinButton = headerButton(m_header, "joinButton", ":img/misc/docgroup_join.svg", tr("Remove split"));
    m_splitButton = headerButton(m_header, "splitButton", ":img/misc/docgroup_split.svg", tr("Split"));
    headerLayout->addWidget(m_tabBar, 1);
    headerLayout->addWidget(m_joinButton);
    headerLayout->addWidget(m_splitButton);
    // Stays hidden until updateHeaderVisibility finds a reason to show it, such as a second tab.
    m_header->hide();

    m_stack = new QStackedWidget(this);
    m_stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_stack);

    connect(m_tabBar, &VyDocumentTabBar::sActiveTabChanged, this, &VyDocumentGroupView::onActiveDocumentTabChanged);
    connect(m_tabBar, &VyDocumentTabBar::sCountTabsChanged, this, &VyDocumentGroupView::onCountDocumentTabsChanged);
    // The slot takes two bool references that receivers may write, so it has to run inside the
    // emit, before the tab bar goes on.
    connect(m_tabBar, &VyDocumentTabBar::sPreTabClose, this, &VyDocumentGroupView::onDocumentPreTabClose,
            Qt::DirectConnection);
    connect(m_tabBar, &VyDocumentTabBar::sTabClosed, this, &VyDocumentGroupView::onDocumentTabClosed);
    connect(m_tabBar, &VyDocumentTabBar::sTabTransferRequest, this, &VyDocumentGroupView::onDocumentTabTransferRequest);
    connect(m_joinButton, &QToolButton::clicked, this, &VyDocumentGroupView::sRequestJoinDocumentGroupView);
    connect(m_splitButton, &QToolButton::clicked, this, &VyDocumentGroupView::sRequestSplitDocumentGroupView);
    connect(qApp, &QApplication::focusChanged, this, &VyDocumentGroupView::onApplicationFocusedWidgetChanged);
}

VyDocumentGroupView::~VyDocumentGroupView() = default;

QString VyDocumentGroupView::tabTitle(QWidget *p_view, int p_kind) const
{
    auto *view = qobject_cast<VyDocumentView *>(p_view);
    return view ? view->title(p_kind == 1, false, false) : QString();
}

bool VyDocumentGroupView::isModified(QWidget *p_view) const
{
    auto *view = qobject_cast<VyDocumentView *>(p_view);
    // A view without a document counts as unmodified.
    return view && view->document() && view->document()->isModified();
}

void VyDocumentGroupView::followModified(QWidget *p_view, VyDocumentTabButton *p_tab)
{
    // The tab button is the context object, so the connection ends with it and the lambda is not
    // called with a dead p_tab.
    auto *view = qobject_cast<VyDocumentView *>(p_view);
    if (VyDocument *document = view ? view->document() : nullptr)
        connect(document, &VyDocument::sModifiedChanged, p_tab,
                [p_tab](VyDocument *, bool p_modified) { p_tab->onDocumentModifiedChanged(p_modified); });
}

bool VyDocumentGroupView::addDocumentView(QWidget *p_view)
{
    if (!p_view)
        return false;
    // The view enters the stack before it gets a tab: if adding the tab makes it active,
    // onActiveDocumentTabChanged needs to find it in the stack.
    p_view->setParent(m_stack);
    m_stack->addWidget(p_view);
    if (auto *view = qobject_cast<VyDocumentView *>(p_view))
        view->setActive(false);
    m_tabBar->addTab(p_view);
    return true;
}

void VyDocumentGroupView::closeTabs(int p_mode, bool p_deleteViews)
{
    m_tabBar->closeTabs(p_mode, p_deleteViews);
}

int VyDocumentGroupView::count() const
{
    return m_tabBar->count();
}

VyDocumentView *VyDocumentGroupView::currentDocumentView() const
{
    return qobject_cast<VyDocumentView *>(m_stack->currentWidget());
}

QList<VyDocumentView *> VyDocumentGroupView::documentViews() const
{
    // These are the stack's children in child order, which need not be the order of the tabs.
    return m_stack->findChildren<VyDocumentView *>(QString(), Qt::FindDirectChildrenOnly);
}

void VyDocumentGroupView::setCurrentView(VyDocumentView *p_view)
{
    // Goes through the tab bar, whose signal then switches the stack, so that both stay in step.
    if (p_view)
        m_tabBar->setCurrentView(p_view);
}

void VyDocumentGroupView::updateTabTexts()
{
    m_tabBar->updateTabTexts();
}

void VyDocumentGroupView::setJoinButtonVisible(bool p_visible)
{
    m_joinButton->setVisible(p_visible);
}

void VyDocumentGroupView::setSplitButtonVisible(bool p_visible)
{
    m_splitButton->setVisible(p_visible);
}

void VyDocumentGroupView::setAlwaysShowHeader(bool p_on)
{
    if (m_alwaysShowHeader == p_on)
        return;
    m_alwaysShowHeader = p_on;
    updateHeaderVisibility();
}

// There is no early return for an unchanged value, so a repeated call also reaches views added
// since the last one.
void VyDocumentGroupView::setHideMode(bool p_hide)
{
    m_hideMode = p_hide;
    updateHeaderVisibility();
    for (VyDocumentView *view : documentViews())
        view->hideSideMenus(p_hide);
}

void VyDocumentGroupView::updateHeaderVisibility()
{
    // One tab gives no header unless it is always shown, two tabs give one, and hide mode wins
    // over both. isHidden() is compared because isVisible() would also be false while the window
    // itself is not shown.
    const bool visible = !m_hideMode && (m_alwaysShowHeader || m_tabBar->count() > 1);
    if (m_header->isHidden() == visible)
        m_header->setVisible(visible);
}

void VyDocumentGroupView::onActiveDocumentTabChanged(QWidget *p_oldDocView, QWidget *p_newDocView)
{
    // Switched before the signal, so that receivers already get the new view from
    // currentDocumentView(). Without a new view the stack is left alone, but the signal still goes
    // out.
    if (p_newDocView)
        m_stack->setCurrentWidget(p_newDocView);
    emit sActiveDocumentGroupViewTabChanged(this, qobject_cast<VyDocumentView *>(p_oldDocView),
                                            qobject_cast<VyDocumentView *>(p_newDocView));
}

void VyDocumentGroupView::onCountDocumentTabsChanged(int p_oldTabCount, int p_newTabCount)
{
    updateHeaderVisibility();
    emit sCountDocumentGroupViewTabsChanged(this, p_oldTabCount, p_newTabCount);
}

void VyDocumentGroupView::onDocumentPreTabClose(QWidget *p_docView, bool p_canDeleteTabView, bool &canCloseThisTab,
                                                bool &canContinueCloseOtherTabs)
{
    emit sDocumentGroupViewPreTabClose(this, qobject_cast<VyDocumentView *>(p_docView), p_canDeleteTabView,
                                       canCloseThisTab, canContinueCloseOtherTabs);
}

void VyDocumentGroupView::onDocumentTabClosed(QWidget *p_docView, bool p_canDeleteTabView)
{
    if (p_docView) {
        m_stack->removeWidget(p_docView);
        // removeWidget leaves the stack as parent, so without this documentViews() would still
        // list the view. If it may not be deleted, it is now without an owner and receivers have
        // to take it over.
        p_docView->setParent(nullptr);
        if (p_canDeleteTabView)
            p_docView->deleteLater();
    }
    // p_docView can still be used here, because deleteLater waits for the event loop.
    emit sDocumentGroupViewTabClosed(this, qobject_cast<VyDocumentView *>(p_docView), p_canDeleteTabView);
}

VyDocumentGroupView *VyDocumentGroupView::groupOf(QWidget *p_widget)
{
    for (QWidget *widget = p_widget; widget; widget = widget->parentWidget()) {
        if (auto *group = qobject_cast<VyDocumentGroupView *>(widget))
            return group;
    }
    return nullptr;
}

void VyDocumentGroupView::onDocumentTabTransferRequest(QWidget *p_srcDocView, QWidget *p_dstDocView,
                                                       VyDocumentTabBar *p_srcBar, VyDocumentTabBar *p_dstBar)
{
    // A missing destination view is allowed, a missing source view or tab bar is not. Moves within
    // one bar are dropped.
    if (!p_srcDocView || (p_dstDocView && p_dstDocView == p_srcDocView) || !p_srcBar || !p_dstBar
        || p_srcBar == p_dstBar)
        return;
    // Both groups are found from their bars by walking up the parents, so neither is assumed to be
    // this one.
    VyDocumentGroupView *source = groupOf(p_srcBar);
    VyDocumentGroupView *target = groupOf(p_dstBar);
    if (source && target && source != target)
        emit sDocumentGroupViewTabTransferRequest(qobject_cast<VyDocumentView *>(p_srcDocView),
                                                  qobject_cast<VyDocumentView *>(p_dstDocView), source, target);
}

void VyDocumentGroupView::onApplicationFocusedWidgetChanged(QWidget *p_old, QWidget *p_new)
{
    Q_UNUSED(p_old);
    // Each group hears of all focus changes in the application and answers only if it is the
    // nearest group above the new widget. A null widget, as when the application loses focus, is
    // ignored.
    if (p_new && groupOf(p_new) == this)
        emit sThisOrChildGotFocus(this);
}
