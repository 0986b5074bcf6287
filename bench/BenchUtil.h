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
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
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

// A child process started by startProgram(): its id, the file GNU time
// writes its peak memory into (empty when none is asked), its start.
struct Child
{
    pid_t pid = -1;
    std::string peakFile;
    Clock::time_point start;
};

// Starts a program (looked up on PATH) with its arguments in a child
// process (output to /dev/null with quiet); pid is -1 when it could not be
// started. With peak, the program runs under "/usr/bin/time -f %M": the
// rusage of a child spawned from here also holds this benchmark's own peak
// from before the exec (posix_spawn shares its memory until then), GNU
// time's fork does not.
inline Child startProgram(std::vector<std::string> args, bool quiet, bool peak)
{
    Child child;
    if (peak && access("/usr/bin/time", X_OK) == 0) {
        char name[] = "/tmp/vy-bench-peak-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) {
            close(fd);
            child.peakFile = name;
            args.insert(args.begin(), {"/usr/bin/time", "-f", "%M", "-o", child.peakFile});
        }
    }
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    child.start = Clock::now();
    if (posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// Waits for a child of startProgram(): its wall seconds (a failing exit is
// reported on standard error); peakKiB (may be null) receives its peak
// resident memory as GNU time measured it, 0 when not measured.
inline double waitProgram(const Child &child, long *peakKiB = nullptr)
{
    int status = 0;
    waitpid(child.pid, &status, 0);
    const double wall = seconds(child.start, Clock::now());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "a child exited with status %d\n", status);
    long kib = 0;
    if (!child.peakFile.empty()) {
        if (FILE *f = std::fopen(child.peakFile.c_str(), "r")) {
            // GNU time writes "Command exited with non-zero status N" first on failure.
            char line[256];
            while (std::fgets(line, sizeof line, f))
                kib = std::atol(line);
            std::fclose(f);
        }
        unlink(child.peakFile.c_str());
    }
    if (peakKiB)
        *peakKiB = kib;
    return wall;
}

// Runs a program in a child process and waits for it; wall seconds, or a
// negative number when it could not be started. peakKiB (may be null)
// receives the child's peak resident memory (see startProgram()).
inline double runProgram(std::vector<std::string> args, bool quiet = false, long *peakKiB = nullptr)
{
    const Child child = startProgram(std::move(args), quiet, peakKiB != nullptr);
    if (child.pid < 0)
        return -1;
    return waitProgram(child, peakKiB);
}

// Runs the programs at once, each in a child process; wall seconds from
// the first start to the last end, or a negative number when one could not
// be started. peakKiB (may be null) receives the largest child's peak,
// sumKiB (may be null) the children's peaks added up (running at once,
// together they hold up to that).
inline double runPrograms(std::vector<std::vector<std::string>> programs, bool quiet = false, long *peakKiB = nullptr,
                          long *sumKiB = nullptr)
{
    std::vector<Child> children;
    const Clock::time_point start = Clock::now();
    bool started = true;
    for (std::vector<std::string> &args : programs) {
        children.push_back(startProgram(std::move(args), quiet, peakKiB != nullptr || sumKiB != nullptr));
        started = started && children.back().pid >= 0;
    }
    long largest = 0, sum = 0;
    for (const Child &child : children) {
        if (child.pid < 0)
            continue;
        long kib = 0;
        waitProgram(child, &kib);
        largest = std::max(largest, kib);
        sum += kib;
    }
    if (peakKiB)
        *peakKiB = largest;
    if (sumKiB)
        *sumKiB = sum;
    return started ? seconds(start, Clock::now()) : -1;
}

// The files split into parts lists of about equal bytes: largest first,
// each to the list holding the fewest bytes so far (lists may be empty).
inline std::vector<std::vector<std::string>> splitBySize(const std::vector<std::string> &files, int parts)
{
    std::vector<std::pair<long long, std::string>> sized;
    for (const std::string &f : files) {
        struct stat st
        {
        };
        sized.emplace_back(stat(f.c_str(), &st) == 0 ? (long long)st.st_size : 0, f);
    }
    std::stable_sort(sized.begin(), sized.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<std::vector<std::string>> lists(size_t(std::max(parts, 1)));
    std::vector<long long> bytes(lists.size(), 0);
    for (const auto &[size, name] : sized) {
        const size_t least = size_t(std::min_element(bytes.begin(), bytes.end()) - bytes.begin());
        bytes[least] += size;
        lists[least].push_back(name);
    }
    return lists;
}

// "mutool draw -q -r dpi options... files..." as an argument vector.
inline std::vector<std::string> mutoolDraw(const std::vector<std::string> &files, double dpi,
                                           const std::vector<std::string> &options)
{
    std::vector<std::string> args = {"mutool", "draw", "-q", "-r", std::to_string(int(dpi))};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), files.begin(), files.end());
    return args;
}

// Runs "mutool draw -q -r dpi options... files..." in one child process;
// see runProgram().
inline double runMutool(const std::vector<std::string> &files, double dpi, const std::vector<std::string> &options)
{
    return runProgram(mutoolDraw(files, dpi, options));
}

// Rendering only, like for like with the engine: RGBA pixmaps, no output
// file. threads > 1 runs that many mutool processes at once over the files
// split by size: "mutool draw -T" threads only the bands of one page and is
// slower than one mutool thread, so the peer for several threads is
// several mutools. peakKiB (may be null) receives the largest process's
// peak memory, sumKiB (may be null) the processes' peaks added up.
inline double runMutoolRender(const std::vector<std::string> &files, double dpi, int threads = 1,
                              long *peakKiB = nullptr, long *sumKiB = nullptr)
{
    std::vector<std::vector<std::string>> programs;
    for (const std::vector<std::string> &part : splitBySize(files, threads))
        if (!part.empty())
            programs.push_back(mutoolDraw(part, dpi, {"-c", "rgba"}));
    return runPrograms(programs, false, peakKiB, sumKiB);
}

// The median of the values (0 for none).
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace bench

#endif
