/*
 * Registers a factory that gives a PDF view side panels with a quick access tab, filled from the
 * settings on creation and again on refresh.
 */
#include "VyPDFMainWindowSidePanels.h"

#include "VyPDFQuickAccessSideMenu.h"

#include "VyPDFDocumentView.h"

void VyPDFMainWindowSidePanels::install()
{
    VyPDFViewSidePanels::setFactory([](VyPDFDocumentView *p_view) -> std::unique_ptr<VyPDFViewSidePanels> {
        return std::make_unique<VyPDFMainWindowSidePanels>(p_view);
    });
}

QWidget *VyPDFMainWindowSidePanels::createQuickAccessPanel()
{
    auto *panel = new VyPDFQuickAccessSideMenu(nullptr, view());
    panel->loadQuickPinFunctionsFromSettings();
    return panel;
}

void VyPDFMainWindowSidePanels::refreshQuickAccess()
{
    // The cast gives null when the tab holds no such panel; nothing is reloaded then.
    if (auto *panel = qobject_cast<VyPDFQuickAccessSideMenu *>(tabContent(QStringLiteral("quick"))))
        panel->loadQuickPinFunctionsFromSettings();
}
