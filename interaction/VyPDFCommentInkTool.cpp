/*
 * Turns left-button drags on a page into ink strokes, or, in eraser mode, into cuts through the
 * ink annotations already there. A press fixes page, colour and width, moves queue points or
 * eraser segments, and the release writes what is left. The queue reaches the document only
 * through writePending(), which takes the engine lock and then runs the pen or the eraser step.
 * When the engine is busy, a move leaves its input queued for a timer or the next move, while
 * press, release and abort wait. Everything that ends or restarts a gesture must flush the queue
 * before it changes the page, because the queued coordinates belong to it.
 */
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
#include <QRecursiveMutex>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {
QRectF squareAround(const QPointF &p_centre, double p_side)
{
    // The side is a full width, so half goes to each side of the centre: centre (10, 20) with side
    // 4 gives x 8 to 12 and y 18 to 22. Passing a line width thus covers the ink around a point.
    return QRectF(p_centre.x() - p_side / 2, p_centre.y() - p_side / 2, p_side, p_side);
}

// A rectangle in PDF user space as a widget rectangle, corner by corner.
QRectF toWidget(VyPDFDocumentSingleView *p_view, const QRectF &p_rect, int p_page)
{
    QPolygonF corners;
    // All four corners are mapped because the view may turn the page; two opposite corners need
    // not stay the top left and bottom right ones.
    for (const QPointF &c : {p_rect.topLeft(), p_rect.topRight(), p_rect.bottomLeft(), p_rect.bottomRight()}) {
        // mapPoint takes the page by pointer, so every corner gets a fresh copy.
        int page = p_page;
        corners << p_view->mapPoint(c, PdfUserSpace, WidgetPx, &page);
    }
    return corners.boundingRect().normalized();
}

// The bounds of the points of ink strokes.
QRectF boundsOf(const QList<QVector<FS_POINTF>> &p_strokes)
{
    QPolygonF points;
    for (const QVector<FS_POINTF> &stroke : p_strokes)
        for (const FS_POINTF &p : stroke)
            points << QPointF(p.x, p.y);
    // Covers the bare points without the line width, which callers must add. Without points the
    // result is an empty rectangle at the origin.
    return points.boundingRect();
}

// Holds the engine lock when it was free at construction (or, with
// p_wait, once it is free).
class EngineLockIfFree
{
public:
    explicit EngineLockIfFree(bool p_wait) : m_mutex(VyPDFLibrary::instance()->engineLock())
    {
        // tryLock is reached only with a mutex and without p_wait, the same two conditions the
        // balancing unlock below tests. With p_wait the wait happens in the locker's construction.
        m_held = !m_mutex || p_wait || m_mutex->tryLock();
        if (m_held)
            m_locker.emplace();
        // The recursive lock is held by the locker now, and once more when
        // taken by tryLock.
        if (m_held && m_mutex && !p_wait)
            m_mutex->unlock();
    }
    bool held() const { return m_held; }

private:
    VyPDFLibraryLock *m_mutex;
    bool m_held = false;
    // Stays empty when the lock was not obtained, so destruction releases only what was taken.
    std::optional<VyPDFEngineLocker> m_locker;
};
} // namespace

VyPDFCommentInkTool::VyPDFCommentInkTool(VyPDFDocumentView *p_documentView, bool p_eraser)
    : VyPDFCommentTool(p_documentView, p_eraser ? 22 : 21), m_eraser(p_eraser)
{
    m_retry.setSingleShot(true);
    // Milliseconds. The timer is single shot, so each failed attempt has to start it again.
    m_retry.setInterval(2);
    connect(&m_retry, &QTimer::timeout, this, [this] { writePending(false); });
}

void VyPDFCommentInkTool::applyCursor(VyPDFDocumentSingleView *p_view)
{
    setToolCursor(p_view,
                  VyCursorSpec(m_eraser ? QStringLiteral("commentInkRubber") : QStringLiteral("commentInkPen")));
}

QPair<VYPDF_ANNOTDICT, int> VyPDFCommentInkTool::pendingAnnotation() const
{
    // The annotation exists only after the first written pen step, so a fresh press yields the
    // null pair, and so does the eraser, which never sets one.
    if (m_drawing && m_annotation && m_page >= 0)
        return {m_annotation, m_page};
    return {nullptr, -1};
}

void VyPDFCommentInkTool::resetDrawing()
{
    // A gesture cut short keeps what was drawn so far.
    writePending(true);
    m_drawing = false;
    m_annotation = nullptr;
    m_lastWidgetPos = m_lastPoint = QPointF();
    m_page = -1;
}

void VyPDFCommentInkTool::stopDrawing()
{
    // Must come before m_page is cleared: writePending() throws the queue away when the page is
    // negative.
    writePending(true);
    m_drawing = false;
    m_page = -1;
}

bool VyPDFCommentInkTool::usable(QColor *p_color, double *p_width) const
{
    VyPDFToolManager *tools = vyToolManager(documentView());
    auto *f = tools ? dynamic_cast<VyPDFCommentToolFormatting *>(tools->toolFormatting(0)) : nullptr;
    *p_color = f ? f->strokeColorWithOpacity() : QColor(Qt::transparent);
    *p_width = f ? (m_eraser ? f->eraserWidth() : f->strokeWidth()) : 0.0;
    // Written as a negation so that a NaN width is refused along with zero and negative ones.
    if (!(*p_width > 0))
        return false;
    // The eraser needs no colour; a fully transparent pen would draw nothing and is refused.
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
    // Input left from an earlier gesture is written with that gesture's page, colour and width,
    // before they are overwritten below.
    writePending(true);
    m_drawing = true;
    m_page = page;
    m_inks.clear();
    // No page has this count, so the first eraser pass of the gesture reads the inks afresh.
    m_inksCount = -1;
    m_annotation = nullptr;
    m_pendingView = p_view;
    m_color = color;
    m_width = width;
    // Steps are measured in widget pixels: the pointer's own position
    // while it is on the page.
    m_lastPoint = clampPointToPage(this, p_view, page, p_event->localPos(), &m_lastWidgetPos);
    // The stroke's starting point. It is kept apart from m_lastPoint, which runs ahead while
    // points wait in the queue.
    m_writtenPoint = m_lastPoint;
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
    // During a gesture the starting page stays in force even when the pointer leaves it, and the
    // position is clamped to that page.
    m_pointerPage = m_drawing ? m_page : p_view->pageAtWidgetPos(p_event->localPos());
    if (m_pointerPage < 0)
        return;
    m_currentPoint = clampPointToPage(this, p_view, m_pointerPage, p_event->localPos(), &m_newWidgetPos);
    if (!(p_event->buttons() & Qt::LeftButton) || !m_drawing || m_pointerPage != m_page)
        return;
    p_event->accept();
    const QPointF d = m_newWidgetPos - m_lastWidgetPos;
    const double travel = std::hypot(d.x(), d.y());
    // m_lastWidgetPos stays put on this return, so slow movement adds up until it makes a full
    // step. An offset of (3, 4) pixels counts as 5.
    if (travel < (m_eraser ? m_minEraserStep : m_minPenStep))
        return;
    // The eraser keeps whole segments, so a fast sweep also erases between two pointer positions.
    // Each one starts where the previous one ended.
    if (m_eraser)
        m_pendingSegments << QLineF(m_lastPoint, m_currentPoint);
    else
        m_pendingPoints << m_currentPoint;
    m_lastWidgetPos = m_newWidgetPos;
    m_lastPoint = m_currentPoint;
    writePending(false);
}

void VyPDFCommentInkTool::viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event)
{
    if (!p_view || !p_event || !isCurrent(p_view) || !m_drawing)
        return;
    // Waits for the engine, since m_page and m_annotation are cleared right after and the queue
    // could not be written later.
    writePending(true);
    m_drawing = false;
    m_annotation = nullptr;
    m_page = -1;
    applyCursor(p_view);
    p_view->requestRepaint(true, false, nullptr);
    p_event->accept();
}

void VyPDFCommentInkTool::writePending(bool p_wait)
{
    if (m_pendingPoints.isEmpty() && m_pendingSegments.isEmpty())
        return;
    VyPDFDocumentSingleView *view = m_pendingView.data();
    if (!view || m_page < 0) {
        m_pendingPoints.clear();
        m_pendingSegments.clear();
        return;
    }
    // Held to the end of the function, so the pen or eraser step runs entirely under it.
    const EngineLockIfFree lock(p_wait);
    if (!lock.held()) {
        // The queue is left untouched; later moves may add to it, and the next successful attempt
        // writes all of it at once.
        m_retry.start();
        return;
    }
    m_retry.stop();
    if (m_eraser)
        eraserPass(view);
    else
        penStep(view);
}

void VyPDFCommentInkTool::penStep(VyPDFDocumentSingleView *p_view)
{
    // Emptying the queue first also ends the recursion on failure: stopDrawing() calls
    // writePending(), which then finds nothing and returns.
    const QVector<QPointF> points = std::exchange(m_pendingPoints, {});
    FPDF_DOCUMENT doc = engineDocument();
    // Created with the first step rather than at the press, so a click without enough travel
    // leaves no annotation.
    if (!m_annotation) {
        m_annotation = VyPDFAnnotationHelper::createInkAnnotation(doc, m_page, m_color, m_width);
        if (!m_annotation) {
            stopDrawing();
            return;
        }
        sendReport(VyReport::Added, {{m_annotation, m_page}});
        sendReport(VyReport::Select, {{m_annotation, m_page}});
        // The stroke opens with the press position; the queued points are then appended to it.
        const FS_POINTF first {float(m_writtenPoint.x()), float(m_writtenPoint.y())};
        if (VyPDFAnnotDict_AddInkStroke(m_annotation, &first, 1) != 0) {
            stopDrawing();
            return;
        }
    }
    QVector<FS_POINTF> written;
    // Starts at the last written point because the first new segment is drawn from there. With
    // width 4, going from (10, 10) to (20, 10) gives x 8 to 22 and y 8 to 12.
    QRectF dirty = squareAround(m_writtenPoint, m_width);
    for (const QPointF &p : points) {
        written.append({float(p.x()), float(p.y())});
        dirty = dirty.united(squareAround(p, m_width));
    }
    // The new points go into InkList, Rect and the appearance, which draws
    // only the new segments.
    if (!VyPDFAnnotDict_ContinueInkStroke(m_annotation, written.constData(), size_t(written.size()))) {
        stopDrawing();
        return;
    }
    // The queue is not empty here: writePending() returns early otherwise, and the pen fills only
    // the point list.
    m_writtenPoint = points.last();
    const QList<QRectF> rects {toWidget(p_view, dirty, m_page)};
    p_view->requestRepaint(true, true, &rects);
}

void VyPDFCommentInkTool::readPageInks()
{
    FPDF_DOCUMENT doc = engineDocument();
    const int count = VyPDFPage_GetAnnotDictCount(doc, m_page);
    // The annotation count is the only sign of change checked, so code that alters an ink without
    // changing the count must update its cached entry itself, as eraserPass() does.
    if (count == m_inksCount)
        return;
    m_inks.clear();
    m_inksCount = count;
    for (int i = 0; i < count; ++i) {
        VYPDF_ANNOTDICT annot = VyPDFPage_GetAnnotDict(doc, m_page, i);
        if (!annot || VyPDFAnnotDict_GetSubtype(annot) != FPDF_ANNOT_INK)
            continue;
        QList<QVector<FS_POINTF>> strokes;
        for (int s = 0; s < VyPDFAnnotDict_CountInkStrokes(annot); ++s) {
            QVector<FS_POINTF> points(static_cast<int>(VyPDFAnnotDict_GetInkStrokePointCount(annot, s)));
            if (!points.isEmpty() && VyPDFAnnotDict_GetInkStroke(annot, s, points.data()))
                strokes << points;
        }
        m_inks.append({annot, boundsOf(strokes), VyPDFAnnotDict_GetBorderWidth(annot)});
    }
}

void VyPDFCommentInkTool::eraserPass(VyPDFDocumentSingleView *p_view)
{
    const QVector<QLineF> path = std::exchange(m_pendingSegments, {});
    FPDF_DOCUMENT doc = engineDocument();
    const double r = m_width / 2;
    QRectF pathBounds;
    for (const QLineF &segment : path)
        pathBounds = pathBounds.united(QRectF(segment.p1(), segment.p2()).normalized());
    // A horizontal or vertical path has bounds without height or width, and QRectF::intersects()
    // reports no overlap for those.
    pathBounds.adjust(-0.01, -0.01, 0.01, 0.01);
    // Passes kept while the engine was busy are made as one: a point goes
    // when any of them reaches it, a segment is cut when any crosses it,
    // which leaves what making them one by one leaves.
    const auto touches = [&path](const QPointF &p, double d) {
        return std::any_of(path.begin(), path.end(),
                           [&](const QLineF &e) { return pointNearSegment(p, e.p1(), e.p2(), d); });
    };
    const auto cuts = [&path](const QPointF &p, const QPointF &q, double d) {
        return std::any_of(path.begin(), path.end(),
                           [&](const QLineF &e) { return segmentsWithinDistance(p, q, 0, e.p1(), e.p2(), d); });
    };
    // Starts null, and united() ignores a null rectangle, so the page origin is not drawn into the
    // area.
    QRectF repaint;
    bool changed = false;
    QList<VYPDF_ANNOTDICT> emptied;
    readPageInks();
    for (PageInk &ink : m_inks) {
        VYPDF_ANNOTDICT annot = ink.annot;
        const double w = ink.width;
        const double h = w / 2;
        // A quick reject: the eraser path far from every point of the
        // annotation erases and cuts nothing.
        if (!ink.points.adjusted(-(r + h), -(r + h), r + h, r + h).intersects(pathBounds))
            continue;
        QList<QVector<FS_POINTF>> pieces;
        bool modified = false;
        const int strokes = VyPDFAnnotDict_CountInkStrokes(annot);
        for (int s = 0; s < strokes; ++s) {
            // Starts a new piece for each stroke so that separate strokes are not joined, but
            // reuses an empty last one. This keeps pieces.last() valid below.
            if (pieces.isEmpty() || !pieces.last().isEmpty())
                pieces.append(QVector<FS_POINTF>());
            const size_t n = VyPDFAnnotDict_GetInkStrokePointCount(annot, s);
            QVector<FS_POINTF> points(static_cast<int>(n));
            if (n == 0 || !VyPDFAnnotDict_GetInkStroke(annot, s, points.data()))
                continue;
            for (int k = 0; k < points.size(); ++k) {
                const QPointF p(points[k].x, points[k].y);
                // The reach is half the eraser plus half the line: eraser width 10 and line width
                // 2 give 6, so a point 5.5 from the path goes.
                const bool erased = touches(p, r + h);
                bool cut = false;
                if (!erased) {
                    pieces.last().append(points[k]);
                    // Catches a path passing between two points that both survive. For points A to
                    // E, erasing C leaves A-B and D-E, while a cut between B and C leaves A-B and
                    // C-D-E.
                    if (k + 1 < points.size())
                        cut = cuts(p, QPointF(points[k + 1].x, points[k + 1].y), r + h);
                }
                if (erased || cut) {
                    modified = true;
                    repaint = repaint.united(squareAround(p, w));
                    // The segments to both neighbours may vanish too, so their far ends belong to
                    // the repainted area.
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
            // A single point left over has no segment to draw; it is dropped and its surroundings
            // are repainted.
            if (piece.size() >= 2)
                kept << piece;
            else if (piece.size() == 1)
                repaint = repaint.united(squareAround(QPointF(piece[0].x, piece[0].y), w));
        }
        if (!kept.isEmpty()) {
            VyPDFAnnotDict_ClearInkList(annot);
            for (const QVector<FS_POINTF> &piece : qAsConst(kept))
                VyPDFAnnotDict_AddInkStroke(annot, piece.constData(), size_t(piece.size()));
            // Rewriting keeps the annotation count, so readPageInks() would not refresh these
            // bounds for the next pass.
            ink.points = boundsOf(kept);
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
        // Sent while the annotation still exists, because the report carries its handle.
        sendReport(VyReport::Removed, {{annot, m_page}});
        VyPDFAnnotationHelper::removeAnnotationWithRelated(doc, annot, m_page, true);
        m_inks.erase(
                std::remove_if(m_inks.begin(), m_inks.end(), [annot](const PageInk &i) { return i.annot == annot; }),
                m_inks.end());
    }
    // Counted again rather than reduced, as related annotations may have gone too. The cache then
    // matches and is not reread on the next pass.
    if (!emptied.isEmpty())
        m_inksCount = VyPDFPage_GetAnnotDictCount(doc, m_page);
    if (changed) {
        // The margin is in widget pixels, as it is added after the mapping.
        const QList<QRectF> rects {toWidget(p_view, repaint, m_page).adjusted(-10, -10, 10, 10)};
        p_view->requestRepaint(true, true, &rects);
    }
}
