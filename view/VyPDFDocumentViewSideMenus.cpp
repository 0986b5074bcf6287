// The side menus of the document view.

#include "VyPDFDocumentView.h"

#include "VyPDFViewEnv.h"

#include "VyHelpers.h"
#include "VyModalLoop.h"
#include "VySettings.h"
#include "VySettingsSchema.h"
#include "VySideMenu.h"
#include "VyToolbarScrollWidget.h"

namespace {

// The title is kept as an untranslated literal; tr() translates it when the tab is added, so the
// tables can be static and built once. The key is what tab() looks up and what the start setting
// stores, so renaming one breaks stored choices.
struct TabEntry
{
    const char *key;
    const char *title;
    const char *icon;
};

// Opens the tab the settings name, when the menu is to be shown at start.
void openTabFromSettings(VySideMenu *menu, const char *visibleKey, const char *tabKey)
{
    if (!vySettingBool(QLatin1String(visibleKey)))
        return;
    QString key = vyAppSettings()->value(QLatin1String(tabKey)).toString();
    // A tab never chosen falls back to the schema's default. The entry is dereferenced directly,
    // so tabKey must be a key the schema knows.
    if (key.isEmpty())
        key = vySettingsSchemaEntry(QLatin1String(tabKey))->defaultValue.toString();
    VySideMenuTab *tab = menu->tab(key);
    // A stored key may name a tab that does not exist or is disabled at this moment; then no tab
    // is opened.
    if (!tab || !tab->tabButton() || !tab->tabButton()->isEnabled())
        return;
    menu->setTabActive(key, true);
}

// The panel width the user chose last (in any view) for new views, and
// each new choice kept.
void keepPanelWidth(VySideMenu *menu, const char *widthKey)
{
    const QString key = QLatin1String(widthKey);
    // The stored width is applied before the connection is made, so restoring it cannot be written
    // back as a user's choice.
    menu->setPanelWidth(vySettingInt(key));
    QObject::connect(menu, &VySideMenu::sPanelWidthChosen, menu,
                     [key](int p_width) { vyAppSettings()->setValue(key, p_width); });
}

} // namespace

void VyPDFDocumentView::createLeftSideMenu()
{
    static const TabEntry tabs[] = {
            {"pages", QT_TR_NOOP("Pages"), ":img/sidemenu/pages.svg"},
            {"bookmarks", QT_TR_NOOP("Bookmarks"), ":img/sidemenu/bookmarks.svg"},
            {"comments", QT_TR_NOOP("Comments"), ":img/sidemenu/comments.svg"},
            {"links", QT_TR_NOOP("Links"), ":img/sidemenu/links.svg"},
            {"acroform", QT_TR_NOOP("Form fields"), ":img/sidemenu/acroform.svg"},
            {"dsignatures", QT_TR_NOOP("Digital signatures"), ":img/sidemenu/dsignatures.svg"},
    };
    m_leftSideMenu = new VySideMenu(this, false);
    for (const TabEntry &t : tabs)
        m_leftSideMenu->addTab(QLatin1String(t.key), loadIcon(QLatin1String(t.icon)), tr(t.title));
    // The panels become the tabs' contents through the view's side panels
    // (VyPDFViewSidePanels::fill).
    openTabFromSettings(m_leftSideMenu, "view/menu_visibility/left_side_menu",
                        "view/menu_visibility/left_side_menu_tab_name");
}

void VyPDFDocumentView::createRightSideMenu()
{
    static const TabEntry tabs[] = {
            {"quick", QT_TR_NOOP("Quick access"), ":img/sidemenu/hotmenu.svg"},
            {"tool", QT_TR_NOOP("Tool menu"), ":img/sidemenu/toolmenu.svg"},
            {"props", QT_TR_NOOP("Properties menu"), ":img/sidemenu/propsmenu.svg"},
    };
    m_rightSideMenu = new VySideMenu(this, true);
    for (const TabEntry &t : tabs)
        m_rightSideMenu->addTab(QLatin1String(t.key), loadIcon(QLatin1String(t.icon)), tr(t.title));
    for (const char *key : {"tool", "props"}) {
        auto *stack = new VyStackedWidget;
        stack->setSizeFollowsCurrent(false, true);
        m_rightSideMenu->tab(QLatin1String(key))->setContentWidget(stack);
    }
    // Disabled before openTabFromSettings() runs below, so a stored "props" does not open an empty
    // properties tab at start.
    m_rightSideMenu->setTabEnabled(QStringLiteral("props"), false);
    // The right-hand area opens as wide as the panel shown asks.
    m_rightSideMenu->panel()->setFitsContent(true);
    keepPanelWidth(m_rightSideMenu, "view/menu_visibility/right_side_menu_width");
    openTabFromSettings(m_rightSideMenu, "view/menu_visibility/right_side_menu",
                        "view/menu_visibility/right_side_menu_tab_name");
}

// Handles three states in this order: panels waiting to be filled, panels filled, and no panels at
// all. The waiting state must be tested first, because m_sidePanels is already set then.
void VyPDFDocumentView::updateToolSideMenu(int toolId)
{
    if (!m_rightSideMenu || !m_rightSideMenu->tab(QStringLiteral("tool")))
        return;
    if (m_sidePanelsPending) {
        // Given to the panels when they are filled.
        m_pendingToolId = toolId;
        return;
    }
    if (m_sidePanels) {
        m_sidePanels->toolActivated(toolId);
        return;
    }
    // Without panels no tool has one.
    m_rightSideMenu->setTabTitle(QStringLiteral("tool"), QString());
    // Disabling comes with an explicit deactivation, so a tool tab that was open does not stay
    // open without content.
    m_rightSideMenu->setTabEnabled(QStringLiteral("tool"), false);
    m_rightSideMenu->setTabActive(QStringLiteral("tool"), false);
}

// The first access fills waiting panels, which is why a const getter casts its constness away. The
// result is null when the view has no panels, so callers test it.
VyPDFViewSidePanels *VyPDFDocumentView::sidePanels() const
{
    if (m_sidePanelsPending)
        const_cast<VyPDFDocumentView *>(this)->fillPendingSidePanels();
    return m_sidePanels.get();
}

void VyPDFDocumentView::fillPendingSidePanels()
{
    if (!m_sidePanelsPending)
        return;
    // Cleared before the two calls below: a sidePanels() call made during fill() would otherwise
    // start filling again, and updateToolSideMenu() would just store the tool id instead of
    // passing it to the panels.
    m_sidePanelsPending = false;
    m_sidePanels->fill();
    updateToolSideMenu(m_pendingToolId);
}

// Puts the filling off while a modal loop runs, by connecting itself to the end of loops. With
// nested loops it may be called while the depth is still above 0; it then waits for the next end.
// The unique connection keeps these repeated calls from piling up, and calls after the filling
// return at once.
void VyPDFDocumentView::fillPendingSidePanelsOutsideModalLoops()
{
    if (!m_sidePanelsPending)
        return;
    VyModalLoopNotifier *loops = VyModalLoopNotifier::instance();
    if (loops->depth() == 0) {
        fillPendingSidePanels();
        return;
    }
    connect(loops, &VyModalLoopNotifier::sModalLoopEnded, this,
            &VyPDFDocumentView::fillPendingSidePanelsOutsideModalLoops, Qt::UniqueConnection);
}

void VyPDFDocumentView::showPropertiesInSideMenu(QObject *p_properties, bool p_activate)
{
    // Showing properties needs real panels, so this goes through sidePanels() and fills them if
    // they wait. Clearing and refreshing below test the flag instead, so that they do not cause
    // the filling.
    if (VyPDFViewSidePanels *panels = sidePanels())
        panels->showProperties(p_properties, p_activate);
}

void VyPDFDocumentView::clearPropertiesSideMenus()
{
    // Panels not filled yet hold no properties.
    if (m_sidePanels && !m_sidePanelsPending)
        m_sidePanels->clearProperties();
}

void VyPDFDocumentView::showBookmarksSideMenuAndAdd()
{
    if (VyPDFViewSidePanels *panels = sidePanels())
        panels->showBookmarksAndAdd();
}

void VyPDFDocumentView::refreshQuickAccessSideMenu()
{
    // A quick access panel filled later reads the pinned commands then.
    if (m_sidePanels && !m_sidePanelsPending)
        m_sidePanels->refreshQuickAccess();
}
