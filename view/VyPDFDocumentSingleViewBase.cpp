/*
 * Keeps the view state of a widget that shows PDF pages and derives from it, on demand, a page
 * layout, the list of visible pages and a centring offset. Setters store a value and raise dirty
 * flags; the getters rebuild what is stale when next read, offset from visible pages from layout.
 * Points are converted between widget, layout and page spaces by a shared transform graph, which
 * hit testing builds on. Changes reach the renderer at once, while subclass hooks and signals wait
 * for a zero-interval timer that merges them. Painting picks the renderer first, then draws pages,
 * then overlays.
 */
#include "VyPDFDocumentSingleViewBase.h"

#include "VyPDFDocSingleViewTransformGraph.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewEnv.h"
#include "VyPDFViewRenderer.h"

#include "VyPDFDocument.h"
#include "VyPDFPage.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <limits>

// Goes through the unrotated box: the first switch undoes fromRotation, the second applies
// toRotation. w and h are the sides of the unrotated box, whatever the rotations are. With w = 100
// and h = 200, (10, 20) from 0 to 1 gives (20, 90), and from 1 back to 0 gives (100 - 90, 20) =
// (10, 20). A rotation other than 1, 2 or 3 counts as unrotated.
QPointF rotatePointInBox(const QPointF &point, int fromRotation, int toRotation, double w, double h)
{
    if (fromRotation == toRotation)
        return point;
    const double x = point.x(), y = point.y();
    QPointF p0 = point;
    switch (fromRotation) {
    case 1:
        p0 = QPointF(w - y, x);
        break;
    case 2:
        p0 = QPointF(w - x, h - y);
        break;
    case 3:
        p0 = QPointF(y, h - x);
        break;
    default:
        break;
    }
    switch (toRotation) {
    case 1:
        return QPointF(p0.y(), w - p0.x());
    case 2:
        return QPointF(w - p0.x(), h - p0.y());
    case 3:
        return QPointF(h - p0.y(), p0.x());
    default:
        return p0;
    }
}

// The same two steps with the quarter turns going the other way, so cases 1 and 3 swap their
// formulas. With w = 100 and h = 200, (10, 20) from 0 to 1 gives (200 - 20, 10) = (180, 10).
QPointF rotatePointInBoxOpposite(const QPointF &point, int fromRotation, int toRotation, double w, double h)
{
    if (fromRotation == toRotation)
        return point;
    const double x = point.x(), y = point.y();
    QPointF p0 = point;
    switch (fromRotation) {
    case 1:
        p0 = QPointF(y, h - x);
        break;
    case 2:
        p0 = QPointF(w - x, h - y);
        break;
    case 3:
        p0 = QPointF(w - y, x);
        break;
    default:
        break;
    }
    switch (toRotation) {
    case 1:
        return QPointF(h - p0.y(), p0.x());
    case 2:
        return QPointF(w - p0.x(), h - p0.y());
    case 3:
        return QPointF(p0.y(), w - p0.x());
    default:
        return p0;
    }
}

// Compares after rounding, not by distance: 0.333333 and 0.333334 are equal, but 0.000004 and
// 0.000006 round to different fifth decimals and are not.
static bool equalAtFiveDecimals(double a, double b)
{
    return std::round(a * 100000.0) == std::round(b * 100000.0);
}

// Must stay in ascending order: setZoom takes the first and last entries as the zoom limits, and
// stepZoom searches for the neighbour of the current zoom by position.
const QVector<double> &VyPDFDocumentSingleViewBase::zoomSteps()
{
    static const QVector<double> steps {0.01, 0.02, 0.04, 0.0625, 0.125, 0.25, 0.33, 0.5, 0.667, 0.75, 1,  1.25,
                                        1.5,  1.75, 2,    3,      4,     6,    8,    10,  20,    40,   60, 80};
    return steps;
}

VyPDFDocumentSingleViewBase::VyPDFDocumentSingleViewBase(QWidget *parent, VyPDFDocumentView *documentView)
    : QWidget(parent), m_documentView(documentView), m_viewportSize(size())
{
    // A single shot of 0 ms fires when control returns to the event loop, so all changes made in
    // one turn end in one onViewChangedTimerTimeout.
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(0);
    connect(&m_changeTimer, &QTimer::timeout, this, &VyPDFDocumentSingleViewBase::onViewChangedTimerTimeout);
}

VyPDFDocumentSingleViewBase::~VyPDFDocumentSingleViewBase()
{
    // The body runs before the members are destroyed, so the renderer goes while the view's layout
    // and state still exist.
    delete m_renderer;
    m_renderer = nullptr;
}

VyPDFDocument *VyPDFDocumentSingleViewBase::pdfDocument() const
{
    return m_documentView ? m_documentView->pdfDocument() : nullptr;
}

// The pointer leads into the document's own cache, so it must not be kept beyond the document.
const VyPDFPageGeometryCache *VyPDFDocumentSingleViewBase::pageGeometries() const
{
    VyPDFDocument *document = pdfDocument();
    return document ? &document->pageGeometries() : nullptr;
}

// The other modes, 0, 2 and 4, show just the actual page or its row, so they take the actual page
// and not the scroll position to find what is visible.
bool VyPDFDocumentSingleViewBase::isContinuousViewMode() const
{
    return m_viewMode == 1 || m_viewMode == 3 || m_viewMode == 5;
}

bool VyPDFDocumentSingleViewBase::isMultiPageViewMode() const
{
    return m_viewMode >= 2 && m_viewMode <= 5;
}

// Rebuilds in place when dirty, so a reference held by a caller shows the new layout after the
// next rebuild. The scale already includes zoom and DPI, which puts layout coordinates in widget
// pixels; the gap is passed unscaled. Both settings are read just here, so a changed gap or column
// limit takes effect after markLayoutDirty.
const VyPDFPageLayout &VyPDFDocumentSingleViewBase::pageLayout()
{
    if (m_layoutDirty) {
        m_layoutDirty = false;
        m_layout.layoutPages(pageGeometries(), m_viewMode, m_rotation, m_zoom * vyViewDpiScale(),
                             vySettingInt(QStringLiteral("view/mode/count_max_multi_pages_per_row")),
                             double(vySettingInt(QStringLiteral("view/page_gap"))));
    }
    return m_layout;
}

const QList<int> &VyPDFDocumentSingleViewBase::visiblePages()
{
    if (!m_visiblePagesDirty)
        return m_visiblePages;
    m_visiblePagesDirty = false;
    m_visiblePages.clear();
    const VyPDFPageLayout &layout = pageLayout();
    if (layout.pageSlots.isEmpty())
        return m_visiblePages;
    if (m_viewMode == 0) {
        // setActualPageValue stores any number, so the range is checked here; an actual page
        // outside the document leaves the list empty.
        if (m_actualPage >= 0 && m_actualPage < layout.pageCount)
            m_visiblePages.append(m_actualPage);
    } else if (m_viewMode == 2 || m_viewMode == 4) {
        if (m_actualPage >= 0 && m_actualPage < layout.pageCount) {
            // The whole row of the actual page is visible, even when the viewport is too narrow
            // for it. A row may have empty cells, for which cell() gives null.
            const int row = layout.pageSlots[m_actualPage].row;
            for (int c = 0; c < layout.columnCount; ++c)
                if (const VyPDFPageLayoutSlot *s = layout.cell(row, c))
                    m_visiblePages.append(s->pageIndex);
        }
    } else {
        // Pages that merely touch the viewport's edge do not count, because QRectF::intersects
        // needs a real overlap. A viewport of zero size therefore shows no pages.
        const QRectF viewport(m_scrollPosition, QSizeF(m_viewportSize));
        for (const VyPDFPageLayoutSlot &s : layout.pageSlots)
            if (s.rect.intersects(viewport))
                m_visiblePages.append(s.pageIndex);
    }
    return m_visiblePages;
}

// The offset is what must be added to the scroll position to get the layout point at the widget's
// top left corner. On an axis where the content fills the viewport it is 0. Where the content is
// smaller, the scroll position cancels out: a layout 600 wide in a viewport of 1000 with scroll x
// 30 gives 0 - 200 - 30 = -230, so the corner is at layout x -200 and the content starts at widget
// x 200.
QPointF VyPDFDocumentSingleViewBase::viewOffset()
{
    if (!m_viewOffsetDirty)
        return m_viewOffset;
    m_viewOffsetDirty = false;
    m_viewOffset = QPointF(0, 0);
    if (!m_centeredWhenSmaller)
        return m_viewOffset;
    double x = m_scrollPosition.x(), y = m_scrollPosition.y();
    double marginX = 0, marginY = 0;
    const VyPDFPageLayout &layout = pageLayout();
    const double vw = m_viewportSize.width(), vh = m_viewportSize.height();
    if (!isContinuousViewMode()) {
        const QList<int> &pages = visiblePages();
        if (!pages.isEmpty()) {
            const int row = layout.pageSlots[pages.first()].row;
            const double gap = vySettingInt(QStringLiteral("view/page_gap"));
            // The row is centred together with a gap on each side, so a row 580 wide with a gap of
            // 10 counts as 600 when compared with the viewport.
            const QRectF r = layout.rows[row].contentRect.adjusted(-gap, -gap, gap, gap);
            if (r.width() < vw) {
                x = r.left();
                marginX = vw / 2 - r.width() / 2;
            }
            if (r.height() < vh) {
                y = r.top();
                marginY = vh / 2 - r.height() / 2;
            }
        }
    } else {
        if (layout.size.width() < vw) {
            x = 0;
            marginX = vw / 2 - layout.size.width() / 2;
        }
        if (layout.size.height() < vh) {
            y = 0;
            marginY = vh / 2 - layout.size.height() / 2;
        }
    }
    m_viewOffset = QPointF(x - marginX - m_scrollPosition.x(), y - marginY - m_scrollPosition.y());
    return m_viewOffset;
}

template<typename Visit>
void VyPDFDocumentSingleViewBase::visitPageCandidates(double y, Visit visit)
{
    // Guesses a page from the share of the layout height above y, then walks outwards in both
    // directions until visit returns false. With 10 pages in a height of 1000, y = 420 gives page
    // 4, then 5, 3, 6, 2 and so on. The guess sets just the order; the loop is long enough to
    // reach the first and last page from anywhere. At i = 0 both directions name the same page, so
    // visit must accept a repeat.
    const VyPDFPageLayout &layout = pageLayout();
    const int count = layout.pageSlots.size();
    if (count <= 0)
        return;
    int e = layout.size.height() > 0 ? qRound(y / layout.size.height() * count) : 0;
    // A y above or below the layout starts the search at the first or last page.
    e = qBound(0, e, count - 1);
    for (int i = 0; i < count; ++i) {
        const int up = e + i, down = e - i;
        if (up >= 0 && up < count && !visit(up))
            return;
        if (down >= 0 && down < count && !visit(down))
            return;
    }
}

// Tests a 1 by 1 square that starts at the point, so a position less than one unit left of or
// above a page still hits it. Returns -1 in a gap or outside the pages.
int VyPDFDocumentSingleViewBase::pageAtWidgetPos(const QPointF &widgetPos)
{
    const QPointF p = mapPoint(widgetPos, WidgetPx, LayoutPx, nullptr, true);
    const QRectF square(p, QSizeF(1, 1));
    int found = -1;
    const VyPDFPageLayout &layout = pageLayout();
    visitPageCandidates(p.y(), [&](int page) {
        if (layout.pageSlots[page].rect.intersects(square)) {
            found = page;
            return false;
        }
        return true;
    });
    return found;
}

static double distanceToRect(const QPointF &p, const QRectF &r)
{
    // At most one of the outer terms is positive, and inside the rectangle 0.0 wins, so a point
    // inside or on the edge has distance 0. A point 3 right of and 4 below the corner gives 5.
    const double dx = std::max({r.left() - p.x(), 0.0, p.x() - r.right()});
    const double dy = std::max({r.top() - p.y(), 0.0, p.y() - r.bottom()});
    return std::sqrt(dx * dx + dy * dy);
}

// A page containing the point ends the search; otherwise all pages are compared, and on a tie the
// one visited first stays. Without pages the result is -1.
int VyPDFDocumentSingleViewBase::nearestPageAt(const QPointF &layoutPos)
{
    int best = -1;
    double bestDistance = std::numeric_limits<double>::max();
    const VyPDFPageLayout &layout = pageLayout();
    visitPageCandidates(layoutPos.y(), [&](int page) {
        const double d = distanceToRect(layoutPos, layout.pageSlots[page].rect);
        if (d <= 0) {
            best = page;
            return false;
        }
        if (d < bestDistance) {
            bestDistance = d;
            best = page;
        }
        return true;
    });
    return best;
}

int VyPDFDocumentSingleViewBase::nearestPageAtWidgetPos(const QPointF &widgetPos)
{
    return nearestPageAt(mapPoint(widgetPos, WidgetPx, LayoutPx));
}

QPointF VyPDFDocumentSingleViewBase::mapPoint(const QPointF &point, VyPDFViewSpace from, VyPDFViewSpace to, int *page,
                                              bool findPage)
{
    return VyPDFDocSingleViewTransformGraph::instance().transform(this, point, from, to, page, findPage);
}

// Maps both ends and subtracts them, so the shift between the spaces drops out and scale and
// rotation remain. With scale 2 and shift 50, a vector of 10 becomes 70 - 50 = 20.
QVector2D VyPDFDocumentSingleViewBase::mapVector(const QVector2D &vector, VyPDFViewSpace from, VyPDFViewSpace to,
                                                 int *page, bool findPage)
{
    const QPointF origin = mapPoint(QPointF(0, 0), from, to, page, findPage);
    const QPointF end = mapPoint(vector.toPointF(), from, to, page, findPage);
    const QPointF d = end - origin;
    return QVector2D(float(d.x()), float(d.y()));
}

// Returns the identity when there is no document or no such page, so callers that must tell this
// apart have to check the page first.
QTransform VyPDFDocumentSingleViewBase::pageToViewTransform(int page, bool flipped)
{
    VyPDFDocument *document = pdfDocument();
    if (page < 0 || !document || page >= pageLayout().pageCount)
        return QTransform();
    QSharedPointer<VyPDFPage> pdfPage = document->page(page, true);
    if (!pdfPage)
        return QTransform();
    // The slot's corner seen from the widget's corner: a slot at (10, 500) with scroll (0, 450)
    // and no offset lands at (10, 50). The scale below matches the one given to layoutPages, so
    // the page fills its slot.
    const QPointF offset = pageLayout().pageSlots[page].rect.topLeft() - (viewOffset() + m_scrollPosition);
    return pdfPage->transform(offset, vyViewDpiScale() * m_zoom, m_rotation, flipped);
}

QRect VyPDFDocumentSingleViewBase::pagePixelRect(const QRectF &pageRect, const QPointF &originLayoutPos)
{
    // Grows outwards to whole pixels: a page from 10.4 to 110.6 covers 10 to 111, which is 101
    // pixels.
    return pageRect.translated(-originLayoutPos).toAlignedRect();
}

void VyPDFDocumentSingleViewBase::visiblePagePart(const QRectF &pageRect, const QPointF &originLayoutPos,
                                                  const QRectF &clipRect, QRectF *part, QPointF *widgetPos) const
{
    // The part is in pixels from the page's own top left corner, widgetPos in widget pixels. A
    // page at (-30, 20) of size 200 by 300 in a viewport of 100 by 100 gives widgetPos (0, 20) and
    // part (30, 0) of size 100 by 80.
    const QRectF clip = QRectF(QPointF(0, 0), QSizeF(m_viewportSize)).intersected(clipRect);
    const QRectF pagePx = QRectF(pagePixelRect(pageRect, originLayoutPos));
    // A fractional clip grows to whole pixels but not past the page, whose pixel rectangle is
    // whole already.
    const QRectF visible = QRectF(pagePx.intersected(clip).toAlignedRect());
    if (widgetPos)
        *widgetPos = visible.topLeft();
    if (part) {
        if (visible.isEmpty())
            *part = QRectF();
        else
            *part = QRectF(visible.topLeft() - pagePx.topLeft(), visible.size());
    }
}

void VyPDFDocumentSingleViewBase::requestRepaint(bool renderAll, bool renderRects, const QList<QRectF> *rects)
{
    // Before the first paint there is no renderer, and update() alone is enough, as that paint
    // creates one.
    if (m_renderer) {
        if (renderRects)
            m_renderer->setDirtyRects(rects);
        if (renderAll)
            m_renderer->requestFullRender();
    }
    update();
}

void VyPDFDocumentSingleViewBase::notifyViewChanged(VyPDFViewChangeCauses causes, int previousPage, int currentPage)
{
    // A running timer is left alone, so further changes join the pending notification.
    if (!m_changeTimer.isActive())
        m_changeTimer.start();
    m_gatheredCauses |= causes;
    // A page change is queued just when it is the sole cause and both pages are known and differ;
    // combined with other causes it is reported through the causes alone.
    if (causes == VyPDFViewChangeCauses(ActualPageChanged) && previousPage >= 0 && currentPage >= 0
        && previousPage != currentPage)
        m_pageChanges.append(qMakePair(previousPage, currentPage));
    if (m_renderer)
        m_renderer->viewChanged(causes);
}

void VyPDFDocumentSingleViewBase::onViewChangedTimerTimeout()
{
    // Taken and cleared before the hook and signal run, so a change they make starts the timer
    // again and is reported in the next turn. The page changes are copied later, so those queued
    // by viewChanged or its listeners still go out in this run, in the order they happened.
    const VyPDFViewChangeCauses causes = m_gatheredCauses;
    m_gatheredCauses = VyPDFViewChangeCauses();
    viewChanged(causes);
    emit sViewChanged(causes);
    const QList<QPair<int, int>> changes = m_pageChanges;
    m_pageChanges.clear();
    for (const QPair<int, int> &change : changes) {
        actualPageNrChanged(change.first, change.second);
        emit sActualPageNrChanged(change.first, change.second);
    }
}

void VyPDFDocumentSingleViewBase::onViewRendererRequestRender()
{
    update();
}

void VyPDFDocumentSingleViewBase::viewChanged(VyPDFViewChangeCauses) { }

void VyPDFDocumentSingleViewBase::actualPageNrChanged(int, int) { }

void VyPDFDocumentSingleViewBase::paintOverlays(QPainter *) { }

void VyPDFDocumentSingleViewBase::setZoom(double zoom)
{
    const QVector<double> &steps = zoomSteps();
    const double newZoom = qBound(steps.first(), zoom, steps.last());
    const double oldZoom = m_zoom;
    // The exact value is stored, but a difference that vanishes at five decimals causes neither a
    // new layout nor a notification.
    m_zoom = newZoom;
    if (equalAtFiveDecimals(oldZoom, newZoom))
        return;
    // Must come before notifyViewChanged, which calls the renderer at once; what it reads from the
    // view is then rebuilt for the new zoom.
    markLayoutDirty();
    notifyViewChanged(ViewZoomed);
    update();
}

// Moves to the next listed step in the given direction: from 1.1 up to 1.25 or down to 1. At
// either end the zoom stays where it is.
void VyPDFDocumentSingleViewBase::stepZoom(int direction)
{
    if (direction == 0)
        return;
    const QVector<double> &steps = zoomSteps();
    double target;
    if (direction < 0) {
        target = steps.first();
        for (int i = steps.size() - 1; i >= 0; --i) {
            // Tested before the plain comparison, since a zoom of 0.6670001 would otherwise step
            // down to 0.667, which is no visible step.
            if (equalAtFiveDecimals(steps[i], m_zoom)) {
                target = steps[qMax(i - 1, 0)];
                break;
            }
            if (steps[i] < m_zoom) {
                target = steps[i];
                break;
            }
        }
    } else {
        target = steps.last();
        for (int i = 0; i < steps.size(); ++i) {
            if (equalAtFiveDecimals(steps[i], m_zoom)) {
                target = steps[qMin(i + 1, steps.size() - 1)];
                break;
            }
            if (steps[i] > m_zoom) {
                target = steps[i];
                break;
            }
        }
    }
    setZoom(target);
}

// Layout flags are left as they are, so a caller that needs the new document's pages at once has
// to mark the layout dirty too.
void VyPDFDocumentSingleViewBase::replaceDocumentView(VyPDFDocumentView *documentView)
{
    m_documentView = documentView;
    delete m_renderer;
    m_renderer = nullptr;
}

void VyPDFDocumentSingleViewBase::ensureRenderer()
{
    // Read at every paint, so a changed setting swaps the renderer at the next one. Without a
    // renderer both casts give null and one is created.
    const bool async = vySettingBool(QStringLiteral("view/render_async"));
    const bool isAsync = qobject_cast<VyPDFViewAsyncRenderer *>(m_renderer) != nullptr;
    const bool isImmediate = qobject_cast<VyPDFViewImmediateRenderer *>(m_renderer) != nullptr;
    if ((async && isAsync) || (!async && isImmediate))
        return;
    delete m_renderer;
    if (async)
        m_renderer = new VyPDFViewAsyncRenderer(this);
    else
        m_renderer = new VyPDFViewImmediateRenderer(this);
    connect(m_renderer, &VyPDFViewRenderer::sRequestRender, this,
            &VyPDFDocumentSingleViewBase::onViewRendererRequestRender);
    connect(m_renderer, &VyPDFViewRenderer::sPageShown, this, &VyPDFDocumentSingleViewBase::sPageShown);
}

void VyPDFDocumentSingleViewBase::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    if (!m_documentView) {
        painter.fillRect(QRect(QPoint(0, 0), m_viewportSize), Qt::gray);
        return;
    }
    ensureRenderer();
    m_renderer->paint(&painter);
    // Set after the pages are drawn, so that it serves the overlays, which lie on top.
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintOverlays(&painter);
}

void VyPDFDocumentSingleViewBase::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout stays valid, because it does not depend on the viewport size; visible pages and
    // centring do.
    m_viewportSize = event->size();
    markVisiblePagesDirty();
    markViewOffsetDirty();
    if (!m_changeTimer.isActive())
        m_changeTimer.start();
    m_gatheredCauses |= ViewResized;
    if (m_renderer)
        m_renderer->viewChanged(ViewResized);
    update();
}

void VyPDFDocumentSingleViewBase::setScrollPositionValue(const QPointF &position)
{
    m_scrollPosition = position;
    markVisiblePagesDirty();
    markViewOffsetDirty();
}

void VyPDFDocumentSingleViewBase::setActualPageValue(int page)
{
    m_actualPage = page;
    markVisiblePagesDirty();
    markViewOffsetDirty();
}

void VyPDFDocumentSingleViewBase::setViewModeValue(int mode)
{
    // An unknown mode falls to the nearest known one, so the tests on m_viewMode cover all values.
    m_viewMode = qBound(0, mode, 5);
    markLayoutDirty();
}

void VyPDFDocumentSingleViewBase::setRotationValue(int rotation)
{
    // C++ gives a negative remainder for negative input, hence the added 4: -1 becomes 3 and 5
    // becomes 1.
    m_rotation = ((rotation % 4) + 4) % 4;
    markLayoutDirty();
}

void VyPDFDocumentSingleViewBase::setCenteredWhenSmaller(bool centered)
{
    m_centeredWhenSmaller = centered;
    // Centring moves the content but does not change which pages are visible, so that list is
    // kept.
    markViewOffsetDirty();
}

// Raises the flags of everything derived from the layout as well; nothing is computed until a
// getter is called.
void VyPDFDocumentSingleViewBase::markLayoutDirty()
{
    m_layoutDirty = true;
    markVisiblePagesDirty();
    markViewOffsetDirty();
}

void VyPDFDocumentSingleViewBase::markVisiblePagesDirty()
{
    m_visiblePagesDirty = true;
    // The offset goes stale with the list, since viewOffset() centres the row of the first visible
    // page in the non-continuous modes.
    m_viewOffsetDirty = true;
}

void VyPDFDocumentSingleViewBase::markViewOffsetDirty()
{
    m_viewOffsetDirty = true;
}
