// Copying objects of one document into another for page import.
//
// Objects are copied with their references translated: a reference to an
// object not yet copied reserves a new number in the destination and puts
// the object on a work list, so chains of references never recurse (only
// direct nesting does, to a bounded depth). Pages are never copied: a
// reference to a source page leads to its imported copy, or fails when the
// page was not imported. A failed reference removes its dictionary entry
// and fails the array that holds it.
//
// Copies are kept per generation: generation 0 is the first import of each
// page, generation g the (g+1)-th import of a page repeated in the same
// selection. A page's annotations and private data (and what they lead
// to, fields included) are copied in the page's own generation, so twins
// share none of them; everything else (contents, resources) once, in
// generation 0.
//
// A field's "Kids" are filled last, with the kids copied in the same
// generation only, so a field brings no widgets of pages left behind. A
// copied field or widget brings its ancestors in the source's field tree,
// also where its "Parent" does not lead back to them.
//
// All functions throw EngineError (MuPDF errors end the import).
#ifndef VY_PPO_OBJECT_COPIER_H
#define VY_PPO_OBJECT_COPIER_H

#include "core/scoped.h"

#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vy {
namespace ppo {

class ObjectCopier
{
public:
    ObjectCopier(fz_context *ctx, pdf_document *source, pdf_document *target);

    // The object numbers of every page of the source.
    void setSourcePages(std::unordered_set<int> pages) { m_sourcePages = std::move(pages); }
    // The object numbers of the source's top-level fields: their copies are
    // listed by copiedFields().
    void setSourceFields(std::unordered_set<int> fields) { m_sourceFields = std::move(fields); }
    // The source's field tree as found through Kids from its Fields: each
    // node's number with its parent's (0 for a top-level field).
    void setFieldTree(std::unordered_map<int, int> parents) { m_fieldParents = std::move(parents); }
    // The copy of a source page in a generation.
    void mapPage(int generation, int sourceNum, int targetNum);

    // A copy of obj for the target, references translated in the
    // generation; null when it fails.
    ObjRef translate(pdf_obj *obj, int generation);
    // Copies the objects scheduled so far and what they lead to, then
    // fills the fields' Kids.
    void finish();

    // The target number of a source object's copy in a generation (0 when
    // it has none).
    int copyOf(int generation, int sourceNum) const;
    int generations() const { return int(m_maps.size()); }
    // Target numbers of the copies of the source's top-level fields.
    const std::set<int> &copiedFields() const { return m_copiedFields; }

    // The object number of an indirect object or of a reference (0 for
    // direct objects).
    static int numberOf(fz_context *ctx, pdf_obj *obj);

private:
    struct Pending
    {
        int sourceNum;
        int targetNum;
        int generation;
    };
    struct DeferredKids
    {
        ObjRef field; // the copied field (target)
        ObjRef kids; // the source's Kids array
        int generation;
    };

    ObjRef translate(pdf_obj *obj, int generation, int depth, bool fieldNode);
    ObjRef translateReference(pdf_obj *ref, int generation);
    ObjRef translateDict(pdf_obj *dict, int generation, int depth, bool fieldNode);
    // Schedules the field-tree ancestors of copied fields and widgets that
    // have no copy in their generation yet; false when there were none.
    bool completeFieldChains();
    void copyPending();
    void fillKids();
    ObjRef translateArray(pdf_obj *array, int generation, int depth);
    void copyObject(const Pending &item);
    std::unordered_map<int, int> &mapOf(int generation);

    fz_context *m_ctx;
    pdf_document *m_source;
    pdf_document *m_target;
    std::unordered_set<int> m_sourcePages;
    std::unordered_set<int> m_sourceFields;
    std::unordered_map<int, int> m_fieldParents;
    std::vector<std::unordered_map<int, int>> m_maps;
    std::vector<std::unordered_map<int, int>> m_pageMaps;
    std::vector<Pending> m_pending;
    std::vector<DeferredKids> m_deferredKids;
    std::set<int> m_copiedFields;
};

} // namespace ppo
} // namespace vy

#endif
