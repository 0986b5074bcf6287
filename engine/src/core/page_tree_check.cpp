#include "core/page_tree_check.h"

#include "core/guarded.h"

#include <set>

namespace vy {

namespace {

struct TreeWalk
{
    fz_context *ctx;
    std::set<int> nodes; // object numbers of the page-tree nodes met
    std::set<pdf_obj *> directNodes; // nodes that are not indirect objects
    int pages = 0;
    int budget = INT_MAX; // entries still to be read
    bool cut = false; // the budget ran out: counts above the cut stand
};

// A page-tree node rather than a page, by the test MuPDF's page lookup
// applies. Throws MuPDF errors.
bool isTreeNode(fz_context *ctx, pdf_obj *obj)
{
    pdf_obj *type = pdf_dict_get(ctx, obj, PDF_NAME(Type));
    if (type)
        return pdf_name_eq(ctx, type, PDF_NAME(Pages));
    return pdf_dict_get(ctx, obj, PDF_NAME(Kids)) && !pdf_dict_get(ctx, obj, PDF_NAME(MediaBox));
}

// True the first time a node is met.
bool firstVisit(TreeWalk &walk, pdf_obj *ref)
{
    int num = 0;
    pdf_obj *resolved = nullptr;
    checked(walk.ctx, [&] {
        num = pdf_is_indirect(walk.ctx, ref) ? pdf_to_num(walk.ctx, ref) : 0;
        resolved = pdf_resolve_indirect_chain(walk.ctx, ref);
    });
    return num > 0 ? walk.nodes.insert(num).second : walk.directNodes.insert(resolved).second;
}

// The pages below node, after dropping the kids that loop or lie beyond
// the bounds and setting the node's Count.
int walkNode(TreeWalk &walk, pdf_obj *node, int depth)
{
    fz_context *ctx = walk.ctx;
    pdf_obj *kids = nullptr;
    int len = 0;
    checked(ctx, [&] {
        kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        len = pdf_is_array(ctx, kids) ? pdf_array_len(ctx, kids) : 0;
    });
    int below = 0;
    for (int i = 0; i < len;) {
        if (walk.budget-- <= 0) {
            walk.cut = true;
            return below;
        }
        pdf_obj *kid = nullptr;
        bool treeNode = false;
        // A kid that cannot even be read stands as a page that cannot load.
        guarded(ctx, [&] {
            kid = pdf_array_get(ctx, kids, i);
            treeNode = isTreeNode(ctx, kid);
        });
        bool keep = walk.pages < kMaxPages;
        if (keep && treeNode)
            keep = depth + 1 < kMaxPageTreeDepth && firstVisit(walk, kid);
        if (!keep) {
            checked(ctx, [&] {
                fz_warn(ctx, "page tree entry %d of a node dropped (loop or beyond the bounds)", i);
                pdf_array_delete(ctx, kids, i);
            });
            --len;
            continue;
        }
        if (treeNode) {
            below += walkNode(walk, kid, depth + 1);
            if (walk.cut)
                return below;
        } else {
            ++below;
            ++walk.pages;
        }
        ++i;
    }
    checked(ctx, [&] {
        pdf_obj *count = pdf_dict_get(ctx, node, PDF_NAME(Count));
        if (!pdf_is_int(ctx, count) || pdf_to_int(ctx, count) != below)
            pdf_dict_put_int(ctx, node, PDF_NAME(Count), below);
    });
    return below;
}

// The root's count as written is one the page map can be trusted with
// until its walk says otherwise. Throws EngineError.
bool plausibleCount(fz_context *ctx, pdf_document *doc, pdf_obj *root, int pagesFound)
{
    bool plausible = false;
    checked(ctx, [&] {
        pdf_obj *count = pdf_dict_get(ctx, root, PDF_NAME(Count));
        const int n = pdf_to_int(ctx, count);
        plausible = pdf_is_int(ctx, count) && n >= pagesFound && n <= kMaxPages && n <= pdf_xref_len(ctx, doc);
    });
    return plausible;
}

} // namespace

bool checkPageTree(fz_context *ctx, pdf_document *doc, int budget)
{
    pdf_obj *root = nullptr;
    checked(ctx, [&] {
        root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
        if (!pdf_is_dict(ctx, root))
            root = nullptr;
    });
    if (!root)
        return true;
    TreeWalk walk {ctx, {}, {}, 0, budget, false};
    firstVisit(walk, root);
    walkNode(walk, root, 0);
    if (!walk.cut)
        return true;
    if (plausibleCount(ctx, doc, root, walk.pages))
        return false;
    TreeWalk whole {ctx, {}, {}, 0, INT_MAX, false};
    firstVisit(whole, root);
    walkNode(whole, root, 0);
    return true;
}

} // namespace vy
