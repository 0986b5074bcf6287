#pragma once

#include "VyPDFCommentTools.h"

#include <QImage>
#include <QPointF>

class VyPDFStampTemplate;

// The stamp tool (tool 30): a half-transparent preview of the current
// stamp template follows the pointer, turned as the placed stamp will be;
// a left click places the stamp there, a right click goes back to the hand
// tool.
class VyPDFCommentStampTool : public VyPDFCommentTool
{
    Q_OBJECT

public:
    explicit VyPDFCommentStampTool(VyPDFDocumentView *p_documentView);

    void paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter) override;
    void viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void resetDrawing() override;
    void applyCursor(VyPDFDocumentSingleView *p_view) override { applyCrossCursor(p_view); }
    QPair<VYPDF_ANNOTDICT, int> pendingAnnotation() const override { return {nullptr, -1}; }

    // The current template placed at the pointer's page and position;
    // null when nothing was placed.
    VYPDF_ANNOTDICT placeStamp();

    int page() const { return m_page; }
    QPointF position() const { return m_position; }
    // The current template of the application's stamp templates, or null.
    static const VyPDFStampTemplate *currentTemplate();
    // The widget corners of the preview of p_template centred at
    // p_position (PDF user space of p_page): top left, top right, bottom
    // right, bottom left of the stamp as placed.
    static QPolygonF previewQuad(VyPDFDocumentSingleView *p_view, int p_page, const QPointF &p_position,
                                 const VyPDFStampTemplate &p_template);

private:
    int m_page = -1;
    QPointF m_position;
    QImage m_preview;
};
