// Rendering page contents with MuPDF, as the page renderer and the test
// support's reference renderer share it.
#ifndef VY_ENGINE_RENDER_H
#define VY_ENGINE_RENDER_H

#include "core/limits.h"
#include "core/page_geometry.h"
#include "core/render_annots.h"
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

// The page's cached display list of its contents (MuPDF page space), made
// anew when the page's revision or the tree revision moved; a cancelled
// recording is not kept. Throws MuPDF errors; holds no scoped wrapper.
fz_display_list *contentList(fz_context *ctx, FPDF_PAGE page, bool printing, fz_cookie *cookie);

// The display matrices of a page shown at (start, size, rotate): view maps
// MuPDF's page space (the engine's rotated page space with y downwards) to
// device pixels, userToDevice the engine's page space.
void pageView(const PageGeometry &g, int start_x, int start_y, int size_x, int size_y, int rotate, fz_matrix &view,
              fz_matrix &userToDevice);

// Draws through draw(dev, clip) into the clip rectangle of the bitmap (cut
// to the bitmap). dev passes everything on to the bitmap, except that it
// stops at the next drawing operation once this thread's cancel token is
// cancelled and leaves out images beyond the pixel budget (counted in
// skipped). draw returns false when drawing failed part way: what it drew
// stays. Handles what the pixel format asks before and after: straight
// alpha of BGRA bitmaps (premultiplied while drawing, where the clip holds
// translucent pixels), gray and byte order; over draws over a page
// rendered before with the same flags (its byte order is undone first).
// Call it outside protected blocks.
using DrawFunction = std::function<bool(fz_device *dev, fz_irect clip)>;
void drawIntoBitmap(fz_context *ctx, FPDF_BITMAP bitmap, fz_irect clip, int flags, SkippedImages *skipped,
                    const DrawFunction &draw, bool over = false);

// What a form environment draws instead of the page: the widgets but the
// skipped one, then its overlay (the focused field's window, the
// highlight) on the same device, userToDevice mapping PDF page space.
struct FormLayer
{
    pdf_obj *skip = nullptr;
    std::function<void(fz_context *, fz_device *, fz_matrix userToDevice)> overlay;
};

// The annotations a render with these flags draws (with a form layer:
// the widgets but the skipped one).
AnnotFilter annotFilter(FPDF_DOCUMENT doc, int flags, const FormLayer *form);

// FPDF_RenderPageBitmap, or with a form layer FPDF_FFLDraw (no page
// contents). Throws only what the entry wrapper catches.
void renderPageBitmap(fz_context *ctx, FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y, int size_x,
                      int size_y, int rotate, int flags, const FormLayer *form);

} // namespace vy

#endif
