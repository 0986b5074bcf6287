// The fallback face and the fallback font of generated appearances, one
// keyed font per document.
#include "fonts/fallback_font.h"

#include "core/guarded.h"
#include "core/scoped.h"
#include "fonts/font_program.h"

#include <cstring>
#include <mutex>
#include <string>

namespace vy {
namespace fonts {

const char *const kFallbackFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

namespace {

// The font key of the fallback font.
const char kFallbackId[] = "VyPDF_Fallback|DejaVuSans";

std::mutex g_faceMutex;
fz_font *g_face = nullptr;

bool hasFallbackId(fz_context *ctx, pdf_obj *font)
{
    bool same = false;
    guarded(ctx, [&] {
        pdf_obj *key = pdf_dict_gets(ctx, font, "VYPDF_FontID");
        same = pdf_is_string(ctx, key) && pdf_to_str_len(ctx, key) == sizeof kFallbackId - 1
               && std::memcmp(pdf_to_str_buf(ctx, key), kFallbackId, sizeof kFallbackId - 1) == 0;
    });
    return same;
}

// The fallback font a save wrote as a subset: the first among the fonts of
// the annotations' normal appearances that carries the fallback font's key
// and a subset tag; null when there is none.
pdf_obj *savedFallbackFont(fz_context *ctx, FPDF_DOCUMENT document)
{
    pdf_obj *found = nullptr;
    auto look = [&](pdf_obj *stream) {
        pdf_obj *fonts = pdf_dict_getp(ctx, stream, "Resources/Font");
        for (int i = 0, n = pdf_dict_len(ctx, fonts); i < n && !found; ++i) {
            pdf_obj *font = pdf_dict_get_val(ctx, fonts, i);
            if (pdf_is_indirect(ctx, font) && hasFallbackId(ctx, font)
                && hasSubsetTag(pdf_dict_get_name(ctx, font, PDF_NAME(BaseFont))))
                found = font;
        }
    };
    int pages = 0;
    guarded(ctx, [&] { pages = pdf_count_pages(ctx, document->pdf); });
    for (int p = 0; p < pages && !found; ++p) {
        guarded(ctx, [&] {
            pdf_obj *annots = pdf_dict_get(ctx, pageObjectAt(ctx, document, p), PDF_NAME(Annots));
            for (int i = 0, n = pdf_array_len(ctx, annots); i < n && !found; ++i) {
                pdf_obj *normal = pdf_dict_getp(ctx, pdf_array_get(ctx, annots, i), "AP/N");
                if (pdf_is_stream(ctx, normal))
                    look(normal);
                else
                    for (int k = 0, states = pdf_dict_len(ctx, normal); k < states && !found; ++k)
                        look(pdf_dict_get_val(ctx, normal, k));
            }
        });
    }
    return found;
}

} // namespace

fz_font *fallbackFace(fz_context *ctx)
{
    std::lock_guard<std::mutex> lock(g_faceMutex);
    if (!g_face)
        guarded(ctx, [&] { g_face = fz_new_font_from_file(ctx, nullptr, kFallbackFontFile, 0, 0); });
    fz_font *face = nullptr;
    if (g_face)
        guarded(ctx, [&] { face = fz_keep_font(ctx, g_face); });
    return face;
}

void dropFallbackFace(fz_context *ctx)
{
    std::lock_guard<std::mutex> lock(g_faceMutex);
    fz_drop_font(ctx, g_face);
    g_face = nullptr;
}

bool isFallbackFont(fz_context *ctx, pdf_obj *font)
{
    return hasFallbackId(ctx, font);
}

int fallbackFont(fz_context *ctx, FPDF_DOCUMENT document, bool add)
{
    if (!document || !document->pdf)
        return 0;
    pdf_document *doc = document->pdf;
    for (int num : document->keyedFonts) {
        ObjRef font;
        guarded(ctx, [&] { font.reset(pdf_load_object(ctx, doc, num)); });
        if (font && hasFallbackId(ctx, font.get()))
            return num;
    }
    if (!add)
        return 0;
    FontRef face;
    face.reset(fallbackFace(ctx));
    if (!face || !face.get()->buffer)
        return 0;
    // The subset a save wrote gets the whole face back, so that the
    // document keeps one fallback font from session to session.
    if (pdf_obj *saved = savedFallbackFont(ctx, document)) {
        ObjRef ref;
        ref.reset(pdf_keep_obj(ctx, saved));
        if (restoreProgram(ctx, document, ref.get(), face.get()->buffer))
            return pdf_to_num(ctx, ref.get());
    }
    const std::shared_ptr<content::Font> font = addProgramFont(ctx, document, face.get()->buffer, true, kFallbackId);
    if (!font)
        return 0;
    int num = 0;
    pdf_obj *dict = font->dict.get();
    guarded(ctx, [&] { num = pdf_to_num(ctx, dict); });
    return num;
}

} // namespace fonts
} // namespace vy
