// Named destinations: the "Dests" name tree of the catalog's "Names" and
// the older "Dests" dictionary of the catalog.
#ifndef VY_NAV_NAMED_DESTS_H
#define VY_NAV_NAMED_DESTS_H

#include "nav/nav_objects.h"

#include <unordered_set>

namespace vy {
namespace nav {

// Walks a name tree in order, calling visit(key, value) per entry until it
// returns true. A node met again (a cycle, or a kid listed twice) is not
// entered again, and depth and node count are bounded, so broken trees end
// and give each entry once. Throws MuPDF errors.
struct NameTreeWalk
{
    explicit NameTreeWalk(fz_context *p_ctx) : ctx(p_ctx) { }

    fz_context *ctx;
    int budget = 100000;
    std::unordered_set<pdf_obj *> seen;

    template<typename V>
    bool walk(pdf_obj *node, int depth, V &&visit)
    {
        node = pdf_resolve_indirect(ctx, node);
        if (!pdf_is_dict(ctx, node) || depth > 64 || --budget < 0 || !seen.insert(node).second)
            return false;
        pdf_obj *names = pdf_dict_get(ctx, node, PDF_NAME(Names));
        if (pdf_is_array(ctx, names)) {
            const int n = pdf_array_len(ctx, names);
            for (int i = 0; i + 1 < n; i += 2) {
                pdf_obj *key = pdf_array_get(ctx, names, i);
                if (pdf_is_string(ctx, key) && visit(key, pdf_array_get(ctx, names, i + 1)))
                    return true;
            }
        }
        pdf_obj *kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        if (pdf_is_array(ctx, kids)) {
            const int n = pdf_array_len(ctx, kids);
            for (int i = 0; i < n; ++i)
                if (walk(pdf_array_get(ctx, kids, i), depth + 1, visit))
                    return true;
        }
        return false;
    }
};

// The root of the "Dests" name tree, or null. Throws MuPDF errors.
pdf_obj *destsNameTree(fz_context *ctx, pdf_document *doc);
// The catalog's "Dests" dictionary, or null. Throws MuPDF errors.
pdf_obj *destsDict(fz_context *ctx, pdf_document *doc);
// A named destination's value: an array, or a dictionary whose "D" is one;
// null otherwise. Throws MuPDF errors.
pdf_obj *destArrayOfValue(fz_context *ctx, pdf_obj *value);
// The destination array a name stands for: the "Dests" name tree first,
// then the catalog's "Dests" dictionary. Throws MuPDF errors.
pdf_obj *lookupNamedDest(fz_context *ctx, pdf_document *doc, const char *data, size_t size);
// A new object naming the destination of these bytes, as a "Dest" or "D"
// entry of an object of doc refers to it: a name when only the catalog's
// "Dests" dictionary holds the name (its keys are names), else a byte
// string, as the keys of the "Dests" name tree are (also for a name doc
// lacks, and for a null doc: the names of another file). Throws MuPDF
// errors.
pdf_obj *newNamedDestRef(fz_context *ctx, pdf_document *doc, const char *data, size_t size);

} // namespace nav
} // namespace vy

#endif
