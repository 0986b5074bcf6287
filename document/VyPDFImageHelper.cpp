/*
 * Converts pictures between QImage and engine bitmaps, classifies them by colour and transparency,
 * and puts them into image objects of a page. On the way in, createBitmap brings the many Qt
 * formats down to the few engine layouts and copies the pixels; on the way out, imageFromBitmap
 * copies them into an image of its own, and imageFromBitmaps adds a mask as alpha.
 * setImageObjectImage ties the way in together, either as JPEG bytes or as a bitmap, and reports
 * the step that failed as a result code.
 */
#include "VyPDFImageHelper.h"

#include "VyPDFEngineAccess.h"
#include "VyPDFLibrary.h"

#include <fpdf_edit.h>
#include <vypdf_engine.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cstring>
#include <vector>

QString VyPDFImageHelper::openImageFileFilter(QString *p_selected)
{
    QStringList patterns;
    QStringList filters;
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        if (format.isEmpty())
            continue;
        const QString name = QString::fromLatin1(format);
        patterns << "*." + name;
        filters << QStringLiteral("%1 %2 (*.%3)").arg(name.toUpper(), tr("Files"), name);
    }
    // The same text goes into the list and to p_selected, so that a file dialog can find it as one
    // of its filters. A format "png" adds "*.png" here and gets its own entry "PNG Files (*.png)".
    const QString images = QStringLiteral("%1 (%2)").arg(tr("Image Files"), patterns.join(' '));
    if (p_selected)
        *p_selected = images;
    return QStringLiteral("%1 (%2);;").arg(tr("All Files"), QStringLiteral("*.*")) + images + ";;" + filters.join(";;");
}

int VyPDFImageHelper::imageKind(const QImage &p_image)
{
    if (p_image.isNull())
        return VyPDFImageKindNull;
    bool gray = true;
    bool opaque = true;
    // Both flags can only fall from true to false. The result tells whether either still stands;
    // once both are false, further pixels cannot change the answer and the loops stop. A pixel
    // (10,10,10) with alpha 255 keeps both, and a following (200,0,0) with alpha 128 ends the
    // search.
    auto look = [&](QRgb c) {
        gray = gray && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
        opaque = opaque && qAlpha(c) == 255;
        return gray || opaque;
    };
    // An indexed image is judged by its colour table, not by its pixels, so an entry no pixel uses
    // counts too: one red entry makes a gray picture a coloured one.
    if (p_image.format() == QImage::Format_Indexed8) {
        for (QRgb c : p_image.colorTable()) {
            if (!look(c))
                break;
        }
    } else {
        const QImage argb = p_image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height() && (gray || opaque); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                if (!look(line[x]))
                    break;
            }
        }
    }
    // Transparency outranks colour: a gray picture with a half transparent pixel is Transparent,
    // while one with an alpha channel that is 255 throughout is still Gray or Color.
    if (!p_image.hasAlphaChannel() || opaque)
        return gray ? VyPDFImageKindGray : VyPDFImageKindColor;
    return VyPDFImageKindTransparent;
}

bool VyPDFImageHelper::hasFullyTransparentPixels(const QImage &p_image)
{
    if (p_image.isNull())
        return false;
    if (p_image.format() == QImage::Format_Indexed8) {
        const QVector<QRgb> colors = p_image.colorTable();
        // As in imageKind, the table decides, even if no pixel uses the transparent entry. Only
        // alpha 0 counts; an alpha of 1 does not.
        return std::any_of(colors.cbegin(), colors.cend(), [](QRgb p_c) { return qAlpha(p_c) == 0; });
    }
    if (!p_image.hasAlphaChannel())
        return false;
    const QImage argb =
            p_image.format() == QImage::Format_ARGB32 ? p_image : p_image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) == 0)
                return true;
    }
    return false;
}

// The caller owns the returned bitmap and has to destroy it. Null means an image without pixels,
// an unusable format, a failed conversion or a refusal by the engine.
FPDF_BITMAP VyPDFImageHelper::createBitmap(const QImage &p_image)
{
    if (p_image.isNull() || p_image.width() <= 0 || p_image.height() <= 0)
        return nullptr;
    int format = FPDFBitmap_Unknown;
    QImage copy;
    switch (p_image.format()) {
    case QImage::Format_Invalid:
        return nullptr;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        format = FPDFBitmap_Gray;
        // An indexed image keeps its indices, and its table follows as a palette further down.
        // Without a table the indices have no colours to refer to, so it takes the way of the
        // other formats here, to 8 bit gray.
        copy = p_image.format() == QImage::Format_Indexed8 && !p_image.colorTable().isEmpty()
                       ? p_image.copy()
                       : p_image.convertToFormat(QImage::Format_Grayscale8);
        break;
    case QImage::Format_RGB32:
    case QImage::Format_RGB16:
    case QImage::Format_RGB666:
    case QImage::Format_RGB555:
    case QImage::Format_RGB888:
    case QImage::Format_RGB444:
    case QImage::Format_BGR30:
    case QImage::Format_RGB30:
    case QImage::Format_BGR888:
        format = FPDFBitmap_BGR;
        // The engine's byte order is blue, green, red: Qt's BGR888 is that.
        copy = p_image.convertToFormat(QImage::Format_BGR888);
        break;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBX64:
        format = FPDFBitmap_BGRx;
        copy = p_image.convertToFormat(QImage::Format_ARGB32);
        break;
    default:
        // Formats not listed above, the premultiplied ones among them, become plain ARGB32 with
        // alpha; a number beyond Qt's own formats is refused.
        if (int(p_image.format()) >= QImage::NImageFormats)
            return nullptr;
        format = FPDFBitmap_BGRA;
        copy = p_image.convertToFormat(QImage::Format_ARGB32);
        break;
    }
    if (copy.isNull())
        return nullptr;
    VyPDFEngineLocker locker;
    FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(copy.width(), copy.height(), format, nullptr, copy.bytesPerLine());
    if (!bitmap)
        return nullptr;
    // One copy moves all rows with their padding, so both buffers must have the same row length;
    // that is why bytesPerLine was given as the stride. Qt pads rows to 4 bytes: 5 BGR pixels take
    // 15 bytes and fill 16, so 3 rows copy 48.
    std::memcpy(FPDFBitmap_GetBuffer(bitmap), copy.constBits(), size_t(copy.bytesPerLine()) * size_t(copy.height()));
    if (copy.format() == QImage::Format_Indexed8) {
        const QVector<QRgb> table = copy.colorTable();
        std::vector<unsigned int> palette(table.cbegin(), table.cend());
        VyPDFBitmap_SetPalette(bitmap, palette.data(), int(palette.size()));
    }
    return bitmap;
}

QImage VyPDFImageHelper::imageFromBitmap(FPDF_BITMAP p_bitmap)
{
    if (!p_bitmap)
        return QImage();
    VyPDFEngineLocker locker;
    const int width = FPDFBitmap_GetWidth(p_bitmap);
    const int height = FPDFBitmap_GetHeight(p_bitmap);
    const int stride = FPDFBitmap_GetStride(p_bitmap);
    const uchar *data = static_cast<const uchar *>(FPDFBitmap_GetBuffer(p_bitmap));
    if (width <= 0 || height <= 0 || stride <= 0 || !data)
        return QImage();
    switch (FPDFBitmap_GetFormat(p_bitmap)) {
    case FPDFBitmap_Gray: {
        // A QImage built over foreign memory only refers to it. The copy() here and in the cases
        // below gives the result its own pixels, which stay valid after the bitmap is destroyed.
        if (!VyPDFBitmap_HasPalette(p_bitmap))
            return QImage(data, width, height, stride, QImage::Format_Grayscale8).copy();
        QImage image = QImage(data, width, height, stride, QImage::Format_Indexed8).copy();
        std::vector<unsigned int> palette(size_t(VyPDFBitmap_GetPaletteSize(p_bitmap)));
        VyPDFBitmap_GetPalette(p_bitmap, palette.data(), int(palette.size()));
        image.setColorTable(QVector<QRgb>(palette.cbegin(), palette.cend()));
        return image;
    }
    case FPDFBitmap_BGR:
        return QImage(data, width, height, stride, QImage::Format_BGR888).copy();
    case FPDFBitmap_BGRx:
    case FPDFBitmap_BGRA:
        return QImage(data, width, height, stride, QImage::Format_ARGB32).copy();
    default:
        return QImage();
    }
}

QImage VyPDFImageHelper::imageFromBitmaps(FPDF_BITMAP p_image, FPDF_BITMAP p_mask, bool p_smooth)
{
    QImage image = imageFromBitmap(p_image);
    if (!p_mask || image.isNull())
        return image;
    QImage mask = imageFromBitmap(p_mask);
    if (mask.isNull())
        return image;
    // The mask may come back indexed or coloured; as 8 bit gray it has one byte per pixel, which
    // the scan below relies on.
    mask = mask.convertToFormat(QImage::Format_Grayscale8);
    bool allOpaque = true;
    for (int y = 0; y < mask.height() && allOpaque; ++y) {
        const uchar *line = mask.constScanLine(y);
        allOpaque = std::all_of(line, line + mask.width(), [](uchar v) { return v == 255; });
    }
    // A mask that hides nothing leaves gray and BGR images in their smaller format. Other formats
    // still go through the merge, where a mask value of 255 keeps the pixel's own alpha.
    if (allOpaque && (image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_BGR888))
        return image;
    image = image.convertToFormat(QImage::Format_ARGB32);
    // The mask is fitted to the image and not the reverse, so the result keeps the image's pixel
    // size; the proportions of the mask may change.
    if (mask.size() != image.size())
        mask = mask.scaled(image.size(), Qt::IgnoreAspectRatio,
                           p_smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const uchar *alpha = mask.constScanLine(y);
        // The mask value is multiplied with the alpha the pixel already has: 128 and 128 give
        // 16384 / 255 = 64, and 0 on either side gives 0.
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), alpha[x] * qAlpha(line[x]) / 255);
    }
    return image;
}

QByteArray VyPDFImageHelper::jpegBytes(const QImage &p_image)
{
    // The writer is asked for the name under which Qt lists the format, "jpeg" or "jpg", whichever
    // comes first. Without a JPEG plugin the result is empty, which setImageObjectImage reports as
    // NoJpeg.
    QByteArray format;
    for (const QByteArray &f : QImageWriter::supportedImageFormats()) {
        if (f.compare("jpeg", Qt::CaseInsensitive) == 0 || f.compare("jpg", Qt::CaseInsensitive) == 0) {
            format = f;
            break;
        }
    }
    if (format.isEmpty())
        return QByteArray();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.canWrite() || !writer.write(p_image))
        return QByteArray();
    return bytes;
}

int VyPDFImageHelper::setImageObjectImage(const QImage &p_image, bool p_asJpeg, FPDF_PAGEOBJECT p_object,
                                          const QList<FPDF_PAGE> &p_pages)
{
    if (!p_object)
        return VyPDFImageResultNoObject;
    if (p_image.isNull())
        return VyPDFImageResultNullImage;
    if (p_image.width() <= 0 || p_image.height() <= 0)
        return VyPDFImageResultEmptyImage;
    // The engine wants a plain, writable array of page handles, which the constant list does not
    // offer; no pages are passed as null with a count of 0.
    QVector<FPDF_PAGE> pages(p_pages.cbegin(), p_pages.cend());
    FPDF_PAGE *first = pages.isEmpty() ? nullptr : pages.data();
    // Held over the whole exchange; createBitmap takes the lock again, which works because it is
    // recursive.
    VyPDFEngineLocker locker;
    if (p_asJpeg) {
        QByteArray bytes = jpegBytes(p_image);
        if (bytes.isEmpty())
            return VyPDFImageResultNoJpeg;
        // The record and the bytes live only in this block. That is enough because the inline
        // variant of the call copies the JPEG data before it returns; the other variant would read
        // from them later.
        FPDF_FILEACCESS access;
        access.m_FileLen = (unsigned long)bytes.size();
        access.m_GetBlock = byteArrayGetBlock;
        access.m_Param = &bytes;
        return FPDFImageObj_LoadJpegFileInline(first, pages.size(), p_object, &access) ? VyPDFImageResultDone
                                                                                       : VyPDFImageResultJpegRefused;
    }
    FPDF_BITMAP bitmap = createBitmap(p_image);
    if (!bitmap)
        return VyPDFImageResultNoBitmap;
    const bool done = FPDFImageObj_SetBitmap(first, pages.size(), p_object, bitmap);
    // The bitmap from createBitmap belongs to this function, so it is destroyed whether or not the
    // engine accepted it.
    FPDFBitmap_Destroy(bitmap);
    return done ? VyPDFImageResultDone : VyPDFImageResultBitmapRefused;
}
