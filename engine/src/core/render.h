// Rendering page contents with MuPDF, as the page renderer and the test
// support's reference renderer share it.
#ifndef VY_ENGINE_RENDER_H
#define VY_ENGINE_RENDER_H

#include "core/page_geometry.h"

namespace vy {

// MuPDF's own page space transform into pageCtm, and whether it describes
// the same page area as the engine's geometry (not so for odd boxes or a
// UserUnit). Throws MuPDF errors.
bool mupdfMatchesGeometry(fz_context *ctx, pdf_obj *pageObj, const PageGeometry &g, fz_matrix &pageCtm);

// Runs the page contents onto dev. Damaged contents draw what they can:
// an error part way stops the page there, as if its contents ended. The
// cookie (may be null) can cancel it. Throws only when MuPDF cannot
// allocate or the cookie cancelled the run.
void runContents(fz_context *ctx, pdf_page *page, fz_device *dev, fz_matrix ctm, bool printing, fz_cookie *cookie);

} // namespace vy

#endif
