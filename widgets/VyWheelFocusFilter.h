#pragma once

#include <QObject>

class QWidget;

// In scrolled panels a turn of the wheel over a spin box or combo box
// changes its value only while it has the keyboard focus; otherwise the
// turn scrolls the panel (the nearest scroll area around it). The wheel no
// longer gives these controls the focus.
class VyWheelFocusFilter : public QObject
{
    Q_OBJECT
public:
    // Filters every spin box and combo box below p_root, those added later
    // included. The filter is a child of p_root.
    static void install(QWidget *p_root);

protected:
    bool eventFilter(QObject *p_watched, QEvent *p_event) override;

private:
    explicit VyWheelFocusFilter(QObject *p_parent) : QObject(p_parent) { }
    void watch(QObject *p_object);
};
