/*
 * Computes where the pages of a view sit on one canvas: page sizes go in, and a grid, row and
 * column boxes, a total size and one rectangle per page come out. layoutPages only gathers the
 * sizes from the geometry cache; layoutPageSizes does the whole run. Its stages must keep their
 * order, since each reads the results of earlier ones: scaled page sizes, grid, row heights and
 * column widths, total size, row and column positions, and last the page positions.
 */
#include "VyPDFPageLayout.h"

#include "VyPDFViewEnv.h"

#include <QtMath>
#include <algorithm>

VyPDFPageLayout::VyPDFPageLayout()
{
    // A run without sizes leaves the empty state: no pages, no rows and a size of 0 by 0.
    layoutPageSizes(nullptr, 0, 0, 1.0, 0, 0.0);
}

const VyPDFPageLayoutSlot *VyPDFPageLayout::cell(int row, int column) const
{
    if (row < 0 || row >= grid.size() || column < 0 || column >= grid[row].size())
        return nullptr;
    // An empty cell (-1) ends as null just like a position outside the grid, so callers can walk
    // whole rows with one null test. The pointer leads into pageSlots and must not be kept across
    // another layout run.
    int index = grid[row][column];
    return index >= 0 && index < pageSlots.size() ? &pageSlots[index] : nullptr;
}

// In these modes pages align to column boxes shared by all rows; in the others each row is packed
// and centred on its own.
static bool isFloatingMode(int viewMode)
{
    return viewMode == 1 || viewMode == 3 || viewMode == 5;
}

void VyPDFPageLayout::layoutPageSizes(const QVector<QSizeF> *pageSizes, int viewMode, int rotation, double scale,
                                      int maxColumns, double gap)
{
    // Everything is reset first because the page counters of rows and columns are only ever
    // incremented below, and resize would keep the old elements.
    pageCount = 0;
    rowCount = 0;
    columnCount = 0;
    rowHeight = 0.0;
    size = QSizeF(0, 0);
    pageSlots.clear();
    grid.clear();
    rows.clear();
    columns.clear();
    if (!pageSizes)
        return;

    pageCount = pageSizes->size();
    columnCount = (viewMode == 0 || viewMode == 1) ? 1 : maxColumns;
    const int cover = (viewMode == 4 || viewMode == 5) ? 1 : 0;
    if (columnCount <= 0)
        columnCount = 1; // guards the division; the settings keep it at 2 or more
    // The cover takes up one extra cell, and a part-filled last row still counts: 4 pages with a
    // cover in 2 columns give 5 / 2 = 2.5, so 3 rows.
    rowCount = int(std::ceil(double(pageCount + cover) / double(columnCount)));

    pageSlots.resize(pageCount);
    for (int i = 0; i < pageCount; ++i) {
        QSizeF s = pageSizes->at(i);
        // A quarter turn swaps width and height. The rectangles stay at the origin until the last
        // stage moves them.
        if (rotation == 1 || rotation == 3)
            s.transpose();
        pageSlots[i].pageIndex = i;
        pageSlots[i].rect = QRectF(QPointF(0, 0), s * scale);
    }

    grid.resize(rowCount);
    // Starting at -1 leaves the first cell empty for a cover: 4 pages in 2 columns become {-1, 0},
    // {1, 2}, {3, -1}.
    int u = -cover;
    for (int r = 0; r < rowCount; ++r) {
        grid[r].fill(-1, columnCount);
        for (int c = 0; c < columnCount; ++c, ++u) {
            if (u >= 0 && u < pageCount) {
                grid[r][c] = u;
                pageSlots[u].row = r;
                pageSlots[u].column = c;
            }
        }
    }

    rows.resize(rowCount);
    for (int r = 0; r < rowCount; ++r) {
        VyPDFPageLayoutRow &row = rows[r];
        double height = 0.0;
        for (int c = 0; c < columnCount; ++c) {
            if (const VyPDFPageLayoutSlot *s = cell(r, c)) {
                ++row.pageCount;
                height = std::max(height, s->rect.height());
            }
        }
        row.rowRect.setHeight(height);
        row.contentRect.setHeight(height);
        rowHeight = std::max(height, 0.0);
    }

    columns.resize(columnCount);
    for (int c = 0; c < columnCount; ++c) {
        VyPDFPageLayoutColumn &column = columns[c];
        double width = 0.0;
        for (int r = 0; r < rowCount; ++r) {
            if (const VyPDFPageLayoutSlot *s = cell(r, c)) {
                ++column.pageCount;
                width = std::max(width, s->rect.width());
            }
        }
        column.rect.setWidth(width);
    }

    double allColumnsWidth = 0.0;
    for (const VyPDFPageLayoutColumn &column : qAsConst(columns))
        allColumnsWidth += column.rect.width();
    double widestRow = 0.0;
    double rowsHeight = 0.0;
    for (int r = 0; r < rowCount; ++r) {
        VyPDFPageLayoutRow &row = rows[r];
        // Only gaps between pages present in the row count, so a row with one page or none adds
        // nothing.
        const double gaps = gap * std::max(row.pageCount - 1, 0);
        double contentWidth = 0.0;
        for (int c = 0; c < columnCount; ++c)
            if (const VyPDFPageLayoutSlot *s = cell(r, c))
                contentWidth += s->rect.width();
        row.rowRect.setWidth(allColumnsWidth + gaps);
        row.contentRect.setWidth(contentWidth + gaps);
        widestRow = std::max(widestRow, row.rowRect.width());
        rowsHeight += row.rowRect.height();
    }

    // An empty layout has no gap between rows: max(rows - 1, 0) gaps.
    size = QSizeF(2 * gap + widestRow, 2 * gap + rowsHeight + gap * std::max(rowCount - 1, 0));

    // Rows start one gap below the top: with a gap of 10 and two rows of 100 they lie at 10 and
    // 120, and the total height is 230.
    double y = gap;
    for (VyPDFPageLayoutRow &row : rows) {
        row.rowRect.moveTopLeft(QPointF(gap, y));
        row.contentRect.moveTopLeft(QPointF(size.width() / 2 - row.contentRect.width() / 2, y));
        y += row.rowRect.height() + gap;
    }
    double x = gap;
    for (VyPDFPageLayoutColumn &column : columns) {
        column.rect.moveTopLeft(QPointF(x, gap));
        x += column.rect.width() + gap;
    }

    const bool floating = isFloatingMode(viewMode);
    for (int r = 0; r < rowCount; ++r) {
        const VyPDFPageLayoutRow &row = rows[r];
        double packedX = row.contentRect.left();
        for (int c = 0; c < columnCount; ++c) {
            const int index = grid[r][c];
            if (index < 0)
                continue;
            QRectF &rect = pageSlots[index].rect;
            double cellLeft, cellWidth;
            if (floating) {
                cellLeft = columns[c].rect.left();
                cellWidth = columns[c].rect.width();
            } else {
                cellLeft = packedX;
                cellWidth = rect.width();
                packedX += rect.width() + gap;
            }
            // Pages in even columns lean right and those in odd columns lean left, so a facing
            // pair meets at the gap between them. In a packed row the cell is as wide as the page
            // and both cases give the same place.
            const double left = (c % 2 == 0) ? cellLeft + cellWidth - rect.width() : cellLeft;
            // Lower pages are centred in their row: a page 60 high in a row of 100 starting at 10
            // gets its top at 10 + 50 - 30 = 30.
            const double top = row.rowRect.top() + row.rowRect.height() / 2 - rect.height() / 2;
            rect.moveTopLeft(QPointF(left, top));
        }
    }
}

void VyPDFPageLayout::layoutPages(const VyPDFPageGeometryCache *geometry, int viewMode, int rotation, double scale,
                                  int maxColumns, double gap)
{
    if (!geometry) {
        layoutPageSizes(nullptr, viewMode, rotation, scale, maxColumns, gap);
        return;
    }
    QVector<QSizeF> sizes(vyPageGeometryCount(geometry));
    int pageRotation = 0;
    QRectF box;
    for (int i = 0; i < sizes.size(); ++i)
        vyPageGeometryAt(geometry, i, &sizes[i], &pageRotation, &box);
    layoutPageSizes(&sizes, viewMode, rotation, scale, maxColumns, gap);
}
