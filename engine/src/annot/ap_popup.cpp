// Appearance of Popup annotations, made once: a yellow note with a black
// frame showing the author (T) and the text (Contents) in 12-point
// Helvetica, wrapped at the width of Rect.
#include "annot/ap_generators.h"

#include "core/guarded.h"
#include "core/scoped.h"
#include "core/strings.h"

namespace vy {
namespace annot {

namespace {

const float kFontSize = 12;
// Helvetica's ascent and descent in thousandths of the size.
const float kAscent = 718, kDescent = -207;

// The text as WinAnsiEncoding bytes; characters without a code there are
// left out.
std::string winAnsi(const std::string &utf8)
{
    const std::string le = utf8ToUtf16le(utf8);
    std::string out;
    for (size_t i = 0; i + 1 < le.size(); i += 2) {
        const int u = (unsigned char)le[i] | ((unsigned char)le[i + 1] << 8);
        if (u == '\n' || u == '\r') {
            out.push_back('\n');
            continue;
        }
        const int c = fz_windows_1252_from_unicode(u);
        if (c > 0)
            out.push_back(char(c));
    }
    return out;
}

// The advance of every byte of text in Helvetica at kFontSize.
std::vector<float> advances(fz_context *ctx, const std::string &text)
{
    std::vector<float> widths(text.size(), 0.0f);
    FontRef font;
    guarded(ctx, [&] {
        font.reset(fz_new_base14_font(ctx, "Helvetica"));
        for (size_t i = 0; i < text.size(); ++i) {
            const int u = fz_unicode_from_windows_1252[(unsigned char)text[i]];
            widths[i] = fz_advance_glyph(ctx, font.get(), fz_encode_character(ctx, font.get(), u), 0) * kFontSize;
        }
    });
    return widths;
}

// Lines of at most width, broken after spaces where possible.
std::vector<std::string> wrap(fz_context *ctx, const std::string &text, float width)
{
    const std::vector<float> w = advances(ctx, text);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = start, lastSpace = std::string::npos;
        float x = 0;
        while (end < text.size() && text[end] != '\n') {
            if (x + w[end] > width && end > start)
                break;
            if (text[end] == ' ')
                lastSpace = end;
            x += w[end];
            ++end;
        }
        if (end < text.size() && text[end] != '\n' && lastSpace != std::string::npos)
            end = lastSpace + 1;
        lines.push_back(text.substr(start, end - start));
        if (end < text.size() && text[end] == '\n')
            ++end;
        if (end >= text.size())
            break;
        start = end;
    }
    return lines;
}

// A PDF literal string of bytes.
std::string literal(const std::string &bytes)
{
    std::string out = "(";
    for (char c : bytes) {
        if (c == '(' || c == ')' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out + ")";
}

} // namespace

bool generatePopup(Generation &g)
{
    const Style s = readStyle(g);
    pdf_obj *author = nullptr;
    pdf_obj *contents = nullptr;
    checked(g.ctx, [&] {
        author = pdf_dict_get(g.ctx, g.dict, PDF_NAME(T));
        contents = pdf_dict_get(g.ctx, g.dict, PDF_NAME(Contents));
    });
    const FS_RECTF r = normalized(s.rect);

    Content out;
    out << "/GS gs\n1 1 0 rg\n0 0 0 RG\n1 w\n";
    out << (r.left + 0.5f) << " " << (r.bottom + 0.5f) << " " << (r.right - r.left - 1) << " " << (r.top - r.bottom - 1)
        << " re b\n";
    const std::string text = winAnsi(textOf(g.ctx, author) + "\n" + textOf(g.ctx, contents));
    const std::vector<std::string> lines = wrap(g.ctx, text, r.right - r.left);
    const float leading = (kAscent - kDescent) / 1000 * kFontSize;
    bool any = false;
    for (const std::string &line : lines)
        any = any || !line.empty();
    if (any) {
        out << "BT\n0 0 0 rg\n/FONT " << kFontSize << " Tf\n";
        out << (r.left + 3) << " " << (r.top - 3 - kAscent / 1000 * kFontSize) << " Td\n";
        bool first = true;
        for (const std::string &line : lines) {
            if (!first)
                out << "0 " << -leading << " Td\n";
            first = false;
            if (!line.empty())
                out << literal(line) << " Tj\n";
        }
        out << "ET\n";
    }
    return writeAppearance(g, out, "Normal", s.rect, true);
}

} // namespace annot
} // namespace vy
