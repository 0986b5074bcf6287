// Pages known by index: size, rotation and box read from the page
// dictionary alone, without loading the page.
#include "core/document.h"

#include "core/entry.h"
#include "core/page_geometry.h"

#include "vypdf_engine.h"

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
        // found is set last, so an error part-way through the geometry still ends in the fallback.
        // An index without a page leaves it at 0 as well.
        vy::guarded(ctx, [&] {
            if (pdf_obj *page = vy::pageObjectAt(ctx, document, index)) {
                g = vy::GetPageGeometryFromDict(ctx, page);
                found = 1;
            }
        });
        // read runs outside the guard, as it only copies plain numbers out of g.
        return found ? R(read(g)) : fallback;
    });
}

} // namespace

extern "C" {

// The size includes rotation and UserUnit, as for a loaded page.
FPDF_BOOL FPDF_GetPageSizeByIndex(FPDF_DOCUMENT document, int page_index, double *width, double *height)
{
    return withGeometryAt(document, page_index, 0, [&](const vy::PageGeometry &g) {
        // Both pointers are required; if either is null, nothing is written.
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

// The rotation comes back as quarter turns 0 to 3 through the pointer, so that a result of 0 can
// mean failure.
int VyPDF_GetPageRotationByIndex(FPDF_DOCUMENT document, int page_index, int *rotation)
{
    return withGeometryAt(document, page_index, 0, [&](const vy::PageGeometry &g) {
        if (!rotation)
            return 0;
        *rotation = g.rotation;
        return 1;
    });
}

// This is the effective crop box: clipped to the media box, or equal to it when the page has none.
// Its edges are neither turned nor scaled by UserUnit.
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

int VyPDF_GetPageGeometryByIndex(FPDF_DOCUMENT document, int page_index, VYPDF_PAGE_GEOMETRY *geometry)
{
    // Size and edges use different spaces. For a 612 by 792 box with Rotate 90, width is 792 while
    // right minus left is 612.
    return withGeometryAt(document, page_index, 0, [&](const vy::PageGeometry &g) {
        if (!geometry)
            return 0;
        geometry->width = g.width;
        geometry->height = g.height;
        geometry->rotation = g.rotation;
        geometry->left = g.cropBox.left;
        geometry->top = g.cropBox.top;
        geometry->right = g.cropBox.right;
        geometry->bottom = g.cropBox.bottom;
        return 1;
    });
}

void VyPDF_CheckPageTree(FPDF_DOCUMENT document)
{
    vy::entry([&](fz_context *ctx) {
        // A null document, or one without a PDF behind it, is skipped; the caller gets no result
        // either way.
        if (document && document->pdf)
            vy::makePageCountsTrue(ctx, document);
    });
}

} // extern "C"
