// A thread's own FreeType library and faces (glyph_faces.h).
#include "core/glyph_faces.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <atomic>
#include <cstdlib>
#include <new>

namespace vy {
namespace detail {

namespace {

std::atomic<bool> g_threadFaces {true};

// FreeType's memory: plain malloc. MuPDF's library allocates through
// MuPDF's allocator under its allocation lock; this library is only ever
// used by one thread.
void *ftAlloc(FT_Memory, long size)
{
    return std::malloc(size_t(size));
}
void ftFree(FT_Memory, void *block)
{
    std::free(block);
}
void *ftRealloc(FT_Memory, long, long newSize, void *block)
{
    return std::realloc(block, size_t(newSize));
}

} // namespace

class GlyphFaces
{
public:
    // Faces kept per thread: a page seldom uses more fonts, and each face
    // holds its font's parsed tables.
    static constexpr int Capacity = 32;

    struct Entry
    {
        fz_buffer *buffer = nullptr;
        FT_Long index = 0;
        FT_Face face = nullptr;
        unsigned long used = 0;
    };

    FT_MemoryRec_ memory {nullptr, ftAlloc, ftFree, ftRealloc};
    FT_Library library = nullptr;
    bool libraryFailed = false;
    Entry entries[Capacity];
    unsigned long clock = 0;
};

GlyphFaces *newGlyphFaces()
{
    return new (std::nothrow) GlyphFaces;
}

void dropGlyphFaces(fz_context *ctx, GlyphFaces *faces)
{
    if (!faces)
        return;
    for (GlyphFaces::Entry &e : faces->entries) {
        if (e.face)
            FT_Done_Face(e.face);
        fz_drop_buffer(ctx, e.buffer);
    }
    if (faces->library)
        FT_Done_Library(faces->library);
    delete faces;
}

FT_Library glyphLibrary(GlyphFaces &faces)
{
    if (!faces.library && !faces.libraryFailed) {
        // Made as MuPDF makes its own (the default modules, no properties
        // from the environment), so that glyphs come out the same.
        if (FT_New_Library(&faces.memory, &faces.library) == 0)
            FT_Add_Default_Modules(faces.library);
        else
            faces.library = nullptr;
        faces.libraryFailed = !faces.library;
    }
    return faces.library;
}

FT_Face glyphFace(fz_context *ctx, GlyphFaces &faces, fz_font *font)
{
    const FT_Face shared = static_cast<FT_Face>(font->ft_face);
    fz_buffer *buffer = font->buffer;
    if (!shared || !buffer || !buffer->data || !buffer->len)
        return nullptr;
    const FT_Long index = shared->face_index;
    GlyphFaces::Entry *oldest = &faces.entries[0];
    for (GlyphFaces::Entry &e : faces.entries) {
        if (e.buffer == buffer && e.index == index) {
            e.used = ++faces.clock;
            return e.face;
        }
        if (e.used < oldest->used)
            oldest = &e;
    }
    FT_Library library = glyphLibrary(faces);
    if (!library)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, buffer->data, FT_Long(buffer->len), index, &face) != 0)
        return nullptr;
    if (oldest->face)
        FT_Done_Face(oldest->face);
    fz_drop_buffer(ctx, oldest->buffer);
    oldest->buffer = fz_keep_buffer(ctx, buffer);
    oldest->index = index;
    oldest->face = face;
    oldest->used = ++faces.clock;
    return face;
}

int glyphFaceCount(const GlyphFaces &faces)
{
    int count = 0;
    for (const GlyphFaces::Entry &e : faces.entries)
        count += e.face ? 1 : 0;
    return count;
}

void setThreadGlyphFaces(bool on)
{
    g_threadFaces.store(on);
}

bool threadGlyphFacesOn()
{
    return g_threadFaces.load(std::memory_order_relaxed);
}

} // namespace detail
} // namespace vy
