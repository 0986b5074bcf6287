// Default appearance strings ("DA"): reading their font, size and text
// colour, writing them, and the AcroForm's own DA and resources.
#ifndef VY_FORMS_DEFAULT_APPEARANCE_H
#define VY_FORMS_DEFAULT_APPEARANCE_H

#include "annot/access.h"
#include "forms/pdf_access.h"

#include <string>

namespace vy {
namespace forms {

using annot::Color;

// The private font of field text and its default colour (45 51 66).
extern const char *const kDefaultFieldFont;
Color defaultFieldTextColor();
Color rgb255(int r, int g, int b);

// What a DA says. A DA is read as content: the last "Tf" with two operands
// gives font and size, the last of "g", "rg" and "k" with its operands the
// text colour (operands that are no numbers read as 0).
struct DefaultAppearance
{
    bool hasFont = false;
    std::string font; // the name without its slash, #xx decoded
    float size = 0;
    Color color; // type 0 without colour operator
};
DefaultAppearance parseDefaultAppearance(const std::string &da);

// "/VyPDF_Fo_0 0 Tf 0.176471 0.2 0.258824 rg\n": automatic size.
std::string defaultFieldDA();
// A DA with da's font (else defaultFont), the size, and da's colour (else
// defaultColor), ending in a line feed.
std::string buildDefaultAppearance(const std::string &da, float size, const Color &defaultColor,
                                   const std::string &defaultFont);
// "/", the name with the characters a name cannot hold as #xx.
std::string nameToken(const std::string &name);

// An AcroForm without DA gets the default DA (one with a DA keeps it) and
// its DR gets the private fonts and shadings it lacks (its own entries
// stay); false without AcroForm or for an XFA form.
bool ensureAcroFormResources(const Pdf &pdf);
// The field's DA: its inherited string, else the AcroForm's, else the
// default DA.
std::string fieldDAString(const Pdf &pdf, pdf_obj *widget);

} // namespace forms
} // namespace vy

#endif
