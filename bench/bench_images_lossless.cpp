// New documents from scans, lossless: 20 text pages (VyBenchPages.h) drawn
// at 300 dpi into grey PNGs (VyBenchScans.h, as the OCR benchmark makes
// them), made into a document without JPEG and without OCR by
// VyImagesToPDFCreator and saved, in a process of its own (this program
// with --make), against img2pdf on the same files:
//   img2pdf -o out.pdf p01.png ... p20.png
// Whole processes in turn, --rounds times (5 by default), the two
// alternating which goes first. Prints the median wall time and the file
// size of both and their ratios. See docs/performance.md.
// --keep leaves the PNG files and both documents in the folder it names.
//   bench_images_lossless [--rounds N] [--keep]
#include "BenchUtil.h"
#include "VyBenchPages.h"
#include "VyBenchScans.h"

#include "VyImagesToPDFCreator.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int Pages = 20;
constexpr double Dpi = 300.0;

// The document of the images, saved to p_output: 0 when written.
int makeDocument(const QString &p_output, const QStringList &p_images)
{
    VyImagesToPDFOptions options;
    options.jpeg = false;
    VyImagesToPDFCreator creator(p_images, options);
    std::unique_ptr<VyPDFDocument> document(creator.create(nullptr));
    if (!document)
        return 1;
    document->prepareSave();
    const int result = document->saveAs(p_output, 0, nullptr, true, false, 4);
    document->finishSave();
    return result == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication application(argc, argv);
    VyPDFLibrary::instance()->initialize();
    const QStringList arguments = application.arguments();
    if (arguments.size() > 2 && arguments.at(1) == QLatin1String("--make")) {
        const int result = makeDocument(arguments.at(2), arguments.mid(3));
        VyPDFLibrary::instance()->shutdown();
        return result;
    }
    int rounds = 5;
    for (int i = 1; i + 1 < arguments.size(); ++i)
        if (arguments.at(i) == QLatin1String("--rounds"))
            rounds = std::max(1, arguments.at(i + 1).toInt());

    QTemporaryDir dir;
    if (arguments.contains(QLatin1String("--keep"))) {
        dir.setAutoRemove(false);
        std::printf("files in %s\n", qPrintable(dir.path()));
    }
    const QString pdf = dir.filePath(QStringLiteral("text.pdf"));
    if (!vyBenchWritePdf(pdf, Pages, VyBenchPageKind::Text))
        return 1;
    const QStringList images = vyBenchRenderScans(pdf, dir.path(), Dpi);
    VyPDFLibrary::instance()->shutdown();
    if (images.size() != Pages)
        return 1;
    qint64 pngBytes = 0;
    for (const QString &image : images)
        pngBytes += QFileInfo(image).size();

    const std::string ours = dir.filePath(QStringLiteral("ours.pdf")).toStdString();
    const std::string peer = dir.filePath(QStringLiteral("img2pdf.pdf")).toStdString();
    std::vector<std::string> oursArgs {bench::ownProgram(), "--make", ours};
    std::vector<std::string> peerArgs {"img2pdf", "-o", peer};
    for (const QString &image : images) {
        oursArgs.push_back(image.toStdString());
        peerArgs.push_back(image.toStdString());
    }
    std::vector<double> oursTimes, peerTimes;
    for (int round = 0; round < rounds; ++round) {
        const bool oursFirst = round % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            const bool runOurs = (side == 0) == oursFirst;
            const double t = bench::runProgram(runOurs ? oursArgs : peerArgs, true);
            if (t < 0) {
                std::fprintf(stderr, "%s could not be started\n", runOurs ? "the benchmark" : "img2pdf");
                return 1;
            }
            (runOurs ? oursTimes : peerTimes).push_back(t);
        }
    }
    const double oursSize = double(QFileInfo(QString::fromStdString(ours)).size());
    const double peerSize = double(QFileInfo(QString::fromStdString(peer)).size());
    const double oursTime = bench::median(oursTimes), peerTime = bench::median(peerTimes);
    std::printf("pages %d at %.0f dpi, grey PNGs %.2f MB, rounds %d\n", Pages, Dpi, pngBytes / 1e6, rounds);
    std::printf("ours:    %.3f s, %.2f MB\n", oursTime, oursSize / 1e6);
    std::printf("img2pdf: %.3f s, %.2f MB\n", peerTime, peerSize / 1e6);
    std::printf("ratio (ours / img2pdf): time %.2f, size %.2f\n", oursTime / peerTime, oursSize / peerSize);
    return 0;
}
