// Glyph drawing and glyph bounds on the thread's own FreeType faces
// (glyph_faces.h), without MuPDF's process-wide FreeType lock.
//
// The engine's link line routes MuPDF's calls of these functions across
// its object files here: the draw device's glyph rendering on a glyph
// cache miss (filled and stroked) and the glyph bounds the text
// interpreter and text objects ask for. Each does what MuPDF 1.21 does
// (the same character size, transform, hinting by anti-aliasing level,
// load flags, synthetic bold and slant, rendering mode and glyph making,
// the same float arithmetic), on the thread's face instead of the font's
// shared one, so the pixels are the same. Anything else (Type 3 fonts, a
// font without its bytes, a context that is not a thread's own, per-thread
// faces switched off) goes to MuPDF's function.
extern "C" {
#include <mupdf/fitz.h>
}

#include "core/glyph_faces.h"
#include "core/guarded.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <cstddef>
#include <cstdio>
#include <mutex>

extern "C" {
// MuPDF's glyph makers (their public headers leave them out).
fz_glyph *fz_new_glyph_from_8bpp_data(fz_context *ctx, int x, int y, int w, int h, unsigned char *sp, int span);
fz_glyph *fz_new_glyph_from_1bpp_data(fz_context *ctx, int x, int y, int w, int h, unsigned char *sp, int span);

fz_glyph *__real_fz_render_ft_glyph(fz_context *ctx, fz_font *font, int gid, fz_matrix trm, int aa);
fz_glyph *__real_fz_render_ft_stroked_glyph(fz_context *ctx, fz_font *font, int gid, fz_matrix trm, fz_matrix ctm,
                                            const fz_stroke_state *state, int aa);
fz_rect __real_fz_bound_glyph(fz_context *ctx, fz_font *font, int gid, fz_matrix trm);
}

namespace {

// The slant of synthetic italics (20 degrees), as MuPDF has it.
constexpr float Shear = 0.36397f;

// Stretches trm to the width the document gives the glyph when the font
// stands in for another (MuPDF's substitute fonts with widths).
void adjustWidth(fz_context *ctx, fz_font *font, FT_Face face, int gid, fz_matrix &trm)
{
    if (!font->flags.ft_stretch || !font->width_table)
        return;
    FT_Fixed adv = 0;
    const FT_Error err =
            FT_Get_Advance(face, FT_UInt(gid), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_IGNORE_TRANSFORM, &adv);
    if (err && err != FT_Err_Invalid_Argument)
        fz_warn(ctx, "FT_Get_Advance(%s,%d): %s", font->name, gid, ft_error_string(err));
    const float realw = float(adv) * 1000.0f / float(face->units_per_EM);
    const float subw = gid < font->width_count ? float(font->width_table[gid]) : float(font->width_default);
    if (realw > 0 && subw > 0)
        trm = fz_pre_scale(trm, subw / realw, 1);
}

FT_Matrix ftMatrix(const fz_matrix &m, float scale)
{
    return {FT_Fixed(m.a * scale), FT_Fixed(m.c * scale), FT_Fixed(m.b * scale), FT_Fixed(m.d * scale)};
}

enum class SizeFailure { Warn, Ends };

// Sets face's character size (at 72 dpi) and transform and loads the
// outline of glyph gid with flags; false (warned) when FreeType fails,
// also when the size cannot be set and that ends the attempt.
bool loadOutline(fz_context *ctx, fz_font *font, FT_Face face, int gid, FT_F26Dot6 size, FT_Matrix m, FT_Vector v,
                 FT_Int32 flags, SizeFailure sizeFailure = SizeFailure::Warn)
{
    FT_Error err = FT_Set_Char_Size(face, size, size, 72, 72);
    if (err) {
        fz_warn(ctx, "FT_Set_Char_Size(%s,%d,72): %s", font->name, int(size), ft_error_string(err));
        if (sizeFailure == SizeFailure::Ends)
            return false;
    }
    FT_Set_Transform(face, &m, &v);
    err = FT_Load_Glyph(face, FT_UInt(gid), flags);
    if (err)
        fz_warn(ctx, "FT_Load_Glyph(%s,%d,%x): %s", font->name, gid, unsigned(flags), ft_error_string(err));
    return !err;
}

// Loads and renders glyph gid of face into its glyph slot for trm at
// anti-aliasing level aa; null when FreeType fails.
FT_GlyphSlot renderGlyph(fz_context *ctx, fz_font *font, FT_Face face, int gid, fz_matrix trm, int aa)
{
    const float strength = fz_matrix_expansion(trm) * 0.02f;
    adjustWidth(ctx, font, face, gid, trm);
    if (font->flags.fake_italic)
        trm = fz_pre_shear(trm, Shear, 0);

    bool loaded = false;
    if (aa == 0) {
        // Without anti-aliasing the outline is hinted (grid fitted) at its
        // real size.
        const float scale = fz_matrix_expansion(trm);
        const FT_Matrix m = {FT_Fixed(trm.a * 65536 / scale), FT_Fixed(trm.c * 65536 / scale),
                             FT_Fixed(trm.b * 65536 / scale), FT_Fixed(trm.d * 65536 / scale)};
        loaded = loadOutline(ctx, font, face, gid, FT_F26Dot6(64 * scale), m, {0, 0},
                             FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_MONO);
    }
    if (!loaded) {
        // FreeType matrices are 16.16 fixed point.
        if (trm.a < -512 || trm.a > 512 || trm.b < -512 || trm.b > 512 || trm.c < -512 || trm.c > 512 || trm.d < -512
            || trm.d > 512)
            return nullptr;
        // A character size of 1 would round the outline before the
        // transform; part of the scale goes into the size instead.
        if (!loadOutline(ctx, font, face, gid, 65536, ftMatrix(trm, 64), {FT_Pos(trm.e * 64), FT_Pos(trm.f * 64)},
                         FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING))
            return nullptr;
    }
    if (font->flags.fake_bold) {
        FT_Outline_Embolden(&face->glyph->outline, FT_Pos(strength * 64));
        FT_Outline_Translate(&face->glyph->outline, FT_Pos(-strength * 32), FT_Pos(-strength * 32));
    }
    const FT_Error err = FT_Render_Glyph(face->glyph, aa > 0 ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO);
    if (err) {
        fz_warn(ctx, "FT_Render_Glyph(%s,%d,%s): %s", font->name, gid,
                aa > 0 ? "FT_RENDER_MODE_NORMAL" : "FT_RENDER_MODE_MONO", ft_error_string(err));
        return nullptr;
    }
    return face->glyph;
}

// Outline of glyph gid stroked with state at ctm's scale and rendered for
// trm at anti-aliasing level aa (a bitmap glyph the caller frees); null
// when FreeType fails.
FT_Glyph strokeGlyph(fz_context *ctx, fz_font *font, FT_Library library, FT_Face face, int gid, fz_matrix trm,
                     fz_matrix ctm, const fz_stroke_state *state, int aa)
{
    const float expansion = fz_matrix_expansion(ctm);
    const int linewidth = int(state->linewidth * expansion * 64 / 2);
    adjustWidth(ctx, font, face, gid, trm);
    if (font->flags.fake_italic)
        trm = fz_pre_shear(trm, Shear, 0);
    if (!loadOutline(ctx, font, face, gid, 65536, ftMatrix(trm, 64), {FT_Pos(trm.e * 64), FT_Pos(trm.f * 64)},
                     FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING, SizeFailure::Ends))
        return nullptr;
    FT_Stroker stroker = nullptr;
    FT_Error err = FT_Stroker_New(library, &stroker);
    if (err) {
        fz_warn(ctx, "FT_Stroker_New(): %s", ft_error_string(err));
        return nullptr;
    }
    const FT_Stroker_LineJoin join = state->linejoin == FZ_LINEJOIN_MITER   ? FT_STROKER_LINEJOIN_MITER_FIXED
                                     : state->linejoin == FZ_LINEJOIN_ROUND ? FT_STROKER_LINEJOIN_ROUND
                                     : state->linejoin == FZ_LINEJOIN_BEVEL ? FT_STROKER_LINEJOIN_BEVEL
                                                                            : FT_STROKER_LINEJOIN_MITER_VARIABLE;
    const FT_Stroker_LineCap cap = state->start_cap == FZ_LINECAP_ROUND    ? FT_STROKER_LINECAP_ROUND
                                   : state->start_cap == FZ_LINECAP_SQUARE ? FT_STROKER_LINECAP_SQUARE
                                                                           : FT_STROKER_LINECAP_BUTT;
    FT_Stroker_Set(stroker, linewidth, cap, join, FT_Fixed(state->miterlimit * 65536));

    FT_Glyph glyph = nullptr;
    err = FT_Get_Glyph(face->glyph, &glyph);
    if (err) {
        fz_warn(ctx, "FT_Get_Glyph(): %s", ft_error_string(err));
        FT_Stroker_Done(stroker);
        return nullptr;
    }
    err = FT_Glyph_Stroke(&glyph, stroker, 1);
    if (err) {
        fz_warn(ctx, "FT_Glyph_Stroke(): %s", ft_error_string(err));
        FT_Done_Glyph(glyph);
        FT_Stroker_Done(stroker);
        return nullptr;
    }
    FT_Stroker_Done(stroker);
    err = FT_Glyph_To_Bitmap(&glyph, aa > 0 ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO, nullptr, 1);
    if (err) {
        fz_warn(ctx, "FT_Glyph_To_Bitmap(): %s", ft_error_string(err));
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    return glyph;
}

// MuPDF's glyph from a FreeType bitmap whose top row is at top (bitmaps
// run downwards, glyphs upwards; an empty one, such as a space's, has no
// rows and no buffer). May throw MuPDF errors.
fz_glyph *glyphFromBitmap(fz_context *ctx, int left, int top, FT_Bitmap *bitmap)
{
    unsigned char *last = bitmap->rows && bitmap->buffer
                                  ? bitmap->buffer + std::ptrdiff_t(bitmap->rows - 1) * bitmap->pitch
                                  : bitmap->buffer;
    const int y = int(top - bitmap->rows);
    if (bitmap->pixel_mode == FT_PIXEL_MODE_MONO)
        return fz_new_glyph_from_1bpp_data(ctx, left, y, int(bitmap->width), int(bitmap->rows), last, -bitmap->pitch);
    return fz_new_glyph_from_8bpp_data(ctx, left, y, int(bitmap->width), int(bitmap->rows), last, -bitmap->pitch);
}

// Makes the glyph from bitmap in a protected block; a MuPDF error is
// thrown on once done is run (MuPDF's frames expect MuPDF errors here).
template<typename Done>
fz_glyph *makeGlyph(fz_context *ctx, int left, int top, FT_Bitmap *bitmap, Done done)
{
    fz_glyph *glyph = nullptr;
    vy::detail::BlockResult r;
    auto make = [&] { glyph = glyphFromBitmap(ctx, left, top, bitmap); };
    vy::detail::runProtected(ctx, make, r);
    done();
    if (r.code) {
        // The message lives in the context's error buffer, which the throw
        // writes again.
        char message[160];
        std::snprintf(message, sizeof message, "%s", r.message);
        fz_throw(ctx, r.code, "%s", message);
    }
    return glyph;
}

// The thread's face for font, or null (use MuPDF's).
FT_Face ownFace(fz_context *ctx, fz_font *font, FT_Library *library = nullptr)
{
    if (!font->ft_face)
        return nullptr;
    vy::detail::GlyphFaces *faces = vy::detail::threadGlyphFaces(ctx);
    if (!faces)
        return nullptr;
    FT_Face face = vy::detail::glyphFace(ctx, *faces, font);
    if (face && library)
        *library = vy::detail::glyphLibrary(*faces);
    return face;
}

// Glyph bounds: MuPDF keeps them per font in a table of 256-glyph blocks,
// filled on first use and shared by every thread that draws the font. The
// blocks are put in place under this mutex; entries are read and written
// as single floats, and a half-written rectangle reads as empty (then
// measured again), as every field starts at the empty rectangle's value.
std::mutex g_boundsMutex;

fz_rect loadBounds(fz_rect *r)
{
    fz_rect out;
    __atomic_load(&r->x0, &out.x0, __ATOMIC_RELAXED);
    __atomic_load(&r->y0, &out.y0, __ATOMIC_RELAXED);
    __atomic_load(&r->x1, &out.x1, __ATOMIC_RELAXED);
    __atomic_load(&r->y1, &out.y1, __ATOMIC_RELAXED);
    return out;
}

void storeBounds(fz_rect *r, fz_rect b)
{
    __atomic_store(&r->x0, &b.x0, __ATOMIC_RELAXED);
    __atomic_store(&r->y0, &b.y0, __ATOMIC_RELAXED);
    __atomic_store(&r->x1, &b.x1, __ATOMIC_RELAXED);
    __atomic_store(&r->y1, &b.y1, __ATOMIC_RELAXED);
}

// The table entry of gid when its block exists.
fz_rect *boundsEntry(fz_font *font, int gid)
{
    fz_rect **table = __atomic_load_n(&font->bbox_table, __ATOMIC_ACQUIRE);
    if (!table)
        return nullptr;
    fz_rect *block = __atomic_load_n(&table[gid >> 8], __ATOMIC_ACQUIRE);
    return block ? &block[gid & 255] : nullptr;
}

// The table entry of gid, its block made when missing; null when memory is
// short (the bounds are then not kept).
fz_rect *makeBoundsEntry(fz_context *ctx, fz_font *font, int gid)
{
    if (fz_rect *r = boundsEntry(font, gid))
        return r;
    const size_t blocks = size_t((font->glyph_count + 255) / 256);
    // Allocated outside the mutex (an allocation may wait for MuPDF's
    // store), put in place under it unless another thread was first.
    auto *table = static_cast<fz_rect **>(fz_malloc_no_throw(ctx, blocks * sizeof(fz_rect *)));
    auto *block = static_cast<fz_rect *>(fz_malloc_no_throw(ctx, 256 * sizeof(fz_rect)));
    if (table) {
        for (size_t i = 0; i < blocks; ++i)
            table[i] = nullptr;
    }
    if (block) {
        for (int i = 0; i < 256; ++i)
            block[i] = fz_empty_rect;
    }
    fz_rect *entry = nullptr;
    {
        std::lock_guard<std::mutex> g(g_boundsMutex);
        if (!font->bbox_table && table) {
            __atomic_store_n(&font->bbox_table, table, __ATOMIC_RELEASE);
            table = nullptr;
        }
        if (font->bbox_table) {
            if (!font->bbox_table[gid >> 8] && block) {
                __atomic_store_n(&font->bbox_table[gid >> 8], block, __ATOMIC_RELEASE);
                block = nullptr;
            }
            if (font->bbox_table[gid >> 8])
                entry = &font->bbox_table[gid >> 8][gid & 255];
        }
    }
    fz_free(ctx, table);
    fz_free(ctx, block);
    return entry;
}

// Bounds of glyph gid in font units (1 em square), measured on face.
fz_rect measureGlyph(fz_context *ctx, fz_font *font, FT_Face face, int gid)
{
    const int scale = face->units_per_EM;
    const float recip = 1.0f / float(scale);
    const float strength = 0.02f;
    fz_matrix trm = fz_identity;
    adjustWidth(ctx, font, face, gid, trm);
    if (font->flags.fake_italic)
        trm = fz_pre_shear(trm, Shear, 0);
    const fz_rect origin = {trm.e, trm.f, trm.e, trm.f};
    // The character size of the em square gives unscaled outlines.
    if (!loadOutline(ctx, font, face, gid, scale, ftMatrix(trm, 65536), {FT_Pos(trm.e * 65536), FT_Pos(trm.f * 65536)},
                     FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING))
        return origin;
    if (font->flags.fake_bold) {
        FT_Outline_Embolden(&face->glyph->outline, FT_Pos(strength * scale));
        FT_Outline_Translate(&face->glyph->outline, FT_Pos(-strength * 0.5f * scale), FT_Pos(-strength * 0.5f * scale));
    }
    FT_BBox cbox;
    FT_Outline_Get_CBox(&face->glyph->outline, &cbox);
    const fz_rect bounds = {float(cbox.xMin) * recip, float(cbox.yMin) * recip, float(cbox.xMax) * recip,
                            float(cbox.yMax) * recip};
    return fz_is_empty_rect(bounds) ? origin : bounds;
}

} // namespace

extern "C" {

// Called by MuPDF's glyph cache (holding its lock) on a miss.
fz_glyph *__wrap_fz_render_ft_glyph(fz_context *ctx, fz_font *font, int gid, fz_matrix trm, int aa)
{
    FT_Face face = ownFace(ctx, font);
    if (!face)
        return __real_fz_render_ft_glyph(ctx, font, gid, trm, aa);
    FT_GlyphSlot slot = renderGlyph(ctx, font, face, gid, trm, aa);
    if (!slot)
        return nullptr;
    return makeGlyph(ctx, slot->bitmap_left, slot->bitmap_top, &slot->bitmap, [] {});
}

fz_glyph *__wrap_fz_render_ft_stroked_glyph(fz_context *ctx, fz_font *font, int gid, fz_matrix trm, fz_matrix ctm,
                                            const fz_stroke_state *state, int aa)
{
    FT_Library library = nullptr;
    FT_Face face = ownFace(ctx, font, &library);
    if (!face || !library)
        return __real_fz_render_ft_stroked_glyph(ctx, font, gid, trm, ctm, state, aa);
    FT_Glyph glyph = strokeGlyph(ctx, font, library, face, gid, trm, ctm, state, aa);
    if (!glyph)
        return nullptr;
    auto *bitmap = reinterpret_cast<FT_BitmapGlyph>(glyph);
    return makeGlyph(ctx, bitmap->left, bitmap->top, &bitmap->bitmap, [glyph] { FT_Done_Glyph(glyph); });
}

fz_rect __wrap_fz_bound_glyph(fz_context *ctx, fz_font *font, int gid, fz_matrix trm)
{
    // Fonts without a table of bounds, Type 3 fonts and glyphs out of
    // range take no FreeType lock, or are MuPDF's own business.
    if (!font->ft_face || gid < 0 || gid >= font->glyph_count || !font->use_glyph_bbox)
        return __real_fz_bound_glyph(ctx, font, gid, trm);
    if (fz_rect *r = boundsEntry(font, gid)) {
        const fz_rect known = loadBounds(r);
        if (!fz_is_infinite_rect(known) && !fz_is_empty_rect(known))
            return fz_transform_rect(known, trm);
    }
    FT_Face face = ownFace(ctx, font);
    if (!face)
        return __real_fz_bound_glyph(ctx, font, gid, trm);
    fz_rect bounds = measureGlyph(ctx, font, face, gid);
    // Empty glyphs (spaces) keep a tiny box, so that they are not measured
    // on every use.
    if (fz_is_empty_rect(bounds))
        bounds = {0, 0, 0.0000001f, 0.0000001f};
    if (fz_rect *r = makeBoundsEntry(ctx, font, gid))
        storeBounds(r, bounds);
    return fz_transform_rect(bounds, trm);
}

} // extern "C"
