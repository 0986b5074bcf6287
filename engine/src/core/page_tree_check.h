// Making the page tree's counts true when a document opens: MuPDF takes
// the number of pages from the /Count entries as written, which may be far
// off (a file claiming 1.4 billion pages) or go round in loops.
#ifndef VY_ENGINE_PAGE_TREE_CHECK_H
#define VY_ENGINE_PAGE_TREE_CHECK_H

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <climits>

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
//
// With a budget the walk reads at most that many entries: the nodes read
// whole are made true as above, and the counts of the rest stand as
// written (the page map checks them as its walk reaches them) unless the
// root's count is implausible (not a number, fewer pages than were already
// found, or more than the file has objects), when the whole tree is walked
// after all. Returns true when the whole tree was walked.
bool checkPageTree(fz_context *ctx, pdf_document *doc, int budget = INT_MAX);

const int kMaxPageTreeDepth = 256;
const int kMaxPages = 1 << 24;
// The entries read when a document opens; a longer tree's counts are
// checked as the page map's walk reaches them.
const int kOpenPageTreeBudget = 256;

} // namespace vy

#endif
