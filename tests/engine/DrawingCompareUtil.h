// A page drawn by the engine and by mutool, and how far the two drawings
// are apart. Tests using it link Qt5::Gui.
#ifndef VY_TEST_DRAWING_COMPARE_UTIL_H
#define VY_TEST_DRAWING_COMPARE_UTIL_H

#include "EngineTestUtil.h"
#include "VyPeerProgram.h"
#include "VyTestPdfWriter.h"

#include "fpdfview.h"

#include <QImage>
#include <QTemporaryDir>

// The first page at 72 dpi as mutool draws it; a null image when mutool
// cannot be run or fails.
inline QImage drawnByMutool(const QByteArray &bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    const QString png = dir.filePath(QStringLiteral("page.png"));
    if (!dir.isValid() || !VyTestPdfWriter::writeFile(path, bytes))
        return QImage();
    if (runPeer(QStringLiteral("mutool"), {"draw", "-q", "-r", "72", "-c", "rgb", "-o", png, path}).exitCode != 0)
        return QImage();
    return QImage(png).convertToFormat(QImage::Format_RGB32);
}

// The page of an open document drawn by the engine with its annotations
// at 72 dpi from the top left corner of its visible box, into width by
// height pixels. A page not a whole number of points wide or high is not
// spread over the pixels: mutool's image of it ends with a partly covered
// pixel too.
inline QImage drawnByEngine(FPDF_PAGE page, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(width, height, FPDFBitmap_BGRx, image.bits(), image.bytesPerLine());
    const FS_MATRIX unscaled {1, 0, 0, 1, 0, 0};
    FPDF_RenderPageBitmapWithMatrix(bitmap, page, &unscaled, nullptr, FPDF_ANNOT);
    FPDFBitmap_Destroy(bitmap);
    return image;
}

// Pixels whose channels lie further apart than a step of anti-aliasing;
// inked counts the pixels either image drew on.
inline int pixelsApart(const QImage &a, const QImage &b, int *inked = nullptr)
{
    int apart = 0, ink = 0;
    for (int y = 0; y < qMin(a.height(), b.height()); ++y)
        for (int x = 0; x < qMin(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (qGray(p) < 250 || qGray(q) < 250)
                ++ink;
            if (qMax(qAbs(qRed(p) - qRed(q)), qMax(qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q)))) > 48)
                ++apart;
        }
    if (inked)
        *inked = ink;
    return apart;
}

#endif
