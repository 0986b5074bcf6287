#pragma once

#include "VyPDFBaseTextEditInteractable.h"

#include "VyPDFDocumentPrivateData.h"

// The box of the automatic page numbering on one page: the number of that
// page in the template's formats (only formats can change, for every page
// at once), moved by its top-left grip, with the number format and the
// anchoring in its options menu.
class VyPDFAutoPageNrTextEditInteractable : public VyPDFBaseTextEditInteractable
{
    Q_OBJECT

public:
    // Navigation, selection, undo, colour, opacity, face, size, style and
    // character spacing; no text changes or alignments.
    static constexpr int EditorFeatures = 1275;

    VyPDFAutoPageNrTextEditInteractable(VyPDFDocumentView *p_view,
                                        VyPDFDocumentPrivateData::AutoPageNumberingTextDocument *p_template,
                                        int p_page);
    ~VyPDFAutoPageNrTextEditInteractable() override;

    VyPDFDocumentPrivateData::AutoPageNumberingTextDocument *pageNumbering() const { return m_template; }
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
    void onContextMenuClosed() override;
    void onRequestAddContextMenuOptionsExtraActions(QMenu *p_optionsMenu) override;

protected:
    void configureEditor(VyPDFTextEditor *p_editor) override;
    void frameCorners(QPointF *p_p0, QPointF *p_p3, QPointF *p_p1) const override;

private:
    VyPDFDocumentPrivateData::AutoPageNumberingTextDocument *m_template;
    QSizeF m_dragBoxSize;
};
