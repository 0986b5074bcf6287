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
std::map<int, std::set<uint32_t>> codesInUse(fz_context *ctx, FPDF_DOCUMENT document,
                                             const std::function<int(int num)> &codeBytes);

// A page's content was just written from its objects, which show the
// codes of used in its fonts (by object number) and draw nothing beside
// them: the next walk takes them as long as the page's content streams
// and resources stay as they are now. Null used (objects that draw more,
// such as forms): the next walk reads the page.
void notePageText(fz_context *ctx, FPDF_DOCUMENT document, pdf_obj *page,
                  const std::map<int, std::set<uint32_t>> *used);

// The stream num now holds its data compressed (after, before: before):
// what was found on the pages showing it stays valid.
void noteStreamCompressed(FPDF_DOCUMENT document, int num, fz_buffer *before, fz_buffer *after);

} // namespace fonts
} // namespace vy

#endif
