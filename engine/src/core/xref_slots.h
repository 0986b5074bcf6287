// The document's object slots: which numbers hold live objects, which can
// be read from the file again, and forgetting a parsed copy. Used where
// indirect objects are deleted and where reachability is analysed.
#ifndef VY_ENGINE_XREF_SLOTS_H
#define VY_ENGINE_XREF_SLOTS_H

#include "core/document.h"

namespace vy {

// An object slot that holds a live object (from the file or new). Throws
// MuPDF errors.
bool isLiveObject(fz_context *ctx, pdf_document *doc, int num);
// True when the slot's object can be read from the file bytes again.
// Throws MuPDF errors.
bool canReparseObject(fz_context *ctx, FPDF_DOCUMENT document, int num);
// Forgets the parsed copy of a file object so the next lookup reads it
// from the file again; edits made to it are dropped with it. Throws MuPDF
// errors.
void forgetParsedObject(fz_context *ctx, FPDF_DOCUMENT document, int num);

} // namespace vy

#endif
