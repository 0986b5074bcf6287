// Library set-up, per-thread contexts, the engine lock and error codes.
#include "core/context.h"
#include "core/allocation_wraps.h"
#include "core/document.h"
#include "core/page.h"
#include "core/entry.h"
#include "core/glyph_faces.h"
#include "core/limits.h"
#include "core/unsupported.h"
#include "fonts/fallback_font.h"

#include "vypdf_engine.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace {

// MuPDF's own locks (taken only inside MuPDF, after the engine lock).
std::mutex g_fzLocks[FZ_LOCK_MAX];

// How often this thread holds MuPDF's FreeType lock (allocations made by
// FreeType run under it).
thread_local int t_freetypeHeld = 0;

// A thread's own context passes its glyph cache's lock as user (see
// vy::ctx()); the base context passes none.
std::mutex &fzLock(void *user, int lock)
{
    return user && lock == FZ_LOCK_GLYPHCACHE ? *static_cast<std::mutex *>(user) : g_fzLocks[lock];
}

// MuPDF's allocation lock: MuPDF holds it for a reference count or a
// store entry, a few instructions, taken by every thread all the time. A
// waiting thread reads the flag until it looks free and only then tries to
// take it (so that waiters do not pull the flag's cache line from each
// other), and gives up the processor after a while (the holder may have
// been preempted, or be evicting from the store).
class AllocationLock
{
public:
    void lock()
    {
        int spins = 0;
        while (m_locked.exchange(true, std::memory_order_acquire)) {
            while (m_locked.load(std::memory_order_relaxed)) {
                if (++spins < 1000) {
#if defined(__x86_64__) || defined(__i386__)
                    __builtin_ia32_pause();
#endif
                } else {
                    std::this_thread::yield();
                }
            }
        }
    }
    void unlock()
    {
        m_locked.store(false, std::memory_order_release);
    }

private:
    std::atomic<bool> m_locked {false};
};

AllocationLock g_allocationLock;

void lockFz(void *user, int lock)
{
    if (lock == FZ_LOCK_ALLOC) {
        g_allocationLock.lock();
        return;
    }
    fzLock(user, lock).lock();
    if (lock == FZ_LOCK_FREETYPE)
        ++t_freetypeHeld;
}
void unlockFz(void *user, int lock)
{
    if (lock == FZ_LOCK_ALLOC) {
        g_allocationLock.unlock();
        return;
    }
    if (lock == FZ_LOCK_FREETYPE)
        --t_freetypeHeld;
    fzLock(user, lock).unlock();
}

fz_locks_context g_locksContext = {nullptr, lockFz, unlockFz};

} // namespace

// MuPDF's glyph caches (a library function its public headers leave out).
extern "C" void fz_new_glyph_cache_context(fz_context *ctx);
extern "C" void fz_drop_glyph_cache_context(fz_context *ctx);

namespace {

// MuPDF's allocations. Once the calling thread's cancel token is cancelled
// they fail: MuPDF then unwinds from wherever it is, also from work that
// checks no cancel flag itself (loading Type 3 fonts whose glyphs draw
// each other in a cycle, decoding, repairing). Not inside FreeType: a
// failed allocation makes MuPDF scavenge its store, and dropping a font
// there takes the FreeType lock this thread already holds (a hang).
//
// One block of 1 GiB or more is refused: no page needs one (decoded images
// are held to the pixel budget, pages are drawn in bands), but crafted
// image data asks for them (a JBIG2 symbol dictionary claiming 2^31
// symbols wants a zeroed context of 2 GiB), and the decoder then fails as
// on any allocation failure; not inside FreeType either.
constexpr size_t MaxBlock = size_t(1) << 30;

bool refused(size_t size)
{
    return t_freetypeHeld == 0 && (size >= MaxBlock || vy::cancelled());
}

void *allocate(void *, size_t size)
{
    return refused(size) ? nullptr : std::malloc(size);
}

void *reallocate(void *, void *old, size_t size)
{
    return refused(size) ? nullptr : std::realloc(old, size);
}

void release(void *, void *p)
{
    std::free(p);
}

fz_alloc_context g_allocContext = {nullptr, allocate, reallocate, release};

// The engine lock (context.h): exclusive and recursive, or shared by the
// threads that hold document locks. An exclusive request keeps new shared
// holders out until it is served. Waiters are counted under the mutex, so
// a release wakes threads only when some wait: an uncontended call costs
// one lock and unlock of the mutex each way, a nested one nothing but the
// thread's count.
class EngineMutex
{
public:
    void lock()
    {
        vy::detail::ThreadState &t = vy::detail::t_thread;
        if (t.exclusive > 0) {
            ++t.exclusive;
            return;
        }
        std::unique_lock<std::mutex> g(m_mutex);
        if (m_exclusive || m_shared > 0) {
            ++m_waitingExclusive;
            m_free.wait(g, [this] { return !m_exclusive && m_shared == 0; });
            --m_waitingExclusive;
        }
        m_exclusive = true;
        t.exclusive = 1;
    }
    bool try_lock()
    {
        vy::detail::ThreadState &t = vy::detail::t_thread;
        if (t.exclusive > 0) {
            ++t.exclusive;
            return true;
        }
        std::lock_guard<std::mutex> g(m_mutex);
        if (m_exclusive || m_shared > 0)
            return false;
        m_exclusive = true;
        t.exclusive = 1;
        return true;
    }
    void unlock()
    {
        vy::detail::ThreadState &t = vy::detail::t_thread;
        if (t.exclusive <= 0 || --t.exclusive > 0)
            return;
        std::lock_guard<std::mutex> g(m_mutex);
        m_exclusive = false;
        if (m_waitingExclusive > 0 || m_waitingShared > 0)
            m_free.notify_all();
    }
    void lockShared()
    {
        std::unique_lock<std::mutex> g(m_mutex);
        if (m_exclusive || m_waitingExclusive > 0) {
            ++m_waitingShared;
            m_free.wait(g, [this] { return !m_exclusive && m_waitingExclusive == 0; });
            --m_waitingShared;
        }
        ++m_shared;
    }
    void unlockShared()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        if (--m_shared == 0 && m_waitingExclusive > 0)
            m_free.notify_all();
    }
    // This thread holds the lock exclusively.
    static bool heldExclusive() { return vy::detail::t_thread.exclusive > 0; }

private:
    std::mutex m_mutex;
    std::condition_variable m_free;
    bool m_exclusive = false;
    int m_shared = 0;
    int m_waitingExclusive = 0;
    int m_waitingShared = 0;
};

EngineMutex &engineMutex()
{
    static EngineMutex m;
    return m;
}

// This thread works on one document beside others.
bool inDocumentScope()
{
    const vy::detail::ThreadState &t = vy::detail::t_thread;
    return t.documentDepth > 0 && t.exclusive == 0;
}

// The shared-state lock (SharedStateLock).
std::recursive_mutex &sharedStateMutex()
{
    static std::recursive_mutex m;
    return m;
}

// Guards the base context and the registry of per-thread clones.
std::mutex g_libMutex;
fz_context *g_base = nullptr;

struct ThreadSlot;
std::set<ThreadSlot *> &slots()
{
    static std::set<ThreadSlot *> s;
    return s;
}

struct ThreadSlot
{
    fz_context *ctx = nullptr;
    unsigned generation = 0;
    // Guards the context's own glyph cache (it is used by this thread, and
    // dropped by the library's end on another).
    std::mutex glyphCacheLock;
    // The thread's own FreeType faces (glyph_faces.h), made on first use.
    vy::detail::GlyphFaces *glyphFaces = nullptr;
    // Drops the context and what goes with it.
    void dropContext()
    {
        vy::detail::dropGlyphFaces(ctx, glyphFaces);
        glyphFaces = nullptr;
        fz_drop_context(ctx);
        ctx = nullptr;
    }
    ~ThreadSlot()
    {
        vy::detail::t_thread.ctx = nullptr;
        std::lock_guard<std::mutex> g(g_libMutex);
        if (ctx && generation == vy::detail::g_generation.load())
            dropContext();
        ctx = nullptr;
        slots().erase(this);
    }
};

thread_local ThreadSlot t_slot;
thread_local unsigned long t_lastError = FPDF_ERR_SUCCESS;

void quietWarning(void *, const char *message)
{
    // MuPDF warns about every repaired oddity; only show them when asked.
    static const bool show = std::getenv("VY_ENGINE_WARNINGS") != nullptr;
    if (show)
        std::fprintf(stderr, "engine warning: %s\n", message);
}

void quietError(void *, const char *message)
{
    static const bool show = std::getenv("VY_ENGINE_WARNINGS") != nullptr;
    if (show)
        std::fprintf(stderr, "engine error: %s\n", message);
}

void initLibrary()
{
    std::lock_guard<std::mutex> g(g_libMutex);
    if (g_base)
        return;
    // Decoded images and fonts are cached per process, within the store
    // size the application set.
    const std::uint64_t store = vy::memoryLimits().storeBytes;
    g_base = fz_new_context(&g_allocContext, &g_locksContext, store > SIZE_MAX ? SIZE_MAX : size_t(store));
    if (!g_base)
        return;
    fz_set_warning_callback(g_base, quietWarning, nullptr);
    fz_set_error_callback(g_base, quietError, nullptr);
    vy::guarded(g_base, [] { fz_register_document_handlers(g_base); });
    vy::detail::learnGlyphKind(g_base);
    // The 14 standard fonts are parsed on first use, under a lock of their
    // own (standard_fonts.cpp).
}

// Gives a new clone of the base context a glyph cache of its own, guarded
// by lock: threads drawing text at once otherwise queue for the one shared
// cache, whose lock MuPDF holds while it renders a missing glyph. False
// when it cannot be made (the clone is then without a glyph cache).
bool ownGlyphCache(fz_context *clone, std::mutex *lock)
{
    // Leaves the shared cache under the shared lock, then takes its own.
    fz_drop_glyph_cache_context(clone);
    clone->glyph_cache = nullptr;
    clone->locks.user = lock;
    return vy::guarded(clone, [&] { fz_new_glyph_cache_context(clone); }) && clone->glyph_cache;
}

} // namespace

namespace vy {

namespace detail {

__thread ThreadState t_thread __attribute__((tls_model("initial-exec"))) = {};
std::atomic<unsigned> g_generation {1};

fz_context *newContext()
{
    vy::detail::ThreadState &t = t_thread;
    const unsigned gen = g_generation.load();
    ThreadSlot &s = t_slot;
    std::lock_guard<std::mutex> g(g_libMutex);
    if (!g_base)
        return nullptr;
    if (!s.ctx || s.generation != gen) {
        s.ctx = fz_clone_context(g_base);
        s.generation = gen;
        if (s.ctx && !ownGlyphCache(s.ctx, &s.glyphCacheLock)) {
            fz_drop_context(s.ctx);
            s.ctx = nullptr;
        }
        if (s.ctx)
            slots().insert(&s);
    }
    t.ctx = s.ctx;
    t.generation = gen;
    return s.ctx;
}

GlyphFaces *threadGlyphFaces(fz_context *ctx)
{
    if (!ctx || !threadGlyphFacesOn())
        return nullptr;
    ThreadSlot &s = t_slot;
    if (s.ctx != ctx || s.generation != g_generation.load())
        return nullptr;
    if (!s.glyphFaces)
        s.glyphFaces = newGlyphFaces();
    return s.glyphFaces;
}

void releaseThreadCaches()
{
    ThreadSlot &s = t_slot;
    std::lock_guard<std::mutex> g(g_libMutex);
    if (!s.ctx || s.generation != g_generation.load())
        return;
    vy::guarded(s.ctx, [&] { fz_purge_glyph_cache(s.ctx); });
    dropGlyphFaces(s.ctx, s.glyphFaces);
    s.glyphFaces = nullptr;
}

void threadCacheSizes(size_t &glyphBytes, int &faces)
{
    glyphBytes = 0;
    faces = 0;
    ThreadSlot &s = t_slot;
    std::lock_guard<std::mutex> g(g_libMutex);
    if (!s.ctx || s.generation != g_generation.load())
        return;
    if (s.glyphFaces)
        faces = glyphFaceCount(*s.glyphFaces);
    // MuPDF tells the cache's size only in its statistics:
    // "Glyph Cache Size: N".
    fz_context *ctx = s.ctx;
    fz_buffer *text = nullptr;
    fz_output *out = nullptr;
    vy::guarded(ctx, [&] {
        text = fz_new_buffer(ctx, 256);
        out = fz_new_output_with_buffer(ctx, text);
        fz_dump_glyph_cache_stats(ctx, out);
        fz_close_output(ctx, out);
        fz_terminate_buffer(ctx, text);
        const char *size = std::strstr(fz_string_from_buffer(ctx, text), "Size:");
        if (size)
            glyphBytes = size_t(std::strtoull(size + 5, nullptr, 10));
    });
    fz_drop_output(ctx, out);
    fz_drop_buffer(ctx, text);
}

} // namespace detail

void setLastError(unsigned long code)
{
    t_lastError = code;
}

void EngineLock::take()
{
    if (inDocumentScope()) {
        m_mode = Mode::SharedState;
        sharedStateMutex().lock();
    } else {
        m_mode = Mode::Engine;
        engineMutex().lock();
    }
}
void EngineLock::release()
{
    if (m_mode == Mode::SharedState)
        sharedStateMutex().unlock();
    else
        engineMutex().unlock();
}

DocumentLock::DocumentLock(FPDF_DOCUMENT doc)
{
    take(doc, nullptr);
}

DocumentLock::DocumentLock(FPDF_PAGE page)
{
    take(nullptr, page);
}

void DocumentLock::take(FPDF_DOCUMENT doc, FPDF_PAGE page)
{
    if (EngineMutex::heldExclusive()) {
        m_held = true;
        return;
    }
    vy::detail::ThreadState &t = vy::detail::t_thread;
    if (t.documentDepth == 0) {
        engineMutex().lockShared();
        m_engine = true;
    }
    if (page)
        doc = page->doc;
    if (!doc) {
        m_held = true;
        return;
    }
    if (t.documentDepth > 0 && t.document != doc) {
        if (m_engine)
            engineMutex().unlockShared();
        m_engine = false;
        return;
    }
    doc->lock.lock();
    m_doc = doc;
    t.document = doc;
    ++t.documentDepth;
    m_held = m_locked = true;
    // A document with a form environment may run its scripts and the
    // form callbacks, which reach engine-wide state, from anywhere.
    if (m_engine && doc->formHandles > 0) {
        sharedStateMutex().lock();
        m_sharedState = true;
    }
}

DocumentLock::~DocumentLock()
{
    if (m_sharedState)
        sharedStateMutex().unlock();
    if (m_locked) {
        m_doc->lock.unlock();
        vy::detail::ThreadState &t = vy::detail::t_thread;
        if (--t.documentDepth == 0)
            t.document = nullptr;
    }
    if (m_engine)
        engineMutex().unlockShared();
}

bool inDocumentWork()
{
    return inDocumentScope();
}

SharedStateLock::SharedStateLock() : m_locked(inDocumentScope())
{
    if (m_locked)
        sharedStateMutex().lock();
}
SharedStateLock::~SharedStateLock()
{
    if (m_locked)
        sharedStateMutex().unlock();
}

} // namespace vy

extern "C" {

void FPDF_InitLibrary(void)
{
    vy::entry<vy::Needs::Nothing>([] { initLibrary(); });
}

void FPDF_InitLibraryWithConfig(const FPDF_LIBRARY_CONFIG *config)
{
    // Font paths, isolate and platform have no meaning here: fonts come
    // from the renderer's own set, and there is no V8.
    (void)config;
    vy::entry<vy::Needs::Nothing>([] { initLibrary(); });
}

void FPDF_DestroyLibrary(void)
{
    vy::entry<vy::Needs::Nothing>([] {
        std::lock_guard<std::mutex> g(g_libMutex);
        if (!g_base)
            return;
        vy::fonts::dropFallbackFace(g_base);
        for (ThreadSlot *s : slots()) {
            if (s->ctx)
                s->dropContext();
            s->ctx = nullptr;
        }
        slots().clear();
        fz_drop_context(g_base);
        g_base = nullptr;
        ++vy::detail::g_generation;
        vy::resetUnsupportedHandler();
    });
}

void *FPDF_GetArrayBufferAllocatorSharedInstance(void)
{
    return vy::entry<vy::Needs::Nothing>(nullptr, []() -> void * { return nullptr; });
}

unsigned long FPDF_GetLastError(void)
{
    return vy::entry<vy::Needs::Nothing>(FPDF_ERR_UNKNOWN, [] { return t_lastError; });
}

void VyEngine_Lock(void)
{
    vy::entry<vy::Needs::Nothing>([] {
        if (inDocumentScope())
            sharedStateMutex().lock();
        else
            engineMutex().lock();
    });
}
void VyEngine_Unlock(void)
{
    vy::entry<vy::Needs::Nothing>([] {
        if (inDocumentScope())
            sharedStateMutex().unlock();
        else
            engineMutex().unlock();
    });
}
int VyEngine_TryLock(void)
{
    return vy::entry<vy::Needs::Nothing>(
            0, [] { return (inDocumentScope() ? sharedStateMutex().try_lock() : engineMutex().try_lock()) ? 1 : 0; });
}

void VyEngine_ReleaseThreadCaches(void)
{
    vy::entry<vy::Needs::Nothing>([] { vy::detail::releaseThreadCaches(); });
}

const char *VyPDF_GetV8Flags(void)
{
    return vy::entry<vy::Needs::Nothing>("", [] { return "--no-expose-wasm --jitless"; });
}

} // extern "C"
