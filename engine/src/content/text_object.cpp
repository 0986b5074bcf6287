/*
 * Lays out, edits and measures a run of character codes. The codes, their byte lengths and their
 * kerning amounts are parallel arrays, where a kInvalid code only moves the pen. Edits of the
 * codes here end in layout(), which brings charPos and advance up to date; origins and bounds are
 * then derived from those and carried out of text space by the matrix.
 */
#include "content/text_object.h"

#include "content/font.h"

#include <algorithm>

namespace vy {
namespace content {

// The positions are copied too, so the copy needs no layout() of its own. The text state is shared
// between both objects.
std::unique_ptr<TextObject> TextObject::clone() const
{
    auto t = std::make_unique<TextObject>();
    t->copyStateFrom(*this);
    t->text = text;
    t->matrix = matrix;
    t->ctm = ctm;
    t->codes = codes;
    t->codeLen = codeLen;
    t->kerning = kerning;
    t->charPos = charPos;
    t->advance = advance;
    return t;
}

void TextObject::layout()
{
    charPos.assign(codes.size(), 0);
    float x = 0;
    // A text state must be set; a missing font is allowed and gives every code width 0.
    const TextState &ts = *text;
    for (size_t i = 0; i < codes.size(); ++i) {
        charPos[i] = x;
        if (codes[i] == kInvalid) {
            // TJ amounts are thousandths of the font size and count against the writing direction:
            // -120 at size 10 moves the pen 1.2 forward.
            x -= kerning[i] / 1000 * ts.size;
            continue;
        }
        // Horizontal advance, or for vertical writing the (negative)
        // vertical displacement: either way along the writing direction.
        float w = ts.font ? ts.font->width(codes[i]) : 0;
        // Width 500 at size 12 with character spacing 0.5 advances by 6.5.
        x += w / 1000 * ts.size + ts.charSpace;
        // Word spacing belongs to the single-byte code 32 only, as PDF defines it; a multi-byte
        // code of value 32 gets none. A code without a recorded length counts as one byte.
        if (codes[i] == 32 && (i >= codeLen.size() || codeLen[i] == 1))
            x += ts.wordSpace;
    }
    advance = x;
}

void TextObject::transform(const fz_matrix &m)
{
    ctm = fz_concat(ctm, m);
    PageObject::transform(m);
}

// Modes 1 and 2 stroke, and fill and stroke; 5 and 6 are the same with clipping added.
bool TextObject::strokes() const
{
    const int mode = text ? text->renderMode : 0;
    return mode == 1 || mode == 2 || mode == 5 || mode == 6;
}

bool TextObject::vertical() const
{
    return text && text->font && text->font->isVertical();
}

fz_point TextObject::textOrigin(size_t index) const
{
    const float p = index < charPos.size() ? charPos[index] : 0;
    return vertical() ? fz_make_point(0, p) : fz_make_point(p, 0);
}

void TextObject::setSegments(const std::vector<std::vector<uint32_t>> &segments, const std::vector<float> &kerns)
{
    codes.clear();
    codeLen.clear();
    kerning.clear();
    const Font *font = text ? text->font.get() : nullptr;
    for (size_t s = 0; s < segments.size(); ++s) {
        if (s > 0) {
            codes.push_back(kInvalid);
            codeLen.push_back(0);
            // The entry before segment s takes kerns[s - 1]; missing amounts become 0, so the list
            // may be short.
            kerning.push_back(s - 1 < kerns.size() ? kerns[s - 1] : 0.f);
        }
        for (uint32_t c : segments[s]) {
            codes.push_back(c);
            codeLen.push_back(uint8_t(font ? font->codeLength(c) : 1));
            kerning.push_back(0);
        }
    }
    layout();
    markDirty();
}

int TextObject::removeChars(int *first, int *last, bool extendLeft, bool extendRight, bool countOnly)
{
    const int count = int(codes.size());
    if (count == 0)
        return 0;
    int f = std::clamp(*first, 0, count - 1);
    int l = std::clamp(*last, 0, count - 1);
    if (extendLeft) {
        while (f > 0 && codes[size_t(f) - 1] == kInvalid)
            --f;
    }
    if (extendRight) {
        while (l < count - 1 && codes[size_t(l) + 1] == kInvalid)
            ++l;
    }
    *first = f;
    *last = l;
    // The adjusted range is already written back here, even when nothing is to be removed.
    if (l < f || (f == l && codes[size_t(f)] == kInvalid))
        return 0;
    const int n = l - f + 1;
    if (countOnly)
        return n;
    auto eraseRange = [&](auto &v) {
        // An array too short to reach the last index is left alone rather than erased past its
        // end.
        if (v.size() >= size_t(l) + 1)
            v.erase(v.begin() + f, v.begin() + l + 1);
    };
    eraseRange(codes);
    eraseRange(codeLen);
    eraseRange(kerning);
    layout();
    markDirty();
    return n;
}

void TextObject::shiftToChar(int index)
{
    if (index < 1 || codes.empty() || size_t(index) >= codes.size())
        return;
    // The offset comes from the current charPos. As removeChars() lays the remaining codes out
    // from 0 again, a shift that should keep the tail in place has to come before the removal.
    const fz_point d = textOrigin(size_t(index));
    fz_matrix linear = matrix;
    // An offset is moved, not a position, so the matrix's translation must not be added: offset 15
    // under a scale of 2 shifts by 30.
    linear.e = linear.f = 0;
    const fz_point v = fz_transform_point(d, linear);
    transform(fz_translate(v.x, v.y));
}

fz_rect TextObject::bounds() const
{
    // In thousandths of the font size; an ascent or descent of 0 in the font also falls back to
    // these.
    float asc = 1000, desc = -200;
    if (text->font && text->font->desc) {
        pdf_font_desc *d = text->font->desc.get();
        asc = d->ascent ? d->ascent : 1000;
        desc = d->descent ? d->descent : -200;
    }
    float s = text->size;
    // A negative advance runs left of the origin, hence min and max. Advance 30 at size 10 with
    // the defaults gives x 0 to 30 and y -2 to 10.
    fz_rect r = fz_make_rect(std::min(0.f, advance), desc * s / 1000, std::max(0.f, advance), asc * s / 1000);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    return fz_transform_rect(r, matrix);
}

} // namespace content
} // namespace vy
