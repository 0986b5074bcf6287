// Finding the indirect objects nothing reachable from the trailer uses.
#include "core/document.h"

#include "core/entry.h"
#include "core/scoped.h"
#include "core/xref_slots.h"

#include "vypdf_engine.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

namespace {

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

// The numbers of the indirect references inside obj. Calls only MuPDF
// accessors that never throw (obj is direct below its first level).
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

// What the object slot n holds before the analysis touches it.
struct Slot
{
    bool live = false;
    bool loadedBefore = false;
    bool parseable = false;
    int archive = 0;
};

// Builds the reference graph of all indirect objects and marks what the
// trailer reaches, printing the analysis. Throws EngineError.
void buildGraph(fz_context *ctx, FPDF_DOCUMENT document, Graph &g)
{
    pdf_document *doc = document->pdf;
    std::set<int> work;
    int len = 0;
    vy::checked(ctx, [&] { len = pdf_xref_len(ctx, doc); });
    for (int n = 1; n < len; ++n) {
        Slot slot;
        vy::checked(ctx, [&] {
            slot.live = vy::isLiveObject(ctx, doc, n);
            if (!slot.live)
                return;
            pdf_xref_entry *e = pdf_get_xref_entry(ctx, doc, n);
            slot.loadedBefore = e && e->obj;
            slot.parseable = vy::canReparseObject(ctx, document, n);
            slot.archive = (e && e->type == 'o') ? int(e->ofs) : 0;
        });
        if (!slot.live)
            continue;
        vy::ObjRef obj;
        if (!vy::guarded(ctx, [&] { obj.reset(pdf_load_object(ctx, doc, n)); }) || !obj)
            continue;
        Node &node = g.nodes[n];
        std::printf("obj %5d:\n   refs=[ ", n);
        std::vector<int> refs;
        collectRefs(ctx, obj.get(), refs);
        for (int t : refs) {
            std::printf("%5d ", t);
            if (t != n) {
                node.refs.insert(t);
                g.nodes[t].refBy.insert(n);
            }
        }
        std::printf(" ]\n");
        if (slot.archive) {
            g.archives[slot.archive].insert(n);
            std::printf("   arch=%5d\n", slot.archive);
        }
        // Cross-reference streams count as roots. MuPDF does not always
        // report the one it read the table from as a stream, so its type
        // alone decides.
        int isXref = 0;
        vy::checked(ctx,
                    [&] { isXref = pdf_name_eq(ctx, pdf_dict_get(ctx, obj.get(), PDF_NAME(Type)), PDF_NAME(XRef)); });
        if (isXref) {
            std::printf("   xref=yes\n");
            ++node.xrefMarks;
            node.colour = Node::Grey;
            work.insert(n);
        }
        obj.reset();
        if (!slot.loadedBefore && slot.parseable)
            vy::checked(ctx, [&] { vy::forgetParsedObject(ctx, document, n); });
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
    pdf_obj *trailer = nullptr;
    vy::checked(ctx, [&] { trailer = pdf_trailer(ctx, doc); });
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

// The objects to collect: the white ones, then those only collected ones
// referred to, pass after pass.
std::vector<int> collectUnreachable(Graph &g)
{
    std::vector<int> out;
    for (;;) {
        std::vector<int> collected;
        for (auto &[n, node] : g.nodes)
            if (node.colour == Node::White || (node.refBy.empty() && !node.xrefMarks && !node.rootMarks))
                collected.push_back(n);
        if (collected.empty())
            break;
        for (int n : collected) {
            out.push_back(n);
            const std::set<int> refs = g.nodes[n].refs;
            for (int r : refs) {
                auto it = g.nodes.find(r);
                if (it != g.nodes.end())
                    it->second.refBy.erase(n);
            }
            g.nodes.erase(n);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

extern "C" {

int VyPDF_FindUnreachableObjects(FPDF_DOCUMENT document, unsigned int *objnums, int capacity)
{
    return vy::entry(-1, [&](fz_context *ctx) {
        if (!document || !document->pdf)
            return -1;
        Graph g;
        buildGraph(ctx, document, g);
        const std::vector<int> out = collectUnreachable(g);
        if (objnums && capacity >= int(out.size()))
            std::copy(out.begin(), out.end(), objnums);
        return int(out.size());
    });
}

} // extern "C"
