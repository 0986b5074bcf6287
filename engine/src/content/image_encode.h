// Image streams written from bitmaps: lossless and Flate-encoded, at the
// depth the pixels need.
#ifndef VY_CONTENT_IMAGE_ENCODE_H
#define VY_CONTENT_IMAGE_ENCODE_H

extern "C" {
#include <mupdf/pdf.h>
}

#include "fpdfview.h"

namespace vy {
namespace content {

// A new image XObject of the document (an indirect reference the caller
// drops) holding the bitmap's pixels exactly: gray bitmaps (and colour ones
// whose pixels are all gray) as DeviceGray, one bit deep when only black
// and white occur; palette bitmaps as an Indexed colour space of 1, 2, 4 or
// 8 bits; others as DeviceRGB; an alpha channel that is not opaque
// everywhere (or a palette's alpha) as a soft mask written the same way.
// Every stream is Flate-encoded, 8-bit samples with PNG row filters.
// Throws MuPDF errors.
pdf_obj *addBitmapImage(fz_context *ctx, pdf_document *doc, FPDF_BITMAP bitmap);

} // namespace content
} // namespace vy

#endif
