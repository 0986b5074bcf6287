// MuPDF's table of the 14 standard fonts, filled on first use of each font.
//
// fz_new_base14_font fills the table's slot of a font the first time it is
// asked for, without a lock of its own; threads working on different
// documents at once (the engine lock shared) may ask for the same font. The
// engine's link line routes every call of it (ours and MuPDF's own:
// appearance generation) here, where the fill runs under one mutex. A font
// is thus parsed only when something uses it: a process that never draws
// one of the 14 fonts keeps neither its FreeType face nor its data pages.
// Lock order: whatever engine or document lock the caller holds, this
// mutex, then MuPDF's own locks.
extern "C" {
#include <mupdf/fitz.h>
}

#include "core/guarded.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex &standardFontMutex()
{
    static std::mutex m;
    return m;
}

} // namespace

extern "C" {

fz_font *__real_fz_new_base14_font(fz_context *ctx, const char *name);

// MuPDF frames call this and expect MuPDF's errors from it: an error of the
// fill is thrown on once the mutex is released (nothing with a destructor
// is alive then).
fz_font *__wrap_fz_new_base14_font(fz_context *ctx, const char *name)
{
    fz_font *font = nullptr;
    int code = 0;
    char message[160] = "";
    {
        std::lock_guard<std::mutex> g(standardFontMutex());
        auto fill = [&] { font = __real_fz_new_base14_font(ctx, name); };
        vy::detail::BlockResult r;
        vy::detail::runProtected(ctx, fill, r);
        code = r.code;
        if (code)
            std::snprintf(message, sizeof message, "%s", r.message);
    }
    if (code)
        fz_throw(ctx, code, "%s", message);
    return font;
}

} // extern "C"
