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

QPointF clampPointToPage(VyPDFTool *, VyPDFDocumentSingleViewBase *p_view, int p_page, const QPointF &p_widgetPoint)
{
    if (!p_view)
        return QPointF();
    int page = p_page;
    const QPointF norm = p_view->mapPoint(p_widgetPoint, WidgetPx, PageUserNorm, &page);
    page = p_page;
    return p_view->mapPoint(QPointF(qBound(0.0, norm.x(), 1.0), qBound(0.0, norm.y(), 1.0)), PageUserNorm, PdfUserSpace,
                            &page);
}

VyPDFToolFormatting::~VyPDFToolFormatting() = default;
