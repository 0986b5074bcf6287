#pragma once

#include <QImage>
#include <QObject>

// Moves images between Qt and the PDF engine and classifies them. The object
// itself only carries the translation context; the operations are static.
class VyPDFImageHelper : public QObject
{
    Q_OBJECT
public:
    VyPDFImageHelper() = default;

    // True when some pixel, or for a palette image some colour-table entry,
    // has alpha 0. Partly transparent pixels do not count; an image without
    // an alpha channel answers false.
    static bool hasFullyTransparentPixels(const QImage &p_image);
};
