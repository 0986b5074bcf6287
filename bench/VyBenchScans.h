#pragma once

// The scanned pages of the new-document benchmarks: the pages of a PDF
// drawn by the engine at a resolution into grey PNG files that record it.

#include <fpdfview.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cmath>

// The paths of p01.png, p02.png ... in p_folder, one per page of p_pdf;
// fewer when a page could not be written.
inline QStringList vyBenchRenderScans(const QString &p_pdf, const QString &p_folder, double p_dpi)
{
    QStringList paths;
    FPDF_DOCUMENT document = FPDF_LoadDocument(QFile::encodeName(p_pdf).constData(), nullptr);
    for (int i = 0; document && i < FPDF_GetPageCount(document); ++i) {
        FPDF_PAGE page = FPDF_LoadPage(document, i);
        const int w = int(std::lround(FPDF_GetPageWidthF(page) * p_dpi / 72.0));
        const int h = int(std::lround(FPDF_GetPageHeightF(page) * p_dpi / 72.0));
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::white);
        FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(w, h, FPDFBitmap_BGRx, image.bits(), image.bytesPerLine());
        FPDF_RenderPageBitmap(bitmap, page, 0, 0, w, h, 0, 0);
        FPDFBitmap_Destroy(bitmap);
        FPDF_ClosePage(page);
        image = image.convertToFormat(QImage::Format_Grayscale8);
        const int dotsPerMetre = int(std::lround(p_dpi / 0.0254));
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        const QString path = QDir(p_folder).filePath(QStringLiteral("p%1.png").arg(i + 1, 2, 10, QLatin1Char('0')));
        if (image.save(path))
            paths.append(path);
    }
    if (document)
        FPDF_CloseDocument(document);
    return paths;
}
