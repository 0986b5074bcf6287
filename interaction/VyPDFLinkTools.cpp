/*
 * Lets the user drag out a rectangle on a page and turns it into a link annotation, and lets links
 * be resized, rotated, moved and followed. A press fixes the page, mouse moves update two page
 * points, and the release creates the link and asks the document view to select it. An existing
 * link is edited through eleven handles per quadrilateral. Dragging a handle changes handle
 * positions alone; the end of a drag or move writes them to the annotation and reports the change,
 * so until then painting and dragging start from the stored shape.
 */
#include "VyPDFLinkTools.h"

#include "VyPDFCommentTools.h"

#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFToolManager.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewActionTypes.h"

#include "VyPDFAnnotationHelper.h"
#include "VyPDFDocument.h"
#include "VyPDFEngineAccess.h"
#include "VyPDFLibrary.h"
#include "VyReport.h"

#include <vypdf_nav.h>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace {
// A zero vector gives (1, 0), so a collapsed edge still has a direction and nothing is divided by
// zero.
QPointF unit(const QPointF &p_vector)
{
    const double length = std::hypot(p_vector.x(), p_vector.y());
    return length > 0 ? p_vector / length : QPointF(1, 0);
}

double length(const QPointF &p_vector)
{
    return std::hypot(p_vector.x(), p_vector.y());
}

// Zero counts as positive, so a drag with no extent along an axis still gets a side to grow
// towards.
double sign(double p_value)
{
    return p_value < 0 ? -1.0 : 1.0;
}

// Turns about the origin, counter-clockwise where y grows upwards. Turning by -a and later by a
// restores the point, which dragHandle uses to work on an upright box.
QPointF rotated(const QPointF &p_point, double p_degrees)
{
    const double a = p_degrees * M_PI / 180.0;
    return QPointF(p_point.x() * std::cos(a) - p_point.y() * std::sin(a),
                   p_point.x() * std::sin(a) + p_point.y() * std::cos(a));
}

const QColor &areaColor()
{
    static const QColor c(48, 96, 255);
    return c;
}
} // namespace

// Returns eleven points whose indices the link handles depend on. Even indices 0 to 6 are corners,
// odd ones 1 to 7 edge midpoints, 8 the rotation point 10 units outside the edge between points 0
// and 6; 9 and 10 lead back to the start. The axes give directions only, their lengths are
// ignored. Origin (0, 50), x axis (1, 0), y axis (0, -1), width 100 and height 50 give corners (0,
// 50), (0, 0), (100, 0), (100, 50) and the rotation point (50, 60).
QPolygonF vyBuildRotatedFrameOutlineWithMidpoints(const QPointF &p_origin, const QPointF &p_xAxis,
                                                  const QPointF &p_yAxis, double p_width, double p_height)
{
    const QPointF p0 = p_origin;
    const QPointF p1 = p0 + unit(p_yAxis) * p_height;
    const QPointF p3 = p0 + unit(p_xAxis) * p_width;
    const QPointF p2 = p1 + (p3 - p0);
    const QPointF top = (p3 + p0) / 2;
    const QPointF away = unit(top - (p1 + p2) / 2);
    return QPolygonF({p0, (p0 + p1) / 2, p1, (p1 + p2) / 2, p2, (p2 + p3) / 2, p3, top, top + away * 10, top, p0});
}

// ---- Area drawing -------------------------------------------------------------------

VyPDFAreaDrawingTool::VyPDFAreaDrawingTool(int p_id, VyPDFDocumentView *p_documentView)
    : VyPDFTool(p_id, p_documentView)
{ }

void VyPDFAreaDrawingTool::onActivated()
{
    resetDrawing();
    applyCursor(currentSingleView());
}

void VyPDFAreaDrawingTool::onDeactivated()
{
    resetDrawing();
}

// A rectangle belongs to the view it was begun in, so changing views drops it, even when the tool
// is inactive.
void VyPDFAreaDrawingTool::onCurrentSingleViewChanged(VyPDFDocumentSingleView *, VyPDFDocumentSingleView *p_view)
{
    resetDrawing();
    if (isActive())
        applyCursor(p_view);
}

void VyPDFAreaDrawingTool::viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *)
{
    applyCursor(p_view);
}

void VyPDFAreaDrawingTool::resetDrawing()
{
    m_drawing = false;
    m_start = m_end = QPointF();
    m_page = -1;
}

void VyPDFAreaDrawingTool::applyCursor(VyPDFDocumentSingleView *p_view)
{
    setToolCursor(p_view, VyCursorSpec(Qt::CrossCursor));
}

// Clamping is done in normalized page coordinates, where the page spans 0 to 1 on both axes
// whatever its size. A pointer beyond the page edge thus yields a point on that edge, and p_page
// stays the page even when the pointer is over another one.
QPointF VyPDFAreaDrawingTool::clampedPagePoint(VyPDFDocumentSingleView *p_view, int p_page,
                                               const QPointF &p_widgetPoint)
{
    int page = p_page;
    QPointF norm = p_view->mapPoint(p_widgetPoint, WidgetPx, PageUserNorm, &page);
    norm = QPointF(qBound(0.0, norm.x(), 1.0), qBound(0.0, norm.y(), 1.0));
    // The page went by address into the first mapping, so it is set again to keep both mappings on
    // the same page.
    page = p_page;
    return p_view->mapPoint(norm, PageUserNorm, PageUserPt, &page);
}

void VyPDFAreaDrawingTool::viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event || p_view != currentSingleView() || p_event->button() != Qt::LeftButton)
        return;
    const int page = p_view->pageAtWidgetPos(p_event->localPos());
    if (page < 0)
        return;
    m_page = page;
    m_drawing = true;
    // Equal start and end mark a rectangle without extent; a click without movement leaves them
    // so, and createLinkFromRect then makes no link.
    m_start = m_end = clampedPagePoint(p_view, page, p_event->localPos());
    p_event->accept();
}

void VyPDFAreaDrawingTool::viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    // For move events Qt reports the held buttons in buttons(), while button() is Qt::NoButton.
    if (!p_view || !p_event || p_view != currentSingleView() || !m_drawing || !(p_event->buttons() & Qt::LeftButton))
        return;
    m_end = clampedPagePoint(p_view, m_page, p_event->localPos());
    if (p_event->modifiers() & Qt::ShiftModifier)
        m_end = VyPDFCommentSquareEllipseTool::squareEnd(m_start, m_end);
    p_view->requestRepaint(false, false, nullptr);
    p_event->accept();
}

void VyPDFAreaDrawingTool::paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter)
{
    if (!p_view || !p_painter || p_view != currentSingleView() || !m_drawing)
        return;
    // The corners are kept in page points and mapped at each paint, so the rectangle stays on its
    // place on the page when the view scrolls or zooms.
    int page = m_page;
    const QPointF a = p_view->mapPoint(m_start, PageUserPt, WidgetPx, &page);
    page = m_page;
    const QPointF b = p_view->mapPoint(m_end, PageUserPt, WidgetPx, &page);
    const QRectF r = QRectF(a, b).normalized();
    QColor fill = areaColor();
    fill.setAlpha(96);
    p_painter->fillRect(r, fill);
    const QPen kept = p_painter->pen();
    p_painter->setPen(QPen(QBrush(areaColor()), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p_painter->setBrush(Qt::NoBrush);
    p_painter->drawRect(r);
    p_painter->setPen(kept);
}

// ---- Link tool ---------------------------------------------------------------------

VyPDFLinkRectTool::VyPDFLinkRectTool(VyPDFDocumentView *p_documentView) : VyPDFAreaDrawingTool(34, p_documentView) { }

// Needs m_page, m_start and m_end from the drag, so it must run before resetDrawing. Returns null
// without a document or when the drag has no extent. On success the new annotation is reported as
// added before the function returns.
VYPDF_ANNOTDICT VyPDFLinkRectTool::createLinkFromRect(VyPDFDocumentSingleView *p_view)
{
    if (!p_view || (m_start == m_end) || !documentView() || !documentView()->pdfDocument())
        return nullptr;
    VyPDFEngineLocker lock;
    FPDF_DOCUMENT doc = documentView()->pdfDocument()->handle();
    if (!doc)
        return nullptr;
    auto toPdf = [&](const QPointF &p) {
        int page = m_page;
        return p_view->mapPoint(p, PageUserPt, PdfUserSpace, &page);
    };
    const QRectF rect = QRectF(toPdf(m_start), toPdf(m_end)).normalized();
    // Written as [left, larger y, right, smaller y]; a later edit writes it
    // in ascending order.
    const FS_RECTF annotRect {float(rect.left()), float(rect.top()), float(rect.right()), float(rect.bottom())};
    // The corners are named in page points and then mapped one by one, which keeps the order upper
    // left, upper right, lower left, lower right whatever the mapping does to the axes. A drag
    // from (100, 200) to (50, 260) has its upper left at (50, 260), because bottom() is the larger
    // y here.
    const QRectF area = QRectF(m_start, m_end).normalized(); // y grows upwards
    const QPointF ul = toPdf(QPointF(area.left(), area.bottom()));
    const QPointF ur = toPdf(QPointF(area.right(), area.bottom()));
    const QPointF ll = toPdf(QPointF(area.left(), area.top()));
    const QPointF lr = toPdf(QPointF(area.right(), area.top()));
    const FS_QUADPOINTSF quad {float(ul.x()), float(ul.y()), float(ur.x()), float(ur.y()),
                               float(ll.x()), float(ll.y()), float(lr.x()), float(lr.y())};
    VYPDF_ANNOTDICT link = VyPDFAnnotationHelper::createLinkAnnotation(doc, m_page, annotRect, {quad});
    if (link) {
        VyReport report(VyReportSource(VyReportSource::Tool, id()), VyReport::Added, VyReport::Annotations,
                        {new VyFPDFVyAnnotationReportEntity(link, m_page)});
        documentView()->handleReport(&report);
    }
    return link;
}

void VyPDFLinkRectTool::viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event || p_view != currentSingleView() || !m_drawing)
        return;
    VYPDF_ANNOTDICT link = createLinkFromRect(p_view);
    // Kept for the selection report, since resetDrawing sets m_page to -1.
    const int page = m_page;
    resetDrawing();
    applyCursor(p_view);
    p_view->requestRepaint(true, false, nullptr);
    // Without a link the tool stays active, ready for another drag.
    if (link && documentView()) {
        if (VyPDFToolManager *tools = vyToolManager(documentView()))
            tools->setActiveTool(1);
        VyReport report(VyReportSource(VyReportSource::Tool, id()), VyReport::Select, VyReport::Annotations,
                        {new VyFPDFVyAnnotationReportEntity(link, page)});
        documentView()->handleReport(&report);
    }
    p_event->accept();
}

// ---- Link interactable ----------------------------------------------------------------

VyPDFLinkInteractable::VyPDFLinkInteractable(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_annotation, int p_page)
    : VyPDFAnnotationInteractable(p_view, p_annotation, p_page)
{
    rebuildHandles();
}

// Appends corners in the order upper left, lower left, lower right, upper right. A negative
// p_index takes all quadrilaterals, otherwise just that one is taken. A link without
// quadrilaterals is treated as having one, index 0, made from its bounding box; a null box adds
// nothing.
void VyPDFLinkInteractable::linkQuads(QList<QPolygonF> &p_quads, int p_index) const
{
    VyPDFEngineLocker lock;
    const int count = VyPDFAnnotDict_CountQuadPoints(m_annotation);
    if (count <= 0) {
        if (p_index > 0)
            return;
        const QRectF r = boundingRect();
        if (r.isNull())
            return;
        // y grows upwards: the top is the larger y.
        p_quads << QPolygonF({QPointF(r.left(), r.bottom()), QPointF(r.left(), r.top()), QPointF(r.right(), r.top()),
                              QPointF(r.right(), r.bottom())});
        return;
    }
    for (int j = 0; j < count; ++j) {
        if (p_index >= 0 && j != p_index)
            continue;
        FS_QUADPOINTSF q;
        if (!VyPDFAnnotDict_GetQuadPoints(m_annotation, j, &q))
            continue;
        // Quad points are stored row by row (1 and 2 above, 3 and 4 below). Taking them as 1, 3,
        // 4, 2 walks around the edge; the stored order would give a self-crossing polygon.
        p_quads << QPolygonF({QPointF(q.x1, q.y1), QPointF(q.x3, q.y3), QPointF(q.x4, q.y4), QPointF(q.x2, q.y2)});
    }
}

// Takes three corners of each quadrilateral; the outline derives the fourth, so the handles
// describe a parallelogram.
void VyPDFLinkInteractable::rebuildHandles()
{
    handles().clear();
    QList<QPolygonF> quads;
    linkQuads(quads);
    for (int j = 0; j < quads.size(); ++j) {
        const QPolygonF &p = quads[j];
        setQuadHandles(vyBuildRotatedFrameOutlineWithMidpoints(p[0], p[3] - p[0], p[1] - p[0], length(p[3] - p[0]),
                                                               length(p[1] - p[0])),
                       j, true);
    }
}

// With p_init it appends missing handles and sets all their properties. Without it only positions
// change and nothing is appended, so a handle keeps its id and identity while it is being dragged.
void VyPDFLinkInteractable::setQuadHandles(const QPolygonF &p_outline, int p_index, bool p_init)
{
    if (p_outline.size() != 11)
        return;
    while (p_init && handles().size() < 11 * (p_index + 1))
        handles().append(VyPDFInteractableHandle());
    if (handles().size() < 11 * (p_index + 1))
        return;
    for (int i = 0; i < 11; ++i) {
        VyPDFInteractableHandle &h = handles()[11 * p_index + i];
        h.position = p_outline[i];
        if (!p_init)
            continue;
        const bool corner = i % 2 == 0 && i <= 6;
        // The id encodes quadrilateral and outline point: 15 is point 4 of quadrilateral 1. The
        // drag methods split it again with / 11 and % 11.
        h.id = 11 * p_index + i;
        h.cursor = VyCursorSpec(i == 8 ? QStringLiteral("rotate") : QStringLiteral("interactMove"));
        h.round = true;
        h.connection = i == 0 ? 2 : i == 10 ? 1 : 3;
        h.paintSize = i == 8 ? 10 : (corner || i == 10) ? 8 : 6;
        h.hitSize = 10;
        // Points 9 and 10 repeat earlier ones to complete the outline, so they are neither shown
        // nor grabbed.
        h.visible = h.hitTestable = i <= 8;
        h.confinedToPage = i != 8;
    }
}

// Takes the shape from the handles plus the move offset, so both must be up to date before the
// call. The annotation rectangle becomes the box around all quadrilaterals. Without handles
// nothing is written.
void VyPDFLinkInteractable::writeQuads()
{
    VyPDFEngineLocker lock;
    const QPointF o = moveOffset();
    const int quads = handles().size() / 11;
    QVector<FS_QUADPOINTSF> quadPoints;
    QRectF bounds;
    for (int j = 0; j < quads; ++j) {
        // Outline points 0, 6, 2, 4 are upper left, upper right, lower left, lower right, the
        // order linkQuads reads back.
        const QPointF p1 = handles()[11 * j + 0].position + o;
        const QPointF p2 = handles()[11 * j + 6].position + o;
        const QPointF p3 = handles()[11 * j + 2].position + o;
        const QPointF p4 = handles()[11 * j + 4].position + o;
        const FS_QUADPOINTSF q {float(p1.x()), float(p1.y()), float(p2.x()), float(p2.y()),
                                float(p3.x()), float(p3.y()), float(p4.x()), float(p4.y())};
        quadPoints << q;
        bounds = bounds.united(QPolygonF({p1, p2, p3, p4}).boundingRect());
    }
    if (quadPoints.isEmpty())
        return;
    VyPDFAnnotDict_SetQuadPoints(m_annotation, quadPoints.size(), quadPoints.constData());
    const FS_RECTF r {float(bounds.left()), float(bounds.bottom()), float(bounds.right()), float(bounds.top())};
    VyPDFAnnotDict_SetRect(m_annotation, &r);
    VyPDFAnnotationHelper::setAnnotationModificationDate(m_annotation, QDateTime::currentDateTime());
}

void VyPDFLinkInteractable::beginHandleDrag(VyPDFDocumentSingleView *, VyPDFInteractableHandle *p_handle,
                                            Qt::KeyboardModifiers)
{
    if (!p_handle)
        return;
    const int j = p_handle->id / 11, i = p_handle->id % 11;
    if (i == 8)
        return;
    // The opposite point lies four steps around the eight-point ring: corner 6 is anchored at 2,
    // edge midpoint 7 at 3. It is stored now because the handles move during the drag.
    const int k = i == 9 ? 7 : i == 10 ? 0 : i;
    const int opposite = 11 * j + (k + 4) % 8;
    if (opposite < handles().size())
        m_anchor = handles()[opposite].position;
}

// Recomputes the frame from the stored quadrilateral and the handle's present position on every
// call, so rounding does not add up over a drag. The quadrilateral is turned upright by -theta,
// resized there and turned back.
void VyPDFLinkInteractable::dragHandle(VyPDFDocumentSingleView *, VyPDFInteractableHandle *p_handle,
                                       const QPointF &p_startPosition, const QPointF &, Qt::KeyboardModifiers p_mods)
{
    if (!p_handle)
        return;
    const int j = p_handle->id / 11, i = p_handle->id % 11;
    QList<QPolygonF> quads;
    linkQuads(quads, j);
    if (quads.isEmpty() || quads.first().size() != 4)
        return;
    const QPolygonF p = quads.first();
    const QPointF c = (p[0] + p[1] + p[2] + p[3]) / 4;
    const QPointF u = unit(p[3] - p[0]);
    const double side = length(p[1] - p[0]);
    // Width divided by height. Ctrl keeps this ratio, also together with Shift; Shift alone makes
    // the box square. A collapsed side falls back to 1.
    double k = side > 0 ? length(p[3] - p[0]) / side : 1.0;
    const double theta = std::atan2(u.y(), u.x()) * 180.0 / M_PI;
    QPolygonF unrotated;
    for (const QPointF &q : p)
        unrotated << rotated(q, -theta);
    QRectF r = unrotated.boundingRect();
    VyPDFEngineLocker lock;
    const bool shift = p_mods & Qt::ShiftModifier, ctrl = p_mods & Qt::ControlModifier;
    if (shift && !ctrl)
        k = 1;
    if (!(k > 0) || !std::isfinite(k))
        k = 1;
    const bool constrained = shift || ctrl;
    QPointF g = rotated(p_handle->position, -theta);
    const QPointF a = rotated(m_anchor, -theta);
    const QPointF s = rotated(p_startPosition, -theta);
    double phi = 0;
    if (i == 0 || i == 2 || i == 4 || i == 6) {
        if (constrained) {
            // The smaller distance from the anchor decides the size. With k = 2, dx = 100 and dy =
            // 30, x is pulled in to 60 from the anchor, giving a box of 60 by 30.
            const double dx = g.x() - a.x(), dy = g.y() - a.y();
            if (std::abs(dx) > std::abs(dy))
                g.setX(a.x() + sign(dx) * std::abs(dy) * k);
            else if (std::abs(dx) < std::abs(dy))
                g.setY(a.y() + sign(dy) * std::abs(dx) / k);
        }
        r = QRectF(g, a);
    } else if (i == 7 || i == 3) {
        r.setTop(g.y());
        r.setBottom(a.y());
        if (constrained) {
            // The width follows the new height and is centred on where the drag began: k = 2 and a
            // height of 40 give half = 40, a width of 80.
            const double half = k * std::abs(g.y() - a.y()) / 2;
            r.setLeft(s.x() - half);
            r.setRight(s.x() + half);
        }
    } else if (i == 1 || i == 5) {
        r.setLeft(g.x());
        r.setRight(a.x());
        if (constrained) {
            const double half = std::abs(g.x() - a.x()) / (2 * k);
            r.setTop(s.y() - half);
            r.setBottom(s.y() + half);
        }
    } else if (i == 8) {
        const QPointF d = p_handle->position - c;
        phi = std::atan2(d.y(), d.x()) * 180.0 / M_PI;
        // Shift snaps to steps of 22.5 degrees: 50 becomes 45.
        if (shift)
            phi = qRound((phi + 180) / 22.5) * 22.5 - 180;
        // The rotation handle of an upright frame stands at 90 degrees from the centre, so that
        // angle must mean no rotation.
        phi -= 90;
    } else {
        return;
    }
    // A handle dragged past its anchor gives negative sizes; normalizing keeps outline point 0 at
    // the upper left.
    r = r.normalized();
    QPolygonF outline;
    if (i == 8) {
        const QPointF origin = c + rotated(QPointF(-r.width() / 2, r.height() / 2), phi);
        const double a2 = phi * M_PI / 180;
        outline = vyBuildRotatedFrameOutlineWithMidpoints(origin, QPointF(std::cos(a2), std::sin(a2)),
                                                          QPointF(std::sin(a2), -std::cos(a2)), r.width(), r.height());
    } else {
        // y grows upwards: (left, upper) is (left, larger y).
        const QPointF q0 = rotated(QPointF(r.left(), r.bottom()), theta);
        const QPointF q1 = rotated(QPointF(r.left(), r.top()), theta);
        const QPointF q3 = rotated(QPointF(r.right(), r.bottom()), theta);
        outline = vyBuildRotatedFrameOutlineWithMidpoints(q0, q3 - q0, q1 - q0, length(q3 - q0), length(q1 - q0));
    }
    setQuadHandles(outline, j, false);
}

void VyPDFLinkInteractable::endHandleDrag(VyPDFDocumentSingleView *, VyPDFInteractableHandle *, Qt::KeyboardModifiers)
{
    if (!engineDocument())
        return;
    writeQuads();
    reportModified();
}

void VyPDFLinkInteractable::endMove(VyPDFDocumentSingleView *p_view, const QPointF &p_point,
                                    const QPointF &p_pressPoint)
{
    // The offset the quadrilaterals move by is that of the finished move.
    VyPDFAnnotationInteractable::moveTo(p_view, p_point, p_pressPoint);
    if (engineDocument()) {
        // Must follow the final moveTo, as writeQuads adds moveOffset() to the handle positions.
        writeQuads();
        reportModified();
    }
    VyPDFAnnotationInteractable::endMove(p_view, p_point, p_pressPoint);
    // writeQuads leaves the handles at their old positions, so they are read again from the moved
    // quadrilaterals.
    rebuildHandles();
}

void VyPDFLinkInteractable::paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter, bool p_isCurrentView)
{
    VyPDFAnnotationInteractable::paint(p_view, p_painter, p_isCurrentView);
    if (!p_view || !p_painter || !p_isCurrentView)
        return;
    // The fill shows the stored quadrilaterals shifted by the move offset: it follows a move at
    // once, but a resize or rotation only after endHandleDrag has written it.
    QList<QPolygonF> quads;
    linkQuads(quads);
    QColor fill = areaColor();
    fill.setAlpha(96);
    for (const QPolygonF &q : qAsConst(quads)) {
        QPolygonF widget;
        for (const QPointF &p : q) {
            int page = this->page();
            widget << p_view->mapPoint(p + moveOffset(), PdfUserSpace, WidgetPx, &page);
        }
        QPainterPath path;
        path.addPolygon(widget);
        path.closeSubpath();
        p_painter->fillPath(path, fill);
    }
}

// An action takes precedence; the link's own destination is read only when there is none. With
// neither, nothing happens.
void VyPDFLinkInteractable::activate(VyPDFDocumentSingleView *p_view)
{
    FPDF_DOCUMENT doc = engineDocument();
    if (!p_view || !doc)
        return;
    FPDF_ACTION action = nullptr;
    FPDF_LINK link = nullptr;
    // Filled under the lock and used after it, so that executeAction and gotoDestination run once
    // this lock is released.
    VyPDFDestinationData destination;
    {
        VyPDFEngineLocker lock;
        link = VyPDFAnnotDict_AsLink(m_annotation);
        if (!link)
            return;
        action = FPDFLink_GetAction(link);
        if (!action) {
            FPDF_DEST dest = FPDFLink_GetDest(doc, link);
            if (dest)
                destination = readDestinationData(doc, dest);
        }
    }
    if (action) {
        VyPDFActionOrigin origin;
        origin.kind = 2;
        origin.link = link;
        p_view->executeAction(action, &origin);
    } else if (destination.valid) {
        p_view->gotoDestination(destination);
    }
}
