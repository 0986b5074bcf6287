// Renders every page of the given PDFs at a resolution (150 dpi by
// default) into BGRA bitmaps through the engine API and reports pages per
// second and peak memory. Unless --no-reference is given, the same files
// are then drawn by "mutool draw -r <dpi> -o /dev/null" in a child
// process, and the ratio of the two throughputs is printed.
//
//   bench_render [--dpi N] [--no-reference] [--first-page] file.pdf...
//
// --first-page only opens each file and renders its first page, reporting
// the time from opening to the rendered page (for large documents).
#include "BenchUtil.h"
#include "fpdfview.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using bench::Clock;
using bench::seconds;

long peakKiB(int who)
{
    rusage ru {};
    getrusage(who, &ru);
    return ru.ru_maxrss;
}

// Renders one page at dpi; false when it could not be loaded.
bool renderPage(FPDF_DOCUMENT doc, int index, double dpi)
{
    FPDF_PAGE page = FPDF_LoadPage(doc, index);
    if (!page)
        return false;
    const bool drawn = bench::renderAt(page, dpi);
    FPDF_ClosePage(page);
    return drawn;
}

} // namespace

int main(int argc, char **argv)
{
    double dpi = 150;
    bool reference = true;
    bool firstPage = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--dpi") && i + 1 < argc)
            dpi = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--no-reference"))
            reference = false;
        else if (!std::strcmp(argv[i], "--first-page"))
            firstPage = true;
        else
            files.push_back(argv[i]);
    }
    if (files.empty() || dpi <= 0) {
        std::fprintf(stderr, "usage: %s [--dpi N] [--no-reference] [--first-page] file.pdf...\n", argv[0]);
        return 2;
    }

    FPDF_InitLibrary();
    if (firstPage) {
        for (const std::string &f : files) {
            const auto t0 = Clock::now();
            FPDF_DOCUMENT doc = FPDF_LoadDocument(f.c_str(), nullptr);
            if (!doc) {
                std::fprintf(stderr, "%s: cannot open (error %lu)\n", f.c_str(), FPDF_GetLastError());
                continue;
            }
            const int pages = FPDF_GetPageCount(doc);
            const bool ok = renderPage(doc, 0, dpi);
            const auto t1 = Clock::now();
            std::printf("%s: %d pages, open to first page rendered %.3f s%s\n", f.c_str(), pages, seconds(t0, t1),
                        ok ? "" : " (first page failed)");
            FPDF_CloseDocument(doc);
        }
        std::printf("engine peak memory: %.1f MB\n", peakKiB(RUSAGE_SELF) / 1024.0);
        FPDF_DestroyLibrary();
        return 0;
    }

    long pages = 0, failed = 0;
    const auto t0 = Clock::now();
    for (const std::string &f : files) {
        FPDF_DOCUMENT doc = FPDF_LoadDocument(f.c_str(), nullptr);
        if (!doc) {
            std::fprintf(stderr, "%s: cannot open (error %lu)\n", f.c_str(), FPDF_GetLastError());
            continue;
        }
        const int n = FPDF_GetPageCount(doc);
        for (int i = 0; i < n; ++i) {
            if (renderPage(doc, i, dpi))
                ++pages;
            else
                ++failed;
        }
        FPDF_CloseDocument(doc);
    }
    const double engineSeconds = seconds(t0, Clock::now());
    FPDF_DestroyLibrary();
    const double engineRate = pages / std::max(engineSeconds, 1e-9);
    std::printf("engine: %ld pages (%ld failed) in %.2f s = %.1f pages/s, peak memory %.1f MB\n", pages, failed,
                engineSeconds, engineRate, peakKiB(RUSAGE_SELF) / 1024.0);
    if (!reference)
        return 0;
    const double refSeconds = bench::runMutoolDraw(files, dpi, "/dev/null");
    if (refSeconds < 0) {
        std::printf("mutool: could not be started\n");
        return 0;
    }
    const double refRate = pages / std::max(refSeconds, 1e-9);
    std::printf("mutool draw -o /dev/null: %.2f s = %.1f pages/s, peak memory %.1f MB\n", refSeconds, refRate,
                peakKiB(RUSAGE_CHILDREN) / 1024.0);
    std::printf("throughput ratio engine/mutool: %.2f\n", engineRate / refRate);

    // mutool takes a slower path when told to write nowhere; writing PNM
    // files into a private temporary folder is its faster path, shown for
    // comparison.
    char dir[] = "/tmp/bench_render-XXXXXX";
    if (mkdtemp(dir)) {
        const double pnmSeconds = bench::runMutoolDraw(files, dpi, std::string(dir) + "/page-%d.pnm");
        std::filesystem::remove_all(dir);
        if (pnmSeconds > 0) {
            const double pnmRate = pages / pnmSeconds;
            std::printf("mutool draw -o page-%%d.pnm: %.2f s = %.1f pages/s; ratio engine/mutool: %.2f\n", pnmSeconds,
                        pnmRate, engineRate / pnmRate);
        }
    }
    return 0;
}
