// The metrics of a standard font as the widget text layout uses them:
// MuPDF's built-in programs of the 14 standard fonts, with WinAnsi codes
// (the built-in codes for Symbol and ZapfDingbats).
#ifndef VY_FORMS_STOCK_FONT_H
#define VY_FORMS_STOCK_FONT_H

#include "core/scoped.h"

#include <array>
#include <cstdint>
#include <string>

namespace vy {
namespace forms {

class StockFont
{
public:
    // The standard font a BaseFont name stands for (the standard names and
    // the usual Arial, Times New Roman and Courier New names); false when
    // it is none. Throws EngineError.
    bool load(fz_context *ctx, const std::string &baseFont);

    // The standard name ("Helvetica" ...).
    const std::string &name() const { return m_name; }
    bool isSymbolic() const { return m_symbolic; }
    // The character code of a Unicode character, or -1 when the font's
    // encoding has none.
    int charCode(uint32_t unicode) const;
    // The advance in thousandths of the em; 0 without a code.
    int charWidth(uint32_t unicode) const;
    // Ascent and descent in thousandths of the em (descent negative).
    int ascent() const { return m_ascent; }
    int descent() const { return m_descent; }

private:
    fz_context *m_ctx = nullptr;
    FontRef m_font;
    std::string m_name;
    bool m_symbolic = false;
    int m_ascent = 0;
    int m_descent = 0;
    // Widths by code, -1 until looked up.
    mutable std::array<int, 256> m_widths {};
};

} // namespace forms
} // namespace vy

#endif
