// Text of generated appearances in a standard font: WinAnsiEncoding bytes,
// their advances, lines wrapped at a width, and PDF string literals.
#include "annot/ap_generators.h"

#include "core/guarded.h"
#include "core/scoped.h"
#include "core/strings.h"

namespace vy {
namespace annot {

std::string winAnsiText(const std::string &utf8)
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

std::vector<float> textAdvances(fz_context *ctx, const std::string &text, const char *baseFont, float size)
{
    std::vector<float> widths(text.size(), 0.0f);
    FontRef font;
    guarded(ctx, [&] {
        font.reset(fz_new_base14_font(ctx, baseFont));
        for (size_t i = 0; i < text.size(); ++i) {
            const int u = fz_unicode_from_windows_1252[(unsigned char)text[i]];
            widths[i] = fz_advance_glyph(ctx, font.get(), fz_encode_character(ctx, font.get(), u), 0) * size;
        }
    });
    return widths;
}

std::vector<std::string> wrapText(fz_context *ctx, const std::string &text, float width, const char *baseFont,
                                  float size)
{
    const std::vector<float> w = textAdvances(ctx, text, baseFont, size);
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

std::string literalString(const std::string &bytes)
{
    std::string out = "(";
    for (char c : bytes) {
        if (c == '(' || c == ')' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out + ")";
}

} // namespace annot
} // namespace vy
