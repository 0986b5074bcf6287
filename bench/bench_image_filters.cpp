// Image editor benchmark: every filter and the RGB and grayscale colour-mode
// changes on a 6000 x 4000 ARGB32 image, side by side with ImageMagick's
// convert doing the nearest operation on the same raw pixels. convert's
// figure is its run with the operation minus its run that only reads the
// pixels into null:, so both columns time the operation alone; operations
// that cost the same when repeated run ten times in one convert call and
// count a tenth, so that the noise of reading 96 MB does not drown them.
// Then the time of one preview redraw of the editor's canvas (brightness and
// contrast into a new image, pixmap) as a slider step causes it.
//   bench_image_filters [--no-reference] [--runs N] [--width W --height H]

#include "VyImageFilter.h"
#include "VyPDFImageEditorGraphicsScene.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

// Gradients with noise, and one pixel in 64 fully transparent so the
// replacement has work.
QImage makeImage(int p_width, int p_height)
{
    QImage image(p_width, p_height, QImage::Format_ARGB32);
    QRandomGenerator rng(42);
    for (int y = 0; y < p_height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < p_width; ++x) {
            const int noise = int(rng.bounded(32));
            const int alpha = (x * 7 + y * 13) % 64 == 0 ? 0 : 255;
            line[x] = qRgba((x * 255 / p_width + noise) & 255, (y * 255 / p_height + noise) & 255,
                            ((x + y) * 255 / (p_width + p_height)) & 255, alpha);
        }
    }
    return image;
}

// Best of p_runs, in milliseconds; p_prepare runs untimed before each run.
double bestOf(int p_runs, const std::function<void()> &p_prepare, const std::function<void()> &p_run)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < p_runs; ++i) {
        p_prepare();
        QElapsedTimer timer;
        timer.start();
        p_run();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

double convertMs(const QString &p_convert, const QStringList &p_input, const QStringList &p_operation, int p_runs)
{
    return bestOf(
            p_runs, []() {},
            [&]() {
                QProcess process;
                process.start(p_convert, p_input + p_operation + QStringList {QStringLiteral("null:")});
                process.waitForFinished(-1);
                if (process.exitCode() != 0)
                    std::fprintf(stderr, "convert failed: %s\n", process.readAllStandardError().constData());
            });
}

struct Case
{
    const char *name;
    std::function<void(QImage &)> ours;
    QStringList convertOperation;
    int convertRepeats;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    int width = 6000, height = 4000, runs = 5;
    const bool reference = !args.contains(QStringLiteral("--no-reference"));
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--width"))
            width = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--height"))
            height = std::max(1, args.at(i + 1).toInt());
    }

    const QImage source = makeImage(width, height);
    QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("pixels.bgra"));
    QString convert;
    if (reference) {
        convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
        QFile file(raw);
        if (convert.isEmpty() || !file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "ImageMagick's convert not found: run with --no-reference\n");
            return 1;
        }
        // ARGB32 lies in memory as B, G, R, A: convert reads it as "bgra".
        for (int y = 0; y < height; ++y)
            file.write(reinterpret_cast<const char *>(source.constScanLine(y)), width * 4);
    }
    const QStringList input = {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(width).arg(height),
                               QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("bgra:") + raw};

    const auto applyFilter = [](const VyImageFilter &p_filter) {
        return [&p_filter](QImage &p_image) { p_filter.apply(p_image, p_image); };
    };
    const VyBrightnessImageFilter brightness(40);
    const VyContrastImageFilter contrast(60);
    const VyHueSaturationBrightnessImageFilter hsl(30, 40, 10);
    const VyInvertColorsImageFilter invert;
    const VyReplaceFullTransparentPixelsWithColorImageFilter replace;
    // A colour-mode change drops alpha after replacing fully transparent
    // pixels with black, as the editor does once the user has answered.
    const auto modeChange = [&replace](QImage::Format p_format) {
        return [&replace, p_format](QImage &p_image) {
            replace.apply(p_image, p_image);
            p_image.convertTo(p_format, Qt::AutoColor);
        };
    };
    const QList<Case> cases = {
            {"brightness +40",
             applyFilter(brightness),
             {"-channel", "RGB", "-evaluate", "add", "15.686%", "+channel"},
             10},
            {"contrast +60", applyFilter(contrast), {"-brightness-contrast", "0x30"}, 10},
            {"hue/saturation/lightness", applyFilter(hsl), {"-modulate", "104,116,108"}, 10},
            {"invert", applyFilter(invert), {"-channel", "RGB", "-negate", "+channel"}, 10},
            {"replace transparent", applyFilter(replace), {"-background", "black", "-alpha", "remove"}, 1},
            {"mode RGB",
             modeChange(QImage::Format_BGR888),
             {"-background", "black", "-alpha", "remove", "-alpha", "off"},
             1},
            {"mode Grayscale",
             modeChange(QImage::Format_Grayscale8),
             {"-background", "black", "-alpha", "remove", "-colorspace", "Gray"},
             1},
    };

    std::printf("image %d x %d ARGB32, %d threads, best of %d runs\n", width, height,
                QThreadPool::globalInstance()->maxThreadCount(), runs);
    double baseline = 0;
    if (reference) {
        baseline = convertMs(convert, input, {}, runs);
        std::printf("convert reading the pixels into null: %.1f ms (subtracted below)\n", baseline);
    }
    std::printf("%-26s %10s %12s %8s\n", "operation", "ours ms", "convert ms", "ratio");
    bool allFaster = true;
    for (const Case &c : cases) {
        QImage work;
        const double ours = bestOf(
                runs, [&]() { work = source.copy(); }, [&]() { c.ours(work); });
        if (!reference) {
            std::printf("%-26s %10.1f\n", c.name, ours);
            continue;
        }
        QStringList operation;
        for (int i = 0; i < c.convertRepeats; ++i)
            operation += c.convertOperation;
        const double theirs = (convertMs(convert, input, operation, runs) - baseline) / c.convertRepeats;
        const double ratio = theirs / ours;
        allFaster = allFaster && ratio >= 1.0;
        std::printf("%-26s %10.1f %12.1f %8.2f\n", c.name, ours, theirs, ratio);
    }

    // One preview redraw as a slider step of the brightness and contrast
    // tool causes it: the image copied, both filters, the pixmap rebuilt.
    VyPDFImageEditorGraphicsScene scene(nullptr, source);
    auto *previewBrightness = new VyBrightnessImageFilter(0);
    scene.setFilters({QSharedPointer<VyImageFilter>(previewBrightness),
                      QSharedPointer<VyImageFilter>(new VyContrastImageFilter(25))});
    int step = 0;
    const double preview = bestOf(
            runs, [&]() { previewBrightness->setParameter(QStringLiteral("delta_brightness"), QVariant(++step)); },
            [&]() { scene.updatePreview(); });
    std::printf("preview redraw (brightness and contrast): %.1f ms\n", preview);
    if (reference)
        std::printf("every operation at least as fast as convert: %s\n", allFaster ? "yes" : "no");
    return 0;
}
