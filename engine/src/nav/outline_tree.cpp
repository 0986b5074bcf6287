// Editing the outline tree: inserting, deleting and moving items, their
// open state and parent, with the signed Count of every container that
// shows the change kept right.
#include "nav/outline_tree.h"

#include "core/entry.h"
#include "core/scoped.h"
#include "core/strings.h"

#include "vypdf_nav.h"

#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

namespace vy {
namespace nav {

namespace {

// Most items one walk visits: far beyond any real outline, and an end for
// damaged ones.
constexpr int kWalkBudget = 10000000;

// Writes the Count of a container with n visible descendants: n for the
// root and for an open item, -n for a closed item. Throws EngineError.
void writeCount(fz_context *ctx, pdf_obj *container, bool isRoot, bool open, int n)
{
    checked(ctx, [&] { pdf_dict_put_int(ctx, container, PDF_NAME(Count), isRoot || open ? n : -n); });
}

// The root for editing: created (an indirect dictionary of type Outlines)
// when create is set and the catalog has none, and made an indirect object
// when it is stored directly in the catalog, so that items can refer to
// it. Null without catalog or root. Throws EngineError.
pdf_obj *editableRoot(fz_context *ctx, pdf_document *doc, bool create)
{
    pdf_obj *root = nullptr;
    checked(ctx, [&] {
        pdf_obj *catalog = catalogOf(ctx, doc);
        if (!pdf_is_dict(ctx, catalog))
            return;
        root = dictEntry(ctx, catalog, PDF_NAME(Outlines));
        if (!root && !create)
            return;
        if (!root) {
            pdf_obj *ref = pdf_add_new_dict(ctx, doc, 4);
            pdf_dict_put_drop(ctx, catalog, PDF_NAME(Outlines), ref);
            root = pdf_resolve_indirect(ctx, ref);
            pdf_dict_put(ctx, root, PDF_NAME(Type), PDF_NAME(Outlines));
        } else if (!pdf_is_indirect(ctx, pdf_dict_get(ctx, catalog, PDF_NAME(Outlines)))) {
            pdf_dict_put_drop(ctx, catalog, PDF_NAME(Outlines), pdf_add_object(ctx, doc, root));
        }
    });
    return root;
}

// The rows an item adds to the visible descendants of its container:
// itself, and its own visible descendants while it is open. Throws
// EngineError.
int rowsOf(fz_context *ctx, pdf_obj *item)
{
    return 1 + (readLinks(ctx, item).open() ? visibleDescendants(ctx, item) : 0);
}

} // namespace

OutlineLinks readLinks(fz_context *ctx, pdf_obj *item)
{
    OutlineLinks l;
    checked(ctx, [&] {
        if (!pdf_is_dict(ctx, item))
            return;
        l.parent = dictEntry(ctx, item, PDF_NAME(Parent));
        l.first = dictEntry(ctx, item, PDF_NAME(First));
        l.last = dictEntry(ctx, item, PDF_NAME(Last));
        l.prev = dictEntry(ctx, item, PDF_NAME(Prev));
        l.next = dictEntry(ctx, item, PDF_NAME(Next));
        pdf_obj *count = pdf_dict_get(ctx, item, PDF_NAME(Count));
        if (pdf_is_number(ctx, count)) {
            l.hasCount = true;
            l.count = pdf_to_int(ctx, count);
        }
    });
    return l;
}

pdf_obj *outlineRoot(fz_context *ctx, pdf_document *doc)
{
    pdf_obj *root = nullptr;
    checked(ctx, [&] { root = dictEntry(ctx, catalogOf(ctx, doc), PDF_NAME(Outlines)); });
    return root;
}

int visibleDescendants(fz_context *ctx, pdf_obj *container)
{
    std::unordered_set<pdf_obj *> seen {container};
    // Items still to visit: the next sibling of each item visited and the
    // first child of each open one.
    std::vector<pdf_obj *> pending {readLinks(ctx, container).first};
    int count = 0;
    int budget = kWalkBudget;
    while (!pending.empty() && budget-- > 0) {
        pdf_obj *item = pending.back();
        pending.pop_back();
        if (!item || !seen.insert(item).second)
            continue;
        const OutlineLinks links = readLinks(ctx, item);
        ++count;
        pending.push_back(links.next);
        if (links.open())
            pending.push_back(links.first);
    }
    return count;
}

bool isWithin(fz_context *ctx, pdf_obj *item, pdf_obj *container)
{
    std::unordered_set<pdf_obj *> seen;
    for (pdf_obj *at = item; at && seen.insert(at).second; at = readLinks(ctx, at).parent) {
        if (at == container)
            return true;
    }
    return false;
}

bool resolvePlace(fz_context *ctx, pdf_document *doc, pdf_obj *parent, pdf_obj *sibling, bool after,
                  OutlinePlace &place)
{
    place = OutlinePlace();
    place.container = parent ? parent : outlineRoot(ctx, doc);
    if (!place.container || !outlineRoot(ctx, doc))
        return false;
    bool referable = false;
    checked(ctx, [&] {
        pdf_obj *ref = refTo(ctx, doc, place.container);
        referable = ref != nullptr;
        pdf_drop_obj(ctx, ref);
        if (sibling && referable) {
            ref = refTo(ctx, doc, sibling);
            referable = ref != nullptr;
            pdf_drop_obj(ctx, ref);
        }
    });
    if (!referable)
        return false;
    const OutlineLinks container = readLinks(ctx, place.container);
    if (!sibling) {
        // Without a sibling the item goes last, whatever after says.
        if (!container.last)
            return !container.first;
        sibling = container.last;
        after = true;
    }
    place.sibling = sibling;
    place.after = after;
    return readLinks(ctx, place.sibling).parent == place.container;
}

void linkItem(fz_context *ctx, pdf_document *doc, pdf_obj *item, const OutlinePlace &place)
{
    const int rows = rowsOf(ctx, item);
    const OutlineLinks sibling = readLinks(ctx, place.sibling);
    checked(ctx, [&] {
        pdf_obj *container = place.container;
        if (!place.sibling) {
            putRef(ctx, doc, container, PDF_NAME(First), item);
            putRef(ctx, doc, container, PDF_NAME(Last), item);
            pdf_dict_del(ctx, item, PDF_NAME(Prev));
            pdf_dict_del(ctx, item, PDF_NAME(Next));
        } else if (place.after) {
            putRef(ctx, doc, item, PDF_NAME(Next), sibling.next);
            putRef(ctx, doc, item, PDF_NAME(Prev), place.sibling);
            putRef(ctx, doc, place.sibling, PDF_NAME(Next), item);
            putRef(ctx, doc, sibling.next ? sibling.next : container, sibling.next ? PDF_NAME(Prev) : PDF_NAME(Last),
                   item);
        } else {
            putRef(ctx, doc, item, PDF_NAME(Prev), sibling.prev);
            putRef(ctx, doc, item, PDF_NAME(Next), place.sibling);
            putRef(ctx, doc, place.sibling, PDF_NAME(Prev), item);
            putRef(ctx, doc, sibling.prev ? sibling.prev : container, sibling.prev ? PDF_NAME(Next) : PDF_NAME(First),
                   item);
        }
        putRef(ctx, doc, item, PDF_NAME(Parent), container);
    });
    refreshCounts(ctx, doc, place.container, rows);
}

bool unlinkItem(fz_context *ctx, pdf_document *doc, pdf_obj *item, OutlineSpot &spot)
{
    const OutlineLinks links = readLinks(ctx, item);
    if (!links.parent)
        return false;
    spot = OutlineSpot {links.parent, links.prev, links.next};
    const int rows = rowsOf(ctx, item);
    checked(ctx, [&] {
        pdf_dict_del(ctx, item, PDF_NAME(Parent));
        pdf_dict_del(ctx, item, PDF_NAME(Prev));
        pdf_dict_del(ctx, item, PDF_NAME(Next));
        if (!links.prev)
            putRef(ctx, doc, links.parent, PDF_NAME(First), links.next);
        if (!links.next)
            putRef(ctx, doc, links.parent, PDF_NAME(Last), links.prev);
        if (links.prev)
            putRef(ctx, doc, links.prev, PDF_NAME(Next), links.next);
        if (links.next)
            putRef(ctx, doc, links.next, PDF_NAME(Prev), links.prev);
    });
    refreshCounts(ctx, doc, links.parent, -rows);
    return true;
}

void refreshCounts(fz_context *ctx, pdf_document *doc, pdf_obj *container, int delta)
{
    pdf_obj *root = outlineRoot(ctx, doc);
    const int visible = visibleDescendants(ctx, container);
    const OutlineLinks links = readLinks(ctx, container);
    writeCount(ctx, container, container == root, links.open(), visible);
    // The change shows in each ancestor as long as the item below it is
    // open; a stored Count is adjusted, a missing one counted afresh.
    std::unordered_set<pdf_obj *> seen {container};
    for (pdf_obj *at = container; delta != 0 && at != root;) {
        const OutlineLinks here = readLinks(ctx, at);
        if (!here.open() || !here.parent || !seen.insert(here.parent).second)
            break;
        const OutlineLinks up = readLinks(ctx, here.parent);
        const int n = up.hasCount ? std::abs(up.count) + delta : visibleDescendants(ctx, here.parent);
        writeCount(ctx, here.parent, here.parent == root, up.open(), n < 0 ? 0 : n);
        at = here.parent;
    }
}

} // namespace nav
} // namespace vy

using namespace vy::nav;

namespace {

// An edit of the outline: under entry(), body(ctx, pdf document) for a
// document that is there, else the fallback.
template<typename D, typename F>
auto editOutline(FPDF_DOCUMENT document, D fallback, F &&body)
{
    using R = decltype(body(std::declval<fz_context *>(), std::declval<pdf_document *>()));
    return vy::entry(fallback, [&](fz_context *ctx) -> R {
        return document && document->pdf ? body(ctx, document->pdf) : R(fallback);
    });
}

bool isReferable(fz_context *ctx, pdf_document *doc, pdf_obj *obj)
{
    bool referable = false;
    vy::checked(ctx, [&] {
        pdf_obj *ref = refTo(ctx, doc, obj);
        referable = ref != nullptr;
        pdf_drop_obj(ctx, ref);
    });
    return referable;
}

} // namespace

extern "C" {

FPDF_BOOKMARK VyPDFBookmark_GetParent(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark)
{
    return editOutline(document, nullptr, [&](fz_context *ctx, pdf_document *doc) -> FPDF_BOOKMARK {
        if (!bookmark)
            return nullptr;
        pdf_obj *root = outlineRoot(ctx, doc);
        pdf_obj *parent = readLinks(ctx, objOf(bookmark)).parent;
        return root && parent != root ? handleOf<FPDF_BOOKMARK>(parent) : nullptr;
    });
}

FPDF_BOOKMARK VyPDFBookmark_Insert(FPDF_DOCUMENT document, const void *title, unsigned long byteLength,
                                   FPDF_BOOKMARK parent, FPDF_BOOKMARK sibling, int after)
{
    return editOutline(document, nullptr, [&](fz_context *ctx, pdf_document *doc) -> FPDF_BOOKMARK {
        if (!title || byteLength == 0 || !editableRoot(ctx, doc, true))
            return nullptr;
        OutlinePlace place;
        if (!resolvePlace(ctx, doc, objOf(parent), objOf(sibling), after != 0, place))
            return nullptr;
        const std::string text = vy::utf16leToUtf8(title, byteLength / 2 * 2);
        vy::ObjRef ref;
        pdf_obj *item = nullptr;
        vy::checked(ctx, [&] {
            ref.reset(pdf_add_new_dict(ctx, doc, 4));
            item = pdf_resolve_indirect(ctx, ref.get());
            pdf_dict_put_text_string(ctx, item, PDF_NAME(Title), text.c_str());
        });
        linkItem(ctx, doc, item, place);
        return handleOf<FPDF_BOOKMARK>(item);
    });
}

int VyPDFBookmark_Delete(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark)
{
    return editOutline(document, 0, [&](fz_context *ctx, pdf_document *doc) {
        OutlineSpot spot;
        return bookmark && unlinkItem(ctx, doc, objOf(bookmark), spot) ? 1 : 0;
    });
}

int VyPDFBookmark_Move(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark, FPDF_BOOKMARK parent, FPDF_BOOKMARK sibling,
                       int after)
{
    return editOutline(document, 0, [&](fz_context *ctx, pdf_document *doc) {
        pdf_obj *item = objOf(bookmark);
        if (!item || item == objOf(sibling) || !readLinks(ctx, item).parent || !isReferable(ctx, doc, item)
            || !editableRoot(ctx, doc, false))
            return 0;
        // An item never goes below itself, and it moves only to a place
        // that takes it: checked before it leaves its own.
        OutlinePlace place;
        if ((parent && isWithin(ctx, objOf(parent), item))
            || !resolvePlace(ctx, doc, objOf(parent), objOf(sibling), after != 0, place))
            return 0;
        OutlineSpot spot;
        if (!unlinkItem(ctx, doc, item, spot))
            return 0;
        // Resolved again: the item may have been the container's last.
        if (resolvePlace(ctx, doc, objOf(parent), objOf(sibling), after != 0, place)) {
            linkItem(ctx, doc, item, place);
            return 1;
        }
        // Back where it stood.
        OutlinePlace back;
        back.container = spot.container;
        back.sibling = spot.prev ? spot.prev : spot.next;
        back.after = spot.prev != nullptr;
        linkItem(ctx, doc, item, back);
        return 0;
    });
}

int VyPDFBookmark_IsOpen(FPDF_BOOKMARK bookmark)
{
    return vy::entry(1, [&](fz_context *ctx) { return !bookmark || readLinks(ctx, objOf(bookmark)).open() ? 1 : 0; });
}

void VyPDFBookmark_SetOpen(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark, int open)
{
    editOutline(document, 0, [&](fz_context *ctx, pdf_document *doc) {
        pdf_obj *item = objOf(bookmark);
        if (!item)
            return 0;
        const OutlineLinks links = readLinks(ctx, item);
        if (links.open() == (open != 0))
            return 0;
        // An item without Count stays open.
        if (!links.hasCount)
            return 0;
        const int n = std::abs(links.count);
        const int shown = visibleDescendants(ctx, item);
        vy::checked(ctx, [&] { pdf_dict_put_int(ctx, item, PDF_NAME(Count), open ? n : -n); });
        // The item's descendants show in its container while it is open.
        if (pdf_obj *container = links.parent ? links.parent : outlineRoot(ctx, doc))
            refreshCounts(ctx, doc, container, open ? shown : -shown);
        return 0;
    });
}

} // extern "C"
