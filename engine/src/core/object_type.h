// The FPDF_OBJECT_* type of a MuPDF object, as the engine's functions
// report value types.
#ifndef VY_ENGINE_OBJECT_TYPE_H
#define VY_ENGINE_OBJECT_TYPE_H

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace vy {

// The type of v (FPDF_OBJECT_UNKNOWN for null). An indirect reference is
// FPDF_OBJECT_REFERENCE unless followReferences, which types its target.
// Throws MuPDF errors.
int objectType(fz_context *ctx, pdf_obj *v, bool followReferences);

} // namespace vy

#endif
