// Pages known by index: size, rotation and box read from the page
// dictionary alone, without loading the page.
#include "core/document.h"

#include "core/entry.h"
#include "core/page_geometry.h"

#include "vypdf_engine.h"

namespace vy {

void dropPageMap(fz_context *ctx, FPDF_DOCUMENT doc)
{
    if (!doc)
        return;
    if (doc->pageMap) {
        for (int i = 0; i < doc->pageMapCount; ++i)
            pdf_drop_obj(ctx, doc->pageMap[i]);
        fz_free(ctx, doc->pageMap);
    }
    doc->pageMap = nullptr;
    doc->pageMapCount = -1;
}

namespace {

// Every page dictionary by index in one pass: MuPDF's lookup walks the tree
// from its root for each index, which makes going through the pages of a
// long document quadratic. The maps MuPDF builds for this are held only for
// the pass. Without a map (the tree could not be read in one go) pages are
// looked up one by one. Throws MuPDF errors only for the page count.
void makePageMap(fz_context *ctx, FPDF_DOCUMENT doc, int count)
{
    dropPageMap(ctx, doc);
    doc->pageMapCount = count;
    doc->pageMapRevision = doc->treeRevision;
    doc->pageMapAfterRepair = doc->pdf->repair_attempted != 0;
    pdf_obj **map = nullptr;
    fz_var(map);
    fz_try(ctx)
    {
        map = static_cast<pdf_obj **>(fz_calloc(ctx, size_t(count), sizeof(pdf_obj *)));
        pdf_load_page_tree(ctx, doc->pdf);
        fz_try(ctx)
        {
            for (int i = 0; i < count; ++i)
                map[i] = pdf_keep_obj(ctx, pdf_lookup_page_obj(ctx, doc->pdf, i));
        }
        fz_always(ctx) pdf_drop_page_tree(ctx, doc->pdf);
        fz_catch(ctx) fz_rethrow(ctx);
    }
    fz_catch(ctx)
    {
        if (map) {
            for (int i = 0; i < count; ++i)
                pdf_drop_obj(ctx, map[i]);
            fz_free(ctx, map);
        }
        map = nullptr;
    }
    doc->pageMap = map;
}

} // namespace

pdf_obj *pageObjectAt(fz_context *ctx, FPDF_DOCUMENT doc, int index)
{
    if (!doc || !doc->pdf || index < 0)
        return nullptr;
    const int count = pdf_count_pages(ctx, doc->pdf);
    if (index >= count)
        return nullptr;
    // A changed tree (the engine's page edits raise the revision, inserting
    // and deleting change the count) or a repaired file makes it anew.
    if (doc->pageMapRevision != doc->treeRevision || doc->pageMapCount != count
        || doc->pageMapAfterRepair != (doc->pdf->repair_attempted != 0))
        makePageMap(ctx, doc, count);
    // The tree may list entries that are no page dictionaries.
    pdf_obj *page = doc->pageMap ? doc->pageMap[index] : pdf_lookup_page_obj(ctx, doc->pdf, index);
    return pdf_is_dict(ctx, page) ? page : nullptr;
}

} // namespace vy

namespace {

// The geometry of the page at index, for the functions reading it.
template<typename R, typename F>
R withGeometryAt(FPDF_DOCUMENT document, int index, R fallback, F &&read)
{
    return vy::entry(fallback, [&](fz_context *ctx) -> R {
        if (!document || !document->pdf)
            return fallback;
        vy::PageGeometry g;
        int found = 0;
        vy::guarded(ctx, [&] {
            if (pdf_obj *page = vy::pageObjectAt(ctx, document, index)) {
                g = vy::GetPageGeometryFromDict(ctx, page);
                found = 1;
            }
        });
        return found ? R(read(g)) : fallback;
    });
}

} // namespace

extern "C" {

FPDF_BOOL FPDF_GetPageSizeByIndex(FPDF_DOCUMENT document, int page_index, double *width, double *height)
{
    return withGeometryAt(document, page_index, 0, [&](const vy::PageGeometry &g) {
        if (!width || !height)
            return 0;
        *width = g.width;
        *height = g.height;
        return 1;
    });
}

FPDF_BOOL FPDF_GetPageSizeByIndexF(FPDF_DOCUMENT document, int page_index, FS_SIZEF *size)
{
    return withGeometryAt(document, page_index, 0, [&](const vy::PageGeometry &g) {
        if (!size)
            return 0;
        size->width = g.width;
        size->height = g.height;
        return 1;
    });
}

int VyPDF_GetPageRotationByIndex(FPDF_DOCUMENT document, int page_index, int *rotation)
{
    return withGeometryAt(document, page_index, 0, [&](const vy::PageGeometry &g) {
        if (!rotation)
            return 0;
        *rotation = g.rotation;
        return 1;
    });
}

int VyPDF_GetPageBoxByIndex(FPDF_DOCUMENT document, int page_index, double *left, double *top, double *right,
                            double *bottom)
{
    return withGeometryAt(document, page_index, 0, [&](const vy::PageGeometry &g) {
        if (!left || !top || !right || !bottom)
            return 0;
        *left = g.cropBox.left;
        *top = g.cropBox.top;
        *right = g.cropBox.right;
        *bottom = g.cropBox.bottom;
        return 1;
    });
}

} // extern "C"
