// Text objects: a run of character codes in one font and text state.
#ifndef VY_CONTENT_TEXT_OBJECT_H
#define VY_CONTENT_TEXT_OBJECT_H

#include "content/page_object.h"

namespace vy {
namespace content {

class TextObject : public PageObject
{
public:
    static constexpr Type kKind = Text;
    TextObject() : PageObject(Text) { }
    std::shared_ptr<const TextState> text;
    TextState &mutableText() { return ownState(text); }
    std::vector<uint32_t> codes; // kInvalid marks a kerning adjustment
    std::vector<uint8_t> codeLen; // bytes of each code as encoded
    std::vector<float> kerning; // amount for a kInvalid entry (TJ units)
    std::vector<float> charPos; // x offset of each code in text space
    float advance = 0;
    // The CTM the text was shown under (part of matrix): outlines are
    // stroked with the line width in this space.
    fz_matrix ctm = fz_identity;
    static constexpr uint32_t kInvalid = 0xFFFFFFFFu;
    std::unique_ptr<TextObject> clone() const;
    fz_rect bounds() const override;
    void transform(const fz_matrix &m) override;
    // Render modes that stroke the glyph outlines.
    bool strokes() const;
    // Vertical writing (the font's writing mode).
    bool vertical() const;
    void layout(); // computes charPos and advance from the font widths

    // The object's text becomes the codes of the segments, with a kerning
    // entry (TJ units) between two segments; positions are laid out anew.
    void setSegments(const std::vector<std::vector<uint32_t>> &segments, const std::vector<float> &kerns);
    // Removes the codes first..last after clamping them to the object and,
    // when asked, widening them over neighbouring kerning entries (both
    // written back). Returns the number of codes in the range, 0 when it is
    // empty or a lone kerning entry; with countOnly nothing changes.
    int removeChars(int *first, int *last, bool extendLeft, bool extendRight, bool countOnly);
    // Moves the origin to where the code at index is drawn (nothing for an
    // index below 1 or beyond the codes).
    void shiftToChar(int index);
    // The origin of the code at index in text space (along y for vertical
    // writing).
    fz_point textOrigin(size_t index) const;
};

} // namespace content
} // namespace vy

#endif
