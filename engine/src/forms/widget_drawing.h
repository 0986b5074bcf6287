// Drawing primitives of the styled field appearances: colour operators,
// rounded rectangles, ellipses, the check mark and blocks of text laid out
// by the variable-text layout in a private font. Numbers are written as
// the annotation generator writes them (six significant digits).
#ifndef VY_FORMS_WIDGET_DRAWING_H
#define VY_FORMS_WIDGET_DRAWING_H

#include "annot/ap_writer.h"
#include "forms/pdf_access.h"
#include "forms/variable_text.h"

#include <string>

namespace vy {
namespace forms {

using annot::Color;
using annot::Content;

// Text block flags.
enum TextFlag : unsigned {
    TextMultiLine = 0x001,
    TextAutoReturn = 0x002,
    TextLeft = 0x004,
    TextCenter = 0x008,
    TextRight = 0x010,
    TextTop = 0x020,
    TextVCenter = 0x040,
    TextBottom = 0x080,
    TextPassword = 0x100,
    TextComb = 0x200,
};

// The colour operator ("g", "rg", "k"; capital when stroking) and a line
// feed; nothing for a transparent colour.
void writeColorOperator(Content &out, const Color &color, bool stroking);

// A rectangle with rounded corners: stroked inside its edge, filled, or
// clipped and painted with a shading (mapped onto the rectangle).
struct PaintStyle
{
    bool stroke = false;
    Color strokeColor;
    float lineWidth = 0;
    bool fill = false;
    Color fillColor;
    bool shading = false;
    std::string shadingName;
};
void writeRoundedRect(Content &out, const Box &rect, float radius, const PaintStyle &style);
void writeEllipse(Content &out, const Box &rect, const PaintStyle &style);
void writeCheckMark(Content &out, const Box &rect, const Color &color);

// Lays text out in rect with the font alias of the AcroForm's DR (a
// standard font) and writes it word by word; nothing when the text is
// empty or the font cannot be had. size not above 0: automatic size.
// count: comb cells with TextComb, else the character limit (0: none).
void writeTextBlock(const Pdf &pdf, Content &out, const std::string &text, const std::string &fontAlias, float size,
                    const Color &color, const Box &rect, float offsetX, float offsetY, unsigned flags, int count);

} // namespace forms
} // namespace vy

#endif
