// Library set-up, per-thread contexts, the engine lock and error codes.
#include "core/context.h"
#include "core/entry.h"
#include "core/limits.h"
#include "core/unsupported.h"

#include "vypdf_engine.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace {

// MuPDF's own locks (taken only inside MuPDF, after the engine lock).
std::mutex g_fzLocks[FZ_LOCK_MAX];

// How often this thread holds MuPDF's FreeType lock (allocations made by
// FreeType run under it).
thread_local int t_freetypeHeld = 0;

void lockFz(void *, int lock)
{
    g_fzLocks[lock].lock();
    if (lock == FZ_LOCK_FREETYPE)
        ++t_freetypeHeld;
}
void unlockFz(void *, int lock)
{
    if (lock == FZ_LOCK_FREETYPE)
        --t_freetypeHeld;
    g_fzLocks[lock].unlock();
}

fz_locks_context g_locksContext = {nullptr, lockFz, unlockFz};

// MuPDF's allocations. Once the calling thread's cancel token is cancelled
// they fail: MuPDF then unwinds from wherever it is, also from work that
// checks no cancel flag itself (loading Type 3 fonts whose glyphs draw
// each other in a cycle, decoding, repairing). Not inside FreeType: a
// failed allocation makes MuPDF scavenge its store, and dropping a font
// there takes the FreeType lock this thread already holds (a hang).
bool failForCancel()
{
    return t_freetypeHeld == 0 && vy::cancelled();
}

void *allocate(void *, size_t size)
{
    return failForCancel() ? nullptr : std::malloc(size);
}

void *reallocate(void *, void *old, size_t size)
{
    return failForCancel() ? nullptr : std::realloc(old, size);
}

void release(void *, void *p)
{
    std::free(p);
}

fz_alloc_context g_allocContext = {nullptr, allocate, reallocate, release};

// The engine lock. Recursive: entry points may take it while the caller
// already holds it.
std::recursive_mutex &engineMutex()
{
    static std::recursive_mutex m;
    return m;
}

// Guards the base context and the registry of per-thread clones.
std::mutex g_libMutex;
fz_context *g_base = nullptr;
std::atomic<unsigned> g_generation {1};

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
    ~ThreadSlot()
    {
        std::lock_guard<std::mutex> g(g_libMutex);
        if (ctx && generation == g_generation.load())
            fz_drop_context(ctx);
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
}

} // namespace

namespace vy {

fz_context *ctx()
{
    ThreadSlot &s = t_slot;
    const unsigned gen = g_generation.load();
    if (s.ctx && s.generation == gen)
        return s.ctx;
    std::lock_guard<std::mutex> g(g_libMutex);
    if (!g_base)
        return nullptr;
    s.ctx = fz_clone_context(g_base);
    s.generation = gen;
    if (s.ctx)
        slots().insert(&s);
    return s.ctx;
}

void setLastError(unsigned long code)
{
    t_lastError = code;
}

EngineLock::EngineLock()
{
    engineMutex().lock();
}
EngineLock::~EngineLock()
{
    engineMutex().unlock();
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
        for (ThreadSlot *s : slots()) {
            if (s->ctx)
                fz_drop_context(s->ctx);
            s->ctx = nullptr;
        }
        slots().clear();
        fz_drop_context(g_base);
        g_base = nullptr;
        ++g_generation;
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
    vy::entry<vy::Needs::Nothing>([] { engineMutex().lock(); });
}
void VyEngine_Unlock(void)
{
    vy::entry<vy::Needs::Nothing>([] { engineMutex().unlock(); });
}
int VyEngine_TryLock(void)
{
    return vy::entry<vy::Needs::Nothing>(0, [] { return engineMutex().try_lock() ? 1 : 0; });
}

const char *VyPDF_GetV8Flags(void)
{
    return vy::entry<vy::Needs::Nothing>("", [] { return "--no-expose-wasm --jitless"; });
}

} // extern "C"
