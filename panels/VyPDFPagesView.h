#pragma once

#include "VyPDFAsyncPageRenderer.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QMap>
#include <QVector>
#include <QPixmap>
#include <QSet>
#include <QTimer>

#include <memory>

class QGraphicsSimpleTextItem;
class VyPDFDocument;
class VyPDFPagesSideMenu;
class VyPDFPageGraphicItem;

// The page edits of the pages panel: the kind of an edit button and of an
// edit request.
struct VyPDFPageEditAction
{
    enum Kind { Delete = 0, MoveLower = 1, MoveHigher = 2, RotateLeft = 3, RotateRight = 4, Insert = 5 };
};

// The side of a thumbnail cell in pixels for the size index 0..8 (40 to
// 200 in steps of 20).
int vyPagesCellSide(int p_sizeIndex);

// Gives a thumbnail item its image. It never draws in the caller: it hands
// back what has come and asks for the rest; the item receives its image
// through VyPDFPageThumbnailGraphicItem::setImage when it is drawn.
class VyPDFThumbnailRendererInterface
{
public:
    virtual ~VyPDFThumbnailRendererInterface();
    // p_size in device-independent pixels, p_rotation the view's quarter
    // turns. A null image while the thumbnail is not drawn yet.
    virtual QImage renderThumbnail(int p_pageIndex, const QSize &p_size, int p_rotation) = 0;
};

// The thumbnail of one page inside its cell: white with a dark gray border
// until its image comes.
class VyPDFPageThumbnailGraphicItem : public QGraphicsRectItem
{
public:
    VyPDFPageThumbnailGraphicItem(QGraphicsItem *p_parent, VyPDFThumbnailRendererInterface *p_renderer);

    int pageIndex() const { return m_pageIndex; }
    int rotation() const { return m_rotation; }
    const QImage &image() const { return m_image; }
    // Sets page, rotation and rectangle and drops the image.
    void reset(int p_pageIndex, int p_rotation, const QRectF &p_rect);
    void setImage(const QImage &p_image);
    void dropImage();

    void paint(QPainter *p_painter, const QStyleOptionGraphicsItem *p_option, QWidget *p_widget) override;

private:
    int m_pageIndex = -1;
    int m_rotation = 0;
    QImage m_image;
    VyPDFThumbnailRendererInterface *m_renderer;
};

// One cell of the grid: a page's thumbnail with its shadow, number label and
// the frame that marks the view's current page; its pen and brush show the
// selection state.
class VyPDFPageGraphicItem : public QGraphicsRectItem
{
public:
    enum SelectionState { None = 0, Main = 1, Selected = 2 };

    explicit VyPDFPageGraphicItem(VyPDFThumbnailRendererInterface *p_renderer);

    int pageIndex() const;
    SelectionState selectionState() const { return m_selectionState; }
    // Sets the page's state in the scene's selection (the look follows).
    void setSelectionState(SelectionState p_state);
    // The look of the state alone.
    void showSelectionState(SelectionState p_state);
    VyPDFPageThumbnailGraphicItem *thumbnail() const { return m_thumbnail; }
    bool isFrameVisible() const;

    // Lays the cell out for page p_index in p_cell: its size p_pageSize in
    // points (before the view rotation p_rotation), framed when it is the
    // current page. The image stays unless geometry, rotation or page
    // changed, or p_force.
    void layoutPage(const QSizeF &p_pageSize, int p_index, bool p_isCurrent, const QRectF &p_cell, int p_rotation,
                    bool p_force);

private:
    QGraphicsSimpleTextItem *m_label;
    QGraphicsRectItem *m_shadow;
    VyPDFPageThumbnailGraphicItem *m_thumbnail;
    QGraphicsRectItem *m_frame;
    SelectionState m_selectionState = None;
};

// An edit button in the grid (edit mode): kind, the page it acts on and its
// icons, the pixmaps made once per size and orientation.
class VyPDFPageEditActionButtonGraphicItem : public QGraphicsRectItem
{
public:
    explicit VyPDFPageEditActionButtonGraphicItem(int p_kind);

    int kind() const { return m_kind; }
    int pageIndex() const { return m_pageIndex; }
    bool isIconRotated() const { return m_rotatedIcon; }
    void setButtonGeometry(int p_pageIndex, const QRectF &p_rect, bool p_rotatedIcon);

    void paint(QPainter *p_painter, const QStyleOptionGraphicsItem *p_option, QWidget *p_widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *p_event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *p_event) override;

private:
    const int m_kind;
    int m_pageIndex = -1;
    bool m_hovered = false;
    QIcon m_icon;
    QIcon m_hoverIcon;
    QPixmap m_pixmap;
    QPixmap m_hoverPixmap;
    bool m_rotatedIcon = false;
};

// The geometry of the grid, worked out from its measures for any page
// without a scene item.
struct VyPDFPagesGrid
{
    bool edit = false;
    int columns = 0;
    int rows = 0;
    int pageCount = 0;
    // The side of a cell (its width and height).
    int side = 0;
    // The selection buttons beside and above the main cell.
    int buttonWidth = 22;
    int buttonHeight = 22;
    // The main page of edit mode (its row opens for the buttons); -1
    // outside edit mode or without one.
    int mainPage = -1;
    // The page the document view shows, framed.
    int currentPage = -1;
    // The view's quarter turns.
    int rotation = 0;
    // The page sizes in points.
    QVector<QSizeF> pageSizes;

    QRectF cellRect(int p_page) const;
    QSizeF sceneSize() const;
    // The rows whose cells or buttons may reach into p_area; first > last
    // when none.
    void rowsIn(const QRectF &p_area, int &p_first, int &p_last) const;
    // The insert buttons of row p_row: the gap (page index) and rectangle
    // of each.
    QList<QPair<int, QRectF>> insertButtonsOfRow(int p_row) const;
    int insertButtonCount() const;
};

// The scene of the grid. Only the pages near the view have a cell (and
// their gaps an insert button): the grid's geometry is worked out, cells
// leaving the area are handed to pages coming into it. The selection is
// kept by page, apart from the cells; clicks and keys turn into selection
// changes and edit requests.
class VyPDFPagesScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit VyPDFPagesScene(QObject *p_parent);

    int columns() const { return m_grid.columns; }
    int rows() const { return m_grid.rows; }
    int pageCount() const { return m_grid.pageCount; }
    const VyPDFPagesGrid &grid() const { return m_grid; }
    // Takes the grid; the selection is kept for the pages still there, the
    // cells of p_changedPages (may be null) drop their images.
    void setGrid(const VyPDFPagesGrid &p_grid, const QSet<int> *p_changedPages);
    void setCurrentPage(int p_page);

    // Gives the pages whose cells reach into p_area a cell, the others
    // none; with p_all every cell is laid out again, otherwise only the new
    // ones.
    void placeItems(const QRectF &p_area, bool p_all);

    // The cells there are, by page.
    QList<VyPDFPageGraphicItem *> cells() const { return m_cells.values(); }
    // The cell of the page, made when the page has none (it goes again with
    // the next placement when it lies away from the view); null outside
    // the document.
    VyPDFPageGraphicItem *cellOfPage(int p_page);
    // The cell of the page when it has one.
    VyPDFPageGraphicItem *existingCell(int p_page) const { return m_cells.value(p_page); }
    const QList<VyPDFPageEditActionButtonGraphicItem *> &insertButtons() const { return m_insertButtons; }
    const QList<VyPDFPageEditActionButtonGraphicItem *> &selectionButtons() const { return m_selectionButtons; }
    // The selection button of the kind; null when there is none.
    VyPDFPageEditActionButtonGraphicItem *selectionButton(int p_kind) const;
    void setSelectionButtons(bool p_wanted);
    void setInsertButtonTip(const QString &p_tip) { m_insertTip = p_tip; }

    VyPDFPageGraphicItem::SelectionState pageSelectionState(int p_page) const;
    // Sets a page's state; a new main page leaves the old one selected.
    void setPageSelectionState(int p_page, VyPDFPageGraphicItem::SelectionState p_state);
    bool hasPageSelection() const;
    // The selected pages ascending.
    QList<int> selectedPages() const;
    int mainPage() const { return m_main; }
    VyPDFPageGraphicItem *mainSelectedItem();
    void clearPageSelection(bool p_silent);
    void selectPage(int p_page, bool p_silent);
    // Every page selected; the main page stays (page 0 without one).
    void selectAllPages();
    // Moves the main page to p_target; with p_extend the run of selected
    // pages around the main page reaches to it.
    void moveMainPage(int p_target, bool p_extend);

signals:
    // The main page changed (-1: none).
    void sMainSelectedChanged(int p_page);
    void sPageEditActionButtonClicked(int p_kind, int p_pageIndex);
    // The page's cell should be scrolled into view (margins 50).
    void sEnsureVisible(int p_page);

protected:
    void keyPressEvent(QKeyEvent *p_event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *p_event) override;

private:
    void makeMain(int p_page);
    // Selects the pages p_first..p_last alone, without a main page.
    void selectRange(int p_first, int p_last);
    void showCellStates();
    void layoutCell(VyPDFPageGraphicItem *p_cell, int p_page, bool p_force);
    // Rows a page step moves: as many as the view shows, at least one.
    int rowsPerPageStep() const;

    VyPDFPagesGrid m_grid;
    QVector<quint8> m_states;
    int m_main = -1;
    QMap<int, VyPDFPageGraphicItem *> m_cells;
    // Pages whose images are stale at their next layout.
    QSet<int> m_changed;
    QRectF m_area;
    QString m_insertTip;
    QList<VyPDFPageEditActionButtonGraphicItem *> m_insertButtons;
    QList<VyPDFPageEditActionButtonGraphicItem *> m_selectionButtons;
};

// The graphics view of the pages panel. It lays the grid out from the
// panel's width, thumbnail size and edit mode, places the cells near the
// view as it scrolls, and draws the thumbnails on its own render worker (a
// VyPDFAsyncPageRenderer): the cells in view and one screen below them go
// as one job group, which scrolling replaces (cancelling the rest). The
// images are kept by page under a memory budget, the farthest from view
// dropped first; pages loaded only for a thumbnail are released.
class VyPDFPagesView : public QGraphicsView, public VyPDFThumbnailRendererInterface
{
    Q_OBJECT

public:
    explicit VyPDFPagesView(QWidget *p_parent);
    ~VyPDFPagesView() override;

    VyPDFPagesSideMenu *panel() const { return m_panel; }
    VyPDFPagesScene *pagesScene() const { return m_scene; }

    // Rebuilds the grid; the thumbnails of p_changedPages (may be null) are
    // drawn again.
    void relayout(const QSet<int> *p_changedPages);
    void updateCurrentPageFrame();
    void ensureMainSelectedVisible();

    QImage renderThumbnail(int p_pageIndex, const QSize &p_size, int p_rotation) override;

    // The default budget of thumbnail images in bytes.
    static constexpr qint64 ImageBudget = 64ll * 1024 * 1024;
    qint64 imageBudget() const { return m_imageBudget; }
    // Sets the budget and drops what lies over it.
    void setImageBudget(qint64 p_bytes);
    qint64 imageBytes() const;
    // The pages whose thumbnail images are kept, ascending.
    QList<int> imagePages() const;
    // The pages whose thumbnails are being drawn.
    QList<int> pendingPages() const { return m_pending.keys(); }
    // Queues the thumbnails now (otherwise done from the event loop).
    void queueThumbnails();

signals:
    void sPageEditActionButtonClicked(int p_kind, int p_pageIndex);
    // A thumbnail image arrived (for tests and benchmarks).
    void sThumbnailReady(int p_pageIndex);

public slots:
    void onPagesSceneMainSelectedChanged(int p_page);

protected:
    void scrollContentsBy(int p_dx, int p_dy) override;
    void resizeEvent(QResizeEvent *p_event) override;

private:
    void onRenderJobFinished(const VyPDFAsyncPageRenderer::RenderJob &p_job);
    void ensureVisiblePage(int p_page);
    // The cells in view and one screen above and below get scene items.
    void placeItems(bool p_all);
    void keepImageBudget();
    void releaseThumbnailPages();
    VyPDFDocument *document() const;

    struct Request
    {
        QSize size;
        int rotation = 0;
    };
    struct Thumbnail
    {
        QImage image;
        QSize size;
        int rotation = 0;
    };

    VyPDFPagesSideMenu *m_panel = nullptr;
    VyPDFPagesScene *m_scene = nullptr;
    std::unique_ptr<VyPDFAsyncPageRenderer> m_renderer;
    QTimer m_queueTimer;
    // What each cell would like drawn (asked at paint) and what is queued.
    QHash<int, Request> m_pending;
    // The images drawn, by page.
    QHash<int, Thumbnail> m_images;
    qint64 m_imageBudget = ImageBudget;
    // Pages that were not loaded when their thumbnail was queued.
    QSet<int> m_loadedForThumbnail;
    // Pages drawn whose release waits until the worker is idle.
    QSet<int> m_toRelease;
};
