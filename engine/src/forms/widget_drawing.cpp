// Drawing primitives of the styled field appearances.
#include "forms/widget_drawing.h"

#include "forms/document_font.h"
#include "forms/fill_ap.h"
#include "forms/stock_font.h"

#include <algorithm>
#include <cmath>

namespace vy {
namespace forms {

namespace {

// The flattening factor of the ellipse's control points, as a float.
constexpr float kEllipseFactor = 0.44959128f;
// Comb cells narrower than this are laid out as a plain field.
constexpr float kMinCombCell = 0.1f;

// Goes clockwise from the right end of the top edge, four curves joined by three lines; the
// closing h draws the top edge. The curves' control points lie m / 2 from each corner. For the box
// 0 0 100 20 and m 6, the path starts at 94 20 and curves by 97 20 and 100 17 to 100 14. The
// caller has to limit m to half the shorter side, or the edges would run backwards.
void roundedPath(Content &out, const Box &r, float m)
{
    const float o = m / 2;
    const float L = r.left, B = r.bottom, X = r.right, T = r.top;
    out << (X - m) << " " << T << " m " << (X - o) << " " << T << " " << X << " " << (T - o) << " " << X << " "
        << (T - m) << " c " << X << " " << (B + m) << " l " << X << " " << (B + o) << " " << (X - o) << " " << B << " "
        << (X - m) << " " << B << " c " << (L + m) << " " << B << " l " << (L + o) << " " << B << " " << L << " "
        << (B + o) << " " << L << " " << (B + m) << " c " << L << " " << (T - m) << " l " << L << " " << (T - o) << " "
        << (L + o) << " " << T << " " << (L + m) << " " << T << " c h ";
}

// Takes the same clockwise route as roundedPath, but the curves meet at the middle of each side,
// so the lines between them have no length. For the box 0 0 100 50 the first curve leaves 50 50,
// is steered by about 77.52 50 and 100 38.76, and ends at 100 25.
void ellipsePath(Content &out, const Box &r)
{
    const float L = r.left, B = r.bottom, X = r.right, T = r.top;
    const float o = (X - L) / 2, v = (T - B) / 2;
    const float t = kEllipseFactor * o, u = kEllipseFactor * v;
    out << (X - o) << " " << T << " m " << (X - t) << " " << T << " " << X << " " << (T - u) << " " << X << " "
        << (T - v) << " c " << X << " " << (B + v) << " l " << X << " " << (B + u) << " " << (X - t) << " " << B << " "
        << (X - o) << " " << B << " c " << (L + o) << " " << B << " l " << (L + t) << " " << B << " " << L << " "
        << (B + u) << " " << L << " " << (B + v) << " c " << L << " " << (T - v) << " l " << L << " " << (T - u) << " "
        << (L + t) << " " << T << " " << (L + o) << " " << T << " c h ";
}

// The frame both shapes share: state, colours, the path painted, or
// clipped and shaded and then stroked.
template<typename Path>
void writeShape(Content &out, const Box &rect, const PaintStyle &s, Path &&path)
{
    // A shading takes the place of the fill: with both set, the fill colour is not written.
    const bool fillUsed = s.fill && !s.shading;
    if (!s.stroke && !fillUsed && !s.shading)
        return;
    out << "q "
        << "\n";
    if (s.stroke)
        writeColorOperator(out, s.strokeColor, true);
    if (fillUsed)
        writeColorOperator(out, s.fillColor, false);
    if (s.stroke)
        out << s.lineWidth << " "
            << " w "
            << "\n";
    Box r = rect.normalized();
    // A stroke lies half on each side of its path, so the box shrinks by half the line width to
    // keep the outer edge inside rect. On 100 by 20 a line width of 2 takes 1 off each side; a
    // width of 30 takes 10, not 15, so the box becomes flat instead of turning inside out.
    if (s.stroke)
        r = r.deflated(std::min({r.width() / 2, r.height() / 2, s.lineWidth / 2}));
    // With a shading, fillUsed is false, so the operator is S, or n without a stroke; that n is
    // never written, because the shading branch writes the operator only when stroking.
    const char *paint = s.stroke && fillUsed ? "B " : s.stroke ? "S " : fillUsed ? "f " : "n ";
    if (!s.shading) {
        path(r);
        out << paint << "\n";
    } else {
        // This inner q/Q keeps the clip and the scaling matrix to the shading; the stroke after it
        // would otherwise be cut at the path and have its line width stretched.
        out << "q "
            << "\n";
        path(r);
        out << " W n "
            << "\n";
        // Maps the unit square onto r, so a shading's coordinates run from 0 to 1 at whatever
        // size. It comes after the clip path, whose numbers are unscaled. For r 1 1 99 19 this
        // writes "98 0 0 18 1 1 cm".
        out << (r.right - r.left) << " 0 0 " << (r.top - r.bottom) << " " << r.left << " " << r.bottom << " cm"
            << "\n";
        out << "/" << s.shadingName << " sh "
            << "\n";
        out << "Q "
            << "\n";
        if (s.stroke) {
            // The clip used up the first path, so the stroke needs it written again.
            path(r);
            out << paint << "\n";
        }
    }
    out << "Q "
        << "\n";
}

// ---- Text --------------------------------------------------------------------

// The layout's fonts: the stock font as font 0 under its alias and, when
// given, the substitute font as font 1 for the characters the stock font
// lacks.
class StockFonts : public TextMetrics
{
public:
    StockFonts(const StockFont &font, const std::string &alias, const DocumentFont *substitute)
        : m_font(font), m_alias(alias), m_substitute(substitute)
    { }
    int charWidth(int fontIndex, uint32_t c) override
    {
        return fontIndex == 0 ? m_font.charWidth(c) : fontIndex == 1 ? m_substitute->charWidth(c) : 0;
    }
    int ascent(int fontIndex) override
    {
        return fontIndex == 0 ? m_font.ascent() : fontIndex == 1 ? m_substitute->ascent() : 0;
    }
    int descent(int fontIndex) override
    {
        return fontIndex == 0 ? m_font.descent() : fontIndex == 1 ? m_substitute->descent() : 0;
    }
    // The stock font wins whenever it has the character. 1 is returned only with a substitute
    // present, which is why the other methods use m_substitute unchecked for index 1; -1 gives
    // zero widths and empty text there.
    int fontIndexFor(uint32_t c) override
    {
        if (m_font.charCode(c) >= 0)
            return 0;
        return m_substitute && m_substitute->charCode(c) >= 0 ? 1 : -1;
    }
    std::string alias(int fontIndex) override
    {
        return fontIndex == 0 ? m_alias : fontIndex == 1 ? std::string(kSubstituteFont) : std::string();
    }
    std::string encode(int fontIndex, uint32_t c) override
    {
        if (fontIndex == 1)
            return m_substitute->encode(c);
        const int code = fontIndex == 0 ? m_font.charCode(c) : -1;
        return code >= 0 ? std::string(1, char(code)) : std::string();
    }

private:
    // Both fonts are only referred to, so they must outlive the layout that uses this object.
    const StockFont &m_font;
    std::string m_alias;
    const DocumentFont *m_substitute;
};

} // namespace

void writeColorOperator(Content &out, const Color &color, bool stroking)
{
    out.color(color, stroking);
}

void writeRoundedRect(Content &out, const Box &rect, float radius, const PaintStyle &style)
{
    writeShape(out, rect, style, [&](const Box &r) {
        // The limit is taken from the box writeShape passes in, already shrunk for the stroke:
        // radius 12 on 100 by 20 becomes 10, and 9 with a line width of 2.
        const float m = std::min({radius, r.width() / 2, r.height() / 2});
        roundedPath(out, r, m);
    });
}

void writeEllipse(Content &out, const Box &rect, const PaintStyle &style)
{
    writeShape(out, rect, style, [&](const Box &r) { ellipsePath(out, r); });
}

void writeCheckMark(Content &out, const Box &r, const Color &color)
{
    out << "q\n";
    writeColorOperator(out, color, false);
    const double sx = (double(r.right) - r.left) / 100.0;
    // The mark is drawn on a grid of 100 units with y running down from the top left corner, hence
    // the negative scale and the origin at r.top. In the box 10 10 30 30 the scales are 0.2 and
    // -0.2, and the start 4.734 59.094 lands at about 10.95 18.18.
    const double sy = -(double(r.top) - r.bottom) / 100.0;
    out << sx << " 0 0 " << sy << " " << r.left << " " << r.top << " cm ";
    out << "4.734 59.094 m 30.16 93.801 l 35.945 101.113 40.125 101.727 45.375 94.84 ";
    out << "c 97.73 16.289 l 104.699 5.125 90.344 -6.566 82.199 5.492 c 43.008 65.344 ";
    out << "l 40 68.871 37.801 69.449 33.988 65.477 c 17.613 45.078 l 8.059 33.883 ";
    out << "-6.941 46.246 4.734 59.094 c h f\n";
    out << "Q\n";
}

void writeTextBlock(const Pdf &pdf, Content &out, const std::string &text, const std::string &fontAlias, float size,
                    const Color &color, const Box &rect, float offsetX, float offsetY, unsigned flags, int count)
{
    if (text.empty() || fontAlias.empty())
        return;
    pdf_obj *form = pdf.acroForm();
    pdf_obj *dr = form ? pdf.get(form, "DR") : nullptr;
    pdf_obj *fonts = pdf.isDict(dr) ? pdf.get(dr, "Font") : nullptr;
    pdf_obj *fontDict = pdf.isDict(fonts) ? pdf.get(fonts, fontAlias.c_str()) : nullptr;
    StockFont font;
    if (!pdf.isDict(fontDict) || !font.load(pdf.ctx(), pdf.bytes(pdf.get(fontDict, "BaseFont"))))
        return;
    const Box plate = rect.normalized();
    // An empty rectangle shows nothing (and no size can be fitted to it).
    if (!(plate.width() > 0) || !(plate.height() > 0))
        return;

    // Characters the stock font lacks come from the substitute font (the
    // document's fallback font, added when missing; the stream's resources
    // refer to it).
    DocumentFont substitute;
    bool lacks = false;
    // Control characters such as line breaks, and U+FFFD, do not count as lacking, so they alone
    // never bring in the substitute font.
    for (uint32_t c : codePoints(text))
        lacks = lacks || (c >= 0x20 && c != 0xFFFD && font.charCode(c) < 0);
    const Node sub = lacks ? substituteFont(pdf, fonts) : Node();
    // If the substitute cannot be loaded, the layout gets a null pointer and the characters the
    // stock font lacks have font index -1.
    const bool substituted = sub && substitute.load(pdf, sub.dict);
    StockFonts layoutFonts(font, fontAlias, substituted ? &substitute : nullptr);
    VariableText vt(layoutFonts);
    vt.setPlateRect(plate);
    vt.setMultiLine(flags & TextMultiLine);
    vt.setAutoReturn(flags & TextAutoReturn);
    vt.setAlignment((flags & TextRight) ? 2 : (flags & TextCenter) ? 1 : 0);
    if (flags & TextPassword)
        vt.setPasswordChar('*');
    // With TextComb, count is the number of cells: 100 units and 10 cells give cells of 10.
    // Without cells of usable width, the same count limits the characters.
    if ((flags & TextComb) && count > 0 && plate.width() / float(count) >= kMinCombCell)
        vt.setCharArray(count);
    else
        vt.setLimitChar(count);
    if (size <= 0 || std::fabs(size) < 0.0001f)
        vt.setAutoFontSize(true);
    else
        vt.setFontSize(size);
    vt.layout(text);

    const Box content = vt.contentRect();
    // Vertical alignment replaces the caller's offsetY, and TextBottom wins over TextVCenter; with
    // neither flag the caller's offset stays. For a plate 20 high and content 12 high the offset
    // is -8 at the bottom and -4 in the centre.
    if (flags & TextBottom)
        offsetY = -(plate.height() - content.height());
    else if (flags & TextVCenter)
        offsetY = -(plate.height() / 2 - content.height() / 2);

    // Fetched before anything is written, so a layout without words leaves no empty text object in
    // the stream.
    const std::string words = vt.content(offsetX, offsetY, false);
    if (words.empty())
        return;
    out << "q BT "
        << "\n";
    writeColorOperator(out, color, false);
    out << words << "ET "
        << "\n"
        << "Q "
        << "\n";
}

} // namespace forms
} // namespace vy
