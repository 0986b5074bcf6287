// Metrics of the standard fonts for the widget text layout.
#include "forms/stock_font.h"

#include "core/guarded.h"
#include "fonts/standard_fonts.h"

#include <cmath>
#include <cstring>

namespace vy {
namespace forms {

namespace {

const char *standardFor(const std::string &baseFont)
{
    std::string name;
    for (char c : baseFont)
        if (c != ' ')
            name.push_back(c);
    // The standard names and the names documents give the faces they
    // stand in for ("ArialMT", "TimesNewRoman,Bold" ...).
    return fonts::standardFontName(fonts::standardFontIndex(name.c_str()));
}

int thousandths(float em)
{
    return int(std::lround(em * 1000.0f));
}

} // namespace

bool StockFont::load(fz_context *ctx, const std::string &baseFont)
{
    const char *standard = standardFor(baseFont);
    if (!standard)
        return false;
    m_ctx = ctx;
    m_name = standard;
    m_symbolic = m_name == "Symbol" || m_name == "ZapfDingbats";
    m_widths.fill(-1);
    float ascender = 0, descender = 0;
    checked(ctx, [&] {
        m_font.reset(fz_new_base14_font(ctx, standard));
        ascender = fz_font_ascender(ctx, m_font.get());
        descender = fz_font_descender(ctx, m_font.get());
    });
    m_ascent = thousandths(ascender);
    m_descent = thousandths(descender);
    return true;
}

int StockFont::charCode(uint32_t unicode) const
{
    if (m_symbolic)
        return unicode >= 0x20 && unicode < 0x100 ? int(unicode) : -1;
    if (unicode < 0x20)
        return -1;
    return fz_windows_1252_from_unicode(int(unicode));
}

int StockFont::charWidth(uint32_t unicode) const
{
    const int code = charCode(unicode);
    if (code < 0 || code > 255 || !m_font)
        return 0;
    int &width = m_widths[size_t(code)];
    if (width < 0) {
        float advance = 0;
        // Symbolic fonts are read by their built-in codes, the others by
        // the character the code stands for.
        const int character = m_symbolic ? code : int(unicode);
        checked(m_ctx, [&] {
            const int glyph = fz_encode_character(m_ctx, m_font.get(), character);
            advance = glyph > 0 ? fz_advance_glyph(m_ctx, m_font.get(), glyph, 0) : 0.0f;
        });
        width = thousandths(advance);
    }
    return width;
}

} // namespace forms
} // namespace vy
