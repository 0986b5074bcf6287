/*
 * Shows the document enlarged around a focus point in a small tool window. setFocusPoint() scrolls
 * the view so that a given page point lies in its middle, and zoomBy() changes the zoom while
 * holding that point in place. The slider, buttons and zoom field all end in zoomBy(); afterwards
 * the window reads the zoom back into its controls and asks for a repaint of the document view.
 * The magnify view starts without a document view, and until setDocumentView() supplies one,
 * focusing and zooming do nothing.
 */
#include "VyPDFMagnifyWindow.h"

#include "VyZoomFieldText.h"

#include "VyHelpers.h"
#include "VyInputWidgets.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegExpValidator>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Equal as qFuzzyCompare, where a zero takes an absolute bound.
bool sameCoordinate(double a, double b)
{
    // qFuzzyCompare is relative, so next to a zero even a tiny rounding difference would count as
    // unequal. Here 0 and 1e-13 are the same.
    if (a == 0.0 || b == 0.0)
        return std::abs(a - b) <= 1e-12;
    return qFuzzyCompare(a, b);
}

} // namespace

VyPDFDocumentMagnifyView::VyPDFDocumentMagnifyView(QWidget *parent, VyPDFDocumentView *documentView)
    : VyPDFDocumentSingleViewBase(parent, documentView)
{
    setZoom(4.0);
    setCenteredWhenSmaller(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(50, 50);
}

void VyPDFDocumentMagnifyView::setDocumentView(VyPDFDocumentView *documentView)
{
    if (documentView == this->documentView())
        return;
    // Layout, visible pages and offset were worked out for the former document view, so all three
    // are marked before the repaint.
    replaceDocumentView(documentView);
    markLayoutDirty();
    markVisiblePagesDirty();
    markViewOffsetDirty();
    requestRepaint(false, false, nullptr);
}

void VyPDFDocumentMagnifyView::setFocusPoint(const QPointF &point, int pageNr, int rotation, int viewMode)
{
    if (!documentView())
        return;
    // Rotation and view mode are applied before the point is mapped, because its layout position
    // depends on both.
    if (rotation != this->rotation()) {
        setRotationValue(rotation);
        markLayoutDirty();
        markVisiblePagesDirty();
        markViewOffsetDirty();
        notifyViewChanged(ViewRotated);
        requestRepaint(false, false, nullptr);
    }
    if (viewMode != this->viewMode()) {
        setViewModeValue(viewMode);
        markLayoutDirty();
        markVisiblePagesDirty();
        markViewOffsetDirty();
        notifyViewChanged(ViewLayoutChanged);
        requestRepaint(false, false, nullptr);
    }
    // mapPoint() gets a copy it may change; pageNr stays as given for the comparison and the
    // notice below.
    int page = pageNr;
    const QPointF layoutPos = mapPoint(point, UnrotatedPagePt, LayoutPx, &page);
    // Half the widget's size is taken off to centre the point: layout position (500, 300) in a 200
    // by 100 widget gives scroll (400, 250).
    const QPointF scroll = layoutPos - QPointF(width() * 0.5, height() * 0.5);
    if (pageNr == actualPageNr() && sameCoordinate(scroll.x(), scrollPosition().x())
        && sameCoordinate(scroll.y(), scrollPosition().y()))
        return;
    setScrollPositionValue(scroll);
    m_focusPoint = point;
    setActualPageValue(pageNr);
    m_focusPageNr = pageNr;
    markVisiblePagesDirty();
    notifyViewChanged(ActualPageChanged, pageNr, pageNr);
    notifyViewChanged(ViewScrolled);
    requestRepaint(false, false, nullptr);
}

// The value counts just for mode 1, which sets the zoom directly; 0 and 2 step down and up, and 3
// returns to 100%. A negative focus page means there is no point to hold, so nothing is zoomed.
void VyPDFDocumentMagnifyView::zoomBy(int how, double value)
{
    if (!documentView() || m_focusPageNr < 0)
        return;
    int page = m_focusPageNr;
    const QPointF before = mapPoint(m_focusPoint, UnrotatedPagePt, WidgetPx, &page);
    switch (how) {
    case 0:
        stepZoom(-1);
        break;
    case 1:
        setZoom(value);
        break; // setZoom clamps to the zoom steps' range
    case 2:
        stepZoom(1);
        break;
    case 3:
        setZoom(1.0);
        break;
    default:
        break;
    }
    // Reset because the first mapPoint() call may have changed it.
    page = m_focusPageNr;
    const QPointF after = mapPoint(m_focusPoint, UnrotatedPagePt, WidgetPx, &page);
    if (after != before) {
        // Scrolls by as much as the zoom moved the focus point. If it went from x 100 to 500 in
        // the widget, the scroll grows by 400 and the point is back at 100.
        setScrollPositionValue(scrollPosition() + (after - before));
        markVisiblePagesDirty();
        notifyViewChanged(ViewScrolled);
        requestRepaint(false, false, nullptr);
    }
}

void VyPDFDocumentMagnifyView::resizeEvent(QResizeEvent *event)
{
    VyPDFDocumentSingleViewBase::resizeEvent(event);
    // The middle of the widget has moved, so the same focus point needs a new scroll position.
    setFocusPoint(m_focusPoint, m_focusPageNr, rotation(), viewMode());
}

// --- window ----------------------------------------------------------------

VyPDFMagnifyWindow::VyPDFMagnifyWindow(QWidget *parent) : VyCustomTitlebarWindow(parent)
{
    setWindowFlag(Qt::Tool, true);
    setWindowTitle(tr("Magnifying tool"));
    titlebar()->setTitle(windowTitle());
    titlebar()->setMaximizeButtonVisible(false);
    titlebar()->setMinimizeButtonVisible(false);
    titlebar()->setFullscreenButtonVisible(false);
    titlebar()->setIconMenuButtonVisible(false);

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_magnifyView = new VyPDFDocumentMagnifyView(central, nullptr);
    layout->addWidget(m_magnifyView);
    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(3, 3, 3, 3);
    controls->setSpacing(3);
    layout->addLayout(controls);

    auto *lock = new QCheckBox(tr("Lock"), central);
    lock->setObjectName(QStringLiteral("lockCheckBox"));
    lock->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    connect(lock, &QCheckBox::stateChanged, this, &VyPDFMagnifyWindow::onLockCheckBoxStateChanged);

    m_zoomMinusButton = new QPushButton(central);
    m_zoomMinusButton->setIcon(loadIcon(QStringLiteral(":img/misc/minus.svg")));
    m_zoomMinusButton->setIconSize(QSize(16, 16));
    connect(m_zoomMinusButton, &QPushButton::clicked, this, &VyPDFMagnifyWindow::onZoomMinusButtonClicked);

    const QVector<double> &steps = VyPDFDocumentSingleViewBase::zoomSteps();
    m_zoomSlider = new VySlider(Qt::Horizontal, central);
    m_zoomSlider->setJumpToClick(true);
    // The slider counts in whole percent, so a zoom of 4.0 stands at 400.
    m_zoomSlider->setRange(qRound(steps.first() * 100), qRound(steps.last() * 100));
    m_zoomSlider->setSingleStep(1);
    m_zoomSlider->setPageStep(100);
    // QSlider emits sliderMoved only while the handle is held down, so values set after a button
    // press or typed zoom do not come back as a zoom change.
    connect(m_zoomSlider, &QSlider::sliderMoved, this, &VyPDFMagnifyWindow::onZoomSliderMoved);

    m_zoomPlusButton = new QPushButton(central);
    m_zoomPlusButton->setIcon(loadIcon(QStringLiteral(":img/misc/plus.svg")));
    m_zoomPlusButton->setIconSize(QSize(16, 16));
    connect(m_zoomPlusButton, &QPushButton::clicked, this, &VyPDFMagnifyWindow::onZoomPlusButtonClicked);

    // Takes a comma as decimal mark and an optional blank and percent sign: "12,5 %" can be typed,
    // "12.5" cannot.
    const QRegExp pattern(QStringLiteral("^\\d*\\,?\\d*\\s?\\%?$"), Qt::CaseSensitive);
    m_zoomComboBox = new QComboBox(central);
    m_zoomComboBox->setEditable(true);
    m_zoomComboBox->setInsertPolicy(QComboBox::NoInsert);
    m_zoomComboBox->setFixedWidth(80);
    m_zoomComboBox->setValidator(new QRegExpValidator(pattern, m_zoomComboBox));
    auto *edit = new VyLineEdit(m_zoomComboBox);
    edit->setMaxLength(8);
    edit->setValidator(new QRegExpValidator(pattern, edit));
    m_zoomComboBox->setLineEdit(edit);
    edit->setCompleter(nullptr);
    m_zoomComboBox->setCompleter(nullptr);
    for (double step : steps)
        m_zoomComboBox->addItem(vyZoomFieldText(step));
    connect(edit, &QLineEdit::editingFinished, this, &VyPDFMagnifyWindow::onZoomLineEditEditingFinished);
    // Connected after the items are added: the first item of an empty combo box becomes current
    // and emits this signal, which would set the zoom to the lowest step.
    connect(m_zoomComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VyPDFMagnifyWindow::onZoomComboBoxCurrentIndexChanged);

    controls->addWidget(lock);
    controls->addWidget(m_zoomMinusButton);
    controls->addWidget(m_zoomSlider);
    controls->addWidget(m_zoomPlusButton);
    controls->addWidget(m_zoomComboBox);
    setCentralWidget(central);
    // Replaces the text left by the first item with the view's real zoom.
    updateZoomControls();
}

void VyPDFMagnifyWindow::updateZoomControls()
{
    const double zoom = m_magnifyView->zoom();
    m_zoomComboBox->lineEdit()->setText(vyZoomFieldText(zoom));
    m_zoomSlider->setValue(qRound(zoom * 100));
}

void VyPDFMagnifyWindow::onZoomLineEditEditingFinished()
{
    bool ok = false;
    const double factor = vyParseZoomFieldText(m_zoomComboBox->lineEdit()->text(), &ok);
    if (ok)
        m_magnifyView->zoomBy(1, factor);
    // Runs even when the text could not be read, which puts the current zoom back into the field.
    // It also shows the limited value when the number typed was out of range.
    updateZoomControls();
    emit sRequestDocumentViewRepaint();
}

void VyPDFMagnifyWindow::onZoomComboBoxCurrentIndexChanged(int)
{
    // The chosen item's text is already in the line edit, so a choice is treated like typed text.
    onZoomLineEditEditingFinished();
}

void VyPDFMagnifyWindow::onZoomSliderMoved(int p_position)
{
    m_magnifyView->zoomBy(1, p_position / 100.0);
    updateZoomControls();
    emit sRequestDocumentViewRepaint();
}

void VyPDFMagnifyWindow::onZoomMinusButtonClicked()
{
    m_magnifyView->zoomBy(0, -1);
    updateZoomControls();
    emit sRequestDocumentViewRepaint();
}

void VyPDFMagnifyWindow::onZoomPlusButtonClicked()
{
    m_magnifyView->zoomBy(2, -1);
    updateZoomControls();
    emit sRequestDocumentViewRepaint();
}

void VyPDFMagnifyWindow::onLockCheckBoxStateChanged(int p_state)
{
    m_magnifyView->setLocked(p_state == Qt::Checked);
    emit sRequestDocumentViewRepaint();
}

void VyPDFMagnifyWindow::closeEvent(QCloseEvent *event)
{
    VyCustomTitlebarWindow::closeEvent(event);
    // Accepted after the base class has run, so the window closes whatever the base decided, and
    // sClosed follows.
    event->accept();
    emit sClosed();
}

void VyPDFMagnifyWindow::resizeEvent(QResizeEvent *event)
{
    VyCustomTitlebarWindow::resizeEvent(event);
    emit sRequestDocumentViewRepaint();
}
