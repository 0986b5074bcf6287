// Variable text: the layout of a field's text in a rectangle as the form
// generators use it. Paragraphs (split at line breaks when multi-line)
// are broken into lines at word boundaries, aligned left, centred or
// right, sized automatically from a fixed list of sizes when asked, or laid
// out in equal cells (comb fields); a character limit and a password
// character apply.
//
// Coordinates: the plate rectangle is in PDF space (y up); words come out
// as baseline points in the same space.
#ifndef VY_FORMS_VARIABLE_TEXT_H
#define VY_FORMS_VARIABLE_TEXT_H

#include <cstdint>
#include <string>
#include <vector>

namespace vy {
namespace forms {

// The fonts of a layout: index 0 is the default font, further indices
// stand-ins for characters it lacks; -1 stands for "no font has this
// character".
class TextMetrics
{
public:
    virtual ~TextMetrics() = default;
    // Advance of a character in thousandths of the em (0 without font).
    virtual int charWidth(int fontIndex, uint32_t character) = 0;
    virtual int ascent(int fontIndex) = 0;
    virtual int descent(int fontIndex) = 0;
    // The font that shows a character, or -1.
    virtual int fontIndexFor(uint32_t character) = 0;
    // The resource name of a font ("" for none).
    virtual std::string alias(int fontIndex) = 0;
    // The bytes that show a character in a font ("" when it cannot).
    virtual std::string encode(int fontIndex, uint32_t character) = 0;
};

// A rectangle in PDF space (left <= right, bottom <= top when normalised).
struct Box
{
    float left = 0, bottom = 0, right = 0, top = 0;
    float width() const { return right - left; }
    float height() const { return top - bottom; }
    Box normalized() const;
    // Shrunk by d on every side.
    Box deflated(float d) const { return Box {left + d, bottom + d, right - d, top - d}; }
    Box moved(float dx, float dy) const { return Box {left + dx, bottom + dy, right + dx, top + dy}; }
};

// The code points of UTF-8 text (invalid bytes become U+FFFD).
std::vector<uint32_t> codePoints(const std::string &utf8);

// A PDF literal string of bytes: "(", the bytes with ( ) \ escaped and
// line breaks as \n and \r, ")".
std::string literalString(const std::string &bytes);

class VariableText
{
public:
    explicit VariableText(TextMetrics &metrics) : m_metrics(metrics) { }

    void setPlateRect(const Box &rect) { m_plate = rect; }
    void setMultiLine(bool on) { m_multiLine = on; }
    void setAutoReturn(bool on) { m_autoReturn = on; }
    // 0 left, 1 centred, 2 right.
    void setAlignment(int alignment) { m_alignment = alignment; }
    // Shown in place of every character (0: none).
    void setPasswordChar(uint32_t c) { m_passwordChar = c; }
    // The number of equal cells of a comb field (0: none).
    void setCharArray(int cells) { m_charArray = cells > 0 ? cells : 0; }
    // The most characters kept (0: no limit).
    void setLimitChar(int limit) { m_limitChar = limit > 0 ? limit : 0; }
    void setFontSize(float size) { m_fontSize = size; }
    void setAutoFontSize(bool on) { m_autoFontSize = on; }

    // Takes the text (UTF-8) and lays it out.
    void layout(const std::string &utf8);

    float fontSize() const { return m_fontSize; }
    uint32_t passwordChar() const { return m_passwordChar; }
    // The laid-out text's bounds in PDF space.
    Box contentRect() const;

    struct Word
    {
        uint32_t character = 0;
        int fontIndex = 0;
        float x = 0, y = 0; // baseline origin in PDF space
    };
    // Every placed word in reading order.
    std::vector<Word> words() const;
    // The lines in reading order: their start and their words.
    struct LineOut
    {
        float x = 0, y = 0;
        std::vector<Word> words;
    };
    std::vector<LineOut> lines() const;

    // The text as content operators, as the field generators write it:
    // "dx dy Td" moves relative to the last position (the first from 0 0)
    // shifted by the offset, "/alias size Tf" at each change of font,
    // "(bytes) Tj" for each word, or for each run of words on a line in
    // continuous mode. The password character, when set, is shown for
    // every word.
    std::string content(float offsetX, float offsetY, bool continuous);

private:
    struct WordInfo
    {
        uint32_t character = 0;
        int fontIndex = 0;
        float x = 0, y = 0; // inside the section, y downwards
        float tail = 0; // extra advance (comb cells)
    };
    struct Line
    {
        int begin = -1, end = -1; // word indices, inclusive
        float x = 0, y = 0, width = 0, ascent = 0, descent = 0;
    };
    struct Section
    {
        std::vector<WordInfo> words;
        std::vector<Line> lines;
        float left = 0, top = 0, right = 0, bottom = 0; // inside the plate, y downwards
    };
    struct Bounds
    {
        float left = 0, top = 0, right = 0, bottom = 0;
        float width() const { return right - left; }
        float height() const { return bottom - top; }
    };

    int totalWords() const;
    void insertWord(uint32_t c);
    float wordWidth(const WordInfo &w, float size) const;
    float fontAscent(int font, float size) const;
    float fontDescent(int font, float size) const;
    float plateWidth() const { return m_plate.width(); }
    float plateHeight() const { return m_plate.height(); }
    float autoFontSize();
    bool isBigger(float size);
    Bounds splitLines(Section &s, bool typeset, float size);
    Bounds outputLines(Section &s, const Bounds &size);
    Bounds arrangeCharArray(Section &s);
    void rearrange();

    TextMetrics &m_metrics;
    Box m_plate;
    bool m_multiLine = false;
    bool m_autoReturn = false;
    int m_alignment = 0;
    uint32_t m_passwordChar = 0;
    int m_charArray = 0;
    int m_limitChar = 0;
    float m_fontSize = 0;
    bool m_autoFontSize = false;
    std::vector<Section> m_sections;
    Bounds m_content;
};

} // namespace forms
} // namespace vy

#endif
