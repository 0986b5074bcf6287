#pragma once

#include "VyPDFBaseTextEditInteractable.h"

#include "VyPDFDocumentPrivateData.h"

#include <QTimer>

// The box of the watermark on one page: a turned box anchored to a point of
// the page, moved, resized and turned by its grips, in front of or behind
// the page content. An image watermark's picture on the page follows the
// opacity half a second after its last change.
class VyPDFWatermarkTextEditInteractable : public VyPDFBaseTextEditInteractable
{
    Q_OBJECT

public:
    static constexpr int OpacityDelayMs = 500;

    VyPDFWatermarkTextEditInteractable(VyPDFDocumentView *p_view,
                                       VyPDFDocumentPrivateData::WatermarkTextDocument *p_template, int p_page);
    ~VyPDFWatermarkTextEditInteractable() override;

    VyPDFDocumentPrivateData::WatermarkTextDocument *watermark() const { return m_template; }
    QTimer *opacityTimer() { return &m_opacityTimer; }
    void updateOutline();
    void applyHandlePositions(VyPDFDocumentSingleView *p_view);
    void updateBackgroundImage();
    // The anchor point of a code on this page (points, y down from the top,
    // or up from the bottom with p_upward).
    QPointF watermarkAnchorPoint(int p_anchor, bool p_upward) const;
    // Anchors the watermark at another point of the page, keeping its place.
    void setAnchoring(int p_anchor);
    void setArrangement(int p_arrangement);

    void beginHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                         Qt::KeyboardModifiers p_modifiers) override;
    void dragHandle(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle, const QPointF &p_startPosition,
                    const QPointF &p_previousPosition, Qt::KeyboardModifiers p_modifiers) override;
    void endHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                       Qt::KeyboardModifiers p_modifiers) override;
    bool isSameObject(VyPDFInteractable *p_other) const override;
    void paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter, bool p_isCurrentView) override;
    void setTextOpacity(double p_opacity) override;

public slots:
    void onTextEditorSizeChanged(QSizeF p_newSize) override;
    void onTextEditorOccupiedSizeChanged(QSizeF p_occupiedSize) override;
    void onContextMenuClosed() override;
    void onRequestAddContextMenuOptionsExtraActions(QMenu *p_optionsMenu) override;
    void onDelayedUpdateBGImageOpacityTimerTimeout();

protected:
    void configureEditor(VyPDFTextEditor *p_editor) override;
    void frameCorners(QPointF *p_p0, QPointF *p_p3, QPointF *p_p1) const override;
    QImage watermarkImage() const override;

private:
    VyPDFDocumentPrivateData::WatermarkTextDocument *m_template;
    bool m_imageShown = false;
    QPointF m_pivot;
    QTimer m_opacityTimer;
};
