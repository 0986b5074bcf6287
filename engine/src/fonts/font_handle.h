// The font handle (FPDF_FONT): one reference to a font of a document, as
// the font functions hand it out and FPDFFont_Close ends it.
#ifndef VY_ENGINE_FONT_HANDLE_H
#define VY_ENGINE_FONT_HANDLE_H

#include "content/font.h"

#include "fpdfview.h"

struct fpdf_font_t__
{
    std::shared_ptr<vy::content::Font> font;
};

namespace vy {
namespace fonts {

inline FPDF_FONT newFontHandle(std::shared_ptr<content::Font> font)
{
    if (!font)
        return nullptr;
    auto *h = new fpdf_font_t__;
    h->font = std::move(font);
    return h;
}

// A standard font (by any of its names) added to the document as a
// non-embedded Type 1 font; null for other names. Throws on MuPDF errors.
std::shared_ptr<content::Font> addStandardFont(fz_context *ctx, FPDF_DOCUMENT document, const char *name);

} // namespace fonts
} // namespace vy

#endif
