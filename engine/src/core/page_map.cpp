// The page map: the document's pages in order, so that a page is found by
// its index, and the index of a page object, in constant time. MuPDF walks
// the page tree from the root for every lookup, which makes a pass over
// all pages of a flat tree (one node with every page as its kid, as qpdf
// writes them) quadratic.
//
// The map is made by one walk of the tree, carried only as far as the
// lookups need (page 1 of a long document reads one entry; the index of a
// page object not met yet takes the rest of the walk), and started anew
// when the tree revision (raised by the engine's page edits), the tree's
// page count or the file's repair state moved. The walk classifies entries
// as MuPDF's lookup does, and the counts are made true, so an index names
// the same page here as in MuPDF. A long tree's counts are made true only
// in part when the document opens (reading every page dictionary of it
// would be most of the opening): the walk then checks every node it leaves
// against the pages it found below it, and the first contradiction (a
// count that differs, a node met twice or too deep, more pages than
// counted) has the whole tree made true and the walk started anew. Once
// the counts were made true, a walk that finds more pages than counted, or
// a finished map that holds fewer or disagrees with MuPDF's lookup at its
// ends and its middle, is not used (pages are then looked up one by one)
// until the tree changes again.
#include "core/document.h"

#include "core/guarded.h"
#include "core/page_tree_check.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace vy {

namespace {

// A page-tree node rather than a page, by the test MuPDF's lookup applies.
// Throws MuPDF errors.
bool isPagesNode(fz_context *ctx, pdf_obj *obj)
{
    pdf_obj *type = pdf_dict_get(ctx, obj, PDF_NAME(Type));
    if (type)
        return pdf_name_eq(ctx, type, PDF_NAME(Pages));
    return pdf_dict_get(ctx, obj, PDF_NAME(Kids)) && !pdf_dict_get(ctx, obj, PDF_NAME(MediaBox));
}

void clearMap(fz_context *ctx, FPDF_DOCUMENT doc) noexcept
{
    for (pdf_obj *page : doc->pageMap)
        pdf_drop_obj(ctx, page); // never throws
    for (const auto &frame : doc->pageMapWalk)
        pdf_drop_obj(ctx, frame.node);
    doc->pageMap.clear();
    doc->pageMapIndex.clear();
    doc->pageMapWalk.clear();
    doc->pageMapNodes.clear();
    doc->pageMapComplete = false;
    doc->pageMapRevision = 0;
    doc->pageMapCount = -1;
    doc->pageMapUsable = false;
}

// The page count the tree states. Throws EngineError.
int statedCount(fz_context *ctx, FPDF_DOCUMENT doc)
{
    int count = 0;
    checked(ctx, [&] { count = pdf_count_pages(ctx, doc->pdf); });
    return count;
}

bool repaired(FPDF_DOCUMENT doc)
{
    return doc->pdf->repair_attempted != 0;
}

// MuPDF's own lookup (which its page loading goes by) finds the entry at
// index: the counts it descends by hold on the way there.
bool lookupAgrees(fz_context *ctx, FPDF_DOCUMENT doc, int index, pdf_obj *entry)
{
    bool agrees = false;
    guarded(ctx, [&] {
        pdf_obj *looked = pdf_resolve_indirect(ctx, pdf_lookup_page_obj(ctx, doc->pdf, index));
        agrees = looked == pdf_resolve_indirect(ctx, entry);
    });
    return agrees;
}

// The map agrees with MuPDF's own lookup at its ends and its middle.
bool agreesWithLookup(fz_context *ctx, FPDF_DOCUMENT doc)
{
    const int count = int(doc->pageMap.size());
    for (int i : {0, count / 2, count - 1}) {
        if (!lookupAgrees(ctx, doc, i, doc->pageMap[size_t(i)]))
            return false;
    }
    return true;
}

// The node's count as written (-1: none). Throws EngineError.
int writtenCount(fz_context *ctx, pdf_obj *node)
{
    int n = -1;
    checked(ctx, [&] {
        pdf_obj *count = pdf_dict_get(ctx, node, PDF_NAME(Count));
        n = pdf_is_int(ctx, count) ? std::max(-1, pdf_to_int(ctx, count)) : -1;
    });
    return n;
}

// Starts the walk of the tree for the revision, count and repair state it
// records. Throws EngineError.
void startWalk(fz_context *ctx, FPDF_DOCUMENT doc, int count)
{
    clearMap(ctx, doc);
    pdf_obj *root = nullptr;
    checked(ctx, [&] { root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc->pdf), "Root/Pages"); });
    doc->pageMapRevision = doc->treeRevision;
    doc->pageMapCount = count;
    doc->pageMapAfterRepair = repaired(doc);
    // Recorded even when not usable, so that a tree the map cannot follow
    // is not walked again for every lookup.
    doc->pageMapUsable = root && count > 0;
    if (!doc->pageMapUsable) {
        doc->pageMapComplete = true;
        return;
    }
    doc->pageMap.reserve(size_t(count));
    checked(ctx, [&] {
        if (pdf_is_indirect(ctx, root))
            doc->pageMapNodes.insert(pdf_to_num(ctx, root));
    });
    const int rootCount = writtenCount(ctx, root);
    doc->pageMapWalk.push_back({pdf_keep_obj(ctx, root), 0, 0, 0, rootCount}); // never throws
}

// One more page fits the counts of the nodes being walked, which MuPDF's
// lookup descends into by their counts.
bool pageFits(FPDF_DOCUMENT doc)
{
    const int pages = int(doc->pageMap.size()) + 1;
    for (const auto &frame : doc->pageMapWalk) {
        if (frame.count < pages - frame.first)
            return false;
    }
    return true;
}

// The walk is over: the map is used only when it holds as many pages as
// counted and agrees with MuPDF's lookup. Throws EngineError.
void finishWalk(fz_context *ctx, FPDF_DOCUMENT doc)
{
    doc->pageMapComplete = true;
    doc->pageMapUsable =
            doc->pageMapUsable && int(doc->pageMap.size()) == doc->pageMapCount && agreesWithLookup(ctx, doc);
}

// Walks on until the map holds `wanted` pages or the tree ends, appending
// the pages in order. Returns true when the tree contradicts counts that
// were not made true yet (the walk then stops where it is). Throws
// EngineError.
bool walkUntil(fz_context *ctx, FPDF_DOCUMENT doc, size_t wanted)
{
    const bool trusting = !doc->pageTreeChecked;
    // The last page counted ends a walk that trusts the counts: whatever
    // the tree lists beyond it is a contradiction found now rather than
    // never by callers that stop at the count.
    if (trusting && wanted >= size_t(doc->pageMapCount))
        wanted = SIZE_MAX;
    // Trusting, the walk goes on to the entry after the pages wanted, so
    // that the nodes ending there are checked (and a node met twice found)
    // by the lookup of their last page; it stops in front of a page.
    while (!doc->pageMapComplete && (trusting || doc->pageMap.size() < wanted)) {
        if (doc->pageMapWalk.empty()) {
            if (trusting && int(doc->pageMap.size()) != doc->pageMapCount)
                return true;
            // Every node's count held.
            doc->pageTreeChecked = true;
            finishWalk(ctx, doc);
            break;
        }
        auto &frame = doc->pageMapWalk.back();
        pdf_obj *kids = nullptr;
        int len = 0;
        checked(ctx, [&] {
            kids = pdf_dict_get(ctx, frame.node, PDF_NAME(Kids));
            len = pdf_array_len(ctx, kids);
        });
        if (frame.next >= len) {
            if (trusting && frame.count != int(doc->pageMap.size()) - frame.first)
                return true;
            pdf_drop_obj(ctx, frame.node);
            doc->pageMapWalk.pop_back();
            continue;
        }
        const int i = frame.next++;
        const int depth = frame.depth;
        pdf_obj *kid = nullptr;
        bool pagesNode = false;
        int num = 0;
        // An entry that cannot be read stands as a page that cannot load,
        // as in MuPDF's lookup.
        guarded(ctx, [&] {
            kid = pdf_array_get(ctx, kids, i);
            num = pdf_is_indirect(ctx, kid) ? pdf_to_num(ctx, kid) : 0;
            pagesNode = isPagesNode(ctx, kid);
        });
        if (pagesNode) {
            if (depth + 1 < kMaxPageTreeDepth && (num == 0 || doc->pageMapNodes.insert(num).second)) {
                const int count = writtenCount(ctx, kid);
                doc->pageMapWalk.push_back(
                        {pdf_keep_obj(ctx, kid), 0, depth + 1, int(doc->pageMap.size()), count}); // never throws
            } else if (trusting)
                return true;
            continue;
        }
        if (trusting && doc->pageMap.size() >= wanted) {
            frame.next = i; // read again by the next lookup
            break;
        }
        if (trusting && !pageFits(doc))
            return true;
        if (int(doc->pageMap.size()) >= doc->pageMapCount) {
            // More pages than counted: the map cannot answer.
            doc->pageMapUsable = false;
            doc->pageMapComplete = true;
            break;
        }
        doc->pageMap.push_back(nullptr);
        doc->pageMap.back() = pdf_keep_obj(ctx, kid); // never throws
        if (num > 0)
            doc->pageMapIndex.emplace(num, int(doc->pageMap.size()) - 1);
    }
    return false;
}

// Makes the whole tree's counts true after the walk contradicted them;
// the tree then counts as changed. Throws EngineError.
void makeCountsTrue(fz_context *ctx, FPDF_DOCUMENT doc)
{
    // Once only: a tree the check cannot walk keeps what MuPDF read.
    doc->pageTreeChecked = true;
    try {
        checkPageTree(ctx, doc->pdf);
    } catch (const EngineError &) { }
    bumpTreeRevision(doc);
}

// True when the map can answer for the first `wanted` pages (all: SIZE_MAX)
// after carrying the walk that far, starting it anew where the tree moved
// on; false when MuPDF's lookup must answer. Throws EngineError.
bool currentMap(fz_context *ctx, FPDF_DOCUMENT doc, size_t wanted)
{
    try {
        for (;;) {
            const int count = statedCount(ctx, doc);
            if (doc->pageMapRevision != doc->treeRevision || doc->pageMapCount != count
                || doc->pageMapAfterRepair != repaired(doc))
                startWalk(ctx, doc, count);
            if (!walkUntil(ctx, doc, wanted))
                break;
            makeCountsTrue(ctx, doc); // the next walk trusts nothing
        }
    } catch (...) {
        clearMap(ctx, doc);
        throw;
    }
    return doc->pageMapUsable;
}

} // namespace

pdf_obj *pageObjectAt(fz_context *ctx, FPDF_DOCUMENT doc, int index)
{
    if (!doc || !doc->pdf || index < 0)
        return nullptr;
    pdf_obj *page = nullptr;
    if (currentMap(ctx, doc, size_t(index) + 1)) {
        if (size_t(index) >= doc->pageMap.size())
            return nullptr;
        page = doc->pageMap[size_t(index)];
    } else {
        if (index >= pdf_count_pages(ctx, doc->pdf))
            return nullptr;
        page = pdf_lookup_page_obj(ctx, doc->pdf, index);
    }
    // The tree may list entries that are no page dictionaries.
    return pdf_is_dict(ctx, page) ? page : nullptr;
}

int pageIndexOf(fz_context *ctx, FPDF_DOCUMENT doc, pdf_obj *page)
{
    if (!doc || !doc->pdf || !page)
        return -1;
    if (pdf_is_indirect(ctx, page)) {
        const int num = pdf_to_num(ctx, page);
        // A page the walk has not reached yet takes the rest of the walk.
        if (currentMap(ctx, doc, 0) && !doc->pageMapIndex.count(num))
            currentMap(ctx, doc, SIZE_MAX);
        if (doc->pageMapUsable) {
            const auto it = doc->pageMapIndex.find(num);
            return it == doc->pageMapIndex.end() ? -1 : it->second;
        }
    }
    return pdf_lookup_page_number(ctx, doc->pdf, page);
}

void makePageCountsTrue(fz_context *ctx, FPDF_DOCUMENT doc)
{
    if (doc && doc->pdf && !doc->pageTreeChecked)
        currentMap(ctx, doc, SIZE_MAX);
}

void dropPageMap(fz_context *ctx, FPDF_DOCUMENT doc) noexcept
{
    if (doc && ctx)
        clearMap(ctx, doc);
}

} // namespace vy
