#include "VyScanImage.h"

#include <climits>

#include <cstring>

namespace {

int channelsOf(const SANE_Parameters &p_parameters)
{
    return p_parameters.format == SANE_FRAME_RGB ? 3 : 1;
}

// The number of whole rows of pixels in the frame, or -1 when the frame does
// not hold what its parameters announce.
int frameRows(const VyScanFrame &p_frame)
{
    const SANE_Parameters &p = p_frame.parameters;
    if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0)
        return -1;
    if (p.depth != 1 && p.depth != 8 && p.depth != 16)
        return -1;
    // One-bit RGB keeps whole bytes per colour: 8 pixels of red, of green,
    // of blue.
    const qint64 rowBytes = p.depth == 1 && p.format == SANE_FRAME_RGB
                                    ? 3 * ((qint64(p.pixels_per_line) + 7) / 8)
                                    : (qint64(p.pixels_per_line) * channelsOf(p) * p.depth + 7) / 8;
    if (p.bytes_per_line < rowBytes || p_frame.data.size() > VyScanFrameMaxBytes)
        return -1;
    if (p.lines >= 0) {
        // Truncated and overlong frames alike are not the page announced.
        if (p.lines == 0 || qint64(p.lines) * p.bytes_per_line != p_frame.data.size())
            return -1;
        return p.lines;
    }
    // Unknown height: as many rows as the bytes fill (a partial last row is
    // left out).
    const qint64 rows = p_frame.data.size() / p.bytes_per_line;
    return rows > 0 && rows <= INT_MAX ? int(rows) : -1;
}

// Sample p_index of a row (pixels times channels, in order) as 8 bits.
inline uchar sample8(const uchar *p_row, int p_index, int p_depth)
{
    switch (p_depth) {
    case 1:
        return ((p_row[p_index >> 3] >> (7 - (p_index & 7))) & 1) ? 255 : 0;
    case 8:
        return p_row[p_index];
    default: {
        quint16 v;
        std::memcpy(&v, p_row + 2 * p_index, 2); // the machine's byte order
        return uchar((uint(v) + 128) / 257); // v / 257, rounded
    }
    }
}

QImage grayImage(const VyScanFrame &p_frame, int p_rows)
{
    const SANE_Parameters &p = p_frame.parameters;
    const uchar *bits = reinterpret_cast<const uchar *>(p_frame.data.constData());
    if (p.depth == 1) {
        // Set bits are black, most significant bit first: QImage's Mono.
        QImage image(p.pixels_per_line, p_rows, QImage::Format_Mono);
        if (image.isNull())
            return QImage();
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        const int rowBytes = (p.pixels_per_line + 7) / 8;
        for (int y = 0; y < p_rows; ++y)
            std::memcpy(image.scanLine(y), bits + qint64(y) * p.bytes_per_line, rowBytes);
        return image;
    }
    QImage image(p.pixels_per_line, p_rows, QImage::Format_Grayscale8);
    if (image.isNull())
        return QImage();
    for (int y = 0; y < p_rows; ++y) {
        const uchar *row = bits + qint64(y) * p.bytes_per_line;
        uchar *out = image.scanLine(y);
        for (int x = 0; x < p.pixels_per_line; ++x)
            out[x] = sample8(row, x, p.depth);
    }
    return image;
}

QImage rgbImage(const VyScanFrame &p_frame, int p_rows)
{
    const SANE_Parameters &p = p_frame.parameters;
    QImage image(p.pixels_per_line, p_rows, QImage::Format_RGB888);
    if (image.isNull())
        return QImage();
    const uchar *bits = reinterpret_cast<const uchar *>(p_frame.data.constData());
    const int samples = p.pixels_per_line * 3;
    for (int y = 0; y < p_rows; ++y) {
        const uchar *row = bits + qint64(y) * p.bytes_per_line;
        uchar *out = image.scanLine(y);
        if (p.depth == 1) {
            // Each byte holds 8 samples of one colour: red, green and blue
            // bytes in turn, each for the same 8 pixels.
            for (int x = 0; x < p.pixels_per_line; ++x)
                for (int c = 0; c < 3; ++c)
                    out[x * 3 + c] = sample8(row + (x / 8) * 3 + c, x % 8, 1);
        } else {
            for (int i = 0; i < samples; ++i)
                out[i] = sample8(row, i, p.depth);
        }
    }
    return image;
}

// Red, green and blue frames of a three-pass scanner, in any order.
QImage threePassImage(const QVector<VyScanFrame> &p_frames)
{
    const VyScanFrame *planes[3] = {nullptr, nullptr, nullptr};
    for (const VyScanFrame &frame : p_frames) {
        const int plane = frame.parameters.format - SANE_FRAME_RED;
        if (plane < 0 || plane > 2 || planes[plane])
            return QImage();
        planes[plane] = &frame;
    }
    if (!planes[0] || !planes[1] || !planes[2])
        return QImage();
    const SANE_Parameters &first = planes[0]->parameters;
    int rows = -1;
    for (const VyScanFrame *plane : planes) {
        const SANE_Parameters &p = plane->parameters;
        const int planeRows = frameRows(*plane);
        if (planeRows < 0 || p.pixels_per_line != first.pixels_per_line || p.depth != first.depth
            || (rows >= 0 && planeRows != rows))
            return QImage();
        rows = planeRows;
    }
    QImage image(first.pixels_per_line, rows, QImage::Format_RGB888);
    if (image.isNull())
        return QImage();
    for (int y = 0; y < rows; ++y) {
        uchar *out = image.scanLine(y);
        for (int c = 0; c < 3; ++c) {
            const SANE_Parameters &p = planes[c]->parameters;
            const uchar *row =
                    reinterpret_cast<const uchar *>(planes[c]->data.constData()) + qint64(y) * p.bytes_per_line;
            for (int x = 0; x < p.pixels_per_line; ++x)
                out[x * 3 + c] = sample8(row, x, p.depth);
        }
    }
    return image;
}

} // namespace

QImage dibToImage(const QVector<VyScanFrame> &p_frames, double p_dpi)
{
    QImage image;
    if (p_frames.size() == 1
        && (p_frames.first().parameters.format == SANE_FRAME_GRAY
            || p_frames.first().parameters.format == SANE_FRAME_RGB)) {
        const VyScanFrame &frame = p_frames.first();
        const int rows = frameRows(frame);
        if (rows < 0)
            return QImage();
        image = frame.parameters.format == SANE_FRAME_GRAY ? grayImage(frame, rows) : rgbImage(frame, rows);
    } else if (p_frames.size() == 3) {
        image = threePassImage(p_frames);
    }
    if (!image.isNull() && p_dpi > 0) {
        const int dotsPerMeter = qRound(p_dpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
    }
    return image;
}
