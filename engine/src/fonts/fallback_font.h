// The face that generated appearances show the characters in that the font
// they name cannot encode.
#ifndef VY_ENGINE_FALLBACK_FONT_H
#define VY_ENGINE_FALLBACK_FONT_H

#include "core/document.h"

namespace vy {
namespace fonts {

// The Unicode font of the system that holds what the standard fonts lack.
extern const char *const kFallbackFontFile;

// The document's fallback font: the face of kFallbackFontFile as a CID
// font (Identity-H, glyph ids as codes, with a ToUnicode map), added on the
// first call and found again by its font key, so that saving embeds only
// the glyphs the document shows. Its object number, 0 when the face cannot
// be read. Throws MuPDF errors.
int fallbackFont(fz_context *ctx, FPDF_DOCUMENT document);

} // namespace fonts
} // namespace vy

#endif
