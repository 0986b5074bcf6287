#include "VyPDFImageHelper.h"

#include <algorithm>

bool VyPDFImageHelper::hasFullyTransparentPixels(const QImage &p_image)
{
    if (p_image.isNull())
        return false;
    if (p_image.format() == QImage::Format_Indexed8) {
        const QVector<QRgb> colors = p_image.colorTable();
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
