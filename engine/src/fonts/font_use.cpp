#include "fonts/font_use.h"

#include "content/image_object.h"
#include "core/guarded.h"
#include "core/scoped.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vy {
namespace fonts {

namespace {

const int kDepthLimit = 32;
const size_t kStateStackLimit = 4096;

class UseScanner
{
public:
    UseScanner(fz_context *ctx, pdf_document *doc, const std::function<int(int)> &codeBytes)
        : m_ctx(ctx), m_doc(doc), m_codeBytes(codeBytes)
    { }

    void scanDocument();

    std::map<int, std::set<uint32_t>> used;

private:
    // A content stream (or array of them) drawn with the resources and
    // the font (a tracked font's number, else 0) in effect at its start.
    void scanContent(pdf_obj *contents, pdf_obj *resources, int font, int depth);
    // The streams resources bring along that draw on their own: tiling
    // patterns, soft-mask groups and Type 3 glyph procedures.
    void scanResources(pdf_obj *resources, int depth);
    // A stream drawn with its own resources (those around it without) and
    // no font, once.
    void scanOwnStream(pdf_obj *stream, pdf_obj *outer, int depth);
    void scanAppearances(pdf_obj *annot);
    void skipInlineImage(fz_stream *stm, pdf_obj *resources, pdf_lexbuf *lb);
    int trackedFont(pdf_obj *resources, const std::string &name);
    int bytesOf(int num);
    void addCodes(int font, const std::string &s);

    fz_context *m_ctx;
    pdf_document *m_doc;
    const std::function<int(int)> &m_codeBytes;
    std::unordered_map<int, int> m_bytes;
    std::set<pdf_obj *> m_seenResources;
    std::set<int> m_seenStreams;
    std::set<std::pair<int, int>> m_seenForms;
};

int UseScanner::bytesOf(int num)
{
    auto it = m_bytes.find(num);
    if (it == m_bytes.end())
        it = m_bytes.emplace(num, m_codeBytes(num)).first;
    return it->second;
}

int UseScanner::trackedFont(pdf_obj *resources, const std::string &name)
{
    pdf_obj *font = nullptr;
    guarded(m_ctx, [&] { font = pdf_dict_gets(m_ctx, pdf_dict_get(m_ctx, resources, PDF_NAME(Font)), name.c_str()); });
    if (!font || !pdf_is_indirect(m_ctx, font))
        return 0;
    const int num = pdf_to_num(m_ctx, font);
    return bytesOf(num) ? num : 0;
}

void UseScanner::addCodes(int font, const std::string &s)
{
    std::set<uint32_t> &codes = used[font];
    if (bytesOf(font) == 2) {
        for (size_t i = 0; i + 1 < s.size(); i += 2)
            codes.insert((uint32_t((unsigned char)s[i]) << 8) | (unsigned char)s[i + 1]);
    } else {
        for (unsigned char c : s)
            codes.insert(c);
    }
}

void UseScanner::skipInlineImage(fz_stream *stm, pdf_obj *resources, pdf_lexbuf *lb)
{
    // "BI" was just read.
    pdf_document *doc = m_doc;
    guarded(m_ctx, [&] {
        ObjRef dict;
        ImageRef image;
        content::readInlineImage(m_ctx, doc, resources, stm, lb, &dict, &image);
    });
}

void UseScanner::scanContent(pdf_obj *contents, pdf_obj *resources, int font, int depth)
{
    if (depth > kDepthLimit)
        return;
    StreamRef stm;
    if (!guarded(m_ctx, [&] { stm.reset(pdf_open_contents_stream(m_ctx, m_doc, contents)); }) || !stm)
        return;
    scanResources(resources, depth);
    pdf_lexbuf lb;
    pdf_lexbuf_init(m_ctx, &lb, PDF_LEXBUF_LARGE);
    std::vector<int> states;
    std::vector<std::string> strings;
    std::string name;
    for (;;) {
        pdf_token tok = PDF_TOK_EOF;
        fz_stream *s = stm.get();
        if (!guarded(m_ctx, [&] { tok = pdf_lex(m_ctx, s, &lb); }) || tok == PDF_TOK_EOF)
            break;
        if (tok == PDF_TOK_NAME) {
            name = lb.scratch;
            continue;
        }
        if (tok == PDF_TOK_STRING) {
            if (font)
                strings.emplace_back(lb.scratch, lb.len);
            continue;
        }
        if (tok != PDF_TOK_KEYWORD)
            continue;
        const char *op = lb.scratch;
        if (!strcmp(op, "Tj") || !strcmp(op, "TJ") || !strcmp(op, "'") || !strcmp(op, "\"")) {
            for (const std::string &text : strings)
                addCodes(font, text);
        } else if (!strcmp(op, "Tf")) {
            font = trackedFont(resources, name);
        } else if (!strcmp(op, "q")) {
            if (states.size() < kStateStackLimit)
                states.push_back(font);
        } else if (!strcmp(op, "Q")) {
            if (!states.empty()) {
                font = states.back();
                states.pop_back();
            }
        } else if (!strcmp(op, "Do")) {
            pdf_obj *xobject = nullptr;
            bool form = false;
            pdf_obj *formResources = nullptr;
            guarded(m_ctx, [&] {
                xobject = pdf_dict_gets(m_ctx, pdf_dict_get(m_ctx, resources, PDF_NAME(XObject)), name.c_str());
                form = pdf_is_stream(m_ctx, xobject)
                       && pdf_name_eq(m_ctx, pdf_dict_get(m_ctx, xobject, PDF_NAME(Subtype)), PDF_NAME(Form));
                formResources = pdf_dict_get(m_ctx, xobject, PDF_NAME(Resources));
            });
            // A form shows text in the font it was drawn with until it sets
            // its own, so it is read once for each font it starts with.
            if (form && m_seenForms.emplace(pdf_to_num(m_ctx, xobject), font).second)
                scanContent(xobject, formResources ? formResources : resources, font, depth + 1);
        } else if (!strcmp(op, "BI")) {
            skipInlineImage(stm.get(), resources, &lb);
        }
        strings.clear();
    }
    pdf_lexbuf_fin(m_ctx, &lb);
}

void UseScanner::scanOwnStream(pdf_obj *stream, pdf_obj *outer, int depth)
{
    bool isStream = false;
    pdf_obj *own = nullptr;
    guarded(m_ctx, [&] {
        isStream = pdf_is_stream(m_ctx, stream);
        own = pdf_dict_get(m_ctx, stream, PDF_NAME(Resources));
    });
    if (!isStream || !m_seenStreams.insert(pdf_to_num(m_ctx, stream)).second)
        return;
    scanContent(stream, own ? own : outer, 0, depth + 1);
}

void UseScanner::scanResources(pdf_obj *resources, int depth)
{
    if (!resources || !m_seenResources.insert(pdf_resolve_indirect(m_ctx, resources)).second)
        return;
    std::vector<std::pair<pdf_obj *, pdf_obj *>> streams; // (stream, outer resources)
    guarded(m_ctx, [&] {
        pdf_obj *patterns = pdf_dict_get(m_ctx, resources, PDF_NAME(Pattern));
        for (int i = 0, n = pdf_dict_len(m_ctx, patterns); i < n; ++i)
            streams.emplace_back(pdf_dict_get_val(m_ctx, patterns, i), resources);
        pdf_obj *states = pdf_dict_get(m_ctx, resources, PDF_NAME(ExtGState));
        for (int i = 0, n = pdf_dict_len(m_ctx, states); i < n; ++i) {
            pdf_obj *smask = pdf_dict_get(m_ctx, pdf_dict_get_val(m_ctx, states, i), PDF_NAME(SMask));
            if (pdf_is_dict(m_ctx, smask))
                streams.emplace_back(pdf_dict_get(m_ctx, smask, PDF_NAME(G)), resources);
        }
        pdf_obj *fonts = pdf_dict_get(m_ctx, resources, PDF_NAME(Font));
        for (int i = 0, n = pdf_dict_len(m_ctx, fonts); i < n; ++i) {
            pdf_obj *font = pdf_dict_get_val(m_ctx, fonts, i);
            if (!pdf_name_eq(m_ctx, pdf_dict_get(m_ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type3)))
                continue;
            pdf_obj *own = pdf_dict_get(m_ctx, font, PDF_NAME(Resources));
            pdf_obj *procs = pdf_dict_get(m_ctx, font, PDF_NAME(CharProcs));
            for (int k = 0, m = pdf_dict_len(m_ctx, procs); k < m; ++k)
                streams.emplace_back(pdf_dict_get_val(m_ctx, procs, k), own ? own : resources);
        }
    });
    for (const auto &s : streams)
        scanOwnStream(s.first, s.second, depth);
}

void UseScanner::scanAppearances(pdf_obj *annot)
{
    std::vector<pdf_obj *> streams;
    guarded(m_ctx, [&] {
        pdf_obj *ap = pdf_dict_get(m_ctx, annot, PDF_NAME(AP));
        for (pdf_obj *key : {PDF_NAME(N), PDF_NAME(R), PDF_NAME(D)}) {
            pdf_obj *entry = pdf_dict_get(m_ctx, ap, key);
            if (pdf_is_stream(m_ctx, entry)) {
                streams.push_back(entry);
                continue;
            }
            for (int i = 0, n = pdf_dict_len(m_ctx, entry); i < n; ++i)
                streams.push_back(pdf_dict_get_val(m_ctx, entry, i));
        }
    });
    for (pdf_obj *stream : streams)
        scanOwnStream(stream, nullptr, 0);
}

void UseScanner::scanDocument()
{
    int pages = 0;
    guarded(m_ctx, [&] { pages = pdf_count_pages(m_ctx, m_doc); });
    for (int i = 0; i < pages; ++i) {
        pdf_obj *resources = nullptr, *contents = nullptr;
        std::vector<pdf_obj *> annots;
        if (!guarded(m_ctx, [&] {
                pdf_obj *page = pdf_lookup_page_obj(m_ctx, m_doc, i);
                resources = pdf_dict_get_inheritable(m_ctx, page, PDF_NAME(Resources));
                contents = pdf_dict_get(m_ctx, page, PDF_NAME(Contents));
                pdf_obj *list = pdf_dict_get(m_ctx, page, PDF_NAME(Annots));
                for (int k = 0, n = pdf_array_len(m_ctx, list); k < n; ++k)
                    annots.push_back(pdf_array_get(m_ctx, list, k));
            }))
            continue;
        if (contents)
            scanContent(contents, resources, 0, 0);
        for (pdf_obj *annot : annots)
            scanAppearances(annot);
    }
}

} // namespace

std::map<int, std::set<uint32_t>> codesInUse(fz_context *ctx, pdf_document *doc,
                                             const std::function<int(int num)> &codeBytes)
{
    UseScanner scanner(ctx, doc, codeBytes);
    scanner.scanDocument();
    return std::move(scanner.used);
}

} // namespace fonts
} // namespace vy
