// Rendering pages into engine bitmaps. Page contents are drawn by MuPDF
// from a display list cached per page and keyed by the page's revision;
// annotations are drawn from their appearance streams on every render.
#include "core/render.h"

#include "core/bitmap.h"
#include "core/document.h"
#include "core/entry.h"
#include "core/limits.h"
#include "core/page.h"
#include "core/render_annots.h"
#include "core/scoped.h"

#include "vypdf_engine.h"

#include <algorithm>
#include <cmath>

namespace vy {

bool mupdfMatchesGeometry(fz_context *ctx, pdf_obj *pageObj, const PageGeometry &g, fz_matrix &pageCtm)
{
    fz_rect mediabox;
    pdf_page_obj_transform(ctx, pageObj, &mediabox, &pageCtm);
    // The engine's page space (y up, rotated) flipped to y down.
    const fz_matrix flip = {1, 0, 0, -1, 0, g.height};
    const fz_matrix pm = {g.matrix.a, g.matrix.b, g.matrix.c, g.matrix.d, g.matrix.e, g.matrix.f};
    const fz_matrix expect = fz_concat(pm, flip);
    const float eps = 1e-3f;
    return std::fabs(expect.a - pageCtm.a) < eps && std::fabs(expect.b - pageCtm.b) < eps
           && std::fabs(expect.c - pageCtm.c) < eps && std::fabs(expect.d - pageCtm.d) < eps
           && std::fabs(expect.e - pageCtm.e) < eps && std::fabs(expect.f - pageCtm.f) < eps;
}

void runContents(fz_context *ctx, pdf_page *page, fz_device *dev, fz_matrix ctm, bool printing, fz_cookie *cookie)
{
    fz_try(ctx)
    {
        pdf_run_page_contents_with_usage(ctx, page, dev, ctm, printing ? "Print" : "View", cookie);
    }
    fz_catch(ctx)
    {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY || fz_caught(ctx) == FZ_ERROR_ABORT)
            fz_rethrow(ctx);
    }
    if (vy::aborted(cookie))
        fz_throw(ctx, FZ_ERROR_ABORT, "rendering cancelled");
}

// Brings the cached display list of the page contents up to date; a
// cancelled recording is not kept. Throws MuPDF errors; holds no scoped
// wrapper.
fz_display_list *contentList(fz_context *ctx, FPDF_PAGE page, bool printing, fz_cookie *cookie)
{
    if (page->list && page->listRevision == page->revision && page->listTreeRevision == page->doc->treeRevision
        && page->listPrinting == printing)
        return page->list;
    fz_drop_display_list(ctx, page->list);
    page->list = nullptr;
    pdf_page *p = vy::pageOf(ctx, page);
    fz_display_list *list = fz_new_display_list(ctx, pdf_bound_page(ctx, p));
    fz_device *dev = nullptr;
    fz_var(dev);
    fz_try(ctx)
    {
        dev = fz_new_list_device(ctx, list);
        runContents(ctx, p, dev, fz_identity, printing, cookie);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
    }
    fz_catch(ctx)
    {
        fz_drop_display_list(ctx, list);
        fz_rethrow(ctx);
    }
    page->list = list;
    page->listRevision = page->revision;
    page->listTreeRevision = page->doc->treeRevision;
    page->listPrinting = printing;
    return list;
}

} // namespace vy

namespace {

using vy::mupdfMatchesGeometry;
using vy::runContents;

// Pixel formats of the bitmap as MuPDF sees them.
struct PixelLayout
{
    fz_colorspace *cs;
    int alpha;
    int n;
};

bool layoutFor(fz_context *ctx, int format, PixelLayout &out)
{
    switch (format) {
    case FPDFBitmap_Gray:
        out = {fz_device_gray(ctx), 0, 1};
        return true;
    case FPDFBitmap_BGR:
        out = {fz_device_bgr(ctx), 0, 3};
        return true;
    case FPDFBitmap_BGRx:
    case FPDFBitmap_BGRA:
    case FPDFBitmap_BGRA_Premul:
        out = {fz_device_bgr(ctx), 1, 4};
        return true;
    default:
        return false;
    }
}

void forEachPixel(FPDF_BITMAP bmp, const fz_irect &r, void (*fn)(unsigned char *))
{
    const int bpp = bmp->format == FPDFBitmap_Gray ? 1 : bmp->format == FPDFBitmap_BGR ? 3 : 4;
    for (int y = r.y0; y < r.y1; ++y) {
        unsigned char *p = bmp->buffer + static_cast<long long>(y) * bmp->stride + static_cast<long long>(r.x0) * bpp;
        for (int x = r.x0; x < r.x1; ++x, p += bpp)
            fn(p);
    }
}

bool anyTranslucent(FPDF_BITMAP bmp, const fz_irect &r)
{
    for (int y = r.y0; y < r.y1; ++y) {
        const unsigned char *p = bmp->buffer + static_cast<long long>(y) * bmp->stride + r.x0 * 4;
        unsigned char all = 0xFF;
        for (int x = r.x0; x < r.x1; ++x, p += 4)
            all &= p[3];
        if (all != 0xFF)
            return true;
    }
    return false;
}

void premultiply(unsigned char *p)
{
    const unsigned a = p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = static_cast<unsigned char>((p[i] * a + 127) / 255);
}

void unpremultiply(unsigned char *p)
{
    const unsigned a = p[3];
    if (!a) {
        p[0] = p[1] = p[2] = 0;
        return;
    }
    for (int i = 0; i < 3; ++i)
        p[i] = static_cast<unsigned char>(std::min(255u, (p[i] * 255 + a / 2) / a));
}

void makeOpaque(unsigned char *p)
{
    p[3] = 0xFF;
}

void toGray(unsigned char *p)
{
    const unsigned char g = static_cast<unsigned char>((p[2] * 30 + p[1] * 59 + p[0] * 11) / 100);
    p[0] = p[1] = p[2] = g;
}

void swapRedBlue(unsigned char *p)
{
    std::swap(p[0], p[2]);
}

// Renders the page into the clip rectangle of the bitmap. view maps MuPDF's
// page space to device pixels; userToDevice maps the engine's page space
// to device pixels and is used when MuPDF's page space differs. With a form
// layer, it draws the form layer over the page rendered before instead.
void renderPage(fz_context *ctx, FPDF_BITMAP bitmap, FPDF_PAGE page, const vy::PageGeometry &g, fz_matrix view,
                fz_matrix userToDevice, fz_irect clip, int flags, const vy::FormLayer *form = nullptr)
{
    if (!page || !page->doc || !page->obj)
        return;
    const bool printing = flags & FPDF_PRINTING;
    const vy::AnnotFilter filter = vy::annotFilter(page->doc, flags, form);
    const bool withAnnots = form || (flags & (FPDF_ANNOT | VYPDF_RENDER_FORM_FIELDS));
    fz_cookie *cookie = vy::threadCookie();
    const auto drawPage = [&](fz_device *dev, fz_irect area) {
        vy::DefaultColorspacesRef defaults;
        fz_matrix pageCtm = fz_identity;
        fz_matrix viewCtm = view;
        // A renderer that gives up part way leaves what it drew.
        bool drawn = vy::guarded(ctx, [&] {
            if (withAnnots)
                defaults.reset(pdf_load_default_colorspaces(ctx, page->doc->pdf, vy::pageOf(ctx, page)));
            if (!mupdfMatchesGeometry(ctx, page->obj, g, pageCtm))
                viewCtm = fz_concat(fz_invert_matrix(pageCtm), userToDevice);
            if (form) {
                // The form layer draws over a page rendered before.
            } else if (page->list
                       || (page->drawnRevision == page->revision
                           && page->drawnTreeRevision == page->doc->treeRevision)) {
                fz_display_list *list = vy::contentList(ctx, page, printing, cookie);
                fz_run_display_list(ctx, list, dev, viewCtm, fz_rect_from_irect(area), cookie);
            } else {
                // First drawing of this revision: straight, without the cost
                // of recording a list that may never be used again.
                runContents(ctx, vy::pageOf(ctx, page), dev, viewCtm, printing, cookie);
                page->drawnRevision = page->revision;
                page->drawnTreeRevision = page->doc->treeRevision;
            }
        });
        if (drawn && withAnnots && !vy::cancelled()) {
            try {
                vy::runAnnotationAppearances(ctx, page->doc->pdf, page->obj, dev, fz_concat(pageCtm, viewCtm),
                                             defaults.get(), printing, filter, cookie);
            } catch (const vy::EngineError &) {
                drawn = false;
            }
        }
        if (drawn && form && form->overlay && !vy::cancelled()) {
            try {
                form->overlay(ctx, dev, fz_concat(pageCtm, viewCtm));
            } catch (const vy::EngineError &) {
                drawn = false;
            }
        }
        return drawn;
    };
    vy::drawIntoBitmap(ctx, bitmap, clip, flags, &page->skippedImages, drawPage, form != nullptr);
}

// The page's geometry for rendering; false for a page that shows nothing.
bool renderGeometry(fz_context *ctx, FPDF_BITMAP bitmap, FPDF_PAGE page, vy::PageGeometry &g)
{
    return bitmap && page && vy::geometryOfPage(ctx, page, g) && g.width > 0 && g.height > 0;
}

} // namespace

namespace vy {

AnnotFilter annotFilter(FPDF_DOCUMENT doc, int flags, const FormLayer *form)
{
    AnnotFilter filter;
    filter.widgetsOnly = form || !(flags & FPDF_ANNOT);
    // While a form environment exists, it draws the widgets.
    filter.noWidgets = !form && doc->formHandles > 0 && !(flags & VYPDF_RENDER_FORM_FIELDS);
    filter.skip = form ? form->skip : nullptr;
    return filter;
}

void drawIntoBitmap(fz_context *ctx, FPDF_BITMAP bitmap, fz_irect clip, int flags, SkippedImages *skipped,
                    const DrawFunction &draw, bool over)
{
    if (!bitmap || !bitmap->buffer)
        return;
    clip = fz_intersect_irect(clip, fz_make_irect(0, 0, bitmap->width, bitmap->height));
    if (fz_is_empty_irect(clip))
        return;
    PixelLayout layout;
    if (!layoutFor(ctx, bitmap->format, layout))
        return;

    // Drawing over a page rendered before: a page whose bytes were swapped
    // into red-green-blue order goes back to the engine's order first.
    if (over && (flags & FPDF_REVERSE_BYTE_ORDER) && bitmap->format != FPDFBitmap_Gray)
        forEachPixel(bitmap, clip, swapRedBlue);
    const bool bgra = bitmap->format == FPDFBitmap_BGRA;
    bool translucent = false;
    if (bitmap->format == FPDFBitmap_BGRx)
        forEachPixel(bitmap, clip, makeOpaque);
    else if (bgra && (translucent = anyTranslucent(bitmap, clip)))
        forEachPixel(bitmap, clip, premultiply);

    const int textAa = fz_text_aa_level(ctx);
    const int gfxAa = fz_graphics_aa_level(ctx);
    if (flags & FPDF_RENDER_NO_SMOOTHTEXT)
        fz_set_text_aa_level(ctx, 0);
    if (flags & FPDF_RENDER_NO_SMOOTHPATH)
        fz_set_graphics_aa_level(ctx, 0);

    vy::PixmapRef pix;
    vy::DeviceRef target;
    vy::DeviceRef dev;
    *skipped = vy::SkippedImages();
    bool drawn = vy::guarded(ctx, [&] {
        pix.reset(fz_new_pixmap_with_data(ctx, layout.cs, bitmap->width, bitmap->height, nullptr, layout.alpha,
                                          bitmap->stride, bitmap->buffer));
        target.reset(fz_new_draw_device_with_bbox(ctx, fz_identity, pix.get(), &clip));
        // Cancelling reaches every drawing operation; images beyond the
        // pixel budget are left out before they are decoded.
        dev.reset(vy::newRenderGuardDevice(ctx, target.get(), vy::memoryLimits().imagePixels, skipped));
    });
    drawn = drawn && draw(dev.get(), clip);
    if (drawn)
        vy::guarded(ctx, [&] { fz_close_device(ctx, target.get()); });
    dev.reset();
    target.reset();
    pix.reset();
    fz_set_text_aa_level(ctx, textAa);
    fz_set_graphics_aa_level(ctx, gfxAa);

    if (translucent)
        forEachPixel(bitmap, clip, unpremultiply);
    if ((flags & FPDF_GRAYSCALE) && bitmap->format != FPDFBitmap_Gray)
        forEachPixel(bitmap, clip, toGray);
    if ((flags & FPDF_REVERSE_BYTE_ORDER) && bitmap->format != FPDFBitmap_Gray)
        forEachPixel(bitmap, clip, swapRedBlue);
}

void pageView(const vy::PageGeometry &g, int start_x, int start_y, int size_x, int size_y, int rotate, fz_matrix &view,
              fz_matrix &userToDevice)
{
    userToDevice = vy::DisplayMatrix(g, start_x, start_y, size_x, size_y, rotate);
    const float x = start_x, y = start_y, w = size_x, h = size_y;
    switch (((rotate % 4) + 4) % 4) {
    case 0:
        view = {w / g.width, 0, 0, h / g.height, x, y};
        break;
    case 1:
        view = {0, h / g.width, -w / g.height, 0, x + w, y};
        break;
    case 2:
        view = {-w / g.width, 0, 0, -h / g.height, x + w, y + h};
        break;
    default:
        view = {0, -h / g.width, w / g.height, 0, x, y + h};
        break;
    }
}

void renderPageBitmap(fz_context *ctx, FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y, int size_x,
                      int size_y, int rotate, int flags, const FormLayer *form)
{
    vy::PageGeometry g;
    if (size_x <= 0 || size_y <= 0 || !renderGeometry(ctx, bitmap, page, g))
        return;
    fz_matrix view, m;
    vy::pageView(g, start_x, start_y, size_x, size_y, rotate, view, m);
    const fz_irect clip = fz_make_irect(start_x, start_y, start_x + size_x, start_y + size_y);
    renderPage(ctx, bitmap, page, g, view, m, clip, flags, form);
}

} // namespace vy

extern "C" {

void FPDF_RenderPageBitmap(FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y,
                           int rotate, int flags)
{
    vy::entry([&](fz_context *ctx) {
        vy::renderPageBitmap(ctx, bitmap, page, start_x, start_y, size_x, size_y, rotate, flags, nullptr);
    });
}

void FPDF_RenderPageBitmapWithMatrix(FPDF_BITMAP bitmap, FPDF_PAGE page, const FS_MATRIX *matrix,
                                     const FS_RECTF *clipping, int flags)
{
    vy::entry([&](fz_context *ctx) {
        vy::PageGeometry g;
        if (!matrix || !renderGeometry(ctx, bitmap, page, g))
            return;
        const fz_matrix user = {matrix->a, matrix->b, matrix->c, matrix->d, matrix->e, matrix->f};
        // The matrix starts from the page's default view, which is MuPDF's
        // page space.
        const fz_matrix pm = {g.matrix.a, g.matrix.b, g.matrix.c, g.matrix.d, g.matrix.e, g.matrix.f};
        const fz_matrix flip = {1, 0, 0, -1, 0, g.height};
        const fz_matrix m = fz_concat(fz_concat(pm, flip), user);
        fz_irect clip = fz_make_irect(0, 0, bitmap->width, bitmap->height);
        if (clipping) {
            const fz_rect r = {clipping->left, clipping->top, clipping->right, clipping->bottom};
            clip = fz_intersect_irect(clip, fz_round_rect(r));
        }
        renderPage(ctx, bitmap, page, g, user, m, clip, flags);
    });
}

} // extern "C"
