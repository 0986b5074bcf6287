/*
 * Resolves form field names in both directions. Going up, fullFieldName follows Parent links from
 * one dictionary and puts each partial name in front; going down, fieldsNamed walks the AcroForm's
 * Fields with an explicit stack whose entries carry the name built so far. Both read a node
 * through readNode, which makes its MuPDF calls inside checked. isWidget and formDocumentFor call
 * MuPDF directly, so their callers have to wrap them in checked.
 */
#include "nav/field_lookup.h"

#include "core/guarded.h"
#include "core/strings.h"

#include <unordered_set>

namespace vy {
namespace nav {

namespace {

// Most nodes one walk visits.
constexpr int kWalkBudget = 1000000;

// One node of the field tree: its partial name and its dictionary kids.
struct FieldNode
{
    Bytes partialName;
    pdf_obj *parent = nullptr;
    pdf_obj *kids = nullptr; // the Kids array, or null
    int kidCount = 0;
    bool kidsNamed = false; // some kid has a "T"
};

FieldNode readNode(fz_context *ctx, pdf_obj *dict)
{
    FieldNode node;
    checked(ctx, [&] {
        pdf_obj *t = pdf_dict_get(ctx, dict, PDF_NAME(T));
        if (pdf_is_string(ctx, t))
            node.partialName = bytesOf(ctx, t);
        node.parent = dictEntry(ctx, dict, PDF_NAME(Parent));
        pdf_obj *kids = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Kids)));
        if (!pdf_is_array(ctx, kids))
            return;
        node.kids = kids;
        node.kidCount = pdf_array_len(ctx, kids);
        // One named kid is enough to make the node non-terminal, so the scan stops there. If no
        // kid has a "T", the flag stays false and fieldsNamed takes the node itself as a terminal
        // field.
        for (int i = 0; i < node.kidCount && !node.kidsNamed; ++i)
            node.kidsNamed = pdf_is_string(ctx, pdf_dict_get(ctx, pdf_array_get(ctx, kids, i), PDF_NAME(T)));
    });
    return node;
}

// The index-th element of an array as a dictionary, or null.
pdf_obj *dictAt(fz_context *ctx, pdf_obj *array, int index)
{
    pdf_obj *dict = nullptr;
    checked(ctx, [&] {
        dict = pdf_resolve_indirect(ctx, pdf_array_get(ctx, array, index));
        if (!pdf_is_dict(ctx, dict))
            dict = nullptr;
    });
    return dict;
}

std::string joined(const std::string &prefix, const Bytes &partial)
{
    // A node without "T" hands its parent's name on unchanged, so no empty part or doubled dot
    // gets in.
    if (!partial.found)
        return prefix;
    const std::string name = pdfTextToUtf8(toString(partial));
    return prefix.empty() ? name : prefix + '.' + name;
}

} // namespace

std::string fullFieldName(fz_context *ctx, pdf_obj *dict)
{
    std::string name;
    std::unordered_set<pdf_obj *> seen;
    // The insert fails on a node already met, which ends a Parent circle. It also comes before the
    // size test, so at most 999 nodes are read and a longer chain loses its outermost names.
    for (pdf_obj *at = dict; at && seen.insert(at).second && seen.size() < 1000;) {
        const FieldNode node = readNode(ctx, at);
        if (node.partialName.found) {
            const std::string partial = pdfTextToUtf8(toString(node.partialName));
            // The climb meets the innermost name first: "city", then its parent "address", gives
            // "address.city".
            name = name.empty() ? partial : partial + '.' + name;
        }
        at = node.parent;
    }
    return name;
}

std::vector<pdf_obj *> fieldsNamed(fz_context *ctx, pdf_document *doc, const std::string &name)
{
    std::vector<pdf_obj *> found;
    pdf_obj *fields = nullptr;
    checked(ctx, [&] {
        fields = pdf_resolve_indirect(ctx, pdf_dict_getp(ctx, catalogOf(ctx, doc), "AcroForm/Fields"));
        if (!pdf_is_array(ctx, fields))
            fields = nullptr;
    });
    if (!fields || name.empty())
        return found;
    struct Pending
    {
        pdf_obj *dict;
        std::string prefix;
    };
    std::vector<Pending> pending;
    int count = 0;
    checked(ctx, [&] { count = pdf_array_len(ctx, fields); });
    // Pushed last to first, because the stack is popped from the back and the results must come
    // out in tree order.
    for (int i = count - 1; i >= 0; --i)
        pending.push_back({dictAt(ctx, fields, i), std::string()});
    std::unordered_set<pdf_obj *> seen;
    int budget = kWalkBudget;
    while (!pending.empty() && budget-- > 0) {
        Pending at = std::move(pending.back());
        pending.pop_back();
        if (!at.dict || !seen.insert(at.dict).second)
            continue;
        const FieldNode node = readNode(ctx, at.dict);
        const std::string full = joined(at.prefix, node.partialName);
        // The walk ends at a terminal field: the field's own dictionary is reported and its
        // unnamed kids are not visited.
        if (!node.kids || !node.kidsNamed) {
            // The dot test keeps whole name parts apart: "a.b" matches "a.b" and "a.b.c" but not
            // "a.bc".
            if (full == name
                || (full.size() > name.size() && full.compare(0, name.size(), name) == 0 && full[name.size()] == '.'))
                found.push_back(at.dict);
            continue;
        }
        // Only a name this node's name begins, or one that begins with it,
        // leads further.
        const bool related = full.compare(0, name.size(), name) == 0 || name.compare(0, full.size(), full) == 0;
        // This test ignores dots and may let too much through, such as "add" when looking for
        // "address.city"; the exact test is the one on terminal fields. An empty full name begins
        // every name, so nameless nodes are entered too.
        if (!related)
            continue;
        for (int k = node.kidCount - 1; k >= 0; --k)
            pending.push_back({dictAt(ctx, node.kids, k), full});
    }
    return found;
}

bool isWidget(fz_context *ctx, pdf_obj *dict)
{
    pdf_obj *type = pdf_dict_get(ctx, dict, PDF_NAME(Type));
    return pdf_name_eq(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Subtype)), PDF_NAME(Widget))
           && (!type || pdf_name_eq(ctx, type, PDF_NAME(Annot)));
}

pdf_document *formDocumentFor(fz_context *ctx, FPDF_FORMHANDLE form, pdf_obj *action)
{
    return form ? pdf_get_bound_document(ctx, action) : nullptr;
}

} // namespace nav
} // namespace vy
