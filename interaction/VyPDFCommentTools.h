#pragma once

#include "VyPDFTool.h"

#include <fpdfview.h>
#include <vypdf_annot.h>

#include <QColor>
#include <QLineF>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QVector>

class VyPDFDocumentSingleViewBase;

// What a comment tool takes from the comment formatting at one moment.
struct VyPDFCommentToolSnapshot
{
    QColor stroke = Qt::transparent; // the opacity in the alpha
    double width = 0;
    QColor fill = Qt::transparent;
    QVector<float> dashes;
    int icon = 9;
    bool strokeVisible() const { return stroke.alpha() >= 1 && width > 0; }
    bool fillVisible() const { return fill.alpha() >= 1; }
};

// The base of the tools that draw a comment on a page of the current single
// view: the gesture is forgotten on activation, deactivation and view
// changes, and the tool sets its cursor on the views it works in.
class VyPDFCommentTool : public VyPDFTool
{
    Q_OBJECT

public:
    VyPDFCommentTool(VyPDFDocumentView *p_documentView, int p_id);

    void onActivated() override;
    void onDeactivated() override;
    void onCurrentSingleViewChanged(VyPDFDocumentSingleView *p_previous, VyPDFDocumentSingleView *p_view) override;
    void viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event) override;

    // Forgets a gesture in progress without writing anything.
    virtual void resetDrawing() = 0;
    virtual void applyCursor(VyPDFDocumentSingleView *p_view) = 0;
    // The annotation being written right now with its page, or {null, -1}.
    virtual QPair<VYPDF_ANNOTDICT, int> pendingAnnotation() const = 0;

    FPDF_DOCUMENT engineDocument() const;
    VyPDFCommentToolSnapshot currentFormatting() const;

protected:
    // The Qt cross cursor on the tool layer.
    static void applyCrossCursor(VyPDFDocumentSingleView *p_view);
    // A report of the tool (source {1, id}, annotations) to the view.
    void sendReport(int p_type, const QList<QPair<VYPDF_ANNOTDICT, int>> &p_annotations);
    // After a creation: the plain hand tool, then the new comments selected.
    void switchToHandAndSelect(const QList<QPair<VYPDF_ANNOTDICT, int>> &p_annotations);
    bool isCurrent(VyPDFDocumentSingleView *p_view) const { return p_view && p_view == currentSingleView(); }
    // The pen width of the rubber band in widget pixels (at least 1).
    static double penWidthPx(VyPDFDocumentSingleView *p_view, int p_page, double p_width);
};

// The tools whose gesture is one drag from a start to an end point (lines,
// rectangles, ellipses): the shape is written when the button is released.
class VyPDFCommentDragTool : public VyPDFCommentTool
{
    Q_OBJECT

public:
    using VyPDFCommentTool::VyPDFCommentTool;

    void viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void resetDrawing() override;
    void applyCursor(VyPDFDocumentSingleView *p_view) override { applyCrossCursor(p_view); }
    QPair<VYPDF_ANNOTDICT, int> pendingAnnotation() const override { return {nullptr, -1}; }

    virtual VYPDF_ANNOTDICT createAnnotation() = 0;

protected:
    // Whether the formatting makes the shape visible.
    virtual bool isVisible(const VyPDFCommentToolSnapshot &p_formatting) const = 0;
    // The end point as Shift constrains it.
    virtual QPointF constrainedEnd(const QPointF &p_start, const QPointF &p_end) const = 0;

    bool m_drawing = false;
    int m_page = -1;
    QPointF m_start;
    QPointF m_end;
};

// Lines (tool 23) and arrows (tool 24).
class VyPDFCommentLineTool : public VyPDFCommentDragTool
{
    Q_OBJECT

public:
    VyPDFCommentLineTool(VyPDFDocumentView *p_documentView, int p_id, int p_startEnding, int p_endEnding);

    void paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter) override;
    VYPDF_ANNOTDICT createAnnotation() override;
    // The end snapped to a multiple of 45 degrees around the start, keeping
    // the length.
    static QPointF snapTo45(const QPointF &p_start, const QPointF &p_end);

protected:
    bool isVisible(const VyPDFCommentToolSnapshot &p_formatting) const override { return p_formatting.strokeVisible(); }
    QPointF constrainedEnd(const QPointF &p_start, const QPointF &p_end) const override
    {
        return snapTo45(p_start, p_end);
    }

private:
    int m_startEnding;
    int m_endEnding;
};

// Rectangles (tool 25) and ellipses (tool 26).
class VyPDFCommentSquareEllipseTool : public VyPDFCommentDragTool
{
    Q_OBJECT

public:
    VyPDFCommentSquareEllipseTool(VyPDFDocumentView *p_documentView, int p_id, bool p_square);

    void paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter) override;
    VYPDF_ANNOTDICT createAnnotation() override;
    // The end moved so that the rectangle from the start is a square whose
    // side is the smaller extent, in the quadrant of the drag.
    static QPointF squareEnd(const QPointF &p_start, const QPointF &p_end);

protected:
    bool isVisible(const VyPDFCommentToolSnapshot &p_formatting) const override
    {
        return p_formatting.strokeVisible() || p_formatting.fillVisible();
    }
    QPointF constrainedEnd(const QPointF &p_start, const QPointF &p_end) const override
    {
        return squareEnd(p_start, p_end);
    }

private:
    bool m_square;
};

// Polygons (tool 27) and polylines (tool 28): a click per vertex, finished
// by a double click, a right click or Escape.
class VyPDFCommentPolyTool : public VyPDFCommentTool
{
    Q_OBJECT

public:
    VyPDFCommentPolyTool(VyPDFDocumentView *p_documentView, int p_id, bool p_polygon);

    void paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter) override;
    void viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseDoubleClickEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewKeyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event) override;
    void resetDrawing() override;
    void applyCursor(VyPDFDocumentSingleView *p_view) override { applyCrossCursor(p_view); }
    QPair<VYPDF_ANNOTDICT, int> pendingAnnotation() const override { return {nullptr, -1}; }

    VYPDF_ANNOTDICT createAnnotation();
    void finishDrawing(VyPDFDocumentSingleView *p_view);

private:
    bool m_polygon;
    int m_startEnding = 0;
    int m_endEnding = 0;
    bool m_drawing = false;
    int m_page = -1;
    QPointF m_lastClickPoint;
    QList<QPointF> m_vertices;
};

// Notes (tool 29): a click places a 20 x 20 note with its open pop-up.
class VyPDFCommentTextNoteTool : public VyPDFCommentTool
{
    Q_OBJECT

public:
    explicit VyPDFCommentTextNoteTool(VyPDFDocumentView *p_documentView);

    void viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void resetDrawing() override { }
    void applyCursor(VyPDFDocumentSingleView *p_view) override { applyCrossCursor(p_view); }
    QPair<VYPDF_ANNOTDICT, int> pendingAnnotation() const override { return {nullptr, -1}; }

    // The note and its pop-up; both null when nothing was made.
    QPair<VYPDF_ANNOTDICT, VYPDF_ANNOTDICT> createAnnotation(const QPointF &p_corner, int p_page);
};

// The freehand pen (tool 21) and the ink eraser (tool 22). The pen writes
// its Ink annotation while the pointer moves, one point per 3 pixels,
// drawing only the new segments into its appearance, and re-renders only
// the squares around them; the eraser cuts points and segments of the
// page's Ink annotations that its path touches. Neither waits for the
// engine while the pointer moves: points and eraser segments that find the
// engine busy (a page being recorded) are kept and written together as
// soon as it is free, at the latest on release.
class VyPDFCommentInkTool : public VyPDFCommentTool
{
    Q_OBJECT

public:
    VyPDFCommentInkTool(VyPDFDocumentView *p_documentView, bool p_eraser);

    void viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void resetDrawing() override;
    void applyCursor(VyPDFDocumentSingleView *p_view) override;
    QPair<VYPDF_ANNOTDICT, int> pendingAnnotation() const override;

private:
    // The colour and width in use; false when the tool cannot draw.
    bool usable(QColor *p_color, double *p_width) const;
    void stopDrawing();
    // Writes the kept points or eraser segments: at once when p_wait,
    // otherwise only when the engine is free (else a retry is scheduled).
    void writePending(bool p_wait);
    void penStep(VyPDFDocumentSingleView *p_view);
    void eraserPass(VyPDFDocumentSingleView *p_view);
    // Reads the page's Ink annotations into m_inks when the page's
    // annotation count is not the one they were read at.
    void readPageInks();

    const double m_minPenStep = 3.0;
    const double m_minEraserStep = 1.0;
    bool m_eraser;
    bool m_drawing = false;
    VYPDF_ANNOTDICT m_annotation = nullptr;
    int m_page = -1;
    QPointF m_lastWidgetPos;
    QPointF m_lastPoint;
    int m_pointerPage = -1;
    QPointF m_currentPoint;
    QPointF m_newWidgetPos;
    // Work not yet written, in PDF user space of m_page: pen points after
    // m_writtenPoint, or eraser segments.
    QPointer<VyPDFDocumentSingleView> m_pendingView;
    QColor m_color;
    double m_width = 0;
    QPointF m_writtenPoint;
    QVector<QPointF> m_pendingPoints;
    QVector<QLineF> m_pendingSegments;
    // The eraser's page Ink annotations during a drag, with the bounds of
    // their points (only the eraser changes them meanwhile), read once per
    // drag and again when the page's annotation count moves.
    struct PageInk
    {
        VYPDF_ANNOTDICT annot;
        QRectF points;
        double width;
    };
    QVector<PageInk> m_inks;
    int m_inksCount = -1;
    QTimer m_retry;
};
