/*
 * Recolours images: brightness, contrast, hue and saturation, inversion, and the filling of fully
 * transparent pixels. A filter's apply() first runs the base VyImageFilter::apply, which rejects
 * unusable sources and prepares the target, and then changes either the colour table of an
 * Indexed8 image or the pixel rows of the other formats. Rows go through forEachRow in bands, so
 * the row lambdas share read-only data and write only their own target row. Where a component maps
 * independently of its neighbours, a 256-entry table serves palettes and pixels alike through
 * applyByteTable. Integer deltas are clamped on construction and when set by name, and the pixel
 * code relies on those ranges.
 */
#include "VyImageFilter.h"

#include "VyHslShift.h"
#include "VyImageRowBands.h"

#include <QAtomicInteger>
#include <QVector>

#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <limits>

namespace {

const QString s_deltaBrightness = QStringLiteral("delta_brightness");
const QString s_deltaContrast = QStringLiteral("delta_contrast");
const QString s_deltaHue = QStringLiteral("delta_hue");
const QString s_deltaSaturation = QStringLiteral("delta_saturation");
const QString s_replacementColor = QStringLiteral("replacement_color");

bool sameName(const QString &p_a, const QString &p_b)
{
    return QString::compare(p_a, p_b, Qt::CaseInsensitive) == 0;
}

// Checks the stored type rather than convertibility, so a string "5" or a double 5.0 is refused
// although QVariant could turn it into an int.
bool isExactInt(const QVariant &p_value)
{
    return p_value.isValid() && !p_value.isNull() && p_value.type() == QVariant::Int;
}

// The integer parameter helpers answer whether the name was the parameter's,
// so a filter with several parameters can try them in turn. Ranges are
// -bound..bound.
bool readIntParameter(const QString &p_own, int p_field, const QString &p_name, QVariant *p_value)
{
    // For a foreign name p_value is left untouched, so a caller that starts with an invalid
    // QVariant returns it unchanged.
    if (!sameName(p_name, p_own))
        return false;
    *p_value = QVariant(p_field);
    return true;
}

bool writeIntParameter(const QString &p_own, int p_bound, int &p_field, const QString &p_name, const QVariant &p_value)
{
    if (!sameName(p_name, p_own))
        return false;
    // A value beyond the range is clamped, not refused: with a bound of 255, 300 is stored as 255.
    if (isExactInt(p_value))
        p_field = qBound(-p_bound, p_value.toInt(), p_bound);
    // True even when the value was refused: the answer concerns the name alone, and it stops the
    // caller's || chain from trying its other parameters.
    return true;
}

bool resetIntParameter(const QString &p_own, int &p_field, const QString &p_name)
{
    if (!sameName(p_name, p_own))
        return false;
    p_field = 0;
    return true;
}

inline int clamp255(int p_x)
{
    return p_x > 255 ? 255 : (p_x > 0 ? p_x : 0);
}

using ByteTable = std::array<uchar, 256>;

// Saturates at both ends: with a delta of 50 the inputs 205 to 255 all become 255, with -50 the
// inputs 0 to 50 all become 0.
ByteTable brightnessTable(int p_delta)
{
    ByteTable table;
    for (int c = 0; c < 256; ++c)
        table[c] = uchar(clamp255(c + p_delta));
    return table;
}

// Bytes of one pixel in memory for the three pixel formats that are visited.
int pixelBytes(QImage::Format p_format)
{
    switch (p_format) {
    case QImage::Format_ARGB32:
        return 4;
    case QImage::Format_BGR888:
        return 3;
    case QImage::Format_Grayscale8:
        return 1;
    // Indexed8 lands here too, because its bytes are palette indexes and not colours; meanGray
    // takes the 0 as "no grey values to read".
    default:
        return 0;
    }
}

// Runs p_row(source row, target row) for every row of the source, in bands
// on the thread pool. The target must already be of the source's size and
// format; it is detached before the source is read, so a target that shares
// the source's pixels leaves the source as it was.
template<typename Row>
void forEachRow(const QImage &p_source, QImage &p_target, Row p_row)
{
    // This must come before constBits(). bits() may detach and move the pixels, and when source
    // and target are the same object a source pointer fetched earlier would be stale.
    uchar *dstBits = p_target.bits();
    const uchar *srcBits = p_source.constBits();
    const qsizetype srcStride = p_source.bytesPerLine();
    const qsizetype dstStride = p_target.bytesPerLine();
    // Bands may run at the same time on different threads, so p_row must not write anything
    // shared. The captured references stay valid only while this function runs.
    vyForRowBands(p_source.height(), p_source.width(), [&](int p_first, int p_end) {
        for (int y = p_first; y < p_end; ++y)
            p_row(srcBits + y * srcStride, dstBits + y * dstStride);
    });
}

// Maps every colour byte (B, G, R of 4- and 3-byte pixels, the grey byte) of
// the source through the table into the target; the alpha byte is copied.
// The target must already be of the source's size and format.
void mapColorBytes(const QImage &p_source, QImage &p_target, const ByteTable &p_table)
{
    const int bytes = pixelBytes(p_source.format());
    const int width = p_source.width();
    forEachRow(p_source, p_target, [&](const uchar *p_src, uchar *p_dst) {
        if (bytes == 4) {
            // Whole pixels: B, G, R, A in memory is one native QRgb.
            const QRgb *srcPixels = reinterpret_cast<const QRgb *>(p_src);
            QRgb *dstPixels = reinterpret_cast<QRgb *>(p_dst);
            for (int x = 0; x < width; ++x) {
                const QRgb pixel = srcPixels[x];
                // The mask carries the alpha bits over unchanged; each colour channel is looked up
                // and shifted back to its own place.
                dstPixels[x] = (pixel & 0xff000000u) | (QRgb(p_table[qRed(pixel)]) << 16)
                               | (QRgb(p_table[qGreen(pixel)]) << 8) | QRgb(p_table[qBlue(pixel)]);
            }
        } else {
            // Counts pixel bytes only, not bytesPerLine(), so padding at the end of a row is
            // neither read nor written.
            const int count = width * bytes;
            for (int i = 0; i < count; ++i)
                p_dst[i] = p_table[p_src[i]];
        }
    });
}

// Colour-table entries (QRgb) mapped through the table; alpha kept.
QVector<QRgb> mapColorTable(const QVector<QRgb> &p_colors, const ByteTable &p_table)
{
    // A copy that detaches as soon as the loop below takes writable references, so the source
    // image keeps its own colour table.
    QVector<QRgb> colors = p_colors;
    for (QRgb &c : colors)
        c = qRgba(p_table[qRed(c)], p_table[qGreen(c)], p_table[qBlue(c)], qAlpha(c));
    return colors;
}

// For Indexed8 only the colour table is set. The pixel indexes are not copied, so the target must
// already hold those of the source. The constant true lets an apply() return this call directly.
bool applyByteTable(const QImage &p_source, QImage &p_target, const ByteTable &p_table)
{
    if (p_source.format() == QImage::Format_Indexed8)
        p_target.setColorTable(mapColorTable(p_source.colorTable(), p_table));
    else
        mapColorBytes(p_source, p_target, p_table);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------

VyImageFilter::~VyImageFilter() = default;

bool VyImageFilter::isSupportedFormat(QImage::Format p_format)
{
    return p_format == QImage::Format_ARGB32 || p_format == QImage::Format_BGR888
           || p_format == QImage::Format_Grayscale8 || p_format == QImage::Format_Indexed8;
}

bool VyImageFilter::apply(const QImage &p_source, QImage &p_target) const
{
    if (p_source.isNull() || !isSupportedFormat(p_source.format()))
        return false;
    // A target that already fits keeps its pixels, and a target that is the source itself always
    // fits, so it is never replaced while being read. A new QImage starts with uninitialised
    // pixels, which is why writesEveryPixel matters to the caller.
    if (p_target.isNull() || p_target.width() != p_source.width() || p_target.height() != p_source.height()
        || p_target.format() != p_source.format())
        p_target = QImage(p_source.width(), p_source.height(), p_source.format());
    return true;
}

QVariant VyImageFilter::parameter(const QString &) const
{
    return QVariant();
}

void VyImageFilter::setParameter(const QString &, const QVariant &) { }

void VyImageFilter::resetParameter(const QString &) { }

bool VyImageFilter::writesEveryPixel(QImage::Format p_format) const
{
    // Indexed8 is left out because the filters change its colour table and not its indexes.
    return isSupportedFormat(p_format) && p_format != QImage::Format_Indexed8;
}

// ---------------------------------------------------------------------------

VyBrightnessImageFilter::VyBrightnessImageFilter(int p_deltaBrightness)
    : m_deltaBrightness(qBound(-255, p_deltaBrightness, 255))
{ }

bool VyBrightnessImageFilter::apply(const QImage &p_source, QImage &p_target) const
{
    if (!VyImageFilter::apply(p_source, p_target))
        return false;
    // Adding to Indexed8 bytes would select other palette entries instead of brightening, so the
    // palette is mapped.
    if (p_source.format() == QImage::Format_Indexed8)
        return applyByteTable(p_source, p_target, brightnessTable(m_deltaBrightness));
    // A saturating add (or subtract) of d on every colour byte, 16 bytes at
    // a time where the processor offers it; the alpha byte of ARGB32 gets 0.
    const int bytes = pixelBytes(p_source.format());
    const int d = m_deltaBrightness;
    // The delta is clamped to -255..255, so its magnitude fits a byte; the sign is applied later
    // by choosing between adding and subtracting.
    const uchar amount = uchar(d < 0 ? -d : d);
    uchar pattern[16];
    // A delta of -40 on ARGB32 gives 40, 40, 40, 0 repeated four times. For the other formats all
    // 16 bytes are 40, so it does not matter that a 3-byte pixel can straddle two blocks.
    for (int i = 0; i < 16; ++i)
        pattern[i] = bytes == 4 && i % 4 == 3 ? 0 : amount;
    const int rowBytes = p_source.width() * bytes;
    forEachRow(p_source, p_target, [&](const uchar *p_src, uchar *p_dst) {
        int i = 0;
#ifdef __SSE2__
        const __m128i add = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pattern));
        // The unsigned saturating instructions clamp as clamp255 does: 250 + 40 gives 255 and 30 -
        // 40 gives 0. Loads and stores are the unaligned kind, since a row address need not be a
        // multiple of 16. What is left of the row, fewer than 16 bytes, falls to the loop below,
        // which does the whole row when SSE2 is absent.
        for (; i + 16 <= rowBytes; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p_src + i));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(p_dst + i),
                             d < 0 ? _mm_subs_epu8(v, add) : _mm_adds_epu8(v, add));
        }
#endif
        // Row lengths are whole pixels and 16 is a multiple of 4, so the
        // pattern lines up with the pixels here as well.
        for (; i < rowBytes; ++i)
            p_dst[i] = uchar(clamp255(p_src[i] + (d < 0 ? -pattern[i % 16] : pattern[i % 16])));
    });
    return true;
}

QVariant VyBrightnessImageFilter::parameter(const QString &p_name) const
{
    QVariant value;
    readIntParameter(s_deltaBrightness, m_deltaBrightness, p_name, &value);
    return value;
}

void VyBrightnessImageFilter::setParameter(const QString &p_name, const QVariant &p_value)
{
    writeIntParameter(s_deltaBrightness, 255, m_deltaBrightness, p_name, p_value);
}

void VyBrightnessImageFilter::resetParameter(const QString &p_name)
{
    resetIntParameter(s_deltaBrightness, m_deltaBrightness, p_name);
}

// ---------------------------------------------------------------------------

VyContrastImageFilter::VyContrastImageFilter(int p_deltaContrast) : m_deltaContrast(qBound(-255, p_deltaContrast, 255))
{ }

double VyContrastImageFilter::meanGray(const QImage &p_image)
{
    if (p_image.isNull() || p_image.width() <= 0 || p_image.height() <= 0)
        return 0.0;
    const int bytes = pixelBytes(p_image.format());
    if (bytes == 0)
        return 0.0;
    // Grey values are whole numbers, so integer band sums added up give the
    // same double as summing pixel by pixel in double (exact below 2^53).
    QAtomicInteger<qint64> total(0);
    const uchar *bits = p_image.constBits();
    const qsizetype stride = p_image.bytesPerLine();
    const int width = p_image.width();
    vyForRowBands(p_image.height(), width, [&](int p_first, int p_end) {
        // Summed locally so that a band touches the shared atomic just once. The order in which
        // bands finish does not change an integer total.
        qint64 sum = 0;
        for (int y = p_first; y < p_end; ++y) {
            const uchar *p = bits + y * stride;
            if (bytes == 1) {
                for (int x = 0; x < width; ++x)
                    sum += p[x];
            } else if (bytes == 4) {
                const QRgb *pixels = reinterpret_cast<const QRgb *>(p);
                // Alpha plays no part: a fully transparent pixel counts with the colour stored
                // under it.
                for (int x = 0; x < width; ++x)
                    sum += qGray(pixels[x]);
            } else {
                // These are qGray's weights, 11, 16 and 5 out of 32, applied to red, green and
                // blue, which lie in memory as B, G, R. Pure red gives 11 * 255 >> 5 = 87.
                for (int x = 0; x < width; ++x, p += bytes)
                    sum += (11 * p[2] + 16 * p[1] + 5 * p[0]) >> 5;
            }
        }
        total.fetchAndAddRelaxed(sum);
    });
    // The pixel count is multiplied in double, since width times height can exceed an int. The
    // guard at the top rules out division by zero.
    return double(total.loadRelaxed()) / (double(width) * double(p_image.height()));
}

bool VyContrastImageFilter::apply(const QImage &p_source, QImage &p_target) const
{
    if (!VyImageFilter::apply(p_source, p_target))
        return false;
    // Measured before any pixel is written, because the target may be the source. For Indexed8 the
    // pivot is 0, so its palette entries are simply multiplied by the factor.
    const double pivot = meanGray(p_source);
    const double d = m_deltaContrast;
    // The factor runs from 0 at -255, where every value collapses onto the pivot, through 1 at 0,
    // to infinity at 255, where the quotient would divide by zero. A delta of 85 gives 340 / 170 =
    // 2.
    const double factor = m_deltaContrast < 255 ? (255.0 + d) / (255.0 - d) : std::numeric_limits<double>::infinity();
    // Every component maps alone, so the formula runs once per value.
    ByteTable table;
    for (int c = 0; c < 256; ++c) {
        // Stretches the distance from the pivot: with factor 2 and pivot 100, 120 becomes 140, and
        // 40 becomes -20, which is then raised to 0.
        double x = (c - pivot) * factor + pivot;
        if (x > 255.0)
            x = 255.0;
        // With an infinite factor, a value equal to the pivot computes 0 * infinity, a NaN.
        // Written as a negated comparison the test catches it; x <= 0.0 would let it through to
        // the integer conversion.
        if (!(x > 0.0))
            x = 0.0; // also a NaN
        // Truncates rather than rounds, so 140.9 is stored as 140.
        table[c] = uchar(int(x));
    }
    return applyByteTable(p_source, p_target, table);
}

QVariant VyContrastImageFilter::parameter(const QString &p_name) const
{
    QVariant value;
    readIntParameter(s_deltaContrast, m_deltaContrast, p_name, &value);
    return value;
}

void VyContrastImageFilter::setParameter(const QString &p_name, const QVariant &p_value)
{
    writeIntParameter(s_deltaContrast, 255, m_deltaContrast, p_name, p_value);
}

void VyContrastImageFilter::resetParameter(const QString &p_name)
{
    resetIntParameter(s_deltaContrast, m_deltaContrast, p_name);
}

// ---------------------------------------------------------------------------

VyHueSaturationBrightnessImageFilter::VyHueSaturationBrightnessImageFilter(int p_deltaHue, int p_deltaSaturation,
                                                                           int p_deltaBrightness)
    : m_deltaHue(qBound(-359, p_deltaHue, 359)), m_deltaSaturation(qBound(-255, p_deltaSaturation, 255)),
      m_deltaBrightness(qBound(-255, p_deltaBrightness, 255))
{ }

bool VyHueSaturationBrightnessImageFilter::apply(const QImage &p_source, QImage &p_target) const
{
    if (!VyImageFilter::apply(p_source, p_target))
        return false;
    const QImage::Format format = p_source.format();
    // A grey byte cannot hold a colour, so the hue and saturation deltas are ignored here and only
    // the brightness is added.
    if (format == QImage::Format_Grayscale8)
        return applyByteTable(p_source, p_target, brightnessTable(m_deltaBrightness));

    // One object serves all bands: map() is const and only reads.
    const VyHslShift shift(m_deltaHue, m_deltaSaturation, m_deltaBrightness);
    if (format == QImage::Format_Indexed8) {
        QVector<QRgb> colors = p_source.colorTable();
        for (QRgb &c : colors)
            c = shift.map(c);
        p_target.setColorTable(colors);
        return true;
    }

    const int bytes = pixelBytes(format);
    const int width = p_source.width();
    forEachRow(p_source, p_target, [&](const uchar *p_src, uchar *p_dst) {
        // Flat areas repeat one colour: the last one is remembered.
        QRgb lastIn = 0, lastOut = 0;
        // Needed because lastIn starts at 0, which is also a valid ARGB32 pixel, transparent
        // black. Without the flag such a first pixel would be given lastOut's initial 0 instead of
        // its mapped colour. The memory is local to the row, so threads do not share it.
        bool haveLast = false;
        for (int x = 0; x < width; ++x, p_src += bytes, p_dst += bytes) {
            // BGR888 has no alpha byte; 255 only completes the QRgb and is not written back.
            const uchar a = bytes == 4 ? p_src[3] : 255;
            const QRgb in = qRgba(p_src[2], p_src[1], p_src[0], a);
            if (!haveLast || in != lastIn) {
                lastIn = in;
                lastOut = shift.map(in);
                haveLast = true;
            }
            // The whole input pixel was read into locals above, so writing is correct when source
            // and target are the same memory.
            p_dst[0] = uchar(qBlue(lastOut));
            p_dst[1] = uchar(qGreen(lastOut));
            p_dst[2] = uchar(qRed(lastOut));
            if (bytes == 4)
                p_dst[3] = a;
        }
    });
    return true;
}

QVariant VyHueSaturationBrightnessImageFilter::parameter(const QString &p_name) const
{
    QVariant value;
    // The || chain is used for its short circuit: the first helper that owns the name ends the
    // search, and the combined result is dropped.
    readIntParameter(s_deltaHue, m_deltaHue, p_name, &value)
            || readIntParameter(s_deltaSaturation, m_deltaSaturation, p_name, &value)
            || readIntParameter(s_deltaBrightness, m_deltaBrightness, p_name, &value);
    return value;
}

void VyHueSaturationBrightnessImageFilter::setParameter(const QString &p_name, const QVariant &p_value)
{
    // The hue bound of 359 matters to VyHslShift::map, which corrects the sum by 360 only once:
    // 359 + 359 = 718 becomes 358. A larger delta could index past the hue table.
    writeIntParameter(s_deltaHue, 359, m_deltaHue, p_name, p_value)
            || writeIntParameter(s_deltaSaturation, 255, m_deltaSaturation, p_name, p_value)
            || writeIntParameter(s_deltaBrightness, 255, m_deltaBrightness, p_name, p_value);
}

void VyHueSaturationBrightnessImageFilter::resetParameter(const QString &p_name)
{
    resetIntParameter(s_deltaHue, m_deltaHue, p_name) || resetIntParameter(s_deltaSaturation, m_deltaSaturation, p_name)
            || resetIntParameter(s_deltaBrightness, m_deltaBrightness, p_name);
}

// ---------------------------------------------------------------------------

bool VyInvertColorsImageFilter::apply(const QImage &p_source, QImage &p_target) const
{
    if (!VyImageFilter::apply(p_source, p_target))
        return false;
    if (p_source.format() == QImage::Format_Indexed8) {
        ByteTable table;
        // Inverts the palette colours; mapColorTable keeps the alpha of the entries.
        for (int c = 0; c < 256; ++c)
            table[c] = uchar(255 - c);
        return applyByteTable(p_source, p_target, table);
    }
    // 255 - c is c with every bit flipped: whole words at a time, alpha kept.
    const bool argb = p_source.format() == QImage::Format_ARGB32;
    const int width = p_source.width();
    const int rowBytes = width * pixelBytes(p_source.format());
    forEachRow(p_source, p_target, [&](const uchar *p_src, uchar *p_dst) {
        if (argb) {
            const quint32 *src = reinterpret_cast<const quint32 *>(p_src);
            quint32 *dst = reinterpret_cast<quint32 *>(p_dst);
            // The zero top byte of the mask preserves alpha: 0x80102030 becomes 0x80efdfcf.
            // Inverting twice restores the pixel.
            for (int x = 0; x < width; ++x)
                dst[x] = src[x] ^ 0x00ffffffu;
        } else {
            for (int i = 0; i < rowBytes; ++i)
                p_dst[i] = p_src[i] ^ 0xff;
        }
    });
    return true;
}

// ---------------------------------------------------------------------------

VyReplaceFullTransparentPixelsWithColorImageFilter::VyReplaceFullTransparentPixelsWithColorImageFilter()
    : m_replacementColor(QColor::fromRgba(0xFF000000))
{ }

bool VyReplaceFullTransparentPixelsWithColorImageFilter::writesEveryPixel(QImage::Format p_format) const
{
    // For the other formats the answer is false, so a caller with a separate target has to copy
    // the source into it before apply().
    return p_format == QImage::Format_ARGB32; // images without alpha are left as they are
}

void VyReplaceFullTransparentPixelsWithColorImageFilter::setReplacementColor(const QColor &p_color)
{
    m_replacementColor = p_color;
}

bool VyReplaceFullTransparentPixelsWithColorImageFilter::apply(const QImage &p_source, QImage &p_target) const
{
    if (!VyImageFilter::apply(p_source, p_target))
        return false;
    // Converted once, outside the loops. It carries its own alpha, so the filled pixels are only
    // as opaque as the chosen colour.
    const QRgb replacement = m_replacementColor.rgba();
    switch (p_source.format()) {
    case QImage::Format_Indexed8: {
        QVector<QRgb> colors = p_source.colorTable();
        // Works on palette entries: every pixel that refers to a fully transparent entry changes
        // with it, while partly transparent entries stay.
        for (QRgb &c : colors)
            if (qAlpha(c) == 0)
                c = replacement;
        p_target.setColorTable(colors);
        return true;
    }
    case QImage::Format_ARGB32: {
        // ARGB32 keeps a pixel as one native-endian QRgb: B, G, R, A in memory.
        const int width = p_source.width();
        forEachRow(p_source, p_target, [&](const uchar *p_src, uchar *p_dst) {
            const QRgb *src = reinterpret_cast<const QRgb *>(p_src);
            QRgb *dst = reinterpret_cast<QRgb *>(p_dst);
            for (int x = 0; x < width; ++x) {
                const QRgb pixel = src[x];
                // Only alpha 0 counts; a pixel with alpha 1 keeps its colour. When working in
                // place the remaining pixels are already there, so the copy is skipped.
                if (qAlpha(pixel) == 0)
                    dst[x] = replacement;
                else if (p_src != p_dst)
                    dst[x] = pixel;
            }
        });
        return true;
    }
    default:
        // No alpha: nothing is written.
        return true;
    }
}

QVariant VyReplaceFullTransparentPixelsWithColorImageFilter::parameter(const QString &p_name) const
{
    // Read back as a QColor variant, whereas setParameter takes the colour as an unsigned QRgb.
    if (sameName(p_name, s_replacementColor))
        return QVariant(m_replacementColor);
    return VyImageFilter::parameter(p_name);
}

void VyReplaceFullTransparentPixelsWithColorImageFilter::setParameter(const QString &p_name, const QVariant &p_value)
{
    // fromRgba keeps the alpha of the number, so 0x80FF0000 sets a half-transparent red. A plain
    // int is ignored, as is a QColor variant.
    if (sameName(p_name, s_replacementColor) && p_value.isValid() && !p_value.isNull()
        && p_value.type() == QVariant::UInt)
        m_replacementColor = QColor::fromRgba(p_value.toUInt());
}

void VyReplaceFullTransparentPixelsWithColorImageFilter::resetParameter(const QString &p_name)
{
    // Back to the constructor's opaque black; other names change nothing.
    if (sameName(p_name, s_replacementColor))
        m_replacementColor = QColor::fromRgba(0xFF000000);
}
