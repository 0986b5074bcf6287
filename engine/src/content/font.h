// A font as text objects use it: the font dictionary with MuPDF's font
// description (encoding, widths, descriptor values), and what the text
// page and the text functions ask of it: Unicode for a code and back,
// glyph boxes, ascent and descent, weight.
#ifndef VY_CONTENT_FONT_H
#define VY_CONTENT_FONT_H

#include "core/scoped.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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
    // From the font descriptor.
    std::string family; // FontFamily, empty when absent
    int weightEntry = 0; // FontWeight, 0 when absent
    int leading = 0; // Leading, 0 when absent
    int flags = 32; // Flags (nonsymbolic when absent); italic added for a negative ItalicAngle
    int italicAngle = 0;
    int stemV = 0;
    bool hasDescriptor = false;
    bool embedded = false; // FontFile, FontFile2 or FontFile3 present

    static constexpr uint32_t kNoCode = 0xFFFFFFFFu;
    static constexpr int kItalicFlag = 64;

    bool simpleType1OrTrueType() const { return subtype == "Type1" || subtype == "TrueType" || subtype == "MMType1"; }
    bool isComposite() const { return subtype == "Type0"; }
    bool isType3() const { return subtype == "Type3"; }
    bool isVertical() const;

    // Width of a code in thousandths of text space (the vertical advance
    // for vertical writing).
    float width(uint32_t code) const;
    // The CID a code stands for (the code itself for simple fonts).
    int cidOf(uint32_t code) const;
    // The vertical origin displacement (x, y) of a code in thousandths of
    // text space; zeros for horizontal writing.
    void verticalOrigin(uint32_t code, float *vx, float *vy) const;
    // Number of bytes the code takes in a content string.
    int codeLength(uint32_t code) const;

    // The Unicode code points of a code (none: empty). Surrogate pairs of
    // the ToUnicode map are combined.
    std::u32string unicodeOf(uint32_t code) const;
    // The code that shows a Unicode code point, or kNoCode.
    uint32_t codeOf(uint32_t unicode) const;
    // codeOf(' '), asked once.
    uint32_t spaceCode() const;

    // The glyph's box of a code in thousandths of text space relative to
    // its origin (empty for glyphs without ink).
    fz_rect glyphBox(uint32_t code) const;
    // Ascent and descent in thousandths of text space, as the loose
    // character boxes use them.
    int typeAscent() const;
    int typeDescent() const;

    // The weight: FontWeight when it lies in 1..1000, else from StemV.
    int weight() const;

private:
    void buildReverseMap() const;
    void computeMetrics() const;
    fz_rect type3GlyphBox(uint32_t code) const;
    fz_rect programGlyphBox(uint32_t code) const;
    std::u32string lookUpUnicode(uint32_t code) const;
    // The glyph name of a code of a simple font: its Differences entry, else
    // the name the font program gives the glyph. False when there is none.
    bool glyphName(uint32_t code, char *buf, int size) const;
    // The character the embedded program's own name of the code's glyph
    // gives (a Type 1 or CFF program's built-in encoding, a TrueType
    // program's post table), for a simple font whose encoding names no
    // glyphs of its own (no Differences); 0 for none.
    char32_t programGlyphUnicode(uint32_t code) const;

    mutable bool m_reverseBuilt = false;
    mutable std::unordered_map<uint32_t, uint32_t> m_codeOfUnicode;
    mutable bool m_metricsDone = false;
    mutable int m_ascent = 0, m_descent = 0;
    mutable std::unordered_map<uint32_t, fz_rect> m_glyphBoxes;
    mutable std::unordered_map<uint32_t, std::u32string> m_unicode;
    mutable std::vector<char32_t> m_simpleUnicode; // simple fonts: the one code point of each code, or 0
    mutable std::vector<float> m_simpleWidths; // simple fonts: the widths of the 256 codes
    mutable bool m_spaceKnown = false;
    mutable uint32_t m_spaceCode = kNoCode;
};

// A font of a document read from its dictionary (no cache); a font MuPDF
// cannot load gets its stand-in font. Null only for a null reference.
std::shared_ptr<Font> makeFont(fz_context *ctx, pdf_document *doc, pdf_obj *resources, pdf_obj *fontRef);

// Loads a font dictionary into the holder's font cache.
std::shared_ptr<Font> loadFont(fz_context *ctx, Holder *holder, pdf_obj *fontDict);
// The font text is drawn in when "Tf" names no font the resources hold (a
// missing, null or unreadable entry, or no name): the renderer's stand-in,
// under a font dictionary that draws exactly like it, so that writing the
// text back changes nothing. Null only when MuPDF fails.
std::shared_ptr<Font> standInFont(fz_context *ctx, Holder *holder);

} // namespace content
} // namespace vy

#endif
