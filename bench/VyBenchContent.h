// Test pages for the page-object benchmarks.
#ifndef VY_BENCH_CONTENT_H
#define VY_BENCH_CONTENT_H

#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

namespace bench {

// A PDF file of the objects' bodies, numbered from 1 (the first is the
// catalog).
inline std::string pdfFile(const std::vector<std::string> &bodies)
{
    std::string out = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    const size_t count = bodies.size() + 1;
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
    std::vector<std::string> all = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Resources << >> /Contents "
                                            + contents + " >>"};
    all.insert(all.end(), objs.begin(), objs.end());
    return pdfFile(all);
}

// A PDF of pages pages that each draw one form XObject of objects objects
// (filled rectangles, every tenth a line of text) over the page; with
// flate the form's data is Flate-compressed, as files usually have it.
inline std::string formPagesPdf(int pages, int objects, bool flate = false)
{
    std::string data;
    for (int k = 0; k < objects; ++k) {
        char buf[96];
        if (k % 10 == 9)
            std::snprintf(buf, sizeof buf, "BT /F1 6 Tf %d %d Td (Line %d) Tj ET\n", k % 500, (k / 500) % 780, k);
        else
            std::snprintf(buf, sizeof buf, "%.2f g %d %d 1.5 1.5 re f\n", (k % 97) / 97.0, k % 590, (k / 590) % 790);
        data += buf;
    }
    // 1 catalog, 2 page tree, 3 font, 4 form, then the pages and their
    // content streams.
    std::string filter;
    if (flate) {
        std::string packed(compressBound(uLong(data.size())), '\0');
        uLongf size = uLongf(packed.size());
        if (compress2(reinterpret_cast<Bytef *>(&packed[0]), &size, reinterpret_cast<const Bytef *>(data.data()),
                      uLong(data.size()), 6)
            == Z_OK) {
            data = packed.substr(0, size);
            filter = " /Filter /FlateDecode";
        }
    }
    std::vector<std::string> all = {
            "<< /Type /Catalog /Pages 2 0 R >>", std::string(),
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            "<< /Type /XObject /Subtype /Form /BBox [0 0 600 800] /Resources << /Font << /F1 3 0 "
            "R >> >>"
                    + filter + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream"};
    const std::string draw = "q 1 0 0 1 0 0 cm /Fm0 Do Q";
    std::string kids;
    for (int p = 0; p < pages; ++p) {
        const int num = int(all.size()) + 1;
        kids += " " + std::to_string(num) + " 0 R";
        all.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Resources << /XObject << /Fm0 4 0 R >> "
                      ">> /Contents "
                      + std::to_string(num + 1) + " 0 R >>");
        all.push_back("<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "\nendstream");
    }
    all[1] = "<< /Type /Pages /Kids [" + kids + " ] /Count " + std::to_string(pages) + " >>";
    return pdfFile(all);
}

} // namespace bench

#endif
