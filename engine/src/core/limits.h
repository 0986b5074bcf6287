// Bounds on long engine work: cancel tokens checked by renders and by
// reading page objects, and the memory limits the application sets (the
// store size, the pixel budget for decoded images, the bound on a content
// stream read into objects).
#ifndef VY_ENGINE_LIMITS_H
#define VY_ENGINE_LIMITS_H

extern "C" {
#include <mupdf/fitz.h>
}

#include <cstdint>

namespace vy {

// The MuPDF cookie of the token installed for this thread (its abort flag
// is the token's), or null without one.
fz_cookie *threadCookie();
// True when this thread's token was cancelled.
bool cancelled();
// True when the cookie's abort flag is set (read atomically: a cancel
// comes from another thread while the work runs). False for null.
bool aborted(const fz_cookie *cookie);

struct MemoryLimits
{
    std::uint64_t storeBytes = 256u << 20;
    std::uint64_t imagePixels = 0;
    std::uint64_t contentBytes = 0;
};
// The limits in force (read by any thread).
MemoryLimits memoryLimits();

// What a render skipped for the pixel budget.
struct SkippedImages
{
    int count = 0;
    std::uint64_t largest = 0;
};

// The device a render draws through onto target: it passes everything on,
// except that it ends the render (FZ_ERROR_ABORT) at the next drawing
// operation once this thread's cancel token is cancelled, and leaves out
// images above the pixel budget (0: none), counting them in skipped (a
// clip by such an image mask clips everything). Throws MuPDF errors.
fz_device *newRenderGuardDevice(fz_context *ctx, fz_device *target, std::uint64_t budget, SkippedImages *skipped);

} // namespace vy

#endif
