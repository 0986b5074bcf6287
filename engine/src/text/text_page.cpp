// Queries of the text page: its text by character ranges and the loose
// character boxes.
#include "text/text_page.h"

#include "content/font.h"
#include "content/holder.h"
#include "content/text_object.h"

#include <cmath>

namespace vy {
namespace text {

int TextPage::charIndexFromTextIndex(int textIndex) const
{
    if (textIndex < 0 || size_t(textIndex) >= m_charOfText.size())
        return -1;
    return m_charOfText[size_t(textIndex)];
}

int TextPage::textIndexFromCharIndex(int charIndex) const
{
    // -1 has two meanings: the index is out of range, or the character has no place in the text.
    // Loops that look for the nearest usable character step over both.
    return valid(charIndex) ? m_chars[size_t(charIndex)].textIndex : -1;
}

std::u32string TextPage::text(int start, int count) const
{
    const int n = this->count();
    if (start < 0 || start >= n || count <= 0 || m_text.empty())
        return std::u32string();
    // Control characters at either end have no place in the text: move
    // inwards to the nearest that has.
    int first = start;
    while (first < n && textIndexFromCharIndex(first) < 0)
        ++first;
    if (first >= n)
        return std::u32string();
    // Cut the count down before adding it to start, so that a huge count cannot overflow the sum.
    count = std::min(count, n - start);
    int last = start + count - 1;
    while (last >= first && textIndexFromCharIndex(last) < 0)
        --last;
    if (last < first)
        return std::u32string();
    // The result can be shorter than count, because control characters between the two ends add
    // nothing to the text.
    const int a = textIndexFromCharIndex(first), b = textIndexFromCharIndex(last);
    return b < a ? std::u32string() : m_text.substr(size_t(a), size_t(b - a + 1));
}

fz_rect TextPage::looseBox(int index) const
{
    const CharInfo &c = at(index);
    const content::TextObject *o = c.object;
    const content::Font *font = o && o->text ? o->text->font.get() : nullptr;
    const float size = o && o->text ? o->text->size : 1;
    const fz_rect tight = c.box;
    if (!font || std::fabs(size) < 1e-6f || c.code == 0xFFFFFFFFu)
        return tight;
    // A vertical character gets a cell one em wide. With vx 500 the cell begins at the origin's x;
    // the advance sets its height and may be negative, hence the min and max.
    if (font->isVertical() && font->isComposite()) {
        float vx = 0, vy = 0;
        font->verticalOrigin(c.code, &vx, &vy);
        const float left = c.origin.x + (vx - 500) * size / 1000;
        const float bottom = c.origin.y + vy * size / 1000;
        const float height = font->width(c.code) * size / 1000;
        return fz_make_rect(left, std::min(bottom, bottom + height), left + size, std::max(bottom, bottom + height));
    }
    const int ascent = font->typeAscent(), descent = font->typeDescent();
    // Equal values would make the division below divide by zero.
    if (ascent == descent)
        return tight;
    const float width = c.matrix.a * std::fabs(font->width(c.code)) * size / 1000;
    // Scales the font's extent to the text size. Ascent 800 and descent -200 at size 10 with a
    // matrix of 1 give 0.01, so the box runs from 2 below the origin to 8 above it.
    const float scale = c.matrix.a * size / float(ascent - descent);
    const float left = c.origin.x;
    const float right = c.origin.x + (font->isVertical() ? -width : width);
    const float bottom = c.origin.y + descent * scale;
    const float top = c.origin.y + ascent * scale;
    return fz_make_rect(std::min(left, right), std::min(bottom, top), std::max(left, right), std::max(bottom, top));
}

void *TextPage::holderHandle(int index) const
{
    const CharInfo &c = at(index);
    // Generated spaces can carry a holder too, so the type is checked before the holder.
    return c.type == Generated ? nullptr : holderHandle(c.holder);
}

void *TextPage::holderHandle(content::Holder *holder) const
{
    if (!holder)
        return nullptr;
    return holder == m_pageHolder ? static_cast<void *>(m_page) : holder;
}

} // namespace text
} // namespace vy
