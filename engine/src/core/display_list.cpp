// Recorded display lists (VYPDF_DISPLAYLIST): a page's drawing recorded
// under the engine lock and drawn without it, by any number of threads at
// once, each in its own MuPDF context. MuPDF's display lists hold their
// paths, text, fonts, images and shadings by reference and never go back
// to the document, and MuPDF's shared caches (store, glyph cache) guard
// themselves with the lock callbacks, so drawing a list needs neither the
// document nor the engine lock.
#include "core/display_list.h"

#include "core/bitmap.h"
#include "core/entry.h"
#include "core/page.h"
#include "core/render.h"
#include "core/render_annots.h"
#include "core/scoped.h"

#include "vypdf_engine.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

struct vypdf_display_list_t__
{
    std::atomic<int> refs {1};
    // The page contents (the page's cached list, kept) and the annotation
    // appearances recorded with it (may be null), in MuPDF page space.
    fz_display_list *contents = nullptr;
    fz_display_list *annots = nullptr;
    // A form environment's layer (widgets and overlay), may be null.
    fz_display_list *form = nullptr;
    vy::PageGeometry geometry;
    // MuPDF's page space transform, and whether it matches the geometry.
    fz_matrix pageCtm = fz_identity;
    bool matches = true;
};

namespace {

// Drops the list's MuPDF parts through ctx (may be null after the library
// ended: they are left then) and the record.
void destroy(fz_context *ctx, VYPDF_DISPLAYLIST list) noexcept
{
    if (ctx) {
        fz_drop_display_list(ctx, list->contents); // never throws
        fz_drop_display_list(ctx, list->annots);
        fz_drop_display_list(ctx, list->form);
    }
    delete list;
}

// Records the annotation appearances of the page the filter lets through,
// then the overlay (may be empty), onto a new list. Throws EngineError.
fz_display_list *recordAnnotations(fz_context *ctx, FPDF_PAGE page, fz_matrix pageCtm, int flags,
                                   const vy::AnnotFilter &filter, const vy::FormLayer *form, fz_cookie *cookie)
{
    vy::DisplayListRef list;
    vy::DeviceRef dev;
    vy::DefaultColorspacesRef defaults;
    vy::checked(ctx, [&] {
        pdf_page *p = vy::pageOf(ctx, page);
        list.reset(fz_new_display_list(ctx, pdf_bound_page(ctx, p)));
        dev.reset(fz_new_list_device(ctx, list.get()));
        defaults.reset(pdf_load_default_colorspaces(ctx, page->doc->pdf, p));
    });
    vy::runAnnotationAppearances(ctx, page->doc->pdf, page->obj, dev.get(), pageCtm, defaults.get(),
                                 flags & FPDF_PRINTING, filter, cookie);
    if (form && form->overlay && !vy::cancelled())
        form->overlay(ctx, dev.get(), pageCtm);
    vy::checked(ctx, [&] { fz_close_device(ctx, dev.get()); });
    return fz_keep_display_list(ctx, list.get());
}

// An area of more than BandBytes is drawn in bands of about that size, one
// after the other: MuPDF's transparency groups, soft masks and scaled
// images take pixmaps as large as the area drawn at once, so what a thread
// holds for them is a band's worth, not a page's.
constexpr size_t BandBytes = size_t(2) << 20;
constexpr int MinBandRows = 64;
// Rows drawn past either side of a band: the rasteriser's anti-aliasing
// differs at the edge of the area it draws. They get back the pixels they
// had (the band before's, or the ones the next band draws over).
constexpr int BandMargin = 2;

// Draws area of bitmap through draw (vy::drawIntoBitmap) in bands; false
// when a band could not be drawn. The images left out are summed over the
// bands, as when the caller draws the bands itself.
bool drawInBands(fz_context *ctx, FPDF_BITMAP bitmap, fz_irect area, int flags, vy::SkippedImages &skipped,
                 const vy::DrawFunction &draw)
{
    const auto whole = [&](fz_irect p_area, vy::SkippedImages &p_skipped) {
        bool drawn = false;
        vy::drawIntoBitmap(ctx, bitmap, p_area, flags, &p_skipped,
                           [&](fz_device *dev, fz_irect clip) { return drawn = draw(dev, clip); });
        return drawn;
    };
    area = fz_intersect_irect(area, fz_make_irect(0, 0, bitmap->width, bitmap->height));
    const size_t pixelBytes = size_t(vy::bytesPerPixel(bitmap->format));
    if (fz_is_empty_irect(area) || !bitmap->buffer || !pixelBytes)
        return whole(area, skipped);
    const size_t rowBytes = size_t(area.x1 - area.x0) * pixelBytes;
    const int rows = std::max(MinBandRows, int(std::min<size_t>(BandBytes / rowBytes, size_t(area.y1 - area.y0))));
    if (area.y1 - area.y0 <= rows + rows / 2)
        return whole(area, skipped);
    // The margins' pixels (within the area's columns), kept while a band
    // draws over them.
    std::vector<unsigned char> kept(2 * BandMargin * rowBytes);
    const auto keep = [&](int p_y0, int p_y1, unsigned char *p_to) {
        for (int y = p_y0; y < p_y1; ++y, p_to += rowBytes)
            std::memcpy(p_to, bitmap->buffer + size_t(y) * size_t(bitmap->stride) + size_t(area.x0) * pixelBytes,
                        rowBytes);
    };
    const auto giveBack = [&](int p_y0, int p_y1, const unsigned char *p_from) {
        for (int y = p_y0; y < p_y1; ++y, p_from += rowBytes)
            std::memcpy(bitmap->buffer + size_t(y) * size_t(bitmap->stride) + size_t(area.x0) * pixelBytes, p_from,
                        rowBytes);
    };
    skipped = vy::SkippedImages();
    for (int y0 = area.y0; y0 < area.y1;) {
        const int y1 = area.y1 - y0 < rows + rows / 2 ? area.y1 : y0 + rows;
        const int m0 = std::max(area.y0, y0 - BandMargin), m1 = std::min(area.y1, y1 + BandMargin);
        unsigned char *below = kept.data() + size_t(BandMargin) * rowBytes;
        keep(m0, y0, kept.data());
        keep(y1, m1, below);
        vy::SkippedImages band;
        const bool drawn = whole(fz_make_irect(area.x0, m0, area.x1, m1), band);
        giveBack(m0, y0, kept.data());
        giveBack(y1, m1, below);
        skipped.count += band.count;
        skipped.largest = std::max(skipped.largest, band.largest);
        if (!drawn)
            return false;
        y0 = y1;
    }
    return true;
}

} // namespace

namespace vy {

bool recordFormLayer(fz_context *ctx, VYPDF_DISPLAYLIST list, FPDF_PAGE page, int flags, const FormLayer &layer)
{
    if (!list || list->form || list->refs.load(std::memory_order_acquire) != 1)
        return false;
    list->form = recordAnnotations(ctx, page, list->pageCtm, flags, annotFilter(page->doc, flags, &layer), &layer,
                                   threadCookie());
    return !cancelled();
}

} // namespace vy

extern "C" {

VYPDF_DISPLAYLIST VyPDFPage_RecordDisplayList(FPDF_PAGE page, int flags)
{
    return vy::documentEntry(page, nullptr, [&](fz_context *ctx) -> VYPDF_DISPLAYLIST {
        vy::PageGeometry g;
        if (!page || !page->doc || !page->obj || !vy::geometryOfPage(ctx, page, g) || !(g.width > 0) || !(g.height > 0))
            return nullptr;
        fz_cookie *cookie = vy::threadCookie();
        auto *list = new vypdf_display_list_t__;
        list->geometry = g;
        const bool recorded = vy::guarded(ctx, [&] {
            list->matches = vy::mupdfMatchesGeometry(ctx, page->obj, g, list->pageCtm);
            list->contents = fz_keep_display_list(ctx, vy::contentList(ctx, page, flags & FPDF_PRINTING, cookie));
        });
        if (recorded && (flags & (FPDF_ANNOT | VYPDF_RENDER_FORM_FIELDS)) && !vy::cancelled()) {
            try {
                // Missing appearances are generated on the way, through
                // engine-wide state.
                const vy::SharedStateLock shared;
                list->annots = recordAnnotations(ctx, page, list->pageCtm, flags,
                                                 vy::annotFilter(page->doc, flags, nullptr), nullptr, cookie);
            } catch (...) {
                destroy(ctx, list);
                throw;
            }
        }
        if (!recorded || vy::cancelled()) {
            destroy(ctx, list);
            return nullptr;
        }
        return list;
    });
}

int VyPDFDisplayList_DrawsSame(VYPDF_DISPLAYLIST a, VYPDF_DISPLAYLIST b)
{
    return vy::entry<vy::Needs::Unlocked>(0, [&](fz_context *ctx) {
        if (!a || !b)
            return 0;
        if (a == b)
            return 1;
        // The contents list is the page's cached one for its revision: the
        // same object means the same contents. Annotations and form layers
        // are recorded anew each time, so only empty ones compare.
        const auto bare = [ctx](VYPDF_DISPLAYLIST l) {
            return (!l->annots || fz_display_list_is_empty(ctx, l->annots))
                   && (!l->form || fz_display_list_is_empty(ctx, l->form));
        };
        const vy::PageGeometry &g = a->geometry, &h = b->geometry;
        const bool sameGeometry = g.width == h.width && g.height == h.height && g.rotation == h.rotation
                                  && g.matrix.a == h.matrix.a && g.matrix.b == h.matrix.b && g.matrix.c == h.matrix.c
                                  && g.matrix.d == h.matrix.d && g.matrix.e == h.matrix.e && g.matrix.f == h.matrix.f;
        const fz_matrix &m = a->pageCtm, &n = b->pageCtm;
        const bool sameCtm = a->matches == b->matches && m.a == n.a && m.b == n.b && m.c == n.c && m.d == n.d
                             && m.e == n.e && m.f == n.f;
        return a->contents && a->contents == b->contents && sameGeometry && sameCtm && bare(a) && bare(b) ? 1 : 0;
    });
}

void VyPDFDisplayList_Release(VYPDF_DISPLAYLIST list)
{
    vy::entry<vy::Needs::Nothing>([&] {
        if (list && list->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroy(vy::ctx(), list);
    });
}

int VyPDFDisplayList_Render(VYPDF_DISPLAYLIST list, FPDF_BITMAP bitmap, int start_x, int start_y, int size_x,
                            int size_y, int rotate, int flags, unsigned long long *largest)
{
    return vy::entry<vy::Needs::Unlocked>(-1, [&](fz_context *ctx) {
        if (!list || !bitmap || size_x <= 0 || size_y <= 0)
            return -1;
        fz_matrix view, userToDevice;
        vy::pageView(list->geometry, start_x, start_y, size_x, size_y, rotate, view, userToDevice);
        const fz_matrix viewCtm = list->matches ? view : fz_concat(fz_invert_matrix(list->pageCtm), userToDevice);
        const fz_irect clip = fz_make_irect(start_x, start_y, start_x + size_x, start_y + size_y);
        vy::SkippedImages skipped;
        // The cancel token is only read here (by the guard device), never
        // written: MuPDF's run gets no cookie, whose progress it would
        // write from every thread drawing under the token.
        const bool drawn = drawInBands(ctx, bitmap, clip, flags, skipped, [&](fz_device *dev, fz_irect area) {
            return vy::guarded(ctx, [&] {
                fz_run_display_list(ctx, list->contents, dev, viewCtm, fz_rect_from_irect(area), nullptr);
                for (fz_display_list *layer : {list->annots, list->form}) {
                    if (layer)
                        fz_run_display_list(ctx, layer, dev, viewCtm, fz_rect_from_irect(area), nullptr);
                }
            });
        });
        if (largest)
            *largest = skipped.largest;
        return drawn ? skipped.count : -1;
    });
}

} // extern "C"
