// The text page: the characters of a page in reading order, built from
// the page-object model (form XObjects included), with the spaces and
// line breaks the engine generates, each character's box, origin and
// matrix, and for characters of text objects the object, the object list
// it was found in and the index of its code in the object.
//
// Reading order follows the content, except that text objects on one
// line are put in left-to-right order first. Between objects the builder
// decides from their geometry whether a space, a line break (CR LF) or
// nothing comes between them, and marks a hyphen that ends a line.
// Characters from one code that maps to several Unicode values each get a
// record; the typographic ligatures U+FB00..U+FB06 are split into pieces.
#ifndef VY_ENGINE_TEXT_PAGE_H
#define VY_ENGINE_TEXT_PAGE_H

extern "C" {
#include <mupdf/fitz.h>
}

#include "fpdfview.h"

#include <memory>
#include <string>
#include <vector>

namespace vy {
namespace content {
class Holder;
class TextObject;
} // namespace content

namespace text {

enum CharType { Normal = 0, Generated = 1, NotUnicode = 2, Hyphen = 3, Piece = 4 };

// A glyph the text page left out because it repeats a character drawn
// at the same place (as simulated bold does).
struct Repeat
{
    content::TextObject *object = nullptr;
    content::Holder *holder = nullptr;
    int indexInObject = -1;
};

struct CharInfo
{
    char32_t unicode = 0;
    uint32_t code = 0xFFFFFFFFu;
    CharType type = Normal;
    int textIndex = -1; // position in the page text, -1 for control characters
    content::TextObject *object = nullptr; // also set on spaces generated inside an object
    content::Holder *holder = nullptr;
    int indexInObject = -1;
    fz_point origin = {0, 0};
    fz_point quad[4] = {}; // the box's corners: start-bottom, end-bottom, end-top, start-top
    fz_rect box = {0, 0, 0, 0}; // bounding box of the quad
    fz_matrix matrix = fz_identity;
    float fontSize = 0; // of the text object, 0 without one
    std::vector<Repeat> repeats;
};

class TextPage
{
public:
    // Builds the text of a page handle (empty for a page the object model
    // refuses); null for a null or closed handle.
    static std::unique_ptr<TextPage> build(fz_context *ctx, FPDF_PAGE page);

    FPDF_PAGE page() const { return m_page; }
    int count() const { return int(m_chars.size()); }
    const CharInfo &at(int index) const { return m_chars[size_t(index)]; }
    bool valid(int index) const { return index >= 0 && index < count(); }

    // The text of every character that has a place in it.
    const std::u32string &allText() const { return m_text; }
    // The text of count characters from start, without control characters
    // at either end.
    std::u32string text(int start, int count) const;
    int charIndexFromTextIndex(int textIndex) const;
    int textIndexFromCharIndex(int charIndex) const;

    // The box from the font's ascent and descent (left, bottom, right, top).
    fz_rect looseBox(int index) const;
    // The holder handle of a character: the page handle for the page's
    // own objects, a form's object list otherwise; null without object.
    void *holderHandle(int index) const;
    void *holderHandle(content::Holder *holder) const;

private:
    friend class Builder;
    FPDF_PAGE m_page = nullptr;
    std::vector<CharInfo> m_chars;
    std::u32string m_text;
    std::vector<int> m_charOfText; // text index -> char index
    content::Holder *m_pageHolder = nullptr;
};

} // namespace text
} // namespace vy

#endif
