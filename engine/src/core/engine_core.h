// Internal core of the engine: per-thread MuPDF contexts, the engine lock,
// the per-thread error code and the structs behind the document and page
// handles. Everything under engine/src may include this; nothing outside
// engine/ sees it.
//
// MuPDF rules that apply to every file including this header:
// - fz_try/fz_catch are setjmp/longjmp based: never return, break or goto
//   out of fz_try or fz_always, mark locals changed inside and read after
//   with fz_var, and keep only trivially destructible objects alive across
//   a protected block.
// - No C++ exception may cross a MuPDF frame and no MuPDF error may leave
//   an engine entry point.
#ifndef VY_ENGINE_CORE_H
#define VY_ENGINE_CORE_H

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "fpdfview.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace vy {

// A slot other engine parts hang their own per-document or per-page data
// on (the page-object model keeps its state here).
struct EngineExtension
{
    virtual ~EngineExtension() = default;
};

// This thread's MuPDF context (a clone of the library's base context,
// made on first use). Null when the library is not initialised or the
// context cannot be made.
fz_context *ctx();

// The per-thread code FPDF_GetLastError reports.
void setLastError(unsigned long code);

// Holds the engine lock for its lifetime. Never keep one alive across a
// fz_try block that may longjmp past it: take it at the top of a function.
class EngineLock
{
public:
    EngineLock();
    ~EngineLock();
    EngineLock(const EngineLock &) = delete;
    EngineLock &operator=(const EngineLock &) = delete;
};

// Calls the installed unsupported-feature handler, if any.
void reportUnsupported(int code);
// Document-level and page-level feature detection (run at load).
void detectUnsupportedDocumentFeatures(fz_context *ctx, pdf_document *doc);
void detectUnsupportedPageFeatures(fz_context *ctx, pdf_obj *page);

} // namespace vy

struct fpdf_page_t__;

struct fpdf_document_t__
{
    pdf_document *pdf = nullptr;
    // Bytes of a document opened from memory; they must outlive pdf.
    fz_buffer *data = nullptr;
    // The owner password opened the document: all permissions apply.
    bool ownerAuthenticated = false;
    // Number of object slots the file itself had when it was opened (0 for
    // new documents): numbers below it can be read from the file again.
    int fileObjectCount = 0;
    // Object numbers deleted with recording; lookups through the engine
    // refuse them and saving leaves them out.
    std::set<int> deletedObjects;
    // Page handles currently open on this document.
    std::vector<fpdf_page_t__ *> openPages;
    // Raised by page-tree changes; part of every page's cache key.
    std::uint64_t treeRevision = 1;
    // The page-object model's per-document data.
    std::unique_ptr<vy::EngineExtension> content;
};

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
    // The page-object model's per-page data.
    std::unique_ptr<vy::EngineExtension> content;
};

struct fpdf_bitmap_t__
{
    int width = 0;
    int height = 0;
    int stride = 0;
    int format = FPDFBitmap_Unknown;
    unsigned char *buffer = nullptr;
    bool ownsBuffer = false;
    // 8-bit bitmaps only: 0xAARRGGBB entries; empty = no palette.
    std::vector<unsigned int> palette;
};

namespace vy {

// The document behind a handle (null for a null handle).
inline pdf_document *pdfOf(FPDF_DOCUMENT d)
{
    return d ? d->pdf : nullptr;
}

// The MuPDF page of a handle, loaded on first use. Throws MuPDF errors.
pdf_page *pageOf(fz_context *ctx, FPDF_PAGE page);

// Marks the page's rendering out of date.
inline void bumpRevision(FPDF_PAGE page)
{
    if (page)
        ++page->revision;
}
// Page-tree change: every page's cached rendering is out of date.
inline void bumpTreeRevision(FPDF_DOCUMENT doc)
{
    if (doc)
        ++doc->treeRevision;
}

// Drops the page's MuPDF data and cached rendering (the handle stays).
void releasePageData(fz_context *ctx, FPDF_PAGE page);

// The page dictionary at index, or null. Throws MuPDF errors.
pdf_obj *pageObjectAt(fz_context *ctx, FPDF_DOCUMENT doc, int index);

} // namespace vy

#endif
