// Rendering page contents with MuPDF, as the page renderer and the test
// support's reference renderer share it.
#ifndef VY_ENGINE_RENDER_H
#define VY_ENGINE_RENDER_H

#include "core/page_geometry.h"
#include "fpdfview.h"

#include <functional>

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

// What a form environment draws instead of the page: the widgets but the
// skipped one, then its overlay (the focused field's window, the
// highlight) on the same device, userToDevice mapping PDF page space.
struct FormLayer
{
    pdf_obj *skip = nullptr;
    std::function<void(fz_context *, fz_device *, fz_matrix userToDevice)> overlay;
};

// FPDF_RenderPageBitmap, or with a form layer FPDF_FFLDraw (no page
// contents). Throws only what the entry wrapper catches.
void renderPageBitmap(fz_context *ctx, FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y, int size_x,
                      int size_y, int rotate, int flags, const FormLayer *form);

} // namespace vy

#endif
