// New documents from scans with OCR: 20 text pages (bench/VyBenchPages.h)
// rendered at 300 dpi as PNGs, made into a document with OCR (eng, oem 1,
// psm 3) by VyImagesToPDFCreator, against the same 20 tesseract runs
// started directly, nproc at a time:
//   ls p*.png | xargs -P$(nproc) -I{} env OMP_THREAD_LIMIT=1 tesseract {} {} --oem 1 --psm 3 --dpi 300 -l eng hocr_vy
// Reports pages per second of both, their ratio, how busy the cores were
// (the children's processor time over wall time times cores) and the
// processor time of our own process (decoding, placing, text). --rounds R
// measures R rounds, each side first in every other round (the second
// finds the files and tesseract's data in the system's cache), and prints
// the median of the rounds' ratios. See docs/performance.md.
//
//   bench_ocr [--rounds R]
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

constexpr int Pages = 20;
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
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("text.pdf"));
    if (!vyBenchWritePdf(pdf, Pages, VyBenchPageKind::Text))
        return 1;
    const QStringList images = vyBenchRenderScans(pdf, dir.path(), Dpi);
    if (images.size() != Pages)
        return 1;
    const int cores = QThread::idealThreadCount();

    VyImagesToPDFOptions options;
    options.ocr = true;
    options.ocrParameters.oem = 1;
    options.ocrParameters.psm = 3;
    options.ocrParameters.languages = {QStringLiteral("eng")};
    options.ocrParameters.keepImages = true;
    int rounds = 1;
    for (int i = 1; i + 1 < argc; ++i)
        if (!qstrcmp(argv[i], "--rounds"))
            rounds = std::max(1, QByteArray(argv[i + 1]).toInt());

    const QString config = VyTesseract::configPath(QCoreApplication::applicationDirPath());
    const QString command =
            QStringLiteral("cd '%1' && ls p*.png | xargs -P%2 -I{} env OMP_THREAD_LIMIT=1 '%3' {} {} --oem 1 --psm 3 "
                           "--dpi 300 -l eng '%4' 2>/dev/null")
                    .arg(dir.path())
                    .arg(cores)
                    .arg(tesseract, config);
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
        QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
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
