#pragma once

// Pointer input for the tool benchmarks: events handed straight to the
// view's interaction, as the single view hands on the window's events.

#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewInteraction.h"

#include <QMouseEvent>

// A press, move (with the left button held) or release at p_pos.
inline void vyBenchMouse(VyPDFDocumentView &p_view, VyPDFDocumentSingleView *p_single, QEvent::Type p_type,
                         const QPointF &p_pos)
{
    const Qt::MouseButton button = p_type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = p_type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(p_type, p_pos, button, buttons, Qt::NoModifier);
    e.setAccepted(false);
    if (p_type == QEvent::MouseButtonPress)
        p_view.interaction()->mousePressEvent(p_single, &e);
    else if (p_type == QEvent::MouseMove)
        p_view.interaction()->mouseMoveEvent(p_single, &e);
    else
        p_view.interaction()->mouseReleaseEvent(p_single, &e);
}
