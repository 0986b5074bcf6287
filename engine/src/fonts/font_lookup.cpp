// Finding a font the application put into a document earlier, by the
// font key stored in its dictionary.
#include "fonts/font_handle.h"

#include "core/document.h"
#include "core/entry.h"

#include "vypdf_text.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The page-tree nodes breadth first from the catalog's Pages, each once.
std::vector<pdf_obj *> pageTreeNodes(fz_context *ctx, pdf_document *doc)
{
    std::vector<pdf_obj *> nodes;
    std::set<int> seen;
    std::deque<pdf_obj *> queue;
    pdf_obj *root = nullptr;
    vy::guarded(ctx, [&] { root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages"); });
    if (root)
        queue.push_back(root);
    while (!queue.empty()) {
        pdf_obj *node = queue.front();
        queue.pop_front();
        int num = 0, isDict = 0, count = 0;
        pdf_obj *kids = nullptr;
        vy::guarded(ctx, [&] {
            num = pdf_to_num(ctx, node);
            isDict = pdf_is_dict(ctx, node);
            kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
            count = pdf_array_len(ctx, kids);
        });
        // A node met again, say object 7 listed by two parents, fails the insert and is dropped,
        // so a Kids entry pointing back up the tree cannot keep the loop running. Direct nodes
        // have number 0 and skip that test.
        if (!isDict || (num > 0 && !seen.insert(num).second))
            continue;
        nodes.push_back(node);
        for (int i = 0; i < count; ++i) {
            pdf_obj *kid = nullptr;
            vy::guarded(ctx, [&] { kid = pdf_array_get(ctx, kids, i); });
            if (kid)
                queue.push_back(kid);
        }
    }
    return nodes;
}

// The font dictionary under the node's own resources whose font key
// equals id, trying the font names in key order; null when none.
pdf_obj *fontWithId(fz_context *ctx, pdf_obj *node, const std::string &id)
{
    pdf_obj *fonts = nullptr;
    int n = 0;
    vy::guarded(ctx, [&] {
        fonts = pdf_dict_getp(ctx, node, "Resources/Font");
        n = pdf_dict_len(ctx, fonts);
    });
    // Sorting makes the answer independent of the order in which the dictionary holds its entries:
    // when two fonts carry the same key, the lower name in byte order wins, "F10" before "F2".
    std::vector<std::pair<std::string, pdf_obj *>> named;
    for (int i = 0; i < n; ++i) {
        const char *name = nullptr;
        pdf_obj *value = nullptr;
        vy::guarded(ctx, [&] {
            name = pdf_to_name(ctx, pdf_dict_get_key(ctx, fonts, i));
            value = pdf_dict_get_val(ctx, fonts, i);
        });
        named.emplace_back(name ? name : "", value);
    }
    std::sort(named.begin(), named.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &entry : named) {
        pdf_obj *key = nullptr;
        vy::guarded(ctx, [&] { key = pdf_dict_gets(ctx, entry.second, "VYPDF_FontID"); });
        // The lengths are compared first, so memcmp stays inside both strings and a key does not
        // match by its beginning: "ab" is not "abc". Zero bytes count like others.
        if (key && pdf_is_string(ctx, key) && size_t(pdf_to_str_len(ctx, key)) == id.size()
            && memcmp(pdf_to_str_buf(ctx, key), id.data(), id.size()) == 0)
            return entry.second;
    }
    return nullptr;
}

} // namespace

FPDF_FONT VyPDFText_FindLoadedFont(FPDF_DOCUMENT document, const unsigned char *font_id, int font_id_length)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> FPDF_FONT {
        if (!font_id || font_id_length <= 0 || !document || !document->pdf)
            return nullptr;
        const std::string id(reinterpret_cast<const char *>(font_id), size_t(font_id_length));
        // A node comes before its children, so a font in resources that pages inherit is found
        // before one in the pages below. Only the Resources of tree nodes are looked at, not those
        // of forms or annotations.
        for (pdf_obj *node : pageTreeNodes(ctx, document->pdf)) {
            if (pdf_obj *font = fontWithId(ctx, node, id)) {
                // keyedFonts is the set SaveSubsets works from, so a font found here can be cut
                // down at the next save. A direct font has no object number to enter there.
                if (pdf_is_indirect(ctx, font))
                    document->keyedFonts.insert(pdf_to_num(ctx, font));
                return vy::fonts::newFontHandle(vy::content::makeFont(ctx, document->pdf, nullptr, font));
            }
        }
        return nullptr;
    });
}
