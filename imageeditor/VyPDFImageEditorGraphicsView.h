#pragma once

#include <QGraphicsView>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QVector>

// The view of the image editor's canvas: scrolls with the hand (mode 0) or
// drags a cut-out rectangle (mode 1), zooms with Ctrl and the wheel over a
// fixed table of steps, and reports the pointer's scene position.
class VyPDFImageEditorGraphicsView : public QGraphicsView
{
    Q_OBJECT
public:
    enum Mode { HandMode = 0, CutoutMode = 1 };

    explicit VyPDFImageEditorGraphicsView(QWidget *p_parent = nullptr);

    int mode() const { return m_mode; }
    void setMode(int p_mode) { m_mode = p_mode; }

    // The zoom steps, ascending, from 0.01 to 80.
    static const QVector<double> &zoomSteps();
    // The index of the smallest step strictly above p_scale (p_up) or of the
    // largest step strictly below it; -1 when there is none.
    static int nextZoomStep(double p_scale, bool p_up);

signals:
    void sViewScaleChanged();
    // The rectangle as dragged, before it is clipped to the image.
    void sCutoutRectChanged(QRect p_cutoutRect);
    void sCurrentSceneCursorPosChanged(bool p_valid, QPointF p_currentSceneCursorPos);

protected:
    void mousePressEvent(QMouseEvent *p_event) override;
    void mouseMoveEvent(QMouseEvent *p_event) override;
    void mouseReleaseEvent(QMouseEvent *p_event) override;
    void wheelEvent(QWheelEvent *p_event) override;

private:
    bool m_dragging = false;
    QPoint m_lastMousePos;
    QPointF m_cutoutAnchor;
    int m_mode = HandMode;
};
