#include "VyPDFCommentTools.h"

#include "VyPDFCommentToolFormatting.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFToolManager.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"

#include "VyGeometry.h"

#include "VyDocument.h"
#include "VyPDFAnnotationHelper.h"
#include "VyPDFLibrary.h"
#include "VyReport.h"

#include <QMouseEvent>

#include <cmath>

namespace {
QRectF squareAround(const QPointF &p_centre, double p_side)
{
    return QRectF(p_centre.x() - p_side / 2, p_centre.y() - p_side / 2, p_side, p_side);
}

// A rectangle in PDF user space as a widget rectangle, corner by corner.
QRectF toWidget(VyPDFDocumentSingleView *p_view, const QRectF &p_rect, int p_page)
{
    QPolygonF corners;
    for (const QPointF &c : {p_rect.topLeft(), p_rect.topRight(), p_rect.bottomLeft(), p_rect.bottomRight()}) {
        int page = p_page;
        corners << p_view->mapPoint(c, PdfUserSpace, WidgetPx, &page);
    }
    return corners.boundingRect().normalized();
}
} // namespace

VyPDFCommentInkTool::VyPDFCommentInkTool(VyPDFDocumentView *p_documentView, bool p_eraser)
    : VyPDFCommentTool(p_documentView, p_eraser ? 22 : 21), m_eraser(p_eraser)
{ }

void VyPDFCommentInkTool::applyCursor(VyPDFDocumentSingleView *p_view)
{
    setToolCursor(p_view,
                  VyCursorSpec(m_eraser ? QStringLiteral("commentInkRubber") : QStringLiteral("commentInkPen")));
}

QPair<VYPDF_ANNOTDICT, int> VyPDFCommentInkTool::pendingAnnotation() const
{
    if (m_drawing && m_annotation && m_page >= 0)
        return {m_annotation, m_page};
    return {nullptr, -1};
}

void VyPDFCommentInkTool::resetDrawing()
{
    m_drawing = false;
    m_annotation = nullptr;
    m_lastWidgetPos = m_lastPoint = QPointF();
    m_page = -1;
    m_bounds = QRectF();
}

void VyPDFCommentInkTool::stopDrawing()
{
    m_drawing = false;
    m_page = -1;
}

bool VyPDFCommentInkTool::usable(QColor *p_color, double *p_width) const
{
    VyPDFToolManager *tools = vyToolManager(documentView());
    auto *f = tools ? dynamic_cast<VyPDFCommentToolFormatting *>(tools->toolFormatting(0)) : nullptr;
    *p_color = f ? f->strokeColorWithOpacity() : QColor(Qt::transparent);
    *p_width = f ? (m_eraser ? f->eraserWidth() : f->strokeWidth()) : 0.0;
    if (!(*p_width > 0))
        return false;
    return m_eraser || p_color->alpha() > 0;
}

void VyPDFCommentInkTool::viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event || !isCurrent(p_view) || p_event->button() != Qt::LeftButton)
        return;
    QColor color;
    double width = 0;
    if (!usable(&color, &width)) {
        stopDrawing();
        return;
    }
    const int page = p_view->pageAtWidgetPos(p_event->localPos());
    if (page < 0)
        return;
    m_drawing = true;
    m_page = page;
    m_annotation = nullptr;
    m_bounds = QRectF();
    m_lastPoint = clampPointToPage(this, p_view, page, p_event->localPos());
    int mapped = page;
    m_lastWidgetPos = p_view->mapPoint(m_lastPoint, PdfUserSpace, WidgetPx, &mapped);
    p_event->accept();
}

void VyPDFCommentInkTool::viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event || !isCurrent(p_view))
        return;
    QColor color;
    double width = 0;
    if (!usable(&color, &width)) {
        stopDrawing();
        return;
    }
    m_pointerPage = m_drawing ? m_page : p_view->pageAtWidgetPos(p_event->localPos());
    if (m_pointerPage < 0)
        return;
    m_currentPoint = clampPointToPage(this, p_view, m_pointerPage, p_event->localPos());
    int mapped = m_pointerPage;
    m_newWidgetPos = p_view->mapPoint(m_currentPoint, PdfUserSpace, WidgetPx, &mapped);
    if (!(p_event->buttons() & Qt::LeftButton) || !m_drawing || m_pointerPage != m_page)
        return;
    p_event->accept();
    const QPointF d = m_newWidgetPos - m_lastWidgetPos;
    const double travel = std::hypot(d.x(), d.y());
    if (!m_eraser && travel >= m_minPenStep)
        penStep(p_view, color, width);
    else if (m_eraser && travel >= m_minEraserStep)
        eraserPass(p_view, width);
}

void VyPDFCommentInkTool::viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event || !isCurrent(p_view) || !m_drawing)
        return;
    m_drawing = false;
    m_annotation = nullptr;
    m_page = -1;
    applyCursor(p_view);
    p_view->requestRepaint(true, false, nullptr);
    p_event->accept();
}

void VyPDFCommentInkTool::penStep(VyPDFDocumentSingleView *p_view, const QColor &p_color, double p_width)
{
    VyPDFEngineLocker lock;
    FPDF_DOCUMENT doc = engineDocument();
    if (!m_annotation) {
        m_annotation = VyPDFAnnotationHelper::createInkAnnotation(doc, m_page, p_color, p_width);
        if (!m_annotation) {
            stopDrawing();
            return;
        }
        m_bounds = QRectF();
        sendReport(VyReport::Added, {{m_annotation, m_page}});
        sendReport(VyReport::Select, {{m_annotation, m_page}});
        const FS_POINTF first {float(m_lastPoint.x()), float(m_lastPoint.y())};
        if (VyPDFAnnotDict_AddInkStroke(m_annotation, &first, 1) != 0) {
            stopDrawing();
            return;
        }
        m_bounds = squareAround(m_lastPoint, p_width);
    }
    const FS_POINTF point {float(m_currentPoint.x()), float(m_currentPoint.y())};
    if (!VyPDFAnnotDict_AppendInkStrokePoints(m_annotation, 0, &point, 1)) {
        stopDrawing();
        return;
    }
    const QRectF dirty = squareAround(m_currentPoint, p_width).united(squareAround(m_lastPoint, p_width));
    const QRectF dirtyWidget = toWidget(p_view, dirty, m_page);
    m_lastWidgetPos = m_newWidgetPos;
    m_lastPoint = m_currentPoint;
    m_bounds = m_bounds.united(squareAround(m_currentPoint, p_width));
    const FS_RECTF rect {float(m_bounds.left()), float(m_bounds.bottom()), float(m_bounds.right()),
                         float(m_bounds.top())};
    VyPDFAnnotDict_SetRect(m_annotation, &rect);
    VyPDFAnnotationHelper::regenerateAnnotationAppearance(doc, m_annotation, false);
    const QList<QRectF> rects {dirtyWidget};
    p_view->requestRepaint(true, true, &rects);
}

void VyPDFCommentInkTool::eraserPass(VyPDFDocumentSingleView *p_view, double p_width)
{
    VyPDFEngineLocker lock;
    FPDF_DOCUMENT doc = engineDocument();
    const QPointF e1 = m_currentPoint;
    const QPointF e2 = m_lastPoint;
    const double r = p_width / 2;
    QRectF repaint;
    bool changed = false;
    QList<VYPDF_ANNOTDICT> emptied;
    const int count = VyPDFPage_GetAnnotDictCount(doc, m_page);
    for (int i = 0; i < count; ++i) {
        VYPDF_ANNOTDICT annot = VyPDFPage_GetAnnotDict(doc, m_page, i);
        if (!annot || VyPDFAnnotDict_GetSubtype(annot) != FPDF_ANNOT_INK)
            continue;
        const double w = VyPDFAnnotDict_GetBorderWidth(annot);
        const double h = w / 2;
        // A quick reject: the eraser segment far from the annotation's
        // rectangle touches none of its points.
        FS_RECTF ar;
        if (VyPDFAnnotDict_GetRect(annot, &ar)) {
            const QRectF box = QRectF(QPointF(ar.left, ar.bottom), QPointF(ar.right, ar.top))
                                       .normalized()
                                       .adjusted(-(r + h + w), -(r + h + w), r + h + w, r + h + w);
            if (box.isValid() && !box.intersects(QRectF(e1, e2).normalized().adjusted(-0.01, -0.01, 0.01, 0.01)))
                continue;
        }
        QList<QVector<FS_POINTF>> pieces;
        bool modified = false;
        const int strokes = VyPDFAnnotDict_CountInkStrokes(annot);
        for (int s = 0; s < strokes; ++s) {
            if (pieces.isEmpty() || !pieces.last().isEmpty())
                pieces.append(QVector<FS_POINTF>());
            const size_t n = VyPDFAnnotDict_GetInkStrokePointCount(annot, s);
            QVector<FS_POINTF> points(static_cast<int>(n));
            if (n == 0 || !VyPDFAnnotDict_GetInkStroke(annot, s, points.data()))
                continue;
            for (int k = 0; k < points.size(); ++k) {
                const QPointF p(points[k].x, points[k].y);
                const bool erased = pointNearSegment(p, e1, e2, r + h);
                bool cut = false;
                if (!erased) {
                    pieces.last().append(points[k]);
                    if (k + 1 < points.size()) {
                        const QPointF q(points[k + 1].x, points[k + 1].y);
                        cut = segmentsWithinDistance(p, q, 0, e1, e2, r + h);
                    }
                }
                if (erased || cut) {
                    modified = true;
                    repaint = repaint.united(squareAround(p, w));
                    if (k > 0)
                        repaint = repaint.united(squareAround(QPointF(points[k - 1].x, points[k - 1].y), w));
                    if (k + 1 < points.size())
                        repaint = repaint.united(squareAround(QPointF(points[k + 1].x, points[k + 1].y), w));
                    if (!pieces.last().isEmpty())
                        pieces.append(QVector<FS_POINTF>());
                }
            }
        }
        if (!modified)
            continue;
        changed = true;
        QList<QVector<FS_POINTF>> kept;
        for (const QVector<FS_POINTF> &piece : qAsConst(pieces)) {
            if (piece.size() >= 2)
                kept << piece;
            else if (piece.size() == 1)
                repaint = repaint.united(squareAround(QPointF(piece[0].x, piece[0].y), w));
        }
        if (!kept.isEmpty()) {
            VyPDFAnnotDict_ClearInkList(annot);
            for (const QVector<FS_POINTF> &piece : qAsConst(kept))
                VyPDFAnnotDict_AddInkStroke(annot, piece.constData(), size_t(piece.size()));
            VyPDFAnnotDict_UpdateInkRect(annot);
            if (documentView() && documentView()->document())
                documentView()->document()->setModified(true);
            VyPDFAnnotationHelper::regenerateAnnotationAppearance(doc, annot, true);
        } else {
            emptied << annot;
        }
    }
    // Removals after the walk: they shift the page's annotation indices.
    for (VYPDF_ANNOTDICT annot : qAsConst(emptied)) {
        sendReport(VyReport::Removed, {{annot, m_page}});
        VyPDFAnnotationHelper::removeAnnotationWithRelated(doc, annot, m_page, true);
    }
    m_lastWidgetPos = m_newWidgetPos;
    m_lastPoint = m_currentPoint;
    if (changed) {
        const QList<QRectF> rects {toWidget(p_view, repaint, m_page).adjusted(-10, -10, 10, 10)};
        p_view->requestRepaint(true, true, &rects);
    }
}
