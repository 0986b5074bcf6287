// Text of generated appearances: each character in a standard font when
// its WinAnsiEncoding holds it, else in the document's fallback font; the
// advances at a size, lines of at most a width broken after spaces where
// possible, and their writing.
#include "annot/ap_generators.h"

#include "core/document_registry.h"
#include "core/guarded.h"
#include "core/scoped.h"
#include "core/strings.h"
#include "fonts/fallback_font.h"

namespace vy {
namespace annot {

namespace {

// Whether a character reads right when drawn on its own, left to right:
// the alphabets, marks and symbols that need neither shaping nor a
// right-to-left order. Others (Hebrew, Arabic, the Indic scripts ...) are
// left out rather than shown wrongly.
bool standsAlone(int u)
{
    static const int ranges[][2] = {{0x0000, 0x058F}, {0x10A0, 0x10FF}, {0x1D00, 0x1FFF}, {0x2000, 0x2BFF},
                                    {0x2C00, 0x2E7F}, {0xA640, 0xA7FF}, {0xFB00, 0xFB06}};
    for (const auto &r : ranges)
        if (u >= r[0] && u <= r[1])
            return true;
    return false;
}

} // namespace

ShownText shownText(fz_context *ctx, const std::string &utf8, const char *baseFont, float size)
{
    ShownText shown;
    const std::string le = utf8ToUtf16le(utf8);
    std::vector<int> units;
    for (size_t i = 0; i + 1 < le.size(); i += 2)
        units.push_back((unsigned char)le[i] | ((unsigned char)le[i + 1] << 8));
    FontRef standard, fallback;
    bool fallbackTried = false;
    guarded(ctx, [&] { standard.reset(fz_new_base14_font(ctx, baseFont)); });
    for (size_t i = 0; i < units.size(); ++i) {
        int u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        ShownChar c;
        if (u == '\n' || u == '\r') {
            c.lineBreak = true;
            shown.chars.push_back(c);
            continue;
        }
        const int byte = u <= 0xFFFF ? fz_windows_1252_from_unicode(u) : -1;
        if (byte > 0) {
            c.code = unsigned(byte);
            c.space = byte == ' ';
            fz_font *font = standard.get();
            guarded(ctx, [&] {
                if (font)
                    c.advance = fz_advance_glyph(ctx, font, fz_encode_character(ctx, font, u), 0) * size;
            });
            shown.chars.push_back(c);
            continue;
        }
        // A character the standard font's encoding lacks: the fallback
        // face's glyph, if it has one; else it is left out.
        if (!standsAlone(u))
            continue;
        if (!fallbackTried) {
            fallbackTried = true;
            fallback.reset(fonts::fallbackFace(ctx));
        }
        fz_font *font = fallback.get();
        int gid = 0;
        guarded(ctx, [&] {
            if (!font)
                return;
            gid = fz_encode_character(ctx, font, u);
            if (gid > 0)
                c.advance = fz_advance_glyph(ctx, font, gid, 0) * size;
        });
        if (gid <= 0 || gid > 0xFFFF)
            continue;
        c.fallback = true;
        c.code = unsigned(gid);
        shown.chars.push_back(c);
        shown.anyFallback = true;
    }
    return shown;
}

std::vector<ShownLine> wrapShown(const ShownText &text, float width)
{
    const std::vector<ShownChar> &t = text.chars;
    std::vector<ShownLine> lines;
    size_t start = 0;
    while (start <= t.size()) {
        size_t end = start, lastSpace = std::string::npos;
        float x = 0;
        while (end < t.size() && !t[end].lineBreak) {
            if (x + t[end].advance > width && end > start)
                break;
            if (t[end].space)
                lastSpace = end;
            x += t[end].advance;
            ++end;
        }
        if (end < t.size() && !t[end].lineBreak && lastSpace != std::string::npos)
            end = lastSpace + 1;
        lines.emplace_back(t.begin() + ptrdiff_t(start), t.begin() + ptrdiff_t(end));
        if (end < t.size() && t[end].lineBreak)
            ++end;
        if (end >= t.size())
            break;
        start = end;
    }
    return lines;
}

ShownLine withoutTrailingSpaces(const ShownLine &line)
{
    size_t n = line.size();
    while (n > 0 && line[n - 1].space)
        --n;
    return ShownLine(line.begin(), line.begin() + ptrdiff_t(n));
}

float lineWidth(const ShownLine &line)
{
    float w = 0;
    for (const ShownChar &c : line)
        w += c.advance;
    return w;
}

void writeShownLine(Content &out, const ShownLine &line, float size, bool &inFallback)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < line.size();) {
        const bool fallback = line[i].fallback;
        if (fallback != inFallback) {
            out << (fallback ? "/FALLBACK " : "/FONT ") << size << " Tf\n";
            inFallback = fallback;
        }
        std::string run;
        for (; i < line.size() && line[i].fallback == fallback; ++i) {
            const unsigned code = line[i].code;
            if (fallback) {
                for (int shift : {12, 8, 4, 0})
                    run.push_back(kHex[(code >> shift) & 15]);
            } else {
                run.push_back(char(code));
            }
        }
        out << (fallback ? "<" + run + ">" : literalString(run)) << " Tj\n";
    }
}

int fallbackFontFor(Generation &g, const ShownText &text)
{
    if (!text.anyFallback)
        return 0;
    return fonts::fallbackFont(g.ctx, documentOf(g.doc));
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
