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

const ButtonLook ButtonLooks[] = {
        {":img/sidemenu/pages/delete.svg", ":img/sidemenu/pages/delete_h.svg"},
        {":img/sidemenu/pages/move_up.svg", ":img/sidemenu/pages/move_up_h.svg"},
        {":img/sidemenu/pages/move_down.svg", ":img/sidemenu/pages/move_down_h.svg"},
        {":img/sidemenu/pages/rotate_left.svg", ":img/sidemenu/pages/rotate_left_h.svg"},
        {":img/sidemenu/pages/rotate_right.svg", ":img/sidemenu/pages/rotate_right_h.svg"},
        {":img/sidemenu/pages/insert.svg", ":img/sidemenu/pages/insert_h.svg"},
};

bool fuzzySameRect(const QRectF &p_a, const QRectF &p_b)
{
    return qFuzzyCompare(p_a.x() + 1, p_b.x() + 1) && qFuzzyCompare(p_a.y() + 1, p_b.y() + 1)
           && qFuzzyCompare(p_a.width() + 1, p_b.width() + 1) && qFuzzyCompare(p_a.height() + 1, p_b.height() + 1);
}

} // namespace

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

void VyPDFPageThumbnailGraphicItem::dropImage()
{
    m_image = QImage();
    update();
}

void VyPDFPageThumbnailGraphicItem::paint(QPainter *p_painter, const QStyleOptionGraphicsItem *p_option,
                                          QWidget *p_widget)
{
    QGraphicsRectItem::paint(p_painter, p_option, p_widget);
    const QRectF target = rect().adjusted(1, 1, -1, -1);
    if (m_image.isNull() && m_renderer && m_pageIndex >= 0)
        m_image = m_renderer->renderThumbnail(m_pageIndex, target.size().toSize(), m_rotation);
    if (!m_image.isNull())
        p_painter->drawImage(target, m_image);
}

// ---------------------------------------------------------------------------

VyPDFPageGraphicItem::VyPDFPageGraphicItem(VyPDFThumbnailRendererInterface *p_renderer)
{
    setPen(itemPen(Qt::transparent, 0));
    setBrush(Qt::transparent);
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

int VyPDFPageGraphicItem::pageIndex() const
{
    return m_thumbnail->pageIndex();
}

bool VyPDFPageGraphicItem::isFrameVisible() const
{
    return m_frame->isVisible();
}

void VyPDFPageGraphicItem::setSelectionState(SelectionState p_state)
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
    const QRectF thumb = fitRect(QRectF(QPointF(0, 0), size), p_cell.adjusted(3, 3, -3, -7 - l), 1, true);
    m_shadow->setRect(thumb.adjusted(2, 2, 2, 2));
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
    setAcceptHoverEvents(true);
    const ButtonLook &look = ButtonLooks[qBound(0, p_kind, 5)];
    m_icon = loadIcon(QLatin1String(look.icon));
    m_hoverIcon = loadIcon(QLatin1String(look.hoverIcon));
}

void VyPDFPageEditActionButtonGraphicItem::setButtonGeometry(int p_pageIndex, const QRectF &p_rect, bool p_rotatedIcon)
{
    const bool sameSize = qFuzzyCompare(rect().width() + 1, p_rect.width() + 1)
                          && qFuzzyCompare(rect().height() + 1, p_rect.height() + 1);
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
    const auto make = [this, &target](const QIcon &p_icon, QPixmap &p_pixmap) {
        if (!p_pixmap.isNull() || p_icon.isNull())
            return;
        p_pixmap = p_icon.pixmap(target.size().toSize(), QIcon::Normal, QIcon::Off);
        if (m_rotatedIcon)
            p_pixmap = p_pixmap.transformed(QTransform().rotate(-90), Qt::FastTransformation);
    };
    make(m_icon, m_pixmap);
    make(m_hoverIcon, m_hoverPixmap);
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

VyPDFPagesScene::VyPDFPagesScene(QObject *p_parent) : QGraphicsScene(p_parent)
{
    // The cells move with every relayout: a spatial index would be built
    // again each time; the grid is searched by its rows instead.
    setItemIndexMethod(QGraphicsScene::NoIndex);
}

void VyPDFPagesScene::setGrid(int p_columns, int p_rows, int p_pageCount)
{
    m_columns = p_columns;
    m_rows = p_rows;
    m_pageCount = p_pageCount;
}

VyPDFPageGraphicItem *VyPDFPagesScene::cellOfPage(int p_page) const
{
    return p_page >= 0 && p_page < m_cells.size() ? m_cells.at(p_page) : nullptr;
}

VyPDFPageEditActionButtonGraphicItem *VyPDFPagesScene::selectionButton(int p_kind) const
{
    for (VyPDFPageEditActionButtonGraphicItem *button : m_selectionButtons)
        if (button->kind() == p_kind)
            return button;
    return nullptr;
}

void VyPDFPagesScene::recycle(int p_cells, int p_insertButtons, bool p_selectionButtons,
                              VyPDFThumbnailRendererInterface *p_renderer)
{
    while (m_cells.size() > p_cells)
        delete m_cells.takeFirst();
    while (m_insertButtons.size() > p_insertButtons)
        delete m_insertButtons.takeFirst();
    if (!p_selectionButtons) {
        qDeleteAll(m_selectionButtons);
        m_selectionButtons.clear();
    }
    while (m_cells.size() < p_cells) {
        m_cells.append(new VyPDFPageGraphicItem(p_renderer));
        addItem(m_cells.last());
    }
    while (m_insertButtons.size() < p_insertButtons) {
        m_insertButtons.append(new VyPDFPageEditActionButtonGraphicItem(VyPDFPageEditAction::Insert));
        addItem(m_insertButtons.last());
    }
    if (p_selectionButtons && m_selectionButtons.isEmpty()) {
        for (int kind = VyPDFPageEditAction::Delete; kind <= VyPDFPageEditAction::RotateRight; ++kind) {
            m_selectionButtons.append(new VyPDFPageEditActionButtonGraphicItem(kind));
            addItem(m_selectionButtons.last());
        }
    }
}

QList<VyPDFPageGraphicItem *> VyPDFPagesScene::selectedPageItems() const
{
    QList<VyPDFPageGraphicItem *> result;
    for (VyPDFPageGraphicItem *cell : m_cells)
        if (cell->selectionState() != VyPDFPageGraphicItem::None)
            result.append(cell);
    return result;
}

QList<int> VyPDFPagesScene::selectedPages() const
{
    QList<int> pages;
    for (VyPDFPageGraphicItem *cell : selectedPageItems())
        if (cell->pageIndex() >= 0)
            pages.append(cell->pageIndex());
    std::sort(pages.begin(), pages.end());
    return pages;
}

VyPDFPageGraphicItem *VyPDFPagesScene::mainSelectedItem() const
{
    for (VyPDFPageGraphicItem *cell : m_cells)
        if (cell->selectionState() == VyPDFPageGraphicItem::Main)
            return cell;
    return nullptr;
}

void VyPDFPagesScene::clearPageSelection(bool p_silent)
{
    bool changed = false;
    for (VyPDFPageGraphicItem *cell : m_cells) {
        if (cell->selectionState() != VyPDFPageGraphicItem::None) {
            cell->setSelectionState(VyPDFPageGraphicItem::None);
            changed = true;
        }
    }
    if (changed && !p_silent)
        emit sMainSelectedChanged(nullptr);
}

void VyPDFPagesScene::selectPage(int p_page, bool p_silent)
{
    clearPageSelection(true);
    VyPDFPageGraphicItem *cell = cellOfPage(p_page);
    if (cell) {
        cell->setSelectionState(VyPDFPageGraphicItem::Main);
        emit sEnsureVisible(cell);
    }
    if (!p_silent)
        emit sMainSelectedChanged(cell);
}

void VyPDFPagesScene::makeMain(VyPDFPageGraphicItem *p_cell)
{
    p_cell->setSelectionState(VyPDFPageGraphicItem::Main);
    emit sEnsureVisible(p_cell);
    emit sMainSelectedChanged(p_cell);
}

void VyPDFPagesScene::selectAllPages()
{
    if (m_cells.isEmpty())
        return;
    VyPDFPageGraphicItem *main = mainSelectedItem();
    for (VyPDFPageGraphicItem *cell : m_cells)
        if (cell != main)
            cell->setSelectionState(VyPDFPageGraphicItem::Selected);
    if (!main)
        makeMain(m_cells.first());
}

void VyPDFPagesScene::moveMainPage(int p_target, bool p_extend)
{
    VyPDFPageGraphicItem *main = mainSelectedItem();
    const int c = main ? main->pageIndex() : -1;
    if (!p_extend || c < 0) {
        selectPage(main ? p_target : 0, false);
        return;
    }
    // The far end of the run of selected pages that holds the main page.
    const auto selected = [this](int p_page) {
        VyPDFPageGraphicItem *cell = cellOfPage(p_page);
        return cell && cell->selectionState() != VyPDFPageGraphicItem::None;
    };
    int anchor = c;
    if (selected(c - 1)) {
        while (selected(anchor - 1))
            --anchor;
    } else {
        while (selected(anchor + 1))
            ++anchor;
    }
    const int lo = qMin(anchor, p_target), hi = qMax(anchor, p_target);
    VyPDFPageGraphicItem *target = nullptr;
    for (VyPDFPageGraphicItem *cell : m_cells) {
        const int page = cell->pageIndex();
        cell->setSelectionState(page >= lo && page <= hi ? VyPDFPageGraphicItem::Selected : VyPDFPageGraphicItem::None);
        if (page == p_target)
            target = cell;
    }
    if (target)
        makeMain(target);
}

int VyPDFPagesScene::rowsPerPageStep() const
{
    const QList<QGraphicsView *> list = views();
    if (list.isEmpty() || m_rows <= 0 || sceneRect().height() <= 0)
        return 1;
    const qreal rowHeight = sceneRect().height() / m_rows;
    return qMax(1, int(list.first()->viewport()->height() / rowHeight));
}

void VyPDFPagesScene::keyPressEvent(QKeyEvent *p_event)
{
    QGraphicsScene::keyPressEvent(p_event);
    if (p_event->isAccepted() && focusItem())
        return;
    const int e = m_pageCount, j = qMax(1, m_columns);
    if (p_event->matches(QKeySequence::SelectAll)) {
        selectAllPages();
        p_event->accept();
        return;
    }
    if (p_event->key() == Qt::Key_Delete && !p_event->isAutoRepeat()) {
        VyPDFPageGraphicItem *main = mainSelectedItem();
        if (main && main->pageIndex() >= 0)
            emit sPageEditActionButtonClicked(VyPDFPageEditAction::Delete, main->pageIndex());
        p_event->accept();
        return;
    }
    if (e <= 0) {
        p_event->ignore();
        return;
    }
    VyPDFPageGraphicItem *main = mainSelectedItem();
    const int c = main ? main->pageIndex() : 0;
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
    item = item->topLevelItem();
    if (auto *button = dynamic_cast<VyPDFPageEditActionButtonGraphicItem *>(item)) {
        emit sPageEditActionButtonClicked(button->kind(), button->pageIndex());
        return;
    }
    auto *cell = dynamic_cast<VyPDFPageGraphicItem *>(item);
    if (!cell)
        return;
    VyPDFPageGraphicItem *main = mainSelectedItem();
    if (p_event->modifiers() & Qt::ControlModifier) {
        for (VyPDFPageGraphicItem *c : selectedPageItems())
            c->setSelectionState(VyPDFPageGraphicItem::Selected);
    } else if ((p_event->modifiers() & Qt::ShiftModifier) && main) {
        const int lo = qMin(main->pageIndex(), cell->pageIndex());
        const int hi = qMax(main->pageIndex(), cell->pageIndex());
        for (VyPDFPageGraphicItem *c : m_cells)
            c->setSelectionState(c->pageIndex() >= lo && c->pageIndex() <= hi ? VyPDFPageGraphicItem::Selected
                                                                              : VyPDFPageGraphicItem::None);
    } else {
        clearPageSelection(true);
    }
    makeMain(cell);
    p_event->accept();
}

// ---------------------------------------------------------------------------

VyPDFPagesView::VyPDFPagesView(QWidget *p_parent)
    : QGraphicsView(p_parent), m_panel(dynamic_cast<VyPDFPagesSideMenu *>(p_parent))
{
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

void VyPDFPagesView::relayout(const QSet<int> *p_changedPages)
{
    VyPDFDocument *doc = document();
    if (!doc)
        return;
    const VyPDFEngineLocker locker;
    VyPDFDocumentView *view = m_panel->pdfDocumentView();
    if (!m_scene) {
        m_scene = new VyPDFPagesScene(this);
        connect(m_scene, &VyPDFPagesScene::sMainSelectedChanged, this,
                &VyPDFPagesView::onPagesSceneMainSelectedChanged);
        connect(m_scene, &VyPDFPagesScene::sPageEditActionButtonClicked, this,
                &VyPDFPagesView::sPageEditActionButtonClicked);
        connect(m_scene, &VyPDFPagesScene::sEnsureVisible, this, &VyPDFPagesView::ensureVisibleCell);
        setScene(m_scene);
    }
    const bool edit = m_panel->isEditMode();
    VyPDFPageGraphicItem *mainCell = m_scene->mainSelectedItem();
    const int m = mainCell ? mainCell->pageIndex() : -1;
    const VyPDFPageGeometryCache &geometries = doc->pageGeometries();
    const int e = doc->pageCount();
    const int f = vyPagesCellSide(m_panel->thumbnailSizeIndex());
    const int h = f;
    const int g = f < 60 ? 14 : 22;
    const int ib = h < 60 ? 14 : 22;

    const int a = m_panel->width() - 16;
    int j = a / f;
    if (j < 2)
        j = 1;
    if (edit && j > 1)
        while (j > 1 && a < j * f + (j + 1) * Gap)
            --j;
    const int k = e > 0 ? (e + j - 1) / j : 0;

    qreal w = j * f, ht = k * h;
    if (edit && j > 1)
        w += (j + 1) * Gap;
    if (edit && mainCell && j == 1)
        w += 2 * g;
    if (edit && j == 1)
        ht += (k + 1) * Gap;
    if (edit && mainCell && j > 1)
        ht += 2 * ib;
    m_scene->setSceneRect(0, 0, w, ht);
    m_scene->setGrid(j, k, e);

    int n = 0;
    if (edit && k > 0)
        n = j > 1 ? (j + 1) * (k - 1) + (e - (k - 1) * j) + 1 : k + 1;
    const bool selectionButtons = edit && mainCell;
    const int mainRow = m >= 0 ? m / j : -1;
    m_scene->recycle(e, n, selectionButtons, this);

    // Tooltips.
    const auto tip = [](const QString &p_title, const QString &p_text) {
        return makeTooltipTable(p_title, QKeySequence(), p_text);
    };
    if (selectionButtons) {
        QString rotationLine;
        if (QSharedPointer<VyPDFPage> page = doc->page(m, true).toStrongRef())
            rotationLine = QStringLiteral("\n\n")
                           + VyPDFPagesSideMenu::tr("Actual page rotation: %1° clockwise").arg(page->rotation() * 90);
        const auto set = [this](int p_kind, const QString &p_tip) {
            if (VyPDFPageEditActionButtonGraphicItem *b = m_scene->selectionButton(p_kind))
                b->setToolTip(p_tip);
        };
        set(VyPDFPageEditAction::Delete, tip(VyPDFPagesSideMenu::tr("Delete page(s)"),
                                             VyPDFPagesSideMenu::tr("Delete one or multiple selected pages.")));
        set(VyPDFPageEditAction::MoveLower,
            tip(j == 1 ? VyPDFPagesSideMenu::tr("Move up") : VyPDFPagesSideMenu::tr("Move left"),
                VyPDFPagesSideMenu::tr("Moves the selected page from the current page number one number lower.")));
        set(VyPDFPageEditAction::MoveHigher,
            tip(j == 1 ? VyPDFPagesSideMenu::tr("Move down") : VyPDFPagesSideMenu::tr("Move right"),
                VyPDFPagesSideMenu::tr("Moves the selected page from the current page number one number higher.")));
        set(VyPDFPageEditAction::RotateLeft,
            tip(VyPDFPagesSideMenu::tr("Rotate left"),
                VyPDFPagesSideMenu::tr("Rotate the selected page 90° counterclockwise.") + rotationLine));
        set(VyPDFPageEditAction::RotateRight,
            tip(VyPDFPagesSideMenu::tr("Rotate right"),
                VyPDFPagesSideMenu::tr("Rotate the selected page 90° clockwise.") + rotationLine));
    }
    const QString insertTip =
            tip(VyPDFPagesSideMenu::tr("New page"),
                VyPDFPagesSideMenu::tr("Create one or multiple new pages at this position in the document."));
    for (VyPDFPageEditActionButtonGraphicItem *b : m_scene->insertButtons())
        b->setToolTip(insertTip);

    VyPDFDocumentSingleView *single = view->currentSingleView();
    const int c = single ? single->actualPageNr() : -1;
    const int r = single ? single->rotation() : 0;

    int insert = 0;
    const auto placeInsert = [this, &insert](int p_page, const QRectF &p_rect) {
        if (insert < m_scene->insertButtons().size())
            m_scene->insertButtons().at(insert++)->setButtonGeometry(p_page, p_rect, false);
    };
    for (int i = 0; i < k; ++i) {
        for (int col = 0; col < j; ++col) {
            const int page = i * j + col;
            if (page >= e)
                break;
            QRectF cell;
            qreal v = 0;
            if (!edit) {
                cell = QRectF(col * f, i * h, f, h);
            } else if (j > 1) {
                if (mainRow >= 0)
                    v = i == mainRow ? ib : (i > mainRow ? 2 * ib : 0);
                cell = QRectF((col + 1) * Gap + col * f, i * h + v, f, h);
            } else {
                const qreal u = mainCell ? g : 0;
                cell = QRectF(u, (i + 1) * Gap + i * h, f, h);
            }
            m_scene->cells().at(page)->layoutPage(geometries.page(page).size, page, page == c, cell, r,
                                                  p_changedPages && p_changedPages->contains(page));
            if (!edit)
                continue;
            QRectF button;
            if (j > 1)
                button = QRectF(col * (f + Gap), i * h + h / 2.0 - 11 + v, Gap, Gap);
            else
                button = QRectF(f / 2.0 - 11 + (mainCell ? g : 0), i * (h + Gap), Gap, Gap);
            placeInsert(page, button);
            const bool rowEnd = j > 1 ? col == j - 1 : i == k - 1;
            if (rowEnd || page == e - 1)
                placeInsert(page + 1, j > 1 ? button.translated(f + Gap, 0) : button.translated(0, h + Gap));
        }
    }

    if (selectionButtons) {
        const QRectF q = mainCell->rect();
        const auto place = [this, g, ib](int p_kind, qreal p_x, qreal p_y, bool p_rotated, int p_page) {
            if (VyPDFPageEditActionButtonGraphicItem *b = m_scene->selectionButton(p_kind))
                b->setButtonGeometry(p_page, QRectF(p_x, p_y, g, ib), p_rotated);
        };
        if (j > 1) {
            place(VyPDFPageEditAction::Delete, q.right() - g, q.top() - ib, false, m);
            place(VyPDFPageEditAction::MoveLower, q.left(), q.bottom(), true, m);
            place(VyPDFPageEditAction::MoveHigher, q.right() - g, q.bottom(), true, m);
            place(VyPDFPageEditAction::RotateLeft, q.left(), q.top() - ib, false, m);
            place(VyPDFPageEditAction::RotateRight, q.left() + g, q.top() - ib, false, m);
        } else {
            place(VyPDFPageEditAction::Delete, q.right(), q.top(), false, m);
            place(VyPDFPageEditAction::MoveLower, q.left() - g, q.top(), false, m);
            place(VyPDFPageEditAction::MoveHigher, q.left() - g, q.bottom() - ib, false, m);
            place(VyPDFPageEditAction::RotateLeft, q.right(), q.bottom() - 2 * ib, false, m);
            place(VyPDFPageEditAction::RotateRight, q.right(), q.bottom() - ib, false, m);
        }
    }
    // Images of pages that moved away or changed are asked for again.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        VyPDFPageGraphicItem *cell = m_scene->cellOfPage(it.key());
        if (!cell || !cell->thumbnail()->image().isNull() || cell->thumbnail()->rotation() != it->rotation)
            it = m_pending.erase(it);
        else
            ++it;
    }
    viewport()->update();
    m_queueTimer.start();
}

void VyPDFPagesView::updateCurrentPageFrame()
{
    if (!m_scene || !m_panel || !m_panel->pdfDocumentView())
        return;
    VyPDFDocumentSingleView *single = m_panel->pdfDocumentView()->currentSingleView();
    const int c = single ? single->actualPageNr() : -1;
    // The frame alone changes: the cells keep their geometry.
    const VyPDFEngineLocker locker;
    VyPDFDocument *doc = document();
    if (!doc)
        return;
    const VyPDFPageGeometryCache &geometries = doc->pageGeometries();
    for (VyPDFPageGraphicItem *cell : m_scene->cells()) {
        if (cell->isFrameVisible() != (cell->pageIndex() == c))
            cell->layoutPage(geometries.page(cell->pageIndex()).size, cell->pageIndex(), cell->pageIndex() == c,
                             cell->rect(), cell->thumbnail()->rotation(), false);
        cell->update();
    }
}

void VyPDFPagesView::ensureVisibleCell(VyPDFPageGraphicItem *p_cell)
{
    if (p_cell)
        ensureVisible(p_cell, 50, 50);
}

void VyPDFPagesView::ensureMainSelectedVisible()
{
    if (m_scene)
        ensureVisibleCell(m_scene->mainSelectedItem());
}

void VyPDFPagesView::onPagesSceneMainSelectedChanged(VyPDFPageGraphicItem *p_cell)
{
    VyPDFDocumentView *view = m_panel ? m_panel->pdfDocumentView() : nullptr;
    if (!view)
        return;
    VyPDFDocumentSingleView *single = view->currentSingleView();
    const int p = p_cell ? p_cell->pageIndex() : -1;
    if (p >= 0 && single)
        single->gotoPage(2, p, p != single->actualPageNr(), true, true);
    if (m_panel->isEditMode())
        relayout(nullptr);
    m_panel->updatePrintActionEnabled();
}

QImage VyPDFPagesView::renderThumbnail(int p_pageIndex, const QSize &p_size, int p_rotation)
{
    if (p_pageIndex < 0 || !document() || p_size.isEmpty())
        return QImage();
    const auto it = m_pending.constFind(p_pageIndex);
    if (it == m_pending.constEnd() || it->size != p_size || it->rotation != p_rotation)
        m_queueTimer.start();
    return QImage();
}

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
    const VyPDFPageGeometryCache &geometries = doc->pageGeometries();
    QHash<int, Request> requests;
    QList<VyPDFAsyncPageRenderer::RenderJob *> jobs;
    // The cells lie in page order from top to bottom: only those from the
    // first one reaching into the wanted area on are looked at.
    const QList<VyPDFPageGraphicItem *> &cells = m_scene->cells();
    const auto first =
            std::lower_bound(cells.begin(), cells.end(), wanted.top(),
                             [](VyPDFPageGraphicItem *p_cell, qreal p_top) { return p_cell->rect().bottom() < p_top; });
    for (auto it = first; it != cells.end() && (*it)->rect().top() <= wanted.bottom(); ++it) {
        VyPDFPageGraphicItem *cell = *it;
        VyPDFPageThumbnailGraphicItem *thumb = cell->thumbnail();
        const int page = thumb->pageIndex();
        if (page < 0 || !thumb->image().isNull() || !thumb->sceneBoundingRect().intersects(wanted))
            continue;
        const QSizeF target = thumb->rect().adjusted(1, 1, -1, -1).size();
        QSizeF pageSize = geometries.page(page).size;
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
        if (!doc->isPageLoaded(page))
            m_loadedForThumbnail.insert(page);
    }
    // The same set again (a repaint without scrolling): nothing new.
    bool same = requests.size() == m_pending.size();
    for (auto it = requests.constBegin(); same && it != requests.constEnd(); ++it) {
        const auto old = m_pending.constFind(it.key());
        same = old != m_pending.constEnd() && old->size == it->size && old->rotation == it->rotation;
    }
    if (!same) {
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
        if (m_pending.isEmpty())
            releaseThumbnailPages();
    }
    qDeleteAll(jobs);
}

void VyPDFPagesView::onRenderJobFinished(const VyPDFAsyncPageRenderer::RenderJob &p_job)
{
    const auto it = m_pending.find(p_job.pageNr);
    if (it == m_pending.end() || it->rotation != p_job.rotation)
        return;
    const Request request = *it;
    m_pending.erase(it);
    VyPDFPageGraphicItem *cell = m_scene ? m_scene->cellOfPage(p_job.pageNr) : nullptr;
    if (m_loadedForThumbnail.remove(p_job.pageNr))
        m_toRelease.insert(p_job.pageNr);
    if (m_pending.isEmpty())
        releaseThumbnailPages();
    if (!cell || p_job.image.isNull() || cell->thumbnail()->pageIndex() != p_job.pageNr
        || cell->thumbnail()->rotation() != request.rotation
        || cell->thumbnail()->rect().adjusted(1, 1, -1, -1).size().toSize() != request.size)
        return;
    QImage image = p_job.image;
    image.setDevicePixelRatio(devicePixelRatioF());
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

void VyPDFPagesView::keepImageBudget()
{
    if (!m_scene || imageBytes() <= ImageBudget)
        return;
    const QPointF centre = mapToScene(viewport()->rect().center());
    QList<VyPDFPageThumbnailGraphicItem *> withImages;
    for (VyPDFPageGraphicItem *cell : m_scene->cells())
        if (!cell->thumbnail()->image().isNull())
            withImages.append(cell->thumbnail());
    const auto distance = [&centre](VyPDFPageThumbnailGraphicItem *p_item) {
        const QPointF d = p_item->sceneBoundingRect().center() - centre;
        return d.x() * d.x() + d.y() * d.y();
    };
    std::sort(withImages.begin(), withImages.end(),
              [&distance](VyPDFPageThumbnailGraphicItem *a, VyPDFPageThumbnailGraphicItem *b) {
                  return distance(a) > distance(b);
              });
    qint64 bytes = imageBytes();
    for (VyPDFPageThumbnailGraphicItem *item : withImages) {
        if (bytes <= ImageBudget)
            break;
        bytes -= item->image().sizeInBytes();
        item->dropImage();
    }
}

qint64 VyPDFPagesView::imageBytes() const
{
    qint64 bytes = 0;
    if (m_scene)
        for (VyPDFPageGraphicItem *cell : m_scene->cells())
            bytes += cell->thumbnail()->image().sizeInBytes();
    return bytes;
}

void VyPDFPagesView::scrollContentsBy(int p_dx, int p_dy)
{
    QGraphicsView::scrollContentsBy(p_dx, p_dy);
    m_queueTimer.start();
}

void VyPDFPagesView::resizeEvent(QResizeEvent *p_event)
{
    QGraphicsView::resizeEvent(p_event);
    m_queueTimer.start();
}
