#pragma once

#include <fpdfview.h>

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

// Image kinds (VyPDFImageHelper::imageKind).
enum VyPDFImageKind : int {
    VyPDFImageKindNull = 0,
    VyPDFImageKindGray = 1, // every pixel grey and opaque
    VyPDFImageKindColor = 2, // opaque with some coloured pixel
    VyPDFImageKindTransparent = 4 // an alpha channel and some pixel (or table entry) below 255
};

// Results of VyPDFImageHelper::setImageObjectImage.
enum VyPDFImageResult : int {
    VyPDFImageResultDone = 0,
    VyPDFImageResultNoObject = 1,
    VyPDFImageResultNullImage = 2,
    VyPDFImageResultEmptyImage = 3,
    VyPDFImageResultNoBitmap = 4,
    VyPDFImageResultBitmapRefused = 5,
    VyPDFImageResultNoJpeg = 6,
    VyPDFImageResultJpegRefused = 7
};

// Moves images between Qt and the PDF engine and classifies them. The object
// itself only carries the translation context; the operations are static.
class VyPDFImageHelper : public QObject
{
    Q_OBJECT
public:
    VyPDFImageHelper() = default;

    // The filter list of an open-image dialog: all files, all image files,
    // then one entry per readable format; *p_selected gets the image-files
    // entry.
    static QString openImageFileFilter(QString *p_selected);

    static int imageKind(const QImage &p_image);
    static bool hasTransparency(const QImage &p_image) { return imageKind(p_image) == VyPDFImageKindTransparent; }
    // True when some pixel, or for a palette image some colour-table entry,
    // has alpha 0. Partly transparent pixels do not count; an image without
    // an alpha channel answers false.
    static bool hasFullyTransparentPixels(const QImage &p_image);

    // A new engine bitmap (the caller destroys it) holding a copy of the
    // image: gray formats as Gray (an 8-bit image with colours keeps them as
    // the bitmap's palette), opaque colour as BGR, RGBX as BGRx, the rest as
    // BGRA. Null for a null or empty image or when the engine refuses.
    static FPDF_BITMAP createBitmap(const QImage &p_image);
    // A deep copy of a bitmap's pixels; a null image when it cannot be read.
    static QImage imageFromBitmap(FPDF_BITMAP p_bitmap);
    // The image of a bitmap with a soft mask applied as alpha (scaled to the
    // image when its size differs).
    static QImage imageFromBitmaps(FPDF_BITMAP p_image, FPDF_BITMAP p_mask, bool p_smooth);
    // JPEG data of the image; empty when no JPEG writer is available or it
    // fails.
    static QByteArray jpegBytes(const QImage &p_image);
    // Puts the image into an image object, as JPEG data or as a bitmap; the
    // pages listed drop their cached rendering of the old image.
    static int setImageObjectImage(const QImage &p_image, bool p_asJpeg, FPDF_PAGEOBJECT p_object,
                                   const QList<FPDF_PAGE> &p_pages);
};
