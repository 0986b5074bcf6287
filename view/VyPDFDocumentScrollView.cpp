/*
 * Frames a single page view with scroll bars, split handles and optional rulers. The view owns the
 * scroll position: bar actions and paging keys go to it through applySliderAction(), and its
 * sViewChanged signal comes back to updateScrollBars(), which sets the bars from the view's state.
 * Wheel events over the bars are sent on to the view, and drags on the handles go to the document
 * view. The rulers listen to the same signal and to the view's mouse events, and repaint their
 * scale from the current page's origin and zoom.
 */
#include "VyPDFDocumentScrollView.h"

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewEnv.h"

#include "VyHelpers.h"
#include "VyInputWidgets.h"
#include "VyLengthUnits.h"
#include "VyStyleSheetLoader.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QCursor>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

VyPDFDocumentScrollView::VyPDFDocumentScrollView(QWidget *parent, VyPDFDocumentView *documentView,
                                                 VyCommandManager *manager)
    : QWidget(parent), m_documentView(documentView)
{
    m_singleView = new VyPDFDocumentSingleView(this, documentView, manager);
    // The second argument is the ruler's kind: 0 horizontal, 1 vertical, 2 the corner where the
    // two meet.
    m_cornerRuler = new VyPDFDocumentRulerView(this, 2, m_singleView);
    m_horizontalRuler = new VyPDFDocumentRulerView(this, 0, m_singleView);
    m_verticalRuler = new VyPDFDocumentRulerView(this, 1, m_singleView);
    m_cornerRuler->hide();
    m_horizontalRuler->hide();
    m_verticalRuler->hide();

    m_horizontalScrollBar = new VyScrollBar(Qt::Horizontal, this);
    m_horizontalScrollBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_verticalScrollBar = new VyScrollBar(Qt::Vertical, this);
    m_verticalScrollBar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_horizontalScrollBar->setTrackMousePosRelToSlider(true);
    m_verticalScrollBar->setTrackMousePosRelToSlider(true);

    const QString handleStyle = loadStyleSheet(QStringLiteral(":style/scrollbar_viewsplitter_handle.qss"));
    m_horizontalSplitHandle = new QWidget(this);
    m_horizontalSplitHandle->setFixedSize(10, 17);
    m_horizontalSplitHandle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_horizontalSplitHandle->setStyleSheet(handleStyle);
    m_horizontalSplitHandle->setCursor(Qt::SplitHCursor);
    m_verticalSplitHandle = new QWidget(this);
    m_verticalSplitHandle->setFixedSize(17, 10);
    m_verticalSplitHandle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_verticalSplitHandle->setStyleSheet(handleStyle);
    m_verticalSplitHandle->setCursor(Qt::SplitVCursor);

    // The rulers share the grid with the view: the horizontal one has the view's column and the
    // vertical one its row. paintEvent() depends on this, since it uses the view's x and y as its
    // own. Hidden rulers take no room in the grid.
    QGridLayout *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(m_cornerRuler, 0, 0);
    grid->addWidget(m_horizontalRuler, 0, 1);
    grid->addWidget(m_verticalRuler, 1, 0);
    grid->addWidget(m_singleView, 1, 1);
    QHBoxLayout *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    bottom->addWidget(m_horizontalSplitHandle);
    bottom->addWidget(m_horizontalScrollBar);
    QVBoxLayout *left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    left->addLayout(grid);
    left->addLayout(bottom);
    QVBoxLayout *right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addWidget(m_verticalSplitHandle);
    right->addWidget(m_verticalScrollBar);
    QHBoxLayout *top = new QHBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addLayout(left);
    top->addLayout(right);

    // eventFilter() tells these four widgets apart by pointer, so another watched widget needs its
    // own branch there.
    m_horizontalScrollBar->installEventFilter(this);
    m_verticalScrollBar->installEventFilter(this);
    m_horizontalSplitHandle->installEventFilter(this);
    m_verticalSplitHandle->installEventFilter(this);

    connect(m_singleView, &VyPDFDocumentSingleViewBase::sViewChanged, this,
            &VyPDFDocumentScrollView::onSingleView_ViewChanged);
    // actionTriggered reports what the user does with the bar and is not sent by setValue(), so
    // updateScrollBars() cannot set off a scroll through it.
    connect(m_horizontalScrollBar, &QAbstractSlider::actionTriggered, this,
            &VyPDFDocumentScrollView::onHorizontalScrollBarSliderActionTriggered);
    connect(m_verticalScrollBar, &QAbstractSlider::actionTriggered, this,
            &VyPDFDocumentScrollView::onVerticalScrollBarSliderActionTriggered);
    connect(m_horizontalScrollBar, &VyScrollBar::sMousePosRelToSliderChanged, this,
            &VyPDFDocumentScrollView::onHorizontalScrollBarMousePosRelToSliderChanged);
    connect(m_verticalScrollBar, &VyScrollBar::sMousePosRelToSliderChanged, this,
            &VyPDFDocumentScrollView::onVerticalScrollBarMousePosRelToSliderChanged);
    // Gives the bars a range and visibility before the first sViewChanged arrives.
    updateScrollBars();
}

void VyPDFDocumentScrollView::setRulersVisible(bool visible)
{
    if (visible == m_rulersVisible)
        return;
    m_rulersVisible = visible;
    m_cornerRuler->setVisible(visible);
    m_horizontalRuler->setVisible(visible);
    m_verticalRuler->setVisible(visible);
}

// A disabled handle shrinks to nothing instead of being hidden, because updateScrollBars() shows
// and hides the handles along with their bars and would bring it back. The 10 matches the size set
// in the constructor.
void VyPDFDocumentScrollView::setSplitHandlesEnabled(bool enabled)
{
    if (enabled == m_splitHandlesEnabled)
        return;
    m_splitHandlesEnabled = enabled;
    m_horizontalSplitHandle->setFixedWidth(enabled ? 10 : 0);
    m_verticalSplitHandle->setFixedHeight(enabled ? 10 : 0);
}

// Brings ranges, steps, values and visibility of both bars in line with the view. Bar units are
// layout pixels, so a layout 2500 high in a viewport of 900 gives a vertical range of 0 to 1600. A
// bar whose content fits is hidden together with its split handle.
void VyPDFDocumentScrollView::updateScrollBars()
{
    const VyPDFPageLayout &layout = m_singleView->pageLayout();
    const int vw = m_singleView->viewportSize().width();
    const int vh = m_singleView->viewportSize().height();
    const QPointF s = m_singleView->scrollPosition();

    // Keeps the bars silent while they are set from the view, so that the update does not come
    // back as user input.
    const QSignalBlocker blockV(m_verticalScrollBar);
    const QSignalBlocker blockH(m_horizontalScrollBar);
    m_verticalScrollBar->setMinimum(0);
    m_verticalScrollBar->setMaximum(qRound(std::max(layout.size.height() - vh, 0.0)));
    m_verticalScrollBar->setSingleStep(vh / 30);
    m_verticalScrollBar->setPageStep(vh);
    m_verticalScrollBar->setValue(qRound(s.y()));
    const bool verticalVisible = layout.size.height() > vh;
    m_verticalScrollBar->setVisible(verticalVisible);
    m_verticalSplitHandle->setVisible(verticalVisible);

    double left = 0, right = layout.size.width();
    // Outside continuous mode the range covers just the row of the first visible page plus the gap
    // on both sides. A row from 100 to 900 with a gap of 10 spans 90 to 910; in a viewport of 600
    // the bar runs from 90 to 310 and is shown, as 820 > 600.
    const QList<int> &pages = m_singleView->visiblePages();
    if (!m_singleView->isContinuousViewMode() && !pages.isEmpty()) {
        const double gap = vySettingInt(QStringLiteral("view/page_gap"));
        const QRectF row = layout.rows[layout.pageSlots[pages.first()].row].contentRect;
        left = row.left() - gap;
        right = row.right() + gap;
    }
    // Rounding down here and up for the maximum keeps a fractional pixel at either edge reachable.
    m_horizontalScrollBar->setMinimum(int(std::floor(left)));
    m_horizontalScrollBar->setMaximum(int(std::ceil(std::max(right - vw, 0.0))));
    m_horizontalScrollBar->setSingleStep(vw / 30);
    m_horizontalScrollBar->setPageStep(vw);
    m_horizontalScrollBar->setValue(qRound(s.x()));
    const bool horizontalVisible = right - left > vw;
    m_horizontalScrollBar->setVisible(horizontalVisible);
    m_horizontalSplitHandle->setVisible(horizontalVisible);
}

// Hands the view the action with four positions along the slider: its start, middle, end and the
// point under the mouse. The slider is as long as the page step, so position 200, page step 900
// and a relative mouse position of 0.25 give 200, 650, 1100 and 425.
void VyPDFDocumentScrollView::applySliderAction(bool horizontal, int action)
{
    VyScrollBar *bar = horizontal ? m_horizontalScrollBar : m_verticalScrollBar;
    // While actionTriggered is being handled, Qt has already moved sliderPosition() but not yet
    // value(). When keyPressEvent() calls this method no bar action has run, so the position is
    // the unmoved one.
    const int p = bar->sliderPosition();
    const int pageStep = bar->pageStep();
    const QPointF rel = bar->mousePosRelToSlider();
    const double r = horizontal ? rel.x() : rel.y();
    m_singleView->applySliderAction(horizontal, action, p, p + pageStep / 2, p + pageStep, p + qRound(pageStep * r));
}

void VyPDFDocumentScrollView::keyPressEvent(QKeyEvent *event)
{
    // Keys on the numeric keypad carry an extra modifier; dropping it lets them page and jump like
    // the others.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (modifiers == Qt::NoModifier && (key == Qt::Key_PageDown || key == Qt::Key_PageUp)) {
        applySliderAction(false, key == Qt::Key_PageDown ? QAbstractSlider::SliderPageStepAdd
                                                         : QAbstractSlider::SliderPageStepSub);
        event->accept();
        return;
    }
    // Home and End show the start of the first page and the end of the last.
    if (modifiers == Qt::NoModifier && (key == Qt::Key_Home || key == Qt::Key_End)) {
        m_singleView->showDocumentEnd(key == Qt::Key_End);
        event->accept();
        return;
    }
    // Other keys, and these with a modifier held, get the default handling, which lets them travel
    // on to the parent widget.
    QWidget::keyPressEvent(event);
}

void VyPDFDocumentScrollView::onVerticalScrollBarSliderActionTriggered(int p_action)
{
    applySliderAction(false, p_action);
}

void VyPDFDocumentScrollView::onHorizontalScrollBarSliderActionTriggered(int p_action)
{
    applySliderAction(true, p_action);
}

void VyPDFDocumentScrollView::onHorizontalScrollBarMousePosRelToSliderChanged()
{
    // A change of the mouse position relative to the slider is handled as a slider move, so the
    // view gets the new point even without an action from the bar.
    applySliderAction(true, QAbstractSlider::SliderMove);
}

void VyPDFDocumentScrollView::onVerticalScrollBarMousePosRelToSliderChanged()
{
    applySliderAction(false, QAbstractSlider::SliderMove);
}

void VyPDFDocumentScrollView::onSingleView_ViewChanged(VyPDFViewChangeCauses)
{
    updateScrollBars();
}

// Returning true keeps an event from the bar or handle itself. Wheel events end here so that the
// bar does not scroll on its own beside the view.
bool VyPDFDocumentScrollView::eventFilter(QObject *watched, QEvent *event)
{
    const bool onHorizontalBar = watched == m_horizontalScrollBar;
    if ((onHorizontalBar || watched == m_verticalScrollBar) && event->type() == QEvent::Wheel) {
        QWheelEvent *wheel = static_cast<QWheelEvent *>(event);
        QPoint angle = wheel->angleDelta();
        // Swaps the axes so that an ordinary wheel turn over the horizontal bar scrolls sideways:
        // (0, 120) becomes (120, 0).
        if (onHorizontalBar)
            angle = QPoint(angle.y(), angle.x());
        // The pixel delta is left empty, so the angle delta is the one distance the view gets, and
        // it is the one with the swapped axes.
        QWheelEvent forwarded(wheel->position(), wheel->globalPosition(), QPoint(), angle, wheel->buttons(),
                              wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
        QCoreApplication::sendEvent(m_singleView, &forwarded);
        return true;
    }
    const bool onHorizontalHandle = watched == m_horizontalSplitHandle;
    // With the handles disabled or no document view, mouse events on them fall through to the
    // default handling.
    if (m_splitHandlesEnabled && m_documentView && (onHorizontalHandle || watched == m_verticalSplitHandle)) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) {
            QMouseEvent *mouse = static_cast<QMouseEvent *>(event);
            if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
                m_documentView->beginSplitDrag(onHorizontalHandle);
                return true;
            }
            // A move event has no button() of its own, so the held buttons are tested. Qt keeps
            // sending moves to the widget that was pressed until the release, so a drag goes on
            // after the pointer has left the small handle.
            if (type == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
                m_documentView->updateSplitDrag(onHorizontalHandle);
                return true;
            }
            if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
                m_documentView->endSplitDrag(onHorizontalHandle);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

VyPDFDocumentRulerView::VyPDFDocumentRulerView(VyPDFDocumentScrollView *parent, int kind,
                                               VyPDFDocumentSingleViewBase *singleView)
    : QWidget(parent), m_kind(kind), m_singleView(singleView)
{
    // The thickness is fixed at 20 pixels, and the ruler stretches along its own axis.
    if (kind == 0) {
        setFixedHeight(20);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else if (kind == 1) {
        setFixedWidth(20);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    } else {
        setFixedSize(20, 20);
    }
    if (singleView) {
        connect(singleView, &VyPDFDocumentSingleViewBase::sViewChanged, this,
                &VyPDFDocumentRulerView::onSingleViewViewChanged);
        // The filter only watches the view's mouse events for the pointer line; it does not
        // consume them.
        singleView->installEventFilter(this);
    }
}

void VyPDFDocumentRulerView::onSingleViewViewChanged()
{
    update();
}

bool VyPDFDocumentRulerView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_singleView) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseMove || type == QEvent::Enter || type == QEvent::Leave) {
            // A move counts as being inside too, so the line appears even if no enter event was
            // seen.
            m_mouseInView = type != QEvent::Leave;
            update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Number of small ticks per labelled step. The counts are even, so that half of them is a whole
// number: drawTick() needs it to find the middle tick and rulerStep() uses it as its zoom factor.
int VyPDFDocumentRulerView::subdivisions(int unit)
{
    return (unit == 4 || unit == 5) ? 12 : (unit == 3 ? 8 : 10);
}

// Finds a labelled step that leaves at least 3 pixels per tick, changing it by factors of half the
// subdivisions. With 10 subdivisions the limits are 30 and 60 pixels. A unit of 10 pixels grows to
// a step of 5 (50 pixels); one of 400 shrinks to 0.04 (16 pixels), then grows back to 0.2 (80
// pixels), wide enough for half labels.
void VyPDFDocumentRulerView::rulerStep(double unitPx, int subdivisions, double *step, double *stepPx, bool *halfLabels)
{
    const int half = subdivisions / 2;
    double d = 1.0;
    // Both conditions are needed for the loops to end: a unit of 0 pixels would never reach the
    // lower limit, and a factor of 1 would change nothing.
    if (unitPx > 0 && half > 1) {
        while (unitPx * d > 6.0 * subdivisions)
            d /= half;
        while (unitPx * d < 3.0 * subdivisions)
            d *= half;
    }
    *step = d;
    *stepPx = unitPx * d;
    *halfLabels = *stepPx > 6.0 * subdivisions;
}

// The sign is dropped, so distances before the origin read the same as those after it.
QString VyPDFDocumentRulerView::labelText(double value)
{
    QString text = formatNumber(std::abs(value), 'h', 4);
    // Labels show no trailing zeros: "2,5", not "2,5000".
    if (text.contains(QLatin1Char('.'))) {
        // Runs only when there is a decimal point, so "10" keeps its zero. "3.0000" first becomes
        // "3." and then loses the point as well. The comma is put in last because this part looks
        // for a point.
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

void VyPDFDocumentRulerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width(), h = height();
    if (m_kind == 2) {
        painter.fillRect(rect(), QColor(230, 230, 230));
        painter.setPen(Qt::black);
        painter.drawRect(0, 0, w - 1, h - 1);
        return;
    }
    const bool horizontal = m_kind == 0;
    const int unit = vyUserLengthUnit();
    const int n = subdivisions(unit);
    const int half = n / 2;
    const double zoom = m_singleView ? m_singleView->zoom() : 1.0;
    // Pixels that one user unit takes up at the current zoom.
    const double unitPx = vyViewDpiScale() * zoom * convertLength(1.0, unit, 4);
    double d = 1.0, stepPx = 0.0;
    bool halfLabels = false;
    rulerStep(unitPx, n, &d, &stepPx, &halfLabels);

    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::black);
    QFont majorFont = painter.font();
    majorFont.setPixelSize(9);
    QFont halfFont = painter.font();
    halfFont.setPixelSize(8);

    // Both points are in the view's widget coordinates, which match the ruler's along its own
    // axis. The origin stays at 0,0 when the current page is not in the layout.
    QPointF origin(0, 0);
    QPointF pointer(-1, -1);
    if (m_singleView) {
        const VyPDFPageLayout &layout = m_singleView->pageLayout();
        const int page = m_singleView->actualPageNr();
        if (page >= 0 && page < layout.pageSlots.size()) {
            const VyPDFPageLayoutRow &row = layout.rows[layout.pageSlots[page].row];
            // Zero lies at the corner of the page's row: of the whole row in continuous mode, of
            // its content otherwise.
            const QRectF r = m_singleView->isContinuousViewMode() ? row.rowRect : row.contentRect;
            origin = m_singleView->mapPoint(r.topLeft(), LayoutPx, WidgetPx);
        }
        pointer = m_singleView->mapFromGlobal(QCursor::pos());
    }
    if (horizontal) {
        painter.drawLine(0, 0, w, 0);
        painter.drawLine(0, h - 1, w, h - 1);
    } else {
        painter.drawLine(0, 0, 0, h);
        painter.drawLine(w - 1, 0, w - 1, h);
    }
    if (m_mouseInView) {
        QPen pen(QColor(100, 150, 255), 2, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin);
        painter.setPen(pen);
        if (horizontal)
            painter.drawLine(QPointF(pointer.x(), 0), QPointF(pointer.x(), h));
        else
            painter.drawLine(QPointF(0, pointer.y()), QPointF(w, pointer.y()));
        // The ticks are drawn with the same painter and need the black pen back.
        painter.setPen(Qt::black);
    }
    // Without a positive step the loops below would never advance.
    if (stepPx <= 0)
        return;

    const double length = horizontal ? w : h;
    const double depth = horizontal ? h : w;
    auto drawLabel = [&](double pos, double value, const QFont &font) {
        painter.setFont(font);
        const QString text = labelText(value);
        if (horizontal) {
            painter.drawText(QRectF(pos + 2, 2, h, h), Qt::TextSingleLine | Qt::TextDontClip, text);
        } else {
            // The text is turned to read upwards. In the turned frame x points up, so starting at
            // -textWidth puts the text just below its tick: at position 100 a label 15 wide covers
            // y from 102 to 117. The turn and shift are then undone in reverse order, because the
            // painter is shared with the ticks.
            const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
            painter.translate(2, pos + 2);
            painter.rotate(-90);
            painter.drawText(QRectF(-textWidth, 0, w, w), Qt::TextSingleLine | Qt::TextDontClip, text);
            painter.rotate(90);
            painter.translate(-2, -(pos + 2));
        }
    };
    auto drawTick = [&](double pos, int index) {
        // Ticks grow from the edge next to the view. On a ruler 20 deep they are 20 pixels long at
        // a label, 10 in the middle and 4 elsewhere.
        const double factor = index == 0 ? 1.0 : (index == half ? 0.5 : 0.2);
        const double len = depth * factor;
        if (horizontal)
            painter.drawLine(QPointF(pos, h), QPointF(pos, h - len));
        else
            painter.drawLine(QPointF(w, pos), QPointF(w - len, pos));
    };
    const double start = horizontal ? origin.x() : origin.y();
    double v = 0;
    // Runs from the origin towards the far end. When the view is scrolled the origin may lie
    // before the widget, and the first steps then fall outside it.
    for (double pos = start; pos < length; pos += stepPx, v += d) {
        drawLabel(pos, v, majorFont);
        if (halfLabels)
            drawLabel(pos + stepPx / 2, v + d / 2, halfFont);
        for (int i = 0; i < n; ++i)
            drawTick(pos + i * stepPx / n, i);
    }
    // Covers the part before the origin, running backwards. With the origin at 300 and a step of
    // 100 it labels 300, 200 and 100 as 0, 1 and 2, and the ticks of the last step fill the space
    // down to the edge. Nothing is drawn when the origin is at or before the edge.
    v = 0;
    for (double pos = start; pos > 0; pos -= stepPx, v -= d) {
        drawLabel(pos, v, majorFont);
        if (halfLabels)
            drawLabel(pos - stepPx / 2, v - d / 2, halfFont);
        for (int i = 0; i < n; ++i)
            drawTick(pos - i * stepPx / n, i);
    }
}
