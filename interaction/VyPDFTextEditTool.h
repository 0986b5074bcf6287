#pragma once

#include "VyPDFLinkTools.h"

#include "VyPDFPagePrivateData.h"

#include <QPointF>

// Tool 35: a dragged rectangle becomes a new, empty text box, selected, and
// the hand for editing takes over. A click without dragging makes nothing.
class VyPDFTextEditTool : public VyPDFAreaDrawingTool
{
    Q_OBJECT

public:
    static constexpr int Id = 35;

    explicit VyPDFTextEditTool(VyPDFDocumentView *p_view);

    bool isDrawing() const { return m_drawing; }
    VyPDFPagePrivateData::TextDocument *createTextBox(VyPDFDocumentSingleView *p_view);
    void viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
};
