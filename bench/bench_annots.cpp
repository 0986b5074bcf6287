// Annotation appearance benchmark: a page of 2,000 annotations that come
// without appearances (50-point ink strokes, the four text markups, lines
// with arrows, polygons, polylines and notes), drawn at 150 dpi through
// the engine with FPDF_ANNOT. Against "mutool draw -r 150 -c rgba" (which
// makes its own appearances and renders without writing an image), both as
// whole processes, alternating run by run: this program's "--engine" side
// opens the file, generates every appearance and draws the page once. In
// this process alone: the first drawing (open and generate included) and a
// later drawing of the same page, whose appearances are already made (no
// peer figure: a mutool process has nothing made before). With --text
// every annotation is a free text comment in Polish and Greek, letters
// Helvetica's encoding lacks, shown in the fallback face.
//
//   bench_annots [--count N] [--dpi N] [--runs N] [--text] [--keep file.pdf]
//   bench_annots --engine file.pdf dpi          (the engine's side)
#include "BenchUtil.h"
#include "../tests/common/VyTestPdfWriter.h"

#include "fpdfview.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;
using bench::seconds;

QByteArray num(double v)
{
    return QByteArray::number(v, 'f', 2);
}

// The entries of the i-th annotation: eight kinds in turn over a grid on a
// Letter page, or free text beyond Helvetica's encoding.
QByteArray annotation(int i, bool text)
{
    const double x = 20 + (i % 20) * 28.5, y = 30 + ((i / 20) % 50) * 14.6;
    const QByteArray rect = "/Rect [" + num(x) + ' ' + num(y) + ' ' + num(x + 26) + ' ' + num(y + 13) + "]";
    if (text) // "Łódź Ωμέγα"
        return "/Subtype /FreeText " + rect
               + " /DA (/Helv 4 Tf 0 g) /Contents <FEFF014100F30064017A002003A903BC03AD03B303B1>";
    const QByteArray quad = "/QuadPoints [" + num(x) + ' ' + num(y + 10) + ' ' + num(x + 26) + ' ' + num(y + 10) + ' '
                            + num(x) + ' ' + num(y) + ' ' + num(x + 26) + ' ' + num(y) + "]";
    switch (i % 8) {
    case 0: {
        QByteArray points;
        for (int p = 0; p < 50; ++p)
            points += num(x + p * 0.5) + ' ' + num(y + 6 + 5 * std::sin(p * 0.4)) + ' ';
        return "/Subtype /Ink " + rect + " /C [0 0 1] /BS << /W 1 >> /InkList [[" + points + "]]";
    }
    case 1:
        return "/Subtype /Highlight " + rect + ' ' + quad;
    case 2:
        return "/Subtype /Underline /C [0 0.6 0] " + rect + ' ' + quad;
    case 3:
        return "/Subtype /Squiggly /C [1 0 0] " + rect + ' ' + quad;
    case 4:
        return "/Subtype /StrikeOut " + rect + ' ' + quad;
    case 5:
        return "/Subtype /Line " + rect + " /C [1 0 0] /IC [1 0.5 0] /L [" + num(x + 3) + ' ' + num(y + 3) + ' '
               + num(x + 23) + ' ' + num(y + 10) + "] /LE [/OpenArrow /ClosedArrow]";
    case 6:
        return "/Subtype /Polygon " + rect + " /IC [0.8 0.8 1] /Vertices [" + num(x + 2) + ' ' + num(y + 2) + ' '
               + num(x + 24) + ' ' + num(y + 3) + ' ' + num(x + 13) + ' ' + num(y + 12) + "]";
    default:
        return "/Subtype /PolyLine " + rect + " /C [0 0.5 0.5] /Vertices [" + num(x + 2) + ' ' + num(y + 2) + ' '
               + num(x + 9) + ' ' + num(y + 11) + ' ' + num(x + 16) + ' ' + num(y + 2) + ' ' + num(x + 24) + ' '
               + num(y + 11) + "] /LE [/Circle /Square]";
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The engine's side as a process of its own: open, generate, draw once.
int engineSide(const char *file, int dpi)
{
    FPDF_InitLibrary();
    FPDF_DOCUMENT doc = FPDF_LoadDocument(file, nullptr);
    FPDF_PAGE p = doc ? FPDF_LoadPage(doc, 0) : nullptr;
    const bool drawn = p && bench::renderAt(p, dpi);
    if (p)
        FPDF_ClosePage(p);
    if (doc)
        FPDF_CloseDocument(doc);
    FPDF_DestroyLibrary();
    return drawn ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && !std::strcmp(argv[1], "--engine"))
        return engineSide(argv[2], std::atoi(argv[3]));
    int count = 2000, dpi = 150, runs = 5;
    std::string keep;
    bool text = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--count") && i + 1 < argc)
            count = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--dpi") && i + 1 < argc)
            dpi = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
            keep = argv[++i];
        else if (!std::strcmp(argv[i], "--text"))
            text = true;
        else {
            std::fprintf(stderr, "usage: bench_annots [--count N] [--dpi N] [--runs N] [--text] [--keep file.pdf]\n");
            return 2;
        }
    }

    VyTestPdfWriter pdf;
    const int page = pdf.addPage("/MediaBox [0 0 612 792]");
    for (int i = 0; i < count; ++i)
        pdf.addAnnotation(page, annotation(i, text));
    std::string file = keep;
    if (file.empty()) {
        char path[] = "/tmp/bench_annots-XXXXXX.pdf";
        const int fd = mkstemps(path, 4);
        if (fd < 0)
            return 1;
        close(fd);
        file = path;
    }
    if (!pdf.write(QString::fromStdString(file)))
        return 1;

    FPDF_InitLibrary();
    std::vector<double> firsts, laters;
    for (int run = 0; run < runs; ++run) {
        // Every run opens the file afresh, so the first drawing generates
        // all appearances again.
        const auto start = Clock::now();
        FPDF_DOCUMENT doc = FPDF_LoadDocument(file.c_str(), nullptr);
        FPDF_PAGE p = doc ? FPDF_LoadPage(doc, 0) : nullptr;
        if (!p || !bench::renderAt(p, dpi)) {
            std::fprintf(stderr, "cannot render %s\n", file.c_str());
            return 1;
        }
        const auto first = Clock::now();
        bench::renderAt(p, dpi);
        const auto later = Clock::now();
        firsts.push_back(seconds(start, first));
        laters.push_back(seconds(first, later));
        FPDF_ClosePage(p);
        FPDF_CloseDocument(doc);
    }
    FPDF_DestroyLibrary();

    // Whole processes, alternating; run 0 warms the file cache up.
    const std::string self = bench::ownProgram();
    std::vector<double> engineRuns, mutool, ratios;
    for (int run = 0; run <= runs && !self.empty(); ++run) {
        const double a = bench::runProgram({self, "--engine", file, std::to_string(dpi)});
        const double b = bench::runMutoolRender({file}, dpi);
        if (run == 0 || a < 0 || b < 0)
            continue;
        engineRuns.push_back(a);
        mutool.push_back(b);
        ratios.push_back(b / a);
    }
    std::printf("%d annotations without appearances, %d dpi, median of %d runs\n", count, dpi, runs);
    std::printf("in this process: first drawing (open + generate + draw) %.1f ms, later drawing %.1f ms\n",
                median(firsts) * 1000, median(laters) * 1000);
    if (!mutool.empty()) {
        std::printf("whole processes: engine (open + generate + draw) %.1f ms, mutool draw -r %d -c rgba %.1f ms\n",
                    median(engineRuns) * 1000, dpi, median(mutool) * 1000);
        std::printf("speed against mutool: %.2f (median of the pairs)\n", median(ratios));
    } else {
        std::printf("mutool draw could not run\n");
    }
    if (keep.empty())
        std::remove(file.c_str());
    return 0;
}
