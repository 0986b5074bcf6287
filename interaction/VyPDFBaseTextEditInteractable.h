#pragma once

#include "VyPDFInteractable.h"

#include "VyPDFBasePrivateData.h"
#include "VyPDFTextFragWriter.h"
#include "VyTextDocument.h"

#include <QPolygonF>

class QMenu;
class VyFTFontDBFace;
class VyPDFPage;
class VyPDFTextEditor;

// The base of every editable text box on a page (free text, page numbers,
// headers and footers, watermark text). While it is the primary selection
// it takes its own marked objects out of the page and edits the text live
// in a VyPDFTextEditor; commit() stores the text in the private data and
// writes it back at its old place in the object list. The interaction
// manager commits a box when it lets it go, and the document view before a
// save and before it closes; the destructor touches neither view nor
// document.
class VyPDFBaseTextEditInteractable : public VyPDFInteractable
{
    Q_OBJECT

public:
    // The smallest width and height a resize leaves, points.
    static constexpr double MinimumSize = 0.1;

    VyPDFBaseTextEditInteractable(VyPDFDocumentView *p_view, VyPDFBasePrivateData::BaseTextDocument *p_textDocument,
                                  int p_page);
    ~VyPDFBaseTextEditInteractable() override;

    VyPDFBasePrivateData::BaseTextDocument *textDocument() const { return m_textDocument; }
    VyPDFTextEditor *editor() const { return m_editor; }
    int editorState() const { return m_editorState; }
    int activation() const { return m_activation; }
    // The open editor's features, -1 without editor.
    int editorFeatures() const;
    bool isDocumentWide() const;

    // Stores the text, writes it to the page, hands the undo history to the
    // text document and closes the editor; the next paint as selected opens
    // a new one. Nothing without an open editor.
    void commit() override;

    QPolygonF boxPolygon(int p_sizeChoice, const QSizeF &p_size) const;
    QString placementText() const;

    // VyPDFInteractable
    void stateChanged(int p_oldState, int p_newState, const QVariant &p_info) override;
    bool isSelectable(int) const override { return true; }
    bool isMultiSelectable(int) const override { return false; }
    bool isActivatedByClick(bool) const override { return false; }
    bool isMovable() const override { return false; }
    bool isConfinedToPage() const override { return false; }
    bool paintsHoverFrame() const override { return true; }
    bool isAvailableForTool(bool p_editorMode) const override { return p_editorMode; }
    QRectF boundingRect() const override;
    bool isSameObject(VyPDFInteractable *p_other) const override;
    VyCursorSpec hoverCursor(bool p_selected) const override;
    void paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter, bool p_isCurrentView) override;
    void mousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, bool p_isCurrentView) override;
    void mouseDoubleClickEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, bool p_isCurrentView) override;
    void mouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, bool p_isCurrentView) override;
    void mouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, bool p_isCurrentView) override;
    void tabKeyEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event, bool p_isCurrentView) override;
    void keyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event, bool p_isCurrentView) override;
    void keyReleaseEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event, bool p_isCurrentView) override;

    // Formatting from the document view's text commands (each needs an open
    // editor and its feature).
    virtual void setTextColor(const QColor &p_color);
    virtual void setTextOpacity(double p_opacity);
    virtual void setFontSize(double p_size);
    virtual void setFontFace(const VyFTFontDBFace *p_face);
    virtual void setTextStyle(int p_style, bool p_on);
    virtual void setAlignment(int p_alignment);
    virtual void setVerticalAlignment(VyTextAlignment p_alignment);
    virtual void setLineSpacing(double p_spacing);
    virtual void setCharacterSpacing(double p_spacing);

public slots:
    virtual void onTextEditorDelayedContentChanged();
    virtual void onTextEditorTabStopDistanceChanged(double p_newDistance);
    virtual void onTextEditorVerticalTextAligmentChanged(VyTextAlignment p_newAlign);
    virtual void onTextEditorDeleteRequest();
    virtual void onTextEditorSizeChanged(QSizeF p_newSize);
    virtual void onTextEditorOccupiedSizeChanged(QSizeF p_occupiedSize);
    virtual void onTextEditorCursorChanged(int p_oldPosition, int p_oldAnchor, int p_newPosition, int p_newAnchor);
    virtual void onContextMenuClosed() { }
    virtual void onRequestAddContextMenuOptionsExtraActions(QMenu *p_optionsMenu);

protected:
    // Subclasses set features, modes and sizes here.
    virtual void configureEditor(VyPDFTextEditor *) { }
    // The box's origin P0, the end of its x axis P3 and of its y axis P1,
    // in PDF user space.
    virtual void frameCorners(QPointF *p_p0, QPointF *p_p3, QPointF *p_p1) const = 0;
    // The picture of an image watermark the user picked in this run; null
    // keeps the image object the page already has.
    virtual QImage watermarkImage() const { return QImage(); }

    void saveEditorContent();
    void writeToPage();
    void hideOwnPageObjects();
    void openEditor();
    void updateFormattingCommands();
    void refreshPlacementText();
    void markDocumentModified();
    QSharedPointer<VyPDFPage> loadedPage() const;

    // Shared by the boxes with grips. The frame's eight grip points from
    // the placement (buildFrameHandlePolygon over boxPolygon's corners).
    QPolygonF frameHandlePoints(int p_sizeChoice, const QSizeF &p_size) const;
    // Moves the grips to the points (as many as there are grips).
    void placeHandles(const QPolygonF &p_points);
    // The grips of a turned frame (buildRotatedFrameOutline): move at the
    // origin, resize at the far corner (only while no editor is open),
    // rotate above the top edge.
    void setRotatedFrameHandles(const QPolygonF &p_outline);
    // Whether the selected box's tab and guides are painted now.
    // The drag of a turned box's move (0), resize (2) and rotate (5) grips:
    // only the grips move. A resize keeps the origin, or with p_pivot the
    // centre the box had when the drag began.
    void dragRotatedFrame(int p_handleId, const QPointF &p_pointer, Qt::KeyboardModifiers p_modifiers,
                          const QPointF *p_pivot);
    bool paintsDecorations(VyPDFDocumentSingleView *p_view, QPainter *p_painter, bool p_isCurrentView) const;
    // The 70 × 15 point label tab above the top edge from p_topLeft to
    // p_topRight (p_bottomLeft gives the downward side), PDF user space.
    void paintLabelTab(VyPDFDocumentSingleView *p_view, QPainter *p_painter, const QPointF &p_topLeft,
                       const QPointF &p_topRight, const QPointF &p_bottomLeft, const QString &p_label) const;
    // A dashed guide between two points of the given spaces of the page.
    void paintGuide(VyPDFDocumentSingleView *p_view, QPainter *p_painter, const QPointF &p_from, int p_fromSpace,
                    const QPointF &p_to, int p_toSpace) const;
    // A dashed guide from a grip straight to the page edge at p_edge
    // (UnrotatedPageNorm: 0 or 1), up or down when p_vertical, else across.
    void paintEdgeGuide(VyPDFDocumentSingleView *p_view, QPainter *p_painter, int p_grip, bool p_vertical,
                        double p_edge);
    QPointF mapOnPage(VyPDFDocumentSingleView *p_view, const QPointF &p_point, int p_from, int p_to) const;
    // The report of a change of this text (type 2 changed, 4 removed).
    void sendReport(int p_type);

private:
    bool forwards(VyPDFDocumentSingleView *p_view, QEvent *p_event, bool p_isCurrentView) const;
    // Shows the resize grip of a turned frame's grips, or hides it while an
    // editor is open (the editor's text decides the size then).
    void updateResizeGrip();

    VyPDFBasePrivateData::BaseTextDocument *m_textDocument;
    VyPDFTextFragWriter::InsertionPoint m_insertionPoint;
    int m_editorState = 0; // 0 no editor yet, 1 open, 2 removed
    VyPDFTextEditor *m_editor = nullptr;
    bool m_updatingCommands = false;
    // Whether the box changed since it was last written to its page.
    bool m_changedSinceWritten = false;
    int m_activation = 0; // 0 not yet, 1 by a press, 2 otherwise
    QPointF m_activationPoint;
};
