/*
 * Extends Qt's line edit, scroll bar and slider with their own focus, drag and click behaviour.
 * The scroll bar turns tracked drag moves into a pointer position relative to its handle and
 * signals when that position changes. The slider works out a value from mouse, wheel and page-key
 * input, sets it and then emits sliderMoved, so a listener on that signal also hears of steps made
 * without holding the handle.
 */
#include "VyInputWidgets.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>
#include <cmath>

VyLineEdit::VyLineEdit(QWidget *parent) : QLineEdit(parent) { }

void VyLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // After the event that gave the focus (a click included) has been handled.
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

VyScrollBar::VyScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent) { }

// The tolerance is relative, one part in 10^12 of the smaller magnitude, so a zero on either side
// would demand exact equality. Zero therefore gets an absolute limit of 1e-12.
static bool nearlyEqual(double a, double b)
{
    if (a == 0.0 || b == 0.0)
        return std::abs(a - b) <= 1e-12;
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

void VyScrollBar::mouseMoveEvent(QMouseEvent *event)
{
    // The base class moves the handle first, so the handle rectangle read below is the one after
    // this move.
    QScrollBar::mouseMoveEvent(event);
    if (!(event->buttons() & Qt::LeftButton) || !m_tracking)
        return;
    const QPoint pos = mapFromGlobal(event->globalPos());
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    if (handle.width() <= 0 || handle.height() <= 0)
        return;
    const QPoint offset = pos - handle.topLeft();
    // A pointer 30 pixels into a handle 120 pixels wide gives 0.25; one dragged past an edge stays
    // at 0 or 1.
    const double x = std::clamp(double(offset.x()) / handle.width(), 0.0, 1.0);
    const double y = std::clamp(double(offset.y()) / handle.height(), 0.0, 1.0);
    const bool changed = !nearlyEqual(x, m_relX) || !nearlyEqual(y, m_relY);
    m_relX = x;
    m_relY = y;
    if (changed)
        emit sMousePosRelToSliderChanged();
}

VySlider::VySlider(QWidget *parent) : QSlider(parent) { }

VySlider::VySlider(Qt::Orientation orientation, QWidget *parent) : QSlider(orientation, parent) { }

int VySlider::valueFromPosition(const QPoint &pos) const
{
    if (orientation() == Qt::Horizontal)
        return QStyle::sliderValueFromPosition(minimum(), maximum(), pos.x(), width(), invertedAppearance());
    return QStyle::sliderValueFromPosition(minimum(), maximum(), pos.y(), height(), invertedAppearance());
}

void VySlider::setValueAndReport(int value)
{
    setValue(std::clamp(value, minimum(), maximum()));
    emit sliderMoved(sliderPosition());
}

void VySlider::mousePressEvent(QMouseEvent *event)
{
    if (!m_jumpToClick || event->button() != Qt::LeftButton) {
        QSlider::mousePressEvent(event);
        return;
    }
    // mouseMoveEvent treats a move as a drag only while the slider counts as down, so the press
    // has to set this.
    setSliderDown(true);
    setValue(valueFromPosition(event->pos()));
    event->accept();
    emit sliderMoved(sliderPosition());
}

void VySlider::mouseMoveEvent(QMouseEvent *event)
{
    if (m_jumpToClick && (event->buttons() & Qt::LeftButton) && isSliderDown()) {
        setValue(valueFromPosition(event->pos()));
        event->accept();
        emit sliderMoved(sliderPosition());
        return;
    }
    QSlider::mouseMoveEvent(event);
}

void VySlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_jumpToClick && event->button() == Qt::LeftButton) {
        setSliderDown(false);
        emit sliderMoved(sliderPosition());
        return;
    }
    QSlider::mouseReleaseEvent(event);
}

void VySlider::wheelEvent(QWheelEvent *event)
{
    if (event->buttons() != Qt::NoButton) {
        QSlider::wheelEvent(event);
        return;
    }
    event->accept();
    const QPoint angle = event->angleDelta();
    const int delta = angle.x() != 0 ? angle.x() : angle.y();
    if (delta == 0)
        return;
    // Halves round towards positive infinity.
    const int change = int(std::floor(delta / 120.0 * m_wheelStep + 0.5));
    // With a wheel step of 3, a full notch (120) changes the value by 3, half a notch up by 2 and
    // half a notch down by 1.
    setValueAndReport(value() + change);
}

void VySlider::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() == Qt::NoModifier) {
        if (event->key() == Qt::Key_PageUp) {
            setValueAndReport(value() + pageStep());
            return;
        }
        if (event->key() == Qt::Key_PageDown) {
            setValueAndReport(value() - pageStep());
            return;
        }
    }
    QSlider::keyPressEvent(event);
}
