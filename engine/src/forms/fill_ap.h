// The form-fill generator: the appearance streams the form environment
// writes when it resets a widget (after its value changed, or when the
// program refreshes a plain-look field), for all six kinds of fields:
// backgrounds and borders with corner radii and real widths and dashes,
// check boxes and radios in a square at the left, the combo button, the
// selected rows of list boxes, comb fields and push-button captions and
// icons.
#ifndef VY_FORMS_FILL_AP_H
#define VY_FORMS_FILL_AP_H

#include "forms/pdf_access.h"
#include "forms/widget_border.h"

namespace vy {
namespace forms {

// The widget's values the form-fill generator and the filler windows use.
struct FillWidget
{
    Box window; // the rotated rectangle (0, 0, w, h), or (0, 0, h, w)
    BorderSpec border; // width doubled for beveled and inset
    Color borderColor, background, text;
    bool uiStyle = false;
    int rotation = 0;
};
// Reads them; the beveled right-bottom colour is the background halved,
// the inset ones gray 0.5 and 0.75.
FillWidget fillWidget(const Pdf &pdf, pdf_obj *widget);
// The client rectangle: the window shrunk by the border width.
Box clientRect(const FillWidget &w);

// Resets the widget's appearance for its field kind; false for widgets of
// no field kind the generator knows. Throws EngineError.
bool resetWidgetAppearance(const Pdf &pdf, const Node &widget);

} // namespace forms
} // namespace vy

#endif
