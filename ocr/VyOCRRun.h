#pragma once

#include "VyHOcr.h"
#include "VyOCRParameters.h"

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class VyPDFPage;

// Recognised text onto a page: where an image lies, the text boxes of its
// hOCR page, and one whole run for one image.
namespace VyOCRRun {

struct ImagePlacement
{
    QPointF position; // lower-left corner on the page, points, y up
    QSizeF pixelSize;
    QSizeF naturalSize; // points at the image's resolution
    // (VyImagesToPDFCreator::imageSizeInPoints)
    QSizeF placedSize; // points on the page
};

// Writes the page's text boxes from the recognition with the choices of
// p_parameters; with p_invisible as invisible text (over a kept image).
// The caller holds the engine lock and regenerates the content.
bool applyText(VyPDFPage *p_page, const VyHOcrPage &p_hocrPage, const ImagePlacement &p_placement,
               const VyOCRParameters &p_parameters, bool p_invisible);

// Recognises one image and writes its text onto the page, waiting for
// tesseract in a local event loop. p_error gets what went wrong (the first
// line tesseract wrote on failure).
bool recognise(const QString &p_imagePath, const QImage &p_image, const ImagePlacement &p_placement,
               const VyOCRParameters &p_parameters, const QStringList &p_installed, VyPDFPage *p_page, bool p_invisible,
               QString *p_error = nullptr);

} // namespace VyOCRRun
