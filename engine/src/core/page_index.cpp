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

const int kMaxTreeDepth = 64;

// Puts the leaves below the page-tree node into map, depth first, the way
// MuPDF's lookup counts them; no more than count. Throws MuPDF errors (also
// for a tree too deep or holding more pages than counted).
void collectPages(fz_context *ctx, pdf_obj *node, pdf_obj **map, int count, int *filled, int depth)
{
    if (depth > kMaxTreeDepth)
        fz_throw(ctx, FZ_ERROR_GENERIC, "page tree too deep");
    pdf_obj *kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    const int len = pdf_array_len(ctx, kids);
    for (int i = 0; i < len; ++i) {
        pdf_obj *kid = pdf_array_get(ctx, kids, i);
        pdf_obj *type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
        const bool inner = type ? pdf_name_eq(ctx, type, PDF_NAME(Pages))
                                : pdf_dict_get(ctx, kid, PDF_NAME(Kids)) && !pdf_dict_get(ctx, kid, PDF_NAME(MediaBox));
        if (inner) {
            collectPages(ctx, kid, map, count, filled, depth + 1);
        } else {
            if (*filled >= count)
                fz_throw(ctx, FZ_ERROR_GENERIC, "more pages than counted");
            map[(*filled)++] = pdf_keep_obj(ctx, kid);
        }
    }
}

// Every page dictionary by index in one pass over the tree: MuPDF's lookup
// walks the tree from its root for each index, which makes going through
// the pages of a long document quadratic. The map is taken only when it
// holds as many pages as counted and agrees with MuPDF's own lookup at its
// ends and its middle; else pages are looked up one by one. Never throws.
void makePageMap(fz_context *ctx, FPDF_DOCUMENT doc, int count)
{
    dropPageMap(ctx, doc);
    doc->pageMapCount = count;
    doc->pageMapRevision = doc->treeRevision;
    doc->pageMapAfterRepair = doc->pdf->repair_attempted != 0;
    pdf_obj **map = nullptr;
    int filled = 0;
    fz_var(map);
    fz_var(filled);
    fz_try(ctx)
    {
        map = static_cast<pdf_obj **>(fz_calloc(ctx, size_t(count), sizeof(pdf_obj *)));
        pdf_obj *root =
                pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc->pdf), PDF_NAME(Root)), PDF_NAME(Pages));
        collectPages(ctx, root, map, count, &filled, 0);
        if (filled != count)
            fz_throw(ctx, FZ_ERROR_GENERIC, "fewer pages than counted");
        for (int i : {0, count / 2, count - 1}) {
            if (pdf_resolve_indirect(ctx, pdf_lookup_page_obj(ctx, doc->pdf, i)) != pdf_resolve_indirect(ctx, map[i]))
                fz_throw(ctx, FZ_ERROR_GENERIC, "page tree counts disagree");
        }
    }
    fz_catch(ctx)
    {
        if (map) {
            for (int i = 0; i < filled; ++i)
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
