#pragma once

#include <QLineEdit>
#include <QPointF>
#include <QScrollBar>
#include <QSlider>

// A line edit that selects its whole text whenever it gets the focus.
class VyLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit VyLineEdit(QWidget *parent = nullptr);

protected:
    void focusInEvent(QFocusEvent *event) override;
};

// A scroll bar that reports where on its handle the pointer is during a drag.
class VyScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    VyScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    void setTrackMousePosRelToSlider(bool track) { m_tracking = track; }
    QPointF mousePosRelToSlider() const { return QPointF(m_relX, m_relY); }

signals:
    void sMousePosRelToSliderChanged();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    bool m_tracking = false;
    double m_relX = 0.0;
    double m_relY = 0.0;
};

// A slider that jumps to the clicked position, steps a set amount per wheel
// notch and reports every change it makes itself through sliderMoved.
class VySlider : public QSlider
{
    Q_OBJECT
public:
    explicit VySlider(QWidget *parent = nullptr);
    VySlider(Qt::Orientation orientation, QWidget *parent = nullptr);

    void setJumpToClick(bool jump) { m_jumpToClick = jump; }
    bool jumpToClick() const { return m_jumpToClick; }
    void setWheelStep(int step) { m_wheelStep = step < 0 ? 0 : step; }
    int wheelStep() const { return m_wheelStep; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int valueFromPosition(const QPoint &pos) const;
    void setValueAndReport(int value);

    bool m_jumpToClick = true;
    int m_wheelStep = 1;
};
