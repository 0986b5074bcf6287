// Renders every page of the given PDFs at a resolution (150 dpi by
// default) into BGRA bitmaps through the engine API and reports pages per
// second and peak memory. Unless --no-reference is given, each run of the
// engine alternates with a run of "mutool draw -q -c rgba -r <dpi>" over the
// same files in a child process (rendering only: no output file), --runs
// times (default 3); it prints every pair and the medians. Pin the whole
// program to one processor with taskset to compare one thread with one.
// --threads T draws the pages on T threads (each page recorded under the
// engine lock, drawn without it), against T mutool processes at once over
// the files split by size ("mutool draw -T" threads only one page's bands
// and is slower than one mutool thread); mutool's peak memory, from GNU
// time, is given as its largest process's and as the processes' peaks
// added up (they run at once: the like for like of this one process);
// --bands B draws each page in B bands on B threads.
//
//   bench_render [--dpi N] [--runs R] [--threads T] [--bands B] [--no-reference] [--first-page] [--schedule]
//                file.pdf...
//
// --first-page only opens each file and renders its first page, reporting
// the time from opening to the rendered page (for large documents).
// --schedule records and draws each page apart (also on one thread), times
// every file's opening and every page, and prints the slowest files and
// pages, the longest chain of one document's recordings and the wall time
// 2 to 16 workers could reach with those times (after the last run).
#include "BenchUtil.h"
#include "fpdfview.h"
#include "vypdf_engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <sys/resource.h>
#include <mutex>
#include <thread>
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

// Draws a recorded page at dpi into a white premultiplied bitmap in bands
// horizontal bands, each on its own thread (bands 1: this thread).
void drawList(VYPDF_DISPLAYLIST list, int w, int h, int bands)
{
    std::vector<unsigned char> pixels(size_t(w) * h * 4, 0xFF);
    auto band = [&](int b) {
        const int y0 = h * b / bands, y1 = h * (b + 1) / bands;
        FPDF_BITMAP bmp =
                FPDFBitmap_CreateEx(w, y1 - y0, FPDFBitmap_BGRA_Premul, pixels.data() + size_t(y0) * w * 4, w * 4);
        VyPDFDisplayList_Render(list, bmp, 0, -y0, w, h, 0, 0, nullptr);
        FPDFBitmap_Destroy(bmp);
    };
    if (bands <= 1) {
        band(0);
        return;
    }
    std::vector<std::thread> threads;
    for (int b = 0; b < bands; ++b)
        threads.emplace_back(band, b);
    for (std::thread &t : threads)
        t.join();
}

// Records page index of doc (its size at dpi in w, h); null when it cannot
// be loaded. Each call holds only the document's own lock: threads record
// pages of different documents at once.
VYPDF_DISPLAYLIST recordPage(FPDF_DOCUMENT doc, int index, double dpi, int &w, int &h)
{
    VYPDF_DISPLAYLIST list = nullptr;
    if (FPDF_PAGE page = FPDF_LoadPage(doc, index)) {
        w = std::max(1, int(std::lround(FPDF_GetPageWidthF(page) * dpi / 72.0)));
        h = std::max(1, int(std::lround(FPDF_GetPageHeightF(page) * dpi / 72.0)));
        list = VyPDFPage_RecordDisplayList(page, FPDF_ANNOT);
        FPDF_ClosePage(page);
    }
    return list;
}

// Times of one page in a threaded pass: its document (index into the
// opened files), loading with recording, and drawing.
struct PageTime
{
    size_t doc = 0;
    double record = 0, draw = 0;
};

// One pass of the engine over all files: pages rendered, failures, seconds.
struct Pass
{
    long pages = 0;
    long failed = 0;
    double seconds = 0;
    // Of seconds, the time the threaded passes take to open the files
    // (on all workers) before sharing out their pages.
    double openSeconds = 0;
    // With schedule: each file's opening time and each page's times.
    std::vector<double> opens;
    std::vector<std::string> opened;
    std::vector<PageTime> pageTimes;
    // With schedule: when each worker found no page left (seconds from the
    // pass's start).
    std::vector<double> workerEnds;
};

// Ends of a simulated run of the measured pages on threads workers, each
// taking the next page when free (after opening its share of the files),
// recording only while the page's document is free (one recording per
// document at a time) and drawing at once.
double simulate(const Pass &pass, int threads)
{
    const double opens = std::accumulate(pass.opens.begin(), pass.opens.end(), 0.0);
    std::vector<double> workerFree(size_t(threads), opens / threads), docFree(pass.opened.size(), 0);
    for (const PageTime &p : pass.pageTimes) {
        auto w = std::min_element(workerFree.begin(), workerFree.end());
        const double recorded = std::max(*w, docFree[p.doc]) + p.record;
        docFree[p.doc] = recorded;
        *w = recorded + p.draw;
    }
    return *std::max_element(workerFree.begin(), workerFree.end());
}

// Prints where a pass's time went: opening, the slowest files and pages,
// the longest chain of one document's recordings, and the best wall time
// T workers could reach with these page times and this order.
void printSchedule(const Pass &pass)
{
    struct FileTime
    {
        double open = 0, record = 0, draw = 0;
        int pages = 0;
    };
    std::vector<FileTime> per(pass.opened.size());
    double opens = 0;
    for (size_t d = 0; d < per.size(); ++d) {
        per[d].open = pass.opens[d];
        opens += pass.opens[d];
    }
    double work = opens;
    for (const PageTime &p : pass.pageTimes) {
        per[p.doc].record += p.record;
        per[p.doc].draw += p.draw;
        per[p.doc].pages++;
        work += p.record + p.draw;
    }
    std::vector<size_t> order(per.size());
    for (size_t d = 0; d < order.size(); ++d)
        order[d] = d;
    auto total = [&](size_t d) { return per[d].open + per[d].record + per[d].draw; };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return total(a) > total(b); });
    std::printf("opening %zu files %.3f s (one after another %.3f s); all work %.3f s\n", per.size(), pass.openSeconds,
                opens, work);
    std::printf("slowest files (open + record + draw, pages):\n");
    for (size_t k = 0; k < std::min<size_t>(10, order.size()); ++k) {
        const FileTime &f = per[order[k]];
        std::printf("  %.3f s = %.3f + %.3f + %.3f, %d pages  %s\n", total(order[k]), f.open, f.record, f.draw, f.pages,
                    pass.opened[order[k]].c_str());
    }
    std::vector<size_t> pageOrder(pass.pageTimes.size());
    for (size_t i = 0; i < pageOrder.size(); ++i)
        pageOrder[i] = i;
    auto pageTotal = [&](size_t i) { return pass.pageTimes[i].record + pass.pageTimes[i].draw; };
    std::sort(pageOrder.begin(), pageOrder.end(), [&](size_t a, size_t b) { return pageTotal(a) > pageTotal(b); });
    std::printf("slowest pages (record + draw):\n");
    for (size_t k = 0; k < std::min<size_t>(10, pageOrder.size()); ++k) {
        const PageTime &p = pass.pageTimes[pageOrder[k]];
        std::printf("  %.3f s = %.3f + %.3f  %s\n", pageTotal(pageOrder[k]), p.record, p.draw,
                    pass.opened[p.doc].c_str());
    }
    double chain = 0;
    for (const FileTime &f : per)
        chain = std::max(chain, f.record);
    std::printf("longest chain of one document's recordings %.3f s\n", chain);
    if (!pass.workerEnds.empty()) {
        std::vector<double> ends = pass.workerEnds;
        std::sort(ends.begin(), ends.end());
        std::printf("workers done at");
        for (double e : ends)
            std::printf(" %.3f", e);
        std::printf(" s; all pages drawn and documents closed at %.3f s\n", pass.seconds);
    }
    for (int t : {2, 4, 8, 16}) {
        const double best = std::max(opens / t + std::max(chain, (work - opens) / t), 1e-9);
        const double sim = simulate(pass, t);
        std::printf("%2d workers: at best %.3f s (%.2f times), in this order %.3f s (%.2f times)\n", t, best,
                    work / best, sim, work / sim);
    }
}

// threads 1 and bands 1: FPDF_RenderPageBitmap page by page, as a
// single-threaded program would. Otherwise every page's drawing is recorded
// under the engine lock and drawn without it: by threads workers taking the
// pages of all files in turn (the workers open all files first, so that
// they are not bounded by the pages of one file, and close each file after
// its last page), or each page in bands bands on as many threads.
Pass runEngine(const std::vector<std::string> &files, double dpi, int threads, int bands, bool schedule)
{
    Pass pass;
    const auto t0 = Clock::now();
    if (threads <= 1 && bands <= 1 && !schedule) {
        for (const std::string &f : files) {
            FPDF_DOCUMENT doc = FPDF_LoadDocument(f.c_str(), nullptr);
            if (!doc) {
                std::fprintf(stderr, "%s: cannot open (error %lu)\n", f.c_str(), FPDF_GetLastError());
                continue;
            }
            const int n = FPDF_GetPageCount(doc);
            for (int i = 0; i < n; ++i)
                (renderPage(doc, i, dpi) ? pass.pages : pass.failed)++;
            FPDF_CloseDocument(doc);
        }
        pass.seconds = seconds(t0, Clock::now());
        return pass;
    }
    // The workers open the files first, in turn and at once; the last one
    // to run out of files lists the pages. The pages are handed out
    // document by document in turn (the first page of each, then the
    // second...): the pages of one document are recorded one after the
    // other, so neighbouring pages of one document would keep the workers
    // waiting for each other. The worker that finishes a document's last
    // page closes it, while the others go on.
    struct File
    {
        FPDF_DOCUMENT doc = nullptr;
        int count = 0;
        double open = 0;
    };
    std::vector<File> opening(files.size());
    std::vector<FPDF_DOCUMENT> docs;
    std::vector<int> counts;
    std::vector<std::pair<FPDF_DOCUMENT, int>> pages;
    std::vector<size_t> pageDoc;
    std::unique_ptr<std::atomic<int>[]> pagesLeft;
    auto listPages = [&] {
        for (size_t f = 0; f < files.size(); ++f) {
            if (!opening[f].doc)
                continue;
            docs.push_back(opening[f].doc);
            counts.push_back(opening[f].count);
            if (schedule) {
                pass.opens.push_back(opening[f].open);
                pass.opened.push_back(files[f]);
            }
        }
        pass.openSeconds = seconds(t0, Clock::now());
        const int most = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
        for (int i = 0; i < most; ++i) {
            for (size_t d = 0; d < docs.size(); ++d) {
                if (i < counts[d]) {
                    pages.emplace_back(docs[d], i);
                    pageDoc.push_back(d);
                }
            }
        }
        pagesLeft.reset(new std::atomic<int>[docs.size()]);
        for (size_t d = 0; d < docs.size(); ++d) {
            pagesLeft[d] = counts[d];
            if (counts[d] <= 0)
                FPDF_CloseDocument(docs[d]);
        }
        if (schedule)
            pass.pageTimes.resize(pages.size());
    };
    std::atomic<size_t> nextFile {0}, next {0};
    std::atomic<long> good {0}, bad {0};
    std::mutex mutex;
    std::condition_variable listed;
    int outOfFiles = 0;
    bool pagesListed = false;
    auto worker = [&] {
        for (size_t f = nextFile++; f < files.size(); f = nextFile++) {
            const auto o0 = Clock::now();
            FPDF_DOCUMENT doc = FPDF_LoadDocument(files[f].c_str(), nullptr);
            if (!doc) {
                std::fprintf(stderr, "%s: cannot open (error %lu)\n", files[f].c_str(), FPDF_GetLastError());
                continue;
            }
            opening[f] = {doc, FPDF_GetPageCount(doc), seconds(o0, Clock::now())};
        }
        {
            std::unique_lock<std::mutex> g(mutex);
            if (++outOfFiles == threads) {
                listPages();
                pagesListed = true;
                listed.notify_all();
            } else {
                listed.wait(g, [&] { return pagesListed; });
            }
        }
        for (size_t i = next++; i < pages.size(); i = next++) {
            int w = 0, h = 0;
            const auto r0 = Clock::now();
            VYPDF_DISPLAYLIST list = recordPage(pages[i].first, pages[i].second, dpi, w, h);
            const auto r1 = Clock::now();
            if (list) {
                drawList(list, w, h, bands);
                VyPDFDisplayList_Release(list);
            }
            (list ? good : bad)++;
            if (schedule)
                pass.pageTimes[i] = {pageDoc[i], seconds(r0, r1), list ? seconds(r1, Clock::now()) : 0};
            if (--pagesLeft[pageDoc[i]] == 0)
                FPDF_CloseDocument(pages[i].first);
        }
        if (schedule) {
            std::lock_guard<std::mutex> g(mutex);
            pass.workerEnds.push_back(seconds(t0, Clock::now()));
        }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(worker);
    worker();
    for (std::thread &t : workers)
        t.join();
    pass.pages = good;
    pass.failed = bad;
    pass.seconds = seconds(t0, Clock::now());
    return pass;
}

} // namespace

int main(int argc, char **argv)
{
    double dpi = 150;
    int runs = 3;
    int threads = 1;
    int bands = 1;
    bool reference = true;
    bool firstPage = false;
    bool schedule = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--dpi") && i + 1 < argc)
            dpi = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc)
            threads = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--bands") && i + 1 < argc)
            bands = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--no-reference"))
            reference = false;
        else if (!std::strcmp(argv[i], "--first-page"))
            firstPage = true;
        else if (!std::strcmp(argv[i], "--schedule"))
            schedule = true;
        else
            files.push_back(argv[i]);
    }
    if (files.empty() || dpi <= 0 || runs < 1 || threads < 1 || bands < 1) {
        std::fprintf(
                stderr,
                "usage: %s [--dpi N] [--runs R] [--threads T] [--bands B] [--no-reference] [--first-page] [--schedule] "
                "file.pdf...\n",
                argv[0]);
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
    long mutoolPeakKiB = 0, mutoolSumKiB = 0;
    Pass pass;
    for (int r = 0; r < runs; ++r) {
        pass = runEngine(files, dpi, threads, bands, schedule);
        const double rate = pass.pages / std::max(pass.seconds, 1e-9);
        ours.push_back(rate);
        std::printf("run %d: engine %ld pages (%ld failed) in %.2f s = %.1f pages/s", r + 1, pass.pages, pass.failed,
                    pass.seconds, rate);
        if (pass.openSeconds > 0)
            std::printf(" (opening the files %.2f s)", pass.openSeconds);
        if (reference) {
            long peak = 0, sum = 0;
            const double refSeconds = bench::runMutoolRender(files, dpi, threads, &peak, &sum);
            mutoolPeakKiB = std::max(mutoolPeakKiB, peak);
            mutoolSumKiB = std::max(mutoolSumKiB, sum);
            if (refSeconds < 0) {
                std::printf("\nmutool: could not be started\n");
                reference = false;
                continue;
            }
            const double refRate = pass.pages / std::max(refSeconds, 1e-9);
            theirs.push_back(refRate);
            ratios.push_back(rate / refRate);
            std::printf("; mutool draw -c rgba%s %.2f s = %.1f pages/s; ratio %.2f",
                        threads > 1 ? (", " + std::to_string(threads) + " processes").c_str() : "", refSeconds, refRate,
                        rate / refRate);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    if (schedule)
        printSchedule(pass);
    FPDF_DestroyLibrary();
    std::printf("median: engine %.1f pages/s, peak memory %.1f MB", bench::median(ours), peakKiB(RUSAGE_SELF) / 1024.0);
    if (!ratios.empty()) {
        std::printf("; mutool %.1f pages/s, peak memory %.1f MB", bench::median(theirs), mutoolPeakKiB / 1024.0);
        if (threads > 1)
            std::printf(" (the largest of %d processes; %.1f MB their peaks added up)", threads, mutoolSumKiB / 1024.0);
        std::printf("; ratio engine/mutool %.2f", bench::median(ratios));
    }
    std::printf("\n");
    return 0;
}
