#pragma once

#include "VyPDFTool.h"

#include <vypdf_annot.h>

#include <QPointF>

// The tool that draws a new form field of one kind on a page (tools 37 to
// 42): press on a page, drag (Shift keeps a square), release. The field is
// created on release; the Hand (Editor) tool then takes over with the new
// field selected. A click, or a drag under 1 pt wide or high, creates
// nothing and leaves the tool active.
class VyPDFAcroFormFieldTool : public VyPDFTool
{
    Q_OBJECT

public:
    // The field kind (VyPDFFieldType 1 to 6) gives the tool id; other kinds
    // give 255.
    VyPDFAcroFormFieldTool(VyPDFDocumentView *p_view, int p_fieldType);

    static int toolIdForFieldType(int p_fieldType);
    // 0 for an id that is not a field tool.
    static int fieldTypeForToolId(int p_toolId);

    bool isDrawing() const { return m_drawing; }
    int drawingPage() const { return m_pageIndex; }
    QPointF startPoint() const { return m_start; }
    QPointF endPoint() const { return m_end; }

    // Makes the field spanned by the start and end points on the drawing's
    // page and sends its type 1 report; null when nothing was made.
    VYPDF_ANNOTDICT createField();
    void resetDrawing();

    void onActivated() override;
    void onDeactivated() override;
    void onCurrentSingleViewChanged(VyPDFDocumentSingleView *p_previous, VyPDFDocumentSingleView *p_view) override;
    void paintOverlay(VyPDFDocumentSingleView *p_view, QPainter *p_painter) override;
    void viewEnterEvent(VyPDFDocumentSingleView *p_view, QEvent *p_event) override;
    void viewMousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
    void viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;

private:
    bool isCurrent(VyPDFDocumentSingleView *p_view) const { return p_view && p_view == currentSingleView(); }

    bool m_drawing = false;
    int m_pageIndex = -1;
    QPointF m_start;
    QPointF m_end;
};
