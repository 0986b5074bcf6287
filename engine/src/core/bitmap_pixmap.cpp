// Conversions between engine bitmaps and MuPDF pixmaps: image objects read
// their pixels into bitmaps and are replaced from bitmaps.
#include "core/bitmap.h"

#include "core/guarded.h"
#include "core/scoped.h"

#include <algorithm>

namespace vy {

FPDF_BITMAP bitmapFromPixmap(fz_context *ctx, fz_pixmap *pix)
{
    int w = fz_pixmap_width(ctx, pix), h = fz_pixmap_height(ctx, pix);
    int n = fz_pixmap_components(ctx, pix);
    int alpha = fz_pixmap_alpha(ctx, pix);
    int colorants = n - alpha;
    PixmapRef conv;
    if (colorants != 1 && colorants != 3) {
        guarded(ctx, [&] {
            conv.reset(fz_convert_pixmap(ctx, pix, fz_device_rgb(ctx), nullptr, nullptr, fz_default_color_params, 1));
        });
        if (!conv)
            return nullptr;
        pix = conv.get();
        n = fz_pixmap_components(ctx, pix);
        alpha = fz_pixmap_alpha(ctx, pix);
        colorants = n - alpha;
    }
    int format = colorants == 1 && !alpha ? FPDFBitmap_Gray : (alpha ? FPDFBitmap_BGRA : FPDFBitmap_BGR);
    FPDF_BITMAP bmp = createBitmap(w, h, format, nullptr, 0);
    if (!bmp)
        return nullptr;
    unsigned char *src = fz_pixmap_samples(ctx, pix);
    int sstride = (int)fz_pixmap_stride(ctx, pix);
    for (int y = 0; y < h; ++y) {
        unsigned char *d = bmp->buffer + (size_t)y * bmp->stride;
        const unsigned char *s = src + (size_t)y * sstride;
        for (int x = 0; x < w; ++x, s += n) {
            if (format == FPDFBitmap_Gray) {
                *d++ = s[0];
            } else if (colorants == 1) {
                d[0] = d[1] = d[2] =
                        s[1] ? (unsigned char)(alpha ? std::min(255, (s[0] * 255 + s[1] / 2) / s[1]) : s[0]) : 0;
                if (!alpha)
                    d[0] = d[1] = d[2] = s[0];
                if (alpha)
                    d[3] = s[1];
                d += alpha ? 4 : 3;
            } else {
                d[0] = s[2], d[1] = s[1], d[2] = s[0];
                if (alpha) {
                    // Pixmaps hold premultiplied samples, bitmaps do not.
                    d[3] = s[3];
                    for (int k = 0; k < 3; ++k)
                        d[k] = s[3] ? (unsigned char)std::min(255, (d[k] * 255 + s[3] / 2) / s[3]) : 0;
                }
                d += alpha ? 4 : 3;
            }
        }
    }
    return bmp;
}

FPDF_BITMAP grayBitmapFromPixmap(fz_context *ctx, fz_pixmap *pix)
{
    int w = fz_pixmap_width(ctx, pix), h = fz_pixmap_height(ctx, pix);
    int n = fz_pixmap_components(ctx, pix);
    FPDF_BITMAP bmp = createBitmap(w, h, FPDFBitmap_Gray, nullptr, 0);
    if (!bmp)
        return nullptr;
    unsigned char *src = fz_pixmap_samples(ctx, pix);
    int sstride = (int)fz_pixmap_stride(ctx, pix);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp->buffer[(size_t)y * bmp->stride + x] = src[(size_t)y * sstride + (size_t)x * n];
    return bmp;
}

fz_pixmap *pixmapFromBitmap(fz_context *ctx, FPDF_BITMAP bitmap)
{
    const int w = bitmap->width, h = bitmap->height;
    const bool gray = bitmap->format == FPDFBitmap_Gray;
    const bool alpha = bitmap->format == FPDFBitmap_BGRA;
    const int bpp = gray ? 1 : (bitmap->format == FPDFBitmap_BGR ? 3 : 4);
    fz_pixmap *pix = fz_new_pixmap(ctx, gray ? fz_device_gray(ctx) : fz_device_rgb(ctx), w, h, nullptr, alpha ? 1 : 0);
    unsigned char *dst = fz_pixmap_samples(ctx, pix);
    const int dstride = (int)fz_pixmap_stride(ctx, pix);
    for (int y = 0; y < h; ++y) {
        const unsigned char *s = bitmap->buffer + (size_t)y * bitmap->stride;
        unsigned char *d = dst + (size_t)y * dstride;
        for (int x = 0; x < w; ++x, s += bpp) {
            if (gray) {
                *d++ = s[0];
                continue;
            }
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
            if (alpha) {
                // MuPDF pixmaps with alpha hold premultiplied samples.
                d[3] = s[3];
                for (int k = 0; k < 3; ++k)
                    d[k] = (unsigned char)((d[k] * s[3] + 127) / 255);
            }
            d += alpha ? 4 : 3;
        }
    }
    return pix;
}

} // namespace vy
