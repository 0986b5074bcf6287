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
#include "forms/document_font.h"
#include "forms/widget_border.h"
#include "forms/widget_resources.h"

#include <string>
#include <utility>
#include <vector>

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
// The name appearance streams give in their resources to the font that
// characters missing from a field's font are shown in, and getting that
// font: the document's fallback font (fonts/fallback_font.h), which the
// comments' appearances show such characters in too (added when missing
// and add is set), or the font of that name in fonts (the DR's Font
// dictionary) of a form written by an earlier version; empty when there is
// none or it cannot be made. Throws EngineError.
extern const char *const kSubstituteFont;
// Whether the text has a character (other than controls) the font lacks.
bool lacksCharacters(const DocumentFont &font, const std::string &text);
Node substituteFont(const Pdf &pdf, pdf_obj *fonts, bool add = true);

// Reads them; the beveled right-bottom colour is the background halved,
// the inset ones gray 0.5 and 0.75.
FillWidget fillWidget(const Pdf &pdf, pdf_obj *widget);
// The client rectangle: the window shrunk by the border width.
Box clientRect(const FillWidget &w);

// Resets the widget's appearance for its field kind; false for widgets of
// no field kind the generator knows. Throws EngineError.
bool resetWidgetAppearance(const Pdf &pdf, const Node &widget);

// A text field showing text that is not (yet) its value, as the filler's
// edit window draws it: the text content in appearance space (comb
// dividers and text block, no frame), the font resources it names (name,
// object number), the caret line at each position 0..n of the text's code
// points, and the appearance geometry. Throws EngineError.
struct TextLook
{
    struct Caret
    {
        float x = 0, bottom = 0, top = 0;
    };
    std::string content;
    std::vector<std::pair<std::string, int>> fonts;
    std::vector<Caret> carets;
    StreamGeometry geometry;
};
TextLook textLook(const Pdf &pdf, pdf_obj *widget, const std::string &text);

// The option rows of a choice field from top in client (appearance space),
// the selected ones highlighted; a caret per row: x is its option index,
// bottom and top its extent.
TextLook listLook(const Pdf &pdf, pdf_obj *widget, const Box &client, int top, const std::vector<int> &selected);

} // namespace forms
} // namespace vy

#endif
