// Text objects: new text objects in a standard or loaded font, their text
// as segments of codes with kerning, and removing and shifting codes.
#include "content/api_support.h"

#include "content/font.h"
#include "content/text_object.h"
#include "core/guarded.h"
#include "fonts/font_handle.h"

#include "vypdf_text.h"

namespace {

// Makes a text object that has a font and size but no text yet. The caller gets it as a released
// pointer, so nothing here frees it later.
FPDF_PAGEOBJECT newTextObject(std::shared_ptr<vy::content::Font> font, float size)
{
    using namespace vy::content;
    if (!font)
        return nullptr;
    auto t = std::make_unique<TextObject>();
    TextState &ts = t->mutableText();
    ts.font = std::move(font);
    ts.size = size;
    return handleOf(t.release());
}

// UTF-16 code units to code points (surrogate pairs combined).
std::vector<uint32_t> codePoints(FPDF_WIDESTRING s)
{
    std::vector<uint32_t> out;
    // A null string gives an empty list, just as an empty one does.
    for (; s && *s; ++s) {
        uint32_t c = *s;
        // Reading s[1] stays inside the string, as *s is not the terminator; a high surrogate at
        // the very end sees the NUL and fails the test. A surrogate without its partner is passed
        // on as it stands.
        if (c >= 0xD800 && c <= 0xDBFF && s[1] >= 0xDC00 && s[1] <= 0xDFFF) {
            // For D83D DE00: 0x3D << 10 is 0xF400, plus 0x200 is 0xF600, plus 0x10000 is U+1F600.
            // The extra step of s then skips the second unit.
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(s[1]) - 0xDC00);
            ++s;
        }
        out.push_back(c);
    }
    return out;
}

} // namespace

using namespace vy::content;

extern "C" {

FPDF_PAGEOBJECT FPDFPageObj_NewTextObj(FPDF_DOCUMENT document, FPDF_BYTESTRING font, float font_size)
{
    return vy::entry(nullptr, [&](fz_context *ctx) {
        return newTextObject(vy::fonts::addStandardFont(ctx, document, font), font_size);
    });
}

FPDF_PAGEOBJECT FPDFPageObj_CreateTextObj(FPDF_DOCUMENT document, FPDF_FONT font, float font_size)
{
    return vy::entry(nullptr, [&](fz_context *) -> FPDF_PAGEOBJECT {
        if (!document || !font)
            return nullptr;
        return newTextObject(font->font, font_size);
    });
}

FPDF_TEXT_RENDERMODE FPDFTextObj_GetTextRenderMode(FPDF_PAGEOBJECT text)
{
    return withObject<TextObject>(text, FPDF_TEXTRENDERMODE_UNKNOWN, [](fz_context *, TextObject &t) {
        // A text object without a text state reports mode 0, which is fill; the unknown value is
        // kept for handles that are not text objects.
        return FPDF_TEXT_RENDERMODE(t.text ? t.text->renderMode : 0);
    });
}

FPDF_BOOL FPDFTextObj_SetTextRenderMode(FPDF_PAGEOBJECT text, FPDF_TEXT_RENDERMODE render_mode)
{
    return withObject<TextObject>(text, FPDF_BOOL(0), [&](fz_context *, TextObject &t) -> FPDF_BOOL {
        // The lower bound also turns away FPDF_TEXTRENDERMODE_UNKNOWN, which lies below fill.
        if (render_mode < FPDF_TEXTRENDERMODE_FILL || render_mode > FPDF_TEXTRENDERMODE_LAST)
            return 0;
        t.mutableText().renderMode = int(render_mode);
        return 1;
    });
}

int VyPDFTextObj_SetSegments(FPDF_PAGEOBJECT text_object, int count, const FPDF_WIDESTRING *segments,
                             const float *kerning)
{
    return withObject<TextObject>(text_object, 0, [&](fz_context *, TextObject &t) -> int {
        if (count < 0 || (count > 0 && !segments))
            return 0;
        const Font *font = t.text->font.get();
        // Codes are gathered here first, and the object is changed only after every character of
        // every segment has one.
        std::vector<std::vector<uint32_t>> codes;
        codes.resize(size_t(count));
        for (int s = 0; s < count; ++s) {
            for (uint32_t u : codePoints(segments[s])) {
                // Without a font no character has a code, so only segments that are all empty get
                // through.
                const uint32_t code = font ? font->codeOf(u) : Font::kNoCode;
                if (code == Font::kNoCode)
                    return 0; // a character the font cannot show: nothing changes
                codes[size_t(s)].push_back(code);
            }
        }
        // One kerning value stands between each two neighbours: 3 segments take 2 values, and the
        // caller's array must hold count - 1 floats. The test on count keeps the unsigned
        // subtraction from wrapping at 0. Without an array the values stay 0.
        std::vector<float> kerns(count > 1 ? size_t(count) - 1 : 0, 0.f);
        if (kerning && count >= 2)
            kerns.assign(kerning, kerning + count - 1);
        t.setSegments(codes, kerns);
        return 1;
    });
}

int VyPDFTextObj_CountChars(FPDF_PAGEOBJECT text_object)
{
    return withObject<TextObject>(text_object, 0, [](fz_context *, TextObject &t) { return int(t.codes.size()); });
}

int VyPDFTextObj_RemoveChars(FPDF_PAGEOBJECT text_object, int *first, int *last, int extend_left, int extend_right,
                             int count_only)
{
    return withObject<TextObject>(text_object, 0, [&](fz_context *, TextObject &t) {
        if (!first || !last)
            return 0;
        // The pointers are passed on as they are, so removeChars works on the caller's own
        // variables. The int switches count as set for any nonzero value.
        return t.removeChars(first, last, extend_left != 0, extend_right != 0, count_only != 0);
    });
}

int VyPDFTextObj_ShiftToChar(FPDF_PAGEOBJECT text_object, int index)
{
    return withObject<TextObject>(text_object, 0, [&](fz_context *, TextObject &t) {
        t.shiftToChar(index);
        // The 1 says that the handle was a text object, not that the index was in range.
        return 1;
    });
}

} // extern "C"
