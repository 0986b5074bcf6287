// MuPDF's allocations and its glyphs' reference counts without MuPDF's
// process-wide allocation lock.
//
// MuPDF takes one lock around every call of the allocator (so that a
// failed allocation can evict from its store and try again) and around
// every reference count of a stored object. With threads drawing at once
// that lock is where they queue: every glyph drawn is kept and dropped,
// every path, object and pixmap allocated and freed. The engine's link
// line routes MuPDF's calls across its object files here:
// - An allocation calls the context's allocator (context.cpp: malloc,
//   failing once the thread's work is cancelled) without the lock, which
//   guards no state of the allocator; only when it fails does MuPDF's own
//   function run (under the lock: evicting from the store, trying again,
//   throwing its error).
// - Glyphs belong to the glyph cache of one thread's context and are never
//   in the store: their counts change atomically without the lock. Every
//   other object goes to MuPDF's functions.
extern "C" {
#include <mupdf/fitz.h>
}

#include "core/allocation_wraps.h"
#include "core/guarded.h"

#include <atomic>
#include <cstdint>
#include <cstring>

extern "C" {
void *__real_fz_malloc(fz_context *ctx, size_t size);
void *__real_fz_malloc_no_throw(fz_context *ctx, size_t size);
void *__real_fz_calloc(fz_context *ctx, size_t count, size_t size);
void *__real_fz_calloc_no_throw(fz_context *ctx, size_t count, size_t size);
void *__real_fz_realloc(fz_context *ctx, void *p, size_t size);
void *__real_fz_realloc_no_throw(fz_context *ctx, void *p, size_t size);
void __real_fz_free(fz_context *ctx, void *p);
void *__real_fz_keep_storable(fz_context *ctx, const fz_storable *s);
void __real_fz_drop_storable(fz_context *ctx, const fz_storable *s);

// MuPDF's glyph maker (its public headers leave it out).
fz_glyph *fz_new_glyph_from_8bpp_data(fz_context *ctx, int x, int y, int w, int h, unsigned char *sp, int span);
}

namespace {

// The function that frees a glyph: what tells a glyph from other stored
// objects (learnGlyphKind).
std::atomic<fz_store_drop_fn *> g_glyphDrop {nullptr};

bool isGlyph(const fz_storable *s)
{
    fz_store_drop_fn *glyphDrop = g_glyphDrop.load(std::memory_order_relaxed);
    return s && glyphDrop && s->drop == glyphDrop;
}

} // namespace

namespace vy {
namespace detail {

void learnGlyphKind(fz_context *ctx)
{
    if (g_glyphDrop.load())
        return;
    unsigned char pixel = 0xFF;
    fz_glyph *glyph = nullptr;
    guarded(ctx, [&] { glyph = fz_new_glyph_from_8bpp_data(ctx, 0, 0, 1, 1, &pixel, 1); });
    if (!glyph)
        return;
    auto *storable = reinterpret_cast<fz_storable *>(glyph);
    g_glyphDrop.store(storable->drop);
    __real_fz_drop_storable(ctx, storable);
}

} // namespace detail
} // namespace vy

namespace {

// size bytes from the context's allocator without the lock; MuPDF's real
// function when that fails (or for size 0, which it answers).
void *allocateOr(fz_context *ctx, size_t size, void *(*real)(fz_context *, size_t))
{
    void *p = size ? ctx->alloc.malloc(ctx->alloc.user, size) : nullptr;
    return p ? p : real(ctx, size);
}

void *allocateZeroedOr(fz_context *ctx, size_t count, size_t size, void *(*real)(fz_context *, size_t, size_t))
{
    if (count == 0 || size == 0 || count > SIZE_MAX / size)
        return real(ctx, count, size);
    void *p = ctx->alloc.malloc(ctx->alloc.user, count * size);
    return p ? std::memset(p, 0, count * size) : real(ctx, count, size);
}

void *reallocateOr(fz_context *ctx, void *p, size_t size, void *(*real)(fz_context *, void *, size_t))
{
    void *np = size ? ctx->alloc.realloc(ctx->alloc.user, p, size) : nullptr;
    return np ? np : real(ctx, p, size);
}

} // namespace

extern "C" {

void *__wrap_fz_malloc(fz_context *ctx, size_t size)
{
    return allocateOr(ctx, size, __real_fz_malloc);
}

void *__wrap_fz_malloc_no_throw(fz_context *ctx, size_t size)
{
    return allocateOr(ctx, size, __real_fz_malloc_no_throw);
}

void *__wrap_fz_calloc(fz_context *ctx, size_t count, size_t size)
{
    return allocateZeroedOr(ctx, count, size, __real_fz_calloc);
}

void *__wrap_fz_calloc_no_throw(fz_context *ctx, size_t count, size_t size)
{
    return allocateZeroedOr(ctx, count, size, __real_fz_calloc_no_throw);
}

void *__wrap_fz_realloc(fz_context *ctx, void *p, size_t size)
{
    return reallocateOr(ctx, p, size, __real_fz_realloc);
}

void *__wrap_fz_realloc_no_throw(fz_context *ctx, void *p, size_t size)
{
    return reallocateOr(ctx, p, size, __real_fz_realloc_no_throw);
}

void __wrap_fz_free(fz_context *ctx, void *p)
{
    if (p)
        ctx->alloc.free(ctx->alloc.user, p);
}

void *__wrap_fz_keep_storable(fz_context *ctx, const fz_storable *sc)
{
    auto *s = const_cast<fz_storable *>(sc);
    if (!isGlyph(s))
        return __real_fz_keep_storable(ctx, sc);
    // A count of 0 or less marks an object that is never freed.
    int refs = __atomic_load_n(&s->refs, __ATOMIC_RELAXED);
    while (refs > 0
           && !__atomic_compare_exchange_n(&s->refs, &refs, refs + 1, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) { }
    return s;
}

void __wrap_fz_drop_storable(fz_context *ctx, const fz_storable *sc)
{
    auto *s = const_cast<fz_storable *>(sc);
    if (!isGlyph(s)) {
        __real_fz_drop_storable(ctx, sc);
        return;
    }
    int refs = __atomic_load_n(&s->refs, __ATOMIC_RELAXED);
    while (refs > 0
           && !__atomic_compare_exchange_n(&s->refs, &refs, refs - 1, true, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED)) { }
    if (refs == 1)
        s->drop(ctx, s);
}

} // extern "C"
