/*
 * Holds the image being edited in m_image and draws it through a stack of graphics items:
 * checkerboard, pixmap, grey masks and border lines. A preview runs from updatePreview through
 * takePixmapBuffer and filtered to showImage and leaves m_image alone. applyFilters,
 * cropToCutoutRect and convertColorMode change m_image itself and then redraw it without filters.
 * The masks and borders follow m_cutoutRect, which is kept clipped to the image.
 */
#include "VyPDFImageEditorGraphicsScene.h"

#include "VyImageRowBands.h"
#include "VyMenu.h"
#include "VyMessageBox.h"
#include "VyPDFImageHelper.h"

#include <QBrush>
#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QPen>
#include <QPixmap>
#include <QTimer>

VyPDFImageEditorGraphicsScene::VyPDFImageEditorGraphicsScene(QObject *p_parent, const QImage &p_image)
    : QGraphicsScene(p_parent), m_image(p_image)
{
    setBackgroundBrush(QBrush(Qt::gray, Qt::SolidPattern));
    // Items of equal Z value stack in the order they are added, so the checkerboard comes first,
    // then the pixmap, the masks and the borders on top.
    m_backgroundItem = addRect(QRectF(m_image.rect()), QPen(QColor(Qt::transparent)),
                               QBrush(QPixmap(QStringLiteral(":/img/img_edit/checkerboard_brush.png"))));
    QPixmap pixmap;
    pixmap.convertFromImage(m_image);
    m_pixmapItem = addPixmap(pixmap);
    for (int i = 0; i < 4; ++i) {
        QGraphicsRectItem *mask =
                addRect(QRectF(), QPen(QColor(Qt::transparent)), QBrush(QColor(200, 200, 200, 200), Qt::SolidPattern));
        mask->hide();
        m_maskItems.append(mask);
    }
    const QPen borderPen(QBrush(QColor(80, 128, 255, 255), Qt::SolidPattern), 2.0, Qt::DashLine, Qt::SquareCap,
                         Qt::BevelJoin);
    for (int i = 0; i < 4; ++i) {
        QGraphicsLineItem *border = addLine(QLineF(), borderPen);
        border->hide();
        m_borderItems.append(border);
    }
}

void VyPDFImageEditorGraphicsScene::showImage(QImage p_image)
{
    // A preview of its own is premultiplied in place, in bands, and handed
    // to the pixmap as it is: the pixmap's own conversion would take one
    // thread and a scan for alpha. Otherwise the pixmap converts a copy.
    if (p_image.format() == QImage::Format_ARGB32 && p_image.isDetached()) {
        uchar *bits = p_image.bits();
        const qsizetype stride = p_image.bytesPerLine();
        const int width = p_image.width();
        vyForRowBands(p_image.height(), width, [&](int p_first, int p_end) {
            for (int y = p_first; y < p_end; ++y) {
                QRgb *line = reinterpret_cast<QRgb *>(bits + y * stride);
                for (int x = 0; x < width; ++x)
                    line[x] = qPremultiply(line[x]);
            }
        });
        // The pixels already hold premultiplied values (red 255 at alpha 128 has become 128), so
        // only the format label has to change; both formats use 32 bits.
        p_image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        m_pixmapItem->setPixmap(QPixmap::fromImage(std::move(p_image), Qt::NoOpaqueDetection));
        return;
    }
    // showImage(m_image) ends up here, because m_image still shares the pixels and isDetached is
    // false; m_image keeps its unmultiplied values.
    m_pixmapItem->setPixmap(QPixmap::fromImage(std::move(p_image)));
}

void VyPDFImageEditorGraphicsScene::hideCutout()
{
    m_cutoutRect = QRect();
    for (QGraphicsRectItem *mask : qAsConst(m_maskItems))
        mask->hide();
    for (QGraphicsLineItem *border : qAsConst(m_borderItems))
        border->hide();
}

void VyPDFImageEditorGraphicsScene::setCutoutRect(const QRect &p_rect)
{
    if (p_rect.isNull() || p_rect.isEmpty() || !p_rect.isValid() || m_image.isNull()) {
        hideCutout();
        return;
    }
    // A 200x30 rectangle at (10, 20) on a 100x80 image becomes 90x30 here. The clipped rectangle
    // is the one stored, so cropToCutoutRect copies nothing from outside the image.
    const QRect c = m_image.rect().intersected(p_rect);
    if (c.isNull() || c.isEmpty()) {
        hideCutout();
        return;
    }
    m_cutoutRect = c;
    const int w = m_image.width();
    const int h = m_image.height();
    m_borderItems[0]->setLine(c.left(), 0, c.left(), h);
    m_borderItems[1]->setLine(c.right(), 0, c.right(), h);
    m_borderItems[2]->setLine(0, c.top(), w, c.top());
    m_borderItems[3]->setLine(0, c.bottom(), w, c.bottom());
    m_maskItems[0]->setRect(0, 0, w, c.top());
    m_maskItems[1]->setRect(0, c.bottom(), w, h - c.bottom());
    m_maskItems[2]->setRect(0, c.top(), c.left(), c.height());
    m_maskItems[3]->setRect(c.right(), c.top(), w - c.right(), c.height());
    for (QGraphicsRectItem *mask : qAsConst(m_maskItems))
        mask->show();
    for (QGraphicsLineItem *border : qAsConst(m_borderItems))
        border->show();
}

void VyPDFImageEditorGraphicsScene::cropToCutoutRect()
{
    if (m_cutoutRect.isNull() || m_cutoutRect.isEmpty() || !m_cutoutRect.isValid() || m_image.isNull())
        return;
    m_image = m_image.copy(m_cutoutRect);
    showImage(m_image);
    m_backgroundItem->setRect(QRectF(m_image.rect()));
    // The masks and borders still have the size of the old image; hiding them keeps them out of
    // the bounds summed up below. It also clears m_cutoutRect, so it has to come after the copy.
    setCutoutRect(QRect());
    QRectF bounds;
    const QList<QGraphicsItem *> all = items();
    for (QGraphicsItem *item : all)
        if (item->isVisible())
            bounds |= item->sceneBoundingRect();
    // A scene rectangle that Qt works out itself only grows, so the smaller one is set explicitly
    // after a crop.
    setSceneRect(bounds);
}

void VyPDFImageEditorGraphicsScene::setFilters(const VyImageFilterList &p_filters)
{
    // Lists are compared by pointer, so the same filter objects with changed settings count as
    // equal; m_filters shares those objects and sees the new settings anyway.
    if ((p_filters.isEmpty() && m_filters.isEmpty()) || p_filters == m_filters)
        return;
    m_filters = p_filters;
}

QImage VyPDFImageEditorGraphicsScene::filtered(QImage p_buffer) const
{
    // Each filter sees the result of the one before (the contrast pivot is
    // taken after a brightness change); a filter that refuses the image
    // leaves it as it is. A first filter that writes every pixel writes
    // straight into the buffer (or a new image), which spares copying the
    // image first.
    QImage result;
    for (const QSharedPointer<VyImageFilter> &filter : m_filters) {
        if (result.isNull() && filter->writesEveryPixel(m_image.format())) {
            QImage target = p_buffer;
            // Dropping p_buffer leaves target as the only holder of the pixels; with a second
            // holder the first write would detach and copy them.
            p_buffer = QImage();
            if (filter->apply(m_image, target)) {
                result = target;
                continue;
            }
        }
        // From here on filters work in place, so without a copy they would change m_image. A first
        // filter that refused the buffer is tried again on this copy.
        if (result.isNull())
            result = m_image.copy();
        filter->apply(result, result);
    }
    return result.isNull() ? m_image.copy() : result;
}

QImage VyPDFImageEditorGraphicsScene::takePixmapBuffer()
{
    // The pixels of the pixmap shown so far, once nothing else holds them,
    // take the next preview: a new image of this size would cost as much
    // again in fresh memory pages as the filters themselves.
    QImage buffer = m_pixmapItem->pixmap().toImage();
    // The item has to let go of its pixmap before isDetached is asked, or the buffer would count
    // as shared. The item stays empty until showImage fills it again.
    m_pixmapItem->setPixmap(QPixmap());
    // reinterpretAsFormat changes the label and not the values, so the returned buffer holds no
    // meaningful picture and suits only a filter that writes every pixel. An indexed image would
    // also need its colour table.
    if (!buffer.isDetached() || buffer.size() != m_image.size() || buffer.depth() != m_image.depth()
        || m_image.format() == QImage::Format_Indexed8 || !buffer.reinterpretAsFormat(m_image.format()))
        return QImage();
    return buffer;
}

void VyPDFImageEditorGraphicsScene::updatePreview()
{
    if (m_image.isNull())
        return;
    if (m_filters.isEmpty())
        showImage(m_image);
    else
        showImage(filtered(takePixmapBuffer()));
}

void VyPDFImageEditorGraphicsScene::schedulePreviewUpdate()
{
    if (m_previewPending)
        return;
    m_previewPending = true;
    QTimer::singleShot(0, this, [this]() {
        // Clearing the flag before the redraw lets a change that arrives during it queue another
        // one. The timer is bound to this, so it does not fire once the scene is gone.
        m_previewPending = false;
        updatePreview();
    });
}

void VyPDFImageEditorGraphicsScene::applyFilters()
{
    if (m_filters.isEmpty() || m_image.isNull())
        return;
    m_image = filtered(QImage());
    // The filters are now part of m_image; keeping them would apply them a second time in the next
    // preview.
    m_filters.clear();
    showImage(m_image);
}

void VyPDFImageEditorGraphicsScene::convertColorMode(QImage::Format p_format, QWidget *p_dialogParent)
{
    if (p_format == m_image.format())
        return;
    const auto keepsAlpha = [](QImage::Format p_f) {
        return p_f == QImage::Format_ARGB32 || p_f == QImage::Format_Indexed8;
    };
    if (keepsAlpha(m_image.format()) && !keepsAlpha(p_format) && VyPDFImageHelper::hasFullyTransparentPixels(m_image)) {
        QWidget *window = p_dialogParent ? p_dialogParent->window() : nullptr;
        const QString text = tr("All transparency information in the image will be removed.") + QStringLiteral("\n")
                             + tr("By default fully transparent pixels will be replaced with black.")
                             + QStringLiteral("\n") + QStringLiteral("\n")
                             + tr("Do you want to choose another color for the replacement?");
        const int answer =
                VyMessageBox::exec(window, tr("Warning"), text,
                                   VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel, VyMessageBox::Warning);
        if (answer == VyMessageBox::Cancel)
            return;
        // Black serves for the answer No and also for a colour dialog closed without a choice,
        // where chosen is invalid.
        QColor color(Qt::black);
        if (answer == VyMessageBox::Yes) {
            const QColor chosen = chooseColorModal(window, QColor(Qt::black));
            if (chosen.isValid())
                color = chosen;
        }
        VyReplaceFullTransparentPixelsWithColorImageFilter replace;
        replace.setReplacementColor(color);
        replace.apply(m_image, m_image);
    }
    m_image.convertTo(p_format, Qt::AutoColor);
    showImage(m_image);
}

void VyPDFImageEditorGraphicsScene::updateBackgroundBrush(const QTransform &p_viewTransform)
{
    QBrush brush = m_backgroundItem->brush();
    // At a view scale of 4 the brush is scaled by 0.25, and 4 * 0.25 = 1 gives the brush picture
    // its own size on screen. The view's scale must not be 0.
    brush.setTransform(QTransform::fromScale(1.0 / p_viewTransform.m11(), 1.0 / p_viewTransform.m22()));
    m_backgroundItem->setBrush(brush);
}
