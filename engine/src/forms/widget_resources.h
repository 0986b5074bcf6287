// The private resources of the engine's styled field appearances: two
// standard fonts and nine gradient shadings kept in the AcroForm's "DR",
// and the resources and geometry of every stream built from them.
#ifndef VY_FORMS_WIDGET_RESOURCES_H
#define VY_FORMS_WIDGET_RESOURCES_H

#include "annot/access.h"
#include "forms/pdf_access.h"

#include <string>

namespace vy {
namespace forms {

using annot::Color;

// Private resource names.
extern const char *const kPushButtonFont; // "VyPDF_Fo_PB"
// "VyPDF_Sh_PB_", "VyPDF_Sh_CB_", "VyPDF_Sh_RB_" followed by N, R or D.
extern const char *const kPushButtonShading;
extern const char *const kCheckBoxShading;
extern const char *const kRadioDotShading;

// Adds the missing private fonts and shadings to a DR dictionary (entries
// already there are kept).
bool installWidgetResources(const Pdf &pdf, pdf_obj *dr);
// A new indirect standard Type 1 font (index 0 to 13, WinAnsiEncoding)
// under name in a font dictionary.
bool addStandardFontResource(const Pdf &pdf, pdf_obj *fonts, const char *name, int index);
struct Point
{
    float x = 0, y = 0;
};
bool addAxialShadingResource(const Pdf &pdf, pdf_obj *shadings, const std::string &name, Point from, Point to,
                             const Color &c0, const Color &c1);
bool addRadialShadingResource(const Pdf &pdf, pdf_obj *shadings, const std::string &name, Point c0Centre, float r0,
                              Point c1Centre, float r1, const Color &c0, const Color &c1);

// Empties a stream's resources and refers to the AcroForm DR's private
// fonts and shadings a field kind's stream of state suffix ("N", "R",
// "D") uses, and with substitute to the font of the characters the field
// font lacks (substituteFont, when there is one).
bool setAppearanceResources(const Pdf &pdf, pdf_obj *resources, const std::string &suffix, int kind, bool substitute);

// "Matrix" and "BBox" of a generated stream for the rotation and the
// widget's width and height.
struct StreamGeometry
{
    float matrix[6] = {1, 0, 0, 1, 0, 0};
    float bbox[4] = {0, 0, 0, 0}; // left bottom right top
};
StreamGeometry appearanceMatrix(int rotation, float width, float height);

// The stream under key of an "AP" dictionary, or under state in the
// dictionary under key (made when missing); a stream already there is
// reused, else a new one is referred to.
pdf_obj *appearanceStreamAt(const Pdf &pdf, pdf_obj *ap, const char *key, const std::string &state);
// A form XObject's Type, Subtype, FormType, Matrix and BBox.
void setFormGeometry(const Pdf &pdf, pdf_obj *stream, const StreamGeometry &geometry);

// Empties an array and fills it with a colour's components.
void fillColorArray(const Pdf &pdf, pdf_obj *array, const Color &color);

} // namespace forms
} // namespace vy

#endif
