// A thread's own FreeType library and faces, so that glyphs are drawn and
// measured without MuPDF's process-wide FreeType lock.
//
// MuPDF keeps one FreeType library for every context and one FT_Face per
// font, and holds one lock around every use of either: threads drawing text
// at once queue for it on every glyph their caches miss. A thread's
// context here has a library of its own, made on first use, with faces
// made from the same font bytes (the font's buffer, the same face index) in
// a small cache; the cache holds a reference to each buffer, so a key
// cannot be reused by another font while its face lives. The faces go with
// the thread's context (context.cpp).
#ifndef VY_ENGINE_GLYPH_FACES_H
#define VY_ENGINE_GLYPH_FACES_H

extern "C" {
#include <mupdf/fitz.h>
}

// FreeType's library and face (FT_Library, FT_Face), named without its
// headers.
struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace vy {
namespace detail {

class GlyphFaces;

// The calling thread's faces when ctx is its own context (context.cpp);
// null for any other context, or when they are switched off.
GlyphFaces *threadGlyphFaces(fz_context *ctx);

// Makes an empty set (null when memory is short).
GlyphFaces *newGlyphFaces();
// Closes the faces and the library and drops the buffers (ctx: the
// context the set was used with).
void dropGlyphFaces(fz_context *ctx, GlyphFaces *faces);

// The set's library (made on first use); null when it cannot be made.
FT_LibraryRec_ *glyphLibrary(GlyphFaces &faces);
// The set's face for font: made from the font's bytes on first use. Null
// when the font has no FreeType face or no buffer, or when it cannot be
// made: the caller then uses MuPDF's own face under its lock.
FT_FaceRec_ *glyphFace(fz_context *ctx, GlyphFaces &faces, fz_font *font);

// The faces the set holds.
int glyphFaceCount(const GlyphFaces &faces);

// Switches the per-thread faces on (the default) or off for the whole
// process: off, every glyph goes through MuPDF's shared face. For tests
// that compare the two.
void setThreadGlyphFaces(bool on);
bool threadGlyphFacesOn();

} // namespace detail
} // namespace vy

#endif
