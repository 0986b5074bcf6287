// The filler: what mouse and keys do to the fields of a form environment.
// Focus moves by click and Tab; text fields and editable combos edit a
// copy of their value with caret, selection and undo, and write it back
// (V, then the appearance rebuilt by the form-fill generator) when the
// focus ends; check boxes and radios toggle; combo lists open and lists
// select. Read-only and signature fields take no input.
//
// Every function runs under the entry wrapper with a document that has no
// XFA form and throws EngineError on MuPDF errors.
#ifndef VY_FORMFILL_FILLER_H
#define VY_FORMFILL_FILLER_H

#include "formfill/environment.h"
#include "forms/variable_text.h"

namespace vy {
namespace formfill {

using forms::Node;
using forms::Pdf;

// The topmost shown widget under a page point, or empty.
Node widgetAt(const Pdf &pdf, pdf_obj *page, float x, float y);

// The focused widget's dictionary, or null.
pdf_obj *focusedWidget(const Pdf &pdf, FPDF_FORMHANDLE form);

// The page dictionary (resolved) a widget lies on: its P when that page
// of the page tree lists it, else the first page whose Annots hold it; null
// when none does. Its index in the tree goes to index when given.
pdf_obj *pageOfWidget(const Pdf &pdf, pdf_obj *widget, int num, int *index = nullptr);

// Whether two page objects, references or dictionaries, are one page (a
// loaded page keeps the tree's reference, a widget's P leads to the
// dictionary).
bool samePage(const Pdf &pdf, pdf_obj *a, pdf_obj *b);

// Moves the focus to the widget (false when it cannot take it) or ends it,
// committing the edited value unless commit is false.
bool setFocus(FPDF_FORMHANDLE form, const Pdf &pdf, const Node &widget, int modifiers);
bool killFocus(FPDF_FORMHANDLE form, const Pdf &pdf, bool commit);

// Mouse input in page space on a page dictionary; true when taken.
bool mouseDown(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *page, float x, float y, int modifiers);
bool mouseUp(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *page, float x, float y, int modifiers);
bool mouseDoubleClick(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *page, float x, float y, int modifiers);
bool mouseMove(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *page, float x, float y, int modifiers);
bool mouseWheel(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *page, float x, float y, int dy);

// Keys and characters for the focused field; true when taken.
bool keyDown(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *page, int key, int modifiers);
bool charInput(FPDF_FORMHANDLE form, const Pdf &pdf, uint32_t c, int modifiers);

// The focused editable text and its selection (UTF-8); replacing the
// selection (keep: the inserted text stays selected); select all; undo.
bool focusedText(FPDF_FORMHANDLE form, const Pdf &pdf, std::string &out);
bool selectedText(FPDF_FORMHANDLE form, const Pdf &pdf, std::string &out);
bool replaceSelection(FPDF_FORMHANDLE form, const Pdf &pdf, const std::u32string &text, bool keep);
bool selectAll(FPDF_FORMHANDLE form, const Pdf &pdf);
bool undo(FPDF_FORMHANDLE form, bool redo);

// Options of the focused list or combo.
bool isIndexSelected(FPDF_FORMHANDLE form, const Pdf &pdf, int index);
bool setIndexSelected(FPDF_FORMHANDLE form, const Pdf &pdf, int index, bool selected);

// FPDF_FORMFIELD_* of a widget.
int formFieldType(const Pdf &pdf, pdf_obj *widget);

// The form layer of a page: the widget the overlay replaces and the
// overlay itself (highlight, focused field's window, text, caret,
// selection, open combo list) on dev, userToDevice mapping page space.
pdf_obj *replacedWidget(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *page);
void drawOverlay(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *page, fz_device *dev, fz_matrix userToDevice);

// Rebuilds the look of every widget of the field and tells the host.
void refreshField(FPDF_FORMHANDLE form, const Pdf &pdf, const Node &widget);
// The same with the field's widgets already known (fieldControls(); empty:
// the widget alone).
void refreshControls(FPDF_FORMHANDLE form, const Pdf &pdf, const Node &widget, std::vector<Node> controls);

// Tells the host a widget's area changed (FFI_Invalidate) on the open
// pages showing it.
void invalidate(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *widget);

// UTF-8 of code points.
std::string utf8Of(const std::u32string &text);

} // namespace formfill
} // namespace vy

#endif
