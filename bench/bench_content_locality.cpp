// Content locality benchmark: a page of 20 content streams holding 100,000
// objects. Changing one object and regenerating must rewrite only that
// object's stream and take a small part of the time of regenerating every
// object of the page.
//
//   bench_content_locality [streams] [objects]
#include "fpdf_edit.h"
#include "fpdfview.h"

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// CPU time of the process: steadier than wall time on a busy machine.
double cpuNow()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

std::string buildPdf(int streams, int objects)
{
    std::vector<std::string> objs;
    std::string kids;
    int per = objects / streams;
    std::string contents = "[";
    for (int s = 0; s < streams; ++s) {
        std::string data;
        for (int i = 0; i < per; ++i) {
            int k = s * per + i;
            char buf[96];
            std::snprintf(buf, sizeof buf, "%.2f g %d %d 1.5 1.5 re f\n", (k % 97) / 97.0, k % 590, (k / 590) % 790);
            data += buf;
        }
        objs.push_back("<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
        contents += " " + std::to_string(objs.size() + 3) + " 0 R";
    }
    contents += " ]";
    std::string out = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    auto add = [&](int num, const std::string &body) {
        offsets.push_back(out.size());
        out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    };
    add(1, "<< /Type /Catalog /Pages 2 0 R >>");
    add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Resources << >> /Contents " + contents + " >>");
    for (size_t i = 0; i < objs.size(); ++i)
        add(int(i) + 4, objs[i]);
    size_t xref = out.size();
    size_t count = objs.size() + 4;
    out += "xref\n0 " + std::to_string(count) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", off);
        out += buf;
    }
    out += "trailer\n<< /Size " + std::to_string(count) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref)
           + "\n%%EOF\n";
    return out;
}

std::string stream(FPDF_PAGE page, int i)
{
    long n = VyPDFPage_GetContentStreamData(page, i, nullptr, 0);
    std::string s(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0)
        VyPDFPage_GetContentStreamData(page, i, &s[0], (unsigned long)n);
    return s;
}

// Parses the page, then times a regeneration after marking either every
// object or only one object in the middle of the page changed.
double timeRegeneration(const std::string &pdf, bool all, int streams, int *rewritten)
{
    FPDF_DOCUMENT doc = FPDF_LoadMemDocument64(pdf.data(), pdf.size(), nullptr);
    FPDF_PAGE page = FPDF_LoadPage(doc, 0);
    int n = FPDFPage_CountObjects(page);
    std::vector<std::string> before;
    for (int i = 0; i < streams; ++i)
        before.push_back(stream(page, i));
    double t0 = cpuNow();
    if (all) {
        for (int k = 0; k < n; ++k)
            VyPDFPageObj_SetDirty(FPDFPage_GetObject(page, k));
    } else {
        FPDFPageObj_SetFillColor(FPDFPage_GetObject(page, n / 2 + 7), 255, 0, 0, 255);
    }
    FPDFPage_GenerateContent(page, 1);
    double t = cpuNow() - t0;
    *rewritten = 0;
    for (int i = 0; i < streams; ++i)
        if (stream(page, i) != before[size_t(i)])
            ++*rewritten;
    FPDF_ClosePage(page);
    FPDF_CloseDocument(doc);
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    int streams = argc > 1 ? std::atoi(argv[1]) : 20;
    int objects = argc > 2 ? std::atoi(argv[2]) : 100000;
    FPDF_InitLibrary();
    std::string pdf = buildPdf(streams, objects);
    int rewrittenAll = 0, rewrittenOne = 0;
    double full = 1e9, one = 1e9;
    for (int i = 0; i < 3; ++i) { // best of three each
        full = std::min(full, timeRegeneration(pdf, true, streams, &rewrittenAll));
        one = std::min(one, timeRegeneration(pdf, false, streams, &rewrittenOne));
    }
    FPDF_DestroyLibrary();
    std::printf("streams: %d, objects: %d\n", streams, objects);
    std::printf("CPU time, best of three runs each\n");
    std::printf("regenerate every object: %.4f s (%d streams rewritten)\n", full, rewrittenAll);
    std::printf("regenerate one object:   %.4f s (%d stream rewritten)\n", one, rewrittenOne);
    std::printf("ratio: %.2f %%\n", 100.0 * one / full);
    return rewrittenOne == 1 && one < 0.05 * full ? 0 : 2;
}
