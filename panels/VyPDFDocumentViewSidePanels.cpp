/*
 * Puts the panels of a document view into the tabs of its two side menus and switches the pages of
 * the "tool" and "props" stacks. fill() builds the panels; setTabPanel(), addToolPanel() and
 * addPropertiesPanel() place them and pass them to connectReports(), which ties them to the view's
 * reports by side menu id. Later calls look the tab and its stack up by key again and ask the
 * panels through their interfaces whether they handle a tool or a property type. receiveReport()
 * empties the properties panel before a link shown there goes away.
 */
#include "VyPDFDocumentViewSidePanels.h"

#include "VyPDFDigitalSignaturesSideMenu.h"
#include "VyPDFAcroFormFieldPropertiesSideMenu.h"
#include "VyPDFAcroFormFieldsSideMenu.h"
#include "VyPDFBookmarkPropertiesSideMenu.h"
#include "VyPDFBookmarksSideMenu.h"
#include "VyPDFCommentsSideMenu.h"
#include "VyPDFLinkPropertiesSideMenu.h"
#include "VyPDFLinksSideMenu.h"
#include "VyPDFMeasureToolSideMenu.h"
#include "VyPDFPagesSideMenu.h"
#include "VyPDFSideMenu.h"

#include "VyPDFDocumentView.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFProperties.h"
#include "VyPDFToolManager.h"

#include "VyPDFLibrary.h"
#include "VyReport.h"
#include "VySideMenu.h"
#include "VyWheelFocusFilter.h"

#include <vypdf_annot.h>

#include <QStackedWidget>

namespace {

// The tabs with these two keys must already hold a QStackedWidget when fill() runs: it adds pages
// to them but does not make the stacks.
const QString ToolKey = QStringLiteral("tool");
const QString PropsKey = QStringLiteral("props");

// The stack's widgets in child order, nested ones included, that implement
// the interface T.
template<typename T>
QList<QPair<QWidget *, T *>> panelsOf(QStackedWidget *p_stack)
{
    // The widget is kept beside the interface because makeCurrent() needs the widget. A null stack
    // gives an empty list, and callers such as hasPropertiesPanel() rely on that and pass stack()
    // on unchecked.
    QList<QPair<QWidget *, T *>> result;
    if (!p_stack)
        return result;
    for (QWidget *widget : p_stack->findChildren<QWidget *>())
        if (T *panel = dynamic_cast<T *>(widget))
            result.append(qMakePair(widget, panel));
    return result;
}

// The title of the stack's current widget when it is a panel.
QString currentTitle(QStackedWidget *p_stack)
{
    // The page itself is tried, not its children: a panel nested in a page that is no panel yields
    // an empty title.
    const VyPDFSideMenu *panel = dynamic_cast<const VyPDFSideMenu *>(p_stack->currentWidget());
    return panel ? panel->title() : QString();
}

// Shows the page of the stack that is or holds the widget.
void makeCurrent(QStackedWidget *p_stack, QWidget *p_widget)
{
    // indexOf() knows direct pages and gives -1 for a nested widget, so the climb goes on to the
    // parent. For a panel inside a scroll area page it passes the viewport and stops at the scroll
    // area. When no ancestor is a page, the stack stays as it is.
    QWidget *page = p_widget;
    while (page && p_stack->indexOf(page) < 0)
        page = page->parentWidget();
    if (page)
        p_stack->setCurrentWidget(page);
}

} // namespace

// The view may be null: sideMenuOf() then finds no menu, and the methods that need a tab return
// before they touch the view.
VyPDFDocumentViewSidePanels::VyPDFDocumentViewSidePanels(VyPDFDocumentView *p_view) : m_view(p_view) { }

VyPDFDocumentViewSidePanels::~VyPDFDocumentViewSidePanels() = default;

void VyPDFDocumentViewSidePanels::install()
{
    VyPDFViewSidePanels::setFactory([](VyPDFDocumentView *p_view) -> std::unique_ptr<VyPDFViewSidePanels> {
        return std::make_unique<VyPDFDocumentViewSidePanels>(p_view);
    });
}

// The panels are made without a parent and get one when they are placed. The order of the
// properties panels counts: showProperties() walks them in child order and the first that accepts
// a type gets the record.
void VyPDFDocumentViewSidePanels::fill()
{
    if (!m_view)
        return;
    setTabPanel(QStringLiteral("pages"), new VyPDFPagesSideMenu(nullptr, m_view));
    setTabPanel(QStringLiteral("bookmarks"), new VyPDFBookmarksSideMenu(nullptr, m_view));
    setTabPanel(QStringLiteral("comments"), new VyPDFCommentsSideMenu(nullptr, m_view));
    setTabPanel(QStringLiteral("links"), new VyPDFLinksSideMenu(nullptr, m_view));
    setTabPanel(QStringLiteral("acroform"), new VyPDFAcroFormFieldsSideMenu(nullptr, m_view));
    addToolPanel(new VyPDFMeasureToolSideMenu(nullptr, m_view));
    // Bookmark, link and form field properties (side menu ids 1, 4, 9).
    addPropertiesPanel(new VyPDFBookmarkPropertiesSideMenu(nullptr, m_view));
    addPropertiesPanel(new VyPDFLinkPropertiesSideMenu(nullptr, m_view));
    addPropertiesPanel(new VyPDFAcroFormFieldPropertiesSideMenu(nullptr, m_view));
    // The link properties panel has id 4, for which connectReports() has no case, so this object
    // listens in its place and empties it in receiveReport().
    m_view->setReportReceiver(VyPDFDocumentView::ReportReceiver::PropertiesPanels, this, this);
    setTabPanel(QStringLiteral("dsignatures"), new VyPDFDigitalSignaturesSideMenu(nullptr, m_view));
    // Virtual, so it is called here and not in the constructor, from where a derived class's
    // override would not be reached.
    if (QWidget *quick = createQuickAccessPanel())
        setTabPanel(QStringLiteral("quick"), quick);
}

VySideMenu *VyPDFDocumentViewSidePanels::sideMenuOf(const QString &p_key) const
{
    // Nothing is cached, so a tab added or taken away later is seen by the next call. A menu that
    // is null is passed over.
    if (!m_view)
        return nullptr;
    for (VySideMenu *menu : {m_view->leftSideMenu(), m_view->rightSideMenu()})
        if (menu && menu->tab(p_key))
            return menu;
    return nullptr;
}

QWidget *VyPDFDocumentViewSidePanels::tabContent(const QString &p_key) const
{
    VySideMenu *menu = sideMenuOf(p_key);
    // tab() cannot be null here, since sideMenuOf() picked the menu for having this key.
    return menu ? menu->tab(p_key)->contentWidget() : nullptr;
}

QStackedWidget *VyPDFDocumentViewSidePanels::stack(const QString &p_key) const
{
    // Null for a missing tab and also for a tab whose content is an ordinary panel.
    return qobject_cast<QStackedWidget *>(tabContent(p_key));
}

bool VyPDFDocumentViewSidePanels::setTabPanel(const QString &p_key, QWidget *p_panel)
{
    VySideMenu *menu = sideMenuOf(p_key);
    // A null panel also gives false and leaves the tab's present content in place.
    if (!menu || !p_panel)
        return false;
    menu->tab(p_key)->setContentWidget(p_panel);
    connectReports(p_panel);
    return true;
}

void VyPDFDocumentViewSidePanels::addToolPanel(QWidget *p_panel)
{
    if (QStackedWidget *s = stack(ToolKey); s && p_panel) {
        s->addWidget(p_panel);
        connectReports(p_panel);
    }
}

void VyPDFDocumentViewSidePanels::addPropertiesPanel(QWidget *p_panel)
{
    if (QStackedWidget *s = stack(PropsKey); s && p_panel) {
        // The panels scroll: a wheel turn over one of their values must not
        // change it unless the user is editing it.
        VyWheelFocusFilter::install(p_panel);
        s->addWidget(p_panel);
        connectReports(p_panel);
    }
}

// A panel needs both interfaces: the receiver takes the reports, the side menu gives the id that
// picks the slot in the view. Id 3, which the links panel hands to its base, leads to LinksPanel.
// Anything else is left unconnected without an error.
void VyPDFDocumentViewSidePanels::connectReports(QWidget *p_panel)
{
    auto *receiver = dynamic_cast<VyPDFReportReceiver *>(p_panel);
    auto *panel = dynamic_cast<VyPDFSideMenu *>(p_panel);
    if (!receiver || !panel || !m_view)
        return;
    using R = VyPDFDocumentView::ReportReceiver;
    switch (panel->sideMenuId()) {
    case 6:
        m_view->setReportReceiver(R::PagesPanel, receiver, p_panel);
        break;
    case 2:
        m_view->setReportReceiver(R::CommentsPanel, receiver, p_panel);
        break;
    case 3:
        m_view->setReportReceiver(R::LinksPanel, receiver, p_panel);
        break;
    case 8:
        m_view->setReportReceiver(R::FormFieldsPanel, receiver, p_panel);
        break;
    case 9:
        m_view->setReportReceiver(R::FormFieldPropertiesPanel, receiver, p_panel);
        break;
    case 0:
        m_view->setReportReceiver(R::BookmarksPanel, receiver, p_panel);
        break;
    default:
        break;
    }
}

void VyPDFDocumentViewSidePanels::toolActivated(int p_toolId)
{
    VySideMenu *menu = sideMenuOf(ToolKey);
    QStackedWidget *s = stack(ToolKey);
    // The stack is not checked here: without one the walk below finds no panel and the tab ends up
    // disabled.
    if (!menu)
        return;
    VyPDFTool *tool = nullptr;
    if (auto *interaction = dynamic_cast<VyPDFDocumentViewInteraction *>(m_view->interaction())) {
        VyPDFToolManager *tools = interaction->toolManager();
        // The active tool is taken when it has the wanted id, otherwise the manager is asked by
        // id. With another kind of interaction the tool stays null, and the panel is handed null.
        tool = tools->activeTool();
        if (!tool || tool->id() != p_toolId)
            tool = tools->tool(p_toolId);
    }
    bool found = false;
    for (const auto &entry : panelsOf<VyPDFToolSideMenu>(s)) {
        if (!entry.second->handlesTool(p_toolId))
            continue;
        entry.second->onToolActivated(tool);
        makeCurrent(s, entry.first);
        found = true;
        break;
    }
    // Read after makeCurrent(), because currentTitle() looks at the page now on top. When no panel
    // handles the tool, the tab loses its title and is disabled and inactive.
    menu->setTabTitle(ToolKey, found ? currentTitle(s) : QString());
    menu->setTabEnabled(ToolKey, found);
    menu->setTabActive(ToolKey, found);
}

void VyPDFDocumentViewSidePanels::showProperties(QObject *p_properties, bool p_activate)
{
    VySideMenu *menu = sideMenuOf(PropsKey);
    QStackedWidget *s = stack(PropsKey);
    if (!menu || !s)
        return;
    auto *properties = qobject_cast<VyPDFProperties *>(p_properties);
    bool taken = false;
    for (const auto &entry : panelsOf<VyPDFPropertiesSideMenu>(s)) {
        // The first panel that accepts the type gets the record; the others are set to null so
        // that none keeps an old one. A null or foreign object is accepted by none, which empties
        // them all and disables the tab.
        if (!taken && properties && entry.second->acceptsType(properties->type())) {
            entry.second->setProperties(properties);
            makeCurrent(s, entry.first);
            taken = true;
        } else {
            entry.second->setProperties(nullptr);
        }
    }
    menu->setTabTitle(PropsKey, taken ? currentTitle(s) : QString());
    menu->setTabEnabled(PropsKey, taken);
    // Without p_activate the tab's active state is left alone. With it, a record that no panel
    // took makes the tab inactive.
    if (p_activate)
        menu->setTabActive(PropsKey, taken);
}

// Asks the same acceptsType() as showProperties(), so the two agree on which types have a panel.
bool VyPDFDocumentViewSidePanels::hasPropertiesPanel(int p_type) const
{
    for (const auto &entry : panelsOf<VyPDFPropertiesSideMenu>(stack(PropsKey)))
        if (entry.second->acceptsType(p_type))
            return true;
    return false;
}

// Unlike showProperties(nullptr, false) this leaves the tab enabled, so a caller can empty the
// panels, change the record and show it again without the tab closing in between.
void VyPDFDocumentViewSidePanels::clearProperties()
{
    VySideMenu *menu = sideMenuOf(PropsKey);
    QStackedWidget *s = stack(PropsKey);
    if (!menu || !s)
        return;
    for (const auto &entry : panelsOf<VyPDFPropertiesSideMenu>(s))
        entry.second->setProperties(nullptr);
    menu->setTabTitle(PropsKey, QString());
}

void VyPDFDocumentViewSidePanels::showBookmarksAndAdd()
{
    const QString key = QStringLiteral("bookmarks");
    auto *panel = qobject_cast<VyPDFBookmarksSideMenu *>(tabContent(key));
    VySideMenu *menu = sideMenuOf(key);
    if (!panel || !menu)
        return;
    // Activated first, so the bookmark is created while its tab is already the active one.
    menu->setTabActive(key, true);
    panel->createBookmarkFromView();
}

void VyPDFDocumentViewSidePanels::receiveReport(VyReport *p_report)
{
    if (!p_report || (p_report->type() != VyReport::Removed && p_report->type() != VyReport::PagesChanged))
        return;
    // showProperties() gives a record to one panel at most, so there is at most one link to find.
    // Records of other types fail the cast.
    VyPDFLinkProperties *shown = nullptr;
    for (const auto &entry : panelsOf<VyPDFPropertiesSideMenu>(stack(PropsKey)))
        if (auto *link = qobject_cast<VyPDFLinkProperties *>(entry.second->properties()))
            shown = link;
    if (!shown || !shown->link())
        return;
    // Pages deleted, moved, inserted or loaded again: the link's handles
    // may lie in a page that is gone, and the report does not say which
    // pages went, so the link is left in any case.
    bool removed = p_report->type() == VyReport::PagesChanged;
    if (!removed) {
        VyPDFEngineLocker locker;
        for (VyReportEntity *entity : p_report->entities()) {
            auto *annotation = dynamic_cast<VyFPDFVyAnnotationReportEntity *>(entity);
            // Either handle is enough: if the record has a link but no annotation, the first
            // comparison fails and the second still finds it.
            if (annotation && annotation->annotation()
                && (annotation->annotation() == shown->annotation()
                    || VyPDFAnnotDict_AsLink(annotation->annotation()) == shown->link()))
                removed = true;
        }
    }
    if (!removed)
        return;
    // The record forgets the link first, so the panel neither asks nor
    // writes into it.
    shown->setAnnotation(nullptr);
    shown->setLink(nullptr);
    showProperties(nullptr, false);
}
