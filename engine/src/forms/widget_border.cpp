// Borders and backgrounds of field widgets for the form generators.
#include "forms/widget_border.h"

#include "core/guarded.h"

#include <algorithm>

namespace vy {
namespace forms {

namespace {

// Type 1 is a single grey component, from 0 for black to 1 for white. Type 0 means no colour, and
// the writers here skip what would be painted with it.
Color gray(float level)
{
    Color c;
    c.type = 1;
    c.c[0] = level;
    return c;
}

// Entries keep their order, as a dash array alternates between dash and gap lengths.
std::vector<float> numbersOf(const Pdf &pdf, pdf_obj *array)
{
    std::vector<float> out;
    for (int i = 0, n = pdf.len(array); i < n; ++i)
        out.push_back(pdf.toReal(pdf.at(array, i)));
    return out;
}

// Two bands of the edge colours and the outer ring: beveled and inset.
void writeBands(Content &out, const Box &r, float w, const BorderSpec &b, const Color &color)
{
    // The width is the doubled one from generatorBorder, so half goes to the ring and half to the
    // bands. A "W" of 1 arrives as 2: the ring covers 0 to 1 from the edge and the bands 1 to 2.
    // Both bands end in slanted cuts at the top right and bottom left corners, where they meet
    // without overlapping.
    const float h = w / 2;
    const float L = r.left, B = r.bottom, R = r.right, T = r.top;
    if (b.leftTop.type) {
        out.color(b.leftTop, false);
        out << (L + h) << " " << (B + h) << " m\n"
            << (L + h) << " " << (T - h) << " l\n"
            << (R - h) << " " << (T - h) << " l\n"
            << (R - 2 * h) << " " << (T - 2 * h) << " l\n"
            << (L + 2 * h) << " " << (T - 2 * h) << " l\n"
            << (L + 2 * h) << " " << (B + 2 * h) << " l f\n";
    }
    if (b.rightBottom.type) {
        out.color(b.rightBottom, false);
        out << (R - h) << " " << (T - h) << " m\n"
            << (R - h) << " " << (B + h) << " l\n"
            << (L + h) << " " << (B + h) << " l\n"
            << (L + 2 * h) << " " << (B + 2 * h) << " l\n"
            << (R - 2 * h) << " " << (B + 2 * h) << " l\n"
            << (R - 2 * h) << " " << (T - 2 * h) << " l f\n";
    }
    if (color.type) {
        out.color(color, false);
        // Two nested rectangles with the even-odd fill paint just the ring between them.
        out << L << " " << B << " " << (R - L) << " " << (T - B) << " re\n"
            << (L + h) << " " << (B + h) << " " << (R - L - 2 * h) << " " << (T - B - 2 * h) << " re f*\n";
    }
}

// The rectangle shrunk by half the width (no more than half its sides).
Box strokeBox(const Box &rect, float w)
{
    // Normalised first, because swapped edges give negative sides and the minimum below would then
    // enlarge the box. For a 10 by 4 rectangle and a width of 6 the limit is 2, not 3, which
    // leaves a height of 0 instead of turning the box inside out.
    const Box r = rect.normalized();
    return r.deflated(std::min({w / 2, r.width() / 2, r.height() / 2}));
}

} // namespace

Color colorOf(const Pdf &pdf, pdf_obj *array)
{
    Color c;
    if (pdf.isArray(array))
        checked(pdf.ctx(), [&] { c = annot::colorFromArray(pdf.ctx(), array); });
    return c;
}

// "BS" wins: when it is a dictionary "Border" is not read at all. What neither entry gives keeps
// the defaults of BorderSpec.
BorderSpec generatorBorder(const Pdf &pdf, pdf_obj *widget)
{
    BorderSpec b;
    pdf_obj *bs = pdf.get(widget, "BS");
    if (pdf.isDict(bs)) {
        if (pdf_obj *w = pdf.get(bs, "W"))
            b.width = pdf.toReal(w);
        pdf_obj *d = pdf.get(bs, "D");
        if (pdf.len(d) > 0)
            b.dash = numbersOf(pdf, d);
        const std::string s = pdf.bytes(pdf.get(bs, "S"));
        // The first letter decides, and a missing "S" counts as solid.
        switch (s.empty() ? 'S' : s[0]) {
        case 'B':
            b.style = BorderBeveled;
            // Room for the outer ring and the inner bands, which writeBands gives half of the
            // width apiece.
            b.width *= 2;
            b.leftTop = gray(1);
            b.rightBottom = gray(0.5f);
            break;
        case 'D':
            b.style = BorderDashed;
            break;
        case 'I':
            b.style = BorderInset;
            b.width *= 2;
            b.leftTop = gray(0.5f);
            b.rightBottom = gray(0.75f);
            break;
        case 'U':
            b.style = BorderUnderline;
            break;
        default:
            b.style = BorderSolid;
            break;
        }
        return b;
    }
    pdf_obj *border = pdf.get(widget, "Border");
    if (!pdf.isArray(border))
        return b;
    const int n = pdf.len(border);
    b.radiusX = n > 0 ? pdf.toReal(pdf.at(border, 0)) : 0;
    if (n >= 2) {
        b.radiusY = pdf.toReal(pdf.at(border, 1));
        // An array of two numbers means width 1, while a shorter one leaves the default. The
        // styled entry [2 2 0.66] gives radii of 2 and a width of 0.66.
        b.width = n >= 3 ? pdf.toReal(pdf.at(border, 2)) : 1;
    }
    pdf_obj *dash = n >= 4 ? pdf.at(border, 3) : nullptr;
    if (pdf.len(dash) > 0)
        b.dash = numbersOf(pdf, dash);
    return b;
}

// Appends a closed path, clockwise from the right end of the top edge, and leaves painting to the
// caller. Radii are limited to half the sides: 3 on a 10 by 4 rectangle becomes 3 across and 2
// down. The control points lie half a radius from the corner.
void writeRoundedPath(Content &out, const Box &rect, float radiusX, float radiusY)
{
    const float L = rect.left, B = rect.bottom, R = rect.right, T = rect.top;
    const float fx = std::min((R - L) / 2, radiusX), fy = std::min((T - B) / 2, radiusY);
    const float gx = fx / 2, gy = fy / 2;
    out << (R - fx) << " " << T << " m " << (R - gx) << " " << T << " " << R << " " << (T - gy) << " " << R << " "
        << (T - fy) << " c " << R << " " << (B + fy) << " l " << R << " " << (B + gy) << " " << (R - gx) << " " << B
        << " " << (R - fx) << " " << B << " c " << (L + fx) << " " << B << " l " << (L + gx) << " " << B << " " << L
        << " " << (B + gy) << " " << L << " " << (B + fy) << " c " << L << " " << (T - fy) << " l " << L << " "
        << (T - gy) << " " << (L + gx) << " " << T << " " << (L + fx) << " " << T << " c h ";
}

// Writes no q or Q, so colour, line width and dash stay in force for whatever the caller appends.
void writeBorder(Content &out, const Box &rect, const BorderSpec &b, const Color &color, DashSpacing spacing)
{
    const float w = b.width;
    // Written as a negation so that a width that is not a number draws nothing, like zero and
    // negative ones.
    if (!(w > 0))
        return;
    // A stroke spreads to both sides of its path, so stroked lines run half a width inside the
    // edge to stay in the rectangle.
    const float h = w / 2;
    const float L = rect.left, B = rect.bottom, R = rect.right, T = rect.top;
    switch (b.style) {
    case BorderDashed:
        if (!color.type)
            return;
        out.color(color, true);
        out << w << (spacing == DashSpacing::Spaced ? " w [" : " w[");
        for (float d : b.dash)
            out << d << " ";
        // The phase is 0. Without dash lengths the array is empty, which PDF draws as an unbroken
        // line.
        out << "] " << 0 << " d\n";
        if (b.rounded()) {
            writeRoundedPath(out, strokeBox(rect, w), b.radiusX, b.radiusY);
            out << "S\n";
        } else {
            out << (L + h) << " " << (B + h) << " m\n"
                << (L + h) << " " << (T - h) << " l\n"
                << (R - h) << " " << (T - h) << " l\n"
                << (R - h) << " " << (B + h) << " l\n"
                << (L + h) << " " << (B + h) << " l S\n";
        }
        return;
    case BorderBeveled:
    case BorderInset:
        // Called even without a border colour, since the bands have colours of their own.
        writeBands(out, rect, w, b, color);
        return;
    case BorderUnderline:
        if (!color.type)
            return;
        out.color(color, true);
        out << w << " w\n" << L << " " << (B + h) << " m\n" << R << " " << (B + h) << " l S\n";
        return;
    default:
        if (!color.type)
            return;
        if (b.rounded()) {
            out.color(color, true);
            out << w << " w ";
            writeRoundedPath(out, strokeBox(rect, w), b.radiusX, b.radiusY);
            out << "S\n";
        } else {
            // Square corners are filled as a ring, so this takes the fill colour and needs no line
            // width. On 100 by 20 with width 1 the hole is 98 by 18 at 1 1.
            out.color(color, false);
            out << L << " " << B << " " << (R - L) << " " << (T - B) << " re\n"
                << (L + w) << " " << (B + w) << " " << (R - L - 2 * w) << " " << (T - B - 2 * w) << " re\n"
                << "f*\n";
        }
        return;
    }
}

void writeFilledRect(Content &out, const Box &rect, const Color &color, float radiusX, float radiusY)
{
    if (!color.type)
        return;
    out << "q\n";
    out.color(color, false);
    // One positive radius is enough to take the rounded path.
    if (radiusX > 0 || radiusY > 0) {
        writeRoundedPath(out, rect.normalized(), radiusX, radiusY);
        out << "f\n";
    } else {
        out << rect.left << " " << rect.bottom << " " << rect.width() << " " << rect.height() << " re f\n";
    }
    out << "Q\n";
}

} // namespace forms
} // namespace vy
