// Widget appearance benchmark: a generated form of 2,000 text fields with
// values, NeedAppearances true and no appearances. One run opens it, writes
// every widget's appearance with the form-fill generator
// (VyPDFForm_ResetWidgetAppearance) and saves a copy; beside it, on the same
// file, "qpdf --generate-appearances" (the whole process).
//
//   bench_widgets [--fields N] [--runs N] [--keep file.pdf]
#include "BenchUtil.h"
#include "VyBenchForm.h"

#include "fpdf_formfill.h"
#include "vypdf_field.h"

#include <QDir>

#include <cstring>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::seconds;

// One run of ours; seconds, or a negative number on failure.
double generateAndSave(const std::string &in, const std::string &out)
{
    const auto t0 = Clock::now();
    FPDF_DOCUMENT doc = FPDF_LoadDocument(in.c_str(), nullptr);
    if (!doc)
        return -1;
    FPDF_FORMFILLINFO info;
    std::memset(&info, 0, sizeof(info));
    info.version = 2;
    FPDF_FORMHANDLE form = FPDFDOC_InitFormFillEnvironment(doc, &info);
    std::vector<VYPDF_ANNOTDICT> widgets(size_t(VyPDFField_GetAllWidgets(doc, nullptr, 0)));
    VyPDFField_GetAllWidgets(doc, widgets.data(), unsigned(widgets.size()));
    int made = 0;
    for (VYPDF_ANNOTDICT w : widgets)
        made += VyPDFForm_ResetWidgetAppearance(form, w);
    const bool saved = bench::saveCopy(doc, out.c_str(), 0);
    FPDFDOC_ExitFormFillEnvironment(form);
    FPDF_CloseDocument(doc);
    const double t = seconds(t0, Clock::now());
    return saved && made == int(widgets.size()) && made > 0 ? t : -1;
}

} // namespace

int main(int argc, char **argv)
{
    int fields = 2000, runs = 5;
    std::string keep;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--fields"))
            fields = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--keep"))
            keep = argv[i + 1];
    }
    const std::string dir = QDir::tempPath().toStdString();
    const std::string path = keep.empty() ? dir + "/bench_widgets.pdf" : keep;
    const QByteArray formEntries = "/NeedAppearances true /DR << /Font << /Helv << /Type /Font /Subtype /Type1 "
                                   "/BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >>";
    if (!VyTestPdfWriter::writeFile(QString::fromStdString(path), vyBenchGenerateForm(fields, 0, formEntries)))
        return 1;
    const std::string ours = dir + "/bench_widgets_ours.pdf", theirs = dir + "/bench_widgets_qpdf.pdf";

    FPDF_InitLibrary();
    std::vector<double> us, peer;
    for (int r = 0; r < runs; ++r) {
        const double t = generateAndSave(path, ours);
        if (t < 0) {
            std::fprintf(stderr, "generating or saving failed\n");
            return 1;
        }
        us.push_back(t * 1000);
        peer.push_back(bench::runProgram({"qpdf", "--generate-appearances", path, theirs}) * 1000);
    }
    FPDF_DestroyLibrary();
    std::printf("%d text fields: generate every appearance and save, ours %.1f ms, qpdf --generate-appearances "
                "%.1f ms (medians of %d)\n",
                fields, bench::median(us), bench::median(peer), runs);
    std::remove(ours.c_str());
    std::remove(theirs.c_str());
    if (keep.empty())
        std::remove(path.c_str());
    return 0;
}
