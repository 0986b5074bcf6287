#pragma once

#include "VyPDFBaseTextEditInteractable.h"

#include "VyPDFDocumentPrivateData.h"

// The box of the header or the footer on one page: the template's own text,
// spanning the page between its left and right margins. The side grips set
// those margins, the top grip of a header its top margin, the bottom grip of
// a footer its bottom margin.
class VyPDFHeaderFooterTextEditInteractable : public VyPDFBaseTextEditInteractable
{
    Q_OBJECT

public:
    VyPDFHeaderFooterTextEditInteractable(VyPDFDocumentView *p_view,
                                          VyPDFDocumentPrivateData::HeaderFooterTextDocument *p_template, int p_page);
    ~VyPDFHeaderFooterTextEditInteractable() override;

    VyPDFDocumentPrivateData::HeaderFooterTextDocument *headerFooter() const { return m_template; }
    bool isHeader() const;
    void createHandles(int p_mode, const QSizeF &p_size);
    void applyHandlePositions(VyPDFDocumentSingleView *p_view);

    void beginHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                         Qt::KeyboardModifiers p_modifiers) override;
    void dragHandle(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle, const QPointF &p_startPosition,
                    const QPointF &p_previousPosition, Qt::KeyboardModifiers p_modifiers) override;
    void endHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                       Qt::KeyboardModifiers p_modifiers) override;
    bool isSameObject(VyPDFInteractable *p_other) const override;
    void paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter, bool p_isCurrentView) override;

public slots:
    void onTextEditorDelayedContentChanged() override;
    void onTextEditorSizeChanged(QSizeF p_newSize) override;
    void onTextEditorOccupiedSizeChanged(QSizeF p_occupiedSize) override;

protected:
    void configureEditor(VyPDFTextEditor *p_editor) override;
    void frameCorners(QPointF *p_p0, QPointF *p_p3, QPointF *p_p1) const override;

private:
    VyPDFDocumentPrivateData::HeaderFooterTextDocument *m_template;
    double m_dragBoxHeight = 0.0;
};
