#pragma once

#include "VyPDFBaseTextEditInteractable.h"

#include "VyPDFPagePrivateData.h"

// A free text box of a page's private data: the base's editing plus moving,
// resizing and turning the box with its grips. The record follows the
// editor's size and the grips when a drag ends. A box that follows its text
// (rebuilt from a page's lines) is edited with each paragraph on one line
// and grows with it; resized by its grips, it becomes a fixed box that wraps
// at the width given.
class VyPDFTextEditInteractable : public VyPDFBaseTextEditInteractable
{
    Q_OBJECT

public:
    VyPDFTextEditInteractable(VyPDFDocumentView *p_view, VyPDFPagePrivateData::TextDocument *p_textDocument,
                              int p_page);
    ~VyPDFTextEditInteractable() override;

    VyPDFPagePrivateData::TextDocument *pageTextDocument() const { return m_pageTextDocument; }
    // The grips from the record's box.
    void updateOutline();

    bool isSameObject(VyPDFInteractable *p_other) const override;
    void dragHandle(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle, const QPointF &p_startPosition,
                    const QPointF &p_previousPosition, Qt::KeyboardModifiers p_modifiers) override;
    void endHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                       Qt::KeyboardModifiers p_modifiers) override;
    // The same drag with the pointer in PDF user space (what dragHandle does
    // once it has the pointer).
    void dragHandleTo(int p_handleId, const QPointF &p_pointer, Qt::KeyboardModifiers p_modifiers);
    // Writes the grips' frame into the record.
    void storeFrame();

public slots:
    void onTextEditorSizeChanged(QSizeF p_newSize) override;
    void onTextEditorOccupiedSizeChanged(QSizeF p_occupiedSize) override;

protected:
    void configureEditor(VyPDFTextEditor *p_editor) override;
    void frameCorners(QPointF *p_p0, QPointF *p_p3, QPointF *p_p1) const override;

private:
    VyPDFPagePrivateData::TextDocument *m_pageTextDocument;
};
