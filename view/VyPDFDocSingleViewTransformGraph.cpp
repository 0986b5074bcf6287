/*
 * Converts points between widget, viewport, layout, page and PDF user spaces by chaining small
 * steps. The constructor registers the steps in forward and backward pairs, then computePaths()
 * stores the list of steps for each ordered pair of spaces. transform() sets the current view and
 * sends the point through one such list, while the steps read zoom, scroll position, layout and
 * page geometry from that view. The page number travels along as a pointer, so a page found in
 * layoutToPage() is the one the later steps work on. Steps that need layout or page data pass the
 * point on unchanged when it is missing.
 */
#include "VyPDFDocSingleViewTransformGraph.h"

#include "VyPDFDocumentSingleViewBase.h"
#include "VyPDFPageLayout.h"
#include "VyPDFViewEnv.h"

VyPDFDocSingleViewTransformGraph &VyPDFDocSingleViewTransformGraph::instance()
{
    static VyPDFDocSingleViewTransformGraph graph;
    return graph;
}

VyPDFDocSingleViewTransformGraph::VyPDFDocSingleViewTransformGraph()
{
    // The slots must be null before the first addEdge(), which deletes whatever a slot holds;
    // computePaths() also reads null as "no direct step".
    for (int i = 0; i < VyPDFViewSpaceCount; ++i)
        for (int j = 0; j < VyPDFViewSpaceCount; ++j)
            m_edges[i][j] = nullptr;
    // Weight 0 makes the distance from a space to itself 0. addEdge() ignores from == to, so these
    // edges stay in place.
    for (int i = 0; i < VyPDFViewSpaceCount; ++i)
        m_edges[i][i] = new Edge {0, &VyPDFDocSingleViewTransformGraph::identity};

    using G = VyPDFDocSingleViewTransformGraph;
    // The steps form a tree, so two joined spaces have a single route. WidgetPx to PagePt, for
    // example, runs widgetToViewport, viewportToLayout, layoutToPage and pxToPt. A new space needs
    // an edge in both directions, or conversions one way would find no path and return the point
    // as it came.
    addEdge(WidgetPx, ViewportPx, &G::widgetToViewport);
    addEdge(ViewportPx, WidgetPx, &G::viewportToWidget);
    addEdge(ViewportPx, LayoutPx, &G::viewportToLayout);
    addEdge(LayoutPx, ViewportPx, &G::layoutToViewport);
    addEdge(LayoutPx, LayoutPt, &G::pxToPt);
    addEdge(LayoutPt, LayoutPx, &G::ptToPx);
    addEdge(LayoutPt, LayoutNorm, &G::layoutPtToNorm);
    addEdge(LayoutNorm, LayoutPt, &G::layoutNormToPt);
    addEdge(LayoutPx, PagePx, &G::layoutToPage);
    addEdge(PagePx, LayoutPx, &G::pageToLayout);
    addEdge(PagePx, PagePt, &G::pxToPt);
    addEdge(PagePt, PagePx, &G::ptToPx);
    addEdge(PagePt, PageNorm, &G::pagePtToNorm);
    addEdge(PageNorm, PagePt, &G::pageNormToPt);
    addEdge(PagePx, UnrotatedPagePx, &G::undoViewRotation);
    addEdge(UnrotatedPagePx, PagePx, &G::applyViewRotation);
    addEdge(UnrotatedPagePx, UnrotatedPagePt, &G::pxToPt);
    addEdge(UnrotatedPagePt, UnrotatedPagePx, &G::ptToPx);
    addEdge(UnrotatedPagePt, UnrotatedPageNorm, &G::pagePtToPageNorm);
    addEdge(UnrotatedPageNorm, UnrotatedPagePt, &G::pageNormToPagePt);
    addEdge(UnrotatedPagePt, PageUserPt, &G::flipPageY);
    addEdge(PageUserPt, UnrotatedPagePt, &G::flipPageY);
    addEdge(PageUserPt, PageUserNorm, &G::pagePtToPageNorm);
    addEdge(PageUserNorm, PageUserPt, &G::pageNormToPagePt);
    addEdge(PageUserPt, PdfUserSpace, &G::undoPageRotation);
    addEdge(PdfUserSpace, PageUserPt, &G::applyPageRotation);
    addEdge(PdfUserSpace, PdfUserSpaceFlipped, &G::flipUserSpace);
    addEdge(PdfUserSpaceFlipped, PdfUserSpace, &G::flipUserSpace);
    // Has to come last: the paths keep raw Edge pointers, and a later addEdge() on the same pair
    // would delete an edge that a path still uses.
    computePaths();
}

VyPDFDocSingleViewTransformGraph::~VyPDFDocSingleViewTransformGraph()
{
    // m_edges owns the edges; the paths only borrow them.
    for (int i = 0; i < VyPDFViewSpaceCount; ++i)
        for (int j = 0; j < VyPDFViewSpaceCount; ++j)
            delete m_edges[i][j];
}

void VyPDFDocSingleViewTransformGraph::addEdge(int from, int to, Conversion conversion)
{
    if (from == to)
        return;
    delete m_edges[from][to];
    m_edges[from][to] = new Edge {1, conversion};
}

void VyPDFDocSingleViewTransformGraph::computePaths()
{
    const int n = VyPDFViewSpaceCount;
    int dist[VyPDFViewSpaceCount][VyPDFViewSpaceCount];
    int next[VyPDFViewSpaceCount][VyPDFViewSpaceCount];
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // -1 stands for "no route", because 0 is a real distance here (a space to itself).
            dist[i][j] = m_edges[i][j] ? m_edges[i][j]->weight : -1;
            next[i][j] = m_edges[i][j] ? j : -1;
        }
    }
    // Floyd-Warshall: the intermediate space k has to be the outermost loop, so that routes
    // through the spaces below k are final before k is tried.
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                if (dist[i][k] >= 0 && dist[k][j] >= 0 && (dist[i][j] < 0 || dist[i][k] + dist[k][j] < dist[i][j])) {
                    dist[i][j] = dist[i][k] + dist[k][j];
                    // The way to j now starts like the way to k. The comparison above must stay
                    // strict: with k == i an equal distance would set next[i][j] to i, and the
                    // walk below would never leave i.
                    next[i][j] = next[i][k];
                }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            m_paths[i][j].clear();
            if (i == j || next[i][j] < 0)
                continue;
            // Follows the first hops from i to j and collects the edge of each hop, which gives
            // them in the order transform() applies them.
            int node = i;
            while (node != j) {
                const int hop = next[node][j];
                m_paths[i][j].append(m_edges[node][hop]);
                node = hop;
            }
        }
    }
}

// The indices are not checked and must lie in 0 to VyPDFViewSpaceCount - 1. The list is empty for
// from == to and for spaces with no route between them.
const QVector<const VyPDFDocSingleViewTransformGraph::Edge *> &VyPDFDocSingleViewTransformGraph::path(int from,
                                                                                                      int to) const
{
    return m_paths[from][to];
}

QPointF VyPDFDocSingleViewTransformGraph::transform(VyPDFDocumentSingleViewBase *view, const QPointF &point, int from,
                                                    int to, int *pageNr, bool findPage)
{
    if (from == to || from < 0 || to < 0 || from >= VyPDFViewSpaceCount || to >= VyPDFViewSpaceCount)
        return point;
    // Set before the loop because the steps take no view argument and read this member instead.
    m_view = view;
    QPointF result = point;
    for (const Edge *edge : m_paths[from][to])
        result = (this->*(edge->conversion))(result, pageNr, findPage);
    return result;
}

// Without a view the zoom counts as 1. A zoom of 1.5 at a DPI scale of 2 gives 3 pixels per point.
double VyPDFDocSingleViewTransformGraph::pixelsPerPoint() const
{
    return m_view ? m_view->zoom() * vyViewDpiScale() : vyViewDpiScale();
}

bool VyPDFDocSingleViewTransformGraph::pageRect(const int *pageNr, QRectF *rect) const
{
    if (!m_view)
        return false;
    // A null pageNr means page 0, here and in pageGeometry().
    const int page = pageNr ? *pageNr : 0;
    const VyPDFPageLayout &layout = m_view->pageLayout();
    if (page < 0 || layout.pageSlots.isEmpty())
        return false;
    *rect = layout.pageSlots[qMin(page, layout.pageSlots.size() - 1)].rect;
    return true;
}

bool VyPDFDocSingleViewTransformGraph::pageGeometry(const int *pageNr, PageGeometry *g) const
{
    if (!m_view)
        return false;
    const int page = pageNr ? *pageNr : 0;
    // The geometry list is counted apart from the layout's page slots, so a page may have a
    // rectangle and no geometry, or the other way round.
    const int count = vyPageGeometryCount(m_view->pageGeometries());
    if (page < 0 || count <= 0)
        return false;
    return vyPageGeometryAt(m_view->pageGeometries(), qMin(page, count - 1), &g->size, &g->rotation, &g->box);
}

QPointF VyPDFDocSingleViewTransformGraph::identity(const QPointF &p, int *, bool) const
{
    return p;
}

QPointF VyPDFDocSingleViewTransformGraph::widgetToViewport(const QPointF &p, int *, bool) const
{
    return m_view ? p + m_view->viewOffset() : p;
}

QPointF VyPDFDocSingleViewTransformGraph::viewportToWidget(const QPointF &p, int *, bool) const
{
    return m_view ? p - m_view->viewOffset() : p;
}

QPointF VyPDFDocSingleViewTransformGraph::viewportToLayout(const QPointF &p, int *, bool) const
{
    return m_view ? p + m_view->scrollPosition() : p;
}

QPointF VyPDFDocSingleViewTransformGraph::layoutToViewport(const QPointF &p, int *, bool) const
{
    return m_view ? p - m_view->scrollPosition() : p;
}

QPointF VyPDFDocSingleViewTransformGraph::pxToPt(const QPointF &p, int *, bool) const
{
    const double k = pixelsPerPoint();
    return QPointF(p.x() / k, p.y() / k);
}

QPointF VyPDFDocSingleViewTransformGraph::ptToPx(const QPointF &p, int *, bool) const
{
    const double k = pixelsPerPoint();
    return QPointF(p.x() * k, p.y() * k);
}

// The layout size is in pixels, so the point is scaled to pixels before the division. At 2 pixels
// per point, x = 150 in a layout 600 wide gives 300 / 600 = 0.5.
QPointF VyPDFDocSingleViewTransformGraph::layoutPtToNorm(const QPointF &p, int *, bool) const
{
    if (!m_view)
        return p;
    const QSizeF s = m_view->pageLayout().size;
    if (s.width() <= 0 || s.height() <= 0)
        return p;
    const double k = pixelsPerPoint();
    return QPointF(p.x() * k / s.width(), p.y() * k / s.height());
}

QPointF VyPDFDocSingleViewTransformGraph::layoutNormToPt(const QPointF &p, int *, bool) const
{
    if (!m_view)
        return p;
    const QSizeF s = m_view->pageLayout().size;
    const double k = pixelsPerPoint();
    return QPointF(s.width() * p.x() / k, s.height() * p.y() / k);
}

// With findPage the page nearest to the point replaces the caller's number. The steps after this
// one read *pageNr again, so a caller that wants the found page used for them must pass a pointer;
// with null they work on page 0.
QPointF VyPDFDocSingleViewTransformGraph::layoutToPage(const QPointF &p, int *pageNr, bool findPage) const
{
    if (!m_view)
        return p;
    int page = pageNr ? *pageNr : 0;
    if (findPage) {
        page = m_view->nearestPageAt(p);
        if (pageNr)
            *pageNr = page;
    }
    QRectF rect;
    if (!pageRect(&page, &rect))
        return p;
    return p - rect.topLeft();
}

QPointF VyPDFDocSingleViewTransformGraph::pageToLayout(const QPointF &p, int *pageNr, bool) const
{
    QRectF rect;
    if (!pageRect(pageNr, &rect))
        return p;
    return p + rect.topLeft();
}

// Divides by the page's rectangle in the layout, which is in pixels, whereas pagePtToPageNorm()
// divides by the page's own size in points.
QPointF VyPDFDocSingleViewTransformGraph::pagePtToNorm(const QPointF &p, int *pageNr, bool) const
{
    QRectF rect;
    if (!pageRect(pageNr, &rect) || rect.width() <= 0 || rect.height() <= 0)
        return p;
    const double k = pixelsPerPoint();
    return QPointF(p.x() * k / rect.width(), p.y() * k / rect.height());
}

QPointF VyPDFDocSingleViewTransformGraph::pageNormToPt(const QPointF &p, int *pageNr, bool) const
{
    QRectF rect;
    if (!pageRect(pageNr, &rect))
        return p;
    const double k = pixelsPerPoint();
    return QPointF(rect.width() * p.x() / k, rect.height() * p.y() / k);
}

// The turn happens in pixel space, so the page size in points is scaled to pixels first.
// applyViewRotation() swaps the two angles and keeps the same box, which makes it the way back.
QPointF VyPDFDocSingleViewTransformGraph::undoViewRotation(const QPointF &p, int *pageNr, bool) const
{
    PageGeometry g;
    if (!m_view || !pageGeometry(pageNr, &g))
        return p;
    const double k = pixelsPerPoint();
    return rotatePointInBoxOpposite(p, m_view->rotation(), 0, g.size.width() * k, g.size.height() * k);
}

QPointF VyPDFDocSingleViewTransformGraph::applyViewRotation(const QPointF &p, int *pageNr, bool) const
{
    PageGeometry g;
    if (!m_view || !pageGeometry(pageNr, &g))
        return p;
    const double k = pixelsPerPoint();
    return rotatePointInBoxOpposite(p, 0, m_view->rotation(), g.size.width() * k, g.size.height() * k);
}

QPointF VyPDFDocSingleViewTransformGraph::pagePtToPageNorm(const QPointF &p, int *pageNr, bool) const
{
    PageGeometry g;
    if (!pageGeometry(pageNr, &g) || g.size.width() <= 0 || g.size.height() <= 0)
        return p;
    return QPointF(p.x() / g.size.width(), p.y() / g.size.height());
}

QPointF VyPDFDocSingleViewTransformGraph::pageNormToPagePt(const QPointF &p, int *pageNr, bool) const
{
    PageGeometry g;
    if (!pageGeometry(pageNr, &g))
        return p;
    return QPointF(g.size.width() * p.x(), g.size.height() * p.y());
}

// Mirrors y within the page height and is its own inverse, so it serves both directions: on a page
// 800 high, y = 100 becomes 700, and 700 becomes 100 again.
QPointF VyPDFDocSingleViewTransformGraph::flipPageY(const QPointF &p, int *pageNr, bool) const
{
    PageGeometry g;
    if (!pageGeometry(pageNr, &g))
        return p;
    return QPointF(p.x(), g.size.height() - p.y());
}

// Turns the point inside a box that starts at 0,0 and only then moves it to the box's real origin.
// applyPageRotation() has to do the reverse in the reverse order: subtract the origin, then turn.
QPointF VyPDFDocSingleViewTransformGraph::undoPageRotation(const QPointF &p, int *pageNr, bool) const
{
    PageGeometry g;
    if (!pageGeometry(pageNr, &g))
        return p;
    return rotatePointInBox(p, g.rotation, 0, g.box.width(), g.box.height()) + QPointF(g.box.left(), g.box.top());
}

QPointF VyPDFDocSingleViewTransformGraph::applyPageRotation(const QPointF &p, int *pageNr, bool) const
{
    PageGeometry g;
    if (!pageGeometry(pageNr, &g))
        return p;
    return rotatePointInBox(p - QPointF(g.box.left(), g.box.top()), 0, g.rotation, g.box.width(), g.box.height());
}

// Mirrors y about the middle of the page box, not about 0, so the box maps onto itself. With top
// 10 and height 800, y = 10 becomes 810 and 810 becomes 10; the same step therefore works both
// ways.
QPointF VyPDFDocSingleViewTransformGraph::flipUserSpace(const QPointF &p, int *pageNr, bool) const
{
    PageGeometry g;
    if (!pageGeometry(pageNr, &g))
        return p;
    return QPointF(p.x(), 2 * g.box.top() + g.box.height() - p.y());
}
