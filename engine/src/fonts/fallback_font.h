// The face that generated appearances show the characters in that the font
// they name cannot encode.
#ifndef VY_ENGINE_FALLBACK_FONT_H
#define VY_ENGINE_FALLBACK_FONT_H

#include "core/document.h"

namespace vy {
namespace fonts {

// The Unicode font of the system that holds what the standard fonts lack.
extern const char *const kFallbackFontFile;

// The face of kFallbackFontFile, read once while the library is
// initialised, for measuring and encoding characters: a new reference
// (drop it), null when the file cannot be read. Throws nothing.
fz_font *fallbackFace(fz_context *ctx);
// Drops the face read (FPDF_DestroyLibrary, while the contexts exist).
void dropFallbackFace(fz_context *ctx);

// The document's fallback font, the one font that every generated
// appearance (comments and form fields alike) shows such characters in:
// the face as a CID font (Identity-H, glyph ids as codes, with a ToUnicode
// map), added on the first call when add is set and found again by its
// font key, so that saving embeds only the glyphs the document shows; a
// subset of it that a save wrote into the file (found in the annotations'
// appearances) gets the whole face back in its place instead. Its object
// number; 0 when the face cannot be read, or without add when the document
// has none yet. Throws MuPDF errors.
int fallbackFont(fz_context *ctx, FPDF_DOCUMENT document, bool add = true);

// Whether the font dictionary is a fallback font (carries its font key).
// Throws nothing.
bool isFallbackFont(fz_context *ctx, pdf_obj *font);

} // namespace fonts
} // namespace vy

#endif
