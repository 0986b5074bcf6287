// Which character codes a document shows in given fonts: a walk over the
// content the document draws (pages, the form XObjects they draw, tiling
// patterns, soft-mask groups, Type 3 glyph procedures, annotation
// appearances) that follows the font of the graphics state through "Tf",
// "q"/"Q" and form XObjects, and reads the strings of the text-showing
// operators.
#ifndef VY_ENGINE_FONT_USE_H
#define VY_ENGINE_FONT_USE_H

#include "core/document.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>

namespace vy {
namespace fonts {

// The codes shown in each tracked font, by the object number of its
// dictionary. codeBytes tells for an object number whether the font is
// tracked: 0 not, else the bytes of one code (1 or 2). Never throws;
// content MuPDF cannot read adds nothing.
std::map<int, std::set<uint32_t>> codesInUse(fz_context *ctx, pdf_document *doc,
                                             const std::function<int(int num)> &codeBytes);

} // namespace fonts
} // namespace vy

#endif
