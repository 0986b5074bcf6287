/*
 * Drives one view of a PDF document: it turns wheel, key and slider input into scroll positions
 * and page changes, offers input events to the document view's interaction, and paints marks and
 * frames over the pages. Movement goes through scrollTo(), which bounds the target, stores it and
 * announces the change, while page changes go through setActualPageNr(). Several callers then run
 * applyZoomConstraint() if the page changed and updateActualPageFromCenter() to bring the page
 * number back in line with what is on screen. The page layout, the scroll position and the actual
 * page number are the state these methods share.
 */
#include "VyPDFDocumentSingleView.h"

#include "VyCommandId.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewCommands.h"
#include "VyPDFViewEnv.h"
#include "VyPDFViewRenderer.h"

#include "VyAction.h"
#include "VyCommandAction.h"
#include "VyHelpers.h"
#include "VyCommandRegistry.h"
#include "VyPDFDocument.h"
#include "VyPDFPage.h"

#include <QAction>
#include <QToolBar>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

// Compares relative to the smaller magnitude, so the tolerance grows with the coordinate: near
// 1000 a difference must exceed 1e-9 to count. If either value is zero a relative test has no
// scale, and an absolute 1e-12 is used.
bool coordinateChanged(double a, double b)
{
    if (a != 0.0 && b != 0.0)
        return std::abs(a - b) * 1e12 > std::min(std::abs(a), std::abs(b));
    return std::abs(a - b) > 1e-12;
}

// Rounds both values to hundredths before comparing: 10.001 and 10.004 are equal, while 10.004 and
// 10.006 fall on different sides of a rounding step and are not.
bool equalAtTwoDecimals(double a, double b)
{
    return std::round(a * 100.0) == std::round(b * 100.0);
}

int pageGap()
{
    return vySettingInt(QStringLiteral("view/page_gap"));
}

} // namespace

VyPDFDocumentSingleView::VyPDFDocumentSingleView(QWidget *parent, VyPDFDocumentView *documentView,
                                                 VyCommandManager *parentManager)
    : VyPDFDocumentSingleViewBase(parent, documentView), m_commandManager(parentManager)
{
    m_commandManager.setActive(true);

    // The view mode and zoom are set before the commands are registered, because
    // registerCommands() copies both into the commands' checked states.
    setViewModeValue(vySettingInt(QStringLiteral("view/default_view_mode")));
    const int defaultZoom = vySettingInt(QStringLiteral("view/default_zoom"));
    // A setting of 0 means a fixed zoom of 1.0 with no constraint. 1 to 3 store just the
    // constraint and leave the zoom factor as it is here; other values change neither.
    if (defaultZoom == 0) {
        setZoom(1.0);
        m_zoomConstraint = 0;
    } else if (defaultZoom >= 1 && defaultZoom <= 3) {
        m_zoomConstraint = defaultZoom;
    }

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::WheelFocus);
    setMinimumSize(50, 50);
    // Without tracking, Qt delivers moves only while a button is held, and the interaction would
    // not see plain hovering.
    setMouseTracking(true);
    // With this policy Qt emits customContextMenuRequested instead of calling contextMenuEvent().
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &VyPDFDocumentSingleView::onCustomContextMenuRequested);

    buildTextSelectToolbar();

    setHistoryClock(Clock());
    m_historyTimer.setInterval(HistoryStillMs);
    // Each start() in viewChanged() restarts the single shot, so it fires once the view has been
    // still for HistoryStillMs, not once per scroll step.
    m_historyTimer.setSingleShot(true);
    connect(&m_historyTimer, &QTimer::timeout, this, &VyPDFDocumentSingleView::onViewHistoryAddTimerTimeout);

    registerCommands();
    addHistoryEntry();
}

VyPDFDocumentSingleView::~VyPDFDocumentSingleView() = default;

void VyPDFDocumentSingleView::registerCommands()
{
    // Every view command class that exists joins in table order; the others
    // are simply not found until they are built.
    vyRegisterViewCommandClasses();
    VyCommandRegistry::registerCommands(VyCommandScope::View, &m_commandManager, this);
    // The commands must be registered first, as these calls set the enabled, checked and data
    // state on them.
    updateViewModeCommands();
    updateJumpCommands();
    updateScaleCommands();
    updateConstraintCommands();
    updateHistoryCommands();
}

// Builds the floating toolbar once, hidden, with the buttons whose bits are set. The setting is
// read here, so changing it later does not alter a toolbar that already exists.
void VyPDFDocumentSingleView::buildTextSelectToolbar()
{
    // bit: the button's bit in "view/text_select_toolbar/buttons", as the
    // settings dialog lists them (bit 2 strike out, bit 3 zig-zag underline).
    struct Button
    {
        int bit;
        // Offsets from the base id do not follow the bit order: strike out has bit 4 and offset 3,
        // zig-zag underline bit 8 and offset 2. Neither can be computed from the other.
        int id;
        const char *icon;
        // QT_TR_NOOP only marks the literal for translation; the tr() calls in the loop below look
        // it up when the toolbar is built.
        const char *text;
        const char *description;
    };
    static const Button buttons[] = {
            {1, VyCommandId::TextSelectToolbar + 0, ":img/menu/comment_text_highlight.svg", QT_TR_NOOP("Highlight"),
             QT_TR_NOOP("Highlight the selected text.")},
            {2, VyCommandId::TextSelectToolbar + 1, ":img/menu/comment_text_underline.svg", QT_TR_NOOP("Underline"),
             QT_TR_NOOP("Underline the selected text.")},
            {4, VyCommandId::TextSelectToolbar + 3, ":img/menu/comment_text_strike_out.svg", QT_TR_NOOP("Strike out"),
             QT_TR_NOOP("Strike out the selected text.")},
            {8, VyCommandId::TextSelectToolbar + 2, ":img/menu/comment_text_squiggly.svg",
             QT_TR_NOOP("Zig-zag underline"), QT_TR_NOOP("Zig-zag underline the selected text.")},
            {16, VyCommandId::TextSelectToolbar + 4, ":img/menu/comment_text_link.svg", QT_TR_NOOP("Create text link"),
             QT_TR_NOOP("Create a link at the selected text.")},
            {32, VyCommandId::TextSelectToolbar + 5, ":img/menu/blackening_text.svg", QT_TR_NOOP("Blacken text"),
             QT_TR_NOOP("Blacken the selected text. Text contents get permanently removed.")},
            {64, VyCommandId::TextSelectToolbar + 6, ":img/menu/edit_text_reconstruct.svg", QT_TR_NOOP("Reconstruct"),
             QT_TR_NOOP("Reconstruct an editable text area of the selected text.")},
            {128, VyCommandId::TextSelectToolbar + 7, ":img/misc/copy.svg", QT_TR_NOOP("Copy text"),
             QT_TR_NOOP("Copy selected text to the clipboard.")},
            {256, VyCommandId::TextSelectToolbar + 8, ":img/menu/start_create_bookmark.svg", QT_TR_NOOP("Add bookmark"),
             QT_TR_NOOP("Create a new bookmark at the position of selected text.")},
    };
    m_textSelectToolbar = new QToolBar(this);
    m_textSelectToolbar->setStyleSheet(QStringLiteral(".QToolBar {background: white; border: 1px solid gray; }"));
    m_textSelectToolbar->setIconSize(QSize(24, 24));
    m_textSelectToolbar->hide();
    const int selected = vySettingInt(QStringLiteral("view/text_select_toolbar/buttons"));
    for (const Button &b : buttons) {
        // A stored value of 5 (1 + 4) gives highlight and strike out; the rest are skipped and no
        // action is created for them.
        if (!(selected & b.bit))
            continue;
        VyCommandAction *action =
                m_commandManager.createAction(b.id, loadIcon(QString::fromLatin1(b.icon)), tr(b.text), false);
        action->setWhatsThis(tr(b.description));
        setActionTooltip(action, QString());
        // Makes the toolbar the QObject parent, so the actions are destroyed together with it.
        action->setParent(m_textSelectToolbar);
        m_textSelectToolbar->addAction(action);
    }
    // The toolbar sits in no layout, so it has to size itself; updateTextSelectToolbar() relies on
    // this width and height to place it.
    m_textSelectToolbar->adjustSize();
}

// Records a wish rather than showing the toolbar outright: it stays hidden until the setting
// allows it and the anchor's page is visible.
void VyPDFDocumentSingleView::setTextSelectToolbarShown(bool shown)
{
    m_toolbarWanted = shown;
    updateTextSelectToolbar();
}

// The anchor is kept in PDF user space, not in pixels, so it can be mapped again after every
// scroll or zoom and the toolbar stays with its text.
void VyPDFDocumentSingleView::setTextSelectToolbarAnchor(int page, const QPointF &pdfUserPoint)
{
    m_toolbarPage = page;
    m_toolbarAnchor = pdfUserPoint;
    updateTextSelectToolbar();
}

// Shows, hides and places the toolbar from the stored wish and anchor. It also runs from
// viewChanged(), which is what makes the toolbar follow the view and vanish when its page leaves
// the visible ones.
void VyPDFDocumentSingleView::updateTextSelectToolbar()
{
    if (!m_textSelectToolbar)
        return;
    const bool show = vySettingBool(QStringLiteral("view/text_select_toolbar/enabled")) && m_toolbarWanted
                      && m_toolbarPage >= 0 && visiblePages().contains(m_toolbarPage);
    if (!show) {
        m_textSelectToolbar->hide();
        return;
    }
    if (m_textSelectToolbar->isHidden())
        m_textSelectToolbar->show();
    // A local copy is passed by address, so the stored page cannot be altered through the pointer.
    int page = m_toolbarPage;
    const QPointF a = mapPoint(m_toolbarAnchor, PdfUserSpace, WidgetPx, &page);
    const double tw = m_textSelectToolbar->width(), th = m_textSelectToolbar->height();
    // Holds the toolbar inside the view. In a view 800 wide, a toolbar 240 wide anchored at x 700
    // moves to 560. If the toolbar is wider than the view, the outer max keeps its left edge at 0.
    const double x = std::max(0.0, std::min(a.x(), width() - tw));
    // The toolbar's bottom edge sits on the anchor. An anchor at y 20 with a toolbar 32 high would
    // give -12, which becomes 0, so near the top the toolbar reaches below the anchor.
    const double y = std::max(0.0, std::min(a.y() - th, height() - th));
    m_textSelectToolbar->move(int(x), int(y));
}

// Relies on the command ids of modes 0 to 5 being consecutive from SwitchViewMode.
void VyPDFDocumentSingleView::updateViewModeCommands()
{
    for (int mode = 0; mode <= 5; ++mode)
        m_commandManager.setCommandChecked(VyCommandId::SwitchViewMode + mode, mode == viewMode());
}

// Page numbers are zero-based, in the command data too. With no pages and page 0, both 0 > 0 and 0
// < -1 are false, so all four jump commands are disabled.
void VyPDFDocumentSingleView::updateJumpCommands()
{
    const int count = pageLayout().pageCount;
    const int page = actualPageNr();
    m_commandManager.setCommandEnabled(VyCommandId::JumpToFirstPage, page > 0);
    m_commandManager.setCommandEnabled(VyCommandId::JumpToPreviousPage, page > 0);
    m_commandManager.setCommandEnabled(VyCommandId::JumpToNextPage, page < count - 1);
    m_commandManager.setCommandEnabled(VyCommandId::JumpToLastPage, page < count - 1);
    QVariantHash data;
    data.insert(QStringLiteral("page_nr"), page);
    data.insert(QStringLiteral("page_count"), count);
    m_commandManager.setCommandCustomData(VyCommandId::JumpToPageNr, data);
}

// The limits disable a zoom command once 0.01 or 80 is reached. Actual size is an exact comparison
// with 1.0, so 1.001 leaves it unchecked.
void VyPDFDocumentSingleView::updateScaleCommands()
{
    m_commandManager.setCommandEnabled(VyCommandId::ZoomOut, zoom() > 0.01);
    m_commandManager.setCommandEnabled(VyCommandId::ZoomIn, zoom() < 80);
    m_commandManager.setCommandCustomDataValue(VyCommandId::ScaleViewTo, QStringLiteral("scale"), zoom());
    m_commandManager.setCommandChecked(VyCommandId::ScaleViewActualSize, zoom() == 1.0);
}

// Constraint c belongs to the command id ConstrainView + c. A constraint of 0 matches none of
// them, so all three are unchecked.
void VyPDFDocumentSingleView::updateConstraintCommands()
{
    for (int c = 1; c <= 3; ++c)
        m_commandManager.setCommandChecked(VyCommandId::ConstrainView + c, m_zoomConstraint == c);
}

// Repaints because the frame drawn in paintOverlays() depends on which view is active.
void VyPDFDocumentSingleView::setActive(bool active)
{
    m_commandManager.setActive(active);
    requestRepaint(false, false, nullptr);
}

void VyPDFDocumentSingleView::setSplitPreview(const VyPDFSplitPreview &preview)
{
    m_splitPreview = preview;
    requestRepaint(false, false, nullptr);
}

void VyPDFDocumentSingleView::invalidateLayout()
{
    markLayoutDirty();
    // A new layout may have another page count, on which the jump commands depend.
    updateJumpCommands();
}

// --- scrolling and paging -------------------------------------------------

QRectF VyPDFDocumentSingleView::rowRectWithGap(int page)
{
    // The page must be a valid index into the layout, as it is not checked here. Content at (10,
    // 10) sized 600 x 800 with a gap of 10 gives (0, 0) sized 620 x 820, so scrolling to an edge
    // of the row still shows the gap.
    const VyPDFPageLayout &layout = pageLayout();
    const double gap = pageGap();
    const int row = layout.pageSlots[page].row;
    return layout.rows[row].contentRect.adjusted(-gap, -gap, gap, gap);
}

// Returns the page in the first occupied cell, since cells may be empty. The result is -1 for a
// row outside the layout or one with no page, and callers then fall back to the neighbouring page
// number.
int VyPDFDocumentSingleView::firstPageOfRow(int row)
{
    const VyPDFPageLayout &layout = pageLayout();
    if (row < 0 || row >= layout.rowCount)
        return -1;
    for (int c = 0; c < layout.columnCount; ++c)
        if (const VyPDFPageLayoutSlot *s = layout.cell(row, c))
            return s->pageIndex;
    return -1;
}

// Bounds the page to the document, so callers may pass actual - 1 or actual + 1 unchecked: with 10
// pages, 10 becomes 9, and an empty document gives 0. It does not scroll; callers that want the
// page in view must do that afterwards.
void VyPDFDocumentSingleView::setActualPageNr(int page)
{
    const int count = pageLayout().pageCount;
    const int clamped = count > 0 ? qBound(0, page, count - 1) : 0;
    const int previous = actualPageNr();
    setActualPageValue(clamped);
    if (clamped != previous) {
        notifyViewChanged(ActualPageChanged, previous, clamped);
        requestRepaint(false, false, nullptr);
        // The next search starts on the page the user went to.
        if (VyPDFDocument *document = pdfDocument()) {
            document->resetDocumentTextSearch();
            document->resetAnnotationTextSearch();
        }
    }
    // Runs even if the page stayed the same, because the page count may have changed.
    updateJumpCommands();
}

// Moves to the target as far as the bounds allow. Continuous modes are bounded by the whole
// layout, the others by the row of the first visible page. The optional flags tell scrollBy() that
// the row's edge blocked the move and a page lies beyond; in continuous modes they stay false.
void VyPDFDocumentSingleView::scrollTo(const QPointF &target, bool *atTop, bool *atBottom)
{
    if (atTop)
        *atTop = false;
    if (atBottom)
        *atBottom = false;
    const QPointF old = scrollPosition();
    const VyPDFPageLayout &layout = pageLayout();
    const double vw = viewportSize().width(), vh = viewportSize().height();
    const double maxX = std::max(layout.size.width() - vw, 0.0);
    const double maxY = std::max(layout.size.height() - vh, 0.0);
    double x = old.x(), y = old.y();
    if (isContinuousViewMode()) {
        x = qBound(0.0, target.x(), maxX);
        y = qBound(0.0, target.y(), maxY);
    } else {
        const QList<int> &pages = visiblePages();
        if (pages.isEmpty())
            return;
        const QRectF r = rowRectWithGap(pages.first());
        // If the row is narrower than the viewport, its left edge wins: for a row from 0 to 620
        // and a viewport of 800, a target of 50 is first cut to -180 and then raised to 0.
        x = qBound(0.0, std::max(r.left(), std::min(target.x(), r.right() - vw)), maxX);
        y = qBound(0.0, std::max(r.top(), std::min(target.y(), r.bottom() - vh)), maxY);
        const int count = layout.pageCount;
        // An edge counts only if the bounded position did not move, so a step that just reaches
        // the edge turns no page. With a row 1200 high and a viewport of 800, a step of 75 from
        // 350 stops at 400; the next step stays at 400 and sets the flag.
        const bool stuck = equalAtTwoDecimals(y, old.y());
        const bool tall = r.height() > vh;
        if (atTop)
            *atTop = stuck && target.y() < old.y() && actualPageNr() > 0 && (!tall || equalAtTwoDecimals(y, r.top()));
        if (atBottom)
            *atBottom = stuck && target.y() > old.y() && actualPageNr() < count - 1
                        && (!tall || equalAtTwoDecimals(y, r.bottom() - vh));
    }
    // Reports and repaints only for a real move, so callers may pass the current position just to
    // have it bounded again.
    if (coordinateChanged(x, old.x()) || coordinateChanged(y, old.y())) {
        setScrollPositionValue(QPointF(x, y));
        notifyViewChanged(ViewScrolled);
        requestRepaint(false, false, nullptr);
    }
}

// Scrolls by the delta and, if allowed, turns the page when the move was blocked at the row's
// edge. View modes 0 and 1 step by one page, higher modes to the first page of the adjoining row.
void VyPDFDocumentSingleView::scrollBy(const QPointF &delta, bool mayTurnPage)
{
    bool atTop = false, atBottom = false;
    scrollTo(scrollPosition() + delta, &atTop, &atBottom);
    if (!mayTurnPage || (!atTop && !atBottom))
        return;
    const int actual = actualPageNr();
    int page;
    if (viewMode() <= 1) {
        page = atTop ? actual - 1 : actual + 1;
    } else {
        const int row = pageLayout().pageSlots[actual].row;
        const int first = firstPageOfRow(atTop ? row - 1 : row + 1);
        page = first >= 0 ? first : (atTop ? actual - 1 : actual + 1);
    }
    setActualPageNr(page);
    // Bounds the old position to the new row. Once that row is the visible one, moving down ends
    // at its top and moving up at its bottom, so reading continues without a jump.
    scrollTo(scrollPosition());
    if (actualPageNr() != actual)
        applyZoomConstraint(true);
}

// Chooses the target by how: 0 first, 1 previous, 3 next, 4 last, 5 and 6 the previous and next
// row in view modes above 1; otherwise the given page. alignTop takes precedence over
// keepPosition, which merely bounds the current position again. The zoom constraint is reapplied
// only if the page really changed.
void VyPDFDocumentSingleView::gotoPage(int how, int page, bool alignTop, bool keepPosition, bool applyConstraint)
{
    const int actual = actualPageNr();
    const VyPDFPageLayout &layout = pageLayout();
    int target = page;
    switch (how) {
    case 0:
        target = 0;
        break;
    case 1:
        target = actual - 1;
        break;
    case 2:
        target = page;
        break;
    case 3:
        target = actual + 1;
        break;
    case 4:
        target = layout.pageCount - 1;
        break;
    case 5:
    case 6: {
        target = how == 5 ? actual - 1 : actual + 1;
        if (viewMode() > 1 && actual >= 0 && actual < layout.pageSlots.size()) {
            // With two full columns, page 3 is in row 1, so how 6 goes to page 4, the first of row
            // 2. Without a row in that direction, the target stays the neighbouring page and
            // setActualPageNr() bounds it.
            const int first = firstPageOfRow(layout.pageSlots[actual].row + (how == 5 ? -1 : 1));
            if (first >= 0)
                target = first;
        }
        break;
    }
    default:
        target = page;
        break;
    }
    setActualPageNr(target);
    const int now = actualPageNr();
    if (alignTop) {
        // An empty document has page 0 but no slots, so the index must be checked before use.
        if (now >= 0 && now < pageLayout().pageSlots.size()) {
            const double gap = pageGap();
            scrollTo(pageLayout().pageSlots[now].rect.topLeft() - QPointF(gap, gap));
        }
    } else if (keepPosition) {
        scrollTo(scrollPosition());
    }
    if (applyConstraint && now != actual)
        applyZoomConstraint(true);
}

// Scrolls by the smallest amount that brings the rectangle, given in layout pixels, into the
// viewport.
void VyPDFDocumentSingleView::ensureRectVisible(const QRectF &layoutRect)
{
    const QRectF rect = layoutRect.normalized();
    const QPointF a = mapPoint(QPointF(0, 0), WidgetPx, LayoutPx, nullptr, true);
    const QPointF b =
            mapPoint(QPointF(viewportSize().width(), viewportSize().height()), WidgetPx, LayoutPx, nullptr, true);
    const QRectF v = QRectF(a, b).normalized();
    // Works on one axis at a time. For a view from 100 to 500, a rectangle from 450 to 560 gives
    // 60, one from 50 to 80 gives -50, and one from 0 to 1000 is too large to fit and is centred,
    // giving 200.
    auto delta = [](double rLow, double rHigh, double vLow, double vHigh) {
        if (rHigh - rLow > vHigh - vLow)
            return (rLow + rHigh) / 2 - (vLow + vHigh) / 2;
        if (rHigh > vHigh)
            return rHigh - vHigh;
        if (rLow < vLow)
            return rLow - vLow;
        return 0.0;
    };
    const double dx = delta(rect.left(), rect.right(), v.left(), v.right());
    const double dy = delta(rect.top(), rect.bottom(), v.top(), v.bottom());
    scrollTo(scrollPosition() + QPointF(dx, dy));
    updateActualPageFromCenter();
}

void VyPDFDocumentSingleView::showDocumentEnd(bool p_end)
{
    gotoPage(p_end ? 4 : 0, 0, true, true, true);
    const VyPDFPageLayout &layout = pageLayout();
    const int page = actualPageNr();
    if (!p_end || page < 0 || page >= layout.pageSlots.size())
        return;
    // The last page's bottom edge and the gap below it at the viewport's
    // bottom (the scroll position is held within the layout).
    const double bottom = layout.pageSlots[page].rect.bottom() + pageGap() - viewportSize().height();
    // The max prevents scrolling back up: if the last page is shorter than the viewport, the
    // aligned position may already lie below the computed one.
    scrollTo(QPointF(scrollPosition().x(), std::max(bottom, scrollPosition().y())));
    updateActualPageFromCenter();
}

// Takes the page nearest the viewport's centre as the actual page. It changes the number without
// scrolling, so it can follow any move without disturbing the position.
void VyPDFDocumentSingleView::updateActualPageFromCenter()
{
    const QPointF center(viewportSize().width() * 0.5, viewportSize().height() * 0.5);
    const int page = nearestPageAt(mapPoint(center, WidgetPx, LayoutPx, nullptr, true));
    if (page >= 0 && page != actualPageNr())
        setActualPageNr(page);
}

// Actions 1 and 2 move by 75 pixels, 3 and 4 by one viewport, and 7 goes to an absolute value. The
// first four may turn the page through scrollBy(); other actions return without touching the view.
void VyPDFDocumentSingleView::applySliderAction(bool horizontal, int action, int value, int, int, int focusValue)
{
    const double vw = viewportSize().width(), vh = viewportSize().height();
    switch (action) {
    case 1:
        scrollBy(horizontal ? QPointF(75, 0) : QPointF(0, 75), true);
        break;
    case 2:
        scrollBy(horizontal ? QPointF(-75, 0) : QPointF(0, -75), true);
        break;
    case 3:
        scrollBy(horizontal ? QPointF(vw, 0) : QPointF(0, vh), true);
        break;
    case 4:
        scrollBy(horizontal ? QPointF(-vw, 0) : QPointF(0, -vh), true);
        break;
    case 7:
        if (horizontal) {
            scrollTo(QPointF(value, scrollPosition().y()));
        } else {
            // Outside the continuous modes scrollTo() cannot leave the current row, so the page
            // must be changed before the value is applied.
            if (!isContinuousViewMode()) {
                const VyPDFPageLayout &layout = pageLayout();
                int best = -1;
                double bestDistance = 0;
                for (const VyPDFPageLayoutSlot &s : layout.pageSlots) {
                    // Picks the page whose vertical centre is nearest to focusValue: with centres
                    // at 400 and 1200, 900 selects the second. On a tie, as between equally placed
                    // pages of one row, the earlier slot is kept.
                    const double d = std::abs(s.rect.top() + s.rect.height() / 2 - focusValue);
                    if (best < 0 || d < bestDistance) {
                        best = s.pageIndex;
                        bestDistance = d;
                    }
                }
                if (best >= 0)
                    setActualPageNr(best);
            }
            scrollTo(QPointF(scrollPosition().x(), value));
            applyZoomConstraint(true);
        }
        break;
    default:
        return;
    }
    updateActualPageFromCenter();
}

// --- events -----------------------------------------------------------------

bool VyPDFDocumentSingleView::event(QEvent *event)
{
    const QEvent::Type type = event->type();
    // Tab is caught here because QWidget::event() uses it to move the focus before keyPressEvent()
    // would be reached.
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        QKeyEvent *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab) {
            // The active tool sees Tab before the focus chain; an accepted
            // Tab never moves the focus out of the view.
            VyPDFViewInteraction *interaction = documentView() ? documentView()->interaction() : nullptr;
            if (interaction) {
                // Events arrive accepted, so the flag is cleared first; if it is set afterwards,
                // the interaction took the key.
                event->setAccepted(false);
                interaction->tabKeyEvent(this, key);
                if (event->isAccepted())
                    return true;
            }
        }
    }
    return VyPDFDocumentSingleViewBase::event(event);
}

namespace {
// Returns null if there is no document view or it has no interaction, so callers check the result.
VyPDFViewInteraction *interactionOf(VyPDFDocumentSingleView *view)
{
    return view->documentView() ? view->documentView()->interaction() : nullptr;
}
} // namespace

void VyPDFDocumentSingleView::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // Cleared after the base call so that the flag reflects the interaction's decision; a press
    // left unaccepted goes on to the parent widget. Release and move work the same way.
    event->setAccepted(false);
    if (VyPDFViewInteraction *interaction = interactionOf(this))
        interaction->mousePressEvent(this, event);
}

void VyPDFDocumentSingleView::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    event->setAccepted(false);
    if (VyPDFViewInteraction *interaction = interactionOf(this))
        interaction->mouseReleaseEvent(this, event);
}

void VyPDFDocumentSingleView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt's default handling runs the press path with the double click first.
    QWidget::mouseDoubleClickEvent(event);
    // By now the base call has passed this event through mousePressEvent(), so the interaction
    // receives a press and then the double click.
    event->setAccepted(false);
    if (VyPDFViewInteraction *interaction = interactionOf(this))
        interaction->mouseDoubleClickEvent(this, event);
    // Accepted whatever the interaction decided, so a double click does not reach the parent
    // widget.
    event->setAccepted(true);
}

void VyPDFDocumentSingleView::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    event->setAccepted(false);
    if (VyPDFViewInteraction *interaction = interactionOf(this))
        interaction->mouseMoveEvent(this, event);
}

// The interaction comes first; the view scrolls or zooms only if the event was left unaccepted and
// no mouse button is held.
void VyPDFDocumentSingleView::wheelEvent(QWheelEvent *event)
{
    event->setAccepted(false);
    if (VyPDFViewInteraction *interaction = interactionOf(this))
        interaction->wheelEvent(this, event);
    if (event->isAccepted() || event->buttons() != Qt::NoButton)
        return;
    // Angles come in eighths of a degree. A usual notch of 120 gives 15, and the factor -5 below
    // makes that 75 pixels upwards, the same distance as an arrow key.
    const int dy = qRound(event->angleDelta().y() * 0.125);
    const int dx = qRound(event->angleDelta().x() * 0.125);
    if (event->modifiers() & Qt::ControlModifier) {
        const QPointF anchor = event->position();
        // The pointer's position is passed as the anchor of the zoom.
        zoomBy(dy > 0 ? 2 : 0, -1, &anchor, false);
        event->accept();
        return;
    }
    // Shift swaps the axes, so an ordinary wheel scrolls sideways.
    if (event->modifiers() & Qt::ShiftModifier)
        scrollBy(QPointF(-5 * dy, -5 * dx), true);
    else
        scrollBy(QPointF(-5 * dx, -5 * dy), true);
    updateActualPageFromCenter();
    event->accept();
}

// Offers the key to the interaction, then handles plain arrow keys. Other keys stay ignored and so
// reach the parent widget, which is how the surrounding frame gets Page Up and Page Down.
void VyPDFDocumentSingleView::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
    event->ignore();
    if (VyPDFViewInteraction *interaction = interactionOf(this)) {
        interaction->keyPressEvent(this, event);
        if (event->isAccepted())
            return;
    }
    // The keypad modifier is let through because some platforms set it for the arrow keys.
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier)
        return;
    const double gap = pageGap();
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        scrollBy(QPointF(0, event->key() == Qt::Key_Up ? -75 : 75), true);
        updateActualPageFromCenter();
        event->accept();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int previous = actualPageNr();
        // Left and Right step by single pages in every view mode. At the first or last page the
        // number is bounded, so the key just scrolls back to that page's top left corner.
        setActualPageNr(previous + (event->key() == Qt::Key_Left ? -1 : 1));
        const int now = actualPageNr();
        if (now >= 0 && now < pageLayout().pageSlots.size())
            scrollTo(pageLayout().pageSlots[now].rect.topLeft() - QPointF(gap, gap));
        if (now != previous)
            applyZoomConstraint(true);
        event->accept();
        break;
    }
    default:
        break;
    }
}

void VyPDFDocumentSingleView::keyReleaseEvent(QKeyEvent *event)
{
    QWidget::keyReleaseEvent(event);
    event->ignore();
    if (VyPDFViewInteraction *interaction = interactionOf(this))
        interaction->keyReleaseEvent(this, event);
}

void VyPDFDocumentSingleView::focusInEvent(QFocusEvent *event)
{
    VyPDFDocumentSingleViewBase::focusInEvent(event);
    emit sGotFocus();
}

void VyPDFDocumentSingleView::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
    if (VyPDFViewInteraction *interaction = interactionOf(this))
        interaction->enterEvent(this, event);
}

void VyPDFDocumentSingleView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (VyPDFViewInteraction *interaction = interactionOf(this))
        interaction->leaveEvent(this, event);
}

// Stores the cursor for one of the layers 0 to 4; other numbers are ignored. An empty spec clears
// its layer and lets a lower one show through.
void VyPDFDocumentSingleView::setCursorLayer(int layer, const VyCursorSpec &spec)
{
    if (layer < 0 || layer > 4)
        return;
    m_cursorLayers[layer] = spec;
    updateCursorFromLayers();
}

const VyCursorSpec &VyPDFDocumentSingleView::cursorLayer(int layer) const
{
    // Static, so the reference returned for an invalid layer stays valid after the call.
    static const VyCursorSpec empty;
    return layer >= 0 && layer <= 4 ? m_cursorLayers[layer] : empty;
}

// The highest non-empty layer wins. Layers 2 and 3 count only while tool 0 or 1 is active; without
// an interaction the tool is -1 and both are skipped.
VyCursorSpec VyPDFDocumentSingleView::shownCursor() const
{
    VyPDFViewInteraction *interaction = documentView() ? documentView()->interaction() : nullptr;
    const int tool = interaction ? interaction->activeToolId() : -1;
    const bool hand = tool == 0 || tool == 1;
    for (int layer = 4; layer >= 0; --layer) {
        if ((layer == 2 || layer == 3) && !hand)
            continue;
        if (!m_cursorLayers[layer].isEmpty())
            return m_cursorLayers[layer];
    }
    return VyCursorSpec();
}

// The choice depends on the active tool, which is read only at this moment, so the cursor must be
// updated again when the tool changes.
void VyPDFDocumentSingleView::updateCursorFromLayers()
{
    const VyCursorSpec spec = shownCursor();
    setCursor(spec.isEmpty() ? QCursor(Qt::ArrowCursor) : spec.toCursor());
}

void VyPDFDocumentSingleView::resizeEvent(QResizeEvent *event)
{
    VyPDFDocumentSingleViewBase::resizeEvent(event);
    // A larger viewport lowers the furthest scroll position: for a layout 5000 high, growing from
    // 800 to 1000 moves the limit from 4200 to 4000, so the old position must be bounded again.
    scrollTo(scrollPosition());
    applyZoomConstraint(false);
    updateActualPageFromCenter();
}

void VyPDFDocumentSingleView::viewChanged(VyPDFViewChangeCauses causes)
{
    // Resizing or going to a history entry must not schedule a new entry; otherwise stepping
    // through the history would itself add to it.
    if (!(causes & ViewResized) && !(causes & ViewHistoryApplied)) {
        m_lastChangeTime = m_historyClock();
        m_historyTimer.start(HistoryStillMs);
    }
    if (VyPDFViewInteraction *interaction = interactionOf(this))
        interaction->viewChanged(this, unsigned(causes));
    updateTextSelectToolbar();
    updateScaleCommands();
}

// Paints from bottom to top: page marks, the interaction's overlay, the frame of the active pane,
// then the split preview. Later parts cover earlier ones, so the order matters.
void VyPDFDocumentSingleView::paintOverlays(QPainter *painter)
{
    const QRect viewport(QPoint(0, 0), viewportSize());
    // The page text marks over the pages: the text selection, the current
    // search hit, and the headline marks while headlines are being marked.
    VyPDFViewInteraction *tools = interactionOf(this);
    const bool headlines = tools && tools->showsHeadlineTags();
    if (VyPDFDocument *document = pdfDocument()) {
        // The layout point shown at the widget's top left corner; subtracting it turns layout
        // coordinates into widget coordinates.
        const QPointF origin = viewOffset() + scrollPosition();
        const double scale = vyViewDpiScale() * zoom();
        const VyPDFPageLayout &layout = pageLayout();
        for (int index : visiblePages()) {
            if (index < 0 || index >= layout.pageSlots.size())
                continue;
            QRectF part;
            QPointF widgetPos;
            visiblePagePart(layout.pageSlots[index].rect, origin, QRectF(viewport), &part, &widgetPos);
            if (part.isNull())
                continue;
            // The strong reference keeps the page alive during the calls below; a page that cannot
            // be obtained is skipped.
            if (const QSharedPointer<VyPDFPage> page = document->page(index, true).toStrongRef()) {
                if (headlines)
                    page->paintHeadlineTags(painter, widgetPos, scale, rotation(), part);
                page->paintTextSelection(painter, widgetPos, scale, rotation(), part);
                page->paintSearchHighlight(painter, widgetPos, scale, rotation(), part);
            }
        }
    }
    VyPDFDocumentView *docView = documentView();
    // The active tool's overlay, then the comment pop-ups, then the frames.
    if (VyPDFViewInteraction *interaction = interactionOf(this)) {
        // Keeps the pen, brush or transform set by the interaction from affecting the frame and
        // preview drawn afterwards.
        painter->save();
        interaction->paint(this, painter);
        painter->restore();
    }
    // The frame marks the active pane, so it is left out when the view is not split.
    if (isActive() && docView && docView->splitMode() != 0) {
        QPen pen(QColor(255, 176, 96, 255), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(viewport);
    }
    if (m_splitPreview.visible) {
        const QBrush brush(Qt::darkGray, Qt::Dense4Pattern);
        if (m_splitPreview.vertical)
            painter->fillRect(QRect(m_splitPreview.position - 5, 0, 10, viewport.height()), brush);
        else
            painter->fillRect(QRect(0, m_splitPreview.position - 5, viewport.width(), 10), brush);
    }
}

// Offers the widget's own actions. Only a VyAction can opt out; plain QAction entries are
// included. The menu does not own the actions, so they outlive this local object.
void VyPDFDocumentSingleView::onCustomContextMenuRequested(QPoint p_pos)
{
    QMenu menu;
    for (QAction *action : actions()) {
        VyAction *vyAction = qobject_cast<VyAction *>(action);
        if (!vyAction || vyAction->isContextMenuVisible())
            menu.addAction(action);
    }
    if (!menu.actions().isEmpty())
        menu.exec(mapToGlobal(p_pos));
}

// --- snapshots --------------------------------------------------------------

QRect VyPDFDocumentSingleView::snapshotRect(int mode, const QRectF &rect)
{
    // Mode 0 gives the whole viewport, mode 1 the visible part of the rectangle, and mode 2 the
    // piece of it on the one page it overlaps most. An empty result means there is nothing to
    // capture. toAlignedRect() rounds outwards, so partly covered pixels are included.
    const QRectF view(QPointF(0, 0), QSizeF(viewportSize()));
    if (mode == 0)
        return view.toAlignedRect();
    if (mode != 1 && mode != 2)
        return QRect();
    const QRectF r = rect.normalized();
    if (r.width() <= 0 || r.height() <= 0)
        return QRect();
    const QRectF inView = r.intersected(view);
    if (inView.width() <= 0 || inView.height() <= 0)
        return QRect();
    if (mode == 1)
        return inView.toAlignedRect();
    const QPointF origin = viewOffset() + scrollPosition();
    const VyPDFPageLayout &layout = pageLayout();
    QRectF best;
    double bestArea = 0;
    for (int page : visiblePages()) {
        const QRectF pageRect = layout.pageSlots[page].rect.translated(-origin);
        const QRectF part = inView.intersected(pageRect);
        const double area = part.width() * part.height();
        // With overlaps of 200 x 100 and 200 x 300 the second page wins; equal areas keep the page
        // found first.
        if (part.width() > 0 && part.height() > 0 && area > bestArea) {
            best = part;
            bestArea = area;
        }
    }
    return best.isValid() ? best.toAlignedRect() : QRect();
}

// Renders the whole view and cuts the requested part out of it, so rectangles are in widget
// coordinates. A null image means an unknown mode, a failed rendering or an empty selection.
QImage VyPDFDocumentSingleView::grabImage(int mode, const QRectF &rect)
{
    if (mode < 0 || mode > 2)
        return QImage();
    VyPDFViewImmediateRenderer renderer(this);
    const QImage image = renderer.renderViewImage();
    if (image.isNull() || mode == 0)
        return image;
    const QRect r = snapshotRect(mode, rect);
    // Needed because QImage::copy() treats a null rectangle as a request for the entire image.
    if (r.isNull() || r.isEmpty())
        return QImage();
    return image.copy(r);
}
