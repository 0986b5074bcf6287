// Running MuPDF calls from C++ code. A MuPDF error is a longjmp, so every
// call that may throw runs inside guarded(): the callable must only call
// MuPDF and assign plain values (no C++ objects with destructors live in it),
// and the longjmp never crosses a C++ frame that owns anything. Values the
// callable assigns live in the caller's frame, not in guarded()'s own (a
// function that calls setjmp is never inlined), so they need no fz_var.
#ifndef VY_ENGINE_GUARDED_H
#define VY_ENGINE_GUARDED_H

#include <mupdf/fitz.h>

namespace vy {

// Runs f under fz_try; false when MuPDF threw.
template<typename F>
bool guarded(fz_context *ctx, F &&f)
{
    int ok = 1;
    fz_try(ctx)
    {
        f();
    }
    fz_catch(ctx)
    {
        ok = 0;
    }
    return ok != 0;
}

} // namespace vy

#endif
