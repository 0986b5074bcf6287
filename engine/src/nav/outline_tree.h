// The outline as a tree: reading an item's links, counting visible
// descendants, and linking items into and out of their containers with
// every container's signed Count kept right.
//
// Every walk keeps a set of the items it has seen and a budget, so a
// damaged outline (Next, First or Parent leading in a circle) ends.
#ifndef VY_NAV_OUTLINE_TREE_H
#define VY_NAV_OUTLINE_TREE_H

#include "nav/nav_objects.h"

namespace vy {
namespace nav {

// The links of an outline item or of the outline root, each resolved to a
// dictionary (null when absent or not a dictionary).
struct OutlineLinks
{
    pdf_obj *parent = nullptr;
    pdf_obj *first = nullptr;
    pdf_obj *last = nullptr;
    pdf_obj *prev = nullptr;
    pdf_obj *next = nullptr;
    bool hasCount = false;
    int count = 0;
    // Open: no Count, or a Count that is not negative.
    bool open() const { return !hasCount || count >= 0; }
};

// Reads the links of a dictionary. Throws EngineError.
OutlineLinks readLinks(fz_context *ctx, pdf_obj *item);

// The outline root (the catalog's "Outlines"), or null. Throws EngineError.
pdf_obj *outlineRoot(fz_context *ctx, pdf_document *doc);

// The number of visible descendants: every child counts 1 and every open
// child adds its own. Throws EngineError.
int visibleDescendants(fz_context *ctx, pdf_obj *container);

// True when item is container or lies below it (following Parent from
// item). Throws EngineError.
bool isWithin(fz_context *ctx, pdf_obj *item, pdf_obj *container);

// Where an item goes: a container (an item, or the root), an existing child
// of it (null: the end) and which side of it.
struct OutlinePlace
{
    pdf_obj *container = nullptr;
    pdf_obj *sibling = nullptr;
    bool after = true;
};

// The place for parent/sibling/after as the editing functions take them
// (null parent: the root); false when the item cannot go there: no
// outline root, a sibling of another container, or a container whose
// children lack a Last. Throws EngineError.
bool resolvePlace(fz_context *ctx, pdf_document *doc, pdf_obj *parent, pdf_obj *sibling, bool after,
                  OutlinePlace &place);

// Links an unlinked item at a resolved place and keeps the counts of the
// container and its ancestors right. Throws EngineError.
void linkItem(fz_context *ctx, pdf_document *doc, pdf_obj *item, const OutlinePlace &place);

// Where an item stood: its container and neighbours.
struct OutlineSpot
{
    pdf_obj *container = nullptr;
    pdf_obj *prev = nullptr;
    pdf_obj *next = nullptr;
};

// Takes an item out of its container and keeps the counts right; false
// when the item has no Parent dictionary. spot receives where it stood.
// Throws EngineError.
bool unlinkItem(fz_context *ctx, pdf_document *doc, pdf_obj *item, OutlineSpot &spot);

// Recounts the Count of container after its children changed and passes
// the change of its visible descendants (delta) on to every ancestor
// through which it shows. Throws EngineError.
void refreshCounts(fz_context *ctx, pdf_document *doc, pdf_obj *container, int delta);

} // namespace nav
} // namespace vy

#endif
