// Content round-trip benchmark: parses every page of every PDF under a
// folder into page objects, marks every object changed and regenerates the
// page's content, and compares the total time with MuPDF's command-line
// renderer drawing the same files at 72 dpi, in the same run.
//
//   bench_content_roundtrip [folder] [mutool] [seconds per mutool run, 20]
#include "fpdf_edit.h"
#include "fpdfview.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
    std::string draw = "draw", q = "-q", r = "-r", dpi = "72", o = "-o", out = "/dev/null";
    std::string prog = mutool;
    for (std::string *a : {&prog, &draw, &q, &r, &dpi, &o, &out})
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

} // namespace

int main(int argc, char **argv)
{
    std::string dir = argc > 1 ? argv[1] : "../shared/corpus";
    std::string mutool = argc > 2 ? argv[2] : "mutool";
    double limit = argc > 3 ? std::atof(argv[3]) : 20;
    std::vector<std::string> files;
    collect(dir, files);
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no PDF files under %s\n", dir.c_str());
        return 1;
    }
    // The files mutool draws without error and within the limit: both
    // sides are timed on these.
    std::vector<std::string> drawable;
    int stopped = 0, failed = 0;
    for (const std::string &f : files) {
        int status = runMutool(mutool, {f}, limit);
        if (status == 0)
            drawable.push_back(f);
        else if (status < 0)
            ++stopped;
        else
            ++failed;
    }

    FPDF_InitLibrary();
    long pages = 0, objects = 0;
    auto t0 = Clock::now();
    for (const std::string &f : drawable) {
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
        FPDF_CloseDocument(doc);
    }
    double ours = std::chrono::duration<double>(Clock::now() - t0).count();
    FPDF_DestroyLibrary();

    auto t1 = Clock::now();
    runMutool(mutool, drawable, 1e9);
    double theirs = std::chrono::duration<double>(Clock::now() - t1).count();

    std::printf("files: %zu, drawn by mutool without error: %zu (%d failed, %d stopped after %.0f s)\n", files.size(),
                drawable.size(), failed, stopped, limit);
    std::printf("pages: %ld, objects: %ld\n", pages, objects);
    std::printf("parse + mark all + regenerate: %.3f s\n", ours);
    std::printf("mutool draw -r 72 -o /dev/null, one run:  %.3f s\n", theirs);
    std::printf("ratio: %.2f (below 1 is faster)\n", ours / theirs);
    return ours < theirs ? 0 : 2;
}
