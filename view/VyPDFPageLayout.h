#pragma once

#include <QRectF>
#include <QSizeF>
#include <QVector>

class VyPDFPageGeometryCache;

struct VyPDFPageLayoutSlot
{
    int pageIndex = -1;
    int row = -1;
    int column = -1;
    QRectF rect; // the page on the canvas in layout pixels, as shown
};

struct VyPDFPageLayoutRow
{
    int pageCount = 0;
    QRectF rowRect;
    QRectF contentRect;
};

struct VyPDFPageLayoutColumn
{
    int pageCount = 0;
    QRectF rect;
};

// Placement of all pages of a single view on one canvas in layout pixels.
// grid cells hold slot indices (-1 for an empty cell) rather than pointers,
// so a copied layout stays valid.
class VyPDFPageLayout
{
public:
    VyPDFPageLayout();

    void layoutPages(const VyPDFPageGeometryCache *geometry, int viewMode, int rotation, double scale, int maxColumns,
                     double gap);
    // The same run over page sizes in points (as displayed).
    void layoutPageSizes(const QVector<QSizeF> *pageSizes, int viewMode, int rotation, double scale, int maxColumns,
                         double gap);

    // The slot shown in cell (row, column), or null for an empty cell.
    const VyPDFPageLayoutSlot *cell(int row, int column) const;

    int pageCount = 0;
    int rowCount = 0;
    int columnCount = 0;
    double rowHeight = 0.0;
    QSizeF size;
    QVector<VyPDFPageLayoutSlot> pageSlots; // one per page, in page order
    QVector<QVector<int>> grid;
    QVector<VyPDFPageLayoutRow> rows;
    QVector<VyPDFPageLayoutColumn> columns;
};
