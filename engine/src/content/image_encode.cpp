// Image streams written from bitmaps. The pixels are read into planes of
// one byte per sample, made as small as they allow without losing any
// (gray for gray colour, one bit for black and white, palette indices at
// the bits the palette needs), then deflated by libdeflate; 8-bit samples
// first pass PNG row filters (chosen per row as PNG encoders do), which
// photographs and scans need to come near the size of their PNG files.
#include "content/image_encode.h"

#include "core/bitmap.h"
#include "core/guarded.h"
#include "core/scoped.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace vy {
namespace content {

namespace {

// Deflate level of image streams. On 20 grey text scans of 300 dpi
// (bench/bench_images_lossless) level 1 writes 1.09 times the size of the
// PNG files, level 4 1.06 times and level 6 1.02 times, taking 10 % and
// 20 % more time for the whole document.
constexpr int ImageDeflateLevel = 1;

// Bytes that a resize leaves as they come: every one is written before
// it is read, and pages of many megabytes need no clearing first.
template<typename T>
struct UncheckedAllocator : std::allocator<T>
{
    template<typename U>
    struct rebind
    {
        using other = UncheckedAllocator<U>;
    };
    UncheckedAllocator() = default;
    template<typename U>
    UncheckedAllocator(const UncheckedAllocator<U> &) noexcept
    { }
    template<typename U>
    void construct(U *p) noexcept
    {
        ::new (static_cast<void *>(p)) U;
    }
    template<typename U, typename... Args>
    void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};
using Bytes = std::vector<unsigned char, UncheckedAllocator<unsigned char>>;

// One image plane, one byte per sample.
struct Plane
{
    int width = 0;
    int height = 0;
    int components = 1; // 1 (gray, indices, alpha) or 3 (RGB)
    int bits = 8; // bits per sample as written: 1, 2, 4 or 8
    bool indexed = false;
    Bytes samples;
};

// A plane read from a bitmap, with its alpha (empty when opaque) and, for
// a palette bitmap, its palette as RGB triples.
struct Pixels
{
    Plane colour;
    Plane alpha;
    std::vector<unsigned char> palette;
};

bool allGrayRgb(const Bytes &rgb)
{
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (rgb[i] != rgb[i + 1] || rgb[i + 1] != rgb[i + 2])
            return false;
    return true;
}

void keepFirstComponent(Plane &plane)
{
    const size_t n = size_t(plane.width) * size_t(plane.height);
    for (size_t i = 0; i < n; ++i)
        plane.samples[i] = plane.samples[3 * i];
    plane.samples.resize(n);
    plane.components = 1;
}

// Gray samples that are all 0 or 255 become bits.
void narrowGray(Plane &plane)
{
    if (plane.components != 1 || plane.indexed)
        return;
    for (unsigned char v : plane.samples)
        if (v != 0 && v != 255)
            return;
    for (unsigned char &v : plane.samples)
        v = v ? 1 : 0;
    plane.bits = 1;
}

Pixels readPalette(FPDF_BITMAP bitmap)
{
    const int w = bitmap->width, h = bitmap->height;
    Pixels px;
    Plane &c = px.colour;
    c.width = w, c.height = h;
    c.samples.resize(size_t(w) * size_t(h));
    int highest = 0;
    for (int y = 0; y < h; ++y) {
        const unsigned char *s = bitmap->buffer + size_t(y) * size_t(bitmap->stride);
        std::memcpy(&c.samples[size_t(y) * size_t(w)], s, size_t(w));
        highest = std::max(highest, int(*std::max_element(s, s + w)));
    }
    // The entries up to the highest index used; indices past the
    // palette's end show opaque black.
    std::vector<unsigned int> entries = bitmap->palette;
    entries.resize(size_t(highest) + 1, 0xff000000u);
    const bool gray = std::all_of(entries.begin(), entries.end(), [](unsigned int e) {
        return (e >> 24) == 0xff && ((e >> 16) & 0xff) == ((e >> 8) & 0xff) && ((e >> 8) & 0xff) == (e & 0xff);
    });
    if (gray) {
        for (unsigned char &v : c.samples)
            v = (unsigned char)(entries[v] & 0xff);
        return px;
    }
    c.indexed = true;
    const size_t count = entries.size();
    c.bits = count <= 2 ? 1 : count <= 4 ? 2 : count <= 16 ? 4 : 8;
    for (unsigned int e : entries) {
        px.palette.push_back((unsigned char)((e >> 16) & 0xff));
        px.palette.push_back((unsigned char)((e >> 8) & 0xff));
        px.palette.push_back((unsigned char)(e & 0xff));
    }
    if (std::any_of(entries.begin(), entries.end(), [](unsigned int e) { return (e >> 24) != 0xff; })) {
        Plane &a = px.alpha;
        a.width = w, a.height = h;
        a.samples.resize(c.samples.size());
        for (size_t i = 0; i < c.samples.size(); ++i)
            a.samples[i] = (unsigned char)(entries[c.samples[i]] >> 24);
    }
    return px;
}

Pixels readPixels(FPDF_BITMAP bitmap)
{
    const int w = bitmap->width, h = bitmap->height;
    if (bitmap->format == FPDFBitmap_Gray && !bitmap->palette.empty())
        return readPalette(bitmap);
    Pixels px;
    Plane &c = px.colour;
    c.width = w, c.height = h;
    const bool gray = bitmap->format == FPDFBitmap_Gray;
    const bool premultiplied = bitmap->format == FPDFBitmap_BGRA_Premul;
    const bool alpha = bitmap->format == FPDFBitmap_BGRA || premultiplied;
    const int bpp = bytesPerPixel(bitmap->format);
    c.components = gray ? 1 : 3;
    c.samples.resize(size_t(w) * size_t(h) * size_t(c.components));
    if (alpha) {
        px.alpha.width = w, px.alpha.height = h;
        px.alpha.samples.resize(size_t(w) * size_t(h));
    }
    bool opaque = true;
    for (int y = 0; y < h; ++y) {
        const unsigned char *s = bitmap->buffer + size_t(y) * size_t(bitmap->stride);
        unsigned char *d = &c.samples[size_t(y) * size_t(w) * size_t(c.components)];
        if (gray) {
            std::memcpy(d, s, size_t(w));
            continue;
        }
        unsigned char *a = alpha ? &px.alpha.samples[size_t(y) * size_t(w)] : nullptr;
        for (int x = 0; x < w; ++x, s += bpp, d += 3) {
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
            if (!a)
                continue;
            a[x] = s[3];
            opaque = opaque && s[3] == 0xff;
            if (premultiplied && s[3] && s[3] != 0xff)
                for (int k = 0; k < 3; ++k)
                    d[k] = (unsigned char)std::min(255, (d[k] * 255 + s[3] / 2) / s[3]);
        }
    }
    if (opaque)
        px.alpha = Plane();
    if (c.components == 3 && allGrayRgb(c.samples))
        keepFirstComponent(c);
    narrowGray(c);
    if (!px.alpha.samples.empty())
        narrowGray(px.alpha);
    return px;
}

inline int paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

inline unsigned magnitude(int v)
{
    return unsigned(std::abs(int((signed char)v)));
}

// The PNG filter type (0 none, 1 sub, 2 up, 3 average, 4 Paeth) that
// leaves the smallest sum of the row's bytes taken as signed, as PNG
// encoders choose; a row equal to the one above takes "up" at once.
int bestFilter(const unsigned char *cur, const unsigned char *up, size_t n, size_t bpp)
{
    if (std::memcmp(cur, up, n) == 0)
        return 2;
    unsigned sum[5] = {0, 0, 0, 0, 0};
    for (size_t i = 0; i < bpp && i < n; ++i) {
        sum[0] += magnitude(cur[i]);
        sum[1] += magnitude(cur[i]);
        sum[2] += magnitude(cur[i] - up[i]);
        sum[3] += magnitude(cur[i] - (up[i] >> 1));
        sum[4] += magnitude(cur[i] - up[i]);
    }
    // Every fifth byte judges the row about as well as all of them, at a
    // fifth of the cost.
    unsigned s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    for (size_t i = bpp; i < n; i += 5) {
        const int x = cur[i], a = cur[i - bpp], b = up[i], c = up[i - bpp];
        s0 += magnitude(x);
        s1 += magnitude(x - a);
        s2 += magnitude(x - b);
        s3 += magnitude(x - ((a + b) >> 1));
        s4 += magnitude(x - paeth(a, b, c));
    }
    sum[0] += s0, sum[1] += s1, sum[2] += s2, sum[3] += s3, sum[4] += s4;
    return int(std::min_element(sum, sum + 5) - sum);
}

void filterRow(int type, const unsigned char *cur, const unsigned char *up, size_t n, size_t bpp, unsigned char *out)
{
    const size_t lead = std::min(bpp, n);
    switch (type) {
    case 0:
        std::memcpy(out, cur, n);
        break;
    case 1:
        std::memcpy(out, cur, lead);
        for (size_t i = bpp; i < n; ++i)
            out[i] = (unsigned char)(cur[i] - cur[i - bpp]);
        break;
    case 2:
        for (size_t i = 0; i < n; ++i)
            out[i] = (unsigned char)(cur[i] - up[i]);
        break;
    case 3:
        for (size_t i = 0; i < lead; ++i)
            out[i] = (unsigned char)(cur[i] - (up[i] >> 1));
        for (size_t i = bpp; i < n; ++i)
            out[i] = (unsigned char)(cur[i] - ((cur[i - bpp] + up[i]) >> 1));
        break;
    default:
        for (size_t i = 0; i < lead; ++i)
            out[i] = (unsigned char)(cur[i] - up[i]);
        for (size_t i = bpp; i < n; ++i)
            out[i] = (unsigned char)(cur[i] - paeth(cur[i - bpp], up[i], up[i - bpp]));
        break;
    }
}

// The bytes the Flate filter is given: packed rows, for 8-bit samples of a
// direct colour space each behind its PNG filter type.
Bytes rowData(const Plane &p, bool filtered)
{
    const size_t rowBytes = (size_t(p.width) * size_t(p.components) * size_t(p.bits) + 7) / 8;
    const size_t h = size_t(p.height);
    Bytes out;
    if (!filtered) {
        out.assign(rowBytes * h, 0);
        const size_t perRow = size_t(p.width) * size_t(p.components);
        const int perByte = 8 / p.bits;
        for (size_t y = 0; y < h; ++y) {
            const unsigned char *s = &p.samples[y * perRow];
            unsigned char *d = &out[y * rowBytes];
            if (p.bits == 8) {
                std::memcpy(d, s, perRow);
                continue;
            }
            for (size_t x = 0; x < perRow; ++x)
                d[x / perByte] |= (unsigned char)(s[x] << (8 - p.bits * (int(x % perByte) + 1)));
        }
        return out;
    }
    out.resize((rowBytes + 1) * h);
    const std::vector<unsigned char> zero(rowBytes, 0);
    for (size_t y = 0; y < h; ++y) {
        const unsigned char *cur = &p.samples[y * rowBytes];
        const unsigned char *up = y ? &p.samples[(y - 1) * rowBytes] : zero.data();
        unsigned char *d = &out[y * (rowBytes + 1)];
        const size_t bpp = size_t(p.components);
        const int type = bestFilter(cur, up, rowBytes, bpp);
        d[0] = (unsigned char)type;
        filterRow(type, cur, up, rowBytes, bpp, d + 1);
    }
    return out;
}

struct CompressorDeleter
{
    void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};

// The plane deflated (zlib format), with whether its rows are filtered.
Bytes deflatePlane(const Plane &p, bool &filtered)
{
    filtered = p.bits == 8 && !p.indexed;
    const Bytes data = rowData(p, filtered);
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
            libdeflate_alloc_compressor(ImageDeflateLevel));
    if (!compressor)
        throw std::bad_alloc();
    Bytes packed(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    const size_t n = libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), packed.data(), packed.size());
    if (!n)
        throw std::bad_alloc();
    packed.resize(n);
    return packed;
}

// Adds the plane as an image stream; packed is its deflated data. Throws
// MuPDF errors.
pdf_obj *addPlane(fz_context *ctx, pdf_document *doc, const Plane &p, const Bytes &packed, bool filtered,
                  const std::vector<unsigned char> &palette, pdf_obj *smask)
{
    ObjRef dict;
    BufferRef data;
    pdf_obj *ref = nullptr;
    checked(ctx, [&] {
        dict.reset(pdf_new_dict(ctx, doc, 10));
        pdf_obj *d = dict.get();
        pdf_dict_put(ctx, d, PDF_NAME(Type), PDF_NAME(XObject));
        pdf_dict_put(ctx, d, PDF_NAME(Subtype), PDF_NAME(Image));
        pdf_dict_put_int(ctx, d, PDF_NAME(Width), p.width);
        pdf_dict_put_int(ctx, d, PDF_NAME(Height), p.height);
        if (p.indexed) {
            pdf_obj *cs = pdf_dict_put_array(ctx, d, PDF_NAME(ColorSpace), 4);
            pdf_array_push(ctx, cs, PDF_NAME(Indexed));
            pdf_array_push(ctx, cs, PDF_NAME(DeviceRGB));
            pdf_array_push_int(ctx, cs, int64_t(palette.size() / 3) - 1);
            pdf_array_push_string(ctx, cs, (const char *)palette.data(), palette.size());
        } else {
            pdf_dict_put(ctx, d, PDF_NAME(ColorSpace), p.components == 3 ? PDF_NAME(DeviceRGB) : PDF_NAME(DeviceGray));
        }
        pdf_dict_put_int(ctx, d, PDF_NAME(BitsPerComponent), p.bits);
        pdf_dict_put(ctx, d, PDF_NAME(Filter), PDF_NAME(FlateDecode));
        if (filtered) {
            pdf_obj *parms = pdf_dict_put_dict(ctx, d, PDF_NAME(DecodeParms), 4);
            pdf_dict_put_int(ctx, parms, PDF_NAME(Predictor), 15);
            pdf_dict_put_int(ctx, parms, PDF_NAME(Colors), p.components);
            pdf_dict_put_int(ctx, parms, PDF_NAME(BitsPerComponent), p.bits);
            pdf_dict_put_int(ctx, parms, PDF_NAME(Columns), p.width);
        }
        if (smask)
            pdf_dict_put(ctx, d, PDF_NAME(SMask), smask);
        data.reset(fz_new_buffer_from_copied_data(ctx, packed.data(), packed.size()));
        ref = pdf_add_stream(ctx, doc, data.get(), d, 1);
    });
    return ref;
}

} // namespace

pdf_obj *addBitmapImage(fz_context *ctx, pdf_document *doc, FPDF_BITMAP bitmap)
{
    const Pixels px = readPixels(bitmap);
    ObjRef mask;
    if (!px.alpha.samples.empty()) {
        bool filtered = false;
        const Bytes packed = deflatePlane(px.alpha, filtered);
        mask.reset(addPlane(ctx, doc, px.alpha, packed, filtered, {}, nullptr));
    }
    bool filtered = false;
    const Bytes packed = deflatePlane(px.colour, filtered);
    return addPlane(ctx, doc, px.colour, packed, filtered, px.palette, mask.get());
}

} // namespace content
} // namespace vy
