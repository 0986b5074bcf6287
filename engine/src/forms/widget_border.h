// Borders of field widgets as the form generators draw them: width,
// style, dash pattern and corner radii read from "BS" or "Border", and the
// border and background content with rounded corners.
#ifndef VY_FORMS_WIDGET_BORDER_H
#define VY_FORMS_WIDGET_BORDER_H

#include "annot/ap_writer.h"
#include "forms/pdf_access.h"
#include "forms/variable_text.h"

#include <vector>

namespace vy {
namespace forms {

using annot::Color;
using annot::Content;

enum BorderStyle { BorderSolid = 0, BorderDashed = 1, BorderBeveled = 2, BorderInset = 3, BorderUnderline = 4 };

struct BorderSpec
{
    float width = 1;
    int style = BorderSolid;
    std::vector<float> dash {3, 0};
    float radiusX = 0, radiusY = 0;
    Color leftTop, rightBottom; // beveled and inset
    bool rounded() const { return radiusX > 0 || radiusY > 0; }
};

// The border as the engine's generator of text, combo and list widgets
// reads it: "BS" (W, all of D, the style by the first letter of S; beveled
// and inset doubled with their gray edges), else "Border" (radii, width,
// dashes; solid).
BorderSpec generatorBorder(const Pdf &pdf, pdf_obj *widget);

// The rounded path of rect with the radii (clamped to half the sides),
// control points half a radius from each corner, ending " c h ".
void writeRoundedPath(Content &out, const Box &rect, float radiusX, float radiusY);

// How a dash pattern is written: " w [d ] 0 d" by the page generator,
// " w[d ] 0 d" by the form-fill generator.
enum class DashSpacing { Spaced, Tight };

// The border content (without the enclosing q/Q): nothing for a width not
// above 0; dashed and rounded solid borders stroked inside the rectangle,
// square solid ones as a filled frame, beveled, inset and underline as
// filled bands and lines.
void writeBorder(Content &out, const Box &rect, const BorderSpec &border, const Color &color,
                 DashSpacing spacing = DashSpacing::Spaced);

// A rectangle filled with the colour (rounded with radii above 0), inside
// "q"/"Q"; nothing for a transparent colour.
void writeFilledRect(Content &out, const Box &rect, const Color &color, float radiusX, float radiusY);

// A colour from an array ("MK" "BC", "BG"): transparent when absent.
Color colorOf(const Pdf &pdf, pdf_obj *array);

} // namespace forms
} // namespace vy

#endif
