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
    void updateBounds() override;
    void transform(const fz_matrix &m) override;
    // Render modes that stroke the glyph outlines.
    bool strokes() const;
    // Vertical writing (the font's writing mode).
    bool vertical() const;
    void layout(); // computes charPos and advance from the font widths
};

} // namespace content
} // namespace vy

#endif
