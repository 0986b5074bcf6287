// Test pages for the page-object benchmarks.
#ifndef VY_BENCH_CONTENT_H
#define VY_BENCH_CONTENT_H

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// A one-page PDF whose content is objects filled rectangles, each with its
// own gray, in streams content streams of equal share.
inline std::string rectanglesPdf(int streams, int objects)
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

} // namespace bench

#endif
