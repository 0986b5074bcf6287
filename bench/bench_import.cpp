// Page import benchmark: every page of a generated 2,000-page document (a
// link and five text fields per page, their names the same in both files)
// imported into another 2,000-page document and the result saved, beside
// qpdf doing the same merge (qpdf --empty --pages dst.pdf src.pdf -- out.pdf).
// Each side runs as a child process of its own; its wall time and peak
// memory are reported. Then 5,000 bookmarks are appended at three levels
// and their Counts compared with a recount.
//
//   bench_import [pages, 2000] [rounds, 3] [folder]
//   bench_import --import dst.pdf src.pdf out.pdf   (one engine run)
// With a folder, the two documents and both results are left there.
#include "VyTestPdfWriter.h"

#include "fpdf_edit.h"
#include "fpdf_ppo.h"
#include "fpdf_save.h"
#include "fpdfview.h"
#include "vypdf_nav.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU time of the calling thread, steadier than wall time on a busy machine.
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A document of pages, each with a link to the next page and five text
// fields "field<page>_<n>" (the same names in every generated file).
QByteArray generate(int pages, double width)
{
    VyTestPdfWriter pdf;
    QList<int> numbers;
    for (int i = 0; i < pages; ++i)
        numbers << pdf.addPage("/MediaBox [0 0 " + QByteArray::number(width) + " 792] /Resources << >>",
                               "0 0 1 rg 10 10 100 100 re f BT ET\n");
    QByteArray fields;
    for (int i = 0; i < pages; ++i) {
        const QByteArray next = pdf.pageRef((i + 1) % pages);
        pdf.addAnnotation(numbers[i], "/Subtype /Link /Rect [10 10 110 110] /Dest [" + next + " /Fit]");
        for (int n = 0; n < 5; ++n) {
            const int field = pdf.addAnnotation(numbers[i],
                                                "/Subtype /Widget /FT /Tx /T (field" + QByteArray::number(i) + '_'
                                                        + QByteArray::number(n) + ") /V (v" + QByteArray::number(n)
                                                        + ") /Rect [200 " + QByteArray::number(100 + 40 * n) + " 400 "
                                                        + QByteArray::number(130 + 40 * n) + "] /P " + pdf.pageRef(i));
            fields += VyTestPdfWriter::ref(field) + ' ';
        }
    }
    pdf.setCatalogEntries("/AcroForm << /Fields [" + fields + "] /DA (/Helv 0 Tf 0 g) >>");
    return pdf.build();
}

struct Writer : FPDF_FILEWRITE
{
    FILE *file = nullptr;
};

int writeBlock(FPDF_FILEWRITE *self, const void *data, unsigned long size)
{
    return std::fwrite(data, 1, size, static_cast<Writer *>(self)->file) == size ? 1 : 0;
}

// One engine run: import every page of src into dst, save as out.
int importOnce(const char *dst, const char *src, const char *out)
{
    FPDF_InitLibrary();
    FPDF_DOCUMENT target = FPDF_LoadDocument(dst, nullptr);
    FPDF_DOCUMENT source = FPDF_LoadDocument(src, nullptr);
    int created = 0;
    int merged = 0;
    const int ok =
            target && source && FPDF_ImportPages(target, source, nullptr, FPDF_GetPageCount(target), &created, &merged);
    Writer writer;
    writer.version = 1;
    writer.WriteBlock = writeBlock;
    writer.file = std::fopen(out, "wb");
    const int saved = ok && writer.file && FPDF_SaveAsCopy(target, &writer, 0);
    if (writer.file)
        std::fclose(writer.file);
    FPDF_CloseDocument(source);
    FPDF_CloseDocument(target);
    FPDF_DestroyLibrary();
    return saved && merged ? 0 : 1;
}

struct Run
{
    double seconds = -1;
    long peakKiB = 0;
    int status = -1;
};

// Runs a program as a child: wall time, peak resident memory, exit status.
Run runChild(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    Run run;
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    // The child's messages are not the benchmark's.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = secondsSince(start);
    run.peakKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Visible descendants recounted through the reading API.
int recount(FPDF_DOCUMENT doc, FPDF_BOOKMARK item)
{
    int n = 0;
    for (FPDF_BOOKMARK b = FPDFBookmark_GetFirstChild(doc, item); b; b = FPDFBookmark_GetNextSibling(doc, b))
        n += 1 + (VyPDFBookmark_IsOpen(b) ? recount(doc, b) : 0);
    return n;
}

bool countsRight(FPDF_DOCUMENT doc, FPDF_BOOKMARK item)
{
    const int visible = recount(doc, item);
    if (item && FPDFBookmark_GetFirstChild(doc, item)
        && FPDFBookmark_GetCount(item) != (VyPDFBookmark_IsOpen(item) ? visible : -visible))
        return false;
    for (FPDF_BOOKMARK b = FPDFBookmark_GetFirstChild(doc, item); b; b = FPDFBookmark_GetNextSibling(doc, b))
        if (!countsRight(doc, b))
            return false;
    return true;
}

// 50 top-level items, 9 below each, 10 below each of those: 5,000, each
// appended last; every third middle item is closed once filled.
void bookmarks()
{
    FPDF_InitLibrary();
    FPDF_DOCUMENT doc = FPDF_CreateNewDocument();
    FPDFPage_New(doc, 0, 612, 792);
    const std::u16string title = u"Chapter";
    const auto insert = [&](FPDF_BOOKMARK parent) {
        return VyPDFBookmark_Insert(doc, title.data(), title.size() * 2, parent, nullptr, 1);
    };
    int items = 0;
    const Clock::time_point start = Clock::now();
    const double cpuStart = threadCpuSeconds();
    for (int t = 0; t < 50; ++t) {
        FPDF_BOOKMARK top = insert(nullptr);
        ++items;
        for (int m = 0; m < 9; ++m) {
            FPDF_BOOKMARK mid = insert(top);
            ++items;
            for (int l = 0; l < 10; ++l, ++items)
                insert(mid);
            if (m % 3 == 0)
                VyPDFBookmark_SetOpen(doc, mid, 0);
        }
    }
    const double seconds = secondsSince(start);
    const double cpu = threadCpuSeconds() - cpuStart;
    const bool right = countsRight(doc, nullptr);
    std::printf("bookmarks: %d appended at three levels in %.3f s (CPU %.3f s); Counts equal a recount: %s\n", items,
                seconds, cpu, right ? "yes" : "NO");
    FPDF_CloseDocument(doc);
    FPDF_DestroyLibrary();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::string(argv[1]) == "--import")
        return importOnce(argv[2], argv[3], argv[4]);
    const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    QTemporaryDir temporary;
    const QDir dir(argc > 3 ? QString::fromLocal8Bit(argv[3]) : temporary.path());
    if (argc > 3 && !dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", argv[3]);
        return 1;
    }
    const std::string dst = dir.filePath(QStringLiteral("dst.pdf")).toStdString();
    const std::string src = dir.filePath(QStringLiteral("src.pdf")).toStdString();
    const std::string out = dir.filePath(QStringLiteral("out.pdf")).toStdString();
    const std::string qpdfOut = dir.filePath(QStringLiteral("qpdf.pdf")).toStdString();
    if (!VyTestPdfWriter::writeFile(QString::fromStdString(dst), generate(pages, 600))
        || !VyTestPdfWriter::writeFile(QString::fromStdString(src), generate(pages, 500))) {
        std::fprintf(stderr, "cannot write the documents\n");
        return 1;
    }
    std::printf("import: %d pages (a link and 5 fields each) into %d pages, saved\n", pages, pages);
    std::printf("%-8s %12s %12s %12s %12s\n", "round", "engine s", "engine MiB", "qpdf s", "qpdf MiB");
    std::vector<double> ratios;
    for (int round = 1; round <= rounds; ++round) {
        const Run engine = runChild({argv[0], "--import", dst, src, out});
        const Run qpdf = runChild({"qpdf", "--empty", "--pages", dst, src, "--", qpdfOut});
        std::printf("%-8d %12.2f %12.1f %12.2f %12.1f%s\n", round, engine.seconds, engine.peakKiB / 1024.0,
                    qpdf.seconds, qpdf.peakKiB / 1024.0,
                    engine.status != 0 || qpdf.status != 0 ? "   (a run failed)" : "");
        if (engine.seconds > 0 && qpdf.seconds > 0)
            ratios.push_back(engine.seconds / qpdf.seconds);
    }
    // The engine's file is a sound PDF with every page.
    const Run check = runChild({"qpdf", "--check", out});
    std::printf("qpdf --check of the engine's file: %s\n", check.status == 0 ? "clean" : "NOT clean");
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty())
        std::printf("engine time / qpdf time, median: %.2f\n", ratios[ratios.size() / 2]);
    bookmarks();
    return 0;
}
