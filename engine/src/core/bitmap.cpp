// Bitmaps in the five engine formats, with palettes for 8-bit bitmaps.
// Bitmaps belong to no document: their functions take no engine lock.
#include "core/bitmap.h"

#include "core/entry.h"

#include "vypdf_engine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace vy {

// The 0 for other formats doubles as the validity check in createBitmap().
int bytesPerPixel(int format)
{
    switch (format) {
    case FPDFBitmap_Gray:
        return 1;
    case FPDFBitmap_BGR:
        return 3;
    case FPDFBitmap_BGRx:
    case FPDFBitmap_BGRA:
    case FPDFBitmap_BGRA_Premul:
        return 4;
    default:
        return 0;
    }
}

// With first_scan the bitmap works directly in the caller's memory, which must outlive it and hold
// stride times height bytes. Without it the bitmap allocates and owns its pixels.
FPDF_BITMAP createBitmap(int width, int height, int format, void *first_scan, int stride)
{
    const int bpp = bytesPerPixel(format);
    if (!bpp || width <= 0 || height <= 0)
        return nullptr;
    // Rounded up to a multiple of 4: a BGR line of 5 pixels has 15 bytes and takes 16. The 64-bit
    // arithmetic keeps a huge width from overflowing before the range check.
    const long long minStride = (static_cast<long long>(width) * bpp + 3) / 4 * 4;
    if (minStride > std::numeric_limits<int>::max())
        return nullptr;
    // Stride 0 (or less) means the tightest 4-byte aligned line length.
    const long long useStride = stride > 0 ? stride : minStride;
    // A given stride need not be aligned, only long enough for the pixels: for those 5 BGR pixels
    // 15 passes and 14 is refused.
    if (useStride < static_cast<long long>(width) * bpp)
        return nullptr;
    // Both factors fit in an int, so the product cannot overflow 64 bits. The limit below is 4
    // GiB.
    const long long total = useStride * height;
    if (total <= 0 || total > (1ll << 31) * 2)
        return nullptr;
    auto bmp = std::make_unique<fpdf_bitmap_t__>();
    bmp->width = width;
    bmp->height = height;
    bmp->stride = int(useStride);
    bmp->format = format;
    if (first_scan) {
        bmp->buffer = static_cast<unsigned char *>(first_scan);
    } else {
        // Zeroed pixels start out transparent in the alpha formats and black in the others. The
        // memory comes from calloc because FPDFBitmap_Destroy releases it with free. If this
        // fails, the unique_ptr still deletes the handle.
        bmp->buffer = static_cast<unsigned char *>(std::calloc(size_t(total), 1));
        bmp->ownsBuffer = true;
        if (!bmp->buffer)
            return nullptr;
    }
    return bmp.release();
}

} // namespace vy

namespace {

using vy::bytesPerPixel;

// Overwrites the pixels, alpha included, without blending. Returns 0 for a null bitmap or an empty
// size, but 1 when the rectangle lies wholly outside, as there is simply nothing to paint.
int fillRect(FPDF_BITMAP bitmap, int left, int top, int width, int height, FPDF_DWORD color)
{
    if (!bitmap || width <= 0 || height <= 0)
        return 0;
    // Clips to the bitmap in 64 bits, since left + width may exceed an int. Left -3 with width 10
    // leaves columns 0 to 6; x1 and y1 are exclusive.
    const long long x0 = std::max<long long>(left, 0), y0 = std::max<long long>(top, 0);
    const long long x1 = std::min<long long>(static_cast<long long>(left) + width, bitmap->width);
    const long long y1 = std::min<long long>(static_cast<long long>(top) + height, bitmap->height);
    if (x0 >= x1 || y0 >= y1)
        return 1;
    const unsigned a = (color >> 24) & 0xFF, r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
    // The weights add up to 100, so the result stays within 0 to 255: white gives 255, pure red
    // 76.
    const unsigned char gray = static_cast<unsigned char>((r * 30 + g * 59 + b * 11) / 100);
    const int bpp = bytesPerPixel(bitmap->format);
    // Memory order is blue, green, red, alpha; only the first bpp bytes are used, so BGR drops the
    // alpha.
    unsigned char pixel[4] = {static_cast<unsigned char>(b), static_cast<unsigned char>(g),
                              static_cast<unsigned char>(r), static_cast<unsigned char>(a)};
    // Premultiplying rounds to nearest by adding 127: 201 at alpha 128 becomes 101, where plain
    // division would give 100. Plain BGRA keeps the colour as passed.
    if (bitmap->format == FPDFBitmap_Gray)
        pixel[0] = gray;
    else if (bitmap->format == FPDFBitmap_BGRx)
        pixel[3] = 0xFF;
    else if (bitmap->format == FPDFBitmap_BGRA_Premul)
        for (int i = 0; i < 3; ++i)
            pixel[i] = static_cast<unsigned char>((pixel[i] * a + 127) / 255);
    // The first line pixel by pixel, the others copied from it.
    const size_t lineBytes = size_t(x1 - x0) * bpp;
    unsigned char *first = bitmap->buffer + y0 * bitmap->stride + x0 * bpp;
    for (size_t i = 0; i < lineBytes; i += bpp)
        std::memcpy(first + i, pixel, bpp);
    // Only the bytes of the clipped width are copied, so pixels beside the rectangle and the line
    // padding keep their values.
    for (long long y = y0 + 1; y < y1; ++y)
        std::memcpy(bitmap->buffer + y * bitmap->stride + x0 * bpp, first, lineBytes);
    return 1;
}

bool hasPalette(FPDF_BITMAP bitmap)
{
    // The size limit matches what an 8-bit sample can index.
    return bitmap && bitmap->format == FPDFBitmap_Gray && !bitmap->palette.empty() && bitmap->palette.size() <= 256;
}

// Runs a bitmap function: no lock, no context.
template<typename D, typename F>
auto bitmapEntry(D fallback, F &&body)
{
    return vy::entry<vy::Needs::Nothing>(fallback, std::forward<F>(body));
}

} // namespace

extern "C" {

FPDF_BITMAP FPDFBitmap_Create(int width, int height, int alpha)
{
    // Both choices take four bytes per pixel; alpha only decides whether the fourth one carries
    // meaning.
    return bitmapEntry(nullptr, [&] {
        return vy::createBitmap(width, height, alpha ? FPDFBitmap_BGRA : FPDFBitmap_BGRx, nullptr, 0);
    });
}

FPDF_BITMAP FPDFBitmap_CreateEx(int width, int height, int format, void *first_scan, int stride)
{
    return bitmapEntry(nullptr, [&] { return vy::createBitmap(width, height, format, first_scan, stride); });
}

int FPDFBitmap_GetFormat(FPDF_BITMAP bitmap)
{
    return bitmapEntry(FPDFBitmap_Unknown, [&] { return bitmap ? bitmap->format : FPDFBitmap_Unknown; });
}
// The pointer stays the bitmap's: pixels it owns are gone after FPDFBitmap_Destroy.
void *FPDFBitmap_GetBuffer(FPDF_BITMAP bitmap)
{
    return bitmapEntry(nullptr, [&]() -> void * { return bitmap ? bitmap->buffer : nullptr; });
}
int FPDFBitmap_GetWidth(FPDF_BITMAP bitmap)
{
    return bitmapEntry(0, [&] { return bitmap ? bitmap->width : 0; });
}
int FPDFBitmap_GetHeight(FPDF_BITMAP bitmap)
{
    return bitmapEntry(0, [&] { return bitmap ? bitmap->height : 0; });
}
// Line y starts at y times this value, which may be more than width times bytes per pixel.
int FPDFBitmap_GetStride(FPDF_BITMAP bitmap)
{
    return bitmapEntry(0, [&] { return bitmap ? bitmap->stride : 0; });
}

void FPDFBitmap_Destroy(FPDF_BITMAP bitmap)
{
    vy::entry<vy::Needs::Nothing>([&] {
        if (!bitmap)
            return;
        // A buffer handed in by the caller remains the caller's to free.
        if (bitmap->ownsBuffer)
            std::free(bitmap->buffer);
        delete bitmap;
    });
}

FPDF_BOOL FPDFBitmap_FillRect(FPDF_BITMAP bitmap, int left, int top, int width, int height, FPDF_DWORD color)
{
    return bitmapEntry(0, [&] { return fillRect(bitmap, left, top, width, height, color); });
}

int VyPDFBitmap_HasPalette(FPDF_BITMAP bitmap)
{
    return bitmapEntry(0, [&] { return hasPalette(bitmap) ? 1 : 0; });
}

int VyPDFBitmap_GetPaletteSize(FPDF_BITMAP bitmap)
{
    return bitmapEntry(0, [&] { return hasPalette(bitmap) ? int(bitmap->palette.size()) : 0; });
}

int VyPDFBitmap_GetPalette(FPDF_BITMAP bitmap, unsigned int *argb, int capacity)
{
    return bitmapEntry(0, [&] {
        if (!argb || capacity <= 0 || !hasPalette(bitmap))
            return 0;
        // An array that is too small gets nothing rather than a part; VyPDFBitmap_GetPaletteSize
        // tells the room needed.
        if (capacity < int(bitmap->palette.size()))
            return 0;
        std::copy(bitmap->palette.begin(), bitmap->palette.end(), argb);
        return 1;
    });
}

int VyPDFBitmap_SetPalette(FPDF_BITMAP bitmap, const unsigned int *argb, int count)
{
    return bitmapEntry(0, [&] {
        if (!bitmap || bitmap->format != FPDFBitmap_Gray || !argb || count < 1 || count > 256)
            return 0;
        // Padding to 256 entries gives every sample value an entry. After setting 2 colours,
        // entries 2 to 255 are 0 and the reported size is 256; nothing of an earlier palette
        // remains.
        bitmap->palette.assign(256, 0u);
        std::copy(argb, argb + count, bitmap->palette.begin());
        return 1;
    });
}

} // extern "C"
