// Form-field benchmark.
//
// 1. A generated form of 10,000 text fields and 500 radio groups of 4 kids
//    (100 pages): opening it and building the field tree with the AcroForm
//    field helpers, beside "qpdf --json --json-key=acroform" on the same
//    file (the whole process, its output thrown away).
// 2. Creating 2,000 fields one after another in a new document (create,
//    set Rect, build the appearance), the six kinds in turn.
//
//   bench_fields [--texts N] [--groups N] [--create N] [--runs N] [--keep file.pdf]
#include "BenchUtil.h"
#include "VyPDFAcroFormFieldHelper.h"
#include "VyPDFLibrary.h"
#include "VyBenchForm.h"

#include "fpdf_edit.h"

#include <QCoreApplication>

#include <cstring>
#include <ctime>
#include <unistd.h>

namespace {

using bench::Clock;
using bench::seconds;

// This process's CPU seconds (the machine may be busy with other work).
double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int texts = 10000, groups = 500, create = 2000, runs = 5;
    std::string keep;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--texts") && i + 1 < argc)
            texts = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--groups") && i + 1 < argc)
            groups = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--create") && i + 1 < argc)
            create = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--keep") && i + 1 < argc)
            keep = argv[++i];
        else {
            std::fprintf(stderr, "usage: bench_fields [--texts N] [--groups N] [--create N] [--runs N] [--keep f]\n");
            return 2;
        }
    }
    std::string file = keep;
    if (file.empty()) {
        char path[] = "/tmp/bench_fields-XXXXXX.pdf";
        const int fd = mkstemps(path, 4);
        if (fd < 0)
            return 1;
        close(fd);
        file = path;
    }
    if (!VyTestPdfWriter::writeFile(QString::fromStdString(file), vyBenchGenerateForm(texts, groups)))
        return 1;
    if (!VyPDFLibrary::instance()->initialize())
        return 1;

    // 1. Opening and the field tree, beside qpdf's JSON of the form.
    std::vector<double> ours, qpdf;
    int nodes = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        FPDF_DOCUMENT doc = FPDF_LoadDocument(file.c_str(), nullptr);
        if (!doc)
            return 1;
        QList<VyPDFAcroFormFieldNode *> tree;
        VyPDFAcroFormFieldHelper::collectFieldTree(doc, FPDF_GetPageCount(doc), tree);
        ours.push_back(seconds(start, Clock::now()));
        nodes = tree.size();
        qDeleteAll(tree);
        FPDF_CloseDocument(doc);
        const double s = bench::runProgram({"qpdf", "--json", "--json-key=acroform", file}, true);
        if (s >= 0)
            qpdf.push_back(s);
    }

    // 2. Creating fields one after another.
    std::vector<double> creating, creatingCpu;
    for (int run = 0; run < runs; ++run) {
        FPDF_DOCUMENT doc = FPDF_CreateNewDocument();
        for (int p = 0; p < (create + 119) / 120; ++p)
            FPDF_ClosePage(FPDFPage_New(doc, p, 612, 792));
        const auto start = Clock::now();
        const double cpuStart = cpuSeconds();
        for (int i = 0; i < create; ++i) {
            VYPDF_ANNOTDICT w = VyPDFField_Create(doc, i / 120, 1 + i % 6);
            const float x = 20 + (i % 6) * 98, y = 20 + ((i % 120) / 6) * 38;
            const FS_RECTF r {x, y + 30, x + 90, y};
            if (!w || !VyPDFField_SetRect(w, &r) || !VyPDFField_BuildAppearance(doc, w, 0)) {
                std::fprintf(stderr, "creating field %d failed\n", i);
                return 1;
            }
        }
        creating.push_back(seconds(start, Clock::now()));
        creatingCpu.push_back(cpuSeconds() - cpuStart);
        FPDF_CloseDocument(doc);
    }
    VyPDFLibrary::instance()->shutdown();

    std::printf("form of %d text fields and %d radio groups of 4 (%d fields), median of %d runs\n", texts, groups,
                nodes, runs);
    std::printf("engine open + field tree:               %.1f ms\n", bench::median(ours) * 1000);
    if (!qpdf.empty())
        std::printf("qpdf --json --json-key=acroform:        %.1f ms   (engine / qpdf %.2f)\n",
                    bench::median(qpdf) * 1000, bench::median(ours) / bench::median(qpdf));
    std::printf("creating %d fields (create, Rect, build): %.1f ms wall, %.1f ms CPU\n", create,
                bench::median(creating) * 1000, bench::median(creatingCpu) * 1000);
    if (keep.empty())
        std::remove(file.c_str());
    return 0;
}
