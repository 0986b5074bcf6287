// Content round-trip benchmark: parses every page of every PDF under a
// folder into page objects, marks every object changed and regenerates the
// page's content, and compares the total time with MuPDF's command-line
// renderer drawing the same files at 72 dpi, in the same run.
//
//   bench_content_roundtrip [folder] [mutool]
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
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void collect(const std::string& dir, std::vector<std::string>& out)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = dir + "/" + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            collect(path, out);
        else if (name.size() > 4 && (name.compare(name.size() - 4, 4, ".pdf") == 0 || name.compare(name.size() - 4, 4, ".PDF") == 0))
            out.push_back(path);
    }
    closedir(d);
}

// Runs mutool draw on one file; its output and messages are discarded.
void runMutool(const std::string& mutool, const std::string& file)
{
    pid_t pid = fork();
    if (pid == 0) {
        FILE* null = fopen("/dev/null", "w");
        if (null) {
            dup2(fileno(null), 1);
            dup2(fileno(null), 2);
        }
        execlp(mutool.c_str(), mutool.c_str(), "draw", "-q", "-r", "72", "-o", "/dev/null", file.c_str(), (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
}

} // namespace

int main(int argc, char** argv)
{
    std::string dir = argc > 1 ? argv[1] : "../shared/corpus";
    std::string mutool = argc > 2 ? argv[2] : "mutool";
    std::vector<std::string> files;
    collect(dir, files);
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no PDF files under %s\n", dir.c_str());
        return 1;
    }
    FPDF_InitLibrary();
    long pages = 0, objects = 0;
    std::vector<std::string> opened; // mutool draws the same files
    auto t0 = Clock::now();
    for (const std::string& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        FPDF_DOCUMENT doc = FPDF_LoadMemDocument64(bytes.data(), bytes.size(), nullptr);
        if (!doc)
            continue;
        opened.push_back(f);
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
    std::vector<std::pair<double, std::string>> slowest;
    for (const std::string& f : opened) {
        auto s = Clock::now();
        runMutool(mutool, f);
        slowest.emplace_back(std::chrono::duration<double>(Clock::now() - s).count(), f);
    }
    double theirs = std::chrono::duration<double>(Clock::now() - t1).count();
    std::sort(slowest.rbegin(), slowest.rend());
    for (size_t i = 0; i < slowest.size() && i < 3; ++i)
        std::printf("slowest for mutool: %.2f s %s\n", slowest[i].first, slowest[i].second.c_str());

    std::printf("files: %zu opened of %zu, pages: %ld, objects: %ld\n", opened.size(), files.size(), pages, objects);
    std::printf("parse + mark all + regenerate: %.3f s\n", ours);
    std::printf("mutool draw -r 72:             %.3f s\n", theirs);
    std::printf("ratio: %.2f (below 1 is faster)\n", ours / theirs);
    return ours < theirs ? 0 : 2;
}
