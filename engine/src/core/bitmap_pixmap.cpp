// Conversions between engine bitmaps and MuPDF pixmaps: image objects read
// their pixels into bitmaps and are replaced from bitmaps.
#include "core/bitmap.h"

#include "core/guarded.h"
#include "core/scoped.h"

#include <algorithm>

namespace vy {

namespace {

// The samples of channel c of every pixel as a gray bitmap (masks, and
// pixmaps that hold nothing but alpha).
FPDF_BITMAP channelAsGray(fz_context *ctx, fz_pixmap *pix, int c)
{
    const int w = fz_pixmap_width(ctx, pix), h = fz_pixmap_height(ctx, pix);
    const int n = fz_pixmap_components(ctx, pix);
    if (c < 0 || c >= n)
        return nullptr;
    FPDF_BITMAP bmp = createBitmap(w, h, FPDFBitmap_Gray, nullptr, 0);
    if (!bmp)
        return nullptr;
    const unsigned char *src = fz_pixmap_samples(ctx, pix);
    const ptrdiff_t sstride = fz_pixmap_stride(ctx, pix);
    for (int y = 0; y < h; ++y) {
        const unsigned char *s = src + y * sstride + c;
        unsigned char *d = bmp->buffer + static_cast<size_t>(y) * bmp->stride;
        for (int x = 0; x < w; ++x, s += n)
            d[x] = *s;
    }
    return bmp;
}

// A pixmap that bitmapFromPixmap copies directly: gray, RGB or BGR
// colorants without spot channels, with or without alpha.
bool isDirect(fz_context *ctx, fz_pixmap *pix)
{
    fz_colorspace *cs = fz_pixmap_colorspace(ctx, pix);
    if (!cs || fz_pixmap_spots(ctx, pix) != 0)
        return false;
    const enum fz_colorspace_type type = fz_colorspace_type(ctx, cs);
    if (type != FZ_COLORSPACE_GRAY && type != FZ_COLORSPACE_RGB && type != FZ_COLORSPACE_BGR)
        return false;
    return fz_pixmap_colorants(ctx, pix) == fz_colorspace_n(ctx, cs)
           && fz_pixmap_components(ctx, pix) == fz_pixmap_colorants(ctx, pix) + fz_pixmap_alpha(ctx, pix);
}

// One step towards a direct pixmap: indexed and separation colours to
// their base, spot channels and every other colour space to RGB. Throws
// MuPDF errors.
fz_pixmap *convertStep(fz_context *ctx, fz_pixmap *pix)
{
    fz_colorspace *cs = fz_pixmap_colorspace(ctx, pix);
    const enum fz_colorspace_type type = fz_colorspace_type(ctx, cs);
    if (type == FZ_COLORSPACE_INDEXED)
        return fz_convert_indexed_pixmap_to_base(ctx, pix);
    if (type == FZ_COLORSPACE_SEPARATION)
        return fz_convert_separation_pixmap_to_base(ctx, pix);
    if (fz_pixmap_spots(ctx, pix) != 0)
        return fz_clone_pixmap_area_with_different_seps(ctx, pix, nullptr, fz_device_rgb(ctx), nullptr,
                                                        fz_default_color_params, nullptr);
    return fz_convert_pixmap(ctx, pix, fz_device_rgb(ctx), nullptr, nullptr, fz_default_color_params, 1);
}

} // namespace

FPDF_BITMAP bitmapFromPixmap(fz_context *ctx, fz_pixmap *pix)
{
    if (!pix)
        return nullptr;
    // Nothing but alpha (a stencil mask): its coverage reads as gray, as an
    // 8-bit version of the 1-bit mask.
    if (!fz_pixmap_colorspace(ctx, pix))
        return fz_pixmap_alpha(ctx, pix) ? channelAsGray(ctx, pix, fz_pixmap_components(ctx, pix) - 1) : nullptr;
    PixmapRef conv;
    for (int step = 0; step < 4 && !isDirect(ctx, pix); ++step) {
        fz_pixmap *from = pix;
        if (!guarded(ctx, [&] { conv.reset(convertStep(ctx, from)); }) || !conv)
            return nullptr;
        pix = conv.get();
    }
    if (!isDirect(ctx, pix))
        return nullptr;

    const int w = fz_pixmap_width(ctx, pix), h = fz_pixmap_height(ctx, pix);
    const int n = fz_pixmap_components(ctx, pix);
    const int colorants = fz_pixmap_colorants(ctx, pix);
    const bool alpha = fz_pixmap_alpha(ctx, pix) != 0;
    const bool bgr = fz_colorspace_type(ctx, fz_pixmap_colorspace(ctx, pix)) == FZ_COLORSPACE_BGR;
    const int format = colorants == 1 && !alpha ? FPDFBitmap_Gray : (alpha ? FPDFBitmap_BGRA : FPDFBitmap_BGR);
    FPDF_BITMAP bmp = createBitmap(w, h, format, nullptr, 0);
    if (!bmp)
        return nullptr;
    const int bpp = bytesPerPixel(format);
    const unsigned char *src = fz_pixmap_samples(ctx, pix);
    const ptrdiff_t sstride = fz_pixmap_stride(ctx, pix);
    // Pixmaps with alpha hold premultiplied samples, bitmaps do not.
    auto unpremultiply = [](int v, int a) {
        return a ? static_cast<unsigned char>(std::min(255, (v * 255 + a / 2) / a)) : static_cast<unsigned char>(0);
    };
    for (int y = 0; y < h; ++y) {
        const unsigned char *s = src + y * sstride;
        unsigned char *d = bmp->buffer + static_cast<size_t>(y) * bmp->stride;
        for (int x = 0; x < w; ++x, s += n, d += bpp) {
            if (format == FPDFBitmap_Gray) {
                d[0] = s[0];
                continue;
            }
            const int a = alpha ? s[colorants] : 255;
            unsigned char rgb[3];
            if (colorants == 1) {
                rgb[0] = rgb[1] = rgb[2] = s[0];
            } else {
                rgb[0] = s[bgr ? 2 : 0];
                rgb[1] = s[1];
                rgb[2] = s[bgr ? 0 : 2];
            }
            for (int k = 0; k < 3; ++k)
                d[2 - k] = alpha ? unpremultiply(rgb[k], a) : rgb[k];
            if (alpha)
                d[3] = static_cast<unsigned char>(a);
        }
    }
    return bmp;
}

FPDF_BITMAP grayBitmapFromPixmap(fz_context *ctx, fz_pixmap *pix)
{
    // A mask's first component: its gray value, or the coverage of a
    // stencil (which has nothing but alpha).
    return pix ? channelAsGray(ctx, pix, 0) : nullptr;
}

fz_pixmap *pixmapFromBitmap(fz_context *ctx, FPDF_BITMAP bitmap)
{
    const int w = bitmap->width, h = bitmap->height;
    const bool gray = bitmap->format == FPDFBitmap_Gray;
    const bool premultiplied = bitmap->format == FPDFBitmap_BGRA_Premul;
    const bool alpha = bitmap->format == FPDFBitmap_BGRA || premultiplied;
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
                for (int k = 0; k < 3 && !premultiplied; ++k)
                    d[k] = (unsigned char)((d[k] * s[3] + 127) / 255);
            }
            d += alpha ? 4 : 3;
        }
    }
    return pix;
}

} // namespace vy
