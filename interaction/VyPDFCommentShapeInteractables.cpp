/*
 * Lets the user move and reshape comment annotations on a page. Stored geometry is read in PDF
 * page units and, for lines, polygons, polylines, squares and ellipses, turned into grips. A drag
 * changes only grips or a rectangle held in memory; the annotation is written when the drag or
 * move ends, then its date and appearance are renewed and listeners are told. Methods that hold
 * the engine lock call others that take it again, so the lock must allow nesting. Text markup has
 * no geometry editing here, only its own highlight painting.
 */
#include "VyPDFCommentShapeInteractables.h"

#include "VyPDFCommentTools.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"

#include "VyPDFAnnotationHelper.h"
#include "VyPDFLibrary.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
// Page y grows upwards, so the low edge comes first and QRectF::top() holds the smaller y. A box
// with left 10, bottom 20, right 110 and top 70 gives top() 20, bottom() 70 and size 100 x 50. On
// failure the result is a null rectangle, and *p_ok is false if given.
QRectF rectOf(VYPDF_ANNOTDICT p_annotation, bool *p_ok = nullptr)
{
    FS_RECTF r;
    const bool ok = p_annotation && VyPDFAnnotDict_GetRect(p_annotation, &r);
    if (p_ok)
        *p_ok = ok;
    return ok ? QRectF(QPointF(r.left, r.bottom), QPointF(r.right, r.top)).normalized() : QRectF();
}

bool writeRect(VYPDF_ANNOTDICT p_annotation, const QRectF &p_rect)
{
    // FS_RECTF lists left, top, right, bottom, with top as the larger y. QRectF::bottom() is the
    // larger y here, so the two are swapped to undo what rectOf does.
    const FS_RECTF r {float(p_rect.left()), float(p_rect.bottom()), float(p_rect.right()), float(p_rect.top())};
    return VyPDFAnnotDict_SetRect(p_annotation, &r);
}

QPointF toWidget(VyPDFDocumentSingleView *p_view, const QPointF &p_point, int p_page)
{
    // mapPoint takes the page by pointer, so it gets a local copy.
    int page = p_page;
    return p_view->mapPoint(p_point, PdfUserSpace, WidgetPx, &page);
}

// Zero counts as positive, but the callers pass the strictly longer of two distances, which cannot
// be zero.
double sign(double p_value)
{
    return p_value < 0 ? -1.0 : 1.0;
}

void shift(QVector<FS_POINTF> &p_points, const QPointF &p_offset)
{
    for (FS_POINTF &p : p_points) {
        p.x += float(p_offset.x());
        p.y += float(p_offset.y());
    }
}
} // namespace

// ---- Shared ----------------------------------------------------------------------

VyPDFCommentShapeInteractable::VyPDFCommentShapeInteractable(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_annotation,
                                                             int p_page)
    : VyPDFCommentInteractable(p_view, p_annotation, p_page)
{ }

// p_id must equal the grip's index in handles(): drag code uses it to find the opposite grip, the
// line end or the vertex to write.
VyPDFInteractableHandle VyPDFCommentShapeInteractable::grip(const QPointF &p_position, int p_id)
{
    return VyPDFInteractableHandle(p_position, VyCursorSpec(QStringLiteral("interactMove")), p_id, false, 3, 6, 10,
                                   true, true, false);
}

// Call this after the new geometry is stored, as the appearance is rebuilt from the annotation.
// Without an engine document only the date changes.
void VyPDFCommentShapeInteractable::stampAndRegenerate()
{
    VyPDFEngineLocker lock;
    VyPDFAnnotationHelper::setAnnotationModificationDate(m_annotation, QDateTime::currentDateTime());
    if (FPDF_DOCUMENT doc = engineDocument())
        VyPDFAnnotationHelper::regenerateAnnotationAppearance(doc, m_annotation, true);
}

QPen VyPDFCommentShapeInteractable::previewPen()
{
    return QPen(QBrush(Qt::black), 1, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin);
}

// ---- Line -------------------------------------------------------------------------

VyPDFCommentLineInteractable::VyPDFCommentLineInteractable(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_annotation,
                                                           int p_page)
    : VyPDFCommentShapeInteractable(p_view, p_annotation, p_page)
{
    m_closeHandleChain = false;
    buildHandles();
}

// Grip 0 is the start and grip 1 the end, which endHandleDrag relies on. If the line cannot be
// read there are no grips.
void VyPDFCommentLineInteractable::buildHandles()
{
    VyPDFEngineLocker lock;
    handles().clear();
    FS_POINTF start, end;
    if (!VyPDFAnnotDict_GetLine(m_annotation, &start, &end))
        return;
    handles() << grip(QPointF(start.x, start.y), 0) << grip(QPointF(end.x, end.y), 1);
}

void VyPDFCommentLineInteractable::dragHandle(VyPDFDocumentSingleView *, VyPDFInteractableHandle *p_handle,
                                              const QPointF &, const QPointF &, Qt::KeyboardModifiers p_modifiers)
{
    // Without Shift the grip stays where the pointer put it. The size test protects the lookup of
    // the other end below.
    if (!p_handle || !(p_modifiers & Qt::ShiftModifier) || handles().size() != 2)
        return;
    // (id + 1) % 2 picks the other end, 1 for 0 and 0 for 1, as the fixed point to snap around.
    // Only the grip moves; the annotation waits for endHandleDrag.
    p_handle->position = VyPDFCommentLineTool::snapTo45(handles()[(p_handle->id + 1) % 2].position, p_handle->position);
}

// Stores both ends, then renews the appearance and the date, and last the grips. The grip list is
// cleared and refilled, so a handle pointer taken before this call must not be used after it. If
// the ends cannot be stored, nothing else is touched.
bool VyPDFCommentLineInteractable::writeLine(const QPointF &p_start, const QPointF &p_end)
{
    VyPDFEngineLocker lock;
    const FS_POINTF start {float(p_start.x()), float(p_start.y())};
    const FS_POINTF end {float(p_end.x()), float(p_end.y())};
    if (!VyPDFAnnotDict_SetLine(m_annotation, &start, &end))
        return false;
    VyPDFAnnotDict_UpdateLineAppearance(engineDocument(), m_annotation);
    stampAndRegenerate();
    buildHandles();
    return true;
}

void VyPDFCommentLineInteractable::endHandleDrag(VyPDFDocumentSingleView *, VyPDFInteractableHandle *p_handle,
                                                 Qt::KeyboardModifiers)
{
    if (!p_handle)
        return;
    VyPDFEngineLocker lock;
    // The stored line is read again so that the end not dragged keeps its exact value. With (10,
    // 10) to (50, 20) stored and grip 1 dropped at (50, 80), the line written is (10, 10) to (50,
    // 80).
    FS_POINTF start, end;
    if (!VyPDFAnnotDict_GetLine(m_annotation, &start, &end))
        return;
    QPointF a(start.x, start.y), b(end.x, end.y);
    (p_handle->id == 0 ? a : b) = p_handle->position;
    writeLine(a, b);
    reportModified();
}

void VyPDFCommentLineInteractable::endMove(VyPDFDocumentSingleView *p_view, const QPointF &p_point,
                                           const QPointF &p_pressPoint)
{
    VyPDFCommentShapeInteractable::endMove(p_view, p_point, p_pressPoint);
    // Both points are in page units, as their difference is added straight to stored coordinates.
    // A press at (100, 100) and release at (130, 90) give (30, -10), so a line from (10, 10) to
    // (50, 20) ends up from (40, 0) to (80, 10).
    const QPointF offset = p_point - p_pressPoint;
    VyPDFEngineLocker lock;
    FS_POINTF start, end;
    if (!VyPDFAnnotDict_GetLine(m_annotation, &start, &end))
        return;
    writeLine(QPointF(start.x, start.y) + offset, QPointF(end.x, end.y) + offset);
    reportModified();
}

// ---- Note --------------------------------------------------------------------------

VyPDFCommentTextNoteInteractable::VyPDFCommentTextNoteInteractable(VyPDFDocumentView *p_view,
                                                                   VYPDF_ANNOTDICT p_annotation, int p_page)
    : VyPDFCommentShapeInteractable(p_view, p_annotation, p_page)
{
    m_frameStyle = 1;
}

void VyPDFCommentTextNoteInteractable::endMove(VyPDFDocumentSingleView *p_view, const QPointF &p_point,
                                               const QPointF &p_pressPoint)
{
    VyPDFCommentShapeInteractable::endMove(p_view, p_point, p_pressPoint);
    VyPDFEngineLocker lock;
    bool ok = false;
    const QRectF rect = rectOf(m_annotation, &ok);
    // Stops here because a null rectangle, once translated, would be written as an empty box at
    // the offset.
    if (!ok)
        return;
    if (writeRect(m_annotation, rect.translated(p_point - p_pressPoint)))
        stampAndRegenerate();
    reportModified();
}

// ---- Ink ------------------------------------------------------------------------------

VyPDFCommentInkInteractable::VyPDFCommentInkInteractable(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_annotation,
                                                         int p_page)
    : VyPDFCommentShapeInteractable(p_view, p_annotation, p_page)
{
    m_closeHandleChain = false;
}

void VyPDFCommentInkInteractable::endMove(VyPDFDocumentSingleView *p_view, const QPointF &p_point,
                                          const QPointF &p_pressPoint)
{
    VyPDFCommentShapeInteractable::endMove(p_view, p_point, p_pressPoint);
    const QPointF offset = p_point - p_pressPoint;
    VyPDFEngineLocker lock;
    // Becomes true once at least one stroke is stored. If none is, the annotation keeps its date
    // and appearance and no change is reported.
    bool written = false;
    const int strokes = VyPDFAnnotDict_CountInkStrokes(m_annotation);
    for (int s = 0; s < strokes; ++s) {
        const size_t n = VyPDFAnnotDict_GetInkStrokePointCount(m_annotation, s);
        if (n == 0)
            continue;
        // The engine gets only a pointer and no length, so the buffer must hold exactly the count
        // just read. The lock is kept over both calls.
        QVector<FS_POINTF> points(static_cast<int>(n));
        if (!VyPDFAnnotDict_GetInkStroke(m_annotation, s, points.data()))
            continue;
        shift(points, offset);
        // The write stands left of || on purpose: with the operands swapped, the first success
        // would short-circuit the test and leave the later strokes where they were.
        written = VyPDFAnnotDict_SetInkStrokeArray(m_annotation, s, points.constData()) || written;
    }
    if (!written)
        return;
    // Runs after the loop so that it sees all shifted strokes, and before the appearance is
    // rebuilt.
    VyPDFAnnotDict_UpdateInkRect(m_annotation);
    stampAndRegenerate();
    reportModified();
}

// Draws the strokes at their moved place while a move is under way. The stored points do not
// change until endMove, so the offset is added to copies.
void VyPDFCommentInkInteractable::paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter, bool p_isCurrentView)
{
    VyPDFEngineLocker lock;
    VyPDFCommentShapeInteractable::paint(p_view, p_painter, p_isCurrentView);
    if (!p_view || !p_painter || !p_isCurrentView || !isMoving())
        return;
    const QPen kept = p_painter->pen();
    p_painter->setPen(previewPen());
    const int strokes = VyPDFAnnotDict_CountInkStrokes(m_annotation);
    for (int s = 0; s < strokes; ++s) {
        const size_t n = VyPDFAnnotDict_GetInkStrokePointCount(m_annotation, s);
        QVector<FS_POINTF> points(static_cast<int>(n));
        if (n == 0 || !VyPDFAnnotDict_GetInkStroke(m_annotation, s, points.data()))
            continue;
        QPolygonF line;
        // The offset is added in page units before mapping, so the preview follows the zoom and
        // rotation of the view.
        for (const FS_POINTF &p : qAsConst(points))
            line << toWidget(p_view, QPointF(p.x, p.y) + moveOffset(), page());
        p_painter->drawPolyline(line);
    }
    p_painter->setPen(kept);
}

// ---- Polygon and polyline ------------------------------------------------------------------

VyPDFCommentPolyInteractable::VyPDFCommentPolyInteractable(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_annotation,
                                                           int p_page)
    : VyPDFCommentShapeInteractable(p_view, p_annotation, p_page)
{
    VyPDFEngineLocker lock;
    // A polygon joins its last vertex to the first; a polyline stays open.
    m_closeHandleChain = VyPDFAnnotDict_GetSubtype(p_annotation) == FPDF_ANNOT_POLYGON;
    buildHandles();
}

void VyPDFCommentPolyInteractable::buildHandles()
{
    VyPDFEngineLocker lock;
    handles().clear();
    const size_t n = VyPDFAnnotDict_CountVertices(m_annotation);
    if (n == 0)
        return;
    QVector<FS_POINTF> points(static_cast<int>(n));
    if (!VyPDFAnnotDict_GetVertices(m_annotation, points.data()))
        return;
    // The grip id is the vertex index, which endHandleDrag passes back to the engine.
    for (int i = 0; i < points.size(); ++i)
        handles() << grip(QPointF(points[i].x, points[i].y), i);
}

// Common end of a vertex drag and a move. The caller must hold the engine lock, since the first
// call is made before any lock is taken here. The grips are rebuilt, so earlier handle pointers
// are stale afterwards.
void VyPDFCommentPolyInteractable::finishGeometryEdit()
{
    VyPDFAnnotDict_UpdatePolyAppearance(engineDocument(), m_annotation);
    stampAndRegenerate();
    buildHandles();
    reportModified();
}

void VyPDFCommentPolyInteractable::endHandleDrag(VyPDFDocumentSingleView *, VyPDFInteractableHandle *p_handle,
                                                 Qt::KeyboardModifiers)
{
    if (!p_handle)
        return;
    VyPDFEngineLocker lock;
    const FS_POINTF p {float(p_handle->position.x()), float(p_handle->position.y())};
    // Only the dragged vertex is written. If the engine refuses it, no appearance is rebuilt and
    // no change is reported.
    if (VyPDFAnnotDict_SetVertex(m_annotation, p_handle->id, &p))
        finishGeometryEdit();
}

void VyPDFCommentPolyInteractable::endMove(VyPDFDocumentSingleView *p_view, const QPointF &p_point,
                                           const QPointF &p_pressPoint)
{
    VyPDFCommentShapeInteractable::endMove(p_view, p_point, p_pressPoint);
    const QPointF offset = p_point - p_pressPoint;
    VyPDFEngineLocker lock;
    const size_t n = VyPDFAnnotDict_CountVertices(m_annotation);
    if (n == 0)
        return;
    QVector<FS_POINTF> points(static_cast<int>(n));
    if (!VyPDFAnnotDict_GetVertices(m_annotation, points.data()))
        return;
    // All vertices are shifted in the buffer and stored in one call, so the shape is never left
    // half moved.
    shift(points, offset);
    if (VyPDFAnnotDict_SetVerticesArray(m_annotation, points.constData()))
        finishGeometryEdit();
}

// ---- Square and ellipse ---------------------------------------------------------------------

VyPDFCommentSquareEllipseInteractable::VyPDFCommentSquareEllipseInteractable(VyPDFDocumentView *p_view,
                                                                             VYPDF_ANNOTDICT p_annotation, int p_page)
    : VyPDFCommentShapeInteractable(p_view, p_annotation, p_page)
{
    m_closeHandleChain = true;
    VyPDFEngineLocker lock;
    buildHandles(rectOf(m_annotation));
}

void VyPDFCommentSquareEllipseInteractable::buildHandles(const QRectF &p_rect)
{
    const double x0 = p_rect.left(), x1 = p_rect.right(), y0 = p_rect.top(), y1 = p_rect.bottom();
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // The grips run around the box, with corners at even ids and side middles at odd ids, so the
    // opposite grip is always 4 further on. For x 10 to 110 and y 20 to 70, grip 0 is (10, 20),
    // grip 3 is (110, 45) and grip 4 is (110, 70).
    const QPointF points[8] = {{x0, y0}, {cx, y0}, {x1, y0}, {x1, cy}, {x1, y1}, {cx, y1}, {x0, y1}, {x0, cy}};
    // In place when the grips exist: a drag holds a pointer to one of them.
    if (handles().size() == 8) {
        for (int i = 0; i < 8; ++i)
            handles()[i].position = points[i];
        return;
    }
    handles().clear();
    // No rectangle means no grips, and then beginHandleDrag sets no anchor.
    if (p_rect.isNull())
        return;
    for (int i = 0; i < 8; ++i)
        handles() << grip(points[i], i);
}

void VyPDFCommentSquareEllipseInteractable::beginHandleDrag(VyPDFDocumentSingleView *,
                                                            VyPDFInteractableHandle *p_handle, Qt::KeyboardModifiers)
{
    if (!p_handle || handles().size() != 8)
        return;
    // Taken once at the start, because each drag step moves the grips. Grip 6 gives 10 % 8 = 2,
    // the opposite corner; a side grip gives the middle of the opposite side.
    m_dragAnchor = handles()[(p_handle->id + 4) % 8].position;
}

// Works out the new box from the stored one, the dragged grip and the fixed anchor, without
// changing any state. Corners move both axes and side grips one; Shift or Ctrl ties width to
// height.
QRectF VyPDFCommentSquareEllipseInteractable::dragRectangle(const QRectF &p_rect, int p_gripId,
                                                            const QPointF &p_position, const QPointF &p_anchor,
                                                            const QPointF &p_startPosition,
                                                            Qt::KeyboardModifiers p_modifiers)
{
    const bool shift = p_modifiers & Qt::ShiftModifier;
    const bool ctrl = p_modifiers & Qt::ControlModifier;
    // Width over height, 2 for a 100 x 50 box. Ctrl keeps this proportion, even with Shift held;
    // Shift alone asks for a square.
    double ratio = p_rect.height() > 0 ? p_rect.width() / p_rect.height() : 1.0;
    if (shift && !ctrl)
        ratio = 1.0;
    // The negated test also catches NaN. A box of zero width would give 0, which is a divisor
    // further down.
    if (!(ratio > 0) || !std::isfinite(ratio))
        ratio = 1.0;
    const bool constrained = shift || ctrl;
    QPointF p = p_position;
    const QPointF a = p_anchor;
    QRectF result;
    if (p_gripId % 2 == 0) {
        if (constrained) {
            const double dx = p.x() - a.x(), dy = p.y() - a.y();
            // The shorter distance stays and the longer one is derived from it. With ratio 2,
            // anchor (10, 20) and pointer (160, 60), the distances are 150 and 40, so x becomes 10
            // + 40 * 2 = 90 and the box is 80 x 40.
            if (std::abs(dx) > std::abs(dy))
                p.setX(a.x() + sign(dx) * std::abs(dy) * ratio);
            else if (std::abs(dx) < std::abs(dy))
                p.setY(a.y() + sign(dy) * std::abs(dx) / ratio);
        }
        result = QRectF(p, a);
    } else if (p_gripId == 1 || p_gripId == 5) {
        double left = p_rect.left(), right = p_rect.right();
        if (constrained) {
            // The width follows the new height and spreads evenly around the grip's starting x.
            // With ratio 2, grip 5 dragged from (60, 70) to y 100 over an anchor at y 20 gives
            // height 80 and width 160, from x -20 to 140.
            const double width = std::abs(p.y() - a.y()) * ratio;
            left = p_startPosition.x() - width / 2;
            right = p_startPosition.x() + width / 2;
        }
        result = QRectF(QPointF(left, p.y()), QPointF(right, a.y()));
    } else {
        double top = p_rect.top(), bottom = p_rect.bottom();
        if (constrained) {
            // Same idea for the left and right grips, dividing by the ratio. Grip 3 dragged from
            // (110, 45) to x 210 with the anchor at x 10 gives 200 / 2 = 100, from y -5 to 95.
            const double height = std::abs(p.x() - a.x()) / ratio;
            top = p_startPosition.y() - height / 2;
            bottom = p_startPosition.y() + height / 2;
        }
        result = QRectF(QPointF(p.x(), top), QPointF(a.x(), bottom));
    }
    // The dragged point is used as the first corner, so grips such as 4 give a negative size even
    // before the pointer crosses the anchor.
    return result.normalized();
}

void VyPDFCommentSquareEllipseInteractable::dragHandle(VyPDFDocumentSingleView *, VyPDFInteractableHandle *p_handle,
                                                       const QPointF &p_startPosition, const QPointF &,
                                                       Qt::KeyboardModifiers p_modifiers)
{
    if (!p_handle)
        return;
    VyPDFEngineLocker lock;
    // The annotation is not written during the drag, so every step starts from the original box
    // and the proportion does not drift. m_dragRect feeds the preview and is stored by
    // endHandleDrag.
    m_dragRect = dragRectangle(rectOf(m_annotation), p_handle->id, p_handle->position, m_dragAnchor, p_startPosition,
                               p_modifiers);
    // Moves all eight grips, the dragged one included, so under Shift or Ctrl it sits on the
    // adjusted box and not under the pointer.
    buildHandles(m_dragRect);
}

void VyPDFCommentSquareEllipseInteractable::applyRectangle(const QRectF &p_rect)
{
    // Refuses flat boxes; the negated form also refuses NaN.
    if (!(p_rect.width() > 0) || !(p_rect.height() > 0))
        return;
    VyPDFEngineLocker lock;
    if (!writeRect(m_annotation, p_rect))
        return;
    stampAndRegenerate();
    // Uses the stored rectangle and not p_rect, so the grips show what was really saved, including
    // the narrowing to float.
    buildHandles(rectOf(m_annotation));
}

void VyPDFCommentSquareEllipseInteractable::endHandleDrag(VyPDFDocumentSingleView *, VyPDFInteractableHandle *,
                                                          Qt::KeyboardModifiers)
{
    const QRectF rect = m_dragRect;
    // Cleared before the result is applied, so that paint no longer shows the drag preview. A null
    // copy means the grip was pressed but not dragged, and then the grips are just set back to the
    // stored box.
    m_dragRect = QRectF();
    if (!rect.isNull())
        applyRectangle(rect);
    else
        buildHandles(rectOf(m_annotation));
    reportModified();
}

void VyPDFCommentSquareEllipseInteractable::endMove(VyPDFDocumentSingleView *p_view, const QPointF &p_point,
                                                    const QPointF &p_pressPoint)
{
    VyPDFCommentShapeInteractable::endMove(p_view, p_point, p_pressPoint);
    // If the rectangle cannot be read, the translated null one still has zero size and
    // applyRectangle turns it away.
    applyRectangle(rectOf(m_annotation).translated(p_point - p_pressPoint));
    reportModified();
}

void VyPDFCommentSquareEllipseInteractable::paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter,
                                                  bool p_isCurrentView)
{
    VyPDFEngineLocker lock;
    VyPDFCommentShapeInteractable::paint(p_view, p_painter, p_isCurrentView);
    // Only ellipses get an extra outline here; for a square, painting ends with the base class.
    if (!p_view || !p_painter || !p_isCurrentView || VyPDFAnnotDict_GetSubtype(m_annotation) != FPDF_ANNOT_CIRCLE)
        return;
    QRectF shape;
    // A resize comes before a move, and when neither is under way nothing more is drawn.
    if (m_dragRect.isValid())
        shape = m_dragRect;
    else if (isMoving())
        shape = boundingRect().translated(moveOffset());
    else
        return;
    const QPen kept = p_painter->pen();
    p_painter->setPen(previewPen());
    p_painter->setBrush(Qt::NoBrush);
    // Page y points up and widget y down, and the page may be rotated, so the mapped corners can
    // arrive in any order and need normalizing.
    p_painter->drawEllipse(
            QRectF(toWidget(p_view, shape.topLeft(), page()), toWidget(p_view, shape.bottomRight(), page()))
                    .normalized());
    p_painter->setPen(kept);
}

// ---- Text markup ------------------------------------------------------------------------------

VyPDFCommentTextMarkupInteractable::VyPDFCommentTextMarkupInteractable(VyPDFDocumentView *p_view,
                                                                       VYPDF_ANNOTDICT p_annotation, int p_page)
    : VyPDFCommentInteractable(p_view, p_annotation, p_page)
{
    m_closeHandleChain = false;
}

// Marks the annotation by inverting the area of each of its quads, on top of what the base class
// paints.
void VyPDFCommentTextMarkupInteractable::paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter,
                                               bool p_isCurrentView)
{
    VyPDFEngineLocker lock;
    VyPDFCommentInteractable::paint(p_view, p_painter, p_isCurrentView);
    if (!p_view || !p_painter || !p_isCurrentView)
        return;
    const QPainter::CompositionMode kept = p_painter->compositionMode();
    // XOR with white inverts whatever lies below, so the mark shows on light and dark pages alike.
    // Painting the same area a second time would bring the old colours back.
    p_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const int count = VyPDFAnnotDict_CountQuadPoints(m_annotation);
    for (int i = 0; i < count; ++i) {
        FS_QUADPOINTSF q;
        if (!VyPDFAnnotDict_GetQuadPoints(m_annotation, i, &q))
            continue;
        QPolygonF polygon;
        // Quad points commonly come in rows, as 1 and 2 above 3 and 4, so the order 4, 3, 1, 2
        // walks around the outline. For 1 (0, 1), 2 (1, 1), 3 (0, 0) and 4 (1, 0) it visits (1,
        // 0), (0, 0), (0, 1), (1, 1); plain order would cross over itself.
        polygon << toWidget(p_view, QPointF(q.x4, q.y4), page()) << toWidget(p_view, QPointF(q.x3, q.y3), page())
                << toWidget(p_view, QPointF(q.x1, q.y1), page()) << toWidget(p_view, QPointF(q.x2, q.y2), page());
        QPainterPath path;
        path.addPolygon(polygon);
        p_painter->fillPath(path, Qt::white);
    }
    // Put back because later drawing with the same painter would otherwise be XORed too.
    p_painter->setCompositionMode(kept);
}
