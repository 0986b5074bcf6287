// What the form-fill generator's files share: colour and box arithmetic,
// the field's font, writing the appearance streams, the frame every kind
// draws, and each kind's reset. Only the generator's files include this.
#ifndef VY_FORMS_FILL_AP_IMPL_H
#define VY_FORMS_FILL_AP_IMPL_H

#include "forms/fill_ap.h"

#include "forms/default_appearance.h"
#include "forms/document_font.h"
#include "forms/field_model.h"
#include "forms/groups.h"
#include "forms/widget_resources.h"

#include "core/guarded.h"
#include "core/scoped.h"

#include <algorithm>
#include <cmath>

namespace vy {
namespace forms {
namespace fillap {

// ---- Colours and boxes (fill_ap.cpp)

Color gray(float level);
// Colour arithmetic of the generator: darker and halved.
Color minus(Color c, float amount);
Color halved(Color c);
bool isZero(float v);
// The largest square centred in the rectangle.
Box centerSquare(const Box &r);
Box scaledFromCenter(const Box &r, float scale);
// The border of the generator: always inside q/Q when the width is above 0.
void writeFillBorder(Content &out, const Box &rect, const BorderSpec &b, const Color &color);

// ---- Fonts and text (fill_ap.cpp)

// The DA's font and size: the DA font from DR (made as Helvetica in DR
// when missing) as font 0, and, when the text has characters it lacks, the
// substitute font of the form as font 1; each with its resource name.
struct FieldFont
{
    DocumentFonts fonts;
    std::vector<std::pair<std::string, int>> resources;
    float size = 0;
};

FieldFont fieldFont(const Pdf &pdf, pdf_obj *widget, const std::string &text);
void applySize(VariableText &vt, float size);
// "/Tx BMC", the text in its rectangle (clipped when it is larger) and
// "EMC"; nothing without text.
void writeTextBlock(Content &out, VariableText &vt, const Box &rect, const Color &color, bool centred, bool continuous,
                    const std::string &text);

// ---- Streams and the parts of every kind (fill_ap.cpp)

// Writes content under key (and state) of the widget's "AP", reusing a
// stream there; the font the text used goes into its resources.
void writeStream(const Pdf &pdf, pdf_obj *widget, const FillWidget &w, const char *key, const std::string &state,
                 const Content &content, const FieldFont *font);
void removeKeys(const Pdf &pdf, pdf_obj *widget, std::initializer_list<const char *> keys);
// The widget background and border of the window rectangle.
Content frame(const FillWidget &w, const Box &rect, const Color &background);
// The down state's edge colours: beveled swapped, inset darker.
BorderSpec downBorder(const BorderSpec &b);
std::string onStateFor(const Pdf &pdf, pdf_obj *widget);
std::string normalCaption(const Pdf &pdf, pdf_obj *widget, const char *key = "CA");

// ---- The kinds

// fill_ap_check.cpp
void resetCheck(const Pdf &pdf, pdf_obj *widget, const FillWidget &w, bool radio);

// fill_ap_choices.cpp
void resetCombo(const Pdf &pdf, pdf_obj *widget, const FillWidget &w);
// The rows of a choice field's options from top in client, the selected
// ones in the selection colour; each row's extent (as a caret line) goes
// to rowsOut.
Content listRows(const Pdf &pdf, pdf_obj *widget, FieldFont &font, const Box &client, int top,
                 const std::vector<int> &selected, const Color &text, std::vector<TextLook::Caret> *rowsOut);
FieldFont optionsFont(const Pdf &pdf, pdf_obj *widget);
void resetList(const Pdf &pdf, pdf_obj *widget, const FillWidget &w);

// fill_ap_text.cpp
// The text of a text field laid out in its window: the content (comb
// dividers and text block), the fonts used and the caret positions.
struct TextBlock
{
    FieldFont font;
    Content content;
    std::vector<TextLook::Caret> carets;
};

TextBlock textBlock(const Pdf &pdf, pdf_obj *widget, const FillWidget &w, const std::string &value);
void resetText(const Pdf &pdf, pdf_obj *widget, const FillWidget &w);

// fill_ap_button.cpp
void resetPushButton(const Pdf &pdf, pdf_obj *widget, const FillWidget &w);

} // namespace fillap
} // namespace forms
} // namespace vy

#endif
