// What the filler's files share: the look-ups of widgets and values, the
// text editing steps and the choices of lists and combos. Only the
// filler's files include this.
#ifndef VY_FORMFILL_FILLER_IMPL_H
#define VY_FORMFILL_FILLER_IMPL_H

#include "formfill/filler.h"

#include "core/page.h"
#include "core/scoped.h"
#include "core/strings.h"
#include "formfill/actions.h"
#include "js/runtime.h"
#include "forms/field_model.h"
#include "forms/fill_ap.h"
#include "forms/filler_windows.h"
#include "forms/form_handle.h"
#include "forms/groups.h"

#include <algorithm>
#include <cmath>

namespace vy {
namespace formfill {
namespace filling {

using namespace vy::forms;

// ---- Widgets and places (filler_fields.cpp)

Box rectOf(const Pdf &pdf, pdf_obj *widget);
bool shown(const Pdf &pdf, pdf_obj *annot);
// Fields that take input: not read-only, not signatures, not XFA.
bool takesInput(const Pdf &pdf, pdf_obj *widget);
Node widgetByNumber(const Pdf &pdf, int num);
// Where the widget's appearance space lies on the page.
fz_matrix appearanceToPage(const Pdf &pdf, pdf_obj *widget, const StreamGeometry &g);
StreamGeometry geometryOf(const Pdf &pdf, pdf_obj *widget);
fz_point toAppearance(const Pdf &pdf, pdf_obj *widget, float x, float y);

// ---- Values (filler_fields.cpp)

std::u32string toU32(const std::string &utf8);
std::string fieldValue(const Pdf &pdf, pdf_obj *widget);
Node valueHolder(const Pdf &pdf, const Node &widget);

// ---- Text editing (filler_text.cpp)

bool editsText(const Focus &f, const Pdf &pdf, pdf_obj *widget);
// Keeps the edit for undo.
void remember(Focus &f);
bool insertText(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *widget, std::u32string text);
std::vector<TextLook::Caret> caretsOf(const Pdf &pdf, pdf_obj *widget, const Focus &f);
int positionAt(const std::vector<TextLook::Caret> &carets, fz_point p);
int verticalMove(const std::vector<TextLook::Caret> &carets, int from, bool up);
void commitText(FPDF_FORMHANDLE form, const Pdf &pdf, const Node &widget);
void tellTextFocus(FPDF_FORMHANDLE form, const Focus &f, bool focus);

// ---- Lists and combos (filler_choices.cpp)

pdf_obj *optionsOf(const Pdf &pdf, pdf_obj *widget);
std::string optionExport(const Pdf &pdf, pdf_obj *options, int i);
std::string optionShown(const Pdf &pdf, pdf_obj *options, int i);
std::vector<int> selectionOf(const Pdf &pdf, pdf_obj *widget);
void writeSelection(FPDF_FORMHANDLE form, const Pdf &pdf, const Node &widget, std::vector<int> chosen);

constexpr int kPopupRows = 10;

// The open list of a combo in appearance space: below the window. A list
// of more options than it shows has a scroll bar at its right (bar, with
// the thumb showing which rows are shown; both empty otherwise).
struct Popup
{
    Box area;
    TextLook rows;
    int top = 0; // the first option shown
    int count = 0; // the options
    Box bar, thumb;
};

Popup popupOf(const Pdf &pdf, pdf_obj *widget, const Focus &f);
// Scrolls the open list of the focused combo by p_rows (up when
// positive) and repaints it; false when it cannot scroll.
bool scrollPopup(FPDF_FORMHANDLE form, const Pdf &pdf, const Node &combo, int p_rows);
int rowAt(const TextLook &rows, fz_point p);
void moveChoice(FPDF_FORMHANDLE form, const Pdf &pdf, const Node &widget, int to);

} // namespace filling
} // namespace formfill
} // namespace vy

#endif
