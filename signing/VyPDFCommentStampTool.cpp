/*
 * Places the current stamp template on a PDF page with a click. Mouse moves keep the target in
 * m_page and m_position, paintOverlay draws a preview there, and a left press lets placeStamp
 * create the annotation at that same spot and report it. A page of -1 means no target: nothing is
 * drawn or placed.
 */
#include "VyPDFCommentStampTool.h"

#include "VyPDFStampAnnotation.h"
#include "VyPDFStampTemplate.h"

#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFToolManager.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"

#include "VyApplication.h"
#include "VyCommandId.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyReport.h"

#include <QMouseEvent>
#include <QPainter>

VyPDFCommentStampTool::VyPDFCommentStampTool(VyPDFDocumentView *p_documentView)
    : VyPDFCommentTool(p_documentView, VyToolId::Stamp)
{ }

// Looked up anew on each call and null without an application, a manager or a chosen template, so
// callers check it.
const VyPDFStampTemplate *VyPDFCommentStampTool::currentTemplate()
{
    VyApplication *application = VyApplication::instance();
    VyPDFStampTemplateManager *manager = application ? application->stampTemplateManager() : nullptr;
    return manager ? manager->currentTemplate() : nullptr;
}

// Also drops the cached preview image, so the next paint renders it again from the template
// current by then.
void VyPDFCommentStampTool::resetDrawing()
{
    m_page = -1;
    m_position = QPointF();
    m_preview = QImage();
}

void VyPDFCommentStampTool::viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    // Moves with a button held are ignored, so the target stays where it was during a drag.
    if (!p_view || !p_event || p_event->buttons() != Qt::NoButton)
        return;
    // Off the pages this gives a negative number; the repaint below still runs, which removes the
    // preview from its old place.
    m_page = p_view->pageAtWidgetPos(p_event->localPos());
    if (m_page >= 0)
        m_position = clampPointToPage(this, p_view, m_page, p_event->localPos());
    p_view->requestRepaint(false, false, nullptr);
    p_event->accept();
}

void VyPDFCommentStampTool::viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event || !isCurrent(p_view))
        return;
    // A right press leaves the tool by switching to the hand.
    if (p_event->button() == Qt::RightButton) {
        if (VyPDFToolManager *tools = documentView() ? vyToolManager(documentView()) : nullptr)
            tools->setActiveTool(VyToolId::Hand);
        return;
    }
    if (p_event->button() != Qt::LeftButton)
        return;
    // Uses the target of the last mouse move, not the position of this event.
    placeStamp();
    // Forgetting the target hides the preview and keeps a second press without a move in between
    // from stamping the same spot again.
    m_page = -1;
    m_position = QPointF();
    applyCursor(p_view);
    p_view->requestRepaint(true, false, nullptr);
}

VYPDF_ANNOTDICT VyPDFCommentStampTool::placeStamp()
{
    // Taken before the document is reached and held until the method returns, so it covers loading
    // the page and creating the annotation.
    VyPDFEngineLocker lock;
    VyPDFDocument *document = documentView() ? documentView()->pdfDocument() : nullptr;
    if (m_page < 0 || !document)
        return nullptr;
    // The strong reference keeps the page alive while the annotation is created on it.
    const QSharedPointer<VyPDFPage> page = document->page(m_page, true).toStrongRef();
    const VyPDFStampTemplate *stamp = currentTemplate();
    if (!page || !stamp)
        return nullptr;
    VYPDF_ANNOTDICT annotation = VyPDFStampAnnotation::createStampAnnotation(page.data(), m_position, *stamp);
    if (annotation)
        sendReport(VyReport::Added, {{annotation, m_page}});
    return annotation;
}

QPolygonF VyPDFCommentStampTool::previewQuad(VyPDFDocumentSingleView *p_view, int p_page, const QPointF &p_position,
                                             const VyPDFStampTemplate &p_template)
{
    VyPDFEngineLocker lock;
    VyPDFDocument *document = p_view && p_view->documentView() ? p_view->documentView()->pdfDocument() : nullptr;
    const QSharedPointer<VyPDFPage> page = document ? document->page(p_page, false).toStrongRef() : nullptr;
    // A page that cannot be had counts as not rotated.
    const QTransform matrix =
            VyPDFStampAnnotation::placementMatrix(p_position, page ? page->rotation() : 0, p_template.rotation());
    // The corners lie around the stamp's centre with y pointing up: a 200 by 80 template gives
    // (-100, 40), (100, 40), (100, -40), (-100, -40). paintOverlay pairs them by position with the
    // image's corners, so the order must stay.
    const double w = p_template.size().width() / 2, h = p_template.size().height() / 2;
    QPolygonF quad;
    for (const QPointF &corner : {QPointF(-w, h), QPointF(w, h), QPointF(w, -h), QPointF(-w, -h)}) {
        // mapPoint receives a pointer to the page number, so each corner starts with a fresh copy.
        int mapped = p_page;
        quad << p_view->mapPoint(matrix.map(corner), PdfUserSpace, WidgetPx, &mapped);
    }
    return quad;
}

void VyPDFCommentStampTool::paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter)
{
    if (!p_view || !p_painter || !isCurrent(p_view) || m_page < 0)
        return;
    const VyPDFStampTemplate *stamp = currentTemplate();
    if (!stamp)
        return;
    // Rendered once and reused for later paints until resetDrawing clears it.
    if (m_preview.isNull())
        m_preview = stamp->toImage(1.0, Qt::transparent, 0.5);
    if (m_preview.isNull())
        return;
    const QPolygonF corners = previewQuad(p_view, m_page, m_position, *stamp);
    const double w = m_preview.width(), h = m_preview.height();
    QTransform transform;
    // Maps the image's top left, top right, bottom right and bottom left to the quad's corners in
    // turn, which carries over rotation and zoom. It fails when no such mapping exists, and then
    // nothing is drawn.
    if (!QTransform::quadToQuad(QPolygonF({QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)}), corners,
                                transform))
        return;
    p_painter->save();
    p_painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Replaces the painter's transform instead of adding to it, because the corners are already in
    // widget pixels; restore() brings the old one back.
    p_painter->setTransform(transform);
    p_painter->drawImage(QRectF(0, 0, w, h), m_preview);
    p_painter->restore();
}
