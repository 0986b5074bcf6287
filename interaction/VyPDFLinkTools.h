#pragma once

#include "VyPDFAnnotationInteractable.h"
#include "VyPDFTool.h"

#include <QPolygonF>

// The eleven points of a frame: the corners P0 (origin), P1 (along the y
// axis), P2, P3 (along the x axis) with the middles of the edges between
// them, the rotation grip 10 units beyond the middle of P3 to P0 (away from
// P1), that middle again and P0 again.
QPolygonF vyBuildRotatedFrameOutlineWithMidpoints(const QPointF &p_origin, const QPointF &p_xAxis,
                                                  const QPointF &p_yAxis, double p_width, double p_height);

// The tools that let the user drag a rectangle on a page (links, text
// boxes, images): press, move with Shift for a square, the overlay, the
// cursor and the reset are shared; each tool has its own release. Points
// are in page user points of the drawing's page.
class VyPDFAreaDrawingTool : public VyPDFTool
{
    Q_OBJECT

public:
    VyPDFAreaDrawingTool(int p_id, VyPDFDocumentView *p_documentView);

    void onActivated() override;
    void onDeactivated() override;
    void onCurrentSingleViewChanged(VyPDFDocumentSingleView *p_previous, VyPDFDocumentSingleView *p_view) override;
    void viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event) override;
    void viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter) override;

    virtual void resetDrawing();
    void applyCursor(VyPDFDocumentSingleView *p_view);
    static QPointF clampedPagePoint(VyPDFDocumentSingleView *p_view, int p_page, const QPointF &p_widgetPoint);

protected:
    bool m_drawing = false;
    int m_page = -1;
    QPointF m_start;
    QPointF m_end;
};

// Tool 34: a dragged rectangle becomes a Link annotation without
// destination or action, selected under the editing hand.
class VyPDFLinkRectTool : public VyPDFAreaDrawingTool
{
    Q_OBJECT

public:
    explicit VyPDFLinkRectTool(VyPDFDocumentView *p_documentView);
    VYPDF_ANNOTDICT createLinkFromRect(VyPDFDocumentSingleView *p_view);
    void viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
};

// A Link annotation: followed by a click under the plain hand; under the
// editing hand selected, moved, resized and rotated quadrilateral by
// quadrilateral, eleven grips each (ids 11 j + i).
class VyPDFLinkInteractable : public VyPDFAnnotationInteractable
{
    Q_OBJECT

public:
    VyPDFLinkInteractable(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_annotation, int p_page);

    // The quadrilaterals P0 upper left, P1 lower left, P2 lower right, P3
    // upper right; with an index only that one; the Rect without QuadPoints.
    void linkQuads(QList<QPolygonF> &p_quads, int p_index = -1) const;
    void rebuildHandles();
    void setQuadHandles(const QPolygonF &p_outline, int p_index, bool p_init);
    // The grips (with the move offset) as QuadPoints, their union as Rect, M.
    void writeQuads();

    void beginHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                         Qt::KeyboardModifiers p_modifiers) override;
    void dragHandle(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle, const QPointF &p_startPosition,
                    const QPointF &p_previousPosition, Qt::KeyboardModifiers p_modifiers) override;
    void endHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                       Qt::KeyboardModifiers p_modifiers) override;
    bool isSelectable(int) const override { return true; }
    bool isMultiSelectable(int) const override { return false; }
    bool isActivatedByClick(bool p_editorMode) const override { return !p_editorMode; }
    bool isMovable() const override { return true; }
    bool isConfinedToPage() const override { return true; }
    bool isAvailableForTool(bool) const override { return true; }
    void paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter, bool p_isCurrentView) override;
    void endMove(VyPDFDocumentSingleView *p_view, const QPointF &p_point, const QPointF &p_pressPoint) override;
    void activate(VyPDFDocumentSingleView *p_view) override;

private:
    QPointF m_anchor;
};
