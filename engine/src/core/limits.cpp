// Cancel tokens and the memory limits the application sets.
#include "core/limits.h"

#include "core/entry.h"
#include "core/page.h"

#include "vypdf_engine.h"

#include <atomic>

struct vypdf_cancel_t__
{
    // MuPDF reads cookie.abort while it works; VyPDF_Cancel writes it
    // atomically from another thread.
    fz_cookie cookie {};
};

namespace {

// Borrowed, not owned: each thread points at the token it installed, and several threads may share
// one token.
thread_local VYPDF_CANCEL t_cancel = nullptr;

// 256u << 20 is 268435456 bytes (256 MiB), the same default as in MemoryLimits.
std::atomic<std::uint64_t> g_storeBytes {256u << 20};
std::atomic<std::uint64_t> g_imagePixels {0};
std::atomic<std::uint64_t> g_contentBytes {0};

} // namespace

namespace vy {

fz_cookie *threadCookie()
{
    return t_cancel ? &t_cancel->cookie : nullptr;
}

bool cancelled()
{
    return t_cancel && aborted(&t_cancel->cookie);
}

bool aborted(const fz_cookie *cookie)
{
    return cookie && __atomic_load_n(&cookie->abort, __ATOMIC_RELAXED) != 0;
}

// The three loads are separate, so a call that overlaps VyPDF_SetMemoryLimits can return a mix of
// old and new values.
MemoryLimits memoryLimits()
{
    MemoryLimits l;
    l.storeBytes = g_storeBytes.load();
    l.imagePixels = g_imagePixels.load();
    l.contentBytes = g_contentBytes.load();
    return l;
}

} // namespace vy

extern "C" {

VYPDF_CANCEL VyPDF_CreateCancel(void)
{
    return vy::entry<vy::Needs::Nothing>(nullptr, []() -> VYPDF_CANCEL { return new vypdf_cancel_t__; });
}

void VyPDF_DestroyCancel(VYPDF_CANCEL cancel)
{
    vy::entry<vy::Needs::Nothing>([&] {
        // Clears only the calling thread's pointer; any other thread that installed this token
        // must uninstall it before this call, or its next cancelled() reads freed memory.
        if (t_cancel == cancel)
            t_cancel = nullptr;
        delete cancel;
    });
}

void VyPDF_Cancel(VYPDF_CANCEL cancel)
{
    vy::entry<vy::Needs::Nothing>([&] {
        // Relaxed order is enough because the flag publishes no other data. No function here sets
        // it back to 0, so a cancelled token stays cancelled.
        if (cancel)
            __atomic_store_n(&cancel->cookie.abort, 1, __ATOMIC_RELAXED);
    });
}

int VyPDF_IsCancelled(VYPDF_CANCEL cancel)
{
    return vy::entry<vy::Needs::Nothing>(
            0, [&] { return cancel && __atomic_load_n(&cancel->cookie.abort, __ATOMIC_RELAXED) ? 1 : 0; });
}

int VyPDF_GetCancelProgress(VYPDF_CANCEL cancel)
{
    return vy::entry<vy::Needs::Nothing>(
            0, [&] { return cancel ? __atomic_load_n(&cancel->cookie.progress, __ATOMIC_RELAXED) : 0; });
}

// Null uninstalls the current token. The caller keeps ownership and must keep the token alive
// while it is installed.
void VyPDF_SetThreadCancel(VYPDF_CANCEL cancel)
{
    vy::entry<vy::Needs::Nothing>([&] { t_cancel = cancel; });
}

void VyPDF_SetMemoryLimits(unsigned long long store_bytes, unsigned long long image_pixels,
                           unsigned long long content_bytes)
{
    vy::entry<vy::Needs::Nothing>([&] {
        g_storeBytes = store_bytes;
        g_imagePixels = image_pixels;
        g_contentBytes = content_bytes;
    });
}

int VyPDFPage_GetSkippedImages(FPDF_PAGE page, unsigned long long *largest)
{
    return vy::entry<vy::Needs::Lock>(0, [&](fz_context *) {
        if (!page)
            return 0;
        // With a null page the block has already returned 0, so *largest keeps whatever the caller
        // put there.
        if (largest)
            *largest = page->skippedImages.largest;
        return page->skippedImages.count;
    });
}

} // extern "C"
