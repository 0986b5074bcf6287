// A font as text objects use it: the font dictionary with MuPDF's font
// description (encoding, widths, descriptor values).
#ifndef VY_CONTENT_FONT_H
#define VY_CONTENT_FONT_H

#include "core/scoped.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vy {
namespace content {

class Holder;

struct Font
{
    FontDescRef desc;
    ObjRef dict; // as the resources name it (a reference, or a direct dictionary)
    ObjRef resolved; // keeps the cache key alive
    std::string baseFont;
    std::string subtype; // Type1, TrueType, Type0, Type3, MMType1 ...
    std::string fontId; // VYPDF_FontID bytes, empty when absent
    bool simpleType1OrTrueType() const { return subtype == "Type1" || subtype == "TrueType" || subtype == "MMType1"; }
    // Width of a code in thousandths of text space; the byte length of the
    // code is needed to re-encode it.
    float width(uint32_t cid) const;
};

// Loads a font dictionary into the holder's font cache (a font MuPDF
// cannot load gets its stand-in font).
std::shared_ptr<Font> loadFont(fz_context *ctx, Holder *holder, pdf_obj *fontDict);
// The font text is drawn in when "Tf" names no font the resources hold (a
// missing, null or unreadable entry, or no name): the renderer's stand-in,
// under a font dictionary that draws exactly like it, so that writing the
// text back changes nothing. Null only when MuPDF fails.
std::shared_ptr<Font> standInFont(fz_context *ctx, Holder *holder);

} // namespace content
} // namespace vy

#endif
