// Renders every page of the given PDFs at a resolution (150 dpi by
// default) into BGRA bitmaps through the engine API and reports pages per
// second and peak memory. Unless --no-reference is given, each run of the
// engine alternates with a run of "mutool draw -q -c rgba -r <dpi>" over the
// same files in a child process (rendering only: no output file), --runs
// times (default 3); it prints every pair and the medians. Pin the whole
// program to one processor with taskset to compare one thread with one.
//
//   bench_render [--dpi N] [--runs R] [--no-reference] [--first-page] file.pdf...
//
// --first-page only opens each file and renders its first page, reporting
// the time from opening to the rendered page (for large documents).
#include "fpdfview.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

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
    const double scale = dpi / 72.0;
    const int w = std::max(1, int(std::lround(FPDF_GetPageWidthF(page) * scale)));
    const int h = std::max(1, int(std::lround(FPDF_GetPageHeightF(page) * scale)));
    FPDF_BITMAP bmp = FPDFBitmap_CreateEx(w, h, FPDFBitmap_BGRA, nullptr, 0);
    if (bmp) {
        FPDFBitmap_FillRect(bmp, 0, 0, w, h, 0xFFFFFFFF);
        FPDF_RenderPageBitmap(bmp, page, 0, 0, w, h, 0, FPDF_ANNOT);
        FPDFBitmap_Destroy(bmp);
    }
    FPDF_ClosePage(page);
    return bmp != nullptr;
}

// Runs mutool draw over all files in one child process, rendering into
// RGBA pixmaps without writing them; wall seconds or a negative number when
// it could not run.
double runReference(const std::vector<std::string> &files, double dpi)
{
    std::vector<std::string> args = {"mutool", "draw", "-q", "-c", "rgba", "-r", std::to_string(int(dpi))};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "mutool", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const auto t1 = Clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "mutool exited with status %d\n", status);
    return seconds(t0, t1);
}

// One pass of the engine over all files: pages rendered, failures, seconds.
struct Pass
{
    long pages = 0;
    long failed = 0;
    double seconds = 0;
};

Pass runEngine(const std::vector<std::string> &files, double dpi)
{
    Pass pass;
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
                ++pass.pages;
            else
                ++pass.failed;
        }
        FPDF_CloseDocument(doc);
    }
    pass.seconds = seconds(t0, Clock::now());
    return pass;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    double dpi = 150;
    int runs = 3;
    bool reference = true;
    bool firstPage = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--dpi") && i + 1 < argc)
            dpi = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--no-reference"))
            reference = false;
        else if (!std::strcmp(argv[i], "--first-page"))
            firstPage = true;
        else
            files.push_back(argv[i]);
    }
    if (files.empty() || dpi <= 0 || runs < 1) {
        std::fprintf(stderr, "usage: %s [--dpi N] [--runs R] [--no-reference] [--first-page] file.pdf...\n", argv[0]);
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

    std::vector<double> ours, theirs, ratios;
    Pass pass;
    for (int r = 0; r < runs; ++r) {
        pass = runEngine(files, dpi);
        const double rate = pass.pages / std::max(pass.seconds, 1e-9);
        ours.push_back(rate);
        std::printf("run %d: engine %ld pages (%ld failed) in %.2f s = %.1f pages/s", r + 1, pass.pages, pass.failed,
                    pass.seconds, rate);
        if (reference) {
            const double refSeconds = runReference(files, dpi);
            if (refSeconds < 0) {
                std::printf("\nmutool: could not be started\n");
                reference = false;
                continue;
            }
            const double refRate = pass.pages / std::max(refSeconds, 1e-9);
            theirs.push_back(refRate);
            ratios.push_back(rate / refRate);
            std::printf("; mutool draw -c rgba %.2f s = %.1f pages/s; ratio %.2f", refSeconds, refRate, rate / refRate);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    FPDF_DestroyLibrary();
    std::printf("median: engine %.1f pages/s, peak memory %.1f MB", median(ours), peakKiB(RUSAGE_SELF) / 1024.0);
    if (!ratios.empty())
        std::printf("; mutool %.1f pages/s, peak memory %.1f MB; ratio engine/mutool %.2f", median(theirs),
                    peakKiB(RUSAGE_CHILDREN) / 1024.0, median(ratios));
    std::printf("\n");
    return 0;
}
