// Reading the outline: the item tree, titles, counts, colours and the
// items' targets.
#include "nav/destinations.h"

#include "core/entry.h"

#include "vypdf_nav.h"

using namespace vy::nav;

extern "C" {

// With a null bookmark the search starts at the catalog's Outlines dictionary, so one call serves
// both the top level and the children of an item. No outline, or no First entry, gives null.
FPDF_BOOKMARK FPDFBookmark_GetFirstChild(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> FPDF_BOOKMARK {
        if (!document || !document->pdf)
            return nullptr;
        pdf_obj *child = nullptr;
        vy::checked(ctx, [&] {
            pdf_obj *parent =
                    bookmark ? objOf(bookmark) : dictEntry(ctx, catalogOf(ctx, document->pdf), PDF_NAME(Outlines));
            if (parent)
                child = dictEntry(ctx, parent, PDF_NAME(First));
        });
        return handleOf<FPDF_BOOKMARK>(child);
    });
}

FPDF_BOOKMARK FPDFBookmark_GetNextSibling(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> FPDF_BOOKMARK {
        if (!document || !document->pdf || !bookmark)
            return nullptr;
        pdf_obj *next = nullptr;
        vy::checked(ctx, [&] { next = dictEntry(ctx, objOf(bookmark), PDF_NAME(Next)); });
        // An item whose Next points back to itself is reported as the last one, since a caller
        // stepping through siblings would otherwise never get past it.
        return next == objOf(bookmark) ? nullptr : handleOf<FPDF_BOOKMARK>(next);
    });
}

unsigned long FPDFBookmark_GetTitle(FPDF_BOOKMARK bookmark, void *buffer, unsigned long buflen)
{
    return vy::entry(0ul, [&](fz_context *ctx) -> unsigned long {
        if (!bookmark)
            return 0;
        Bytes b;
        vy::checked(ctx, [&] {
            pdf_obj *title = pdf_dict_get(ctx, objOf(bookmark), PDF_NAME(Title));
            b = bytesOf(ctx, pdf_is_string(ctx, title) ? title : nullptr);
            // Set whatever bytesOf reported, so a missing or non-string Title reaches copyText as
            // found text rather than as an absent one.
            b.found = true;
        });
        return copyText(b, buffer, buflen);
    });
}

int FPDFBookmark_GetCount(FPDF_BOOKMARK bookmark)
{
    return vy::entry(0, [&](fz_context *ctx) {
        int count = 0;
        // The sign is kept: a closed item with 3 visible descendants gives -3. A missing Count
        // reads as 0.
        if (bookmark)
            vy::checked(ctx, [&] { count = pdf_dict_get_int(ctx, objOf(bookmark), PDF_NAME(Count)); });
        return count;
    });
}

FPDF_DEST FPDFBookmark_GetDest(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark)
{
    return itemDestEntry(document, objOf(bookmark));
}

FPDF_ACTION FPDFBookmark_GetAction(FPDF_BOOKMARK bookmark)
{
    // Only the handle's type changes here, so FPDFLink_GetAction has to keep accepting an outline
    // item's dictionary.
    return FPDFLink_GetAction(reinterpret_cast<FPDF_LINK>(bookmark));
}

int VyPDFBookmark_GetDestKind(FPDF_BOOKMARK bookmark)
{
    return itemDestKindEntry(objOf(bookmark));
}

unsigned long VyPDFBookmark_GetNamedDest(FPDF_BOOKMARK bookmark, void *buffer, unsigned long buflen)
{
    return itemNamedDestEntry(objOf(bookmark), buffer, buflen);
}

int VyPDFBookmark_GetColor(FPDF_BOOKMARK bookmark, float *red, float *green, float *blue)
{
    return vy::entry(0, [&](fz_context *ctx) {
        if (!bookmark || !red || !green || !blue)
            return 0;
        // Filled locally and copied out after checked returns, so an error while reading leaves
        // the caller's floats untouched.
        float c[3] = {0, 0, 0};
        vy::checked(ctx, [&] {
            pdf_obj *arr = pdf_dict_get(ctx, objOf(bookmark), PDF_NAME(C));
            for (int i = 0; i < 3; ++i) {
                pdf_obj *v = pdf_array_get(ctx, arr, i);
                // Missing or non-numeric components become 0: a C of [1 0.5] yields 1, 0.5, 0.
                c[i] = pdf_is_number(ctx, v) ? pdf_to_real(ctx, v) : 0.0f;
            }
        });
        *red = c[0];
        *green = c[1];
        *blue = c[2];
        // Means that the values were written, not that the item has a C entry; without one the
        // caller gets 1 and black.
        return 1;
    });
}

} // extern "C"
