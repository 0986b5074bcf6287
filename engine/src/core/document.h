// The document handle (FPDF_DOCUMENT) and what other engine parts hang on it.
#ifndef VY_ENGINE_DOCUMENT_H
#define VY_ENGINE_DOCUMENT_H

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
    // Edits dropped objects (content streams) that may still hold what was
    // removed from the pages: a full save leaves out unreferenced objects.
    bool collectGarbageOnSave = false;
    // Raised by page-tree changes; part of every page's cache key.
    std::uint64_t treeRevision = 1;
    // The page dictionaries by index (own references; entries may be null),
    // made by pageObjectAt in one pass over the tree and used while the
    // tree revision, the page count and the repair state stay as they were.
    pdf_obj **pageMap = nullptr;
    int pageMapCount = -1;
    std::uint64_t pageMapRevision = 0;
    bool pageMapAfterRepair = false;
    // The page-object model's per-document data.
    std::unique_ptr<vy::EngineExtension> content;
    // Form environments open on this document: while there is one, it
    // draws the widgets and annotation renders leave them out.
    int formHandles = 0;
    // The annotation handles handed out for this document (annot/).
    std::unique_ptr<vy::EngineExtension> annots;
};

namespace vy {

// The document behind a handle (null for a null handle).
inline pdf_document *pdfOf(FPDF_DOCUMENT d)
{
    return d ? d->pdf : nullptr;
}

// Page-tree change: every page's cached rendering is out of date.
inline void bumpTreeRevision(FPDF_DOCUMENT doc)
{
    if (doc)
        ++doc->treeRevision;
}

// Deletes the indirect object num (see VyPDF_DeleteIndirectObject).
void deleteIndirectObject(fz_context *ctx, FPDF_DOCUMENT document, int num, bool record);

// The page dictionary at index, or null. Throws MuPDF errors.
pdf_obj *pageObjectAt(fz_context *ctx, FPDF_DOCUMENT doc, int index);
// Lets go of the page dictionaries pageObjectAt keeps.
void dropPageMap(fz_context *ctx, FPDF_DOCUMENT doc);

} // namespace vy

#endif
