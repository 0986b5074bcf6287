// Annotation dictionary handles: one table for the engine, entries dropped
// when their document closes.
#include "annot/handles.h"

#include "core/scoped.h"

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
    out.dict = dict;
    out.num = it->second.num;
    return true;
}

bool resolve(VYPDF_ANNOTDICT handle, Annot &out)
{
    return resolveDict(objOf(handle), out);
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
