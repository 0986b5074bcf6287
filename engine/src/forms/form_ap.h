// The engine's generator of the normal appearance of text, combo-box and
// list-box widgets from their default appearance, value and border, and
// the first-time generation of widgets without appearance.
#ifndef VY_FORMS_FORM_AP_H
#define VY_FORMS_FORM_AP_H

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace vy {
namespace forms {

// Writes the widget's "AP" "N" for text fields ("FT" Tx) and choice fields
// ("FT" Ch); false for other widgets or when the DA, its font or the
// AcroForm's font resources are missing. Throws EngineError.
bool generateFormAP(fz_context *ctx, pdf_document *doc, pdf_obj *widget);

// For the annotation list and the page's drawing: generates the normal
// appearance of a widget that has none (and is not hidden) and marks it
// as generated: with generateFormAP when the AcroForm's NeedAppearances
// is true and the field is a text or choice field, else with the form-fill
// generator for every field kind. Throws EngineError.
void generateFormAPIfNeeded(fz_context *ctx, pdf_document *doc, pdf_obj *widget);

} // namespace forms
} // namespace vy

#endif
