// Content round-trip benchmark: parses every page of every PDF under a
// folder into page objects, marks every object changed and regenerates the
// page's content, and compares the total time with MuPDF's command-line
// renderer drawing the same files at 72 dpi into RGBA pixmaps without
// writing them ("mutool draw -r 72 -c rgba"), in the same run.
//
//   bench_content_roundtrip [folder] [mutool] [seconds per mutool run, 20]
//   bench_content_roundtrip --list [folder] [mutool] [seconds]
//       prints the files mutool draws without error, one a line
//   bench_content_roundtrip --engine [--save out.pdf] FILE...
//       the engine's side alone, to be timed as a whole process; with
//       --save each document is saved to out.pdf after its pages were
//       regenerated (the work of "mutool clean -s FILE out.pdf")
#include "BenchUtil.h"
#include "fpdf_edit.h"
#include "fpdfview.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void collect(const std::string &dir, std::vector<std::string> &out)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = dir + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            collect(path, out);
        else if (name.size() > 4
                 && (name.compare(name.size() - 4, 4, ".pdf") == 0 || name.compare(name.size() - 4, 4, ".PDF") == 0))
            out.push_back(path);
    }
    closedir(d);
}

// Runs mutool draw on files; its output and messages are discarded. A
// run that takes longer than limit seconds (a file that makes it loop) is
// stopped. Returns the exit status, -1 when stopped.
int runMutool(const std::string &mutool, const std::vector<std::string> &files, double limit)
{
    std::vector<char *> args;
    std::string draw = "draw", q = "-q", r = "-r", dpi = "72", c = "-c", rgba = "rgba";
    std::string prog = mutool;
    for (std::string *a : {&prog, &draw, &q, &r, &dpi, &c, &rgba})
        args.push_back(&(*a)[0]);
    for (const std::string &f : files)
        args.push_back(const_cast<char *>(f.c_str()));
    args.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        FILE *null = fopen("/dev/null", "w");
        if (null) {
            dup2(fileno(null), 1);
            dup2(fileno(null), 2);
        }
        execvp(mutool.c_str(), args.data());
        _exit(127);
    }
    if (pid < 0)
        return -1;
    auto start = Clock::now();
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        if (r < 0)
            return -1;
        if (std::chrono::duration<double>(Clock::now() - start).count() > limit) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        usleep(1000);
    }
}

// Opens each file, parses every page into page objects, marks every object
// changed and regenerates the page's content; saves the document to save
// afterwards unless it is null. Counts the pages and objects.
void roundTrip(const std::vector<std::string> &files, const char *save, long &pages, long &objects)
{
    for (const std::string &f : files) {
        std::ifstream in(f, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        FPDF_DOCUMENT doc = FPDF_LoadMemDocument64(bytes.data(), bytes.size(), nullptr);
        if (!doc)
            continue;
        int n = FPDF_GetPageCount(doc);
        for (int i = 0; i < n; ++i) {
            FPDF_PAGE page = FPDF_LoadPage(doc, i);
            if (!page)
                continue;
            int count = FPDFPage_CountObjects(page);
            for (int k = 0; k < count; ++k)
                VyPDFPageObj_SetDirty(FPDFPage_GetObject(page, k));
            FPDFPage_GenerateContent(page, 1);
            objects += std::max(count, 0);
            ++pages;
            FPDF_ClosePage(page);
        }
        if (save && !bench::saveCopy(doc, save, 0))
            std::fprintf(stderr, "%s: not saved\n", f.c_str());
        FPDF_CloseDocument(doc);
    }
}

// The files under dir that mutool draws without error within limit
// seconds, sorted; counts the others.
std::vector<std::string> drawableFiles(const std::string &dir, const std::string &mutool, double limit,
                                       std::vector<std::string> &files, int &failed, int &stopped)
{
    collect(dir, files);
    std::sort(files.begin(), files.end());
    std::vector<std::string> drawable;
    for (const std::string &f : files) {
        int status = runMutool(mutool, {f}, limit);
        if (status == 0)
            drawable.push_back(f);
        else if (status < 0)
            ++stopped;
        else
            ++failed;
    }
    return drawable;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--engine") == 0) {
        const char *save = nullptr;
        int first = 2;
        if (argc > 3 && std::strcmp(argv[2], "--save") == 0) {
            save = argv[3];
            first = 4;
        }
        FPDF_InitLibrary();
        long pages = 0, objects = 0;
        roundTrip(std::vector<std::string>(argv + first, argv + argc), save, pages, objects);
        FPDF_DestroyLibrary();
        std::printf("pages: %ld, objects: %ld\n", pages, objects);
        return 0;
    }
    const bool listOnly = argc > 1 && std::strcmp(argv[1], "--list") == 0;
    if (listOnly) {
        --argc;
        ++argv;
    }
    std::string dir = argc > 1 ? argv[1] : "../shared/corpus";
    std::string mutool = argc > 2 ? argv[2] : "mutool";
    double limit = argc > 3 ? std::atof(argv[3]) : 20;
    std::vector<std::string> files;
    int stopped = 0, failed = 0;
    // The files mutool draws without error and within the limit: both
    // sides are timed on these.
    std::vector<std::string> drawable = drawableFiles(dir, mutool, limit, files, failed, stopped);
    if (files.empty()) {
        std::fprintf(stderr, "no PDF files under %s\n", dir.c_str());
        return 1;
    }
    if (listOnly) {
        for (const std::string &f : drawable)
            std::printf("%s\n", f.c_str());
        return 0;
    }

    FPDF_InitLibrary();
    long pages = 0, objects = 0;
    auto t0 = Clock::now();
    roundTrip(drawable, nullptr, pages, objects);
    double ours = std::chrono::duration<double>(Clock::now() - t0).count();
    FPDF_DestroyLibrary();

    auto t1 = Clock::now();
    runMutool(mutool, drawable, 1e9);
    double theirs = std::chrono::duration<double>(Clock::now() - t1).count();

    std::printf("files: %zu, drawn by mutool without error: %zu (%d failed, %d stopped after %.0f s)\n", files.size(),
                drawable.size(), failed, stopped, limit);
    std::printf("pages: %ld, objects: %ld\n", pages, objects);
    std::printf("parse + mark all + regenerate: %.3f s\n", ours);
    std::printf("mutool draw -r 72 -c rgba (no output), one run:  %.3f s\n", theirs);
    std::printf("ratio: %.2f (below 1 is faster)\n", ours / theirs);
    return ours < theirs ? 0 : 2;
}
