// Page-tree edits: new pages, deleting and moving pages, and marking every
// page's rendering stale.
#include "core/document.h"

#include "core/entry.h"
#include "core/page.h"
#include "core/page_geometry.h"
#include "core/scoped.h"

#include "fpdf_edit.h"
#include "vypdf_content.h"
#include "vypdf_engine.h"

#include <algorithm>
#include <climits>

extern "C" {

// The result is a handle on the page read back from the tree after the insertion, or null when any
// MuPDF step threw, since `inserted` is then never set.
FPDF_PAGE FPDFPage_New(FPDF_DOCUMENT document, int page_index, double width, double height)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> FPDF_PAGE {
        if (!document || !document->pdf)
            return nullptr;
        vy::makePageCountsTrue(ctx, document); // MuPDF's edits go by the counts
        vy::ObjRef page;
        pdf_obj *inserted = nullptr;
        int index = 0;
        vy::guarded(ctx, [&] {
            const int count = pdf_count_pages(ctx, document->pdf);
            // An index out of range is clamped rather than refused: with 5 pages, -3 becomes 0 and
            // 9 becomes 5, which appends.
            index = std::max(0, std::min(page_index, count));
            const fz_rect box = {0, 0, float(width), float(height)};
            page.reset(pdf_add_page(ctx, document->pdf, box, 0, nullptr, nullptr));
            pdf_insert_page(ctx, document->pdf, index == count ? INT_MAX : index, page.get());
            inserted = pdf_lookup_page_obj(ctx, document->pdf, index);
        });
        // Raised even after a failed insertion, which may have changed part of the tree; the page
        // map sees the new revision and starts its walk anew.
        vy::bumpTreeRevision(document);
        return inserted ? vy::openPageHandle(ctx, document, inserted, index) : nullptr;
    });
}

void FPDFPage_Delete(FPDF_DOCUMENT document, int page_index)
{
    vy::entry([&](fz_context *ctx) {
        if (!document || !document->pdf)
            return;
        vy::makePageCountsTrue(ctx, document);
        vy::guarded(ctx, [&] {
            if (page_index >= 0 && page_index < pdf_count_pages(ctx, document->pdf))
                pdf_delete_page(ctx, document->pdf, page_index);
        });
        vy::bumpTreeRevision(document);
    });
}

// `target_index` names a gap counted before the page is taken out: 0 is in front of the first
// page, n behind the last.
int VyPDFPage_MovePage(FPDF_DOCUMENT document, int page_index, int target_index)
{
    return vy::entry(0, [&](fz_context *ctx) {
        if (!document || !document->pdf)
            return 0;
        vy::makePageCountsTrue(ctx, document);
        pdf_document *doc = document->pdf;
        int n = -1;
        // If counting throws, n stays -1 and the range check below refuses every index.
        vy::guarded(ctx, [&] { n = pdf_count_pages(ctx, doc); });
        if (page_index < 0 || page_index >= n || target_index < 0 || target_index > n)
            return 0;
        // The gaps on either side of the page leave it in place: page 2 with target 2 or 3.
        if (target_index == page_index || target_index == page_index + 1)
            return 1;
        vy::ObjRef page;
        // The lookup only lends its reference, so one is kept here to hold the page while it is
        // out of the tree.
        vy::guarded(ctx, [&] { page.reset(pdf_keep_obj(ctx, pdf_lookup_page_obj(ctx, doc, page_index))); });
        if (!page)
            return 0;
        // Inherited attributes are written into the page while its parent can still be reached, as
        // it may land under another node.
        bool ok = vy::guarded(ctx, [&] { vy::MaterializeInheritedPageAttributes(ctx, doc, page.get()); })
                  && vy::guarded(ctx, [&] { pdf_delete_page(ctx, doc, page_index); });
        if (ok) {
            // Taking the page out shifts later gaps down by one. With 5 pages, moving page 1 to
            // target 4 inserts at 3; moving page 0 to target 5 gives 4, now the end, hence
            // INT_MAX.
            const int at = page_index < target_index ? target_index - 1 : target_index;
            ok = vy::guarded(ctx, [&] { pdf_insert_page(ctx, doc, at >= n - 1 ? INT_MAX : at, page.get()); });
            // A move that cannot insert puts the page back where it was
            // rather than leaving it out of the document.
            if (!ok)
                vy::guarded(ctx,
                            [&] { pdf_insert_page(ctx, doc, page_index >= n - 1 ? INT_MAX : page_index, page.get()); });
            vy::bumpTreeRevision(document);
        }
        return ok ? 1 : 0;
    });
}

// Display lists and the page map both record the tree revision, so raising it makes each of them
// stale at its next use.
void VyPDF_InvalidateAllPages(FPDF_DOCUMENT document)
{
    vy::entry<vy::Needs::Lock>([&](fz_context *) { vy::bumpTreeRevision(document); });
}

} // extern "C"
