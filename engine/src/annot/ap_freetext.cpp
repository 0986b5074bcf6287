// Appearance of FreeText annotations: the box filled with C and framed in
// the text colour, the text of Contents (else the plain text of RC) in the
// standard font, size and colour of DA (else DS) wrapped inside the frame
// and aligned by Q, all turned by Rotate; a callout line (CL) with its
// line ending (LE) outside the box that RD leaves.
#include "annot/ap_generators.h"

#include "core/guarded.h"
#include "forms/default_appearance.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace vy {
namespace annot {

namespace {

// Ascent and line height of the text in units of its size.
const float kAscent = 0.8f, kLineHeight = 1.2f;

struct TextLook
{
    const char *baseFont = "Helvetica";
    float size = 12;
    Color color {1, {0, 0, 0, 0}};
};

std::string lower(std::string s)
{
    for (char &c : s)
        c = char(std::tolower((unsigned char)c));
    return s;
}

// The standard font a font name stands for: the form fonts' short names,
// else by family; Helvetica for anything else.
const char *standardFont(const std::string &name)
{
    const std::string n = lower(name);
    const bool bold = n.find("bold") != std::string::npos || n == "hebo" || n == "tibo" || n == "cobo";
    if (n == "tiro" || n == "tibo" || n.find("times") != std::string::npos || n.find("serif") == 0)
        return bold ? "Times-Bold" : "Times-Roman";
    if (n == "cour" || n == "cobo" || n.find("courier") != std::string::npos || n.find("mono") != std::string::npos)
        return bold ? "Courier-Bold" : "Courier";
    return bold ? "Helvetica-Bold" : "Helvetica";
}

// The look a DA gives; size 0 (automatic) keeps the default.
TextLook lookOfDA(const std::string &da)
{
    TextLook look;
    const forms::DefaultAppearance a = forms::parseDefaultAppearance(da);
    if (a.hasFont) {
        look.baseFont = standardFont(a.font);
        if (a.size > 0)
            look.size = a.size;
    }
    if (a.color.type != 0)
        look.color = a.color;
    return look;
}

// The look a default style string (DS, CSS declarations) gives: the size
// and family of "font" or "font-size"/"font-family", the "color" #RRGGBB.
TextLook lookOfDS(const std::string &ds)
{
    TextLook look;
    size_t start = 0;
    while (start < ds.size()) {
        size_t end = ds.find(';', start);
        if (end == std::string::npos)
            end = ds.size();
        const std::string decl = ds.substr(start, end - start);
        start = end + 1;
        const size_t colon = decl.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = lower(decl.substr(0, colon));
        key.erase(0, key.find_first_not_of(" \t\r\n"));
        key.erase(key.find_last_not_of(" \t\r\n") + 1);
        const std::string value = decl.substr(colon + 1);
        if (key == "font" || key == "font-size") {
            // The first number followed by "pt" (or alone) is the size.
            for (size_t i = 0; i < value.size(); ++i) {
                if (std::isdigit((unsigned char)value[i]) || value[i] == '.') {
                    char *after = nullptr;
                    const float size = std::strtof(value.c_str() + i, &after);
                    if (size > 0)
                        look.size = size;
                    break;
                }
            }
        }
        if (key == "font" || key == "font-family")
            look.baseFont = standardFont(value);
        if (key == "color") {
            const size_t hash = value.find('#');
            if (hash != std::string::npos && hash + 7 <= value.size()) {
                const long rgb = std::strtol(value.substr(hash + 1, 6).c_str(), nullptr, 16);
                look.color = Color {
                        2, {float((rgb >> 16) & 255) / 255, float((rgb >> 8) & 255) / 255, float(rgb & 255) / 255, 0}};
            }
        }
    }
    return look;
}

// The plain text of rich text (XHTML): paragraphs and breaks as line
// breaks, other tags left out, the XML entities decoded.
std::string plainText(const std::string &xhtml)
{
    std::string out;
    for (size_t i = 0; i < xhtml.size();) {
        const char c = xhtml[i];
        if (c == '<') {
            const size_t end = xhtml.find('>', i);
            if (end == std::string::npos)
                break;
            const std::string tag = lower(xhtml.substr(i + 1, end - i - 1));
            if ((tag.compare(0, 2, "br") == 0 || tag == "/p") && !out.empty())
                out += '\n';
            i = end + 1;
        } else if (c == '&') {
            const size_t end = xhtml.find(';', i);
            const std::string name = end == std::string::npos ? std::string() : xhtml.substr(i + 1, end - i - 1);
            std::string decoded;
            if (name == "amp")
                decoded = "&";
            else if (name == "lt")
                decoded = "<";
            else if (name == "gt")
                decoded = ">";
            else if (name == "quot")
                decoded = "\"";
            else if (name == "apos")
                decoded = "'";
            if (decoded.empty() || end == std::string::npos) {
                out += c;
                ++i;
            } else {
                out += decoded;
                i = end + 1;
            }
        } else {
            out += c;
            ++i;
        }
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace

bool generateFreeText(Generation &g)
{
    fz_context *ctx = g.ctx;
    const Style s = readStyle(g);
    std::string da, ds, text, rich, lineEnding;
    int rotate = 0, quadding = 0;
    std::vector<float> callout, margins;
    pdf_obj *daObj = nullptr, *dsObj = nullptr, *contents = nullptr, *rc = nullptr, *le = nullptr, *cl = nullptr,
            *rd = nullptr;
    checked(ctx, [&] {
        daObj = pdf_dict_get(ctx, g.dict, PDF_NAME(DA));
        dsObj = pdf_dict_get(ctx, g.dict, PDF_NAME(DS));
        contents = pdf_dict_get(ctx, g.dict, PDF_NAME(Contents));
        rc = pdf_dict_get(ctx, g.dict, PDF_NAME(RC));
        cl = pdf_dict_gets(ctx, g.dict, "CL");
        rd = pdf_dict_gets(ctx, g.dict, "RD");
        le = pdf_dict_get(ctx, g.dict, PDF_NAME(LE));
        if (pdf_is_array(ctx, le))
            le = pdf_array_get(ctx, le, 0);
        rotate = pdf_dict_get_int(ctx, g.dict, PDF_NAME(Rotate));
        quadding = pdf_dict_get_int(ctx, g.dict, PDF_NAME(Q));
    });
    da = textOf(ctx, daObj);
    ds = textOf(ctx, dsObj);
    text = textOf(ctx, contents);
    if (text.empty() && rc) {
        rich = textOf(ctx, rc);
        if (rich.empty()) {
            pdf_obj *stream = nullptr;
            guarded(ctx, [&] { stream = pdf_is_stream(ctx, rc) ? rc : nullptr; });
            if (stream)
                rich = streamData(ctx, stream);
        }
        text = plainText(rich);
    }
    lineEnding = textOf(ctx, le);
    callout = numbersOf(ctx, cl);
    margins = numbersOf(ctx, rd);
    const TextLook look = !da.empty() || ds.empty() ? lookOfDA(da) : lookOfDS(ds);

    // The box inside RD's margins, its sides in the text's own direction.
    FS_RECTF box = normalized(s.rect);
    if (margins.size() == 4 && margins[0] >= 0 && margins[1] >= 0 && margins[2] >= 0 && margins[3] >= 0
        && margins[0] + margins[2] < box.right - box.left && margins[1] + margins[3] < box.top - box.bottom)
        box = FS_RECTF {box.left + margins[0], box.top - margins[3], box.right - margins[2], box.bottom + margins[1]};
    rotate = ((rotate % 360) + 360) % 360 / 90 * 90;
    float w = box.right - box.left, h = box.top - box.bottom;
    if (rotate == 90 || rotate == 270)
        std::swap(w, h);
    const float b = std::max(s.width, 0.0f);

    Content out;
    out << "/GS gs\n";
    // The callout line from the point it shows to the box, with its ending
    // at that point.
    if (callout.size() >= 4) {
        std::vector<FS_POINTF> points;
        for (size_t i = 0; i + 1 < callout.size() && points.size() < 3; i += 2)
            points.push_back(FS_POINTF {callout[i], callout[i + 1]});
        const float lw = b > 0 ? b : 1;
        if (s.hasC)
            out.color(s.c, false);
        out.color(look.color, true);
        out << lw << " w\n";
        for (size_t i = 0; i < points.size(); ++i)
            out.point(points[i]) << (i == 0 ? " m\n" : " l\n");
        out << "S\n";
        const FS_POINTF d = direction(FS_POINTF {points[0].x - points[1].x, points[0].y - points[1].y});
        writeLineEnding(g, out, lineEnding, Ending {points[0], d, FS_POINTF {-d.y, d.x}}, lw, s.hasC);
    }
    // The text's own space: (0, 0) to (w, h), turned and placed on the box.
    const fz_matrix turn = fz_rotate(float(rotate));
    const fz_rect turned = fz_transform_rect(fz_make_rect(0, 0, w, h), turn);
    const fz_matrix place = fz_concat(turn, fz_translate(box.left - turned.x0, box.bottom - turned.y0));
    out << "q\n"
        << place.a << " " << place.b << " " << place.c << " " << place.d << " " << place.e << " " << place.f << " cm\n";
    if (s.hasC && s.c.type != 0) {
        out.color(s.c, false);
        out << "0 0 " << w << " " << h << " re\nf\n";
    }
    if (b > 0) {
        out << b << " w\n";
        out.dash(s.dashes, s.dashCount);
        out.color(look.color, true);
        out << (b / 2) << " " << (b / 2) << " " << (w - b) << " " << (h - b) << " re\nS\n";
    }
    out << b << " " << b << " " << (w - 2 * b) << " " << (h - 2 * b) << " re\nW\nn\n";
    const float padding = 2 * b;
    const ShownText shown = shownText(ctx, text, look.baseFont, look.size);
    const std::vector<ShownLine> lines = wrapShown(shown, w - 2 * padding);
    bool any = false;
    for (const ShownLine &line : lines)
        any = any || !line.empty();
    const int fallback = any ? fallbackFontFor(g, shown) : 0;
    if (any) {
        out << "BT\n";
        out.color(look.color, false);
        out << "/FONT " << look.size << " Tf\n";
        bool inFallback = false;
        // From above the first line, one line height down per line.
        out << "0 " << (h - padding - kAscent * look.size + kLineHeight * look.size) << " Td\n";
        const float avail = w - 2 * padding;
        float x = 0;
        for (const ShownLine &line : lines) {
            const float lineWidth = annot::lineWidth(withoutTrailingSpaces(line));
            const float nx = padding
                             + (quadding == 1   ? (avail - lineWidth) / 2
                                : quadding == 2 ? avail - lineWidth
                                                : 0);
            out << (nx - x) << " " << (-kLineHeight * look.size) << " Td\n";
            x = nx;
            writeShownLine(out, line, look.size, inFallback);
        }
        out << "ET\n";
    }
    out << "Q\n";
    return writeAppearance(g, out, "Normal", s.rect, look.baseFont, fallback);
}

} // namespace annot
} // namespace vy
