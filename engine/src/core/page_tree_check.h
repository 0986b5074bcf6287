// Making the page tree's counts true when a document opens: MuPDF takes
// the number of pages from the /Count entries as written, which may be far
// off (a file claiming 1.4 billion pages) or go round in loops.
#ifndef VY_ENGINE_PAGE_TREE_CHECK_H
#define VY_ENGINE_PAGE_TREE_CHECK_H

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace vy {

// Walks the page tree from the catalog, at most kMaxPageTreeDepth levels
// deep and kMaxPages pages in all, and makes it what the walk found: a
// page-tree node met a second time (a loop, or a node shared by two
// parents) and whatever lies beyond the bounds leave their Kids arrays,
// and every node's /Count becomes the number of pages below it. Entries
// that are not page dictionaries (null, or objects that cannot be read)
// count as pages: they are listed, and fail to load when asked for. Writes
// nothing when the tree is sound. Throws EngineError when MuPDF cannot
// allocate.
void checkPageTree(fz_context *ctx, pdf_document *doc);

const int kMaxPageTreeDepth = 256;
const int kMaxPages = 1 << 24;

} // namespace vy

#endif
