#include "VyWheelFocusFilter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

bool isValueControl(QObject *p_object)
{
    return qobject_cast<QAbstractSpinBox *>(p_object) || qobject_cast<QComboBox *>(p_object);
}

} // namespace

void VyWheelFocusFilter::install(QWidget *p_root)
{
    if (!p_root || p_root->findChild<VyWheelFocusFilter *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new VyWheelFocusFilter(p_root);
    filter->watch(p_root);
    for (QWidget *w : p_root->findChildren<QWidget *>())
        filter->watch(w);
}

void VyWheelFocusFilter::watch(QObject *p_object)
{
    // Every widget is watched for children added later; the value controls
    // for the wheel.
    p_object->removeEventFilter(this);
    p_object->installEventFilter(this);
    if (isValueControl(p_object)) {
        auto *control = static_cast<QWidget *>(p_object);
        if (control->focusPolicy() == Qt::WheelFocus)
            control->setFocusPolicy(Qt::StrongFocus);
    }
}

bool VyWheelFocusFilter::eventFilter(QObject *p_watched, QEvent *p_event)
{
    // A child is added while it is still being made; once polished it is
    // looked at again (its kind known then). Its own children were watched
    // when it was added, or are watched as they are added to it.
    if (p_event->type() == QEvent::ChildAdded || p_event->type() == QEvent::ChildPolished) {
        QObject *child = static_cast<QChildEvent *>(p_event)->child();
        if (child->isWidgetType()) {
            watch(child);
            if (p_event->type() == QEvent::ChildAdded) {
                for (QWidget *w : static_cast<QWidget *>(child)->findChildren<QWidget *>())
                    watch(w);
            }
        }
        return false;
    }
    if (p_event->type() != QEvent::Wheel || !isValueControl(p_watched))
        return false;
    auto *control = static_cast<QWidget *>(p_watched);
    if (control->hasFocus())
        return false;
    // The panel scrolls: its scroll bar takes the turn.
    for (QWidget *w = control->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            QScrollBar *bar = static_cast<QWheelEvent *>(p_event)->angleDelta().y() != 0 ? area->verticalScrollBar()
                                                                                         : area->horizontalScrollBar();
            QApplication::sendEvent(bar, p_event);
            return true;
        }
    }
    p_event->ignore();
    return true;
}
