// Variable text layout.
#include "forms/variable_text.h"

#include "annot/ap_writer.h"

#include <algorithm>
#include <cmath>

namespace vy {
namespace forms {

namespace {

// Automatic sizes, smallest first; multi-line text uses the first quarter.
const float kAutoSizes[] = {4,  6,  8,  9,  10, 12, 14, 18,  20,  25,  30,  35, 40,
                            45, 50, 55, 60, 70, 80, 90, 100, 110, 120, 130, 144};
constexpr float kHalf = 0.5f;
constexpr float kEpsilon = 0.0001f;

// Counts a as larger only when it exceeds b by at least kEpsilon, so text that fills the plate
// exactly is not refused because of float rounding.
bool bigger(float a, float b)
{
    return a > b && std::fabs(a - b) >= kEpsilon;
}

// ---- Where lines may break ----------------------------------------------------

bool inRange(uint32_t c, uint32_t first, uint32_t last)
{
    return c >= first && c <= last;
}

bool isLatinLetter(uint32_t c)
{
    if (c < 0x80)
        return inRange(c, 'A', 'Z') || inRange(c, 'a', 'z');
    return inRange(c, 0xC0, 0xFF) || inRange(c, 0x100, 0x24F) || inRange(c, 0x1E00, 0x1EFF)
           || inRange(c, 0x2C60, 0x2C7F) || inRange(c, 0xA720, 0xA7FF) || inRange(c, 0xFF21, 0xFF3A)
           || inRange(c, 0xFF41, 0xFF5A);
}

bool isDigit(uint32_t c)
{
    return inRange(c, '0', '9');
}

// Decides where text may break without a space: startsWord() allows a break on either side of such
// a character.
bool isCjk(uint32_t c)
{
    if (inRange(c, 0x1100, 0x11FF) || inRange(c, 0x2E80, 0x2FFF) || inRange(c, 0x3040, 0x9FBF)
        || inRange(c, 0xAC00, 0xD7AF) || inRange(c, 0xF900, 0xFAFF) || inRange(c, 0xFE30, 0xFE4F)
        || inRange(c, 0x20000, 0x2A6DF) || inRange(c, 0x2F800, 0x2FA1F))
        return true;
    // This block is mostly punctuation, so just the listed marks count as ideographs. The rest
    // fall to isPunctuation() or isSpace().
    if (inRange(c, 0x3000, 0x303F)) {
        static const uint32_t marks[] = {0x3005, 0x3006, 0x3021, 0x3022, 0x3023, 0x3024, 0x3025, 0x3026,
                                         0x3027, 0x3028, 0x3029, 0x3031, 0x3032, 0x3033, 0x3034, 0x3035};
        return std::find(std::begin(marks), std::end(marks), c) != std::end(marks);
    }
    return inRange(c, 0xFF66, 0xFF9D);
}

template<size_t N>
bool oneOf(uint32_t c, const uint32_t (&set)[N])
{
    return std::find(std::begin(set), std::end(set), c) != std::end(set);
}

bool isPunctuation(uint32_t c)
{
    static const uint32_t ascii[] = {0x01, 0x02, 0x03, 0x04, '!', '"', '\'', '(', ')', ',',
                                     '-',  '.',  '/',  ':',  ';', '?', '[',  ']', '{', '}'};
    static const uint32_t general[] = {0x2010, 0x2011, 0x2012, 0x2013, 0x2018, 0x2019, 0x201A, 0x201B,
                                       0x201C, 0x201D, 0x201E, 0x201F, 0x2032, 0x2033, 0x2034, 0x2035,
                                       0x2036, 0x2037, 0x203C, 0x203D, 0x203E, 0x2044};
    static const uint32_t cjk[] = {0x3001, 0x3002, 0x3003, 0x3005, 0x3009, 0x300A, 0x300B, 0x300C,
                                   0x300D, 0x300F, 0x300E, 0x3010, 0x3011, 0x3014, 0x3015, 0x3016,
                                   0x3017, 0x3018, 0x3019, 0x301A, 0x301B, 0x301D, 0x301E, 0x301F};
    static const uint32_t fullWidth[] = {0xFF01, 0xFF02, 0xFF07, 0xFF08, 0xFF09, 0xFF0C, 0xFF0E, 0xFF0F,
                                         0xFF1A, 0xFF1B, 0xFF1F, 0xFF3B, 0xFF3D, 0xFF40, 0xFF5B, 0xFF5C,
                                         0xFF5D, 0xFF61, 0xFF62, 0xFF63, 0xFF64, 0xFF65, 0xFF9E, 0xFF9F};
    if (c < 0x80)
        return oneOf(c, ascii);
    if (c <= 0xFF)
        return c <= 0x94 || c == 0x96 || c == 0xB4 || c == 0xB8;
    if (inRange(c, 0x2000, 0x206F))
        return oneOf(c, general);
    if (inRange(c, 0x3000, 0x303F))
        return oneOf(c, cjk);
    if (inRange(c, 0xFE50, 0xFE6F))
        return inRange(c, 0xFE50, 0xFE5E) || c == 0xFE63;
    if (inRange(c, 0xFF00, 0xFFEF))
        return oneOf(c, fullWidth);
    return false;
}

// Characters that join both neighbours into one word. They are in isPunctuation() too, so
// startsWord() must test them before its rule that a word may start after punctuation.
bool isConnective(uint32_t c)
{
    static const uint32_t set[] = {0x06, '\'', ',', '-', '.', '/'};
    return c < 0x80 && oneOf(c, set);
}

// Brackets and quotes that must stay with the text after them. splitLines() starts a word at the
// first one and holds back further starts until other text follows.
bool isOpening(uint32_t c)
{
    static const uint32_t ascii[] = {0x01, 0x03, '(', '[', '{'};
    static const uint32_t other[] = {0x300A, 0x300C, 0x300E, 0x3010, 0x3014, 0x3016,
                                     0x3018, 0x301A, 0xFF08, 0xFF3B, 0xFF5B, 0xFF62};
    return c < 0x80 ? oneOf(c, ascii) : oneOf(c, other);
}

// Signs written before an amount or number. A word may start at one but not right after it, so a
// currency sign stays on the line of its digits.
bool isPrefix(uint32_t c)
{
    static const uint32_t set[] = {'$',    0x80,   0xA2,   0xA3,   0xA4,   0xA5,  0xFE69,
                                   0xFF04, 0xFFE0, 0xFFE1, 0xFFE5, 0xFFE6, 0x2116};
    return oneOf(c, set) || inRange(c, 0x20A0, 0x20CF);
}

bool isSpace(uint32_t c)
{
    return c == 0x20 || c == 0x3000;
}

// A word may start at cur after prev.
bool startsWord(uint32_t prev, uint32_t cur)
{
    // The order of these tests matters, as the first match decides. Letters and digits in a row
    // stay together, so "A4" is one word.
    if ((isLatinLetter(prev) || isDigit(prev)) && (isLatinLetter(cur) || isDigit(cur)))
        return false;
    // Spaces and punctuation stay at the end of the word before them, so a line does not begin
    // with a comma. The connective test keeps "well-known" whole: without it, the next test would
    // allow a break after the hyphen.
    if (isSpace(cur) || isPunctuation(cur) || isConnective(prev) || isConnective(cur))
        return false;
    if (isSpace(prev) || isPunctuation(prev))
        return true;
    if (isPrefix(prev))
        return false;
    // Any other pair holds together unless CJK text or a prefix sign is involved. Scripts outside
    // the Latin ranges, such as Cyrillic, therefore break at spaces and not inside words.
    return isPrefix(cur) || isCjk(cur) || isCjk(prev);
}

// UTF-8 to code points; invalid bytes become U+FFFD.
std::vector<uint32_t> decodeUtf8(const std::string &s)
{
    std::vector<uint32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the number of continuation bytes, and -1 marks a byte that cannot
        // start a sequence.
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        // Covers a bad lead byte and a sequence cut off by the end of the string. Just one byte is
        // skipped, so decoding picks up again at the next one: a final E2 82 gives two U+FFFD.
        if (extra < 0 || i + size_t(extra) >= s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char n = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((n & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (n & 0x3F);
        }
        if (!valid) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

} // namespace

std::vector<uint32_t> codePoints(const std::string &utf8)
{
    return decodeUtf8(utf8);
}

// Builds a PDF literal string with its parentheses. Escaping every inner parenthesis removes the
// need for balanced pairs, and line ends are escaped because a PDF reader turns a raw carriage
// return into a line feed. The bytes a(b become (a\(b).
std::string literalString(const std::string &bytes)
{
    std::string out = "(";
    for (char c : bytes) {
        if (c == '(' || c == ')' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out.push_back(c);
        }
    }
    out.push_back(')');
    return out;
}

// Orders the edges so that left <= right and bottom <= top, whichever corners the box was given
// by.
Box Box::normalized() const
{
    return Box {std::min(left, right), std::min(bottom, top), std::max(left, right), std::max(bottom, top)};
}

// Counts each break between sections as one character, the same way layout() counts towards the
// limits. Sections of 3 and 2 words give 4 + 3 - 1 = 6. There must be at least one section, or the
// result is -1.
int VariableText::totalWords() const
{
    int total = 0;
    for (const Section &s : m_sections)
        total += int(s.words.size()) + 1;
    return total - 1;
}

// Appends to the last section, so one must exist. A character past either limit is dropped
// silently.
void VariableText::insertWord(uint32_t c)
{
    const int total = totalWords();
    if ((m_limitChar > 0 && total >= m_limitChar) || (m_charArray > 0 && total >= m_charArray))
        return;
    WordInfo w;
    w.character = c;
    // With a password character the mask is what gets drawn, so the font is not chosen by the
    // hidden character.
    w.fontIndex = m_passwordChar ? 0 : m_metrics.fontIndexFor(c);
    m_sections.back().words.push_back(w);
}

// Metrics are in thousandths of the em: a width of 500 at size 12 gives 6. The tail is the extra
// gap that arrangeCharArray() sets between cells; it is already in layout units and does not scale
// with the size.
float VariableText::wordWidth(const WordInfo &w, float size) const
{
    const uint32_t shown = m_passwordChar ? m_passwordChar : w.character;
    return m_metrics.charWidth(w.fontIndex, shown) * size * 0.001f + w.tail;
}

float VariableText::fontAscent(int font, float size) const
{
    return m_metrics.ascent(font) * size * 0.001f;
}

float VariableText::fontDescent(int font, float size) const
{
    return m_metrics.descent(font) * size * 0.001f;
}

// Rebuilds everything from the text: splits it into sections at line breaks, settles the font
// size, then places the words. Earlier sections are discarded, so positions read before this call
// no longer apply.
void VariableText::layout(const std::string &utf8)
{
    m_sections.assign(1, Section());
    Line first;
    first.ascent = fontAscent(0, m_fontSize);
    first.descent = fontDescent(0, m_fontSize);
    // arrangeCharArray() works on an existing front line and gives up without one, so the first
    // section needs this line even before any text is placed.
    m_sections.front().lines.push_back(first);

    const std::vector<uint32_t> text = decodeUtf8(utf8);
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((m_limitChar > 0 && count >= m_limitChar) || (m_charArray > 0 && count >= m_charArray))
            break;
        uint32_t c = text[i];
        if (c == '\r' || c == '\n') {
            if (m_multiLine) {
                // Both \r\n and \n\r count as one break, while \n\n is two and leaves an empty
                // section between. Single-line text drops the break characters.
                const uint32_t pair = c == '\r' ? '\n' : '\r';
                if (i + 1 < text.size() && text[i + 1] == pair)
                    ++i;
                m_sections.emplace_back();
            }
        } else {
            if (c == '\t')
                c = ' ';
            insertWord(c);
        }
        ++count;
    }
    // The size search measures the sections, so it must follow the loop above. It must also come
    // before rearrange(), which places the words at m_fontSize.
    if (m_autoFontSize)
        m_fontSize = autoFontSize();
    rearrange();
}

// Binary search for the largest listed size that fits the plate. Multi-line text has 25 / 4 = 6
// sizes, 4 to 12. If 9 fits but 10 does not, mid goes 3, 4, 3 and the result is 9. If none fits,
// right ends at -1, and -1 / 2 truncates to index 0, giving the smallest size. A plate without
// width gives 0.
float VariableText::autoFontSize()
{
    int total = int(sizeof kAutoSizes / sizeof kAutoSizes[0]);
    if (m_multiLine)
        total /= 4;
    if (total <= 0 || plateWidth() <= 0)
        return 0;
    int left = 0, right = total - 1, mid = total / 2;
    while (left <= right) {
        if (isBigger(kAutoSizes[mid]))
            right = mid - 1;
        else
            left = mid + 1;
        mid = (left + right) / 2;
    }
    return kAutoSizes[mid];
}

// Measures without storing lines. The widest section counts for the width, while heights add up,
// and the loop stops as soon as either one exceeds the plate.
bool VariableText::isBigger(float size)
{
    float width = 0, height = 0;
    for (Section &s : m_sections) {
        const Bounds b = splitLines(s, false, size);
        width = std::max(width, b.width());
        height += b.height();
        if (bigger(width, plateWidth()) || bigger(height, plateHeight()))
            return true;
    }
    return false;
}

// Breaks one section into lines and returns the widest line and the summed height. With typeset
// set it uses m_fontSize and appends to s.lines, which the caller must have emptied. Otherwise it
// measures at size and leaves the section unchanged.
VariableText::Bounds VariableText::splitLines(Section &s, bool typeset, float size)
{
    const float lineSize = typeset ? m_fontSize : size;
    // An empty section still takes the height of one line in font 0, so blank lines keep their
    // space.
    if (s.words.empty()) {
        const float ascent = fontAscent(0, lineSize), descent = fontDescent(0, lineSize);
        if (typeset) {
            Line line;
            line.ascent = ascent;
            line.descent = descent;
            s.lines.push_back(line);
        }
        return Bounds {0, 0, 0, ascent - descent};
    }
    const float typesetWidth = std::max(plateWidth(), 0.0f);
    const int total = int(s.words.size());
    // lineHead is the first word of the current line and wordStart the latest place it may break.
    // fullWords counts the break places after the head of the line, chars the characters tried on
    // it.
    int lineHead = 0, wordStart = 0, fullWords = 0, chars = 0;
    float maxX = 0, maxY = 0, lineWidth = 0, ascent = 0, descent = 0;
    float backupWidth = 0, backupAscent = 0, backupDescent = 0, width = 0;
    bool fullWord = false, opened = false;
    const auto addLine = [&](int tail) {
        if (typeset) {
            Line line;
            line.begin = lineHead;
            line.end = tail;
            line.width = lineWidth;
            line.ascent = ascent;
            line.descent = descent;
            s.lines.push_back(line);
        }
        maxY += ascent - descent;
        maxX = std::max(maxX, lineWidth);
    };
    int i = 0;
    while (i < total) {
        const WordInfo &word = s.words[size_t(i)];
        const WordInfo &previous = s.words[size_t(i > 0 ? i - 1 : i)];
        ascent = std::max(ascent, fontAscent(word.fontIndex, lineSize));
        descent = std::min(descent, fontDescent(word.fontIndex, lineSize));
        width = wordWidth(word, lineSize);
        // An opening bracket starts a word, and nothing after it may start another until a
        // character that is neither a space nor an opening bracket has passed. In "((a" the break
        // place is before the first bracket.
        if (!opened) {
            if (isOpening(word.character)) {
                opened = true;
                fullWord = true;
            } else if (startsWord(previous.character, word.character)) {
                fullWord = true;
            }
        } else if (!isSpace(word.character) && !isOpening(word.character)) {
            opened = false;
        }
        if (fullWord) {
            fullWord = false;
            // A word at the head of the line is not counted as a break place. Going back to it
            // would produce an empty line and repeat the same step forever.
            if (chars > 0)
                ++fullWords;
            wordStart = i;
            // The line width without the current character, restored if the line is later cut
            // before this word.
            backupWidth = lineWidth;
            backupAscent = ascent;
            backupDescent = descent;
        }
        ++chars;
        // With characters 5 wide and a plate of 22, "ab cd" overflows at d. The scan goes back to
        // c, so the first line keeps "ab " with width 15 and c is measured again on the next line.
        // Without a break place the line is cut right before the character that overflows.
        if (m_autoReturn && typesetWidth > 0 && lineWidth + width > typesetWidth) {
            if (fullWords > 0) {
                i = wordStart;
                lineWidth = backupWidth;
                ascent = backupAscent;
                descent = backupDescent;
            }
            // A single character wider than the plate gets a line of its own. Stepping past it is
            // what keeps the loop moving.
            if (chars == 1) {
                lineWidth = width;
                ++i;
            }
            addLine(i - 1);
            lineHead = i;
            lineWidth = ascent = descent = 0;
            chars = fullWords = 0;
            fullWord = false;
        } else {
            lineWidth += width;
            ++i;
        }
    }
    // Nothing is left here when the last character was already put on a line of its own.
    if (lineHead <= total - 1)
        addLine(total - 1);
    return Bounds {0, 0, maxX, maxY};
}

VariableText::Bounds VariableText::outputLines(Section &s, const Bounds &size)
{
    const float typesetWidth = std::max(plateWidth(), 0.0f);
    float minX = 0;
    if (m_alignment == 1)
        minX = (typesetWidth - size.width()) * kHalf;
    else if (m_alignment == 2)
        minX = typesetWidth - size.width();
    float y = 0;
    for (Line &line : s.lines) {
        float x = 0;
        if (m_alignment == 1)
            x = (typesetWidth - line.width) * kHalf;
        else if (m_alignment == 2)
            x = typesetWidth - line.width;
        y += line.ascent;
        line.x = x - minX;
        line.y = y;
        for (int w = line.begin; w <= line.end && w >= 0; ++w) {
            if (w >= int(s.words.size()))
                break;
            WordInfo &word = s.words[size_t(w)];
            word.x = x - minX;
            word.y = y;
            x += wordWidth(word, m_fontSize);
        }
        // The descent is negative, so subtracting it moves y down to the bottom of the line.
        y -= line.descent;
    }
    return Bounds {minX, 0, minX + size.width(), size.height()};
}

// Comb layout: the plate is split into m_charArray equal cells and each character is centred in
// its own. It needs m_charArray > 0, which rearrange() checks, and fills the section's first line
// in place.
VariableText::Bounds VariableText::arrangeCharArray(Section &s)
{
    if (s.lines.empty())
        return Bounds();
    const float cell = plateWidth() / float(m_charArray);
    float ascent = fontAscent(0, m_fontSize), descent = fontDescent(0, m_fontSize);
    const float y = ascent;
    const int count = int(s.words.size());
    int start = 0;
    Line &line = s.lines.front();
    if (m_alignment == 0) {
        line.x = cell * kHalf;
    } else {
        // The first cell in use. Three characters in five cells start at cell 1 when centred and
        // at cell 2 when aligned right.
        start = m_alignment == 1 ? (m_charArray - count) / 2 : m_charArray - count;
        // This x lasts only if there are no characters; the loop replaces it with the first
        // character's position. For right alignment it is the middle of the last cell.
        line.x = cell * float(start) - cell * kHalf;
    }
    float x = 0;
    for (int w = 0; w < count && w < m_charArray; ++w) {
        float nextWidth = 0;
        if (w + 1 < count) {
            // wordWidth() includes the tail, so a gap left from an earlier arrangement must be
            // cleared before measuring. The same goes for the current word below.
            s.words[size_t(w + 1)].tail = 0;
            nextWidth = wordWidth(s.words[size_t(w + 1)], m_fontSize);
        }
        WordInfo &word = s.words[size_t(w)];
        word.tail = 0;
        const float width = wordWidth(word, m_fontSize);
        x = float(cell * (w + start + 0.5) - width * kHalf);
        word.x = x;
        word.y = y;
        if (w == 0)
            line.x = x;
        if (w != count - 1) {
            // The space between this character and the next. With cells 20 wide and characters 10
            // wide, the first spans 5 to 15, the next starts at 25 and the gap is 10. It stays at
            // 0 when wide characters overlap.
            const float gap = cell - (width + nextWidth) * kHalf;
            word.tail = gap > 0 ? gap : 0;
        }
        x += width;
        ascent = std::max(ascent, fontAscent(word.fontIndex, m_fontSize));
        descent = std::min(descent, fontDescent(word.fontIndex, m_fontSize));
    }
    line.begin = 0;
    line.end = count - 1;
    line.y = y;
    line.width = x - line.x;
    line.ascent = ascent;
    line.descent = descent;
    return Bounds {0, 0, x, y - descent};
}

// Arranges each section and stacks them from the top down, with y as the sum of the heights so
// far. It reads m_fontSize, so an automatic size must already be set.
void VariableText::rearrange()
{
    float y = 0;
    Bounds all;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        Section &s = m_sections[i];
        Bounds b;
        if (m_charArray > 0) {
            b = arrangeCharArray(s);
        } else {
            // splitLines() appends, so lines from an earlier arrangement would otherwise stay and
            // be drawn again.
            s.lines.clear();
            b = outputLines(s, splitLines(s, true, 0));
        }
        b.top += y;
        b.bottom += y;
        s.left = b.left;
        s.top = b.top;
        s.right = b.right;
        s.bottom = b.bottom;
        if (i == 0) {
            // Starts from the first section and not from the empty default box, whose zero edges
            // would stretch the union to the left of centred or right-aligned text.
            all = b;
        } else {
            all.left = std::min(all.left, b.left);
            all.top = std::min(all.top, b.top);
            all.right = std::max(all.right, b.right);
            all.bottom = std::max(all.bottom, b.bottom);
        }
        y += b.height();
    }
    m_content = all;
}

// Turns the layout's downward y into PDF's upward y, measured from the top of the plate. With the
// plate top at 700, content from 0 to 24 becomes top 700 and bottom 676.
Box VariableText::contentRect() const
{
    Box r;
    r.left = m_content.left + m_plate.left;
    r.right = m_content.right + m_plate.left;
    r.top = m_plate.top - m_content.top;
    r.bottom = m_plate.top - m_content.bottom;
    return r;
}

// Adds the section and plate offsets to the stored positions and flips y. Lines without words are
// returned too, since content() moves the pen for them.
std::vector<VariableText::LineOut> VariableText::lines() const
{
    std::vector<LineOut> out;
    for (const Section &s : m_sections) {
        for (const Line &line : s.lines) {
            LineOut l;
            l.x = line.x + s.left + m_plate.left;
            l.y = m_plate.top - (line.y + s.top);
            // An empty comb line has end -1, so the range has to be checked before indexing.
            for (int w = line.begin; w >= 0 && w <= line.end && w < int(s.words.size()); ++w) {
                const WordInfo &info = s.words[size_t(w)];
                Word word;
                word.character = info.character;
                word.fontIndex = info.fontIndex;
                word.x = info.x + s.left + m_plate.left;
                word.y = m_plate.top - (info.y + s.top);
                l.words.push_back(word);
            }
            out.push_back(std::move(l));
        }
    }
    return out;
}

std::vector<VariableText::Word> VariableText::words() const
{
    std::vector<Word> out;
    for (const LineOut &line : lines())
        out.insert(out.end(), line.words.begin(), line.words.end());
    return out;
}

// Writes the text operators for the current layout. Without continuous, each word gets its own
// move and string; with it, a line's words are joined into runs that end at a font change or the
// next line. BT and ET are not written, so the caller supplies the text object, with its origin at
// the start.
std::string VariableText::content(float offsetX, float offsetY, bool continuous)
{
    std::string out, run;
    float oldX = 0, oldY = 0;
    int currentFont = -1;
    const auto number = [](std::string &to, float v) { annot::appendNumber(to, v); };
    const auto moveTo = [&](std::string &to, float x, float y) {
        x += offsetX;
        y += offsetY;
        // Td moves relative to the start of the current line, not to the end of the shown text, so
        // the last target is kept and differences are written. Going from (2, 688) to (2, 676)
        // writes 0 and -12.
        if (x == oldX && y == oldY)
            return;
        number(to, x - oldX);
        to += ' ';
        number(to, y - oldY);
        to += " Td\n";
        oldX = x;
        oldY = y;
    };
    const auto literal = [](const std::string &bytes) { return literalString(bytes) + " Tj\n"; };
    const auto setFont = [&](std::string &to, int font) {
        const std::string name = m_metrics.alias(font);
        if (!name.empty() && m_fontSize > 0) {
            to += "/" + name + " ";
            number(to, m_fontSize);
            to += " Tf\n";
        }
        // Recorded even when no Tf was written, so a font without an alias is not looked up again
        // for each following word.
        currentFont = font;
    };
    const auto shown = [&](const Word &w) {
        // The mask is written as a single byte and does not pass through the font's encoder.
        return m_passwordChar ? std::string(1, char(m_passwordChar)) : m_metrics.encode(w.fontIndex, w.character);
    };
    bool first = true;
    for (const LineOut &line : lines()) {
        const bool firstLine = first;
        first = false;
        if (!continuous) {
            for (const Word &w : line.words) {
                moveTo(out, w.x, w.y);
                if (w.fontIndex != currentFont)
                    setFont(out, w.fontIndex);
                const std::string bytes = shown(w);
                if (!bytes.empty())
                    out += literal(bytes);
            }
            continue;
        }
        // The previous line's run must go out before the pen moves, or it would be drawn at the
        // new line's position.
        if (!run.empty()) {
            out += literal(run);
            run.clear();
        }
        // An empty line moves the pen too, the first one excepted (the
        // writer starts before it).
        if (line.words.empty()) {
            if (!firstLine)
                moveTo(out, line.x, line.y);
        } else {
            moveTo(out, line.words.front().x, line.words.front().y);
        }
        for (const Word &w : line.words) {
            if (w.fontIndex != currentFont) {
                // These bytes were encoded for the old font, so they have to be shown before Tf
                // selects the new one.
                if (!run.empty()) {
                    out += literal(run);
                    run.clear();
                }
                setFont(out, w.fontIndex);
            }
            run += shown(w);
        }
    }
    // The last run has no following line to flush it.
    if (!run.empty())
        out += literal(run);
    return out;
}

} // namespace forms
} // namespace vy
