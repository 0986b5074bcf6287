#pragma once

#include "VyPDFViewTypes.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVector>

class VyPDFDocumentSingleViewBase;

// The fixed graph of elementary conversions between the coordinate spaces of
// a single view. Any conversion is the chain of edges along the shortest
// path, computed once when the process-wide instance is built. GUI thread only:
// the current view is a plain member set by every transform() call.
class VyPDFDocSingleViewTransformGraph
{
public:
    using Conversion = QPointF (VyPDFDocSingleViewTransformGraph::*)(const QPointF &, int *, bool) const;

    struct Edge
    {
        int weight = 1;
        Conversion conversion = nullptr;
    };

    static VyPDFDocSingleViewTransformGraph &instance();

    QPointF transform(VyPDFDocumentSingleViewBase *view, const QPointF &point, int from, int to, int *pageNr,
                      bool findPage);

    // The edges of the path from -> to, in the order they are applied.
    const QVector<const Edge *> &path(int from, int to) const;

    ~VyPDFDocSingleViewTransformGraph();

private:
    VyPDFDocSingleViewTransformGraph();
    Q_DISABLE_COPY(VyPDFDocSingleViewTransformGraph)

    void addEdge(int from, int to, Conversion conversion);
    void computePaths();

    QPointF identity(const QPointF &p, int *, bool) const;
    QPointF widgetToViewport(const QPointF &p, int *, bool) const;
    QPointF viewportToWidget(const QPointF &p, int *, bool) const;
    QPointF viewportToLayout(const QPointF &p, int *, bool) const;
    QPointF layoutToViewport(const QPointF &p, int *, bool) const;
    QPointF pxToPt(const QPointF &p, int *, bool) const;
    QPointF ptToPx(const QPointF &p, int *, bool) const;
    QPointF layoutPtToNorm(const QPointF &p, int *, bool) const;
    QPointF layoutNormToPt(const QPointF &p, int *, bool) const;
    QPointF layoutToPage(const QPointF &p, int *pageNr, bool findPage) const;
    QPointF pageToLayout(const QPointF &p, int *pageNr, bool) const;
    QPointF pagePtToNorm(const QPointF &p, int *pageNr, bool) const;
    QPointF pageNormToPt(const QPointF &p, int *pageNr, bool) const;
    QPointF undoViewRotation(const QPointF &p, int *pageNr, bool) const;
    QPointF applyViewRotation(const QPointF &p, int *pageNr, bool) const;
    QPointF pagePtToPageNorm(const QPointF &p, int *pageNr, bool) const;
    QPointF pageNormToPagePt(const QPointF &p, int *pageNr, bool) const;
    QPointF flipPageY(const QPointF &p, int *pageNr, bool) const;
    QPointF undoPageRotation(const QPointF &p, int *pageNr, bool) const;
    QPointF applyPageRotation(const QPointF &p, int *pageNr, bool) const;
    QPointF flipUserSpace(const QPointF &p, int *pageNr, bool) const;

    double pixelsPerPoint() const;
    // Layout rectangle of the page; pages beyond the last use the last one.
    // False when the layout has no page for the index.
    bool pageRect(const int *pageNr, QRectF *rect) const;
    // Displayed size, own rotation and normalised box of the page (box.top()
    // is the box's lower PDF edge); false without geometry for it.
    struct PageGeometry
    {
        QSizeF size;
        int rotation = 0;
        QRectF box;
    };
    bool pageGeometry(const int *pageNr, PageGeometry *geometry) const;

    Edge *m_edges[VyPDFViewSpaceCount][VyPDFViewSpaceCount];
    QVector<const Edge *> m_paths[VyPDFViewSpaceCount][VyPDFViewSpaceCount];
    VyPDFDocumentSingleViewBase *m_view = nullptr;
};
