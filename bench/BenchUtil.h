// What the engine benchmarks share: wall-clock seconds, drawing a page the
// way the program does, and timing MuPDF's command-line renderer.
#ifndef VY_BENCH_UTIL_H
#define VY_BENCH_UTIL_H

#include "BenchStats.h"
#include "fpdf_save.h"
#include "fpdfview.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Draws the page at dpi into a white premultiplied BGRA bitmap (as the
// program draws into Format_ARGB32_Premultiplied) with its annotations;
// false when no bitmap could be made.
inline bool renderAt(FPDF_PAGE page, double dpi)
{
    const double scale = dpi / 72.0;
    const int w = std::max(1, int(std::lround(FPDF_GetPageWidthF(page) * scale)));
    const int h = std::max(1, int(std::lround(FPDF_GetPageHeightF(page) * scale)));
    FPDF_BITMAP bmp = FPDFBitmap_CreateEx(w, h, FPDFBitmap_BGRA_Premul, nullptr, 0);
    if (!bmp)
        return false;
    FPDFBitmap_FillRect(bmp, 0, 0, w, h, 0xFFFFFFFF);
    FPDF_RenderPageBitmap(bmp, page, 0, 0, w, h, 0, FPDF_ANNOT);
    FPDFBitmap_Destroy(bmp);
    return true;
}

// Saves a copy of the document to path with the save flags; false when it
// could not be written.
inline bool saveCopy(FPDF_DOCUMENT document, const char *path, FPDF_DWORD flags)
{
    struct Writer : FPDF_FILEWRITE
    {
        FILE *file = nullptr;
    };
    Writer writer;
    writer.version = 1;
    writer.WriteBlock = [](FPDF_FILEWRITE *self, const void *data, unsigned long size) {
        return std::fwrite(data, 1, size, static_cast<Writer *>(self)->file) == size ? 1 : 0;
    };
    writer.file = std::fopen(path, "wb");
    if (!writer.file)
        return false;
    const bool saved = FPDF_SaveAsCopy(document, &writer, flags);
    return std::fclose(writer.file) == 0 && saved;
}

// The path of this benchmark's own program (to run its engine side in a
// child process), or an empty string.
inline std::string ownProgram()
{
    char path[4096];
    const ssize_t len = readlink("/proc/self/exe", path, sizeof path - 1);
    return len > 0 ? std::string(path, size_t(len)) : std::string();
}

// Runs a program (looked up on PATH) with its arguments in a child process
// and waits for it; wall seconds (a failing exit is reported on standard
// error, output goes to /dev/null with quiet), or a negative number when it
// could not be started. peakKiB (may be null) receives the child's peak
// resident memory.
inline double runProgram(std::vector<std::string> args, bool quiet = false, long *peakKiB = nullptr)
{
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto t0 = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    const auto t1 = Clock::now();
    if (peakKiB)
        *peakKiB = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "%s exited with status %d\n", argv[0], status);
    return seconds(t0, t1);
}

// Runs "mutool draw -q -r dpi options... files..." in one child process;
// see runProgram().
inline double runMutool(const std::vector<std::string> &files, double dpi, const std::vector<std::string> &options)
{
    std::vector<std::string> args = {"mutool", "draw", "-q", "-r", std::to_string(int(dpi))};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), files.begin(), files.end());
    return runProgram(args);
}

// Rendering only, like for like with the engine: RGBA pixmaps, no output
// file; threads > 1 adds "-T threads -B 256" (mutool threads bands only).
inline double runMutoolRender(const std::vector<std::string> &files, double dpi, int threads = 1)
{
    std::vector<std::string> options = {"-c", "rgba"};
    if (threads > 1)
        options.insert(options.end(), {"-T", std::to_string(threads), "-B", "256"});
    return runMutool(files, dpi, options);
}

// The median of the values (0 for none).
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace bench

#endif
