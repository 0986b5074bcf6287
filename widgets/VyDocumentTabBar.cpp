/*
 * Shows a row of document tabs and turns mouse input on them into requests. A tab does not
 * rearrange the row itself: it emits a signal naming itself, and the bar, connected in addTab,
 * activates, closes, swaps or passes the request on. The bar reports to its owner by signals,
 * asking before a close and leaving the move of a document between two bars to the receiver. Tab
 * order lives in the layout and the active state in the tabs' own flags; the list menu is a copy
 * of both and has to be updated after every change.
 */
#include "VyDocumentTabBar.h"

#include "VyAction.h"
#include "VyCommandAction.h"
#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyHelpers.h"
#include "VyMenu.h"
#include "VyStyleSheetLoader.h"
#include "VyToolbarScrollWidget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

VyDocumentTabViewAccess::~VyDocumentTabViewAccess() = default;

// ---------------------------------------------------------------- tab button

VyDocumentTabButton::VyDocumentTabButton(QWidget *parent, VyDocumentTabBar *bar, QWidget *docView)
    : QWidget(parent), m_bar(bar), m_docView(docView)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFixedWidth(130);
    setAttribute(Qt::WA_StyledBackground, true);
    m_styleSheet = loadStyleSheet(QStringLiteral(":style/doctabbutton.qss"));
    setStyleSheet(m_styleSheet);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 5, 0);
    layout->setSpacing(3);

    // Without a bar, an access or a view the title stays empty and no changes are followed.
    // updateTitle can fetch a title later, but followModified is called only here, so the access
    // has to be set on the bar before addTab.
    VyDocumentTabViewAccess *access = bar ? bar->viewAccess() : nullptr;
    QString title, tooltip;
    if (docView && access) {
        title = access->tabTitle(docView, 0);
        tooltip = access->tabTitle(docView, 1);
    }
    m_label = new VyAutoTextShorteningLabel(title, this);
    if (!tooltip.isEmpty())
        m_label->setToolTip(tooltip);
    layout->addWidget(m_label);
    // The label must exist by now, because onDocumentModifiedChanged writes its suffix. The
    // current state is read first, since followModified hands over later changes only.
    if (docView && access) {
        m_label->setSuffix(access->isModified(docView) ? QStringLiteral("*") : QString());
        access->followModified(docView, this);
    }

    m_closeButton = new QPushButton(this);
    m_closeButton->setObjectName(QStringLiteral("close"));
    // Both files become pixmaps of one icon, so the button switches to the second by itself when
    // it is disabled.
    QIcon icon;
    icon.addPixmap(loadIcon(QStringLiteral(":img/misc/close.svg")).pixmap(10, 10), QIcon::Normal, QIcon::Off);
    icon.addPixmap(loadIcon(QStringLiteral(":img/misc/close_d.svg")).pixmap(10, 10), QIcon::Disabled, QIcon::Off);
    m_closeButton->setIcon(icon);
    m_closeButton->setIconSize(QSize(10, 10));
    m_closeButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A new tab starts inactive, and setActive shows this button on the active tab only.
    m_closeButton->setVisible(false);
    connect(m_closeButton, &QPushButton::clicked, this, &VyDocumentTabButton::onCloseButtonClicked);
    layout->addWidget(m_closeButton);
}

void VyDocumentTabButton::setActive(bool active)
{
    // Leaving early on an unchanged state matters because setActiveTab calls this for every other
    // tab, and each real change costs a new polish of the style.
    if (active == m_active)
        return;
    m_active = active;
    m_closeButton->setVisible(active);
    // Polished again, the widget's style re-evaluates the [active="true"]
    // selector. Setting the sheet again would throw its rules away (and the
    // brushes and palettes made from them) while a paint or a pending style
    // query of this tab or its children may still hold them.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

QString VyDocumentTabButton::tabText(bool withSuffix) const
{
    return withSuffix ? m_label->text() + m_label->suffix() : m_label->text();
}

// Fetches text and tooltip again but leaves the modified marker alone, which is the label's
// separate suffix. Once the view is destroyed m_docView is null and the tab keeps its last title.
void VyDocumentTabButton::updateTitle()
{
    VyDocumentTabViewAccess *access = m_bar ? m_bar->viewAccess() : nullptr;
    if (!m_docView || !access)
        return;
    m_label->setText(access->tabTitle(m_docView, 0));
    m_label->setToolTip(access->tabTitle(m_docView, 1));
}

void VyDocumentTabButton::onCloseButtonClicked()
{
    emit sTabCloseRequest(this);
}

void VyDocumentTabButton::onDocumentModifiedChanged(bool p_modified)
{
    // The list menu shows copies of the tab texts including the marker, so it has to be refreshed
    // along with the label.
    m_label->setSuffix(p_modified ? QStringLiteral("*") : QString());
    if (m_bar)
        m_bar->refreshTabsListTexts();
}

// Finds the tab under a screen position, which may belong to another bar. widgetAt returns the
// innermost widget, often the label or close button of a tab, hence the look at the direct parent
// as well. The optional under receives the raw hit, also when it is no tab, so that the release
// handler can search on from there.
VyDocumentTabButton *VyDocumentTabButton::tabAt(const QPoint &globalPos, QWidget **under) const
{
    QWidget *widget = QApplication::widgetAt(globalPos);
    if (under)
        *under = widget;
    if (!widget)
        return nullptr;
    if (auto *tab = qobject_cast<VyDocumentTabButton *>(widget))
        return tab;
    return qobject_cast<VyDocumentTabButton *>(widget->parentWidget());
}

void VyDocumentTabButton::mousePressEvent(QMouseEvent *event)
{
    // A right press activates the tab too, so the context menu opened on release finds the clicked
    // tab active. Only a left press arms m_pressed and with it dragging.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        emit sTabActivateRequest(this);
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_dragging = false;
    }
    event->accept();
}

void VyDocumentTabButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_pressed)
        return;
    // Move events go to the tab that was pressed, so the tab below the cursor has to be looked up
    // by its global position. Tabs of other bars are ignored here; they matter only on release.
    VyDocumentTabButton *target = tabAt(event->globalPos(), nullptr);
    if (!target || target == this || target->tabBar() != m_bar)
        return;
    // Override cursors form a stack. The flag makes one drag push a single cursor, which the
    // release handler takes off once.
    if (!m_dragging) {
        QApplication::setOverrideCursor(Qt::DragMoveCursor);
        m_dragging = true;
    }
    // The swap happens at once during the drag, not on release. When the two tabs have changed
    // places and the cursor is over this tab again, the target check above stops further requests.
    emit sTabSwitchRequest(this, target);
}

void VyDocumentTabButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton && !(m_pressed && m_dragging)) {
        emit sTabOpenContextMenuRequest(this, event->globalPos());
        return;
    }
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    QWidget *under = nullptr;
    VyDocumentTabButton *target = tabAt(event->globalPos(), &under);
    // A tab of the same bar is no transfer target. With target cleared, the search below climbs to
    // the bar itself, finds destination equal to m_bar and emits nothing.
    if (target && target->tabBar() == m_bar)
        target = nullptr;
    VyDocumentTabBar *destination = target ? target->tabBar() : nullptr;
    // Released over the free space of a bar, there is no target tab, so the parents of the hit
    // widget are climbed until a bar turns up. The transfer then goes out with a null target.
    for (QWidget *w = under; !target && w; w = w->parentWidget()) {
        if (auto *bar = qobject_cast<VyDocumentTabBar *>(w)) {
            destination = bar;
            break;
        }
    }
    // Keep this tab alive while the receivers move its document.
    QPointer<VyDocumentTabButton> self(this);
    // Copied before the signal, because the tab may be gone afterwards and the cursor still has to
    // be restored. Only the guarded m_dragging is written after that.
    const bool wasDragging = m_dragging;
    m_pressed = false;
    if (destination && destination != m_bar)
        emit sTabTransferRequest(this, target, m_bar, destination);
    if (wasDragging)
        QApplication::restoreOverrideCursor();
    if (self)
        m_dragging = false;
}

// ---------------------------------------------------------------- bar

VyDocumentTabBar::VyDocumentTabBar(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(27);
    setStyleSheet(loadStyleSheet(QStringLiteral(":style/doctabbar.qss")));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_tabContainer = new QWidget;
    m_tabLayout = new QHBoxLayout(m_tabContainer);
    m_tabLayout->setContentsMargins(0, 5, 0, 0);
    m_tabLayout->setSpacing(0);
    // The layout starts with a fixed spacer and ends with an expanding one that pushes the tabs to
    // the left. Tabs stand between them, so three tabs have the indexes 1 to 3 in a layout of five
    // items. addTab, closeTab and onTabSwitchRequest work with these layout indexes.
    m_tabLayout->addSpacerItem(new QSpacerItem(5, 1, QSizePolicy::Fixed, QSizePolicy::Fixed));
    m_tabLayout->addSpacerItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
    auto *scroller = new VyToolbarScrollWidget(this, Qt::Horizontal, m_tabContainer, true, QStringLiteral("_gray"));
    outer->addWidget(scroller);

    m_tabsListMenu = new VyMenu(this);
    connect(m_tabsListMenu, &QMenu::triggered, this, &VyDocumentTabBar::onTabsListMenuActionTriggered);
    m_listButton = new QToolButton(this);
    m_listButton->setStyleSheet(loadStyleSheet(QStringLiteral(":style/doctabbarmenubutton.qss")));
    m_listButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_listButton->setAutoRaise(true);
    m_listButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_listButton->setMenu(m_tabsListMenu);
    m_listButton->setPopupMode(QToolButton::InstantPopup);
    outer->addWidget(m_listButton);
}

void VyDocumentTabBar::setupContextMenu(VyCommandManager *manager)
{
    // The menu is built once; later calls change nothing. Without a manager there is no menu, and
    // a right click then only activates the tab.
    if (m_contextMenu || !manager)
        return;
    m_contextMenu = new VyMenu(this);
    const struct
    {
        int id;
        const char *text;
    } commands[] = {{VyCommandId::CloseDocuments, QT_TR_NOOP("Close tab")},
                    {VyCommandId::CloseAllDocuments, QT_TR_NOOP("Close all tabs")},
                    {VyCommandId::CloseOtherDocuments, QT_TR_NOOP("Close other tabs")}};
    // The texts are marked for translation in the table and translated here by tr. A command for
    // which the manager returns no action is left out.
    for (const auto &command : commands) {
        VyCommandAction *action = manager->createAction(command.id, QIcon(), tr(command.text), false, 0);
        if (!action)
            continue;
        // Parented to the menu, the action is deleted together with it.
        action->setParent(m_contextMenu);
        m_contextMenu->addAction(action);
    }
}

// Returns the tabs in their visible order. The two spacers have no widget and drop out through the
// cast.
QList<VyDocumentTabButton *> VyDocumentTabBar::tabButtons() const
{
    QList<VyDocumentTabButton *> result;
    for (int i = 0; i < m_tabLayout->count(); ++i)
        if (auto *tab = qobject_cast<VyDocumentTabButton *>(m_tabLayout->itemAt(i)->widget()))
            result.append(tab);
    return result;
}

int VyDocumentTabBar::count() const
{
    return tabButtons().size();
}

VyDocumentTabButton *VyDocumentTabBar::activeTab() const
{
    // Searches the container's children, then checks the layout: a closed tab remains a child
    // until its deferred deletion but no longer has a layout index.
    const QList<VyDocumentTabButton *> tabs =
            m_tabContainer->findChildren<VyDocumentTabButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (VyDocumentTabButton *tab : tabs)
        if (tab->isActive() && m_tabLayout->indexOf(tab) >= 0)
            return tab;
    return nullptr;
}

void VyDocumentTabBar::addTab(QWidget *docView)
{
    if (!docView)
        return;
    auto *tab = new VyDocumentTabButton(m_tabContainer, this, docView);
    // Inserting at count - 1 puts the tab before the trailing spacer. In an empty bar the count is
    // 2, so the first tab gets index 1.
    m_tabLayout->insertWidget(m_tabLayout->count() - 1, tab);
    connect(tab, &VyDocumentTabButton::sTabActivateRequest, this, &VyDocumentTabBar::onTabActivateRequest);
    connect(tab, &VyDocumentTabButton::sTabCloseRequest, this, &VyDocumentTabBar::onTabCloseRequest);
    connect(tab, &VyDocumentTabButton::sTabSwitchRequest, this, &VyDocumentTabBar::onTabSwitchRequest);
    connect(tab, &VyDocumentTabButton::sTabTransferRequest, this, &VyDocumentTabBar::onTabTransferRequest);
    connect(tab, &VyDocumentTabButton::sTabOpenContextMenuRequest, this,
            &VyDocumentTabBar::onTabOpenContextMenuRequest);
    // The menu entry has to exist before setActiveTab, which only updates the checks of existing
    // entries. Receivers hear of the new count before they hear of the new active tab.
    rebuildTabsListMenu();
    const int n = count();
    emit sCountTabsChanged(n - 1, n);
    setActiveTab(tab);
}

// Activates the first tab bound to the view; a view without a tab leaves the bar as it is.
void VyDocumentTabBar::setCurrentView(QWidget *docView)
{
    const QList<VyDocumentTabButton *> tabs = tabButtons();
    for (VyDocumentTabButton *tab : tabs) {
        if (tab->docView() == docView) {
            setActiveTab(tab);
            return;
        }
    }
}

void VyDocumentTabBar::setActiveTab(VyDocumentTabButton *button)
{
    if (!button)
        return;
    VyDocumentTabButton *old = activeTab();
    // Choosing the active tab in the list menu toggles its checkable entry off, so the checks are
    // restored even though nothing else changes. No signal is sent in this case.
    if (old == button) {
        refreshTabsListChecks();
        return;
    }
    const QList<VyDocumentTabButton *> tabs =
            m_tabContainer->findChildren<VyDocumentTabButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (VyDocumentTabButton *tab : tabs)
        if (tab != button)
            tab->setActive(false);
    button->setActive(true);
    refreshTabsListChecks();
    emit sActiveTabChanged(old ? old->docView() : nullptr, button->docView());
}

// The result tells whether closing further tabs may go on, not whether this one was closed. A null
// button or one no longer in the layout therefore returns true.
bool VyDocumentTabBar::closeTab(VyDocumentTabButton *button, bool canDeleteTabView)
{
    if (!button)
        return true;
    const int position = m_tabLayout->indexOf(button);
    if (position < 0)
        return true;
    bool canCloseThisTab = true;
    bool canContinue = true;
    QWidget *view = button->docView();
    // Receivers answer through the two reference arguments, which works only when they run
    // directly during the emit. Without an answer both stay true and the tab closes.
    emit sPreTabClose(view, canDeleteTabView, canCloseThisTab, canContinue);
    const bool wasActive = button->isActive();
    if (canCloseThisTab) {
        button->hide();
        button->setActive(false);
        m_tabLayout->removeWidget(button);
        // Deletion is deferred because the call may come from a click on this tab's own close
        // button, whose handler is still running.
        button->deleteLater();
        rebuildTabsListMenu();
        emit sTabClosed(view, canDeleteTabView);
        const int n = count();
        emit sCountTabsChanged(n + 1, n);
    }
    // After a removal the old index holds the right neighbour, and the search runs leftwards from
    // there. With A, B, C at 1 to 3, closing B activates C, now at 2; closing C finds the spacer
    // at 3 and goes on to B. After a refused close the index still holds the tab itself, which
    // becomes active.
    for (int i = std::min(position, m_tabLayout->count()); i >= 0; --i) {
        QLayoutItem *item = m_tabLayout->itemAt(i);
        auto *tab = item ? qobject_cast<VyDocumentTabButton *>(item->widget()) : nullptr;
        if (tab) {
            setActiveTab(tab);
            break;
        }
    }
    // With no tab left setActiveTab was not called, so the loss of the active view is reported
    // here.
    if (canCloseThisTab && count() == 0 && wasActive)
        emit sActiveTabChanged(view, nullptr);
    return canContinue;
}

// Mode 0 closes the active tab, 1 all tabs and 2 all but the active one; other values close none.
// A false from closeTab ends the run.
void VyDocumentTabBar::closeTabs(int mode, bool canDeleteTabView)
{
    // The tabs are chosen before the first one closes, because closeTab moves the active state.
    // With A, B, C, D and B active, mode 2 closes D first, which activates C; a test made only
    // then would keep C.
    QList<VyDocumentTabButton *> toClose;
    for (int i = m_tabLayout->count() - 1; i >= 0; --i) {
        auto *tab = qobject_cast<VyDocumentTabButton *>(m_tabLayout->itemAt(i)->widget());
        if (!tab)
            continue;
        if (mode == 1 || (mode == 0 && tab->isActive()) || (mode == 2 && !tab->isActive()))
            toClose.append(tab);
    }
    for (VyDocumentTabButton *tab : qAsConst(toClose))
        if (!closeTab(tab, canDeleteTabView))
            break;
}

void VyDocumentTabBar::updateTabTexts()
{
    const QList<VyDocumentTabButton *> tabs = tabButtons();
    for (VyDocumentTabButton *tab : tabs)
        tab->updateTitle();
    refreshTabsListTexts();
}

void VyDocumentTabBar::rebuildTabsListMenu()
{
    // Clearing deletes the old entries. Each new one carries a plain pointer to its tab, so the
    // menu has to be rebuilt when a tab leaves the layout, as closeTab does before the deferred
    // deletion.
    m_tabsListMenu->clear();
    const QList<VyDocumentTabButton *> tabs = tabButtons();
    for (VyDocumentTabButton *tab : tabs) {
        QAction *action = m_tabsListMenu->addAction(tab->tabText());
        action->setCheckable(true);
        action->setChecked(tab->isActive());
        action->setData(QVariant::fromValue<QObject *>(tab));
    }
}

// Yields null for a null action or one without a tab; setActiveTab ignores that.
static VyDocumentTabButton *tabOfEntry(const QAction *action)
{
    return action ? qobject_cast<VyDocumentTabButton *>(action->data().value<QObject *>()) : nullptr;
}

void VyDocumentTabBar::refreshTabsListChecks()
{
    const QList<QAction *> entries = m_tabsListMenu->actions();
    for (QAction *entry : entries)
        if (VyDocumentTabButton *tab = tabOfEntry(entry))
            entry->setChecked(tab->isActive());
}

void VyDocumentTabBar::refreshTabsListTexts()
{
    const QList<QAction *> entries = m_tabsListMenu->actions();
    for (QAction *entry : entries)
        if (VyDocumentTabButton *tab = tabOfEntry(entry))
            entry->setText(tab->tabText());
}

void VyDocumentTabBar::onTabActivateRequest(VyDocumentTabButton *p_sender)
{
    setActiveTab(p_sender);
}

void VyDocumentTabBar::onTabCloseRequest(VyDocumentTabButton *p_sender)
{
    closeTab(p_sender, true);
}

void VyDocumentTabBar::onTabSwitchRequest(VyDocumentTabButton *p_button1, VyDocumentTabButton *p_button2)
{
    int i1 = m_tabLayout->indexOf(p_button1);
    int i2 = m_tabLayout->indexOf(p_button2);
    if (i1 < 0 || i2 < 0 || i1 == i2)
        return;
    VyDocumentTabButton *earlier = i1 < i2 ? p_button1 : p_button2;
    VyDocumentTabButton *later = i1 < i2 ? p_button2 : p_button1;
    // With A, B, C at 1 to 3 and a swap of A and C, removing both leaves B at 1. C goes in at 1,
    // which moves B to 2, then A at 3. The smaller index has to be filled first, or 3 would lie
    // behind the trailing spacer.
    const int first = std::min(i1, i2), second = std::max(i1, i2);
    earlier->hide();
    later->hide();
    m_tabLayout->removeWidget(later);
    m_tabLayout->removeWidget(earlier);
    m_tabLayout->insertWidget(first, later);
    m_tabLayout->insertWidget(second, earlier);
    earlier->show();
    later->show();
    updateGeometry();
    adjustSize();
    rebuildTabsListMenu();
}

void VyDocumentTabBar::onTabTransferRequest(VyDocumentTabButton *p_srcButton, VyDocumentTabButton *p_dstButton,
                                            VyDocumentTabBar *p_srcBar, VyDocumentTabBar *p_dstBar)
{
    // Only checks the request and translates tabs into views; neither layout changes here. A null
    // target view means that no particular tab was hit in the destination bar.
    if (!p_srcButton || !p_srcBar || !p_dstBar || p_srcButton->tabBar() != p_srcBar || p_srcBar == p_dstBar)
        return;
    if (p_dstButton && (p_dstButton->tabBar() != p_dstBar || p_dstButton == p_srcButton))
        return;
    emit sTabTransferRequest(p_srcButton->docView(), p_dstButton ? p_dstButton->docView() : nullptr, p_srcBar,
                             p_dstBar);
}

void VyDocumentTabBar::onTabOpenContextMenuRequest(VyDocumentTabButton *, QPoint p_globalPos)
{
    // The sender is not needed, since its press has already made it the active tab. popup returns
    // at once without waiting for a choice.
    if (m_contextMenu)
        m_contextMenu->popup(p_globalPos);
}

void VyDocumentTabBar::onTabsListMenuActionTriggered(QAction *p_action)
{
    setActiveTab(tabOfEntry(p_action));
}
