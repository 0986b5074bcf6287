#pragma once

#include "VyImageFilter.h"

#include <QGraphicsScene>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSharedPointer>

class QGraphicsLineItem;
class QGraphicsPixmapItem;
class QGraphicsRectItem;
class QWidget;

using VyImageFilterList = QList<QSharedPointer<VyImageFilter>>;

// The canvas of the image editor: owns the edited image and shows it over a
// checkerboard, with a grey mask and a dashed border around the cut-out
// rectangle. The preview filters change only what is shown until they are
// applied.
class VyPDFImageEditorGraphicsScene : public QGraphicsScene
{
    Q_OBJECT
public:
    VyPDFImageEditorGraphicsScene(QObject *p_parent, const QImage &p_image);

    const QImage &image() const { return m_image; }
    QRect cutoutRect() const { return m_cutoutRect; }
    const VyImageFilterList &filters() const { return m_filters; }

    // Shows the rectangle clipped to the image; a rectangle without area
    // inside the image hides the mask and border.
    void setCutoutRect(const QRect &p_rect);
    // Replaces the image by its cut-out part.
    void cropToCutoutRect();
    // Replaces the preview filters; does not redraw.
    void setFilters(const VyImageFilterList &p_filters);
    // Redraws the image through the preview filters.
    void updatePreview();
    // Redraws the preview once control returns to the event loop: however
    // many changes come in meanwhile (a slider drag), one redraw is queued.
    void schedulePreviewUpdate();
    // Makes the preview permanent and clears the filter list.
    void applyFilters();
    // Converts the image into another colour mode. Dropping the alpha of an
    // image with fully transparent pixels asks first which colour replaces
    // them (the question's parent is p_dialogParent's window).
    void convertColorMode(QImage::Format p_format, QWidget *p_dialogParent);
    // Keeps the checkerboard squares at one size on screen at every zoom.
    void updateBackgroundBrush(const QTransform &p_viewTransform);

    QGraphicsPixmapItem *pixmapItem() const { return m_pixmapItem; }
    QGraphicsRectItem *backgroundItem() const { return m_backgroundItem; }
    // Above, below, left and right of the cut-out rectangle.
    const QList<QGraphicsRectItem *> &maskItems() const { return m_maskItems; }
    // Left, right, top and bottom edges of the cut-out rectangle.
    const QList<QGraphicsLineItem *> &borderItems() const { return m_borderItems; }

private:
    void showImage(QImage p_image);
    void hideCutout();
    // The image through the filters; the first filter may write into
    // p_buffer (an image of the image's size and format, or null).
    QImage filtered(QImage p_buffer) const;
    QImage takePixmapBuffer();

    QImage m_image;
    QGraphicsPixmapItem *m_pixmapItem = nullptr;
    QGraphicsRectItem *m_backgroundItem = nullptr;
    QRect m_cutoutRect;
    QList<QGraphicsRectItem *> m_maskItems;
    QList<QGraphicsLineItem *> m_borderItems;
    VyImageFilterList m_filters;
    bool m_previewPending = false;
};
