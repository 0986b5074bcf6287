/*
 * Turns mouse gestures on a page into new comment annotations: one drag, a chain of clicks or a
 * single press. In the longer gestures the first press fixes the page and stores points in PDF
 * user space, moves change the last point and ask for a repaint, and paintOverlay() draws a
 * preview from those points. The end of a gesture creates the annotation under the engine lock,
 * sends an Added report, then makes tool 0 active and selects the result. Formatting has to be
 * read before that switch, because afterwards it describes the selected comment.
 */
#include "VyPDFCommentTools.h"

#include "VyPDFCommentToolFormatting.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFToolManager.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"

#include "VyPDFAnnotationHelper.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyReport.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVector2D>

#include <cmath>

// ---- Base -----------------------------------------------------------------

VyPDFCommentTool::VyPDFCommentTool(VyPDFDocumentView *p_documentView, int p_id) : VyPDFTool(p_id, p_documentView) { }

void VyPDFCommentTool::onActivated()
{
    resetDrawing();
    applyCursor(currentSingleView());
}

void VyPDFCommentTool::onDeactivated()
{
    resetDrawing();
}

void VyPDFCommentTool::onCurrentSingleViewChanged(VyPDFDocumentSingleView *, VyPDFDocumentSingleView *p_view)
{
    // The stored points and page belong to a drawing begun in the old view, so they are dropped
    // even when the tool is not active; only the cursor depends on that.
    resetDrawing();
    if (isActive())
        applyCursor(p_view);
}

void VyPDFCommentTool::viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event)
{
    if (p_view && p_event)
        applyCursor(p_view);
}

FPDF_DOCUMENT VyPDFCommentTool::engineDocument() const
{
    VyPDFDocument *doc = documentView() ? documentView()->pdfDocument() : nullptr;
    return doc ? doc->handle() : nullptr;
}

VyPDFCommentToolSnapshot VyPDFCommentTool::currentFormatting() const
{
    VyPDFCommentToolSnapshot s;
    VyPDFToolManager *tools = vyToolManager(documentView());
    // The formatting is looked up under id 0 whichever tool is active. A missing manager or an
    // object of another class leaves the snapshot at its defaults.
    auto *f = tools ? dynamic_cast<VyPDFCommentToolFormatting *>(tools->toolFormatting(0)) : nullptr;
    if (!f)
        return s;
    s.stroke = f->strokeColorWithOpacity();
    s.width = f->strokeWidth();
    s.fill = f->fillColorWithOpacity();
    for (qreal v : f->dashPattern())
        s.dashes << float(v);
    s.icon = f->icon();
    return s;
}

void VyPDFCommentTool::applyCrossCursor(VyPDFDocumentSingleView *p_view)
{
    setToolCursor(p_view, VyCursorSpec(Qt::CrossCursor));
}

void VyPDFCommentTool::sendReport(int p_type, const QList<QPair<VYPDF_ANNOTDICT, int>> &p_annotations)
{
    if (!documentView() || p_annotations.isEmpty())
        return;
    QList<VyReportEntity *> entities;
    for (const auto &a : p_annotations)
        entities << new VyFPDFVyAnnotationReportEntity(a.first, a.second);
    // The report lives on the stack, so a handler must not keep its pointer after handleReport()
    // returns.
    VyReport report(VyReportSource(VyReportSource::Tool, id()), p_type, VyReport::Annotations, entities);
    documentView()->handleReport(&report);
}

void VyPDFCommentTool::switchToHandAndSelect(const QList<QPair<VYPDF_ANNOTDICT, int>> &p_annotations)
{
    if (!documentView())
        return;
    // The switch comes first, so that the selection arrives after tool 0 was made active; the
    // report still names this tool as its source.
    if (VyPDFToolManager *tools = vyToolManager(documentView()))
        tools->setActiveTool(0);
    sendReport(VyReport::Select, p_annotations);
}

double VyPDFCommentTool::penWidthPx(VyPDFDocumentSingleView *p_view, int p_page, double p_width)
{
    int page = p_page;
    // Measures a horizontal vector after mapping, as its length is the same however the page is
    // turned. Width 2 at 1.5 pixels per point gives 3; at 0.25 it gives 0.5, raised to 1 below so
    // that a thin line stays visible in the preview.
    const double w = p_view->mapVector(QVector2D(float(p_width), 0), PdfUserSpace, WidgetPx, &page).length();
    return w > 1 ? w : 1;
}

namespace {
bool usableEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event)
{
    return p_view && p_event;
}

QPen bandPen(const QColor &p_color, double p_width, Qt::PenJoinStyle p_join)
{
    // Preview pens are solid even when the formatting has dashes; the pattern goes only to the
    // created annotation. The flat cap ends a line exactly at its end points.
    QPen pen(p_color, p_width, Qt::SolidLine, Qt::FlatCap, p_join);
    return pen;
}

// Re-renders the whole view after a gesture.
void rerender(VyPDFDocumentSingleView *p_view)
{
    if (p_view)
        p_view->requestRepaint(true, false, nullptr);
}
} // namespace

// ---- One drag ------------------------------------------------------------------

void VyPDFCommentDragTool::viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!usableEvent(p_view, p_event) || !isCurrent(p_view) || p_event->button() != Qt::LeftButton)
        return;
    if (!isVisible(currentFormatting()))
        return;
    const int page = p_view->pageAtWidgetPos(p_event->localPos());
    if (page < 0)
        return;
    m_drawing = true;
    m_page = page;
    // Start and end are equal until the pointer moves, and the createAnnotation() of the line and
    // shape tools refuses equal points, so a plain click makes nothing.
    m_start = m_end = clampPointToPage(this, p_view, page, p_event->localPos());
    p_event->accept();
}

void VyPDFCommentDragTool::viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!usableEvent(p_view, p_event) || !isCurrent(p_view) || !m_drawing || !(p_event->buttons() & Qt::LeftButton))
        return;
    // Clamps to the page of the press, not the page under the pointer, so both points stay in the
    // coordinates of one page.
    m_end = clampPointToPage(this, p_view, m_page, p_event->localPos());
    // Shift counts at each move, not at the release: the release handler uses m_end as the last
    // move left it.
    if (p_event->modifiers() & Qt::ShiftModifier)
        m_end = constrainedEnd(m_start, m_end);
    p_view->requestRepaint(false, false, nullptr);
    p_event->accept();
}

void VyPDFCommentDragTool::viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!usableEvent(p_view, p_event) || !isCurrent(p_view) || !m_drawing)
        return;
    const int page = m_page;
    // Has to run before the reset below, as it reads m_page, m_start and m_end.
    VYPDF_ANNOTDICT made = createAnnotation();
    // Cleared before the re-render so that paintOverlay() no longer draws the preview over the
    // finished annotation.
    m_drawing = false;
    m_page = -1;
    applyCursor(p_view);
    rerender(p_view);
    if (made)
        switchToHandAndSelect({{made, page}});
    p_event->accept();
}

void VyPDFCommentDragTool::resetDrawing()
{
    m_drawing = false;
    m_start = m_end = QPointF();
    m_page = -1;
}

// ---- Line -------------------------------------------------------------------

VyPDFCommentLineTool::VyPDFCommentLineTool(VyPDFDocumentView *p_documentView, int p_id, int p_startEnding,
                                           int p_endEnding)
    : VyPDFCommentDragTool(p_documentView, p_id), m_startEnding(p_startEnding), m_endEnding(p_endEnding)
{ }

QPointF VyPDFCommentLineTool::snapTo45(const QPointF &p_start, const QPointF &p_end)
{
    const QPointF d = p_end - p_start;
    const double length = std::hypot(d.x(), d.y());
    const double angle = std::atan2(d.y(), d.x()) * 180.0 / M_PI;
    const int k = qRound((angle + 180.0) / 45.0);
    const double snapped = (k * 45.0 - 180.0) * M_PI / 180.0;
    return p_start + QPointF(length * std::cos(snapped), length * std::sin(snapped));
}

VYPDF_ANNOTDICT VyPDFCommentLineTool::createAnnotation()
{
    const VyPDFCommentToolSnapshot f = currentFormatting();
    if ((m_start == m_end) || !f.strokeVisible())
        return nullptr;
    // Held to the end of the method, so the handling of the Added report also runs while the
    // engine is locked.
    VyPDFEngineLocker lock;
    FPDF_DOCUMENT doc = engineDocument();
    VYPDF_ANNOTDICT annot = VyPDFAnnotationHelper::createLineAnnotation(doc, m_page, m_start, m_end, f.stroke, f.width,
                                                                        f.fill, f.dashes, m_startEnding, m_endEnding);
    if (!annot)
        return nullptr;
    const FS_POINTF start {float(m_start.x()), float(m_start.y())};
    const FS_POINTF end {float(m_end.x()), float(m_end.y())};
    // The end points go in before the two appearance calls, which have to find the final geometry.
    VyPDFAnnotDict_SetLine(annot, &start, &end);
    VyPDFAnnotDict_UpdateLineAppearance(doc, annot);
    VyPDFAnnotationHelper::regenerateAnnotationAppearance(doc, annot, false);
    sendReport(VyReport::Added, {{annot, m_page}});
    return annot;
}

void VyPDFCommentLineTool::paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter)
{
    if (!p_view || !p_painter || !isCurrent(p_view) || !m_drawing)
        return;
    const VyPDFCommentToolSnapshot f = currentFormatting();
    // mapPoint() takes the page by address and could write to it, so each call starts from a fresh
    // copy of m_page.
    int page = m_page;
    const QPointF a = p_view->mapPoint(m_start, PdfUserSpace, WidgetPx, &page);
    page = m_page;
    const QPointF b = p_view->mapPoint(m_end, PdfUserSpace, WidgetPx, &page);
    const QPen previous = p_painter->pen();
    p_painter->setPen(bandPen(f.stroke, penWidthPx(p_view, m_page, f.width), Qt::BevelJoin));
    p_painter->drawLine(a, b);
    p_painter->setPen(previous);
}

// ---- Square and ellipse -----------------------------------------------------------

VyPDFCommentSquareEllipseTool::VyPDFCommentSquareEllipseTool(VyPDFDocumentView *p_documentView, int p_id, bool p_square)
    : VyPDFCommentDragTool(p_documentView, p_id), m_square(p_square)
{ }

// Cuts the longer side to the shorter one and keeps the direction of both, so the result never
// leaves the rectangle the two points span. From (0, 0) to (30, -10) it gives (10, -10). A purely
// horizontal or vertical drag shrinks to p_start, which createAnnotation() then refuses.
QPointF VyPDFCommentSquareEllipseTool::squareEnd(const QPointF &p_start, const QPointF &p_end)
{
    const double dx = p_end.x() - p_start.x();
    const double dy = p_end.y() - p_start.y();
    QPointF end = p_end;
    if (std::abs(dx) > std::abs(dy))
        end.setX(p_start.x() + (dx < 0 ? -1 : 1) * std::abs(dy));
    else if (std::abs(dx) < std::abs(dy))
        end.setY(p_start.y() + (dy < 0 ? -1 : 1) * std::abs(dx));
    return end;
}

VYPDF_ANNOTDICT VyPDFCommentSquareEllipseTool::createAnnotation()
{
    const VyPDFCommentToolSnapshot f = currentFormatting();
    if (m_start == m_end || (!f.strokeVisible() && !f.fillVisible()))
        return nullptr;
    VyPDFEngineLocker lock;
    FPDF_DOCUMENT doc = engineDocument();
    const QRectF rect = QRectF(m_start, m_end).normalized();
    VYPDF_ANNOTDICT annot = VyPDFAnnotationHelper::createShapeAnnotation(doc, m_page, m_square, rect, f.stroke, f.width,
                                                                         f.fill, f.dashes);
    if (!annot)
        return nullptr;
    VyPDFAnnotationHelper::regenerateAnnotationAppearance(doc, annot, false);
    sendReport(VyReport::Added, {{annot, m_page}});
    return annot;
}

void VyPDFCommentSquareEllipseTool::paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter)
{
    if (!p_view || !p_painter || !isCurrent(p_view) || !m_drawing)
        return;
    const VyPDFCommentToolSnapshot f = currentFormatting();
    int page = m_page;
    const QPointF a = p_view->mapPoint(m_start, PdfUserSpace, WidgetPx, &page);
    page = m_page;
    const QPointF b = p_view->mapPoint(m_end, PdfUserSpace, WidgetPx, &page);
    const QRectF r = QRectF(a, b).normalized();
    const double pw = penWidthPx(p_view, m_page, f.width);
    // The pen is centred on its outline, so moving in by half its width puts the outer edge on the
    // dragged rectangle. The fill moves in by the full width and so does not lie under a
    // translucent stroke: for 100 by 60 and pen 4 the outline is 96 by 56 and the fill 92 by 52.
    const QRectF outline = r.adjusted(pw / 2, pw / 2, -pw / 2, -pw / 2);
    const QRectF fillRect = r.adjusted(pw, pw, -pw, -pw);
    const QPen previous = p_painter->pen();
    if (f.fill.alpha() > 0) {
        if (m_square) {
            p_painter->fillRect(fillRect, f.fill);
        } else {
            QPainterPath path;
            path.addEllipse(fillRect);
            p_painter->fillPath(path, f.fill);
        }
    }
    if (f.stroke.alpha() > 0) {
        p_painter->setPen(bandPen(f.stroke, pw, Qt::MiterJoin));
        p_painter->setBrush(Qt::NoBrush);
        if (m_square)
            p_painter->drawRect(outline);
        else
            p_painter->drawEllipse(outline);
    }
    p_painter->setPen(previous);
}

// ---- Polygon and polyline ----------------------------------------------------------

VyPDFCommentPolyTool::VyPDFCommentPolyTool(VyPDFDocumentView *p_documentView, int p_id, bool p_polygon)
    : VyPDFCommentTool(p_documentView, p_id), m_polygon(p_polygon)
{ }

void VyPDFCommentPolyTool::viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!usableEvent(p_view, p_event) || !isCurrent(p_view))
        return;
    // The last vertex floats with the pointer and the earlier ones are fixed. A press at A gives
    // [A, A], a move to B [A, B], a press there [A, B, B] and a move to C [A, B, C].
    if (m_drawing) {
        if (p_event->button() == Qt::LeftButton) {
            const QPointF p = clampPointToPage(this, p_view, m_page, p_event->localPos());
            if (p != m_lastClickPoint) {
                m_vertices << p;
                m_lastClickPoint = p;
            }
            p_event->accept();
        } else if (p_event->button() == Qt::RightButton) {
            // The right button ends the drawing with the floating vertex included, so the shape
            // reaches to where that vertex last followed the pointer.
            finishDrawing(p_view);
            p_event->accept();
        }
        return;
    }
    if (p_event->button() != Qt::LeftButton)
        return;
    const VyPDFCommentToolSnapshot f = currentFormatting();
    if (m_polygon ? !(f.strokeVisible() || f.fillVisible()) : !f.strokeVisible())
        return;
    const int page = p_view->pageAtWidgetPos(p_event->localPos());
    if (page < 0)
        return;
    m_drawing = true;
    m_page = page;
    m_lastClickPoint = clampPointToPage(this, p_view, page, p_event->localPos());
    m_vertices = {m_lastClickPoint, m_lastClickPoint};
    p_event->accept();
}

void VyPDFCommentPolyTool::viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!usableEvent(p_view, p_event) || !isCurrent(p_view) || !m_drawing || p_event->buttons() != Qt::NoButton)
        return;
    const QPointF p = clampPointToPage(this, p_view, m_page, p_event->localPos());
    int page = m_page;
    // Compared in whole pixels: while the pointer is on the pixel of the last click the floating
    // vertex keeps its place, so a shaky click adds no tiny segment.
    const QPoint a = p_view->mapPoint(p, PdfUserSpace, WidgetPx, &page).toPoint();
    page = m_page;
    const QPoint b = p_view->mapPoint(m_lastClickPoint, PdfUserSpace, WidgetPx, &page).toPoint();
    if (a != b && !m_vertices.isEmpty())
        m_vertices.last() = p;
    p_view->requestRepaint(false, false, nullptr);
    p_event->accept();
}

void VyPDFCommentPolyTool::viewMouseDoubleClickEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!usableEvent(p_view, p_event) || !isCurrent(p_view) || !m_drawing || p_event->button() != Qt::LeftButton)
        return;
    // Qt delivers the first press of a double click to viewMousePressEvent(), which has already
    // handled the vertex, so none is added here.
    finishDrawing(p_view);
    p_event->accept();
}

void VyPDFCommentPolyTool::viewKeyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event)
{
    if (!usableEvent(p_view, p_event) || !isCurrent(p_view) || !m_drawing || p_event->key() != Qt::Key_Escape)
        return;
    // Escape completes the shape instead of discarding it: the vertices set so far, with the
    // floating one, become an annotation.
    finishDrawing(p_view);
    p_event->accept();
}

void VyPDFCommentPolyTool::finishDrawing(VyPDFDocumentSingleView *p_view)
{
    const int page = m_page;
    // Reads m_page and m_vertices, so it precedes the reset. m_vertices keeps its old points
    // afterwards, hidden while m_drawing is false, until the press that begins the next drawing
    // replaces them.
    VYPDF_ANNOTDICT made = createAnnotation();
    m_drawing = false;
    m_page = -1;
    applyCursor(p_view);
    rerender(p_view);
    if (made)
        switchToHandAndSelect({{made, page}});
}

void VyPDFCommentPolyTool::resetDrawing()
{
    m_drawing = false;
    m_lastClickPoint = QPointF();
    m_page = -1;
    m_vertices.clear();
}

VYPDF_ANNOTDICT VyPDFCommentPolyTool::createAnnotation()
{
    // Drops consecutive duplicates only: [A, A, B, B] becomes [A, B], while [A, B, A] keeps its
    // return to A. A single click without a move leaves one point and makes nothing.
    QList<QPointF> points;
    for (const QPointF &p : qAsConst(m_vertices))
        if (points.isEmpty() || points.last() != p)
            points << p;
    const VyPDFCommentToolSnapshot f = currentFormatting();
    if (points.size() < 2 || (m_polygon ? !(f.strokeVisible() || f.fillVisible()) : !f.strokeVisible()))
        return nullptr;
    VyPDFEngineLocker lock;
    FPDF_DOCUMENT doc = engineDocument();
    VYPDF_ANNOTDICT annot = VyPDFAnnotationHelper::createPolygonAnnotation(
            doc, m_page, m_polygon, f.stroke, f.width, f.fill, f.dashes, m_startEnding, m_endEnding);
    if (!annot)
        return nullptr;
    for (const QPointF &p : qAsConst(points)) {
        const FS_POINTF v {float(p.x()), float(p.y())};
        VyPDFAnnotDict_AddVertex(annot, &v);
    }
    // Follows the loop because the appearance has to be built from the complete list of vertices.
    VyPDFAnnotDict_UpdatePolyAppearance(doc, annot);
    VyPDFAnnotationHelper::regenerateAnnotationAppearance(doc, annot, false);
    sendReport(VyReport::Added, {{annot, m_page}});
    return annot;
}

void VyPDFCommentPolyTool::paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter)
{
    if (!p_view || !p_painter || !isCurrent(p_view) || !m_drawing || m_vertices.size() < 2)
        return;
    const VyPDFCommentToolSnapshot f = currentFormatting();
    QPolygonF polygon;
    for (const QPointF &p : qAsConst(m_vertices)) {
        int page = m_page;
        polygon << p_view->mapPoint(p, PdfUserSpace, WidgetPx, &page);
    }
    const QPen previous = p_painter->pen();
    p_painter->setPen(bandPen(f.stroke, penWidthPx(p_view, m_page, f.width), Qt::MiterJoin));
    if (m_polygon) {
        QPainterPath path;
        path.setFillRule(Qt::OddEvenFill);
        path.addPolygon(polygon);
        path.closeSubpath();
        if (f.fill.alpha() > 0)
            p_painter->fillPath(path, f.fill);
        if (f.stroke.alpha() > 0)
            p_painter->drawPolygon(polygon, Qt::OddEvenFill);
    } else {
        p_painter->drawPolyline(polygon);
    }
    p_painter->setPen(previous);
}

// ---- Note ------------------------------------------------------------------------------

VyPDFCommentTextNoteTool::VyPDFCommentTextNoteTool(VyPDFDocumentView *p_documentView)
    : VyPDFCommentTool(p_documentView, 29)
{ }

void VyPDFCommentTextNoteTool::viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!usableEvent(p_view, p_event) || !isCurrent(p_view) || p_event->button() != Qt::LeftButton)
        return;
    // createAnnotation() takes the lock again while this one is held, so the locker has to allow
    // nesting on one thread.
    VyPDFEngineLocker lock;
    if (!currentFormatting().strokeVisible())
        return;
    const int page = p_view->pageAtWidgetPos(p_event->localPos());
    if (page < 0)
        return;
    int mapped = page;
    const QPointF pointer = p_view->mapPoint(p_event->localPos(), WidgetPx, PageUserPt, &mapped);
    double width = 0, height = 0;
    if (!FPDF_GetPageSizeByIndex(engineDocument(), page, &width, &height))
        return;
    // The clamp runs in the unrotated page space, whose extents are those
    // of the page's normalised corner.
    mapped = page;
    const QPointF extent = p_view->mapPoint(QPointF(1, 1), PageUserNorm, PageUserPt, &mapped);
    if (extent.x() > 0 && extent.y() > 0) {
        width = extent.x();
        height = extent.y();
    }
    // Leaves 20 points towards larger x and smaller y: on a 612 by 792 page a press at (605, 5)
    // gives (592, 20). The lower bounds are applied last, so on a page narrower than 20 points x
    // is 0, not negative.
    const QPointF corner(qMax(0.0, qMin(pointer.x(), width - 20)), qMax(20.0, qMin(pointer.y(), height)));
    mapped = page;
    const QPointF cornerPdf = p_view->mapPoint(corner, PageUserPt, PdfUserSpace, &mapped);
    const QPair<VYPDF_ANNOTDICT, VYPDF_ANNOTDICT> made = createAnnotation(cornerPdf, page);
    rerender(p_view);
    if (made.first) {
        QList<QPair<VYPDF_ANNOTDICT, int>> selected {{made.first, page}};
        if (made.second)
            selected << qMakePair(made.second, page);
        switchToHandAndSelect(selected);
    }
    p_event->accept();
}

QPair<VYPDF_ANNOTDICT, VYPDF_ANNOTDICT> VyPDFCommentTextNoteTool::createAnnotation(const QPointF &p_corner, int p_page)
{
    const VyPDFCommentToolSnapshot f = currentFormatting();
    if (f.stroke.alpha() == 0)
        return {nullptr, nullptr};
    VyPDFEngineLocker lock;
    FPDF_DOCUMENT doc = engineDocument();
    VYPDF_ANNOTDICT note = VyPDFAnnotationHelper::createTextNoteAnnotation(doc, p_page, p_corner, f.stroke, f.icon);
    if (!note)
        return {nullptr, nullptr};
    // The popup is made for an existing note, so it comes second; if none results, the note stands
    // alone and is still reported and selected.
    VYPDF_ANNOTDICT popup = VyPDFAnnotationHelper::createPopupAnnotation(doc, p_page, note, true);
    VyPDFAnnotationHelper::regenerateAnnotationAppearance(doc, note, false);
    QList<QPair<VYPDF_ANNOTDICT, int>> created {{note, p_page}};
    if (popup)
        created << qMakePair(popup, p_page);
    sendReport(VyReport::Added, created);
    return {note, popup};
}
