// Running MuPDF calls from C++ code. A MuPDF error is a longjmp, so every
// call that may throw runs inside guarded(): the callable must only call
// MuPDF and assign plain values (no C++ objects with destructors live in it),
// and the longjmp never crosses a C++ frame that owns anything.
#ifndef VY_CONTENT_GUARD_H
#define VY_CONTENT_GUARD_H

#include <mupdf/fitz.h>

namespace vy {
namespace content {

template<typename F>
bool guarded(fz_context* ctx, F&& f)
{
    int ok = 1;
    fz_try(ctx) { f(); }
    fz_catch(ctx) { ok = 0; }
    return ok != 0;
}

} // namespace content
} // namespace vy

#endif
