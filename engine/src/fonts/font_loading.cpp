// Fonts put into documents: font programs (with the font key the
// application identifies a face by) and the standard fonts, and reading a
// font's program back.
#include "fonts/font_handle.h"

#include "core/document.h"
#include "core/entry.h"
#include "fonts/font_program.h"
#include "fonts/standard_fonts.h"

#include "fpdf_pageobj.h"
#include "vypdf_text.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace vy {
namespace fonts {

namespace {

// A ToUnicode map for the single-byte codes of a simple font, from the
// Unicode values its encoding gives; none when no code has one.
void addSimpleToUnicode(fz_context *ctx, pdf_document *doc, pdf_obj *fontDict, const content::Font &font)
{
    std::vector<std::pair<uint32_t, std::u32string>> entries;
    for (uint32_t code = 0; code < 256; ++code) {
        // A code is kept only when it stands for exactly one character of the Basic Multilingual
        // Plane; codes with no value, with several characters or above U+FFFF are left out of the
        // map.
        const std::u32string u = font.unicodeOf(code);
        if (u.size() == 1 && u[0] <= 0xFFFF)
            entries.emplace_back(code, u);
    }
    if (entries.empty())
        return;
    const std::string body = toUnicodeCMap(1, entries);
    BufferRef buf;
    ObjRef stream;
    checked(ctx, [&] {
        buf.reset(
                fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char *>(body.data()), body.size()));
        stream.reset(pdf_add_stream(ctx, doc, buf.get(), nullptr, 0));
        pdf_dict_put(ctx, fontDict, PDF_NAME(ToUnicode), stream.get());
    });
}

// Rewrites the font dictionary behind ref with "VYPDF_FontID" as its first
// entry.
void putFontIdFirst(fz_context *ctx, pdf_document *doc, pdf_obj *ref, const unsigned char *id, size_t len)
{
    // The copy is stored under the old object number, so everything that refers to ref sees the
    // new dictionary without being touched. A pointer to the old resolved dictionary no longer
    // shows what the document holds.
    ObjRef fresh;
    checked(ctx, [&] {
        pdf_obj *old = pdf_resolve_indirect(ctx, ref);
        const int n = pdf_dict_len(ctx, old);
        fresh.reset(pdf_new_dict(ctx, doc, n + 1));
        // The key is put in before the copied entries, because a new dictionary keeps entries in
        // the order they are added. The _drop form takes over the new string, so nothing is left
        // to release here.
        pdf_dict_puts_drop(ctx, fresh.get(), "VYPDF_FontID",
                           pdf_new_string(ctx, reinterpret_cast<const char *>(id), len));
        for (int i = 0; i < n; ++i)
            pdf_dict_put(ctx, fresh.get(), pdf_dict_get_key(ctx, old, i), pdf_dict_get_val(ctx, old, i));
        pdf_update_object(ctx, doc, pdf_to_num(ctx, ref), fresh.get());
    });
}

// The indirect objects a font dictionary reaches (descendant, descriptor,
// program, maps), without the dictionary itself. Throws MuPDF errors.
void collectParts(fz_context *ctx, pdf_obj *obj, std::set<int> &nums, int depth = 0)
{
    // Bounds the recursion through nested direct objects. Whatever lies deeper than eight levels
    // is not collected, so restoreProgram leaves it in the document.
    if (depth > 8)
        return;
    // A number that is already in the set has been walked, so the walk stops there; this ends
    // reference cycles and avoids visiting shared parts twice. The starting object at depth 0 is
    // never recorded by this step, but a part that points back to it can still add its number.
    if (pdf_is_indirect(ctx, obj) && depth > 0 && !nums.insert(pdf_to_num(ctx, obj)).second)
        return;
    if (pdf_is_dict(ctx, obj)) {
        for (int i = 0, n = pdf_dict_len(ctx, obj); i < n; ++i)
            collectParts(ctx, pdf_dict_get_val(ctx, obj, i), nums, depth + 1);
    } else if (pdf_is_array(ctx, obj)) {
        for (int i = 0, n = pdf_array_len(ctx, obj); i < n; ++i)
            collectParts(ctx, pdf_array_get(ctx, obj, i), nums, depth + 1);
    }
}

// MuPDF hands out the font it made from the same program before; dropping
// its table of those makes the next font anew.
void forgetMadeFonts(fz_context *ctx, pdf_document *doc)
{
    pdf_drop_resource_tables(ctx, doc);
    // The table has just been dropped, so the pointer must not be used again; null makes MuPDF
    // start a new table with the next font.
    doc->resources.fonts = nullptr;
}

} // namespace

// Builds the text of a ToUnicode CMap that maps character codes to UTF-16BE hex strings. A
// codeBytes of 1 writes two-digit codes, anything else four-digit ones, and the codespace range
// follows the same choice. Entries without text are dropped before the sections are counted.
std::string toUnicodeCMap(int codeBytes, const std::vector<std::pair<uint32_t, std::u32string>> &entries)
{
    std::vector<std::string> lines;
    for (const auto &entry : entries) {
        if (entry.second.empty())
            continue;
        char hex[16];
        snprintf(hex, sizeof hex, codeBytes == 1 ? "<%02X> <" : "<%04X> <", unsigned(entry.first));
        std::string line = hex;
        for (char32_t c : entry.second) {
            if (c > 0xFFFF) {
                // Characters beyond U+FFFF become a surrogate pair. For U+1F600, v is 0xF600, the
                // high half is D800 + 3D = D83D and the low half DC00 + 200 = DE00, so the line
                // gets D83DDE00.
                const uint32_t v = uint32_t(c) - 0x10000;
                snprintf(hex, sizeof hex, "%04X%04X", unsigned(0xD800 + (v >> 10)), unsigned(0xDC00 + (v & 0x3FF)));
            } else {
                snprintf(hex, sizeof hex, "%04X", unsigned(c));
            }
            line += hex;
        }
        lines.push_back(line + ">\n");
    }
    std::string body = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n";
    body += codeBytes == 1 ? "<00> <FF>\n" : "<0000> <FFFF>\n";
    body += "endcodespacerange\n";
    // bfchar sections hold at most 100 entries each.
    for (size_t done = 0; done < lines.size();) {
        // Works on the finished lines, not on the entries, so each announced count matches what
        // follows: 250 lines give sections of 100, 100 and 50.
        const size_t n = std::min<size_t>(100, lines.size() - done);
        body += std::to_string(n) + " beginbfchar\n";
        for (size_t i = 0; i < n; ++i)
            body += lines[done + i];
        body += "endbfchar\n";
        done += n;
    }
    body += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return body;
}

// A subset tag is six capital letters and a plus sign in front of the font name, as in
// ABCDEF+DejaVuSans. A null or shorter name has none, and digits or lower-case letters among the
// six rule it out.
bool hasSubsetTag(const char *name)
{
    if (!name || strlen(name) < 7 || name[6] != '+')
        return false;
    for (int i = 0; i < 6; ++i) {
        if (name[i] < 'A' || name[i] > 'Z')
            return false;
    }
    return true;
}

// Adds a whole font program to the document, as a CID font or as a simple font with Latin
// encoding, and returns the Font made over it. A non-empty id is written into the dictionary and
// the object number is noted in keyedFonts, which is where fallbackFont looks for its font; with
// an empty id neither happens.
std::shared_ptr<content::Font> addProgramFont(fz_context *ctx, FPDF_DOCUMENT document, fz_buffer *program, bool cid,
                                              const std::string &id)
{
    pdf_document *doc = document->pdf;
    FontRef loaded;
    ObjRef ref;
    checked(ctx, [&] {
        loaded.reset(fz_new_font_from_buffer(ctx, nullptr, program, 0, 0));
        ref.reset(cid ? pdf_add_cid_font(ctx, doc, loaded.get())
                      : pdf_add_simple_font(ctx, doc, loaded.get(), PDF_SIMPLE_ENCODING_LATIN));
    });
    if (!id.empty()) {
        // This comes before makeFont because it replaces the dictionary object: the Font has to be
        // built over the dictionary that stays in the document, which also receives the ToUnicode
        // entry below.
        putFontIdFirst(ctx, doc, ref.get(), reinterpret_cast<const unsigned char *>(id.data()), id.size());
        document->keyedFonts.insert(pdf_to_num(ctx, ref.get()));
    }
    std::shared_ptr<content::Font> font = content::makeFont(ctx, doc, nullptr, ref.get());
    if (!font)
        return nullptr;
    pdf_obj *dict = font->resolved.get();
    int hasToUnicode = 1;
    checked(ctx, [&] { hasToUnicode = pdf_dict_get(ctx, dict, PDF_NAME(ToUnicode)) != nullptr; });
    if (!cid && !hasToUnicode)
        addSimpleToUnicode(ctx, doc, dict, *font);
    return font;
}

// Replaces a keyed subset font by the whole font made from program, keeping its object number and
// key. Returns null when ref is not an indirect reference, or when the font lacks a key or a
// subset tag.
std::shared_ptr<content::Font> restoreProgram(fz_context *ctx, FPDF_DOCUMENT document, pdf_obj *ref, fz_buffer *program)
{
    pdf_document *doc = document->pdf;
    if (!ref || !program || !pdf_is_indirect(ctx, ref))
        return nullptr;
    const int num = pdf_to_num(ctx, ref);
    std::string id;
    bool cid = false;
    std::set<int> parts;
    checked(ctx, [&] {
        pdf_obj *old = pdf_resolve_indirect(ctx, ref);
        pdf_obj *key = pdf_dict_gets(ctx, old, "VYPDF_FontID");
        // Leaving here keeps id empty, which is how the code after the block learns that the font
        // does not qualify.
        if (!pdf_is_string(ctx, key) || !hasSubsetTag(pdf_dict_get_name(ctx, old, PDF_NAME(BaseFont))))
            return;
        id.assign(pdf_to_str_buf(ctx, key), pdf_to_str_len(ctx, key));
        cid = pdf_name_eq(ctx, pdf_dict_get(ctx, old, PDF_NAME(Subtype)), PDF_NAME(Type0));
        // The old parts have to be gathered now: once the dictionary is replaced, nothing leads
        // from num to the subset's descriptor, program and maps any more.
        collectParts(ctx, old, parts);
    });
    if (id.empty())
        return nullptr;
    // The whole font is made anew and takes the subset's object number,
    // so every resource naming the font now names the whole one.
    forgetMadeFonts(ctx, doc);
    // With the table forgotten first, this makes a font of its own rather than handing back one
    // made earlier from the same program, whose object would then be deleted below. The table is
    // forgotten again afterwards because it would still name the number about to be deleted.
    std::shared_ptr<content::Font> made = addProgramFont(ctx, document, program, cid, id);
    forgetMadeFonts(ctx, doc);
    if (!made)
        return nullptr;
    checked(ctx, [&] {
        const int madeNum = pdf_to_num(ctx, made->dict.get());
        ObjRef fresh;
        // The copy is shallow: it refers to the same descriptor, program and maps as the made
        // font. So only the made font's top dictionary is deleted below, while its parts live on
        // under num.
        fresh.reset(pdf_copy_dict(ctx, made->resolved.get()));
        pdf_update_object(ctx, doc, num, fresh.get());
        if (madeNum != num) {
            pdf_delete_object(ctx, doc, madeNum);
            document->keyedFonts.erase(madeNum);
        }
        document->keyedFonts.insert(num);
        for (int part : parts) {
            // A part may refer back to the font itself; deleting num here would remove the
            // dictionary just stored.
            if (part != num)
                pdf_delete_object(ctx, doc, part);
        }
        // MuPDF's store keeps what it loaded by object number: drawing would
        // go on showing the subset.
        pdf_empty_store(ctx, doc);
    });
    return content::makeFont(ctx, doc, nullptr, ref);
}

// An unknown name gives a negative index and, like a missing document, a null result. Other names
// of a font are first turned into the standard one, which MuPDF's built-in face is loaded by.
std::shared_ptr<content::Font> addStandardFont(fz_context *ctx, FPDF_DOCUMENT document, const char *name)
{
    const int index = standardFontIndex(name);
    if (index < 0 || !document || !document->pdf)
        return nullptr;
    pdf_document *doc = document->pdf;
    const char *standard = standardFontName(index);
    FontRef base;
    ObjRef ref;
    checked(ctx, [&] {
        base.reset(fz_new_base14_font(ctx, standard));
        ref.reset(pdf_add_simple_font(ctx, doc, base.get(), PDF_SIMPLE_ENCODING_LATIN));
        // Symbol and ZapfDingbats keep their own built-in encoding.
        if (index >= 12)
            pdf_dict_del(ctx, pdf_resolve_indirect(ctx, ref.get()), PDF_NAME(Encoding));
    });
    return content::makeFont(ctx, doc, nullptr, ref.get());
}

} // namespace fonts
} // namespace vy

using namespace vy::fonts;

extern "C" {

// Copies the caller's bytes and returns a new handle, to be ended with FPDFFont_Close. The font
// type is only checked against the two accepted values; it is not passed on, so MuPDF determines
// the format from the data itself.
FPDF_FONT FPDFText_LoadFont(FPDF_DOCUMENT document, const unsigned char *data, unsigned int size, int font_type,
                            FPDF_BOOL cid, const unsigned char *font_id, int font_id_length)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> FPDF_FONT {
        if (!document || !document->pdf || !data || size == 0
            || (font_type != FPDF_FONT_TRUETYPE && font_type != FPDF_FONT_TYPE1))
            return nullptr;
        vy::BufferRef bytes;
        vy::checked(ctx, [&] { bytes.reset(fz_new_buffer_from_copied_data(ctx, data, size)); });
        // The length is taken as given, so a key may contain zero bytes. A null key or a length of
        // zero or less means a font without a key.
        const std::string id = font_id && font_id_length > 0
                                       ? std::string(reinterpret_cast<const char *>(font_id), size_t(font_id_length))
                                       : std::string();
        return newFontHandle(addProgramFont(ctx, document, bytes.get(), cid != 0, id));
    });
}

// Tests for the same two marks that restoreProgram requires, the font key and the subset tag, so
// an embedded subset without a key gives 0.
int VyPDFText_IsFontSubset(FPDF_FONT font)
{
    return vy::entry(0, [&](fz_context *ctx) -> int {
        if (!font || !font->font)
            return 0;
        pdf_obj *dict = font->font->resolved.get();
        int subset = 0;
        vy::guarded(ctx, [&] {
            subset = pdf_is_string(ctx, pdf_dict_gets(ctx, dict, "VYPDF_FontID"))
                     && hasSubsetTag(pdf_dict_get_name(ctx, dict, PDF_NAME(BaseFont)));
        });
        return subset;
    });
}

FPDF_BOOL VyPDFText_RestoreFontProgram(FPDF_DOCUMENT document, FPDF_FONT font, const unsigned char *data,
                                       unsigned int size)
{
    return vy::entry(0, [&](fz_context *ctx) -> FPDF_BOOL {
        if (!document || !document->pdf || !font || !font->font || !data || size == 0)
            return 0;
        vy::BufferRef bytes;
        vy::checked(ctx, [&] { bytes.reset(fz_new_buffer_from_copied_data(ctx, data, size)); });
        std::shared_ptr<vy::content::Font> whole = restoreProgram(ctx, document, font->font->dict.get(), bytes.get());
        if (!whole)
            return 0;
        // Only this handle moves to the whole font; another handle that shares the earlier Font
        // goes on holding it. On failure the handle keeps what it had.
        font->font = std::move(whole);
        return 1;
    });
}

FPDF_FONT FPDFText_LoadStandardFont(FPDF_DOCUMENT document, FPDF_BYTESTRING font)
{
    return vy::entry(nullptr, [&](fz_context *ctx) { return newFontHandle(addStandardFont(ctx, document, font)); });
}

void FPDFFont_Close(FPDF_FONT font)
{
    // Gives up this handle's reference; the Font itself lives on while others share it. Deleting a
    // null handle does nothing.
    vy::entry<vy::Needs::Lock>([&](fz_context *) { delete font; });
}

// Reads the embedded font program, decoded from its stream. The full length is reported even if
// nothing is copied, so a caller can ask with a null buffer first and then call again with enough
// room. A font without an embedded program returns 0 and leaves out_buflen untouched.
FPDF_BOOL FPDFFont_GetFontData(FPDF_FONT font, unsigned char *buffer, size_t buflen, size_t *out_buflen)
{
    return vy::entry(0, [&](fz_context *ctx) -> FPDF_BOOL {
        if (!font || !font->font || !out_buflen)
            return 0;
        pdf_obj *top = font->font->resolved.get();
        vy::BufferRef data;
        vy::checked(ctx, [&] {
            pdf_obj *fd = pdf_dict_get(ctx, top, PDF_NAME(FontDescriptor));
            // A composite (Type0) font has no descriptor of its own; it belongs to its single
            // descendant font.
            if (!fd)
                fd = pdf_dict_get(ctx, pdf_array_get(ctx, pdf_dict_get(ctx, top, PDF_NAME(DescendantFonts)), 0),
                                  PDF_NAME(FontDescriptor));
            // The key depends on the format: FontFile holds Type 1, FontFile2 TrueType, and
            // FontFile3 the compact and OpenType forms.
            pdf_obj *file = pdf_dict_get(ctx, fd, PDF_NAME(FontFile));
            if (!file)
                file = pdf_dict_get(ctx, fd, PDF_NAME(FontFile2));
            if (!file)
                file = pdf_dict_get(ctx, fd, PDF_NAME(FontFile3));
            if (pdf_is_stream(ctx, file))
                data.reset(pdf_load_stream(ctx, file));
        });
        if (!data)
            return 0;
        unsigned char *bytes = nullptr;
        const size_t len = fz_buffer_storage(ctx, data.get(), &bytes);
        *out_buflen = len;
        // The program is copied whole or not at all: with 5000 bytes and a buflen of 4096 the
        // buffer stays as it was, out_buflen is 5000 and the result is still 1. Callers have to
        // compare the lengths.
        if (buffer && buflen >= len)
            memcpy(buffer, bytes, len);
        return 1;
    });
}

} // extern "C"
