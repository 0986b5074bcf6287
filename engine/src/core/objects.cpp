// Deleting indirect objects and finding objects nothing reachable uses.
#include "engine_core.h"
#include "guarded.h"

#include "vypdf_engine.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

namespace {

// An object slot that holds a live object (from the file or new).
bool isLive(fz_context *ctx, pdf_document *doc, int num)
{
    if (num <= 0 || num >= pdf_xref_len(ctx, doc))
        return false;
    pdf_xref_entry *e = pdf_get_xref_entry(ctx, doc, num);
    return e && (e->type == 'n' || e->type == 'o');
}

// True when the slot's object can be read from the file bytes again.
bool canParse(fz_context *ctx, FPDF_DOCUMENT document, int num)
{
    if (num <= 0 || num >= document->fileObjectCount)
        return false;
    pdf_xref_entry *e = pdf_get_xref_entry(ctx, document->pdf, num);
    return e && ((e->type == 'n' && e->ofs > 0) || e->type == 'o');
}

// The object's slot in the section that collects edits made since
// opening, or null when the object was not edited there.
pdf_xref_entry *updateEntry(pdf_document *doc, int num)
{
    if (doc->num_incremental_sections <= 0 || doc->num_xref_sections <= 1)
        return nullptr;
    for (pdf_xref_subsec *sub = doc->xref_sections[0].subsec; sub; sub = sub->next)
        if (num >= sub->start && num < sub->start + sub->len) {
            pdf_xref_entry *e = &sub->table[num - sub->start];
            return e->type ? e : nullptr;
        }
    return nullptr;
}

// Forgets the parsed copy of a file object so the next lookup reads it
// from the file again; edits made to it are dropped with it.
void forgetParsed(fz_context *ctx, FPDF_DOCUMENT document, int num)
{
    pdf_document *doc = document->pdf;
    if (pdf_xref_entry *e = updateEntry(doc, num)) {
        // The edited copy lives in the update section: empty that slot so
        // lookups fall through to the file's own entry.
        {
            pdf_drop_obj(ctx, e->obj);
            e->obj = nullptr;
            fz_drop_buffer(ctx, e->stm_buf);
            e->stm_buf = nullptr;
            e->type = 0;
        }
    }
    pdf_xref_entry *e = pdf_get_xref_entry(ctx, doc, num);
    if (e && e->obj && (e->type == 'n' || e->type == 'o')) {
        pdf_drop_obj(ctx, e->obj);
        e->obj = nullptr;
    }
}

struct Node
{
    std::set<int> refs;
    std::set<int> refBy;
    int xrefMarks = 0;
    int rootMarks = 0;
    enum Colour { White, Grey, Black } colour = White;
};

struct Graph
{
    std::map<int, Node> nodes;
    std::map<int, std::set<int>> archives;
};

void collectRefs(fz_context *ctx, pdf_obj *obj, std::vector<int> &out, int depth = 0)
{
    if (!obj || depth > 256)
        return;
    if (pdf_is_indirect(ctx, obj)) {
        out.push_back(pdf_to_num(ctx, obj));
        return;
    }
    if (pdf_is_dict(ctx, obj)) {
        const int n = pdf_dict_len(ctx, obj);
        for (int i = 0; i < n; ++i)
            collectRefs(ctx, pdf_dict_get_val(ctx, obj, i), out, depth + 1);
    } else if (pdf_is_array(ctx, obj)) {
        const int n = pdf_array_len(ctx, obj);
        for (int i = 0; i < n; ++i)
            collectRefs(ctx, pdf_array_get(ctx, obj, i), out, depth + 1);
    }
}

// The object, or null when it cannot be read.
pdf_obj *tryLoad(fz_context *ctx, pdf_document *doc, int num)
{
    pdf_obj *obj = nullptr;
    vy::guarded(ctx, [&] { obj = pdf_load_object(ctx, doc, num); });
    return obj;
}

// Builds the reference graph of all indirect objects and marks what the
// trailer reaches, printing the analysis. Throws MuPDF errors.
void buildGraph(fz_context *ctx, FPDF_DOCUMENT document, Graph &g)
{
    pdf_document *doc = document->pdf;
    g.nodes.clear();
    g.archives.clear();
    std::set<int> work;
    const int len = pdf_xref_len(ctx, doc);
    for (int n = 1; n < len; ++n) {
        if (!isLive(ctx, doc, n))
            continue;
        pdf_xref_entry *e = pdf_get_xref_entry(ctx, doc, n);
        const bool loadedBefore = e && e->obj;
        const bool parseable = canParse(ctx, document, n);
        const int archive = (e && e->type == 'o') ? int(e->ofs) : 0;
        pdf_obj *obj = tryLoad(ctx, doc, n);
        if (!obj)
            continue;
        Node &node = g.nodes[n];
        std::printf("obj %5d:\n   refs=[ ", n);
        std::vector<int> refs;
        collectRefs(ctx, obj, refs);
        for (int t : refs) {
            std::printf("%5d ", t);
            if (t != n) {
                node.refs.insert(t);
                g.nodes[t].refBy.insert(n);
            }
        }
        std::printf(" ]\n");
        if (archive) {
            g.archives[archive].insert(n);
            std::printf("   arch=%5d\n", archive);
        }
        // Cross-reference streams count as roots. MuPDF does not always
        // report the one it read the table from as a stream, so its type
        // alone decides.
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Type)), PDF_NAME(XRef))) {
            std::printf("   xref=yes\n");
            ++node.xrefMarks;
            node.colour = Node::Grey;
            work.insert(n);
        }
        pdf_drop_obj(ctx, obj);
        if (!loadedBefore && parseable)
            forgetParsed(ctx, document, n);
    }
    // Nodes made only as reference targets of missing objects are not
    // objects; they still take part as targets.
    for (auto &[a, members] : g.archives) {
        std::printf("arch %5d:\n   children=[ ", a);
        Node &arch = g.nodes[a];
        for (int m : members) {
            std::printf("%5d ", m);
            for (int u : std::set<int>(g.nodes[m].refBy)) {
                arch.refBy.insert(u);
                g.nodes[u].refs.insert(a);
            }
        }
        std::printf(" ]\n   refBy=[ ");
        for (int u : arch.refBy)
            std::printf("%5d ", u);
        std::printf(" ]\n");
    }
    pdf_obj *trailer = pdf_trailer(ctx, doc);
    if (trailer) {
        std::printf("extern obj %10lld:\n   refs=[ ", static_cast<long long>(reinterpret_cast<intptr_t>(trailer)));
        std::vector<int> refs;
        collectRefs(ctx, trailer, refs);
        for (int t : refs) {
            std::printf("%5d ", t);
            Node &node = g.nodes[t];
            ++node.rootMarks;
            node.colour = Node::Grey;
            work.insert(t);
        }
        std::printf(" ]\n");
    }
    while (!work.empty()) {
        const int l = *work.begin();
        work.erase(work.begin());
        Node &node = g.nodes[l];
        node.colour = Node::Black;
        for (int r : node.refs) {
            Node &target = g.nodes[r];
            if (target.colour == Node::White) {
                target.colour = Node::Grey;
                work.insert(r);
            }
        }
    }
    std::printf("white set:\n   objs=[ ");
    for (auto &[n, node] : g.nodes)
        if (node.colour == Node::White)
            std::printf("%5d ", n);
    std::printf(" ]\n");
    std::fflush(stdout);
}

} // namespace

extern "C" {

int VyPDF_DeleteIndirectObject(FPDF_DOCUMENT document, unsigned int objnum, int record)
{
    if (!document || !document->pdf)
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return 1;
    const int num = objnum > 0x7FFFFFFFu ? -1 : int(objnum);
    vy::guarded(ctx, [&] {
        if (num > 0 && isLive(ctx, document->pdf, num)) {
            if (record || !canParse(ctx, document, num)) {
                // Freed in the document's own table: lookups give null and
                // writers leave the number out.
                pdf_delete_object(ctx, document->pdf, num);
                if (record)
                    document->deletedObjects.insert(num);
            } else {
                forgetParsed(ctx, document, num);
            }
        }
    });
    vy::bumpTreeRevision(document);
    return 1;
}

int VyPDF_FindUnreachableObjects(FPDF_DOCUMENT document, unsigned int *objnums, int capacity)
{
    if (!document || !document->pdf)
        return -1;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return -1;
    Graph *g = new (std::nothrow) Graph;
    if (!g)
        return -1;
    std::vector<int> out;
    if (!vy::guarded(ctx, [&] { buildGraph(ctx, document, *g); })) {
        delete g;
        return -1;
    }
    for (;;) {
        std::vector<int> collected;
        for (auto &[n, node] : g->nodes)
            if (node.colour == Node::White || (node.refBy.empty() && !node.xrefMarks && !node.rootMarks))
                collected.push_back(n);
        if (collected.empty())
            break;
        for (int n : collected) {
            out.push_back(n);
            const std::set<int> refs = g->nodes[n].refs;
            for (int r : refs) {
                auto it = g->nodes.find(r);
                if (it != g->nodes.end())
                    it->second.refBy.erase(n);
            }
            g->nodes.erase(n);
        }
    }
    delete g;
    std::sort(out.begin(), out.end());
    if (objnums && capacity >= int(out.size()))
        std::copy(out.begin(), out.end(), objnums);
    return int(out.size());
}

int VyEngineTest_IsObjectLoaded(FPDF_DOCUMENT document, unsigned int objnum)
{
    if (!document || !document->pdf)
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return 0;
    int loaded = 0;
    vy::guarded(ctx, [&] {
        if (isLive(ctx, document->pdf, int(objnum))) {
            pdf_xref_entry *e = pdf_get_xref_entry(ctx, document->pdf, int(objnum));
            loaded = e && e->obj ? 1 : 0;
        }
    });
    return loaded;
}

int VyEngineTest_HasObject(FPDF_DOCUMENT document, unsigned int objnum)
{
    if (!document || !document->pdf)
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return 0;
    int has = 0;
    const bool read = vy::guarded(ctx, [&] {
        if (isLive(ctx, document->pdf, int(objnum))) {
            pdf_obj *obj = pdf_load_object(ctx, document->pdf, int(objnum));
            has = obj && !pdf_is_null(ctx, obj);
            pdf_drop_obj(ctx, obj);
        }
    });
    if (!read)
        has = 0;
    return has;
}

} // extern "C"
