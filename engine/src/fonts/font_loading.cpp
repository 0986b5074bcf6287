// Fonts put into documents: font programs (with the font key the
// application identifies a face by) and the standard fonts, and reading a
// font's program back.
#include "fonts/font_handle.h"

#include "core/document.h"
#include "core/entry.h"
#include "fonts/standard_fonts.h"

#include "fpdf_pageobj.h"

#include <string>

namespace vy {
namespace fonts {

namespace {

// A ToUnicode map for the single-byte codes of a simple font, from the
// Unicode values its encoding gives; null when no code has one.
void addSimpleToUnicode(fz_context *ctx, pdf_document *doc, pdf_obj *fontDict, const content::Font &font)
{
    std::string entries;
    int count = 0;
    char line[32];
    for (uint32_t code = 0; code < 256; ++code) {
        const std::u32string u = font.unicodeOf(code);
        if (u.size() != 1 || u[0] > 0xFFFF)
            continue;
        snprintf(line, sizeof line, "<%02X> <%04X>\n", code, unsigned(u[0]));
        entries += line;
        ++count;
    }
    if (!count)
        return;
    // bfchar sections hold at most 100 entries each.
    std::string body = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    size_t pos = 0;
    for (int done = 0; done < count;) {
        const int n = std::min(100, count - done);
        body += std::to_string(n) + " beginbfchar\n";
        for (int i = 0; i < n; ++i) {
            const size_t end = entries.find('\n', pos) + 1;
            body += entries.substr(pos, end - pos);
            pos = end;
        }
        body += "endbfchar\n";
        done += n;
    }
    body += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    BufferRef buf;
    ObjRef stream;
    const char *data = body.data();
    const size_t len = body.size();
    checked(ctx, [&] {
        buf.reset(fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char *>(data), len));
        stream.reset(pdf_add_stream(ctx, doc, buf.get(), nullptr, 0));
        pdf_dict_put(ctx, fontDict, PDF_NAME(ToUnicode), stream.get());
    });
}

// Rewrites the font dictionary behind ref with "VYPDF_FontID" as its first
// entry.
void putFontIdFirst(fz_context *ctx, pdf_document *doc, pdf_obj *ref, const unsigned char *id, size_t len)
{
    ObjRef fresh;
    checked(ctx, [&] {
        pdf_obj *old = pdf_resolve_indirect(ctx, ref);
        const int n = pdf_dict_len(ctx, old);
        fresh.reset(pdf_new_dict(ctx, doc, n + 1));
        pdf_dict_puts_drop(ctx, fresh.get(), "VYPDF_FontID",
                           pdf_new_string(ctx, reinterpret_cast<const char *>(id), len));
        for (int i = 0; i < n; ++i)
            pdf_dict_put(ctx, fresh.get(), pdf_dict_get_key(ctx, old, i), pdf_dict_get_val(ctx, old, i));
        pdf_update_object(ctx, doc, pdf_to_num(ctx, ref), fresh.get());
    });
}

} // namespace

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

FPDF_FONT FPDFText_LoadFont(FPDF_DOCUMENT document, const unsigned char *data, unsigned int size, int font_type,
                            FPDF_BOOL cid, const unsigned char *font_id, int font_id_length)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> FPDF_FONT {
        if (!document || !document->pdf || !data || size == 0
            || (font_type != FPDF_FONT_TYPE1 && font_type != FPDF_FONT_TRUETYPE))
            return nullptr;
        pdf_document *doc = document->pdf;
        vy::BufferRef bytes;
        vy::FontRef program;
        vy::ObjRef ref;
        vy::checked(ctx, [&] {
            bytes.reset(fz_new_buffer_from_copied_data(ctx, data, size));
            program.reset(fz_new_font_from_buffer(ctx, nullptr, bytes.get(), 0, 0));
            ref.reset(cid ? pdf_add_cid_font(ctx, doc, program.get())
                          : pdf_add_simple_font(ctx, doc, program.get(), PDF_SIMPLE_ENCODING_LATIN));
        });
        if (font_id && font_id_length > 0)
            putFontIdFirst(ctx, doc, ref.get(), font_id, size_t(font_id_length));
        std::shared_ptr<vy::content::Font> font = vy::content::makeFont(ctx, doc, nullptr, ref.get());
        if (!font)
            return nullptr;
        pdf_obj *dict = font->resolved.get();
        int hasToUnicode = 1;
        vy::checked(ctx, [&] { hasToUnicode = pdf_dict_get(ctx, dict, PDF_NAME(ToUnicode)) != nullptr; });
        if (!cid && !hasToUnicode)
            addSimpleToUnicode(ctx, doc, dict, *font);
        return newFontHandle(font);
    });
}

FPDF_FONT FPDFText_LoadStandardFont(FPDF_DOCUMENT document, FPDF_BYTESTRING font)
{
    return vy::entry(nullptr, [&](fz_context *ctx) { return newFontHandle(addStandardFont(ctx, document, font)); });
}

void FPDFFont_Close(FPDF_FONT font)
{
    vy::entry<vy::Needs::Lock>([&](fz_context *) { delete font; });
}

FPDF_BOOL FPDFFont_GetFontData(FPDF_FONT font, unsigned char *buffer, size_t buflen, size_t *out_buflen)
{
    return vy::entry(0, [&](fz_context *ctx) -> FPDF_BOOL {
        if (!font || !font->font || !out_buflen)
            return 0;
        pdf_obj *top = font->font->resolved.get();
        vy::BufferRef data;
        vy::checked(ctx, [&] {
            pdf_obj *fd = pdf_dict_get(ctx, top, PDF_NAME(FontDescriptor));
            if (!fd)
                fd = pdf_dict_get(ctx, pdf_array_get(ctx, pdf_dict_get(ctx, top, PDF_NAME(DescendantFonts)), 0),
                                  PDF_NAME(FontDescriptor));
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
        if (buffer && buflen >= len)
            memcpy(buffer, bytes, len);
        return 1;
    });
}

} // extern "C"
