#pragma once

#include "VyPDFAnnotationInteractable.h"

#include <QRectF>

// The comment interactables that reshape and move their comments: each
// builds its grips from the dictionary, constrains grip drags and writes the
// new geometry back when a drag or a move ends (under the engine lock, then
// M, a regenerated appearance and the change report).
class VyPDFCommentShapeInteractable : public VyPDFCommentInteractable
{
    Q_OBJECT

public:
    VyPDFCommentShapeInteractable(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_annotation, int p_page);
    bool isMovable() const override { return true; }
    bool isGrabbedInsideFrame() const override { return true; }

protected:
    // A square grip of these comments.
    static VyPDFInteractableHandle grip(const QPointF &p_position, int p_id);
    // M now and a regenerated appearance (force), under the engine lock.
    void stampAndRegenerate();
    // A widget-pixel pen for the previews: black, 1 px, dotted.
    static QPen previewPen();
};

class VyPDFCommentLineInteractable : public VyPDFCommentShapeInteractable
{
    Q_OBJECT

public:
    VyPDFCommentLineInteractable(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_annotation, int p_page);
    void dragHandle(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle, const QPointF &p_startPosition,
                    const QPointF &p_previousPosition, Qt::KeyboardModifiers p_modifiers) override;
    void endHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                       Qt::KeyboardModifiers p_modifiers) override;
    void endMove(VyPDFDocumentSingleView *p_view, const QPointF &p_point, const QPointF &p_pressPoint) override;

private:
    void buildHandles();
    bool writeLine(const QPointF &p_start, const QPointF &p_end);
};

class VyPDFCommentTextNoteInteractable : public VyPDFCommentShapeInteractable
{
    Q_OBJECT

public:
    VyPDFCommentTextNoteInteractable(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_annotation, int p_page);
    bool isConfinedToPage() const override { return true; }
    void endMove(VyPDFDocumentSingleView *p_view, const QPointF &p_point, const QPointF &p_pressPoint) override;
};

class VyPDFCommentInkInteractable : public VyPDFCommentShapeInteractable
{
    Q_OBJECT

public:
    VyPDFCommentInkInteractable(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_annotation, int p_page);
    void paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter, bool p_isCurrentView) override;
    void endMove(VyPDFDocumentSingleView *p_view, const QPointF &p_point, const QPointF &p_pressPoint) override;
};

class VyPDFCommentPolyInteractable : public VyPDFCommentShapeInteractable
{
    Q_OBJECT

public:
    VyPDFCommentPolyInteractable(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_annotation, int p_page);
    void endHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                       Qt::KeyboardModifiers p_modifiers) override;
    void endMove(VyPDFDocumentSingleView *p_view, const QPointF &p_point, const QPointF &p_pressPoint) override;

private:
    void buildHandles();
    void finishGeometryEdit();
};

class VyPDFCommentSquareEllipseInteractable : public VyPDFCommentShapeInteractable
{
    Q_OBJECT

public:
    VyPDFCommentSquareEllipseInteractable(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_annotation, int p_page);
    void beginHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                         Qt::KeyboardModifiers p_modifiers) override;
    void dragHandle(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle, const QPointF &p_startPosition,
                    const QPointF &p_previousPosition, Qt::KeyboardModifiers p_modifiers) override;
    void endHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                       Qt::KeyboardModifiers p_modifiers) override;
    void paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter, bool p_isCurrentView) override;
    void endMove(VyPDFDocumentSingleView *p_view, const QPointF &p_point, const QPointF &p_pressPoint) override;

    // The rectangle of a grip drag: the grip's new position against the
    // anchor (the opposite grip), with the aspect ratio kept (Ctrl) or made 1
    // (Shift), normalised.
    static QRectF dragRectangle(const QRectF &p_rect, int p_gripId, const QPointF &p_position, const QPointF &p_anchor,
                                const QPointF &p_startPosition, Qt::KeyboardModifiers p_modifiers);

private:
    void buildHandles(const QRectF &p_rect);
    void applyRectangle(const QRectF &p_rect);

    QPointF m_dragAnchor;
    QRectF m_dragRect;
};

class VyPDFCommentTextMarkupInteractable : public VyPDFCommentInteractable
{
    Q_OBJECT

public:
    VyPDFCommentTextMarkupInteractable(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_annotation, int p_page);
    bool isMovable() const override { return false; }
    void paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter, bool p_isCurrentView) override;
};
