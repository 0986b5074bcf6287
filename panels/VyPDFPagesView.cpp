/*
 * Shows the pages of a PDF document as a grid of thumbnails in a side panel, with selection by
 * mouse and keyboard and, in edit mode, buttons to delete, move, rotate and insert pages. The
 * view's relayout() works out a grid description and hands it to the scene, which keeps the
 * selection by page index and recycles graphic items for the rows near the visible area. A
 * thumbnail without an image asks the view for one while painting; the view answers from its kept
 * images or starts a timer that queues render jobs, and finished images come back through a slot.
 * A new main page is signalled by the scene, after which the view turns the document to it and, in
 * edit mode, lays the grid out again. The scene needs setGrid() before placeItems(), because cells
 * and buttons take their positions from the grid.
 */
#include "VyPDFPagesView.h"

#include "VyPDFPagesSideMenu.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFDocumentViewFormField.h"
#include "VyPDFViewEnv.h"

#include "VyAction.h"
#include "VyHelpers.h"
#include "VyStyleSheetLoader.h"

#include "VyGeometry.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFPageGeometryCache.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace {

// Cell sides by thumbnail size index.
constexpr int CellSides[] = {40, 60, 80, 100, 120, 140, 160, 180, 200};
// Insert buttons and the gaps of edit mode.
constexpr int Gap = 22;

QPen itemPen(const QColor &p_color, qreal p_width)
{
    QPen pen(p_color, p_width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return pen;
}

struct ButtonLook
{
    const char *icon;
    const char *hoverIcon;
};

// The position in this table is the button kind given to the button's constructor, so the order
// has to follow the action values. The constructor clamps to index 5, which must grow with the
// table.
const ButtonLook ButtonLooks[] = {
        {":img/sidemenu/pages/delete.svg", ":img/sidemenu/pages/delete_h.svg"},
        {":img/sidemenu/pages/move_up.svg", ":img/sidemenu/pages/move_up_h.svg"},
        {":img/sidemenu/pages/move_down.svg", ":img/sidemenu/pages/move_down_h.svg"},
        {":img/sidemenu/pages/rotate_left.svg", ":img/sidemenu/pages/rotate_left_h.svg"},
        {":img/sidemenu/pages/rotate_right.svg", ":img/sidemenu/pages/rotate_right_h.svg"},
        {":img/sidemenu/pages/insert.svg", ":img/sidemenu/pages/insert_h.svg"},
};

// qFuzzyCompare works relative to the size of its arguments, so a plain comparison of 0 with
// 0.00000000000001 fails. Adding 1 to both sides makes coordinates at or near zero compare as
// equal.
bool fuzzySameRect(const QRectF &p_a, const QRectF &p_b)
{
    return qFuzzyCompare(p_a.x() + 1, p_b.x() + 1) && qFuzzyCompare(p_a.y() + 1, p_b.y() + 1)
           && qFuzzyCompare(p_a.width() + 1, p_b.width() + 1) && qFuzzyCompare(p_a.height() + 1, p_b.height() + 1);
}

} // namespace

// An index outside the table is clamped rather than refused: -3 gives 40 and 12 gives 200.
int vyPagesCellSide(int p_sizeIndex)
{
    return CellSides[qBound(0, p_sizeIndex, 8)];
}

VyPDFThumbnailRendererInterface::~VyPDFThumbnailRendererInterface() = default;

// ---------------------------------------------------------------------------

VyPDFPageThumbnailGraphicItem::VyPDFPageThumbnailGraphicItem(QGraphicsItem *p_parent,
                                                             VyPDFThumbnailRendererInterface *p_renderer)
    : QGraphicsRectItem(p_parent), m_renderer(p_renderer)
{
    setPen(itemPen(Qt::darkGray, 1));
    setBrush(Qt::white);
}

// The image goes even if the new values equal the old ones, so callers that want to keep it must
// compare first, as layoutPage() does.
void VyPDFPageThumbnailGraphicItem::reset(int p_pageIndex, int p_rotation, const QRectF &p_rect)
{
    m_pageIndex = p_pageIndex;
    m_rotation = p_rotation;
    setRect(p_rect);
    dropImage();
}

void VyPDFPageThumbnailGraphicItem::setImage(const QImage &p_image)
{
    m_image = p_image;
    update();
}

// The repaint matters as much as the freed memory: paint() finds no image and asks the renderer
// for a new one.
void VyPDFPageThumbnailGraphicItem::dropImage()
{
    m_image = QImage();
    update();
}

void VyPDFPageThumbnailGraphicItem::paint(QPainter *p_painter, const QStyleOptionGraphicsItem *p_option,
                                          QWidget *p_widget)
{
    QGraphicsRectItem::paint(p_painter, p_option, p_widget);
    // Leaves one pixel for the border. queueThumbnails() and onRenderJobFinished() use the same
    // inset to work out sizes; if one of them differed, finished images would no longer match
    // their request.
    const QRectF target = rect().adjusted(1, 1, -1, -1);
    // The renderer may answer with a null image while the page is still being drawn. The white box
    // then stays, and the next paint asks again.
    if (m_image.isNull() && m_renderer && m_pageIndex >= 0)
        m_image = m_renderer->renderThumbnail(m_pageIndex, target.size().toSize(), m_rotation);
    if (!m_image.isNull())
        p_painter->drawImage(target, m_image);
}

// ---------------------------------------------------------------------------

VyPDFPageGraphicItem::VyPDFPageGraphicItem(VyPDFThumbnailRendererInterface *p_renderer)
{
    // The cell's own rectangle is the selection background, so it stays invisible until
    // showSelectionState() gives it colours.
    setPen(itemPen(Qt::transparent, 0));
    setBrush(Qt::transparent);
    // Child items of equal Z value are drawn in the order they were added, so this order puts the
    // shadow under the thumbnail and the frame over it.
    m_label = new QGraphicsSimpleTextItem(this);
    m_shadow = new QGraphicsRectItem(this);
    m_shadow->setPen(itemPen(Qt::transparent, 0));
    m_shadow->setBrush(Qt::gray);
    m_thumbnail = new VyPDFPageThumbnailGraphicItem(this, p_renderer);
    m_frame = new QGraphicsRectItem(this);
    m_frame->setPen(itemPen(QColor(255, 150, 50), 2));
    m_frame->setBrush(Qt::transparent);
    m_frame->setVisible(false);
}

// The thumbnail holds the index, so a recycled cell reports its new page as soon as layoutPage()
// has reset the thumbnail.
int VyPDFPageGraphicItem::pageIndex() const
{
    return m_thumbnail->pageIndex();
}

bool VyPDFPageGraphicItem::isFrameVisible() const
{
    return m_frame->isVisible();
}

// Goes through the scene when the cell belongs to one, because the scene's state outlives the cell
// and keeps the main page unique. The scene then calls showSelectionState() for the colours.
void VyPDFPageGraphicItem::setSelectionState(SelectionState p_state)
{
    if (auto *pages = qobject_cast<VyPDFPagesScene *>(scene()); pages && pageIndex() >= 0)
        pages->setPageSelectionState(pageIndex(), p_state);
    else
        showSelectionState(p_state);
}

// Changes the colours alone and leaves the scene's record as it is. The same blue serves both
// states, with the main page's fill at alpha 80 and other selected pages at 32.
void VyPDFPageGraphicItem::showSelectionState(SelectionState p_state)
{
    if (p_state == m_selectionState)
        return;
    m_selectionState = p_state;
    switch (p_state) {
    case Main:
        setPen(itemPen(QColor(48, 96, 255, 160), 1));
        setBrush(QColor(48, 96, 255, 80));
        break;
    case Selected:
        setPen(itemPen(QColor(48, 96, 255, 128), 1));
        setBrush(QColor(48, 96, 255, 32));
        break;
    case None:
        setPen(itemPen(Qt::transparent, 0));
        setBrush(Qt::transparent);
        break;
    }
    update();
}

// Places the parts of the cell for one page. p_rotation counts quarter turns, so an odd value
// swaps width and height. p_force drops the image even when the geometry is unchanged, which is
// needed when the page's content changed or the cell served another page before.
void VyPDFPageGraphicItem::layoutPage(const QSizeF &p_pageSize, int p_index, bool p_isCurrent, const QRectF &p_cell,
                                      int p_rotation, bool p_force)
{
    QSizeF size = p_pageSize.isValid() ? p_pageSize : QSizeF(0, 0);
    if (p_rotation % 2)
        size.transpose();
    setRect(p_cell);
    // Laying the label's text out is the dearest part of a cell: only when
    // its page changed.
    const QString label = QString::number(p_index + 1);
    if (m_label->text() != label)
        m_label->setText(label);
    const QRectF labelBox = m_label->boundingRect();
    const qreal l = labelBox.height();
    // Below the thumbnail there is room for the label, the 4 pixels above it and 3 below. With a
    // cell side of 100 and a label 15 high, the page is fitted into a box 94 wide and 75 high.
    const QRectF thumb = fitRect(QRectF(QPointF(0, 0), size), p_cell.adjusted(3, 3, -3, -7 - l), 1, true);
    m_shadow->setRect(thumb.adjusted(2, 2, 2, 2));
    // A reset loses the image, so a mere change of selection or current page must not get here, or
    // the thumbnail would be drawn again for nothing.
    if (!fuzzySameRect(m_thumbnail->rect(), thumb) || m_thumbnail->rotation() != p_rotation
        || m_thumbnail->pageIndex() != p_index || p_force)
        m_thumbnail->reset(p_index, p_rotation, thumb);
    m_label->setPos(p_cell.center().x() - labelBox.width() / 2, thumb.bottom() + 4);
    m_frame->setVisible(p_isCurrent);
    m_frame->setRect(thumb.adjusted(1, 1, -1, -1));
}

// ---------------------------------------------------------------------------

VyPDFPageEditActionButtonGraphicItem::VyPDFPageEditActionButtonGraphicItem(int p_kind) : m_kind(p_kind)
{
    setPen(itemPen(Qt::transparent, 0));
    setBrush(Qt::transparent);
    // Without this Qt sends no hover events to the item, and the hover icon would never show.
    setAcceptHoverEvents(true);
    // The clamp concerns the icons alone; kind() still reports the value that was passed in.
    const ButtonLook &look = ButtonLooks[qBound(0, p_kind, 5)];
    m_icon = loadIcon(QLatin1String(look.icon));
    m_hoverIcon = loadIcon(QLatin1String(look.hoverIcon));
}

// Moves the button and assigns it to a page. The pixmaps made by paint() depend on the size and
// the icon's turn, so they survive a plain move, which happens to reused insert buttons while
// scrolling.
void VyPDFPageEditActionButtonGraphicItem::setButtonGeometry(int p_pageIndex, const QRectF &p_rect, bool p_rotatedIcon)
{
    const bool sameSize = qFuzzyCompare(rect().width() + 1, p_rect.width() + 1)
                          && qFuzzyCompare(rect().height() + 1, p_rect.height() + 1);
    // Has to come before the members are overwritten below, since it compares the new values with
    // the old ones.
    if (!sameSize || p_rotatedIcon != m_rotatedIcon) {
        m_pixmap = QPixmap();
        m_hoverPixmap = QPixmap();
        update();
    }
    setRect(p_rect);
    m_rotatedIcon = p_rotatedIcon;
    m_pageIndex = p_pageIndex;
}

void VyPDFPageEditActionButtonGraphicItem::paint(QPainter *p_painter, const QStyleOptionGraphicsItem *p_option,
                                                 QWidget *p_widget)
{
    QGraphicsRectItem::paint(p_painter, p_option, p_widget);
    const QRectF target = rect().adjusted(1, 1, -1, -1);
    // Fills a pixmap the first time it is needed and leaves it alone afterwards, until
    // setButtonGeometry() clears it.
    const auto make = [this, &target](const QIcon &p_icon, QPixmap &p_pixmap) {
        if (!p_pixmap.isNull() || p_icon.isNull())
            return;
        p_pixmap = p_icon.pixmap(target.size().toSize(), QIcon::Normal, QIcon::Off);
        // A quarter turn counterclockwise makes an arrow pointing up point left, which fits a grid
        // of several columns, where the previous page lies to the left.
        if (m_rotatedIcon)
            p_pixmap = p_pixmap.transformed(QTransform().rotate(-90), Qt::FastTransformation);
    };
    make(m_icon, m_pixmap);
    make(m_hoverIcon, m_hoverPixmap);
    // Without a hover pixmap the normal one is drawn under the mouse too.
    p_painter->drawPixmap(target, m_hovered && !m_hoverPixmap.isNull() ? m_hoverPixmap : m_pixmap,
                          QRectF(QPointF(0, 0), m_pixmap.size()));
}

void VyPDFPageEditActionButtonGraphicItem::hoverEnterEvent(QGraphicsSceneHoverEvent *p_event)
{
    QGraphicsRectItem::hoverEnterEvent(p_event);
    m_hovered = true;
    update();
}

void VyPDFPageEditActionButtonGraphicItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *p_event)
{
    QGraphicsRectItem::hoverLeaveEvent(p_event);
    m_hovered = false;
    update();
}

// ---------------------------------------------------------------------------

QRectF VyPDFPagesGrid::cellRect(int p_page) const
{
    // An unknown page gives a null rectangle. The test on the columns also guards the division
    // below.
    if (p_page < 0 || p_page >= pageCount || columns <= 0)
        return QRectF();
    const int j = columns, f = side, h = side;
    const int i = p_page / j, col = p_page % j;
    if (!edit)
        return QRectF(col * f, i * h, f, h);
    // Each column has a gap to its left for an insert button. The main page's row moves down by
    // one button height and later rows by two, which leaves a strip for buttons above and below
    // that row. With side 100, 3 columns, buttons 22 high and main page 4, page 5 lies at x = 3 *
    // 22 + 200 = 266, y = 100 + 22 = 122, and page 6 at x = 22, y = 200 + 44 = 244.
    if (j > 1) {
        const int mainRow = mainPage >= 0 ? mainPage / j : -1;
        qreal v = 0;
        if (mainRow >= 0)
            v = i == mainRow ? buttonHeight : (i > mainRow ? 2 * buttonHeight : 0);
        return QRectF((col + 1) * Gap + col * f, i * h + v, f, h);
    }
    // In a single column the action buttons stand beside the page, so the cells move right by one
    // button width and no row is pushed down. Each cell has a gap above it: with side 100, page 2
    // starts at y = 3 * 22 + 200 = 266.
    const qreal u = mainPage >= 0 ? buttonWidth : 0;
    return QRectF(u, (i + 1) * Gap + i * h, f, h);
}

// Has to agree with cellRect() and insertButtonsOfRow(), or items would lie outside the area that
// can be scrolled to. Three columns and three rows of side 100 in edit mode are 300 + 4 * 22 = 388
// wide, and with a main page and buttons 22 high they are 300 + 44 = 344 high.
QSizeF VyPDFPagesGrid::sceneSize() const
{
    const int j = columns, k = rows;
    qreal w = j * side, ht = k * side;
    if (edit && j > 1)
        w += (j + 1) * Gap;
    if (edit && mainPage >= 0 && j == 1)
        w += 2 * buttonWidth;
    if (edit && j == 1)
        ht += (k + 1) * Gap;
    if (edit && mainPage >= 0 && j > 1)
        ht += 2 * buttonHeight;
    return QSizeF(w, ht);
}

// Gives the rows to fill for an area, rather too many than too few. With side 100 outside edit
// mode, an area from 250 to 449 gives the rows 2 - 1 = 1 to 4 + 1 = 5, limited to the rows that
// exist.
void VyPDFPagesGrid::rowsIn(const QRectF &p_area, int &p_first, int &p_last) const
{
    // An empty range with the last row before the first, so that callers' loops do nothing.
    p_first = 0;
    p_last = -1;
    if (rows <= 0 || side <= 0)
        return;
    // A row starts at most this far below i rows of cells; one row more
    // on each side covers the gaps and buttons.
    const qreal pitch = edit && columns == 1 ? side + Gap : side;
    p_first = qBound(0, int(std::floor(p_area.top() / pitch)) - 1 - (edit ? 2 : 0), rows - 1);
    p_last = qBound(0, int(std::floor(p_area.bottom() / pitch)) + 1, rows - 1);
}

// Pairs the position where a new page would go with the button's place. The number is the index of
// the page after the gap, and the page count for the gap at the end. With 7 pages in 3 columns,
// row 0 gives 0, 1, 2, 3 and row 1 gives 3, 4, 5, 6: position 3 is offered at the end of one row
// and at the start of the next.
QList<QPair<int, QRectF>> VyPDFPagesGrid::insertButtonsOfRow(int p_row) const
{
    QList<QPair<int, QRectF>> buttons;
    if (!edit || p_row < 0 || p_row >= rows)
        return buttons;
    const int j = columns, f = side, h = side;
    const int mainRow = mainPage >= 0 ? mainPage / j : -1;
    for (int col = 0; col < j; ++col) {
        const int page = p_row * j + col;
        if (page >= pageCount)
            break;
        QRectF button;
        // The shift v repeats the one in cellRect(), so the buttons stay level with the middle of
        // their cells. The 11 is half of Gap.
        if (j > 1) {
            qreal v = 0;
            if (mainRow >= 0)
                v = p_row == mainRow ? buttonHeight : (p_row > mainRow ? 2 * buttonHeight : 0);
            button = QRectF(col * (f + Gap), p_row * h + h / 2.0 - 11 + v, Gap, Gap);
        } else {
            button = QRectF(f / 2.0 - 11 + (mainPage >= 0 ? buttonWidth : 0), p_row * (h + Gap), Gap, Gap);
        }
        buttons.append({page, button});
        // Several columns need a closing button in each row. In a single column the gap below a
        // page already belongs to the next row, so just the last page gets a second button.
        const bool rowEnd = j > 1 ? col == j - 1 : p_row == rows - 1;
        if (rowEnd || page == pageCount - 1)
            buttons.append({page + 1, j > 1 ? button.translated(f + Gap, 0) : button.translated(0, h + Gap)});
    }
    return buttons;
}

// Full rows have one button more than columns, and the last row one more than its pages. For 7
// pages in 3 columns that is 4 * 2 + 1 + 1 = 10, the sum of what insertButtonsOfRow() gives for
// the three rows.
int VyPDFPagesGrid::insertButtonCount() const
{
    const int j = columns, k = rows, e = pageCount;
    if (!edit || k <= 0)
        return 0;
    return j > 1 ? (j + 1) * (k - 1) + (e - (k - 1) * j) + 1 : k + 1;
}

VyPDFPagesScene::VyPDFPagesScene(QObject *p_parent) : QGraphicsScene(p_parent)
{
    // The cells move with every relayout and scroll: a spatial index would
    // be built again each time; the grid works out its rows instead.
    setItemIndexMethod(QGraphicsScene::NoIndex);
}

// Takes over the grid without moving any cell; placeItems() has to follow. The selection is kept
// by index, and a main page beyond the new end is forgotten.
void VyPDFPagesScene::setGrid(const VyPDFPagesGrid &p_grid, const QSet<int> *p_changedPages)
{
    m_grid = p_grid;
    if (m_states.size() != m_grid.pageCount) {
        m_states.resize(m_grid.pageCount);
        if (m_main >= m_grid.pageCount)
            m_main = -1;
    }
    // Collected rather than replaced, because a changed page stays marked until layoutCell() has
    // laid out its cell, which may be after a later setGrid().
    if (p_changedPages)
        m_changed.unite(*p_changedPages);
    // Cells of pages that went.
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (it.key() >= m_grid.pageCount) {
            delete it.value();
            it = m_cells.erase(it);
        } else {
            ++it;
        }
    }
}

// Lays out just the cells that lose and gain the frame. A page without a cell needs nothing, since
// layoutCell() reads the current page from the grid when a cell is made.
void VyPDFPagesScene::setCurrentPage(int p_page)
{
    if (m_grid.currentPage == p_page)
        return;
    const int old = m_grid.currentPage;
    m_grid.currentPage = p_page;
    for (int page : {old, p_page})
        if (VyPDFPageGraphicItem *cell = existingCell(page))
            layoutCell(cell, page, false);
}

void VyPDFPagesScene::layoutCell(VyPDFPageGraphicItem *p_cell, int p_page, bool p_force)
{
    // Taken out before the call rather than inside its condition, so that the mark is removed even
    // when p_force is already true.
    const bool changed = m_changed.remove(p_page);
    p_cell->layoutPage(m_grid.pageSizes.value(p_page), p_page, p_page == m_grid.currentPage, m_grid.cellRect(p_page),
                       m_grid.rotation, p_force || changed);
    // The state comes from the scene, so a recycled cell does not show the selection of the page
    // it had before.
    p_cell->showSelectionState(pageSelectionState(p_page));
}

// Gives the pages of the rows in p_area their cells and edit buttons. With p_all the cells that
// stay are laid out again as well, which a new grid needs. A scroll does not, because a cell's
// position depends on the grid and not on the scroll position.
void VyPDFPagesScene::placeItems(const QRectF &p_area, bool p_all)
{
    m_area = p_area;
    int firstRow = 0, lastRow = -1;
    m_grid.rowsIn(p_area, firstRow, lastRow);
    const int firstPage = firstRow * m_grid.columns;
    const int lastPage = qMin((lastRow + 1) * m_grid.columns, m_grid.pageCount) - 1;

    // Cells away from the area go to the pages coming into it.
    QList<VyPDFPageGraphicItem *> spare;
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        // The cells are taken out of the map first and handed out below, so that scrolling reuses
        // items instead of creating and deleting them.
        if (it.key() < firstPage || it.key() > lastPage) {
            spare.append(it.value());
            it = m_cells.erase(it);
        } else {
            ++it;
        }
    }
    // The renderer is the first view showing the scene. Cells made while there is no view have
    // none, and their thumbnails stay white.
    VyPDFThumbnailRendererInterface *renderer = nullptr;
    const QList<QGraphicsView *> list = views();
    if (!list.isEmpty())
        renderer = dynamic_cast<VyPDFThumbnailRendererInterface *>(list.first());
    for (int page = firstPage; page <= lastPage; ++page) {
        auto it = m_cells.find(page);
        if (it != m_cells.end()) {
            if (p_all)
                layoutCell(it.value(), page, false);
            continue;
        }
        VyPDFPageGraphicItem *cell = nullptr;
        if (!spare.isEmpty()) {
            cell = spare.takeLast();
        } else {
            cell = new VyPDFPageGraphicItem(renderer);
            addItem(cell);
        }
        m_cells.insert(page, cell);
        // Forced, because a reused thumbnail may still hold the image of another page in a
        // rectangle of the same size.
        layoutCell(cell, page, true);
    }
    // More cells left the area than pages came in, for example after the view became smaller.
    qDeleteAll(spare);

    // The insert buttons of the rows in the area, taken in order.
    int used = 0;
    if (m_grid.edit) {
        for (int row = firstRow; row <= lastRow; ++row) {
            for (const QPair<int, QRectF> &gap : m_grid.insertButtonsOfRow(row)) {
                // Buttons are reused by their place in the list and not by page, so a button's
                // page index can change with each call.
                if (used == m_insertButtons.size()) {
                    m_insertButtons.append(new VyPDFPageEditActionButtonGraphicItem(VyPDFPageEditAction::Insert));
                    addItem(m_insertButtons.last());
                }
                VyPDFPageEditActionButtonGraphicItem *button = m_insertButtons.at(used++);
                button->setButtonGeometry(gap.first, gap.second, false);
                if (button->toolTip() != m_insertTip)
                    button->setToolTip(m_insertTip);
            }
        }
    }
    while (m_insertButtons.size() > used)
        delete m_insertButtons.takeLast();
}

// Makes the cell if the page has none, even far outside the visible area. The next placeItems()
// takes such a cell back for reuse if its page is not in the area, so the pointer should not be
// kept.
VyPDFPageGraphicItem *VyPDFPagesScene::cellOfPage(int p_page)
{
    if (p_page < 0 || p_page >= m_grid.pageCount)
        return nullptr;
    if (VyPDFPageGraphicItem *cell = existingCell(p_page))
        return cell;
    VyPDFThumbnailRendererInterface *renderer = nullptr;
    const QList<QGraphicsView *> list = views();
    if (!list.isEmpty())
        renderer = dynamic_cast<VyPDFThumbnailRendererInterface *>(list.first());
    auto *cell = new VyPDFPageGraphicItem(renderer);
    addItem(cell);
    m_cells.insert(p_page, cell);
    layoutCell(cell, p_page, true);
    return cell;
}

VyPDFPageEditActionButtonGraphicItem *VyPDFPagesScene::selectionButton(int p_kind) const
{
    for (VyPDFPageEditActionButtonGraphicItem *button : m_selectionButtons)
        if (button->kind() == p_kind)
            return button;
    return nullptr;
}

// Keeps the existing buttons when they are still wanted. New ones have no geometry yet; relayout()
// places them after the cells. The loop needs the action values from Delete to RotateRight to
// follow one another.
void VyPDFPagesScene::setSelectionButtons(bool p_wanted)
{
    if (!p_wanted) {
        qDeleteAll(m_selectionButtons);
        m_selectionButtons.clear();
    } else if (m_selectionButtons.isEmpty()) {
        for (int kind = VyPDFPageEditAction::Delete; kind <= VyPDFPageEditAction::RotateRight; ++kind) {
            m_selectionButtons.append(new VyPDFPageEditActionButtonGraphicItem(kind));
            addItem(m_selectionButtons.last());
        }
    }
}

// Pages out of range count as not selected, which lets moveMainPage() look one step past either
// end.
VyPDFPageGraphicItem::SelectionState VyPDFPagesScene::pageSelectionState(int p_page) const
{
    return p_page >= 0 && p_page < m_states.size() ? VyPDFPageGraphicItem::SelectionState(m_states.at(p_page))
                                                   : VyPDFPageGraphicItem::None;
}

// Keeps the rule that there is at most one main page: the old one is first turned into a plain
// selected page. That inner call passes Selected, so it does not recurse further.
void VyPDFPagesScene::setPageSelectionState(int p_page, VyPDFPageGraphicItem::SelectionState p_state)
{
    if (p_page < 0 || p_page >= m_states.size())
        return;
    if (p_state == VyPDFPageGraphicItem::Main && m_main >= 0 && m_main != p_page)
        setPageSelectionState(m_main, VyPDFPageGraphicItem::Selected);
    m_states[p_page] = quint8(p_state);
    if (p_state == VyPDFPageGraphicItem::Main)
        m_main = p_page;
    else if (m_main == p_page)
        m_main = -1;
    if (VyPDFPageGraphicItem *cell = existingCell(p_page))
        cell->showSelectionState(p_state);
}

// Relies on None being stored as zero.
bool VyPDFPagesScene::hasPageSelection() const
{
    return std::any_of(m_states.cbegin(), m_states.cend(), [](quint8 p_state) { return p_state != 0; });
}

QList<int> VyPDFPagesScene::selectedPages() const
{
    QList<int> pages;
    for (int page = 0; page < m_states.size(); ++page)
        if (m_states.at(page) != VyPDFPageGraphicItem::None)
            pages.append(page);
    return pages;
}

// Can create the cell when the main page has been scrolled away, see cellOfPage().
VyPDFPageGraphicItem *VyPDFPagesScene::mainSelectedItem()
{
    return m_main >= 0 ? cellOfPage(m_main) : nullptr;
}

void VyPDFPagesScene::clearPageSelection(bool p_silent)
{
    const bool changed = hasPageSelection();
    // A range that ends before it starts selects nothing, so this clears the states and the main
    // page.
    selectRange(0, -1);
    if (changed && !p_silent)
        emit sMainSelectedChanged(-1);
}

// A page out of range clears the selection and is reported as -1.
void VyPDFPagesScene::selectPage(int p_page, bool p_silent)
{
    clearPageSelection(true);
    const bool valid = p_page >= 0 && p_page < m_grid.pageCount;
    if (valid) {
        setPageSelectionState(p_page, VyPDFPageGraphicItem::Main);
        emit sEnsureVisible(p_page);
    }
    if (!p_silent)
        emit sMainSelectedChanged(valid ? p_page : -1);
}

// The state is set before the signals go out, because in edit mode the view answers the second one
// with a relayout that reads the main page.
void VyPDFPagesScene::makeMain(int p_page)
{
    setPageSelectionState(p_page, VyPDFPageGraphicItem::Main);
    emit sEnsureVisible(p_page);
    emit sMainSelectedChanged(p_page);
}

void VyPDFPagesScene::selectAllPages()
{
    if (m_grid.pageCount <= 0)
        return;
    // Written straight into the states so that the cells are recoloured once at the end. The main
    // page keeps its role, and without one page 0 takes it.
    for (int page = 0; page < m_states.size(); ++page)
        if (page != m_main)
            m_states[page] = VyPDFPageGraphicItem::Selected;
    showCellStates();
    if (m_main < 0)
        makeMain(0);
}

// Pages without a cell are left out here; they get their colours in layoutCell() once they have
// one.
void VyPDFPagesScene::showCellStates()
{
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        it.value()->showSelectionState(pageSelectionState(it.key()));
}

// Replaces the whole selection and leaves no main page, even within the range. Callers that need
// one call makeMain() afterwards.
void VyPDFPagesScene::selectRange(int p_first, int p_last)
{
    m_main = -1;
    for (int page = 0; page < m_states.size(); ++page)
        m_states[page] =
                page >= p_first && page <= p_last ? VyPDFPageGraphicItem::Selected : VyPDFPageGraphicItem::None;
    showCellStates();
}

// Moves the main page for a key press. With p_extend the selected run grows or shrinks with it: if
// 3 to 5 are selected and 5 is the main page, target 6 gives 3 to 6 and target 4 gives 3 to 4.
void VyPDFPagesScene::moveMainPage(int p_target, bool p_extend)
{
    const int c = m_main;
    // Without a main page the target is ignored and the selection starts at page 0.
    if (!p_extend || c < 0) {
        selectPage(c >= 0 ? p_target : 0, false);
        return;
    }
    // The far end of the run of selected pages that holds the main page.
    const auto selected = [this](int p_page) { return pageSelectionState(p_page) != VyPDFPageGraphicItem::None; };
    int anchor = c;
    // A selected page just before the main page means the run extends backwards, so its start
    // stays fixed. Otherwise the end of the run does. A main page selected alone is its own
    // anchor.
    if (selected(c - 1)) {
        while (selected(anchor - 1))
            --anchor;
    } else {
        while (selected(anchor + 1))
            ++anchor;
    }
    selectRange(qMin(anchor, p_target), qMax(anchor, p_target));
    if (p_target >= 0 && p_target < m_grid.pageCount)
        makeMain(p_target);
}

// Uses the average row height, with gaps and button strips included. A viewport 450 high over a
// scene of 1000 with 10 rows gives a step of 4 rows; the result is at least 1, so that Page Up and
// Page Down always move.
int VyPDFPagesScene::rowsPerPageStep() const
{
    const QList<QGraphicsView *> list = views();
    if (list.isEmpty() || m_grid.rows <= 0 || sceneRect().height() <= 0)
        return 1;
    const qreal rowHeight = sceneRect().height() / m_grid.rows;
    return qMax(1, int(list.first()->viewport()->height() / rowHeight));
}

void VyPDFPagesScene::keyPressEvent(QKeyEvent *p_event)
{
    QGraphicsScene::keyPressEvent(p_event);
    // A focused item that took the key has dealt with it, and the selection must not move as well.
    if (p_event->isAccepted() && focusItem())
        return;
    const int e = m_grid.pageCount, j = qMax(1, m_grid.columns);
    if (p_event->matches(QKeySequence::SelectAll)) {
        selectAllPages();
        p_event->accept();
        return;
    }
    // Holding the key down must not ask for one deletion after another: repeated presses go on to
    // the switch and are ignored there. The scene removes nothing itself but just reports the main
    // page.
    if (p_event->key() == Qt::Key_Delete && !p_event->isAutoRepeat()) {
        if (m_main >= 0)
            emit sPageEditActionButtonClicked(VyPDFPageEditAction::Delete, m_main);
        p_event->accept();
        return;
    }
    if (e <= 0) {
        p_event->ignore();
        return;
    }
    // Targets are limited to existing pages. With 7 pages in 3 columns, Down from page 5 would be
    // 8 and becomes 6, the last page.
    const int c = qMax(m_main, 0);
    int target = -1;
    switch (p_event->key()) {
    case Qt::Key_Left:
        target = qMax(c - 1, 0);
        break;
    case Qt::Key_Right:
        target = qMin(c + 1, e - 1);
        break;
    case Qt::Key_Up:
        target = qMax(c - j, 0);
        break;
    case Qt::Key_Down:
        target = qMin(c + j, e - 1);
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = e - 1;
        break;
    case Qt::Key_PageUp:
        target = qMax(c - j * rowsPerPageStep(), 0);
        break;
    case Qt::Key_PageDown:
        target = qMin(c + j * rowsPerPageStep(), e - 1);
        break;
    default:
        p_event->ignore();
        return;
    }
    moveMainPage(target, p_event->modifiers() & Qt::ShiftModifier);
    p_event->accept();
}

void VyPDFPagesScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *p_event)
{
    QGraphicsScene::mouseReleaseEvent(p_event);
    if (p_event->button() != Qt::LeftButton)
        return;
    QGraphicsItem *item = itemAt(p_event->scenePos(), QTransform());
    if (!item)
        return;
    // The click usually hits a child such as the thumbnail or the label, while the casts below
    // need the cell that holds it.
    item = item->topLevelItem();
    if (auto *button = dynamic_cast<VyPDFPageEditActionButtonGraphicItem *>(item)) {
        emit sPageEditActionButtonClicked(button->kind(), button->pageIndex());
        return;
    }
    auto *cell = dynamic_cast<VyPDFPageGraphicItem *>(item);
    if (!cell)
        return;
    const int page = cell->pageIndex();
    if (page < 0)
        return;
    // Shift selects from the old main page to the clicked one, and without a main page it acts
    // like a plain click. Ctrl takes neither branch, also together with Shift, so the earlier
    // selection stays.
    if ((p_event->modifiers() & Qt::ShiftModifier) && !(p_event->modifiers() & Qt::ControlModifier) && m_main >= 0) {
        selectRange(qMin(m_main, page), qMax(m_main, page));
    } else if (!(p_event->modifiers() & Qt::ControlModifier)) {
        clearPageSelection(true);
    }
    // With Ctrl the old main page stays selected.
    makeMain(page);
    p_event->accept();
}

// ---------------------------------------------------------------------------

VyPDFPagesView::VyPDFPagesView(QWidget *p_parent)
    : QGraphicsView(p_parent), m_panel(dynamic_cast<VyPDFPagesSideMenu *>(p_parent))
{
    // With an interval of zero the work waits until control is back in the event loop. Many
    // thumbnails asking during one repaint thus lead to a single queueThumbnails(), and no job is
    // queued from within paint().
    m_queueTimer.setSingleShot(true);
    m_queueTimer.setInterval(0);
    connect(&m_queueTimer, &QTimer::timeout, this, &VyPDFPagesView::queueThumbnails);
    setFocusPolicy(Qt::StrongFocus);
}

VyPDFPagesView::~VyPDFPagesView()
{
    // The worker ends before the cells it would hand images to.
    m_renderer.reset();
}

VyPDFDocument *VyPDFPagesView::document() const
{
    VyPDFDocumentView *view = m_panel ? m_panel->pdfDocumentView() : nullptr;
    return view ? view->pdfDocument() : nullptr;
}

// Builds the grid anew from the panel, the document and the current view, then brings scene,
// images and buttons in line with it. p_changedPages names pages whose images must be drawn again;
// null means that no content changed. Without a document nothing happens, and the old scene stays
// as it is.
void VyPDFPagesView::relayout(const QSet<int> *p_changedPages)
{
    VyPDFDocument *doc = document();
    if (!doc)
        return;
    // Held until the method returns, so the document is read under the same lock the render worker
    // takes.
    const VyPDFEngineLocker locker;
    VyPDFDocumentView *view = m_panel->pdfDocumentView();
    // The scene is made with the first relayout that finds a document, so other methods have to
    // expect a null scene until then.
    if (!m_scene) {
        m_scene = new VyPDFPagesScene(this);
        connect(m_scene, &VyPDFPagesScene::sMainSelectedChanged, this,
                &VyPDFPagesView::onPagesSceneMainSelectedChanged);
        connect(m_scene, &VyPDFPagesScene::sPageEditActionButtonClicked, this,
                &VyPDFPagesView::sPageEditActionButtonClicked);
        connect(m_scene, &VyPDFPagesScene::sEnsureVisible, this, &VyPDFPagesView::ensureVisiblePage);
        setScene(m_scene);
    }
    VyPDFPagesGrid grid;
    grid.edit = m_panel->isEditMode();
    const int m = m_scene->mainPage();
    const VyPDFPageGeometryCache &geometries = doc->pageGeometries();
    const int e = doc->pageCount();
    const int f = vyPagesCellSide(m_panel->thumbnailSizeIndex());
    grid.side = f;
    grid.buttonWidth = f < 60 ? 14 : 22;
    grid.buttonHeight = f < 60 ? 14 : 22;

    const int a = m_panel->width() - 16;
    int j = a / f;
    // A panel too narrow for two cells still gets one column, even if the cell is wider than the
    // panel.
    if (j < 2)
        j = 1;
    // The gaps of edit mode can cost a column. With 350 pixels and side 100, three columns need
    // 300 + 4 * 22 = 388, so two remain, which need 266.
    if (grid.edit && j > 1)
        while (j > 1 && a < j * f + (j + 1) * Gap)
            --j;
    grid.columns = j;
    // Rounded up, so that an incomplete last row counts: 7 pages in 3 columns give 9 / 3 = 3.
    grid.rows = e > 0 ? (e + j - 1) / j : 0;
    grid.pageCount = e;
    // Set in edit mode alone, as the grid leaves room for the action buttons whenever it has a
    // main page. The scene's own main page stays set outside edit mode.
    grid.mainPage = grid.edit && m < e ? m : -1;
    VyPDFDocumentSingleView *single = view->currentSingleView();
    grid.currentPage = single ? single->actualPageNr() : -1;
    grid.rotation = single ? single->rotation() : 0;
    grid.pageSizes.resize(e);
    for (int page = 0; page < e; ++page)
        grid.pageSizes[page] = geometries.page(page).size;

    // Images of changed pages or of another rotation are drawn again.
    for (auto it = m_images.begin(); it != m_images.end();) {
        // An image also goes when its page number no longer exists. A mere change of size is not
        // tested here: renderThumbnail() compares sizes and does not hand out one that does not
        // fit.
        if (it.key() >= e || it->rotation != grid.rotation || (p_changedPages && p_changedPages->contains(it.key())))
            it = m_images.erase(it);
        else
            ++it;
    }
    m_scene->setGrid(grid, p_changedPages);
    m_scene->setSceneRect(QRectF(QPointF(0, 0), grid.sceneSize()));
    const bool selectionButtons = grid.mainPage >= 0;
    m_scene->setSelectionButtons(selectionButtons);

    // Tooltips.
    const auto tip = [](const QString &p_title, const QString &p_text) {
        return makeTooltipTable(p_title, QKeySequence(), p_text);
    };
    if (selectionButtons) {
        QString rotationLine;
        // The page may not be available; the tooltips then just leave out the line about its
        // rotation.
        if (QSharedPointer<VyPDFPage> page = doc->page(grid.mainPage, true).toStrongRef())
            rotationLine = QStringLiteral("\n\n")
                           + VyPDFPagesSideMenu::tr("Actual page rotation: %1° clockwise").arg(page->rotation() * 90);
        const auto set = [this](int p_kind, const QString &p_tip) {
            if (VyPDFPageEditActionButtonGraphicItem *b = m_scene->selectionButton(p_kind))
                b->setToolTip(p_tip);
        };
        set(VyPDFPageEditAction::Delete, tip(VyPDFPagesSideMenu::tr("Delete page(s)"),
                                             VyPDFPagesSideMenu::tr("Delete one or multiple selected pages.")));
        set(VyPDFPageEditAction::MoveLower,
            tip(grid.columns == 1 ? VyPDFPagesSideMenu::tr("Move up") : VyPDFPagesSideMenu::tr("Move left"),
                VyPDFPagesSideMenu::tr("Moves the selected page from the current page number one number lower.")));
        set(VyPDFPageEditAction::MoveHigher,
            tip(grid.columns == 1 ? VyPDFPagesSideMenu::tr("Move down") : VyPDFPagesSideMenu::tr("Move right"),
                VyPDFPagesSideMenu::tr("Moves the selected page from the current page number one number higher.")));
        set(VyPDFPageEditAction::RotateLeft,
            tip(VyPDFPagesSideMenu::tr("Rotate left"),
                VyPDFPagesSideMenu::tr("Rotate the selected page 90° counterclockwise.") + rotationLine));
        set(VyPDFPageEditAction::RotateRight,
            tip(VyPDFPagesSideMenu::tr("Rotate right"),
                VyPDFPagesSideMenu::tr("Rotate the selected page 90° clockwise.") + rotationLine));
    }
    m_scene->setInsertButtonTip(
            tip(VyPDFPagesSideMenu::tr("New page"),
                VyPDFPagesSideMenu::tr("Create one or multiple new pages at this position in the document.")));
    // After setGrid() and the scene rectangle, because the visible area is mapped through the
    // view. Cells that stay have to move too, hence true.
    placeItems(true);

    if (selectionButtons) {
        const QRectF q = grid.cellRect(grid.mainPage);
        const int g = grid.buttonWidth, ib = grid.buttonHeight;
        const auto place = [this, g, ib, &grid](int p_kind, qreal p_x, qreal p_y, bool p_rotated) {
            if (VyPDFPageEditActionButtonGraphicItem *b = m_scene->selectionButton(p_kind))
                b->setButtonGeometry(grid.mainPage, QRectF(p_x, p_y, g, ib), p_rotated);
        };
        // The buttons fill the strips that cellRect() kept free above and below the main page's
        // row. With a cell at (22, 122), side 100 and buttons of 22, Delete lies at (100, 100),
        // just above the cell's right corner.
        if (j > 1) {
            place(VyPDFPageEditAction::Delete, q.right() - g, q.top() - ib, false);
            place(VyPDFPageEditAction::MoveLower, q.left(), q.bottom(), true);
            place(VyPDFPageEditAction::MoveHigher, q.right() - g, q.bottom(), true);
            place(VyPDFPageEditAction::RotateLeft, q.left(), q.top() - ib, false);
            place(VyPDFPageEditAction::RotateRight, q.left() + g, q.top() - ib, false);
        } else {
            // In a single column the strips are beside the page: the move buttons on the left,
            // Delete and the rotations on the right.
            place(VyPDFPageEditAction::Delete, q.right(), q.top(), false);
            place(VyPDFPageEditAction::MoveLower, q.left() - g, q.top(), false);
            place(VyPDFPageEditAction::MoveHigher, q.left() - g, q.bottom() - ib, false);
            place(VyPDFPageEditAction::RotateLeft, q.right(), q.bottom() - 2 * ib, false);
            place(VyPDFPageEditAction::RotateRight, q.right(), q.bottom() - ib, false);
        }
    }
    // Images of pages that moved away or changed are asked for again.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        // What is erased here no longer counts as on its way, so queueThumbnails() sees a
        // different set and queues again.
        if (it.key() >= e || m_images.contains(it.key()) || it->rotation != grid.rotation)
            it = m_pending.erase(it);
        else
            ++it;
    }
    viewport()->update();
    m_queueTimer.start();
}

void VyPDFPagesView::placeItems(bool p_all)
{
    if (!m_scene)
        return;
    // One screen above and below the view: the thumbnails drawn ahead
    // have their cells, and a scroll by a screen finds its cells made.
    const QRectF visible = mapToScene(viewport()->rect()).boundingRect();
    m_scene->placeItems(visible.adjusted(0, -visible.height(), 0, visible.height()), p_all);
}

void VyPDFPagesView::updateCurrentPageFrame()
{
    if (!m_scene || !m_panel || !m_panel->pdfDocumentView())
        return;
    VyPDFDocumentSingleView *single = m_panel->pdfDocumentView()->currentSingleView();
    // The frame alone changes: the cells keep their geometry.
    m_scene->setCurrentPage(single ? single->actualPageNr() : -1);
}

// Works from the grid, so the page needs no cell yet. 50 pixels around the cell are kept in view
// where possible.
void VyPDFPagesView::ensureVisiblePage(int p_page)
{
    if (m_scene && p_page >= 0)
        ensureVisible(m_scene->grid().cellRect(p_page), 50, 50);
}

void VyPDFPagesView::ensureMainSelectedVisible()
{
    if (m_scene)
        ensureVisiblePage(m_scene->mainPage());
}

// Follows the selection with the document view. In edit mode the main page decides where the rows
// and action buttons lie, so the grid has to be worked out again; otherwise the positions do not
// depend on it.
void VyPDFPagesView::onPagesSceneMainSelectedChanged(int p_page)
{
    VyPDFDocumentView *view = m_panel ? m_panel->pdfDocumentView() : nullptr;
    if (!view)
        return;
    VyPDFDocumentSingleView *single = view->currentSingleView();
    if (p_page >= 0 && single)
        single->gotoPage(2, p_page, p_page != single->actualPageNr(), true, true);
    if (m_panel->isEditMode())
        relayout(nullptr);
    m_panel->updatePrintActionEnabled();
}

// Called while a thumbnail is painted, so it does not draw. It gives the kept image if size and
// rotation match, and a null image otherwise; the finished drawing is set on the cell later by
// onRenderJobFinished().
QImage VyPDFPagesView::renderThumbnail(int p_pageIndex, const QSize &p_size, int p_rotation)
{
    if (p_pageIndex < 0 || !document() || p_size.isEmpty())
        return QImage();
    const auto image = m_images.constFind(p_pageIndex);
    if (image != m_images.constEnd() && image->size == p_size && image->rotation == p_rotation)
        return image->image;
    // A request with the same size and rotation is already under way, and its result will arrive
    // without starting the timer again.
    const auto it = m_pending.constFind(p_pageIndex);
    if (it == m_pending.constEnd() || it->size != p_size || it->rotation != p_rotation)
        m_queueTimer.start();
    return QImage();
}

// Collects the thumbnails missing in and just below the view and queues them as one group that
// replaces the earlier one. Runs from the timer, so the cells may have changed since the request;
// it reads their present state instead of remembering who asked.
void VyPDFPagesView::queueThumbnails()
{
    VyPDFDocument *doc = document();
    if (!m_scene || !doc)
        return;
    if (!m_renderer) {
        m_renderer = std::make_unique<VyPDFAsyncPageRenderer>(doc);
        connect(m_renderer.get(), &VyPDFAsyncPageRenderer::sRenderJobFinished, this,
                &VyPDFPagesView::onRenderJobFinished);
    }
    // The cells in view and one screen below.
    const QRectF visible = mapToScene(viewport()->rect()).boundingRect();
    const QRectF wanted = visible.adjusted(0, 0, 0, visible.height());
    const double dpr = devicePixelRatioF();
    VyPDFDocumentView *view = m_panel->pdfDocumentView();
    VyPDFDocumentViewFormField *form = view ? view->documentViewFormField() : nullptr;
    const VyPDFPagesGrid &grid = m_scene->grid();
    QHash<int, Request> requests;
    QList<VyPDFAsyncPageRenderer::RenderJob *> jobs;
    int firstRow = 0, lastRow = -1;
    grid.rowsIn(wanted, firstRow, lastRow);
    for (int page = firstRow * grid.columns; page < qMin((lastRow + 1) * grid.columns, grid.pageCount); ++page) {
        VyPDFPageGraphicItem *cell = m_scene->existingCell(page);
        if (!cell)
            continue;
        VyPDFPageThumbnailGraphicItem *thumb = cell->thumbnail();
        // In logical pixels, as in paint(). The job below gets device pixels, while the request
        // keeps the logical size, against which the cell is compared later.
        const QSizeF target = thumb->rect().adjusted(1, 1, -1, -1).size();
        const auto image = m_images.constFind(page);
        if (image != m_images.constEnd() && image->size == target.toSize() && image->rotation == thumb->rotation())
            continue;
        // The row range is wider than the area, so cells of the extra rows are sorted out here.
        if (!thumb->sceneBoundingRect().intersects(wanted))
            continue;
        QSizeF pageSize = grid.pageSizes.value(page);
        if (thumb->rotation() % 2)
            pageSize.transpose();
        if (target.isEmpty() || pageSize.isEmpty())
            continue;
        // The turned page fitted into the cell at the screen's pixel ratio.
        const double scale = qMin(target.width() / pageSize.width(), target.height() / pageSize.height()) * dpr;
        auto *job = new VyPDFAsyncPageRenderer::RenderJob;
        job->pageNr = page;
        job->zoom = scale / vyViewDpiScale();
        job->rotation = thumb->rotation();
        job->targetRect = QRectF(QPointF(0, 0), target * dpr);
        job->pageRect = QRectF(0, 0, 1, 1);
        job->formHandle = form ? form->formHandle() : nullptr;
        job->useCache = false;
        job->storeInCache = false;
        jobs.append(job);
        requests.insert(page, Request {target.toSize(), thumb->rotation()});
    }
    // The same set again (a repaint without scrolling): nothing new.
    bool same = requests.size() == m_pending.size();
    for (auto it = requests.constBegin(); same && it != requests.constEnd(); ++it) {
        const auto old = m_pending.constFind(it.key());
        same = old != m_pending.constEnd() && old->size == it->size && old->rotation == it->rotation;
    }
    if (!same) {
        // Remembers the pages that were not loaded before their thumbnail was asked for. Those
        // alone are released afterwards; a page loaded for another reason is left as it is.
        for (auto it = requests.constBegin(); it != requests.constEnd(); ++it)
            if (!m_loadedForThumbnail.contains(it.key()) && !doc->isPageLoaded(it.key()))
                m_loadedForThumbnail.insert(it.key());
        // Pages whose drawing the new group cancels may have been loaded.
        for (auto it = m_loadedForThumbnail.begin(); it != m_loadedForThumbnail.end();) {
            if (requests.contains(*it)) {
                ++it;
            } else {
                m_toRelease.insert(*it);
                it = m_loadedForThumbnail.erase(it);
            }
        }
        m_pending = requests;
        m_renderer->queueJobs(jobs, true);
        // With no job queued, no finished job will come to trigger the release, so it happens
        // here.
        if (m_pending.isEmpty())
            releaseThumbnailPages();
    }
    // The jobs belong to this method and are deleted whether or not the group was queued.
    qDeleteAll(jobs);
}

void VyPDFPagesView::onRenderJobFinished(const VyPDFAsyncPageRenderer::RenderJob &p_job)
{
    const auto it = m_pending.find(p_job.pageNr);
    // A result nobody waits for any more, for instance after a relayout with another rotation, is
    // dropped.
    if (it == m_pending.end() || it->rotation != p_job.rotation)
        return;
    // Copied, since erasing the entry makes the iterator invalid.
    const Request request = *it;
    m_pending.erase(it);
    // Done before the image is checked, so that a page is given back even if its drawing failed.
    if (m_loadedForThumbnail.remove(p_job.pageNr))
        m_toRelease.insert(p_job.pageNr);
    if (m_pending.isEmpty())
        releaseThumbnailPages();
    if (!m_scene || p_job.image.isNull() || p_job.pageNr >= m_scene->pageCount()
        || request.rotation != m_scene->grid().rotation)
        return;
    // Kept as the GUI thread's own copy: the result lies in the heap arena
    // of the pool worker that drew it, and thumbnails held there from many
    // workers leave holes, once dropped for the budget, that other workers
    // do not reuse (the panel held up to half its budget more). The
    // worker's buffer is freed at once and serves its next drawing.
    QImage image = p_job.image.copy();
    image.setDevicePixelRatio(devicePixelRatioF());
    m_images.insert(p_job.pageNr, Thumbnail {image, request.size, request.rotation});
    // The cell may be gone or have another size by now. The image is kept all the same, and
    // paint() fetches it later if it fits.
    VyPDFPageGraphicItem *cell = m_scene->existingCell(p_job.pageNr);
    if (cell && cell->thumbnail()->rotation() == request.rotation
        && cell->thumbnail()->rect().adjusted(1, 1, -1, -1).size().toSize() == request.size)
        cell->thumbnail()->setImage(image);
    keepImageBudget();
    emit sThumbnailReady(p_job.pageNr);
}

void VyPDFPagesView::releaseThumbnailPages()
{
    // Given back once the worker is idle (it takes the engine lock too),
    // unless a view shows the page.
    VyPDFDocument *doc = document();
    VyPDFDocumentView *view = m_panel ? m_panel->pdfDocumentView() : nullptr;
    // The pages stay noted when nothing can be released now, and a later call tries them again.
    if (!doc || !view || m_toRelease.isEmpty())
        return;
    QSet<int> shown;
    for (VyPDFDocumentScrollView *scrollView : view->scrollViews())
        for (int page : scrollView->singleView()->visiblePages())
            shown.insert(page);
    const VyPDFEngineLocker locker;
    for (int page : qAsConst(m_toRelease))
        if (!shown.contains(page) && page < doc->pageCount())
            doc->releasePage(page);
    m_toRelease.clear();
}

void VyPDFPagesView::setImageBudget(qint64 p_bytes)
{
    m_imageBudget = p_bytes;
    keepImageBudget();
}

// Drops images until the total fits the budget, beginning with the pages furthest from the centre
// of the view. Pages in view are exempt, so the total can stay above the budget if they alone
// exceed it.
void VyPDFPagesView::keepImageBudget()
{
    qint64 bytes = imageBytes();
    if (!m_scene || bytes <= m_imageBudget)
        return;
    // The pages in view keep theirs: they would only be drawn again.
    const QRectF visible = mapToScene(viewport()->rect()).boundingRect();
    const QPointF centre = visible.center();
    const VyPDFPagesGrid &grid = m_scene->grid();
    QList<QPair<qreal, int>> far;
    for (auto it = m_images.cbegin(); it != m_images.cend(); ++it) {
        const QRectF cell = grid.cellRect(it.key());
        if (cell.intersects(visible))
            continue;
        const QPointF d = cell.center() - centre;
        // The squared distance gives the same order as the distance itself and saves the square
        // root.
        far.append({d.x() * d.x() + d.y() * d.y(), it.key()});
    }
    std::sort(far.begin(), far.end(),
              [](const QPair<qreal, int> &a, const QPair<qreal, int> &b) { return a.first > b.first; });
    for (const QPair<qreal, int> &entry : qAsConst(far)) {
        if (bytes <= m_imageBudget)
            break;
        bytes -= m_images.take(entry.second).image.sizeInBytes();
        // The cell's thumbnail shares the pixel data with the kept image, so the memory is freed
        // when both have let go.
        if (VyPDFPageGraphicItem *cell = m_scene->existingCell(entry.second))
            cell->thumbnail()->dropImage();
    }
}

qint64 VyPDFPagesView::imageBytes() const
{
    qint64 bytes = 0;
    for (const Thumbnail &thumbnail : m_images)
        bytes += thumbnail.image.sizeInBytes();
    return bytes;
}

QList<int> VyPDFPagesView::imagePages() const
{
    QList<int> pages = m_images.keys();
    // Sorted, so that the result does not depend on the order in which the container gives its
    // keys.
    std::sort(pages.begin(), pages.end());
    return pages;
}

// The base class scrolls first, so that placeItems() maps the viewport at its new position. The
// grid is unchanged, hence false: just the pages coming into the area get cells.
void VyPDFPagesView::scrollContentsBy(int p_dx, int p_dy)
{
    QGraphicsView::scrollContentsBy(p_dx, p_dy);
    placeItems(false);
    m_queueTimer.start();
}

// Fills a larger viewport with cells but keeps the number of columns, which relayout() works out
// from the panel's width.
void VyPDFPagesView::resizeEvent(QResizeEvent *p_event)
{
    QGraphicsView::resizeEvent(p_event);
    placeItems(false);
    m_queueTimer.start();
}
