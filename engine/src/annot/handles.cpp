// Annotation dictionary handles: one table for the engine, entries dropped
// when their document closes.
#include "annot/handles.h"

#include "core/context.h"
#include "core/guarded.h"
#include "core/scoped.h"

#include <map>
#include <unordered_map>

namespace vy {
namespace annot {

namespace {

struct Entry
{
    FPDF_DOCUMENT document = nullptr;
    ObjRef dict; // keeps the dictionary allocated while handles exist
    int num = 0;
    bool removed = false;
};

std::unordered_map<pdf_obj *, Entry> &table()
{
    static std::unordered_map<pdf_obj *, Entry> entries;
    return entries;
}

// The one handle of each numbered dictionary: MuPDF may put another copy of
// an object into the xref (loading a page re-synthesises its annotations
// in a local xref), so the same object can come back as another pointer.
std::map<std::pair<FPDF_DOCUMENT, int>, pdf_obj *> &byNumber()
{
    static std::map<std::pair<FPDF_DOCUMENT, int>, pdf_obj *> handles;
    return handles;
}

// The dictionary the document holds for the entry now: for a numbered one
// the xref's current object, else the handle's own.
pdf_obj *currentDict(const Entry &e, pdf_obj *own)
{
    if (e.num <= 0)
        return own;
    fz_context *c = vy::ctx();
    if (!c)
        return own;
    pdf_obj *obj = nullptr;
    const bool ok = vy::guarded(c, [&] {
        obj = pdf_load_object(c, e.document->pdf, e.num);
        pdf_drop_obj(c, obj); // the xref keeps its own reference
    });
    return ok && obj && pdf_is_dict(c, obj) ? obj : own;
}

// Hung on the document handle: forgets the document's entries (and drops
// their references) when the document closes.
struct DocumentHandles : EngineExtension
{
    explicit DocumentHandles(FPDF_DOCUMENT d) : document(d) { }
    ~DocumentHandles() override
    {
        auto &t = table();
        for (auto it = t.begin(); it != t.end();) {
            if (it->second.document == document)
                it = t.erase(it);
            else
                ++it;
        }
        auto &n = byNumber();
        for (auto it = n.begin(); it != n.end();) {
            if (it->first.first == document)
                it = n.erase(it);
            else
                ++it;
        }
    }
    FPDF_DOCUMENT document;
};

bool live(const Entry &e)
{
    return e.document && e.document->pdf && !e.removed && !(e.num > 0 && e.document->deletedObjects.count(e.num));
}

} // namespace

VYPDF_ANNOTDICT handleOf(FPDF_DOCUMENT document, pdf_obj *dict, int num)
{
    if (!document || !dict)
        return nullptr;
    auto &t = table();
    if (num > 0) {
        const auto known = byNumber().find({document, num});
        if (known != byNumber().end() && t.count(known->second))
            return reinterpret_cast<VYPDF_ANNOTDICT>(known->second);
    }
    auto it = t.find(dict);
    if (it == t.end() || it->second.document != document) {
        if (!document->annots)
            document->annots = std::make_unique<DocumentHandles>(document);
        Entry e;
        e.document = document;
        e.dict = ObjRef::keep(dict);
        e.num = num;
        t[dict] = std::move(e);
    } else if (num > 0 && it->second.num == 0) {
        it->second.num = num;
    }
    if (num > 0)
        byNumber()[{document, num}] = dict;
    return reinterpret_cast<VYPDF_ANNOTDICT>(dict);
}

bool resolveDict(pdf_obj *dict, Annot &out)
{
    if (!dict)
        return false;
    auto &t = table();
    auto it = t.find(dict);
    if (it == t.end() || !live(it->second))
        return false;
    out.document = it->second.document;
    out.dict = currentDict(it->second, dict);
    out.num = it->second.num;
    return true;
}

bool resolve(VYPDF_ANNOTDICT handle, Annot &out)
{
    return resolveDict(objOf(handle), out);
}

pdf_obj *currentObjOf(VYPDF_ANNOTDICT handle)
{
    Annot a;
    return resolve(handle, a) ? a.dict : objOf(handle);
}

void markRemoved(pdf_obj *dict)
{
    auto &t = table();
    auto it = t.find(dict);
    if (it != t.end())
        it->second.removed = true;
}

} // namespace annot
} // namespace vy
