// Form fields by name over the AcroForm's "Fields" tree: the fully
// qualified name of a field or widget, and the terminal fields under a
// name. Walks keep a set of the nodes seen and a budget, so a damaged tree
// (Kids or Parent leading in a circle) ends.
#ifndef VY_NAV_FIELD_LOOKUP_H
#define VY_NAV_FIELD_LOOKUP_H

#include "nav/nav_objects.h"

#include <string>
#include <vector>

namespace vy {
namespace nav {

// The fully qualified name of a field or widget dictionary (UTF-8): the
// "T" values from it up along "Parent", joined with "."; dictionaries
// without "T" add nothing. Throws EngineError.
std::string fullFieldName(fz_context *ctx, pdf_obj *dict);

// The terminal fields (those whose Kids, if any, are widgets without "T")
// named name or lying below the non-terminal field of that name, in tree
// order. Nothing for a document without AcroForm. Throws EngineError.
std::vector<pdf_obj *> fieldsNamed(fz_context *ctx, pdf_document *doc, const std::string &name);

// True when the dictionary is a widget annotation: Subtype /Widget, with
// Type /Annot or no Type. Throws MuPDF errors.
bool isWidget(fz_context *ctx, pdf_obj *dict);

// The document whose interactive form a form handle stands for when an
// action's field names are looked up: the action's own document, since a
// form-fill environment is made for one document; null without a form
// handle. Throws MuPDF errors.
pdf_document *formDocumentFor(fz_context *ctx, FPDF_FORMHANDLE form, pdf_obj *action);

} // namespace nav
} // namespace vy

#endif
