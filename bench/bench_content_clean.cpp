// Page-object model against MuPDF's content cleaner: a page of filled
// rectangles (100,000 by default) is parsed into page objects, every
// object is marked changed, the content is regenerated and the document
// saved to a file, in a child process of its own; the same file goes
// through "mutool clean -s" (which parses and rewrites content streams)
// into a file, and through "mutool clean -z -s", which also Flate-compresses
// the streams it writes as our save does with the streams it made. The
// sides alternate run by run; wall time and peak resident memory are
// reported, with the medians and their ratios; every side runs under GNU
// time, which measures the peak (a child spawned from here would count
// this program's own memory too). "mutool clean -s" keeps the
// replaced stream in its file, so the sizes are compared with "mutool clean
// -gg -s" (garbage-collected, compacted) and "mutool clean -gg -z -s", run
// once more each on the same input.
//
//   bench_content_clean [--objects N] [--streams S] [--runs R]
//   bench_content_clean --engine in.pdf out.pdf    (the engine's side)
//   bench_content_clean [--objects N] [--streams S] --write in.pdf   (the input alone)
#include "BenchUtil.h"
#include "VyBenchContent.h"
#include "fpdf_edit.h"
#include "fpdf_save.h"
#include "fpdfview.h"
#include "vypdf_content.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct FileSink : FPDF_FILEWRITE
{
    std::FILE *file = nullptr;
};

int writeBlock(FPDF_FILEWRITE *sink, const void *data, unsigned long size)
{
    return std::fwrite(data, 1, size, static_cast<FileSink *>(sink)->file) == size;
}

// The engine's side: parse, mark every object changed, regenerate, save.
int engineSide(const char *in, const char *out)
{
    FPDF_InitLibrary();
    const auto t0 = bench::Clock::now();
    FPDF_DOCUMENT doc = FPDF_LoadDocument(in, nullptr);
    FPDF_PAGE page = doc ? FPDF_LoadPage(doc, 0) : nullptr;
    if (!page)
        return 1;
    const int n = FPDFPage_CountObjects(page);
    const auto t1 = bench::Clock::now();
    for (int k = 0; k < n; ++k)
        VyPDFPageObj_SetDirty(FPDFPage_GetObject(page, k));
    const bool generated = FPDFPage_GenerateContent(page, 1);
    const auto t2 = bench::Clock::now();
    FileSink sink;
    sink.version = 1;
    sink.WriteBlock = writeBlock;
    sink.file = std::fopen(out, "wb");
    const bool saved = sink.file && FPDF_SaveAsCopy(doc, &sink, 0);
    if (sink.file)
        std::fclose(sink.file);
    const auto t3 = bench::Clock::now();
    std::fprintf(stderr, "  engine: %d objects, parse %.3f s, regenerate %.3f s, save %.3f s\n", n,
                 bench::seconds(t0, t1), bench::seconds(t1, t2), bench::seconds(t2, t3));
    FPDF_ClosePage(page);
    FPDF_CloseDocument(doc);
    FPDF_DestroyLibrary();
    return generated && saved ? 0 : 1;
}

long fileSize(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--engine") == 0)
        return engineSide(argv[2], argv[3]);
    int objects = 100000, streams = 1, runs = 5;
    const char *inputOnly = nullptr;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--objects") == 0)
            objects = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--streams") == 0)
            streams = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--write") == 0)
            inputOnly = argv[i + 1];
    }
    if (inputOnly) {
        std::ofstream file(inputOnly, std::ios::binary);
        file << bench::rectanglesPdf(streams, objects);
        return file.good() ? 0 : 1;
    }
    char dirTemplate[] = "/tmp/vy-bench-clean-XXXXXX";
    const char *dir = mkdtemp(dirTemplate);
    if (!dir)
        return 1;
    const std::string in = std::string(dir) + "/in.pdf", ours = std::string(dir) + "/engine.pdf",
                      theirs = std::string(dir) + "/mutool.pdf", compact = std::string(dir) + "/mutool-gg.pdf",
                      packed = std::string(dir) + "/mutool-z.pdf",
                      packedCompact = std::string(dir) + "/mutool-gg-z.pdf";
    std::ofstream(in, std::ios::binary) << bench::rectanglesPdf(streams, objects);
    const std::string self = bench::ownProgram();
    if (self.empty())
        return 1;

    std::vector<double> engineTimes, mutoolTimes, ratios, packedTimes, packedRatios;
    std::vector<double> engineMem, mutoolMem, packedMem;
    std::printf("%d objects in %d stream(s), input %ld bytes\n", objects, streams, fileSize(in));
    for (int r = 0; r <= runs; ++r) { // run 0 warms up
        long engineKiB = 0, mutoolKiB = 0, packedKiB = 0;
        const double a = bench::runProgram({self, "--engine", in, ours}, false, &engineKiB);
        const double b = bench::runProgram({"mutool", "clean", "-s", in, theirs}, true, &mutoolKiB);
        const double c = bench::runProgram({"mutool", "clean", "-z", "-s", in, packed}, true, &packedKiB);
        if (r == 0)
            continue;
        engineTimes.push_back(a);
        mutoolTimes.push_back(b);
        ratios.push_back(b / a);
        packedTimes.push_back(c);
        packedRatios.push_back(c / a);
        engineMem.push_back(engineKiB / 1024.0);
        mutoolMem.push_back(mutoolKiB / 1024.0);
        packedMem.push_back(packedKiB / 1024.0);
        std::printf("run %d: engine %.3f s %.1f MB, mutool clean -s %.3f s %.1f MB, speed against mutool %.2f;"
                    " mutool clean -z -s %.3f s %.1f MB, speed against it %.2f\n",
                    r, a, engineKiB / 1024.0, b, mutoolKiB / 1024.0, b / a, c, packedKiB / 1024.0, c / a);
    }
    bench::runProgram({"mutool", "clean", "-gg", "-s", in, compact}, true, nullptr);
    bench::runProgram({"mutool", "clean", "-gg", "-z", "-s", in, packedCompact}, true, nullptr);
    const long oursSize = fileSize(ours), theirsSize = fileSize(theirs), compactSize = fileSize(compact);
    std::printf("median: engine %.3f s, mutool clean -s %.3f s, speed against it %.2f (median of the pairs)\n",
                bench::median(engineTimes), bench::median(mutoolTimes), bench::median(ratios));
    std::printf("median: mutool clean -z -s %.3f s (compresses as our save does), speed against it %.2f\n",
                bench::median(packedTimes), bench::median(packedRatios));
    std::printf("peak memory (median): engine %.1f MB, mutool clean -s %.1f MB, mutool clean -z -s %.1f MB\n",
                bench::median(engineMem), bench::median(mutoolMem), bench::median(packedMem));
    std::printf("output: engine %ld bytes, mutool clean -gg -s %ld bytes, size against mutool %.2f"
                " (mutool clean -s, old stream kept: %ld bytes)\n",
                oursSize, compactSize, double(oursSize) / double(compactSize), theirsSize);
    std::printf("output compressed: mutool clean -gg -z -s %ld bytes, size against it %.2f\n", fileSize(packedCompact),
                double(oursSize) / double(fileSize(packedCompact)));
    for (const std::string &f : {in, ours, theirs, compact, packed, packedCompact})
        unlink(f.c_str());
    rmdir(dir);
    return 0;
}
