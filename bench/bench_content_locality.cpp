// Content locality benchmark: a page of 20 content streams holding 100,000
// objects. Changing one object and regenerating must rewrite only that
// object's stream and take a small part of the time of regenerating every
// object of the page.
//
//   bench_content_locality [streams] [objects]
#include "VyBenchContent.h"
#include "fpdf_edit.h"
#include "fpdfview.h"

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// CPU time of the process: steadier than wall time on a busy machine.
double cpuNow()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

std::string stream(FPDF_PAGE page, int i)
{
    long n = VyPDFPage_GetContentStreamData(page, i, nullptr, 0);
    std::string s(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0)
        VyPDFPage_GetContentStreamData(page, i, &s[0], (unsigned long)n);
    return s;
}

// Parses the page, then times a regeneration after marking either every
// object or only one object in the middle of the page changed.
double timeRegeneration(const std::string &pdf, bool all, int streams, int *rewritten)
{
    FPDF_DOCUMENT doc = FPDF_LoadMemDocument64(pdf.data(), pdf.size(), nullptr);
    FPDF_PAGE page = FPDF_LoadPage(doc, 0);
    int n = FPDFPage_CountObjects(page);
    std::vector<std::string> before;
    for (int i = 0; i < streams; ++i)
        before.push_back(stream(page, i));
    double t0 = cpuNow();
    if (all) {
        for (int k = 0; k < n; ++k)
            VyPDFPageObj_SetDirty(FPDFPage_GetObject(page, k));
    } else {
        FPDFPageObj_SetFillColor(FPDFPage_GetObject(page, n / 2 + 7), 255, 0, 0, 255);
    }
    FPDFPage_GenerateContent(page, 1);
    double t = cpuNow() - t0;
    *rewritten = 0;
    for (int i = 0; i < streams; ++i)
        if (stream(page, i) != before[size_t(i)])
            ++*rewritten;
    FPDF_ClosePage(page);
    FPDF_CloseDocument(doc);
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    int streams = argc > 1 ? std::atoi(argv[1]) : 20;
    int objects = argc > 2 ? std::atoi(argv[2]) : 100000;
    FPDF_InitLibrary();
    std::string pdf = bench::rectanglesPdf(streams, objects);
    int rewrittenAll = 0, rewrittenOne = 0;
    double full = 1e9, one = 1e9;
    for (int i = 0; i < 3; ++i) { // best of three each
        full = std::min(full, timeRegeneration(pdf, true, streams, &rewrittenAll));
        one = std::min(one, timeRegeneration(pdf, false, streams, &rewrittenOne));
    }
    FPDF_DestroyLibrary();
    std::printf("streams: %d, objects: %d\n", streams, objects);
    std::printf("CPU time, best of three runs each\n");
    std::printf("regenerate every object: %.4f s (%d streams rewritten)\n", full, rewrittenAll);
    std::printf("regenerate one object:   %.4f s (%d stream rewritten)\n", one, rewrittenOne);
    std::printf("ratio: %.2f %%\n", 100.0 * one / full);
    return rewrittenOne == 1 && one < 0.05 * full ? 0 : 2;
}
