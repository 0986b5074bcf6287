// Page objects of a document whose pages all draw one large form XObject
// (a letterhead, a background): every page is loaded and the objects of
// its form read, in a child process of its own, either keeping every page
// open or closing each page before the next; or the text of every page is
// read (which reads the form's objects), each page closed before the
// next. With --other, a second build
// of this program (another engine) runs the same child side, alternating
// run by run; wall time and peak resident memory are reported with their
// medians. With --flate 1 the form's data is Flate-compressed.
//
//   bench_content_forms [--pages N] [--objects M] [--runs R] [--flate 1] [--other PATH]
//   bench_content_forms --engine in.pdf open|close|text    (the engine's side)
#include "BenchUtil.h"
#include "VyBenchContent.h"
#include "fpdf_edit.h"
#include "fpdf_text.h"
#include "fpdfview.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The engine's side: every page loaded and its forms' objects counted, or
// its text read.
int engineSide(const char *in, const char *mode)
{
    const bool keepOpen = std::strcmp(mode, "open") == 0, text = std::strcmp(mode, "text") == 0;
    FPDF_InitLibrary();
    const auto t0 = bench::Clock::now();
    FPDF_DOCUMENT doc = FPDF_LoadDocument(in, nullptr);
    if (!doc)
        return 1;
    const int count = FPDF_GetPageCount(doc);
    std::vector<FPDF_PAGE> open;
    long objects = 0;
    for (int i = 0; i < count; ++i) {
        FPDF_PAGE page = FPDF_LoadPage(doc, i);
        if (!page)
            return 1;
        if (text) {
            FPDF_TEXTPAGE t = FPDFText_LoadPage(page);
            objects += t ? FPDFText_CountChars(t) : 0;
            FPDFText_ClosePage(t);
        } else {
            const int n = FPDFPage_CountObjects(page);
            for (int k = 0; k < n; ++k) {
                FPDF_PAGEOBJECT o = FPDFPage_GetObject(page, k);
                objects += FPDFPageObj_GetType(o) == FPDF_PAGEOBJ_FORM ? FPDFFormObj_CountObjects(o) : 1;
            }
        }
        if (keepOpen)
            open.push_back(page);
        else
            FPDF_ClosePage(page);
    }
    const auto t1 = bench::Clock::now();
    std::printf("  %d pages, %ld %s, loaded in %.3f s\n", count, objects, text ? "characters" : "objects",
                bench::seconds(t0, t1));
    for (FPDF_PAGE page : open)
        FPDF_ClosePage(page);
    FPDF_CloseDocument(doc);
    FPDF_DestroyLibrary();
    return 0;
}

void report(const char *name, const std::vector<double> &times, const std::vector<double> &mem)
{
    std::printf("  %-8s median %.3f s, peak memory %.1f MB\n", name, bench::median(times), bench::median(mem));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--engine") == 0)
        return engineSide(argv[2], argv[3]);
    int pages = 200, objects = 5000, runs = 5;
    bool flate = false;
    std::string other;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--pages") == 0)
            pages = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--objects") == 0)
            objects = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--flate") == 0)
            flate = std::atoi(argv[i + 1]) != 0;
        else if (std::strcmp(argv[i], "--other") == 0)
            other = argv[i + 1];
    }
    char dirTemplate[] = "/tmp/vy-bench-forms-XXXXXX";
    const char *dir = mkdtemp(dirTemplate);
    if (!dir)
        return 1;
    const std::string in = std::string(dir) + "/in.pdf";
    std::ofstream(in, std::ios::binary) << bench::formPagesPdf(pages, objects, flate);
    const std::string self = bench::ownProgram();
    if (self.empty())
        return 1;
    std::printf("%d pages drawing one form of %d objects%s\n", pages, objects, flate ? ", Flate-compressed" : "");
    for (const char *mode : {"open", "close", "text"}) {
        std::printf("%s:\n", std::strcmp(mode, "open") == 0    ? "objects, pages kept open"
                             : std::strcmp(mode, "close") == 0 ? "objects, pages closed one by one"
                                                               : "text, pages closed one by one");
        std::vector<double> times[2], mem[2];
        for (int r = 0; r <= runs; ++r) { // run 0 warms up
            for (int side = 0; side < (other.empty() ? 1 : 2); ++side) {
                long kib = 0;
                const double t = bench::runProgram({side ? other : self, "--engine", in, mode}, true, &kib);
                if (r == 0)
                    continue;
                times[side].push_back(t);
                mem[side].push_back(kib / 1024.0);
            }
        }
        report("this", times[0], mem[0]);
        if (!other.empty()) {
            report("other", times[1], mem[1]);
            std::printf("  other / this: time %.2f\n", bench::median(times[1]) / bench::median(times[0]));
        }
    }
    unlink(in.c_str());
    rmdir(dir);
    return 0;
}
