#pragma once

#include "VyPDFAsyncPageRenderer.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHash>
#include <QIcon>
#include <QImage>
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
    void setSelectionState(SelectionState p_state);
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

// The scene of the grid: one cell per page (the n-th cell added shows page
// n) and the edit buttons. It keeps the selection in the cells' states and
// turns clicks and keys into selection changes and edit requests.
class VyPDFPagesScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit VyPDFPagesScene(QObject *p_parent);

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    int pageCount() const { return m_pageCount; }
    void setGrid(int p_columns, int p_rows, int p_pageCount);

    const QList<VyPDFPageGraphicItem *> &cells() const { return m_cells; }
    VyPDFPageGraphicItem *cellOfPage(int p_page) const;
    const QList<VyPDFPageEditActionButtonGraphicItem *> &insertButtons() const { return m_insertButtons; }
    const QList<VyPDFPageEditActionButtonGraphicItem *> &selectionButtons() const { return m_selectionButtons; }
    // The selection button of the kind; null when there is none.
    VyPDFPageEditActionButtonGraphicItem *selectionButton(int p_kind) const;

    // Keeps the p_cells most recently added cells and p_insertButtons insert
    // buttons, the five selection buttons when wanted; deletes the rest and
    // adds what is missing (cells with p_renderer).
    void recycle(int p_cells, int p_insertButtons, bool p_selectionButtons,
                 VyPDFThumbnailRendererInterface *p_renderer);

    QList<VyPDFPageGraphicItem *> selectedPageItems() const;
    // The selected pages ascending.
    QList<int> selectedPages() const;
    VyPDFPageGraphicItem *mainSelectedItem() const;
    void clearPageSelection(bool p_silent);
    void selectPage(int p_page, bool p_silent);
    // Every page selected; the main page stays (page 0 without one).
    void selectAllPages();
    // Moves the main page to p_target; with p_extend the run of selected
    // pages around the main page reaches to it.
    void moveMainPage(int p_target, bool p_extend);

signals:
    void sMainSelectedChanged(VyPDFPageGraphicItem *p_cell);
    void sPageEditActionButtonClicked(int p_kind, int p_pageIndex);
    // The cell should be scrolled into view (margins 50).
    void sEnsureVisible(VyPDFPageGraphicItem *p_cell);

protected:
    void keyPressEvent(QKeyEvent *p_event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *p_event) override;

private:
    void makeMain(VyPDFPageGraphicItem *p_cell);
    // Rows a page step moves: as many as the view shows, at least one.
    int rowsPerPageStep() const;

    int m_columns = 0;
    int m_rows = 0;
    int m_pageCount = 0;
    QList<VyPDFPageGraphicItem *> m_cells;
    QList<VyPDFPageEditActionButtonGraphicItem *> m_insertButtons;
    QList<VyPDFPageEditActionButtonGraphicItem *> m_selectionButtons;
};

// The graphics view of the pages panel. It lays the grid out from the
// panel's width, thumbnail size and edit mode, and draws the thumbnails on
// its own render worker (a VyPDFAsyncPageRenderer): the cells in view and
// one screen below them go as one job group, which scrolling replaces
// (cancelling the rest). Images stay under a memory budget, the farthest
// from view dropped first; pages loaded only for a thumbnail are released.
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

    // The budget of thumbnail images in bytes.
    static constexpr qint64 ImageBudget = 64ll * 1024 * 1024;
    qint64 imageBytes() const;
    // The pages whose thumbnails are being drawn.
    QList<int> pendingPages() const { return m_pending.keys(); }
    // Queues the thumbnails now (otherwise done from the event loop).
    void queueThumbnails();

signals:
    void sPageEditActionButtonClicked(int p_kind, int p_pageIndex);
    // A thumbnail image arrived (for tests and benchmarks).
    void sThumbnailReady(int p_pageIndex);

public slots:
    void onPagesSceneMainSelectedChanged(VyPDFPageGraphicItem *p_cell);

protected:
    void scrollContentsBy(int p_dx, int p_dy) override;
    void resizeEvent(QResizeEvent *p_event) override;

private:
    void onRenderJobFinished(const VyPDFAsyncPageRenderer::RenderJob &p_job);
    void ensureVisibleCell(VyPDFPageGraphicItem *p_cell);
    void keepImageBudget();
    void releaseThumbnailPages();
    VyPDFDocument *document() const;

    struct Request
    {
        QSize size;
        int rotation = 0;
    };

    VyPDFPagesSideMenu *m_panel = nullptr;
    VyPDFPagesScene *m_scene = nullptr;
    std::unique_ptr<VyPDFAsyncPageRenderer> m_renderer;
    QTimer m_queueTimer;
    // What each cell would like drawn (asked at paint) and what is queued.
    QHash<int, Request> m_pending;
    // Pages that were not loaded when their thumbnail was queued.
    QSet<int> m_loadedForThumbnail;
    // Pages drawn whose release waits until the worker is idle.
    QSet<int> m_toRelease;
};
