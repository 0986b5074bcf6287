// The document handle (FPDF_DOCUMENT) and what other engine parts hang on it.
#ifndef VY_ENGINE_DOCUMENT_H
#define VY_ENGINE_DOCUMENT_H

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "fpdfview.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
    // Raised by page-tree changes; part of every page's cache key. Every
    // edit of the page tree must raise it (bumpTreeRevision).
    std::uint64_t treeRevision = 1;
    // The page map (page_map.cpp): the pages in order (kept references to
    // the page-tree entries; entries may be no dictionaries) and the index
    // of each page's object number, for lookups in constant time. Made by
    // one walk of the tree for the tree revision, page count and repair
    // state it records, carried only as far as a lookup needs (the nodes
    // still to be walked wait in pageMapWalk); once the walk is complete it
    // is used only when it agrees with MuPDF's own lookup.
    struct PageMapFrame
    {
        pdf_obj *node; // a kept reference
        int next; // the kid walked next
        int depth;
        int first; // the index of the node's first page
        int count; // the node's count as written (-1: none)
    };
    std::vector<pdf_obj *> pageMap;
    std::unordered_map<int, int> pageMapIndex;
    std::vector<PageMapFrame> pageMapWalk;
    std::unordered_set<int> pageMapNodes; // page-tree nodes met (a loop ends there)
    bool pageMapComplete = false;
    std::uint64_t pageMapRevision = 0;
    int pageMapCount = -1;
    bool pageMapAfterRepair = false;
    bool pageMapUsable = false;
    // The whole page tree's counts were made true (checkPageTree). Until
    // then the map's walk checks each node's count as it leaves the node,
    // and the first contradiction has the whole tree made true.
    bool pageTreeChecked = true;
    // The page-object model's per-document data.
    std::unique_ptr<vy::EngineExtension> content;
    // Form environments open on this document: while there is one, it
    // draws the widgets and annotation renders leave them out.
    int formHandles = 0;
    // Fonts (their dictionaries' object numbers) made under a font key or
    // found by one (fonts/): saving writes them cut down to the glyphs the
    // document shows in them.
    std::set<int> keyedFonts;
    // The subsets the last save made of them, to be taken again while the
    // glyphs shown stay the same (fonts/font_subset.cpp).
    std::unique_ptr<vy::EngineExtension> fontSubsets;
    // What the pages show in them, kept per page for the next save
    // (fonts/font_use.cpp).
    std::unique_ptr<vy::EngineExtension> fontUses;
    // The annotation handles handed out for this document (annot/).
    std::unique_ptr<vy::EngineExtension> annots;
    // The standard fonts generated annotation appearances show their text
    // in: one font dictionary's object number per base font, shared by
    // every appearance (annot/ap_common.cpp).
    std::map<std::string, int> appearanceFonts;
    // The signature list and the digests of signed byte ranges, kept while
    // the document stays as it was read (sign/signature_list.cpp).
    std::unique_ptr<vy::EngineExtension> signatures;
    // Held by a thread that works on this document beside others
    // (vy::DocumentLock, context.h).
    std::recursive_mutex lock;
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

// The page dictionary at index, or null, in constant time (page_map.cpp).
// Throws MuPDF errors.
pdf_obj *pageObjectAt(fz_context *ctx, FPDF_DOCUMENT doc, int index);
// The index of a page object (as the page tree lists it), or -1, in
// constant time for pages listed by reference. Throws MuPDF errors.
int pageIndexOf(fz_context *ctx, FPDF_DOCUMENT doc, pdf_obj *page);
// Makes the whole page tree's counts true where they were not checked
// yet (a long tree read only in part when the document opened), before an
// edit or a save relies on them. Throws EngineError.
void makePageCountsTrue(fz_context *ctx, FPDF_DOCUMENT doc);
// The bytes the document was opened from (save.cpp). Throws MuPDF errors.
fz_buffer *originalBytes(fz_context *ctx, FPDF_DOCUMENT document);
// An incremental update can be appended to the document's original bytes:
// it was neither repaired nor made new (save.cpp).
bool canAppend(fz_context *ctx, FPDF_DOCUMENT document);

// Drops the kept signature list and digests of signed byte ranges (the
// document is being saved or signed; sign/signature_list.cpp). Never throws.
void forgetSignatures(FPDF_DOCUMENT document) noexcept;

// Drops the page map (the document is closing). Never throws.
void dropPageMap(fz_context *ctx, FPDF_DOCUMENT doc) noexcept;

} // namespace vy

#endif
