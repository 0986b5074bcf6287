// Saving the engine's own fonts as subsets: the codes the content shows
// (font_use.cpp) pick the glyphs, HarfBuzz's subsetter cuts the program
// down keeping every glyph at its id (so the codes of the content, glyph ids
// or the simple font's encoding, stay valid), and the widths and ToUnicode
// map keep the shown codes only.
#include "fonts/font_program.h"

#include "content/font.h"
#include "core/guarded.h"
#include "fonts/fallback_font.h"
#include "fonts/font_use.h"

#include <hb-subset.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <map>
#include <memory>

namespace vy {
namespace fonts {

namespace {

struct Candidate
{
    bool cid = false;
    int descendant = 0; // CID-keyed fonts: the CIDFontType2 dictionary
    int descriptor = 0;
    int file = 0; // FontFile2
    int toUnicode = 0; // 0 without an indirect ToUnicode stream
};

// A subset made for a save: the program it was cut from (kept, so the
// pointer stands for those bytes), the codes shown, the compressed subset
// and ToUnicode map.
struct MadeSubset
{
    BufferRef whole;
    std::set<uint32_t> codes;
    BufferRef fileData;
    BufferRef mapData;
    size_t subsetSize = 0;
    std::string tag;
};

struct MadeSubsets : EngineExtension
{
    std::map<int, MadeSubset> fonts;
};

int indirectNum(fz_context *ctx, pdf_obj *obj)
{
    return pdf_is_indirect(ctx, obj) ? pdf_to_num(ctx, obj) : 0;
}

// The font at num as the engine makes it from a whole TrueType program.
// Throws MuPDF errors.
bool readCandidate(fz_context *ctx, pdf_document *doc, int num, Candidate *c)
{
    ObjRef top;
    top.reset(pdf_load_object(ctx, doc, num));
    pdf_obj *font = top.get();
    if (!pdf_is_dict(ctx, font) || !pdf_is_string(ctx, pdf_dict_gets(ctx, font, "VYPDF_FontID"))
        || hasSubsetTag(pdf_dict_get_name(ctx, font, PDF_NAME(BaseFont))))
        return false;
    pdf_obj *subtype = pdf_dict_get(ctx, font, PDF_NAME(Subtype));
    pdf_obj *described = font;
    if (pdf_name_eq(ctx, subtype, PDF_NAME(Type0))) {
        pdf_obj *descendants = pdf_dict_get(ctx, font, PDF_NAME(DescendantFonts));
        pdf_obj *cidFont = pdf_array_get(ctx, descendants, 0);
        pdf_obj *map = pdf_dict_get(ctx, cidFont, PDF_NAME(CIDToGIDMap));
        if (!pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Encoding)), PDF_NAME(Identity_H))
            || pdf_array_len(ctx, descendants) != 1 || !indirectNum(ctx, cidFont)
            || !pdf_name_eq(ctx, pdf_dict_get(ctx, cidFont, PDF_NAME(Subtype)), PDF_NAME(CIDFontType2))
            || (map && !pdf_name_eq(ctx, map, PDF_NAME(Identity))))
            return false;
        c->cid = true;
        c->descendant = indirectNum(ctx, cidFont);
        described = cidFont;
        pdf_obj *toUnicode = pdf_dict_get(ctx, font, PDF_NAME(ToUnicode));
        c->toUnicode = pdf_is_stream(ctx, toUnicode) ? indirectNum(ctx, toUnicode) : 0;
    } else if (!pdf_name_eq(ctx, subtype, PDF_NAME(TrueType))) {
        return false;
    }
    pdf_obj *descriptor = pdf_dict_get(ctx, described, PDF_NAME(FontDescriptor));
    pdf_obj *file = pdf_dict_get(ctx, descriptor, PDF_NAME(FontFile2));
    c->descriptor = indirectNum(ctx, descriptor);
    c->file = pdf_is_stream(ctx, file) ? indirectNum(ctx, file) : 0;
    return c->descriptor && c->file;
}

// The fonts of the form's default resources: viewers fill fields in them
// with any character.
std::set<int> formFonts(fz_context *ctx, pdf_document *doc)
{
    std::set<int> nums;
    guarded(ctx, [&] {
        pdf_obj *fonts = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/DR/Font");
        for (int i = 0, n = pdf_dict_len(ctx, fonts); i < n; ++i) {
            if (const int num = indirectNum(ctx, pdf_dict_get_val(ctx, fonts, i)))
                nums.insert(num);
        }
    });
    return nums;
}

struct HbFace
{
    hb_face_t *face = nullptr;
    hb_subset_input_t *input = nullptr;
    hb_face_t *subset = nullptr;
    hb_blob_t *result = nullptr;
    ~HbFace()
    {
        hb_blob_destroy(result);
        hb_face_destroy(subset);
        hb_subset_input_destroy(input);
        hb_face_destroy(face);
    }
};

// The program cut down to the glyphs (and the character map to the code
// points), every glyph kept at its id; empty when HarfBuzz refuses.
std::string subsetProgram(const unsigned char *data, size_t size, const std::set<unsigned> &gids,
                          const std::set<uint32_t> &unicodes)
{
    HbFace hb;
    hb_blob_t *blob = hb_blob_create(reinterpret_cast<const char *>(data), unsigned(size), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    hb.face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    hb.input = hb_subset_input_create_or_fail();
    if (!hb.input)
        return std::string();
    hb_set_t *glyphs = hb_subset_input_glyph_set(hb.input);
    for (unsigned gid : gids)
        hb_set_add(glyphs, gid);
    hb_set_t *codePoints = hb_subset_input_unicode_set(hb.input);
    for (uint32_t u : unicodes)
        hb_set_add(codePoints, u);
    // PDF renderers use outlines, metrics and the character map only: the
    // layout tables go, and with them the glyphs only shaping reaches.
    hb_set_t *drop = hb_subset_input_set(hb.input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char *tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern"})
        hb_set_add(drop, hb_tag_from_string(tag, 4));
    hb_subset_input_set_flags(hb.input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb.subset = hb_subset_or_fail(hb.face, hb.input);
    if (!hb.subset)
        return std::string();
    hb.result = hb_face_reference_blob(hb.subset);
    unsigned length = 0;
    const char *bytes = hb_blob_get_data(hb.result, &length);
    return bytes && length ? std::string(bytes, length) : std::string();
}

// Six capital letters standing for the glyph set.
std::string subsetTag(const std::set<unsigned> &gids, int num)
{
    uint64_t h = 1469598103934665603ull ^ uint64_t(num);
    for (unsigned gid : gids) {
        h ^= gid;
        h *= 1099511628211ull;
    }
    std::string tag;
    for (int i = 0; i < 6; ++i, h /= 26)
        tag += char('A' + h % 26);
    return tag + '+';
}

// Flate-compressed bytes in a new buffer. Throws MuPDF errors.
fz_buffer *deflated(fz_context *ctx, const std::string &bytes)
{
    size_t length = 0;
    unsigned char *data = fz_new_deflated_data(ctx, &length, reinterpret_cast<const unsigned char *>(bytes.data()),
                                               bytes.size(), FZ_DEFLATE_DEFAULT);
    return fz_new_buffer_from_data(ctx, data, length);
}

// A copy of the object at num with the name under key tagged. Throws.
pdf_obj *taggedCopy(fz_context *ctx, pdf_document *doc, int num, pdf_obj *key, const std::string &tag)
{
    ObjRef old;
    old.reset(pdf_load_object(ctx, doc, num));
    pdf_obj *copy = pdf_copy_dict(ctx, old.get());
    const char *name = pdf_dict_get_name(ctx, old.get(), key);
    pdf_dict_put_name(ctx, copy, key, (tag + (name ? name : "")).c_str());
    return copy;
}

// The widths of the shown codes of a CID-keyed font: "c [w ...]" for each
// run of consecutive codes.
pdf_obj *widthsArray(fz_context *ctx, pdf_document *doc, const content::Font &font, const std::set<uint32_t> &codes)
{
    pdf_obj *w = pdf_new_array(ctx, doc, int(codes.size()) + 2);
    pdf_obj *run = nullptr;
    uint32_t next = 0;
    for (uint32_t code : codes) {
        if (!run || code != next) {
            pdf_array_push_int(ctx, w, code);
            run = pdf_array_push_array(ctx, w, 8);
        }
        pdf_array_push_int(ctx, run, int64_t(font.width(code)));
        next = code + 1;
    }
    return w;
}

// Cuts the program of candidate c down to the glyphs of the codes shown;
// false when it cannot be (the font then stays whole).
bool makeSubset(fz_context *ctx, pdf_document *doc, const Candidate &c, const content::Font &font,
                const std::set<uint32_t> &codes, MadeSubset *out)
{
    BufferRef program;
    if (!guarded(ctx, [&] { program.reset(pdf_load_stream_number(ctx, doc, c.file)); }))
        return false;
    pdf_font_desc *desc = font.desc.get();
    FT_Face face = desc && desc->font ? static_cast<FT_Face>(fz_font_ft_face(ctx, desc->font)) : nullptr;
    if (!face)
        return false;
    std::set<unsigned> gids;
    std::set<uint32_t> unicodes;
    std::vector<std::pair<uint32_t, std::u32string>> toUnicode;
    if (!guarded(ctx, [&] {
            for (uint32_t code : codes) {
                const int gid = c.cid ? int(code) : pdf_font_cid_to_gid(ctx, desc, int(code));
                if (gid > 0 && gid < face->num_glyphs)
                    gids.insert(unsigned(gid));
                const std::u32string u = font.unicodeOf(code);
                unicodes.insert(u.begin(), u.end());
                toUnicode.emplace_back(code, u);
            }
        }))
        return false;
    unsigned char *data = nullptr;
    const size_t size = fz_buffer_storage(ctx, program.get(), &data);
    const std::string subset = subsetProgram(data, size, gids, unicodes);
    if (subset.empty() || subset.size() >= size)
        return false;
    out->subsetSize = subset.size();
    out->tag = subsetTag(gids, pdf_to_num(ctx, font.dict.get()));
    return guarded(ctx, [&] {
        out->fileData.reset(deflated(ctx, subset));
        if (c.cid && c.toUnicode)
            out->mapData.reset(deflated(ctx, toUnicodeCMap(2, toUnicode)));
    });
}

} // namespace

SaveSubsets::SaveSubsets(fz_context *ctx, FPDF_DOCUMENT document, bool sessionOnly) noexcept
    : m_ctx(ctx), m_doc(document->pdf)
{
    if (document->keyedFonts.empty())
        return;
    pdf_document *doc = m_doc;
    const std::set<int> excluded = formFonts(ctx, doc);
    const int fileObjects = document->fileObjectCount;
    std::map<int, Candidate> candidates;
    auto codeBytes = [&](int num) {
        Candidate c;
        if (!document->keyedFonts.count(num) || excluded.count(num)
            || !guarded(ctx, [&] { c.file = readCandidate(ctx, doc, num, &c) ? c.file : 0; }) || !c.file
            || (sessionOnly && c.file < fileObjects))
            return 0;
        candidates[num] = c;
        return c.cid ? 2 : 1;
    };
    std::map<int, std::set<uint32_t>> used = codesInUse(ctx, document, codeBytes);
    // The fallback font shows only the text of generated appearances, which
    // the walk reads: shown nowhere (text typed into a field and given up),
    // it is saved with its notdef glyph alone rather than whole.
    std::set<int> unshownFallback;
    for (int num : document->keyedFonts) {
        const auto it = used.find(num);
        if (it != used.end() && !it->second.empty())
            continue;
        ObjRef ref;
        guarded(ctx, [&] { ref.reset(pdf_new_indirect(ctx, doc, num, 0)); });
        if (ref && isFallbackFont(ctx, ref.get()) && codeBytes(num) == 2) {
            used[num];
            unshownFallback.insert(num);
        }
    }
    if (!document->fontSubsets)
        document->fontSubsets = std::make_unique<MadeSubsets>();
    std::map<int, MadeSubset> &made = static_cast<MadeSubsets *>(document->fontSubsets.get())->fonts;
    for (const auto &entry : used) {
        const int num = entry.first;
        const std::set<uint32_t> &codes = entry.second;
        const Candidate &c = candidates[num];
        if (codes.empty() && !unshownFallback.count(num))
            continue;
        ObjRef ref;
        BufferRef whole;
        if (!guarded(ctx, [&] {
                ref.reset(pdf_new_indirect(ctx, doc, num, 0));
                whole.reset(pdf_load_raw_stream_number(ctx, doc, c.file));
            }))
            continue;
        const std::shared_ptr<content::Font> font = content::makeFont(ctx, doc, nullptr, ref.get());
        if (!font)
            continue;
        // The subset of the last save serves while the program and the codes
        // shown stay the same.
        MadeSubset &subset = made[num];
        if (subset.whole.get() != whole.get() || subset.codes != codes) {
            subset = MadeSubset();
            if (!makeSubset(ctx, doc, c, *font, codes, &subset))
                continue;
            subset.whole = std::move(whole);
            subset.codes = codes;
        }
        const std::string &tag = subset.tag;
        fz_buffer *fileData = subset.fileData.get();
        fz_buffer *mapData = subset.mapData.get();
        // Everything is made before anything is swapped.
        ObjRef top, descendant, descriptor, fileDict, mapDict, widths, oldFile;
        int widthsNum = 0;
        const bool ready = guarded(ctx, [&] {
            oldFile.reset(pdf_load_object(ctx, doc, c.file));
            fileDict.reset(pdf_copy_dict(ctx, oldFile.get()));
            pdf_dict_put_int(ctx, fileDict.get(), PDF_NAME(Length1), int64_t(subset.subsetSize));
            pdf_dict_put(ctx, fileDict.get(), PDF_NAME(Filter), PDF_NAME(FlateDecode));
            pdf_dict_del(ctx, fileDict.get(), PDF_NAME(DecodeParms));
            descriptor.reset(taggedCopy(ctx, doc, c.descriptor, PDF_NAME(FontName), tag));
            pdf_dict_dels(ctx, descriptor.get(), "CIDSet");
            top.reset(taggedCopy(ctx, doc, num, PDF_NAME(BaseFont), tag));
            if (!c.cid)
                return;
            descendant.reset(taggedCopy(ctx, doc, c.descendant, PDF_NAME(BaseFont), tag));
            // Widths kept in an object of their own are swapped with it (the
            // whole font's would otherwise be saved beside the subset).
            widths.reset(widthsArray(ctx, doc, *font, codes));
            pdf_obj *oldWidths = pdf_dict_get(ctx, descendant.get(), PDF_NAME(W));
            widthsNum = indirectNum(ctx, oldWidths);
            if (!widthsNum)
                pdf_dict_put(ctx, descendant.get(), PDF_NAME(W), widths.get());
            if (c.toUnicode && mapData) {
                ObjRef oldMap;
                oldMap.reset(pdf_load_object(ctx, doc, c.toUnicode));
                mapDict.reset(pdf_copy_dict(ctx, oldMap.get()));
                pdf_dict_put(ctx, mapDict.get(), PDF_NAME(Filter), PDF_NAME(FlateDecode));
                pdf_dict_del(ctx, mapDict.get(), PDF_NAME(DecodeParms));
            }
        });
        if (!ready)
            continue;
        auto swap = [&](int at, pdf_obj *object, fz_buffer *streamData) {
            Swapped s;
            s.num = at;
            if (!guarded(ctx, [&] {
                    s.object.reset(pdf_load_object(ctx, doc, at));
                    if (streamData)
                        s.raw.reset(pdf_load_raw_stream_number(ctx, doc, at));
                }))
                return;
            guarded(ctx, [&] {
                pdf_update_object(ctx, doc, at, object);
                if (streamData) {
                    ObjRef at_ref;
                    at_ref.reset(pdf_new_indirect(ctx, doc, at, 0));
                    pdf_update_stream(ctx, doc, at_ref.get(), streamData, 1);
                }
            });
            m_swapped.push_back(std::move(s));
        };
        swap(c.file, fileDict.get(), fileData);
        swap(c.descriptor, descriptor.get(), nullptr);
        if (descendant)
            swap(c.descendant, descendant.get(), nullptr);
        if (widthsNum)
            swap(widthsNum, widths.get(), nullptr);
        if (mapDict)
            swap(c.toUnicode, mapDict.get(), mapData);
        swap(num, top.get(), nullptr);
    }
}

SaveSubsets::~SaveSubsets()
{
    fz_context *ctx = m_ctx;
    pdf_document *doc = m_doc;
    for (auto it = m_swapped.rbegin(); it != m_swapped.rend(); ++it) {
        Swapped &s = *it;
        guarded(ctx, [&] {
            pdf_update_object(ctx, doc, s.num, s.object.get());
            if (s.raw) {
                ObjRef ref;
                ref.reset(pdf_new_indirect(ctx, doc, s.num, 0));
                pdf_update_stream(ctx, doc, ref.get(), s.raw.get(), 1);
            }
        });
    }
}

} // namespace fonts
} // namespace vy
