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
