// Zoom, zoom constraints, view modes, rotation and the view history of the
// single view.

#include "VyPDFDocumentSingleView.h"

#include "VyCommandId.h"
#include "VyPDFViewEnv.h"

#include "VyGeometry.h"

#include <QElapsedTimer>
#include <cmath>

namespace {

// The same rounding as in the base class's setZoom, so a fit judged equal here is one that would
// not cause a new layout there either.
bool equalAtFiveDecimals(double a, double b)
{
    return std::round(a * 100000.0) == std::round(b * 100000.0);
}

// The gap is in layout pixels and does not grow with the zoom, so applyZoomConstraint takes it off
// before working out a scale.
double pageGapPx()
{
    return vySettingInt(QStringLiteral("view/page_gap"));
}

// The height of the source fitted into the target keeping its aspect ratio,
// divided by the source's height.
double fitFactor(const QSizeF &source, const QSizeF &target)
{
    // An empty source has no factor; 0 avoids the division and is read by applyZoomConstraint as
    // nothing to apply.
    if (source.width() <= 0 || source.height() <= 0)
        return 0.0;
    const QRectF fitted = fitRect(QRectF(QPointF(0, 0), source), QRectF(QPointF(0, 0), target), 1, true);
    // A source of 600 by 800 in a target of 300 by 600 is fitted to 300 by 400, which gives 0.5.
    return fitted.height() / source.height();
}

} // namespace

// An empty clock brings back the default, so the history code has a callable clock after this
// call.
void VyPDFDocumentSingleView::setHistoryClock(const Clock &clock)
{
    if (clock) {
        m_historyClock = clock;
        return;
    }
    // The default: milliseconds since the first use.
    static QElapsedTimer elapsed;
    // The timer is shared by all views and started once; starting it again would set the time back
    // for views that already stored a change time.
    if (!elapsed.isValid())
        elapsed.start();
    m_historyClock = [] { return elapsed.elapsed(); };
}

// Remembers which page point lies under the anchor, runs the change, finds where that point went
// and scrolls by the difference. If the point under (400, 300) moves to (800, 600), the scroll
// position grows by (400, 300).
bool VyPDFDocumentSingleView::keepingPointStill(const QPointF &anchor, VyPDFViewSpace space,
                                                const std::function<void()> &change)
{
    int page = -1;
    const QPointF pagePoint = mapPoint(anchor, WidgetPx, space, &page, true);
    // False means that change has not run, so the caller decides whether to run it without an
    // anchor.
    if (page < 0)
        return false;
    change();
    // The page found before the change is passed in and no search is made, so the point stays tied
    // to it even if another page now lies under the anchor.
    const QPointF back = mapPoint(pagePoint, space, WidgetPx, &page);
    scrollTo(scrollPosition() + (back - anchor));
    return true;
}

// how picks the action: 0 steps down, 1 sets value, 2 steps up, 3 goes to 1.0; value matters for 1
// alone. Without an anchor the viewport's centre stays still. If no page is found at the anchor,
// nothing changes.
void VyPDFDocumentSingleView::zoomBy(int how, double value, const QPointF *anchor, bool keepConstraint)
{
    const QPointF point = anchor ? *anchor : QPointF(viewportSize().width() * 0.5, viewportSize().height() * 0.5);
    const bool found = keepingPointStill(point, PagePt, [this, how, value] {
        switch (how) {
        case 0:
            stepZoom(-1);
            break;
        case 1:
            setZoom(qBound(0.01, value, 80.0));
            break;
        case 2:
            stepZoom(1);
            break;
        case 3:
            setZoom(1.0);
            break;
        default:
            break;
        }
    });
    if (!found)
        return;
    // A zoom chosen directly ends the fit mode. With the constraint at 0,
    // applyZoomConstraint(true) just clears the recent zooms.
    if (!keepConstraint) {
        if (m_zoomConstraint != 0) {
            m_zoomConstraint = 0;
            applyZoomConstraint(true);
        }
        updateConstraintCommands();
    }
    updateActualPageFromCenter();
    updateScaleCommands();
}

void VyPDFDocumentSingleView::zoomToRect(const QRectF &widgetRect)
{
    const QRectF rect = widgetRect.normalized();
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    const QRectF viewport(QPointF(0, 0), QSizeF(viewportSize()));
    const QRectF fitted = fitRect(rect, viewport, 1, true);
    // A rectangle of 200 by 100 in a viewport of 800 by 600 fits as 800 by 400, so k is 4. The
    // area shown afterwards is the viewport divided by 4, 200 by 150, centred on the rectangle.
    const double k = fitted.height() / rect.height();
    // Written as a negation so that NaN is turned away too.
    if (!(k > 0))
        return;
    const double newZoom = zoom() * k;
    const QRectF shown(
            QPointF(rect.center().x() - viewport.width() / k / 2, rect.center().y() - viewport.height() / k / 2),
            QSizeF(viewport.width() / k, viewport.height() / k));
    int page = -1;
    // Must be taken before zooming, because widget positions mean other page points afterwards.
    // zoomBy keeps the centre still; the scroll below then puts this corner at the viewport's top
    // left.
    const QPointF pagePoint = mapPoint(shown.topLeft(), WidgetPx, PagePt, &page, true);
    if (page < 0)
        return;
    zoomBy(1, newZoom, nullptr, false);
    scrollTo(mapPoint(pagePoint, PagePt, LayoutPx, &page));
    updateConstraintCommands();
    updateActualPageFromCenter();
    updateScaleCommands();
}

void VyPDFDocumentSingleView::setViewConstraint(int constraint)
{
    if (constraint != m_zoomConstraint) {
        m_zoomConstraint = constraint;
        applyZoomConstraint(true);
    }
    // Runs even when the constraint is unchanged, so the commands show the state again after a
    // repeated choice.
    updateConstraintCommands();
}

// Works out the zoom at which the pages fill the viewport for constraint 1 (whole), 2 (width) or 3
// (height), and applies it through zoomBy. Constraint 0 means a free zoom. Callers pass true when
// the user or a new layout starts a fresh series of fits.
void VyPDFDocumentSingleView::applyZoomConstraint(bool resetRecentZooms)
{
    if (resetRecentZooms)
        m_recentZooms.clear();
    if (m_zoomConstraint == 0)
        return;
    m_recentZooms.append(zoom());
    while (m_recentZooms.size() > 10)
        m_recentZooms.removeFirst();

    // A fit whose result makes the next fit change it back (a scroll bar
    // appearing and going) would alternate for ever: skip one refit.
    if (m_recentZooms.size() == 10 && !equalAtFiveDecimals(m_recentZooms[8], m_recentZooms[9])) {
        bool alternating = true;
        // Entries 0, 2, 4, 6 must equal entry 8 and entries 1, 3, 5, 7 entry 9, as in 1.0, 0.98,
        // 1.0, 0.98 and so on. Clearing the list then lets fitting go on at the next call.
        for (int j = 0; j <= 4 && alternating; ++j)
            alternating = equalAtFiveDecimals(m_recentZooms[2 * j], m_recentZooms[8])
                          && equalAtFiveDecimals(m_recentZooms[2 * j + 1], m_recentZooms[9]);
        if (alternating) {
            m_recentZooms.clear();
            return;
        }
    }

    const VyPDFPageLayout &layout = pageLayout();
    const double g = pageGapPx();
    // Counts the gaps across the width, one more than the columns: two columns with a gap of 10
    // take 30 off the width, while the height loses 20.
    const double n = isMultiPageViewMode() ? layout.columnCount + 1 : 2;
    const QSizeF available(viewportSize().width() - n * g, viewportSize().height() - 2 * g);
    const double z = zoom();
    double wanted = 0.0;
    QSizeF reference;
    if (isContinuousViewMode()) {
        // Dividing by the current zoom gives sizes at zoom 1, so available size over reference is
        // directly the wanted zoom. A layout 1230 wide with 30 of gaps at zoom 1.5 gives 800.
        reference = QSizeF((layout.size.width() - n * g) / z, layout.rowHeight / z);
    } else {
        const QList<int> &pages = visiblePages();
        if (pages.isEmpty())
            return;
        double height = 0.0, width = 0.0;
        // Pages of a row stand side by side, so widths add up and the tallest page sets the
        // height.
        for (int page : pages) {
            const QRectF r = layout.pageSlots[page].rect;
            height = std::max(height, r.height() / z);
            width += r.width() / z;
        }
        reference = QSizeF(width, height);
    }
    if (reference.width() <= 0 || reference.height() <= 0)
        return;
    switch (m_zoomConstraint) {
    case 1:
        wanted = fitFactor(reference, available);
        break;
    case 2:
        wanted = available.width() / reference.width();
        break;
    case 3:
        wanted = available.height() / reference.height();
        break;
    default:
        return;
    }
    // Stops when the view already fits, so repeated calls settle without further scrolling.
    if (wanted <= 0 || equalAtFiveDecimals(wanted, z))
        return;
    // A fit keeps the viewport's centre still, but a view that shows the top
    // of its layout keeps showing it: the fits made while a new view grows to
    // its size leave it at the top of the first page.
    const bool atTop = scrollPosition().y() <= 0;
    // Keeping the constraint is essential here: with false, zoomBy would reset the very fit being
    // applied.
    zoomBy(1, wanted, nullptr, true);
    if (atTop && scrollPosition().y() > 0) {
        scrollTo(QPointF(scrollPosition().x(), 0));
        updateActualPageFromCenter();
    }
}

void VyPDFDocumentSingleView::relayoutAboutCentre(VyPDFViewSpace space, VyPDFViewChangeCause cause,
                                                  const std::function<void()> &change)
{
    const QPointF centre(viewportSize().width() * 0.5, viewportSize().height() * 0.5);
    const auto relayout = [this, cause, &change] {
        change();
        // Marked after change() and before the notification, which reaches the renderer at once
        // and must not find the old layout.
        markLayoutDirty();
        markVisiblePagesDirty();
        markViewOffsetDirty();
        notifyViewChanged(cause);
        requestRepaint(false, false, nullptr);
    };
    // keepingPointStill returns false before running the change, so relayout runs exactly once
    // either way.
    if (!keepingPointStill(centre, space, relayout))
        relayout();
    // The new layout has other proportions, so an active fit is worked out afresh and the old
    // zooms no longer count as a series.
    applyZoomConstraint(true);
}

void VyPDFDocumentSingleView::setViewMode(int mode)
{
    if (mode != viewMode())
        relayoutAboutCentre(PagePt, ViewLayoutChanged, [this, mode] { setViewModeValue(mode); });
    updateViewModeCommands();
}

void VyPDFDocumentSingleView::setRotation(int quarterTurns)
{
    if (quarterTurns != rotation())
        relayoutAboutCentre(UnrotatedPageNorm, ViewRotated, [this, quarterTurns] { setRotationValue(quarterTurns); });
}

void VyPDFDocumentSingleView::rotateView(bool back)
{
    // Adding 3 is one quarter turn back without a negative value: 0 becomes 3.
    setRotation(back ? (rotation() + 3) % 4 : (rotation() + 1) % 4);
}

// The empty change still forces a new layout from the current settings. The flag holds until
// onViewHistoryAddTimerTimeout next finds the view still, which then clears it and records
// nothing.
void VyPDFDocumentSingleView::relayoutKeepingCenter()
{
    m_historySuppress = true; // a relayout is not the user's view change
    relayoutAboutCentre(PagePt, ViewLayoutChanged, [] {});
}

// --- view history ----------------------------------------------------------

void VyPDFDocumentSingleView::onViewHistoryAddTimerTimeout()
{
    // Record only once the view has been still long enough by the clock.
    m_historyTimer.stop();
    const qint64 still = m_historyClock() - m_lastChangeTime;
    if (still < HistoryStillMs) {
        // Waits for just the time still missing, so the timer need not be restarted at each
        // change.
        m_historyTimer.start(int(HistoryStillMs - still));
        return;
    }
    if (m_historySuppress) {
        m_historySuppress = false;
        return;
    }
    addHistoryEntry();
}

void VyPDFDocumentSingleView::addHistoryEntry()
{
    // A new entry replaces the steps that could be redone: at index 2 of 5 entries, 3 and 4 go and
    // the new one becomes 3.
    while (m_history.size() > m_historyIndex + 1)
        m_history.removeLast();
    HistoryEntry entry;
    entry.rotation = rotation();
    entry.viewMode = viewMode();
    entry.zoom = zoom();
    entry.scrollPosition = scrollPosition();
    entry.actualPage = actualPageNr();
    entry.zoomConstraint = m_zoomConstraint;
    m_history.append(entry);
    while (m_history.size() > 100)
        m_history.removeFirst();
    // Set after trimming, since removing old entries from the front shifts the positions.
    m_historyIndex = m_history.size() - 1;
    updateHistoryCommands();
}

void VyPDFDocumentSingleView::stepViewHistory(bool back)
{
    // At either end of the history the call returns before anything in the view changes.
    if (back) {
        if (m_historyIndex <= 0)
            return;
        --m_historyIndex;
    } else {
        if (m_historyIndex >= m_history.size() - 1)
            return;
        ++m_historyIndex;
    }
    applyHistoryEntry();
    updateHistoryCommands();
}

void VyPDFDocumentSingleView::applyHistoryEntry()
{
    if (m_history.isEmpty() || m_historyIndex < 0 || m_historyIndex >= m_history.size())
        return;
    // The base setters used here do not notify, so the state is put together first and announced
    // below; setZoom is the exception and reports its own change.
    const HistoryEntry entry = m_history[m_historyIndex];
    setViewModeValue(entry.viewMode);
    setZoom(entry.zoom);
    setScrollPositionValue(entry.scrollPosition);
    setRotationValue(entry.rotation);
    m_zoomConstraint = entry.zoomConstraint;
    setActualPageValue(entry.actualPage);
    notifyViewChanged(ViewHistoryApplied);
    markLayoutDirty();
    markVisiblePagesDirty();
    markViewOffsetDirty();
    updateViewModeCommands();
    updateScaleCommands();
    updateJumpCommands();
    updateConstraintCommands();
    // The position was stored above as a plain value; scrollTo runs once mode, zoom, rotation and
    // page are in place, so it works with the layout the entry belongs to.
    scrollTo(entry.scrollPosition);
    // The viewport may have another size than when the entry was made, so a restored fit is worked
    // out again. With constraint 0 the entry's zoom stays.
    applyZoomConstraint(true);
    updateActualPageFromCenter();
    requestRepaint(false, false, nullptr);
}

// With a single entry at index 0 both commands are off; with the index at 1 of 3 entries both are
// on.
void VyPDFDocumentSingleView::updateHistoryCommands()
{
    m_commandManager.setCommandEnabled(VyCommandId::StepViewHistoryBack, m_historyIndex > 0);
    m_commandManager.setCommandEnabled(VyCommandId::StepViewHistoryForward, m_historyIndex < m_history.size() - 1);
}
