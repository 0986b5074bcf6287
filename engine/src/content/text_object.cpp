#include "content/text_object.h"

#include "content/font.h"

#include <algorithm>

namespace vy {
namespace content {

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
    const TextState &ts = *text;
    for (size_t i = 0; i < codes.size(); ++i) {
        charPos[i] = x;
        if (codes[i] == kInvalid) {
            x -= kerning[i] / 1000 * ts.size;
            continue;
        }
        // Horizontal advance, or for vertical writing the (negative)
        // vertical displacement: either way along the writing direction.
        float w = ts.font ? ts.font->width(codes[i]) : 0;
        x += w / 1000 * ts.size + ts.charSpace;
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

bool TextObject::strokes() const
{
    const int mode = text ? text->renderMode : 0;
    return mode == 1 || mode == 2 || mode == 5 || mode == 6;
}

bool TextObject::vertical() const
{
    return text && text->font && text->font->desc && text->font->desc.get()->wmode;
}

void TextObject::updateBounds()
{
    float asc = 1000, desc = -200;
    if (text->font && text->font->desc) {
        pdf_font_desc *d = text->font->desc.get();
        asc = d->ascent ? d->ascent : 1000;
        desc = d->descent ? d->descent : -200;
    }
    float s = text->size;
    fz_rect r = fz_make_rect(std::min(0.f, advance), desc * s / 1000, std::max(0.f, advance), asc * s / 1000);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    bounds = fz_transform_rect(r, matrix);
}

} // namespace content
} // namespace vy
