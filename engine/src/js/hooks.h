// What the link-time wrappers of MuPDF's script entry points (linkwraps.cpp)
// ask of the runner.
#ifndef VY_JS_HOOKS_H
#define VY_JS_HOOKS_H

extern "C" {
#include <mupdf/pdf.h>
}

namespace vy {
namespace js {
namespace detail {

// Whether the document-level scripts are hidden from MuPDF now (while its
// script state starts).
bool hidingDocumentScripts();
// Runs a script MuPDF starts itself, rewritten, inside the current run;
// false (nothing run) outside a run.
bool nestedExecute(pdf_js *js, const char *name, const char *code, char **result);
// A field whose value a script changed or reset.
void noteChanged(pdf_obj *field);
// A script's calculateNow: the runner's calculation pass.
void calculateNow();

} // namespace detail
} // namespace js
} // namespace vy

#endif
