// Reports of document features the engine does not support, to the
// handler installed with FSDK_SetUnSpObjProcessHandler.
#ifndef VY_ENGINE_UNSUPPORTED_H
#define VY_ENGINE_UNSUPPORTED_H

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace vy {

// Calls the installed handler, if any.
void reportUnsupported(int code);
// Removes the handler (the library ends).
void resetUnsupportedHandler();
// Document-level and page-level feature detection (run at load). Throw
// MuPDF errors.
void detectUnsupportedDocumentFeatures(fz_context *ctx, pdf_document *doc);
void detectUnsupportedPageFeatures(fz_context *ctx, pdf_obj *page);

} // namespace vy

#endif
