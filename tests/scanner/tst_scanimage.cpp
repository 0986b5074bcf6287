// Pages from SANE frames: every sample format a device may send, and frames
// that must not become a page.

#include "VyScanImage.h"

#include <QtTest>

#include <cstring>

namespace {

// Row size, line count and data are set independently and not checked against each other, so that
// tests can build frames that contradict themselves. p_last stays true for single frames; passes
// that are followed by another set it to false.
VyScanFrame frame(SANE_Frame p_format, int p_depth, int p_pixels, int p_bytesPerLine, int p_lines,
                  const QByteArray &p_data, bool p_last = true)
{
    VyScanFrame f;
    f.parameters.format = p_format;
    f.parameters.last_frame = p_last ? SANE_TRUE : SANE_FALSE;
    f.parameters.bytes_per_line = p_bytesPerLine;
    f.parameters.pixels_per_line = p_pixels;
    f.parameters.lines = p_lines;
    f.parameters.depth = p_depth;
    f.data = p_data;
    return f;
}

// Takes int so that values above 127 can be listed without a cast for each; every value is cut to
// its low byte.
QByteArray bytes(std::initializer_list<int> p_values)
{
    QByteArray data;
    for (int v : p_values)
        data.append(char(v));
    return data;
}

// 16-bit samples in the machine's byte order.
QByteArray words(std::initializer_list<int> p_values)
{
    QByteArray data;
    for (int v : p_values) {
        const quint16 w = quint16(v);
        // Copies the two bytes as they lie in memory, which gives the host's byte order, the order
        // SANE uses for 16-bit samples.
        data.append(reinterpret_cast<const char *>(&w), 2);
    }
    return data;
}

// The expected page as rows of RGB values.
QImage rgbRows(const QList<QList<QRgb>> &p_rows)
{
    // The width comes from the first row, so there must be at least one row and all rows must have
    // the same length.
    QImage image(p_rows.first().size(), p_rows.size(), QImage::Format_RGB32);
    for (int y = 0; y < p_rows.size(); ++y)
        for (int x = 0; x < p_rows.at(y).size(); ++x)
            image.setPixel(x, y, p_rows.at(y).at(x));
    return image;
}

const QRgb K = qRgb(0, 0, 0);
const QRgb W = qRgb(255, 255, 255);

} // namespace

// Lets the frames travel through QVariant, which the data columns and QFETCH rely on.
Q_DECLARE_METATYPE(QVector<VyScanFrame>)

class TestScanImage : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs the functions by name: conversion_data fills the table, then conversion runs
    // once per row. Renaming one of them breaks the pair.
    void conversion_data();
    void conversion();
    void badFrames_data();
    void badFrames();
    void resolutionAsDotsPerMetre();
};

// Each row pairs raw frames with the expected pixels and image format. In the first row 0xa0 0x40
// is 10100000 01000000, so pixels 0, 2 and 9 are black; the third byte, 0xff, is padding and must
// not show.
void TestScanImage::conversion_data()
{
    QTest::addColumn<QVector<VyScanFrame>>("frames");
    QTest::addColumn<QImage>("expected");
    QTest::addColumn<int>("format");

    // 10 pixels in 2 bytes (6 bits of padding), a third byte of row padding.
    QTest::newRow("1-bit grey, set is black, high bit first")
            << QVector<VyScanFrame> {frame(SANE_FRAME_GRAY, 1, 10, 3, 2, bytes({0xa0, 0x40, 0xff, 0x01, 0xff, 0x00}))}
            << rgbRows({{K, W, K, W, W, W, W, W, W, K}, {W, W, W, W, W, W, W, K, K, K}}) << int(QImage::Format_Mono);
    // Each row has 5 bytes for 3 pixels. The 9s are padding and must not turn up as pixels or
    // shift the second row.
    QTest::newRow("8-bit grey with row padding")
            << QVector<VyScanFrame> {frame(SANE_FRAME_GRAY, 8, 3, 5, 2, bytes({0, 128, 255, 9, 9, 10, 20, 30, 9, 9}))}
            << rgbRows({{qRgb(0, 0, 0), qRgb(128, 128, 128), W},
                        {qRgb(10, 10, 10), qRgb(20, 20, 20), qRgb(30, 30, 30)}})
            << int(QImage::Format_Grayscale8);
    // 32996 is 0x80E4. Its high byte is 128, and 32996 / 257 is about 128.4, so taking the high
    // byte and scaling agree on 128.
    QTest::newRow("16-bit grey kept to 8 bits")
            << QVector<VyScanFrame> {frame(SANE_FRAME_GRAY, 16, 3, 6, 1, words({0, 32996, 65535}))}
            << rgbRows({{K, qRgb(128, 128, 128), W}}) << int(QImage::Format_Grayscale8);
    QTest::newRow("8-bit RGB") << QVector<VyScanFrame> {frame(SANE_FRAME_RGB, 8, 2, 6, 1, bytes({255, 0, 0, 1, 2, 3}))}
                               << rgbRows({{qRgb(255, 0, 0), qRgb(1, 2, 3)}}) << int(QImage::Format_RGB888);
    // Three 2-byte samples fill 6 of the 8 bytes, so the word 77 is padding. 257 is 0x0101 and
    // becomes 1.
    QTest::newRow("16-bit RGB") << QVector<VyScanFrame> {frame(SANE_FRAME_RGB, 16, 1, 8, 1, words({65535, 257, 0, 77}))}
                                << rgbRows({{qRgb(255, 1, 0)}}) << int(QImage::Format_RGB888);
    // A red, a green and a blue byte for up to 8 pixels: 10, 01, 11 ->
    // red+blue, green+blue; then 9 pixels need two groups.
    QTest::newRow("1-bit RGB, set is full intensity")
            << QVector<VyScanFrame> {frame(SANE_FRAME_RGB, 1, 2, 3, 1, bytes({0x80, 0x40, 0xc0}))}
            << rgbRows({{qRgb(255, 0, 255), qRgb(0, 255, 255)}}) << int(QImage::Format_RGB888);
    // Nine pixels need two groups of three bytes. The first group, 0xff 0 0, gives eight red
    // pixels; in the second the top bit is set in all three bytes, so pixel nine is white.
    QTest::newRow("1-bit RGB, second group of pixels")
            << QVector<VyScanFrame> {frame(SANE_FRAME_RGB, 1, 9, 6, 1, bytes({0xff, 0, 0, 0x80, 0x80, 0x80}))}
            << rgbRows({{qRgb(255, 0, 0), qRgb(255, 0, 0), qRgb(255, 0, 0), qRgb(255, 0, 0), qRgb(255, 0, 0),
                         qRgb(255, 0, 0), qRgb(255, 0, 0), qRgb(255, 0, 0), W}})
            << int(QImage::Format_RGB888);
    // Blue comes first here, so planes must be matched by their format and not by position: pixel
    // 0 takes 10, 20, 30 from the red, green and blue frames.
    QTest::newRow("three-pass, frames in any order")
            << QVector<VyScanFrame> {frame(SANE_FRAME_BLUE, 8, 2, 2, 1, bytes({30, 60}), false),
                                     frame(SANE_FRAME_RED, 8, 2, 2, 1, bytes({10, 40}), false),
                                     frame(SANE_FRAME_GREEN, 8, 2, 2, 1, bytes({20, 50}))}
            << rgbRows({{qRgb(10, 20, 30), qRgb(40, 50, 60)}}) << int(QImage::Format_RGB888);
    // 257 * 7 is 0x0707, which becomes 7 in 8 bits.
    QTest::newRow("three-pass 16-bit") << QVector<VyScanFrame> {frame(SANE_FRAME_RED, 16, 1, 2, 1, words({65535}),
                                                                      false),
                                                                frame(SANE_FRAME_GREEN, 16, 1, 2, 1, words({0}), false),
                                                                frame(SANE_FRAME_BLUE, 16, 1, 2, 1, words({257 * 7}))}
                                       << rgbRows({{qRgb(255, 0, 7)}}) << int(QImage::Format_RGB888);
    // A line count of -1 means the height is not known beforehand. Five bytes at 2 per row give 2
    // whole rows, and the fifth byte is dropped.
    QTest::newRow("unknown height: the whole rows sent")
            << QVector<VyScanFrame> {frame(SANE_FRAME_GRAY, 8, 2, 2, -1, bytes({1, 2, 3, 4, 5}))}
            << rgbRows({{qRgb(1, 1, 1), qRgb(2, 2, 2)}, {qRgb(3, 3, 3), qRgb(4, 4, 4)}})
            << int(QImage::Format_Grayscale8);
}

void TestScanImage::conversion()
{
    QFETCH(QVector<VyScanFrame>, frames);
    QFETCH(QImage, expected);
    QFETCH(int, format);
    const QImage image = dibToImage(frames, 0);
    QVERIFY(!image.isNull());
    // Checked before the comparison below, whose conversion to RGB32 hides the format. That
    // conversion lets one kind of expected image serve mono, grey and colour pages.
    QCOMPARE(int(image.format()), format);
    QCOMPARE(image.convertToFormat(QImage::Format_RGB32), expected);
}

void TestScanImage::badFrames_data()
{
    QTest::addColumn<QVector<VyScanFrame>>("frames");
    const QByteArray four = bytes({1, 2, 3, 4});
    // Three rows of 2 bytes need 6 bytes, but only 4 came.
    QTest::newRow("truncated") << QVector<VyScanFrame> {frame(SANE_FRAME_GRAY, 8, 2, 2, 3, four)};
    // One row of 2 bytes is announced and 4 came; surplus data is refused as well.
    QTest::newRow("overlong") << QVector<VyScanFrame> {frame(SANE_FRAME_GRAY, 8, 2, 2, 1, four)};
    // With an unknown height and no data there is not even one whole row.
    QTest::newRow("empty") << QVector<VyScanFrame> {frame(SANE_FRAME_GRAY, 8, 2, 2, -1, QByteArray())};
    QTest::newRow("no lines") << QVector<VyScanFrame> {frame(SANE_FRAME_GRAY, 8, 2, 2, 0, QByteArray())};
    // 2 rows of 2 bytes match the data, which leaves the width of 0 as the only reason to refuse.
    QTest::newRow("no pixels") << QVector<VyScanFrame> {frame(SANE_FRAME_GRAY, 8, 0, 2, 2, four)};
    // Two RGB pixels need 6 bytes but a row has 4. The total size is consistent, so only a check
    // of the row size finds this.
    QTest::newRow("row shorter than its pixels") << QVector<VyScanFrame> {frame(SANE_FRAME_RGB, 8, 2, 4, 1, four)};
    // Two 4-bit pixels fit into 1 byte and 4 rows match the data, so the depth alone is at fault.
    QTest::newRow("4 bits per sample") << QVector<VyScanFrame> {frame(SANE_FRAME_GRAY, 4, 2, 1, 4, four)};
    // 65536 * 65536 is 4 GiB, exactly 2^32. Calculated in 32 bits the size would wrap to 0 and
    // seem small.
    QTest::newRow("announced beyond 1 GiB")
            << QVector<VyScanFrame> {frame(SANE_FRAME_GRAY, 8, 65536, 65536, 65536, four)};
    QTest::newRow("no frames") << QVector<VyScanFrame> {};
    QTest::newRow("a red frame alone") << QVector<VyScanFrame> {frame(SANE_FRAME_RED, 8, 2, 2, 2, four)};
    // Three frames of the right size, but green comes twice, so counting the frames is not enough.
    QTest::newRow("three-pass without blue")
            << QVector<VyScanFrame> {frame(SANE_FRAME_RED, 8, 2, 2, 2, four), frame(SANE_FRAME_GREEN, 8, 2, 2, 2, four),
                                     frame(SANE_FRAME_GREEN, 8, 2, 2, 2, four)};
    // Blue is 4 x 1 and the others are 2 x 2. All hold 4 bytes, so the dimensions must be
    // compared, not just the data sizes.
    QTest::newRow("three-pass planes disagree")
            << QVector<VyScanFrame> {frame(SANE_FRAME_RED, 8, 2, 2, 2, four), frame(SANE_FRAME_GREEN, 8, 2, 2, 2, four),
                                     frame(SANE_FRAME_BLUE, 8, 4, 4, 1, four)};
    QTest::newRow("grey and three frames") << QVector<VyScanFrame> {frame(SANE_FRAME_GRAY, 8, 2, 2, 2, four),
                                                                    frame(SANE_FRAME_GREEN, 8, 2, 2, 2, four),
                                                                    frame(SANE_FRAME_BLUE, 8, 2, 2, 2, four)};
}

void TestScanImage::badFrames()
{
    QFETCH(QVector<VyScanFrame>, frames);
    // A null image is the only sign of failure a caller gets.
    QVERIFY(dibToImage(frames, 300).isNull());
}

void TestScanImage::resolutionAsDotsPerMetre()
{
    // QImage stores dots per metre: 300 / 0.0254 is 11811.02, so 11811 is expected in both
    // directions.
    const QImage image = dibToImage({frame(SANE_FRAME_GRAY, 8, 1, 1, 1, bytes({7}))}, 300);
    QCOMPARE(image.dotsPerMeterX(), 11811);
    QCOMPARE(image.dotsPerMeterY(), 11811);
}

// QImage needs no GUI application, so these tests run without a display.
QTEST_GUILESS_MAIN(TestScanImage)
#include "tst_scanimage.moc"
