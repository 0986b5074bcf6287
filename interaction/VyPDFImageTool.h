#pragma once

#include "VyPDFLinkTools.h"
#include "VyPDFPageObjectInteractable.h"

#include <QImage>
#include <QPolygonF>
#include <QSizeF>

class QWidget;

// Tool 36: an image file placed on a page as a new image object of the page
// content, at its natural size centred on a click, or fitted into a dragged
// rectangle (never enlarged, except an SVG drawn again at the size needed
// when the user agrees). The Hand (Editor) tool takes over afterwards, with
// the new image selected.
class VyPDFImageTool : public VyPDFAreaDrawingTool
{
    Q_OBJECT

public:
    static constexpr int Id = 36;

    explicit VyPDFImageTool(VyPDFDocumentView *p_view);

    // The "Open image file" dialog over the parent's window; empty without
    // a parent or when the user cancels.
    static QString getOpenImageFileName(QWidget *p_parent);
    // The size in points of a picture at its resolution (72 dpi where it
    // has none).
    static QSizeF naturalSize(const QImage &p_image);
    // Reads an image file for placing into p_target (points; null for a
    // click): errors are shown over p_parent and give a null image. An SVG
    // smaller in pixels than the target needs is drawn again at that size
    // when the user answers Yes to p_question; Cancel sets *p_cancelled.
    static QImage loadImageFile(QWidget *p_parent, const QString &p_path, const QSizeF &p_target,
                                const QString &p_question, bool *p_cancelled);

    // Asks for a file and inserts its picture on the drawing's page; the new
    // image object, or null.
    FPDF_PAGEOBJECT placeImage(VyPDFDocumentSingleView *p_view);
    void viewMouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event) override;
};

// An image of the page content (also inside a form object) under the Hand
// (Editor) tool: moved, resized and turned with eleven grips (a drag across
// the opposite side mirrors it), and through its context menu replaced,
// recompressed, freed of its clip paths or deleted, on request wherever
// the document shows the same image.
class VyPDFImageInteractable : public VyPDFPageObjectInteractable
{
    Q_OBJECT

public:
    // One place where the document shows an image.
    struct Occurrence
    {
        FPDF_PAGEOBJECT object = nullptr;
        FPDF_PAGE page = nullptr;
        VYPDF_OBJECTHOLDER holder = nullptr;
    };

    VyPDFImageInteractable(VyPDFDocumentView *p_view, FPDF_PAGEOBJECT p_object, VYPDF_OBJECTHOLDER p_holder,
                           int p_page);

    // The corners Q0 top left, Q1 bottom left, Q2 bottom right, Q3 top right
    // of the image in PDF user space.
    QPolygonF imageQuad() const;
    void rebuildHandles();

    void beginHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                         Qt::KeyboardModifiers p_modifiers) override;
    void dragHandle(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle, const QPointF &p_startPosition,
                    const QPointF &p_previousPosition, Qt::KeyboardModifiers p_modifiers) override;
    void endHandleDrag(VyPDFDocumentSingleView *p_view, VyPDFInteractableHandle *p_handle,
                       Qt::KeyboardModifiers p_modifiers) override;
    void paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter, bool p_isCurrentView) override;
    void mouseDoubleClickEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, bool p_isCurrentView) override;
    void mouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event, bool p_isCurrentView) override;
    void keyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event, bool p_isCurrentView) override;
    void endMove(VyPDFDocumentSingleView *p_view, const QPointF &p_point, const QPointF &p_pressPoint) override;

    // The grips (with the move offset) as the image matrix; the content of
    // the holder is written again.
    void writeMatrixFromHandles();
    void regenerateContent();
    void reportChanged();
    // The picture with its soft mask as alpha; null when it cannot be read.
    QImage fetchImage();
    // Every place of the document (all pages loaded) showing this image.
    void findImageOccurrences(QList<Occurrence> &p_list);
    // Centres a picture of its natural size, fitted into the old area and
    // turned and mirrored as before, on the object.
    void fitImageIntoObject(const QImage &p_picture, FPDF_PAGEOBJECT p_object);
    // Puts a picture into the image, refitting every place that shows it
    // when asked; false (after an error box) when the engine refused it.
    bool storeImage(const QImage &p_picture, bool p_refit, bool p_jpeg);
    void showContextMenu(const QPoint &p_globalPos);

public slots:
    void replaceFromFile();
    void compressLossless();
    void compressJpeg();
    void removeClipPaths();
    void editImage();
    void onDeleteRequest();

private:
    FPDF_PAGE enginePage() const;
    QWidget *dialogParent() const;

    QPointF m_anchor;
};
