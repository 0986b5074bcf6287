/*
 * Common ground of the document view's side panels: reaching the view and its document, scrolling
 * to a spot on a page, and building the panels' actions and tool bars. A panel holds the widget it
 * was built with and looks up view, document and engine handle anew on each call, so each lookup
 * may give null and the helpers then do nothing or return an empty result. Two derived kinds add
 * one piece of state, the shown properties or the active tool, and pass changes of it on to hooks.
 */
#include "VyPDFSideMenu.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentViewSidePanels.h"
#include "VyPDFDocumentView.h"
#include "VyPDFProperties.h"
#include "VyPDFTool.h"

#include "VyAction.h"
#include "VyHelpers.h"

#include "VyDocument.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"

#include <QAction>
#include <QKeySequence>
#include <QToolBar>
#include <QVBoxLayout>

VyPDFSideMenu::VyPDFSideMenu(int p_sideMenuId, QWidget *p_documentView)
    : m_sideMenuId(p_sideMenuId), m_documentView(p_documentView)
{ }

VyPDFSideMenu::~VyPDFSideMenu() = default;

VyPDFDocumentView *VyPDFSideMenu::pdfDocumentView() const
{
    // Null for a missing widget and for one of another class alike, so callers test the result.
    return qobject_cast<VyPDFDocumentView *>(m_documentView);
}

VyPDFDocument *VyPDFSideMenu::pdfDocument() const
{
    VyPDFDocumentView *view = pdfDocumentView();
    return view ? view->pdfDocument() : nullptr;
}

FPDF_DOCUMENT VyPDFSideMenu::engineDocument() const
{
    VyPDFDocument *document = pdfDocument();
    return document ? document->handle() : nullptr;
}

// Entries come ordered by page, then by position on the page, each with its zero-based page index.
QList<VyPDFAnnotationEntry> VyPDFSideMenu::annotationsWhere(const std::function<bool(VYPDF_ANNOTDICT)> &p_take) const
{
    QList<VyPDFAnnotationEntry> list;
    VyPDFDocument *pdf = pdfDocument();
    FPDF_DOCUMENT document = engineDocument();
    if (!pdf || !document)
        return list;
    // Held until the return, so p_take runs under the lock too. It must not add or remove
    // annotations, as each page's count is read once before its loop.
    VyPDFEngineLocker locker;
    for (int i = 0, pages = pdf->pageCount(); i < pages; ++i)
        for (int j = 0, n = VyPDFPage_GetAnnotDictCount(document, i); j < n; ++j) {
            VYPDF_ANNOTDICT annotation = VyPDFPage_GetAnnotDict(document, i, j);
            if (annotation && p_take(annotation))
                list.append({annotation, i});
        }
    return list;
}

bool VyPDFSideMenu::canShowProperties(int p_type) const
{
    VyPDFDocumentView *view = pdfDocumentView();
    auto *panels = view ? dynamic_cast<VyPDFDocumentViewSidePanels *>(view->sidePanels()) : nullptr;
    return panels && panels->hasPropertiesPanel(p_type);
}

void VyPDFSideMenu::showPageRect(int p_pageIndex, const QRectF &p_rect) const
{
    VyPDFDocumentView *view = pdfDocumentView();
    VyPDFDocumentSingleView *single = view ? view->currentSingleView() : nullptr;
    // A rectangle dragged backwards, say x 100 with width -40, becomes x 60 with width 40;
    // isEmpty() would otherwise reject it.
    const QRectF rect = p_rect.normalized();
    if (!single || p_pageIndex < 0 || rect.isEmpty())
        return;
    int page = p_pageIndex;
    const QPointF a = single->mapPoint(rect.topLeft(), PdfUserSpace, LayoutPx, &page, false);
    // mapPoint gets the page by address, so the second corner starts from the requested page
    // again.
    page = p_pageIndex;
    const QPointF b = single->mapPoint(rect.bottomRight(), PdfUserSpace, LayoutPx, &page, false);
    // PDF y grows upwards and layout y downwards, so the corners can arrive swapped; without
    // normalizing, the negative height would count as empty and nothing would scroll.
    const QRectF layout = QRectF(a, b).normalized();
    if (layout.isEmpty())
        return;
    // ensureRectVisible takes no page, so outside continuous mode the right page has to be shown
    // first.
    if (!single->isContinuousViewMode() && single->actualPageNr() != p_pageIndex)
        single->gotoPage(2, p_pageIndex, false, true, true);
    single->ensureRectVisible(layout);
}

void VyPDFSideMenu::markDocumentModified() const
{
    if (VyPDFDocumentView *view = pdfDocumentView())
        if (VyDocument *document = view->document())
            document->setModified(true);
}

QAction *vyCreateSideMenuAction(QObject *p_parent, const QString &p_icon, const QString &p_text,
                                const QString &p_whatsThis)
{
    auto *action = new QAction(p_text, p_parent);
    if (!p_icon.isEmpty())
        action->setIcon(loadIcon(p_icon));
    action->setIconVisibleInMenu(false);
    action->setWhatsThis(p_whatsThis);
    applyActionTooltipTable(action);
    return action;
}

void vySetListPanelShortcuts(QAction *p_delete, QAction *p_previous, QAction *p_next)
{
    const QList<QPair<QAction *, QKeySequence>> keys = {{p_delete, QKeySequence::Delete},
                                                        {p_previous, QKeySequence::MoveToPreviousLine},
                                                        {p_next, QKeySequence::MoveToNextLine}};
    for (const auto &entry : keys) {
        if (!entry.first)
            continue;
        entry.first->setShortcut(entry.second);
        // The keys act only while focus is in the widget holding the action or its children, so
        // several panels can use the same ones.
        entry.first->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // Applied again now that the action has its shortcut.
        applyActionTooltipTable(entry.first);
    }
}

QAction *vyCreateSeparatorAction(QObject *p_parent)
{
    auto *separator = new QAction(p_parent);
    separator->setSeparator(true);
    return separator;
}

QToolBar *vyCreateSideMenuToolBar(QWidget *p_panel)
{
    // Installs itself on p_panel, which must not have a layout yet.
    auto *layout = new QVBoxLayout(p_panel);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    auto *toolBar = new QToolBar(p_panel);
    toolBar->setIconSize(QSize(24, 24));
    layout->addWidget(toolBar);
    return toolBar;
}

VyPDFPropertiesSideMenu::VyPDFPropertiesSideMenu(int p_sideMenuId, QWidget *p_documentView, int p_propertiesType)
    : VyPDFSideMenu(p_sideMenuId, p_documentView), m_propertiesType(p_propertiesType)
{ }

void VyPDFPropertiesSideMenu::setProperties(VyPDFProperties *p_properties)
{
    // The old properties go before the new ones are checked, so null or an unaccepted type leaves
    // the panel empty. Passing the same object again unloads and reloads it.
    if (m_properties) {
        unloadProperties(m_properties);
        m_properties = nullptr;
    }
    if (!p_properties || !acceptsType(p_properties->type()))
        return;
    m_properties = p_properties;
    loadProperties(p_properties);
}

VyPDFToolSideMenu::VyPDFToolSideMenu(int p_sideMenuId, QWidget *p_documentView, const QSet<int> &p_toolIds)
    : VyPDFSideMenu(p_sideMenuId, p_documentView), m_toolIds(p_toolIds)
{ }

void VyPDFToolSideMenu::onToolActivated(VyPDFTool *p_tool)
{
    // Tools this panel doesn't handle count as null: switching between two of them changes
    // nothing, while leaving a handled one reports null as the new tool.
    VyPDFTool *tool = p_tool && handlesTool(p_tool->id()) ? p_tool : nullptr;
    if (tool == m_currentTool)
        return;
    VyPDFTool *old = m_currentTool;
    // Set before the hook runs, so toolChanged already sees the new tool as current; either
    // argument may be null.
    m_currentTool = tool;
    toolChanged(old, tool);
}
