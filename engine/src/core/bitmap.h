// The bitmap handle (FPDF_BITMAP) and its conversions from and to MuPDF
// pixmaps.
#ifndef VY_ENGINE_BITMAP_H
#define VY_ENGINE_BITMAP_H

extern "C" {
#include <mupdf/fitz.h>
}

#include "fpdfview.h"

#include <vector>

struct fpdf_bitmap_t__
{
    int width = 0;
    int height = 0;
    int stride = 0;
    int format = FPDFBitmap_Unknown;
    unsigned char *buffer = nullptr;
    bool ownsBuffer = false;
    // 8-bit bitmaps only: 0xAARRGGBB entries; empty = no palette.
    std::vector<unsigned int> palette;
};

namespace vy {

// Bytes per pixel of a bitmap format; 0 for an unknown one.
int bytesPerPixel(int format);

// A new bitmap (see FPDFBitmap_CreateEx); null when refused.
FPDF_BITMAP createBitmap(int width, int height, int format, void *firstScan, int stride);

// A bitmap from a pixmap: gray stays gray, everything else becomes BGRA
// (with alpha) or BGR. Null on failure.
FPDF_BITMAP bitmapFromPixmap(fz_context *ctx, fz_pixmap *pix);
// A gray bitmap of a pixmap's first component (image masks).
FPDF_BITMAP grayBitmapFromPixmap(fz_context *ctx, fz_pixmap *pix);
// A pixmap of the bitmap's pixels (gray, or RGB with premultiplied alpha
// for BGRA). Throws MuPDF errors.
fz_pixmap *pixmapFromBitmap(fz_context *ctx, FPDF_BITMAP bitmap);

} // namespace vy

#endif
