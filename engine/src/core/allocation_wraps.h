// MuPDF's allocations and its glyphs' reference counts without MuPDF's
// allocation lock (allocation_wraps.cpp).
#ifndef VY_ENGINE_ALLOCATION_WRAPS_H
#define VY_ENGINE_ALLOCATION_WRAPS_H

extern "C" {
#include <mupdf/fitz.h>
}

namespace vy {
namespace detail {

// Learns how MuPDF's glyphs are told from other stored objects (once, at
// library set-up): until then every count takes MuPDF's lock.
void learnGlyphKind(fz_context *ctx);

} // namespace detail
} // namespace vy

#endif
