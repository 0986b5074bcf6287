/*
 * Turns mouse and wheel input into scrolling, cut-out rectangles and zoom steps. A left press
 * starts a drag by setting m_dragging and a start point; moves continue it according to m_mode and
 * the release ends it, with the wheel ignored meanwhile. The cut-out goes straight to the scene
 * and is also announced by signal, while the zoom lives only in the view's transform.
 */
#include "VyPDFImageEditorGraphicsView.h"

#include "VyPDFImageEditorGraphicsScene.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

VyPDFImageEditorGraphicsView::VyPDFImageEditorGraphicsView(QWidget *p_parent) : QGraphicsView(p_parent)
{
    viewport()->setCursor(Qt::OpenHandCursor);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
}

const QVector<double> &VyPDFImageEditorGraphicsView::zoomSteps()
{
    // The zoom field uses positions in this table as item indexes, and nextZoomStep scans it in
    // order, so it has to stay ascending and without duplicates.
    static const QVector<double> steps = {0.01, 0.02, 0.04, 0.0625, 0.125, 0.25, 0.33, 0.5, 0.667, 0.75, 1,  1.25,
                                          1.5,  1.75, 2,    3,      4,     6,    8,    10,  20,    40,   60, 80};
    return steps;
}

int VyPDFImageEditorGraphicsView::nextZoomStep(double p_scale, bool p_up)
{
    // From 0.9, up gives index 10 (scale 1) and down gives index 9 (0.75); from 80, up gives -1.
    const QVector<double> &steps = zoomSteps();
    if (p_up) {
        for (int i = 0; i < steps.size(); ++i)
            if (steps.at(i) > p_scale)
                return i;
    } else {
        for (int i = steps.size() - 1; i >= 0; --i)
            if (steps.at(i) < p_scale)
                return i;
    }
    return -1;
}

void VyPDFImageEditorGraphicsView::mousePressEvent(QMouseEvent *p_event)
{
    // The scene never sees the mouse: the view handles it alone.
    QWidget::mousePressEvent(p_event);
    if (p_event->button() != Qt::LeftButton)
        return;
    if (m_mode == HandMode) {
        m_dragging = true;
        m_lastMousePos = p_event->pos();
        viewport()->setCursor(Qt::ClosedHandCursor);
        // QWidget's handler ignores the event, so accepting it has to come after that call.
        p_event->accept();
    } else if (m_mode == CutoutMode) {
        auto *canvas = qobject_cast<VyPDFImageEditorGraphicsScene *>(scene());
        if (!canvas)
            return;
        m_dragging = true;
        m_cutoutAnchor = mapToScene(p_event->pos());
        canvas->setCutoutRect(QRect());
        emit sCutoutRectChanged(QRect());
        p_event->accept();
    }
}

void VyPDFImageEditorGraphicsView::mouseMoveEvent(QMouseEvent *p_event)
{
    QWidget::mouseMoveEvent(p_event);
    const QPointF scenePos = mapToScene(p_event->pos());
    emit sCurrentSceneCursorPosChanged(true, scenePos);
    if (!(p_event->buttons() & Qt::LeftButton) || !m_dragging)
        return;
    if (m_mode == HandMode) {
        // A pointer that moves 10 pixels to the right lowers the value by 10, so the content
        // follows the hand.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + (m_lastMousePos.x() - p_event->pos().x()));
        verticalScrollBar()->setValue(verticalScrollBar()->value() + (m_lastMousePos.y() - p_event->pos().y()));
        m_lastMousePos = p_event->pos();
    } else if (m_mode == CutoutMode) {
        // A drag from (50.4, 20.6) to (10.2, 5.5) is normalized and rounded outwards to a 41x16
        // rectangle at (10, 5).
        const QRect rect = QRectF(m_cutoutAnchor, scenePos - m_cutoutAnchor).normalized().toAlignedRect();
        if (auto *canvas = qobject_cast<VyPDFImageEditorGraphicsScene *>(scene()))
            canvas->setCutoutRect(rect);
        emit sCutoutRectChanged(rect);
    }
    p_event->accept();
}

void VyPDFImageEditorGraphicsView::mouseReleaseEvent(QMouseEvent *p_event)
{
    QWidget::mouseReleaseEvent(p_event);
    if (p_event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    if (m_mode == HandMode)
        viewport()->setCursor(Qt::OpenHandCursor);
    p_event->accept();
}

void VyPDFImageEditorGraphicsView::wheelEvent(QWheelEvent *p_event)
{
    // The wheel only zooms, and only with Ctrl; it never scrolls.
    if (p_event->buttons() != Qt::NoButton || m_dragging || !(p_event->modifiers() & Qt::ControlModifier))
        return;
    // Only the sign counts: a delta of 120 gives 15 and moves one step, and so does 240.
    const int notches = qRound(p_event->angleDelta().y() * 0.125);
    const int step = nextZoomStep(transform().m11(), notches >= 0);
    if (step < 0)
        return;
    const double scale = zoomSteps().at(step);
    // setTransform replaces the old matrix instead of multiplying it, so the scale is a table
    // value again and the next step starts from there.
    setTransform(QTransform::fromScale(scale, scale));
    emit sViewScaleChanged();
}
