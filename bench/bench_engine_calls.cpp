// The fixed cost of an engine call and of the engine's start. Prints the
// process's memory before and after FPDF_InitLibrary (resident set, of it
// anonymous memory and pages of mapped files; heap in use by malloc), then the time of N calls of two small page-object
// functions on a page of filled rectangles: from a thread that holds no
// engine lock (each call takes it) and from one that holds it already (as
// the application's threads do, through VyPDFEngineLocker).
//
//   bench_engine_calls [--objects N] [--calls C] [--runs R]
#include "VyBenchContent.h"
#include "BenchUtil.h"
#include "fpdf_edit.h"
#include "fpdfview.h"
#include "vypdf_content.h"
#include "vypdf_engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A line of /proc/self/status in KiB (VmRSS, VmHWM).
long statusKiB(const char *key)
{
    std::FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, n) == 0 && line[n] == ':') {
            value = std::atol(line + n + 1);
            break;
        }
    }
    std::fclose(f);
    return value;
}

void printMemory(const char *when)
{
    const struct mallinfo2 m = mallinfo2();
    std::printf("%s: VmRSS %.1f MB (anonymous %.1f MB, files %.1f MB), VmHWM %.1f MB, heap in use %.2f MB\n", when,
                statusKiB("VmRSS") / 1024.0, statusKiB("RssAnon") / 1024.0, statusKiB("RssFile") / 1024.0,
                statusKiB("VmHWM") / 1024.0, (m.uordblks + m.hblkhd) / 1048576.0);
}

// Nanoseconds per call of f over calls calls, spread over the objects.
template<typename F>
double timeCalls(const std::vector<FPDF_PAGEOBJECT> &objects, int calls, F f)
{
    const auto t0 = bench::Clock::now();
    long sum = 0;
    size_t k = 0;
    for (int i = 0; i < calls; ++i) {
        sum += f(objects[k]);
        if (++k == objects.size())
            k = 0;
    }
    const auto t1 = bench::Clock::now();
    if (sum < 0)
        std::printf("?");
    return bench::seconds(t0, t1) * 1e9 / calls;
}

} // namespace

int main(int argc, char **argv)
{
    int objects = 100000, calls = 1000000, runs = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--objects") == 0)
            objects = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--calls") == 0)
            calls = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::atoi(argv[i + 1]);
    }
    printMemory("before the library");
    FPDF_InitLibrary();
    printMemory("after FPDF_InitLibrary");

    char path[] = "/tmp/vy-bench-calls-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return 1;
    close(fd);
    std::ofstream(path, std::ios::binary) << bench::rectanglesPdf(1, objects);
    FPDF_DOCUMENT doc = FPDF_LoadDocument(path, nullptr);
    FPDF_PAGE page = doc ? FPDF_LoadPage(doc, 0) : nullptr;
    unlink(path);
    if (!page)
        return 1;
    std::vector<FPDF_PAGEOBJECT> all;
    for (int k = 0, n = FPDFPage_CountObjects(page); k < n; ++k)
        all.push_back(FPDFPage_GetObject(page, k));
    printMemory("after parsing the page");

    const auto getType = [](FPDF_PAGEOBJECT o) { return long(FPDFPageObj_GetType(o)); };
    const auto setDirty = [](FPDF_PAGEOBJECT o) { return long(VyPDFPageObj_SetDirty(o)); };
    std::vector<double> freeType, freeDirty, heldType, heldDirty;
    for (int r = 0; r <= runs; ++r) { // run 0 warms up
        const double a = timeCalls(all, calls, getType);
        const double b = timeCalls(all, calls, setDirty);
        VyEngine_Lock();
        const double c = timeCalls(all, calls, getType);
        const double d = timeCalls(all, calls, setDirty);
        VyEngine_Unlock();
        if (r == 0)
            continue;
        freeType.push_back(a);
        freeDirty.push_back(b);
        heldType.push_back(c);
        heldDirty.push_back(d);
    }
    std::printf("%d calls, %d runs, ns per call (median):\n", calls, runs);
    std::printf("  FPDFPageObj_GetType    lock taken %.1f, lock held %.1f\n", bench::stats(freeType).median,
                bench::stats(heldType).median);
    std::printf("  VyPDFPageObj_SetDirty  lock taken %.1f, lock held %.1f\n", bench::stats(freeDirty).median,
                bench::stats(heldDirty).median);
    FPDF_ClosePage(page);
    FPDF_CloseDocument(doc);
    FPDF_DestroyLibrary();
    return 0;
}
