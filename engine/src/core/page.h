// The page handle (FPDF_PAGE): the page dictionary, MuPDF's page made on
// first use and the cached rendering of its contents.
#ifndef VY_ENGINE_PAGE_H
#define VY_ENGINE_PAGE_H

#include "core/document.h"
#include "core/limits.h"

struct fpdf_page_t__
{
    // Null once the document was closed under an open page.
    fpdf_document_t__ *doc = nullptr;
    // The page dictionary (a kept reference).
    pdf_obj *obj = nullptr;
    // MuPDF's page, made on first use by pageOf().
    pdf_page *page = nullptr;
    // Raised by any change of what the page shows: content regeneration,
    // annotation changes, rotation changes. Keys the display-list cache.
    std::uint64_t revision = 1;
    // Cached display list of the page contents, in MuPDF page space.
    fz_display_list *list = nullptr;
    std::uint64_t listRevision = 0;
    std::uint64_t listTreeRevision = 0;
    bool listPrinting = false;
    // The revision last drawn without a list: a page drawn once is drawn
    // straight; the list is recorded when the same revision is drawn again.
    std::uint64_t drawnRevision = 0;
    std::uint64_t drawnTreeRevision = 0;
    // Images the last render left out for the pixel budget.
    vy::SkippedImages skippedImages;
    // The page-object model's per-page data.
    std::unique_ptr<vy::EngineExtension> content;
};

namespace vy {

// The MuPDF page of a handle, loaded on first use. Throws MuPDF errors.
pdf_page *pageOf(fz_context *ctx, FPDF_PAGE page);

// Marks the page's rendering out of date.
inline void bumpRevision(FPDF_PAGE page)
{
    if (page)
        ++page->revision;
}

// Drops the page's MuPDF data and cached rendering (the handle stays).
void releasePageData(fz_context *ctx, FPDF_PAGE page);

// A new handle on the page dictionary obj at index, registered with the
// document; null when MuPDF cannot load the page.
FPDF_PAGE openPageHandle(fz_context *ctx, FPDF_DOCUMENT document, pdf_obj *obj, int index);

} // namespace vy

#endif
