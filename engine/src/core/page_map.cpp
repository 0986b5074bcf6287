// The page map: the document's pages in order, so that a page is found by
// its index, and the index of a page object, in constant time. MuPDF walks
// the page tree from the root for every lookup, which makes a pass over
// all pages of a flat tree (one node with every page as its kid, as qpdf
// writes them) quadratic.
//
// The map is made in one walk of the tree on first use and made again
// when the tree revision (raised by the engine's page edits), the tree's
// page count or the file's repair state moved. The walk classifies entries
// as MuPDF's lookup does, and the counts are made true when a document
// opens, so an index names the same page here as in MuPDF; a map that
// does not hold as many pages as counted, or disagrees with MuPDF's lookup
// at its ends and its middle, is not used (pages are then looked up one by
// one) until the tree changes again.
#include "core/document.h"

#include "core/guarded.h"
#include "core/page_tree_check.h"

#include <unordered_set>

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
    doc->pageMap.clear();
    doc->pageMapIndex.clear();
    doc->pageMapRevision = 0;
    doc->pageMapCount = -1;
    doc->pageMapUsable = false;
}

struct MapWalk
{
    fz_context *ctx;
    FPDF_DOCUMENT doc;
    std::unordered_set<int> nodes; // page-tree nodes met (a loop ends there)
};

// Appends the pages below node in order. Throws EngineError.
void walk(MapWalk &w, pdf_obj *node, int depth)
{
    fz_context *ctx = w.ctx;
    int len = 0;
    pdf_obj *kids = nullptr;
    checked(ctx, [&] {
        kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        len = pdf_array_len(ctx, kids);
    });
    for (int i = 0; i < len; ++i) {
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
            if (depth + 1 < kMaxPageTreeDepth && (num == 0 || w.nodes.insert(num).second))
                walk(w, kid, depth + 1);
            continue;
        }
        w.doc->pageMap.push_back(nullptr);
        w.doc->pageMap.back() = pdf_keep_obj(ctx, kid); // never throws
        if (num > 0)
            w.doc->pageMapIndex.emplace(num, int(w.doc->pageMap.size()) - 1);
    }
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

// The map agrees with MuPDF's own lookup at its ends and its middle.
// Throws EngineError.
bool agreesWithLookup(fz_context *ctx, FPDF_DOCUMENT doc)
{
    const int count = int(doc->pageMap.size());
    bool agrees = true;
    for (int i : {0, count / 2, count - 1}) {
        checked(ctx, [&] {
            pdf_obj *looked = pdf_resolve_indirect(ctx, pdf_lookup_page_obj(ctx, doc->pdf, i));
            agrees = agrees && looked == pdf_resolve_indirect(ctx, doc->pageMap[size_t(i)]);
        });
    }
    return agrees;
}

// True when the map can answer, after making it anew where the tree moved
// on; false when MuPDF's lookup must answer. Throws EngineError.
bool currentMap(fz_context *ctx, FPDF_DOCUMENT doc)
{
    const int count = statedCount(ctx, doc);
    if (doc->pageMapRevision == doc->treeRevision && doc->pageMapCount == count
        && doc->pageMapAfterRepair == repaired(doc))
        return doc->pageMapUsable;
    clearMap(ctx, doc);
    pdf_obj *root = nullptr;
    checked(ctx, [&] { root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc->pdf), "Root/Pages"); });
    MapWalk w {ctx, doc, {}};
    try {
        if (root) {
            doc->pageMap.reserve(size_t(count > 0 ? count : 0));
            if (pdf_is_indirect(ctx, root))
                w.nodes.insert(pdf_to_num(ctx, root));
            walk(w, root, 0);
        }
        const bool usable = root && count > 0 && int(doc->pageMap.size()) == count && agreesWithLookup(ctx, doc);
        // Recorded even when not usable, so that a tree the map cannot
        // follow is not walked again for every lookup.
        doc->pageMapUsable = usable;
        doc->pageMapRevision = doc->treeRevision;
        doc->pageMapCount = count;
        doc->pageMapAfterRepair = repaired(doc);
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
    if (currentMap(ctx, doc)) {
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
    if (pdf_is_indirect(ctx, page) && currentMap(ctx, doc)) {
        const auto it = doc->pageMapIndex.find(pdf_to_num(ctx, page));
        return it == doc->pageMapIndex.end() ? -1 : it->second;
    }
    return pdf_lookup_page_number(ctx, doc->pdf, page);
}

void dropPageMap(fz_context *ctx, FPDF_DOCUMENT doc) noexcept
{
    if (doc && ctx)
        clearMap(ctx, doc);
}

} // namespace vy
