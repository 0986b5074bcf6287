// The image editor's filters: parameter rules, the four formats, the cases
// users hit, and the banded (threaded) passes against a plain one-pass
// reference written from the filter rules.

#include "VyHslShift.h"
#include "VyImageFilter.h"

#include <QAtomicInteger>
#include <QRandomGenerator>
#include <QSharedPointer>
#include <QVector>
#include <QtConcurrent/QtConcurrentMap>
#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using FilterPtr = QSharedPointer<VyImageFilter>;
using Factory = std::function<FilterPtr()>;

// The brightness and lightness rules saturate at the ends of the range and do not wrap around.
int clamp255(int p_x)
{
    return p_x > 255 ? 255 : (p_x > 0 ? p_x : 0);
}

// --- Reference: one pass from the top, pixel by pixel, as the rules read ---

using ComponentFn = std::function<int(int)>;

// p_target must already be a copy of p_source, since the palette branch replaces just the colour
// table and leaves the indices as they are. p_fn has to return 0 to 255, because the result is cut
// to a byte.
void referenceComponents(const QImage &p_source, QImage &p_target, const ComponentFn &p_fn)
{
    if (p_source.format() == QImage::Format_Indexed8) {
        QVector<QRgb> colors = p_source.colorTable();
        for (QRgb &c : colors)
            c = qRgba(p_fn(qRed(c)), p_fn(qGreen(c)), p_fn(qBlue(c)), qAlpha(c));
        p_target.setColorTable(colors);
        return;
    }
    // Bytes per pixel. What is neither ARGB32 nor BGR888 here is Grayscale8, as the palette case
    // has returned above.
    const int bytes = p_source.format() == QImage::Format_ARGB32   ? 4
                      : p_source.format() == QImage::Format_BGR888 ? 3
                                                                   : 1;
    for (int y = 0; y < p_source.height(); ++y) {
        const uchar *src = p_source.constScanLine(y);
        uchar *dst = p_target.scanLine(y);
        for (int x = 0; x < p_source.width(); ++x) {
            // The fourth byte of an ARGB32 pixel is alpha on a little-endian machine and is copied
            // unchanged. The order of the other three does not matter, as they all go through the
            // same function.
            for (int i = 0; i < bytes; ++i)
                dst[x * bytes + i] = (bytes == 4 && i == 3) ? src[x * 4 + 3] : uchar(p_fn(src[x * bytes + i]));
        }
    }
}

// The centre for the contrast rule. A palette image gets 0 instead of a mean, so contrast there
// scales the components away from black. Alpha is ignored, so clear pixels count like any other.
double referenceMeanGray(const QImage &p_image)
{
    double sum = 0;
    const int bytes = p_image.format() == QImage::Format_ARGB32 ? 4 : p_image.format() == QImage::Format_BGR888 ? 3 : 1;
    if (p_image.format() == QImage::Format_Indexed8)
        return 0;
    for (int y = 0; y < p_image.height(); ++y) {
        const uchar *p = p_image.constScanLine(y);
        // The bytes lie in the order blue, green, red, so p[2] is red. The weights 11, 16 and 5
        // add up to 32, and the shift cuts each pixel to an integer: pure red gives 2805 >> 5 =
        // 87.
        for (int x = 0; x < p_image.width(); ++x, p += bytes)
            sum += bytes == 1 ? p[0] : (11 * p[2] + 16 * p[1] + 5 * p[0]) >> 5;
    }
    // The sum is a double, so the mean keeps its fraction even though the single grey values are
    // whole.
    return sum / (p_image.width() * p_image.height());
}

// The hue wraps around while saturation and lightness are clamped. Alpha does not enter the
// calculation and is put back from the input.
QRgb referenceHsl(QRgb p_rgb, int p_dh, int p_ds, int p_dl)
{
    int h, s, l;
    QColor(qRed(p_rgb), qGreen(p_rgb), qBlue(p_rgb), 255).getHsl(&h, &s, &l);
    h += p_dh;
    // One correction is enough for shifts from -359 to 359. QColor gives hues from -1 (no hue) to
    // 359, so the extremes are -360, which becomes 0, and 718, which becomes 358.
    if (h < 0)
        h += 360;
    else if (h >= 360)
        h -= 360;
    const QColor out = QColor::fromHsl(h, clamp255(s + p_ds), clamp255(l + p_dl), 255);
    return qRgba(out.red(), out.green(), out.blue(), qAlpha(p_rgb));
}

// The three numbers depend on the kind: p_a is the delta for brightness and contrast, the hue
// shift for hsl and the colour for replace. p_b and p_c serve hsl as saturation and lightness. An
// unknown kind returns a plain copy.
QImage referenceApply(const QString &p_kind, const QImage &p_source, int p_a, int p_b, int p_c)
{
    QImage target = p_source.copy();
    if (p_kind == "brightness") {
        referenceComponents(p_source, target, [p_a](int c) { return clamp255(c + p_a); });
    } else if (p_kind == "contrast") {
        const double m = referenceMeanGray(p_source);
        // -255 gives 0, which pulls everything to the mean, 0 gives 1, and 85 gives 340 / 170 = 2.
        // At 255 the divisor would be zero, so infinity is set explicitly.
        const double f = p_a < 255 ? (255.0 + p_a) / (255.0 - p_a) : std::numeric_limits<double>::infinity();
        referenceComponents(p_source, target, [m, f](int c) {
            double x = (c - m) * f + m;
            if (x > 255)
                x = 255;
            // Written as a negation to catch NaN too: with an infinite factor, a component equal
            // to the mean gives 0 times infinity, and every comparison with NaN is false. That
            // component becomes 0.
            if (!(x > 0))
                x = 0;
            // Cuts off the fraction and does not round, so 20.33 becomes 20. The filter has to do
            // the same to match byte for byte.
            return int(x);
        });
    } else if (p_kind == "invert") {
        referenceComponents(p_source, target, [](int c) { return 255 - c; });
    } else if (p_kind == "hsl") {
        // A single grey channel has no place for a hue or saturation, so p_a and p_b are ignored
        // and p_c is simply added.
        if (p_source.format() == QImage::Format_Grayscale8) {
            referenceComponents(p_source, target, [p_c](int c) { return clamp255(c + p_c); });
        } else if (p_source.format() == QImage::Format_Indexed8) {
            QVector<QRgb> colors = p_source.colorTable();
            for (QRgb &c : colors)
                c = referenceHsl(c, p_a, p_b, p_c);
            target.setColorTable(colors);
        } else {
            const int bytes = p_source.format() == QImage::Format_ARGB32 ? 4 : 3;
            for (int y = 0; y < p_source.height(); ++y) {
                const uchar *src = p_source.constScanLine(y);
                uchar *dst = target.scanLine(y);
                for (int x = 0; x < p_source.width(); ++x) {
                    const uchar *s = src + x * bytes;
                    // BGR888 has no fourth byte to read, so alpha is set to 255 there. Just three
                    // bytes are written back; for ARGB32 the alpha is already in the copied
                    // target.
                    const QRgb out = referenceHsl(qRgba(s[2], s[1], s[0], bytes == 4 ? s[3] : 255), p_a, p_b, p_c);
                    dst[x * bytes] = qBlue(out);
                    dst[x * bytes + 1] = qGreen(out);
                    dst[x * bytes + 2] = qRed(out);
                }
            }
        }
    } else if (p_kind == "replace") {
        // The colour travels as an int through the parameter and test table; the cast restores its
        // bit pattern, alpha included.
        const QRgb c = QRgb(p_a);
        if (p_source.format() == QImage::Format_Indexed8) {
            QVector<QRgb> colors = p_source.colorTable();
            for (QRgb &e : colors)
                if (qAlpha(e) == 0)
                    e = c;
            target.setColorTable(colors);
        } else if (p_source.format() == QImage::Format_ARGB32) {
            for (int y = 0; y < p_source.height(); ++y) {
                const uchar *src = p_source.constScanLine(y);
                uchar *dst = target.scanLine(y);
                // Only an alpha of exactly 0 counts, and the replacement brings its own alpha
                // along. BGR888 and Grayscale8 match neither branch and stay a copy.
                for (int x = 0; x < p_source.width(); ++x)
                    if (src[x * 4 + 3] == 0) {
                        dst[x * 4] = qBlue(c);
                        dst[x * 4 + 1] = qGreen(c);
                        dst[x * 4 + 2] = qRed(c);
                        dst[x * 4 + 3] = qAlpha(c);
                    }
            }
        }
    }
    return target;
}

// Takes the same kinds and numbers as referenceApply(), so one table row can drive both. A kind
// that matches none of the names ends up as the replace filter.
FilterPtr makeFilter(const QString &p_kind, int p_a, int p_b, int p_c)
{
    if (p_kind == "brightness")
        return FilterPtr(new VyBrightnessImageFilter(p_a));
    if (p_kind == "contrast")
        return FilterPtr(new VyContrastImageFilter(p_a));
    if (p_kind == "hsl")
        return FilterPtr(new VyHueSaturationBrightnessImageFilter(p_a, p_b, p_c));
    if (p_kind == "invert")
        return FilterPtr(new VyInvertColorsImageFilter);
    auto *replace = new VyReplaceFullTransparentPixelsWithColorImageFilter;
    // fromRgba() is needed because the QColor constructor taking a QRgb ignores the alpha.
    replace->setReplacementColor(QColor::fromRgba(QRgb(p_a)));
    return FilterPtr(replace);
}

// A random image of the format; ARGB32 gets some fully transparent pixels and
// palettes some transparent entries, so the replace filter has work.
QImage randomImage(QImage::Format p_format, int p_width, int p_height, quint32 p_seed)
{
    // A fixed seed gives the same image on each run, so a failing row can be repeated.
    QRandomGenerator rng(p_seed);
    QImage image(p_width, p_height, p_format);
    if (p_format == QImage::Format_Indexed8) {
        QVector<QRgb> colors;
        // The table has all 256 entries because the pixel bytes below take any value from 0 to
        // 255, and each must be a valid index. About one entry in four gets alpha 0 but keeps its
        // random colour.
        for (int i = 0; i < 256; ++i)
            colors.append(rng.bounded(4) == 0 ? (rng.generate() & 0x00ffffff) : rng.generate());
        image.setColorTable(colors);
    }
    for (int y = 0; y < p_height; ++y) {
        uchar *line = image.scanLine(y);
        // Runs over the whole line, padding included. Padding therefore holds random bytes and
        // must not take part in comparisons.
        for (int i = 0; i < image.bytesPerLine(); ++i)
            line[i] = uchar(rng.bounded(256));
        // Columns 0, 7, 14 and so on become fully clear. The other pixels keep a random alpha.
        if (p_format == QImage::Format_ARGB32)
            for (int x = 0; x < p_width; x += 7)
                line[x * 4 + 3] = 0;
    }
    return image;
}

// Stricter than comparing what is visible: the colour under a clear pixel and the colour table
// have to match as well.
bool sameBytes(const QImage &p_a, const QImage &p_b)
{
    if (p_a.size() != p_b.size() || p_a.format() != p_b.format() || p_a.colorTable() != p_b.colorTable())
        return false;
    // Bytes per line without padding, with bits rounded up to whole bytes. A BGR888 line of 613
    // pixels uses 1839 bytes, though Qt aligns it to 1840.
    const int used = (p_a.width() * p_a.depth() + 7) / 8;
    for (int y = 0; y < p_a.height(); ++y)
        if (memcmp(p_a.constScanLine(y), p_b.constScanLine(y), used) != 0)
            return false;
    return true;
}

// One row with the values from left to right. They are cut to a byte, so they must lie between 0
// and 255.
QImage grayImage(std::initializer_list<int> p_values)
{
    QImage image(int(p_values.size()), 1, QImage::Format_Grayscale8);
    int x = 0;
    for (int v : p_values)
        image.scanLine(0)[x++] = uchar(v);
    return image;
}

QImage argbPixel(QRgb p_rgb)
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, p_rgb);
    return image;
}

// Returns the HSL hue in degrees, or -1 for a grey.
int hueOf(QRgb p_rgb)
{
    return QColor::fromRgb(p_rgb).hslHue();
}

} // namespace

// Two kinds of checks work together: small cases with results worked out by hand, and large random
// images compared with the reference above. The first kind also guards against an error shared by
// the filter and the reference.
class TestImageFilters : public QObject
{
    Q_OBJECT
private slots:
    void refusedSources_data();
    void refusedSources();
    void targetTakesSourceShape();
    void componentCases_data();
    void componentCases();
    void paletteContrastKeepsIndices();
    void hueCases();
    void invertTwiceRestores();
    void replaceTransparent();
    void parameters();
    void bandsEqualOnePass_data();
    void bandsEqualOnePass();
    void hslShiftEqualsQColor_data();
    void hslShiftEqualsQColor();
};

// Crosses the five kinds with four sources that must be refused, 20 rows in all. Format_Invalid
// stands for a null image.
void TestImageFilters::refusedSources_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("format");
    for (const char *kind : {"brightness", "contrast", "hsl", "invert", "replace"}) {
        QTest::newRow(QByteArray(kind) + " RGB32") << kind << int(QImage::Format_RGB32);
        QTest::newRow(QByteArray(kind) + " RGB888") << kind << int(QImage::Format_RGB888);
        QTest::newRow(QByteArray(kind) + " Mono") << kind << int(QImage::Format_Mono);
        QTest::newRow(QByteArray(kind) + " null") << kind << int(QImage::Format_Invalid);
    }
}

void TestImageFilters::refusedSources()
{
    QFETCH(QString, kind);
    QFETCH(int, format);
    QImage source;
    if (format != QImage::Format_Invalid) {
        source = QImage(8, 4, QImage::Format(format));
        source.fill(Qt::red);
    }
    // The target differs from the source in size and format, so a filter that reshapes it before
    // checking the source is caught even if it then returns false.
    QImage target(3, 3, QImage::Format_Grayscale8);
    target.fill(77);
    const QImage before = target.copy();
    QVERIFY(!makeFilter(kind, 100, 50, 50)->apply(source, target));
    QVERIFY(sameBytes(target, before));
}

void TestImageFilters::targetTakesSourceShape()
{
    const QImage source = randomImage(QImage::Format_BGR888, 9, 5, 1);
    // Too small and of another format, so the filter has to allocate the target anew before it
    // writes. The 9 pixel lines take 27 bytes and are padded to 28, so a pass that ignores the
    // line length goes wrong.
    QImage target(2, 2, QImage::Format_ARGB32);
    QVERIFY(VyBrightnessImageFilter(10).apply(source, target));
    QCOMPARE(target.size(), source.size());
    QCOMPARE(target.format(), source.format());
    QVERIFY(sameBytes(target, referenceApply("brightness", source, 10, 0, 0)));
}

void TestImageFilters::componentCases_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QImage>("source");
    QTest::addColumn<QImage>("expected");
    // One pixel with alpha 77 and one with alpha 0. Both alphas must survive, and the colour
    // changes even under the clear pixel.
    QImage argb(2, 1, QImage::Format_ARGB32);
    argb.setPixel(0, 0, qRgba(10, 200, 30, 77));
    argb.setPixel(1, 0, qRgba(0, 255, 128, 0));
    QImage white(2, 1, QImage::Format_ARGB32), black(2, 1, QImage::Format_ARGB32);
    white.setPixel(0, 0, qRgba(255, 255, 255, 77));
    white.setPixel(1, 0, qRgba(255, 255, 255, 0));
    black.setPixel(0, 0, qRgba(0, 0, 0, 77));
    black.setPixel(1, 0, qRgba(0, 0, 0, 0));
    QTest::newRow("brightness 255 keeps alpha") << "brightness" << 255 << argb << white;
    QTest::newRow("brightness -255 keeps alpha") << "brightness" << -255 << argb << black;
    QTest::newRow("contrast 0 is identity") << "contrast" << 0 << argb << argb;
    // The mean is exactly 20 and the factor infinite: 10 falls to 0, 30 rises to 255, and 20
    // itself is the undefined case that has to give 0.
    QTest::newRow("contrast 255 around the mean")
            << "contrast" << 255 << grayImage({10, 20, 30}) << grayImage({0, 0, 255});
    // Mean of 10, 21, 30 is 20.33: every component becomes 20.
    QTest::newRow("contrast -255 gives the truncated mean")
            << "contrast" << -255 << grayImage({10, 21, 30}) << grayImage({20, 20, 20});
    QTest::newRow("grey brightness") << "brightness" << 40 << grayImage({0, 220, 255}) << grayImage({40, 255, 255});
    // The test passes a saturation shift of 100 along with this row. With the lightness shift at
    // 0, the grey values must come out unchanged.
    QTest::newRow("hsl on grey uses only lightness") << "hsl" << 0 << grayImage({0, 220}) << grayImage({0, 220});
}

void TestImageFilters::componentCases()
{
    QFETCH(QString, kind);
    QFETCH(int, delta);
    QFETCH(QImage, source);
    QFETCH(QImage, expected);
    QImage image = source;
    // Source and target are the same object here, so the filter must cope with reading and writing
    // one image. The 100 and 0 matter to hsl alone, as saturation and lightness.
    QVERIFY(makeFilter(kind, delta, 100, 0)->apply(image, image));
    QVERIFY2(sameBytes(image, expected), qPrintable(kind));
}

void TestImageFilters::paletteContrastKeepsIndices()
{
    QImage image(4, 1, QImage::Format_Indexed8);
    image.setColorTable({qRgba(64, 64, 64, 200), qRgb(200, 10, 100)});
    const uchar indices[4] = {1, 0, 0, 1};
    memcpy(image.scanLine(0), indices, 4);
    // 85 gives the factor 2, and palettes scale around 0: 64 becomes 128, 200 is held at 255, 10
    // becomes 20 and 100 becomes 200. The alpha of 200 stays.
    QVERIFY(VyContrastImageFilter(85).apply(image, image));
    QCOMPARE(image.colorTable().value(0), qRgba(128, 128, 128, 200));
    QCOMPARE(image.colorTable().value(1), qRgb(255, 20, 200));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(image.constScanLine(0)), 4),
             QByteArray(reinterpret_cast<const char *>(indices), 4));
}

void TestImageFilters::hueCases()
{
    QImage red = argbPixel(qRgba(255, 0, 0, 90));
    // Red has hue 0, so a shift of 120 gives green. The alpha of 90 must come through.
    QVERIFY(VyHueSaturationBrightnessImageFilter(120, 0, 0).apply(red, red));
    QCOMPARE(hueOf(red.pixel(0, 0)), 120);
    QCOMPARE(qAlpha(red.pixel(0, 0)), 90);

    QImage hue0 = argbPixel(qRgb(255, 0, 0));
    QVERIFY(VyHueSaturationBrightnessImageFilter(-359, 0, 0).apply(hue0, hue0));
    // Hue 0 + 1 wraps to hue 1 (pure red has saturation 255, lightness 128).
    QCOMPARE(hue0.pixel(0, 0), QColor::fromHsl(1, 255, 128).rgba());

    // An achromatic colour has hue -1, which the wrap turns into 359.
    QImage grey = argbPixel(qRgb(128, 128, 128));
    QVERIFY(VyHueSaturationBrightnessImageFilter(0, 100, 0).apply(grey, grey));
    const QRgb out = grey.pixel(0, 0);
    // Hue 359 lies on the red side, so red leads. The saturation rises from 0 to 100, which is
    // what makes the borrowed hue visible.
    QVERIFY(qRed(out) > qGreen(out));
    QCOMPARE(out, QColor::fromHsl(359, 100, 128).rgba());
}

// Works because 255 - (255 - c) = c for every byte, without any clamping that could lose
// information.
void TestImageFilters::invertTwiceRestores()
{
    for (QImage::Format format :
         {QImage::Format_ARGB32, QImage::Format_BGR888, QImage::Format_Grayscale8, QImage::Format_Indexed8}) {
        const QImage source = randomImage(format, 31, 17, 7);
        QImage image = source;
        VyInvertColorsImageFilter invert;
        QVERIFY(invert.apply(image, image));
        // Without this check a filter that does nothing would pass the round trip.
        QVERIFY(!sameBytes(image, source));
        if (format == QImage::Format_Indexed8) // only the colour table changed
            QVERIFY(memcmp(image.constBits(), source.constBits(), source.sizeInBytes()) == 0);
        QVERIFY(invert.apply(image, image));
        QVERIFY(sameBytes(image, source));
    }
}

void TestImageFilters::replaceTransparent()
{
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(10, 20, 30, 0));
    image.setPixel(1, 0, qRgba(10, 20, 30, 1));
    image.setPixel(2, 0, qRgba(10, 20, 30, 255));
    // Uses the default colour, opaque black. Alpha 1 is the nearest value that must be left alone.
    VyReplaceFullTransparentPixelsWithColorImageFilter replace;
    QVERIFY(replace.apply(image, image));
    QCOMPARE(image.pixel(0, 0), 0xFF000000u);
    QCOMPARE(image.pixel(1, 0), qRgba(10, 20, 30, 1));
    QCOMPARE(image.pixel(2, 0), qRgba(10, 20, 30, 255));

    // Without alpha nothing is written, and that is a success.
    QImage rgb = randomImage(QImage::Format_BGR888, 4, 4, 3);
    const QImage before = rgb.copy();
    QVERIFY(replace.apply(rgb, rgb));
    QVERIFY(sameBytes(rgb, before));
}

void TestImageFilters::parameters()
{
    VyContrastImageFilter contrast;
    // Names are matched without regard to case, and a number out of range is clamped rather than
    // refused: 300 is stored as 255.
    contrast.setParameter("DELTA_CONTRAST", QVariant(300));
    QCOMPARE(contrast.parameter("delta_contrast"), QVariant(255));
    // A double, an unsigned value and a name this filter does not know are ignored without an
    // error, so the 255 from before has to remain.
    contrast.setParameter("delta_contrast", QVariant(5.0));
    contrast.setParameter("delta_contrast", QVariant(5u));
    contrast.setParameter("delta_hue", QVariant(5));
    QCOMPARE(contrast.parameter("delta_contrast"), QVariant(255));
    QVERIFY(!contrast.parameter("delta_hue").isValid());
    contrast.resetParameter("Delta_Contrast");
    QCOMPARE(contrast.parameter("delta_contrast"), QVariant(0));

    // The constructor clamps as well. Hue stops at 359 either way, the other two at 255.
    VyHueSaturationBrightnessImageFilter hsl(-400, 400, -400);
    QCOMPARE(hsl.parameter("delta_hue"), QVariant(-359));
    QCOMPARE(hsl.parameter("delta_saturation"), QVariant(255));
    QCOMPARE(hsl.parameter("delta_brightness"), QVariant(-255));
    // Resetting one parameter must leave its two neighbours at their values.
    hsl.resetParameter("delta_saturation");
    QCOMPARE(hsl.parameter("delta_hue"), QVariant(-359));
    QCOMPARE(hsl.parameter("delta_saturation"), QVariant(0));
    QCOMPARE(hsl.parameter("delta_brightness"), QVariant(-255));

    VyReplaceFullTransparentPixelsWithColorImageFilter replace;
    QCOMPARE(replace.parameter("replacement_color").value<QColor>(), QColor(Qt::black));
    // The colour is read back as a QColor but has to be set as an unsigned QRgb. A QColor is
    // ignored, so black stays; the uint form keeps its alpha of 128.
    replace.setParameter("replacement_color", QVariant(QColor(Qt::red)));
    QCOMPARE(replace.parameter("replacement_color").value<QColor>(), QColor(Qt::black));
    replace.setParameter("replacement_color", QVariant(uint(qRgba(255, 0, 0, 128))));
    QCOMPARE(replace.parameter("replacement_color").value<QColor>().rgba(), qRgba(255, 0, 0, 128));
    replace.resetParameter("replacement_color");
    QCOMPARE(replace.parameter("replacement_color").value<QColor>().rgba(), 0xFF000000u);
}

// Nine parameter sets times four formats make 36 rows. They include both signs of each shift, the
// infinite contrast factor and a replacement colour that is itself half transparent.
void TestImageFilters::bandsEqualOnePass_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    const struct
    {
        const char *kind;
        int a, b, c;
    } filters[] = {{"brightness", 37, 0, 0}, {"brightness", -90, 0, 0}, {"contrast", 120, 0, 0},
                   {"contrast", -70, 0, 0},  {"contrast", 255, 0, 0},   {"hsl", 77, -40, 25},
                   {"hsl", -200, 90, -10},   {"invert", 0, 0, 0},       {"replace", int(0x80ff8000u), 0, 0}};
    const struct
    {
        const char *name;
        QImage::Format format;
    } formats[] = {{"ARGB32", QImage::Format_ARGB32},
                   {"BGR888", QImage::Format_BGR888},
                   {"Grayscale8", QImage::Format_Grayscale8},
                   {"Indexed8", QImage::Format_Indexed8}};
    // The parameters and the format are part of the row name, which keeps the names distinct and
    // tells from a failure which combination to run again.
    for (const auto &f : filters)
        for (const auto &fmt : formats)
            QTest::addRow("%s %d %d %d %s", f.kind, f.a, f.b, f.c, fmt.name)
                    << f.kind << int(fmt.format) << f.a << f.b << f.c;
}

void TestImageFilters::bandsEqualOnePass()
{
    QFETCH(QString, kind);
    QFETCH(int, format);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    // Large and odd enough to be split into uneven bands.
    const QImage source = randomImage(QImage::Format(format), 613, 389, quint32(format * 31 + a));
    const QImage expected = referenceApply(kind, source, a, b, c);
    const FilterPtr filter = makeFilter(kind, a, b, c);

    QImage inPlace = source.copy();
    // In place is the harder case for contrast: the mean must be taken from the untouched pixels
    // before any band starts to write.
    QVERIFY(filter->apply(inPlace, inPlace));
    QVERIFY(sameBytes(inPlace, expected));

    // Into a shared copy: the source must stay as it was.
    QImage target = source;
    QVERIFY(filter->apply(source, target));
    QVERIFY(sameBytes(target, expected));
}

// Zero deltas still matter, as the trip to HSL and back can round and greys start from hue -1. The
// other two rows push the hue past each end: a grey shifted by -250 gives -251, which wraps to
// 109.
void TestImageFilters::hslShiftEqualsQColor_data()
{
    QTest::addColumn<int>("dh");
    QTest::addColumn<int>("ds");
    QTest::addColumn<int>("dl");
    QTest::newRow("zero deltas") << 0 << 0 << 0;
    QTest::newRow("hue up, saturation up, lightness down") << 123 << 77 << -31;
    QTest::newRow("hue down, saturation down, lightness up") << -250 << -120 << 64;
}

void TestImageFilters::hslShiftEqualsQColor()
{
    QFETCH(int, dh);
    QFETCH(int, ds);
    QFETCH(int, dl);
    // One object serves all jobs at once, so map() must not change any state of its own.
    const VyHslShift shift(dh, ds, dl);
    // Every 24-bit colour, one red value per job.
    QVector<int> reds(256);
    // Each list element is one job of 65536 colours, 256 x 256 x 256 = 16777216 in total.
    for (int r = 0; r < 256; ++r)
        reds[r] = r;
    QAtomicInteger<int> mismatches(0);
    QAtomicInteger<quint32> first(0);
    QtConcurrent::blockingMap(reds, [&](int p_r) {
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                // Alpha 200 is neither 0 nor 255, so a map() that drops or resets alpha fails in
                // the comparison.
                const QRgb in = qRgba(p_r, g, b, 200);
                if (shift.map(in) != referenceHsl(in, dh, ds, dl)) {
                    // fetchAndAdd returns the old count, so exactly one thread sees 0 and records
                    // its colour. It is the first one found, not necessarily the lowest.
                    if (mismatches.fetchAndAddRelaxed(1) == 0)
                        first.storeRelaxed(in);
                }
            }
    });
    // blockingMap() has returned, so all jobs are done and the relaxed reads see the final values.
    // The mask removes the alpha and leaves six hex digits of colour.
    QVERIFY2(mismatches.loadRelaxed() == 0, qPrintable(QStringLiteral("%1 colours differ, first #%2")
                                                               .arg(mismatches.loadRelaxed())
                                                               .arg(first.loadRelaxed() & 0xffffff, 6, 16)));
}

// QImage and QColor work without a GUI application object, so this test runs where no display is
// available. The moc include serves the Q_OBJECT class defined above.
QTEST_GUILESS_MAIN(TestImageFilters)
#include "tst_imagefilters.moc"
