// Link annotations of a page: hit testing, enumerating, their rectangle
// and their targets.
#include "nav/destinations.h"

#include "core/entry.h"
#include "core/page.h"

#include "vypdf_nav.h"

namespace {

using namespace vy::nav;

// The page's link annotations in order. Throws MuPDF errors.
template<typename V>
void forEachLink(fz_context *ctx, pdf_obj *pageObj, V &&visit)
{
    // The index given to visit is the position in the whole Annots array, other annotation types
    // included. FPDFLink_Enumerate builds its cursor on that, while linkAtPoint keeps its own
    // count of links.
    pdf_obj *annots = pdf_dict_get(ctx, pageObj, PDF_NAME(Annots));
    const int n = pdf_is_array(ctx, annots) ? pdf_array_len(ctx, annots) : 0;
    for (int i = 0; i < n; ++i) {
        pdf_obj *annot = pdf_resolve_indirect(ctx, pdf_array_get(ctx, annots, i));
        if (pdf_is_dict(ctx, annot) && pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Link)))
            if (visit(i, annot))
                return;
    }
}

// The topmost link holding the page point, with its position among the
// page's links (-1 when none). Throws EngineError.
pdf_obj *linkAtPoint(fz_context *ctx, FPDF_PAGE page, double x, double y, int *zOrder)
{
    *zOrder = -1;
    if (!page || !page->obj)
        return nullptr;
    pdf_obj *found = nullptr;
    int order = -1;
    vy::checked(ctx, [&] {
        int index = 0;
        // The visitor does not stop at a hit: later annotations lie above earlier ones, so the
        // last match has to overwrite the ones before it. Points on the edge of the rectangle
        // count as inside.
        forEachLink(ctx, page->obj, [&](int, pdf_obj *annot) {
            const fz_rect r = pdf_to_rect(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Rect)));
            // pdf_to_rect normalises the corners.
            if (x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1) {
                found = annot;
                order = index;
            }
            // Counts links only, hit or not. With Annots holding a link, a text note and a link,
            // the second link gets order 1 although its array index is 2.
            ++index;
            return false;
        });
    });
    *zOrder = found ? order : -1;
    return found;
}

} // namespace

extern "C" {

FPDF_LINK FPDFLink_GetLinkAtPoint(FPDF_PAGE page, double x, double y)
{
    return vy::entry(nullptr, [&](fz_context *ctx) {
        int order = -1;
        return handleOf<FPDF_LINK>(linkAtPoint(ctx, page, x, y, &order));
    });
}

int FPDFLink_GetLinkZOrderAtPoint(FPDF_PAGE page, double x, double y)
{
    return vy::entry(-1, [&](fz_context *ctx) {
        int order = -1;
        // The returned link is not needed, since order is already -1 when nothing was hit.
        linkAtPoint(ctx, page, x, y, &order);
        return order;
    });
}

FPDF_DEST FPDFLink_GetDest(FPDF_DOCUMENT document, FPDF_LINK link)
{
    return itemDestEntry(document, objOf(link));
}

// Looks only at the link's "A" entry; a target stored directly under "Dest" is not reported here.
FPDF_ACTION FPDFLink_GetAction(FPDF_LINK link)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> FPDF_ACTION {
        if (!link)
            return nullptr;
        pdf_obj *action = nullptr;
        vy::checked(ctx, [&] { action = dictEntry(ctx, objOf(link), PDF_NAME(A)); });
        return handleOf<FPDF_ACTION>(action);
    });
}

// *start_pos is a cursor into the Annots array: start with 0 and pass the value back unchanged.
// With links at indexes 1 and 3, the calls leave 2, then 4; the third returns 0 and the cursor
// stays at 4.
FPDF_BOOL FPDFLink_Enumerate(FPDF_PAGE page, int *start_pos, FPDF_LINK *link_annot)
{
    return vy::entry(0, [&](fz_context *ctx) {
        if (!start_pos || !link_annot)
            return 0;
        *link_annot = nullptr;
        // The output handle is already null here, so a return of 0 from this point on leaves no
        // stale link with the caller.
        if (!page || !page->obj || *start_pos < 0)
            return 0;
        pdf_obj *found = nullptr;
        int at = -1;
        const int from = *start_pos;
        vy::checked(ctx, [&] {
            forEachLink(ctx, page->obj, [&](int i, pdf_obj *annot) {
                if (i < from)
                    return false;
                found = annot;
                at = i;
                return true;
            });
        });
        if (!found)
            return 0;
        *start_pos = at + 1;
        *link_annot = handleOf<FPDF_LINK>(found);
        return 1;
    });
}

FPDF_BOOL FPDFLink_GetAnnotRect(FPDF_LINK link_annot, FS_RECTF *rect)
{
    return vy::entry(0, [&](fz_context *ctx) {
        if (!link_annot || !rect)
            return 0;
        fz_rect r = fz_empty_rect;
        // Read into a local and copied out after the block, so a MuPDF error leaves the caller's
        // rectangle untouched.
        vy::checked(ctx, [&] { r = pdf_to_rect(ctx, pdf_dict_get(ctx, objOf(link_annot), PDF_NAME(Rect))); });
        rect->left = r.x0;
        // PDF page space has y pointing up, so the smaller y0 is the bottom edge and y1 the top.
        rect->bottom = r.y0;
        rect->right = r.x1;
        rect->top = r.y1;
        return 1;
    });
}

int VyPDFLink_GetDestKind(FPDF_LINK link)
{
    return itemDestKindEntry(objOf(link));
}

unsigned long VyPDFLink_GetNamedDest(FPDF_LINK link, void *buffer, unsigned long buflen)
{
    return itemNamedDestEntry(objOf(link), buffer, buflen);
}

} // extern "C"
