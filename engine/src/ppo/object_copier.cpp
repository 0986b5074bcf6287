/*
 * Copies objects from a source document into a target while keeping shared and circular references
 * intact. translate() rebuilds direct values at once, but for a reference it reserves a target
 * number, records it and queues the object. finish() then works off the queue, adds missing
 * ancestors of form fields and fills the Kids lists held back until then. Copies are kept apart by
 * generation, so one source object can have several. Pages must be mapped before references to
 * them are translated, and the copies are complete only after finish().
 */
#include "ppo/object_copier.h"

#include "core/guarded.h"

#include <strings.h>

namespace vy {
namespace ppo {

namespace {

// Deepest nesting of direct arrays and dictionaries copied; deeper ones
// fail like a reference to a page left behind.
constexpr int kMaxDepth = 256;

// What translate() needs to know of an object, read in one block.
enum class Kind { Scalar, Reference, Dict, Array };

// True for a dictionary whose Type is Page or Pages (any case). Throws
// MuPDF errors.
bool isPageTreeNode(fz_context *ctx, pdf_obj *dict)
{
    pdf_obj *type = pdf_dict_get(ctx, dict, PDF_NAME(Type));
    if (!pdf_is_name(ctx, type))
        return false;
    const char *name = pdf_to_name(ctx, type);
    return strcasecmp(name, "Page") == 0 || strcasecmp(name, "Pages") == 0;
}

} // namespace

ObjectCopier::ObjectCopier(fz_context *ctx, pdf_document *source, pdf_document *target)
    : m_ctx(ctx), m_source(source), m_target(target)
{ }

// A reference gives its own number; a direct or already resolved object gives the number of the
// indirect object it belongs to. The result is 0 when there is neither, or for null.
int ObjectCopier::numberOf(fz_context *ctx, pdf_obj *obj)
{
    int num = 0;
    checked(ctx, [&] {
        if (pdf_is_indirect(ctx, obj))
            num = pdf_to_num(ctx, obj);
        else if (obj && pdf_obj_parent_num(ctx, obj) > 0)
            num = pdf_obj_parent_num(ctx, obj);
    });
    return num;
}

// Grows the list on demand: asking for generation 2 when one map exists adds empty maps for 1 and
// 2. Growing can move the maps, so the returned reference should be used at once and not held
// across another call.
std::unordered_map<int, int> &ObjectCopier::mapOf(int generation)
{
    if (generation >= int(m_maps.size()))
        m_maps.resize(size_t(generation) + 1);
    return m_maps[size_t(generation)];
}

void ObjectCopier::mapPage(int generation, int sourceNum, int targetNum)
{
    if (generation >= int(m_pageMaps.size()))
        m_pageMaps.resize(size_t(generation) + 1);
    // The first mapping of a page within a generation stays; a repeated one is ignored.
    m_pageMaps[size_t(generation)].emplace(sourceNum, targetNum);
    // Makes the object map for this generation exist too, even if nothing but the page is ever
    // copied in it.
    mapOf(generation);
}

// 0 stands for "no copy". Pages are not found here, because their numbers are kept in m_pageMaps.
int ObjectCopier::copyOf(int generation, int sourceNum) const
{
    if (generation < 0 || generation >= int(m_maps.size()))
        return 0;
    const auto &map = m_maps[size_t(generation)];
    const auto it = map.find(sourceNum);
    return it == map.end() ? 0 : it->second;
}

ObjRef ObjectCopier::translate(pdf_obj *obj, int generation)
{
    return translate(obj, generation, 0, false);
}

ObjRef ObjectCopier::translate(pdf_obj *obj, int generation, int depth, bool fieldNode)
{
    // Depth counts direct nesting alone: copyObject() starts again at 0 for each indirect object,
    // and references are queued instead of followed.
    if (depth > kMaxDepth)
        return ObjRef();
    Kind kind = Kind::Scalar;
    ObjRef copy;
    checked(m_ctx, [&] {
        // The reference test must come first, because MuPDF's other type tests look through a
        // reference and would have its object copied inline, losing sharing and looping on cycles.
        if (pdf_is_indirect(m_ctx, obj))
            kind = Kind::Reference;
        else if (pdf_is_dict(m_ctx, obj))
            kind = Kind::Dict;
        else if (pdf_is_array(m_ctx, obj))
            kind = Kind::Array;
        else if (pdf_is_string(m_ctx, obj))
            copy.reset(pdf_new_string(m_ctx, pdf_to_str_buf(m_ctx, obj), pdf_to_str_len(m_ctx, obj)));
        else if (pdf_is_int(m_ctx, obj))
            copy.reset(pdf_new_int(m_ctx, pdf_to_int64(m_ctx, obj)));
        else if (pdf_is_real(m_ctx, obj))
            copy.reset(pdf_new_real(m_ctx, pdf_to_real(m_ctx, obj)));
        else if (obj)
            // Names, booleans and null belong to no document.
            copy.reset(pdf_keep_obj(m_ctx, obj));
        else
            copy.reset(PDF_NULL);
    });
    switch (kind) {
    case Kind::Reference:
        return translateReference(obj, generation);
    case Kind::Dict:
        return translateDict(obj, generation, depth, fieldNode);
    case Kind::Array:
        return translateArray(obj, generation, depth);
    case Kind::Scalar:
        break;
    }
    return copy;
}

ObjRef ObjectCopier::translateReference(pdf_obj *ref, int generation)
{
    const int num = numberOf(m_ctx, ref);
    int target = 0;
    if (m_sourcePages.count(num)) {
        // Pages are never copied: the page's copy in this generation, else
        // its first copy, else nothing.
        for (int g : {generation, 0}) {
            // If page 7 was imported twice but the page linking to it three times, the link in
            // generation 2 finds no entry there and falls back to the copy in generation 0.
            if (g < int(m_pageMaps.size())) {
                const auto it = m_pageMaps[size_t(g)].find(num);
                if (it != m_pageMaps[size_t(g)].end()) {
                    target = it->second;
                    break;
                }
            }
        }
        if (!target)
            return ObjRef();
    } else if (!(target = copyOf(generation, num))) {
        bool pageLike = false;
        checked(m_ctx, [&] {
            pdf_obj *obj = pdf_resolve_indirect(m_ctx, ref);
            // Catches page tree nodes that are not in m_sourcePages, such as Pages nodes. Copying
            // one would drag in the page tree below it.
            pageLike = pdf_is_dict(m_ctx, obj) && isPageTreeNode(m_ctx, obj);
            if (!pageLike)
                target = pdf_create_object(m_ctx, m_target);
        });
        if (pageLike)
            return ObjRef();
        // Recorded before the contents are copied, so an object that leads back to itself finds
        // this number instead of being queued again.
        mapOf(generation).emplace(num, target);
        m_pending.push_back(Pending {num, target, generation});
        if (m_sourceFields.count(num))
            m_copiedFields.insert(target);
    }
    ObjRef out;
    checked(m_ctx, [&] { out.reset(pdf_new_indirect(m_ctx, m_target, target, 0)); });
    return out;
}

ObjRef ObjectCopier::translateDict(pdf_obj *dict, int generation, int depth, bool fieldNode)
{
    int n = 0;
    ObjRef out;
    checked(m_ctx, [&] {
        n = pdf_dict_len(m_ctx, dict);
        // Field nodes are told by T, FT or Parent, or by the caller's word for nodes known from
        // the field tree. Page tree nodes are ruled out first, as they have Parent and Kids as
        // well.
        fieldNode = !isPageTreeNode(m_ctx, dict)
                    && (fieldNode || pdf_dict_get(m_ctx, dict, PDF_NAME(T)) || pdf_dict_get(m_ctx, dict, PDF_NAME(FT))
                        || pdf_dict_get(m_ctx, dict, PDF_NAME(Parent)));
        out.reset(pdf_new_dict(m_ctx, m_target, n));
    });
    for (int i = 0; i < n; ++i) {
        pdf_obj *key = nullptr;
        pdf_obj *value = nullptr;
        ObjRef kids;
        checked(m_ctx, [&] {
            key = pdf_dict_get_key(m_ctx, dict, i);
            value = pdf_dict_get_val(m_ctx, dict, i);
            if (fieldNode && pdf_name_eq(m_ctx, key, PDF_NAME(Kids))) {
                pdf_obj *array = pdf_resolve_indirect(m_ctx, value);
                if (pdf_is_array(m_ctx, array))
                    kids.reset(pdf_keep_obj(m_ctx, array));
            }
        });
        if (kids) {
            // Following Kids now would copy widgets of pages that are not imported. The list is
            // set aside together with out, the very dictionary that fillKids() later completes.
            m_deferredKids.push_back(DeferredKids {out, kids, generation});
            continue;
        }
        const ObjRef copy = translate(value, generation, depth + 1, false);
        // A value that cannot be copied costs the dictionary just this key.
        if (copy)
            checked(m_ctx, [&] { pdf_dict_put(m_ctx, out.get(), key, copy.get()); });
    }
    return out;
}

ObjRef ObjectCopier::translateArray(pdf_obj *array, int generation, int depth)
{
    int n = 0;
    ObjRef out;
    checked(m_ctx, [&] {
        n = pdf_array_len(m_ctx, array);
        out.reset(pdf_new_array(m_ctx, m_target, n));
    });
    for (int i = 0; i < n; ++i) {
        pdf_obj *element = nullptr;
        checked(m_ctx, [&] { element = pdf_array_get(m_ctx, array, i); });
        const ObjRef copy = translate(element, generation, depth + 1, false);
        // Dropping one element would shift the others, so the whole array fails. A destination
        // such as [page /Fit] whose page was left behind thus vanishes from the dictionary that
        // holds it.
        if (!copy)
            return ObjRef();
        checked(m_ctx, [&] { pdf_array_push(m_ctx, out.get(), copy.get()); });
    }
    return out;
}

void ObjectCopier::copyObject(const Pending &item)
{
    ObjRef obj;
    bool stream = false;
    // An object that cannot be read becomes null, as a missing one reads.
    guarded(m_ctx, [&] {
        obj.reset(pdf_load_object(m_ctx, m_source, item.sourceNum));
        stream = pdf_obj_num_is_stream(m_ctx, m_source, item.sourceNum);
    });
    ObjRef copy = obj ? translate(obj.get(), item.generation, 0, m_fieldParents.count(item.sourceNum) > 0) : ObjRef();
    ObjRef ref;
    checked(m_ctx, [&] {
        // References to this number may already exist, so null is stored when there is no copy.
        // The object has to be in place before stream data can be attached to it.
        pdf_update_object(m_ctx, m_target, item.targetNum, copy ? copy.get() : PDF_NULL);
        ref.reset(pdf_new_indirect(m_ctx, m_target, item.targetNum, 0));
    });
    if (!stream || !copy)
        return;
    BufferRef data;
    if (guarded(m_ctx, [&] { data.reset(pdf_load_raw_stream_number(m_ctx, m_source, item.sourceNum)); })) {
        // The data is taken over still encoded, and 1 tells MuPDF so; the Filter entry copied with
        // the dictionary continues to describe it.
        checked(m_ctx, [&] { pdf_update_stream(m_ctx, m_target, ref.get(), data.get(), 1); });
        return;
    }
    // Stream data that cannot be read: an empty stream.
    checked(m_ctx, [&] {
        data.reset(fz_new_buffer(m_ctx, 0));
        pdf_update_stream(m_ctx, m_target, ref.get(), data.get(), 0);
    });
}

void ObjectCopier::finish()
{
    // Ancestors queued by completeFieldChains() may lead to further objects, so both steps repeat
    // until no ancestor is missing. Kids come last because they depend on the full set of copies.
    do
        copyPending();
    while (completeFieldChains());
    fillKids();
}

void ObjectCopier::copyPending()
{
    while (!m_pending.empty()) {
        // Taken by value and removed first, since copyObject() can append to m_pending. The
        // explicit list also keeps long chains of references from deepening the call stack.
        const Pending item = m_pending.back();
        m_pending.pop_back();
        copyObject(item);
    }
}

bool ObjectCopier::completeFieldChains()
{
    std::vector<std::pair<int, int>> missing; // generation, source number
    for (size_t g = 0; g < m_maps.size(); ++g) {
        for (const auto &copied : m_maps[g]) {
            auto up = m_fieldParents.find(copied.first);
            // Bounded by the tree's size: the tree was built without
            // repeating a node, so chains end.
            for (size_t steps = 0; up != m_fieldParents.end() && up->second && steps < m_fieldParents.size(); ++steps) {
                // The rest of the chain is covered when the loop reaches that parent's own entry
                // in the map.
                if (m_maps[g].count(up->second))
                    break;
                // With parents 12 to 5, 5 to 3 and 3 to 0, and 12 alone copied, this collects 5
                // and 3 and stops at the 0 of the top-level field.
                missing.emplace_back(int(g), up->second);
                up = m_fieldParents.find(up->second);
            }
        }
    }
    // Done after the walk because translateReference() inserts into the maps being iterated. A
    // parent listed twice by two siblings is copied once, as the second call finds it mapped. The
    // returned reference is not needed.
    for (const auto &m : missing) {
        ObjRef ref;
        checked(m_ctx, [&] { ref.reset(pdf_new_indirect(m_ctx, m_source, m.second, 0)); });
        translateReference(ref.get(), m.first);
    }
    return !missing.empty();
}

void ObjectCopier::fillKids()
{
    std::vector<DeferredKids> deferred;
    // Empties the member, so a later finish() handles just the lists deferred since this one.
    deferred.swap(m_deferredKids);
    for (const DeferredKids &d : deferred) {
        int n = 0;
        ObjRef kids;
        checked(m_ctx, [&] {
            n = pdf_array_len(m_ctx, d.kids.get());
            kids.reset(pdf_new_array(m_ctx, m_target, n));
        });
        for (int i = 0; i < n; ++i) {
            int num = 0;
            checked(m_ctx, [&] {
                pdf_obj *kid = pdf_array_get(m_ctx, d.kids.get(), i);
                num = pdf_is_indirect(m_ctx, kid) ? pdf_to_num(m_ctx, kid) : 0;
            });
            // Kids without a copy in the same generation are left out and the rest keep their
            // order: of [5 6 7] with 6 alone copied, the new list holds the copy of 6.
            const int copy = num > 0 ? copyOf(d.generation, num) : 0;
            if (copy)
                checked(m_ctx,
                        [&] { pdf_array_push_drop(m_ctx, kids.get(), pdf_new_indirect(m_ctx, m_target, copy, 0)); });
        }
        checked(m_ctx, [&] {
            // With no kid copied, the field gets no Kids entry at all instead of an empty array.
            if (pdf_array_len(m_ctx, kids.get()) > 0)
                pdf_dict_put(m_ctx, d.field.get(), PDF_NAME(Kids), kids.get());
        });
    }
}

} // namespace ppo
} // namespace vy
