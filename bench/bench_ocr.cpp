// New documents from scans with OCR: 20 text pages (bench/VyBenchPages.h)
// rendered at 300 dpi as PNGs, or the image files given, made into a
// document with OCR (eng, oem 1, psm 3) by VyImagesToPDFCreator, against
// the same tesseract runs started directly, nproc at a time (the image
// names NUL-separated on xargs' standard input, no shell):
//   xargs -0 -P$(nproc) -I{} env OMP_THREAD_LIMIT=1 tesseract {} {} --oem 1 --psm 3 --dpi 300 -l eng hocr_vy
// Given images are copied into a private folder first, so the results are
// written beside the copies; --dpi D sets the direct runs' --dpi for them
// (ours reads each file's own resolution, so give images that record D).
// Reports pages per second of both, their ratio, how busy the cores were
// (the children's processor time over wall time times cores) and the
// processor time of our own process (decoding, placing, text). --rounds R
// measures R rounds, each side first in every other round (the second
// finds the files and tesseract's data in the system's cache), and prints
// the median of the rounds' ratios. See docs/performance.md.
//
//   bench_ocr [--rounds R] [--dpi D] [IMAGE ...]
#include "VyBenchPages.h"
#include "VyBenchScans.h"

#include "VyFTFontDatabase.h"
#include "VyFTLibrary.h"
#include "VyImagesToPDFCreator.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyTesseract.h"

#include <fpdfview.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int GeneratedPages = 20;
constexpr double Dpi = 300.0;

double cpuSeconds(int p_who)
{
    rusage usage {};
    getrusage(p_who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

double childrenCpuSeconds()
{
    return cpuSeconds(RUSAGE_CHILDREN);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    VyPDFLibrary::instance()->initialize();
    VyFTFontScanSources sources;
    sources.folders = VyFTFontDatabase::fontFolders({{QStringLiteral("/usr/share/fonts/truetype/liberation2"), false}});
    VyFTLibrary::instance()->init(nullptr, sources);
    const QString tesseract = VyTesseract::executablePath();
    if (tesseract.isEmpty()) {
        std::fprintf(stderr, "tesseract is missing\n");
        return 1;
    }
    int rounds = 1;
    int directDpi = int(Dpi);
    QStringList given;
    for (int i = 1; i < argc; ++i) {
        if (!qstrcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, QByteArray(argv[++i]).toInt());
        else if (!qstrcmp(argv[i], "--dpi") && i + 1 < argc)
            directDpi = std::max(1, QByteArray(argv[++i]).toInt());
        else
            given.append(QFile::decodeName(argv[i]));
    }
    QTemporaryDir dir;
    QStringList images;
    if (given.isEmpty()) {
        const QString pdf = dir.filePath(QStringLiteral("text.pdf"));
        if (!vyBenchWritePdf(pdf, GeneratedPages, VyBenchPageKind::Text))
            return 1;
        images = vyBenchRenderScans(pdf, dir.path(), Dpi);
        if (images.size() != GeneratedPages)
            return 1;
    } else {
        for (int i = 0; i < given.size(); ++i) {
            const QString copy = dir.filePath(
                    QStringLiteral("p%1.%2").arg(i + 1, 3, 10, QLatin1Char('0')).arg(QFileInfo(given.at(i)).suffix()));
            if (!QFile::copy(given.at(i), copy)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(given.at(i)));
                return 1;
            }
            images.append(copy);
        }
    }
    const int Pages = images.size();
    const int cores = QThread::idealThreadCount();

    VyImagesToPDFOptions options;
    options.ocr = true;
    options.ocrParameters.oem = 1;
    options.ocrParameters.psm = 3;
    options.ocrParameters.languages = {QStringLiteral("eng")};
    options.ocrParameters.keepImages = true;
    const QString config = VyTesseract::configPath(QCoreApplication::applicationDirPath());
    const QStringList xargs {QStringLiteral("-0"),
                             QStringLiteral("-P%1").arg(cores),
                             QStringLiteral("-I{}"),
                             QStringLiteral("env"),
                             QStringLiteral("OMP_THREAD_LIMIT=1"),
                             tesseract,
                             QStringLiteral("{}"),
                             QStringLiteral("{}"),
                             QStringLiteral("--oem"),
                             QStringLiteral("1"),
                             QStringLiteral("--psm"),
                             QStringLiteral("3"),
                             QStringLiteral("--dpi"),
                             QString::number(directDpi),
                             QStringLiteral("-l"),
                             QStringLiteral("eng"),
                             config};
    QByteArray names;
    for (const QString &image : images)
        names += QFile::encodeName(image) + '\0';
    // Wall seconds and the children's processor seconds of one side.
    double ownCpu = 0; // this process's own processor time in the last creation
    const auto runOurs = [&](double *p_cpu) {
        const double cpu = childrenCpuSeconds();
        const double own = cpuSeconds(RUSAGE_SELF);
        QElapsedTimer clock;
        clock.start();
        VyImagesToPDFCreator creator(images, options);
        std::unique_ptr<VyPDFDocument> document(creator.create(nullptr));
        const double wall = clock.elapsed() / 1000.0;
        *p_cpu = childrenCpuSeconds() - cpu;
        ownCpu = cpuSeconds(RUSAGE_SELF) - own;
        if (!document || !creator.pagesWithoutText().isEmpty()) {
            std::fprintf(stderr, "creation failed: %s\n", qPrintable(creator.problemsText()));
            return -1.0;
        }
        return wall;
    };
    const auto runDirect = [&](double *p_cpu) {
        const double cpu = childrenCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        QProcess direct;
        direct.setStandardOutputFile(QProcess::nullDevice());
        direct.setStandardErrorFile(QProcess::nullDevice());
        direct.start(QStringLiteral("xargs"), xargs);
        direct.write(names);
        direct.closeWriteChannel();
        direct.waitForFinished(-1);
        const double wall = clock.elapsed() / 1000.0;
        *p_cpu = childrenCpuSeconds() - cpu;
        return wall;
    };

    std::printf("pages %d, cores %d\n", Pages, cores);
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        double oursCpu = 0, peerCpu = 0, ours = 0, peer = 0;
        const bool directFirst = r % 2 == 1;
        if (directFirst)
            peer = runDirect(&peerCpu);
        ours = runOurs(&oursCpu);
        if (ours < 0)
            return 1;
        if (!directFirst)
            peer = runDirect(&peerCpu);
        std::printf("round %d (%s first):\n", r + 1, directFirst ? "direct" : "ours");
        std::printf("ours:   %.2f s, %.2f pages/s, cores busy %.0f %% (tesseract), own processor time %.2f s\n", ours,
                    Pages / ours, 100.0 * oursCpu / (ours * cores), ownCpu);
        std::printf("direct: %.2f s, %.2f pages/s, cores busy %.0f %%\n", peer, Pages / peer,
                    100.0 * peerCpu / (peer * cores));
        std::printf("ratio (ours / direct in time): %.2f\n", ours / peer);
        std::fflush(stdout);
        ratios.push_back(ours / peer);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("median of %zu rounds, ours / direct in time: %.2f\n", ratios.size(), ratios[ratios.size() / 2]);
    VyFTLibrary::instance()->shutdown();
    VyPDFLibrary::instance()->shutdown();
    return 0;
}
