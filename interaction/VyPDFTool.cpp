/*
 * Implements the state changes shared by the tools and the page clamping used while drawing.
 * Activation and view changes are stored first and then passed to the virtual hooks, and repeated
 * values end early, so a hook runs once per real change.
 */
#include "VyPDFTool.h"

#include "VyPDFDocumentSingleView.h"

VyPDFTool::VyPDFTool(int p_id, VyPDFDocumentView *p_documentView) : m_id(p_id), m_documentView(p_documentView) { }

VyPDFTool::~VyPDFTool()
{
    m_contextMenuActions.clear();
}

void VyPDFTool::setActive(bool p_active)
{
    if (p_active == m_active)
        return;
    // Stored before the hook runs, so isActive() already gives the new value there and a nested
    // call with the same value returns.
    m_active = p_active;
    if (p_active)
        onActivated();
    else
        onDeactivated();
}

void VyPDFTool::setCurrentSingleView(VyPDFDocumentSingleView *p_view)
{
    if (!p_view || p_view == m_currentSingleView)
        return;
    VyPDFDocumentSingleView *previous = m_currentSingleView;
    m_currentSingleView = p_view;
    onCurrentSingleViewChanged(previous, p_view);
}

void VyPDFTool::releaseSingleView(VyPDFDocumentSingleView *p_view)
{
    if (!p_view || p_view != m_currentSingleView)
        return;
    m_currentSingleView = nullptr;
    onCurrentSingleViewChanged(p_view, nullptr);
}

void VyPDFTool::setToolCursor(VyPDFDocumentSingleView *p_view, const VyCursorSpec &p_spec)
{
    if (p_view)
        p_view->setCursorLayer(1, p_spec);
}

QPointF clampPointToPage(VyPDFTool *, VyPDFDocumentSingleViewBase *p_view, int p_page, const QPointF &p_widgetPoint,
                         QPointF *p_clampedWidgetPoint)
{
    if (!p_view) {
        if (p_clampedWidgetPoint)
            *p_clampedWidgetPoint = QPointF();
        return QPointF();
    }
    int page = p_page;
    const QPointF norm = p_view->mapPoint(p_widgetPoint, WidgetPx, PageUserNorm, &page);
    // A point at (1.2, 0.5) of the page becomes (1.0, 0.5), on its edge.
    const QPointF clamped(qBound(0.0, norm.x(), 1.0), qBound(0.0, norm.y(), 1.0));
    // mapPoint gets the page by address, so p_page is restored before each further mapping.
    page = p_page;
    const QPointF point = p_view->mapPoint(clamped, PageUserNorm, PdfUserSpace, &page);
    if (p_clampedWidgetPoint) {
        page = p_page;
        *p_clampedWidgetPoint =
                clamped == norm ? p_widgetPoint : p_view->mapPoint(point, PdfUserSpace, WidgetPx, &page);
    }
    return point;
}

VyPDFToolFormatting::~VyPDFToolFormatting() = default;
