/*
 * Finds a text among a page's characters and reports each hit as a range of character indices. The
 * constructors fold case where asked and turn the search text into a list of words, in which an
 * empty word stands for a space at the front or back. next() fits that list onto the page text
 * from m_nextStart; previous() replays forward searches to find the last hit up to m_prevStart.
 * Both store the hit in m_resStart and m_resEnd, inclusive text indices, and let advancePast()
 * move both starts. matchIndex() and matchCount() translate the stored hit, so they belong after a
 * successful search.
 */
#include "text/text_find.h"

#include <algorithm>

namespace vy {
namespace text {

namespace {

constexpr char32_t kNoBreakSpace = 0xA0;

bool isBlank(char32_t c)
{
    return c == '\n' || c == ' ' || c == '\r' || c == kNoBreakSpace;
}

// Characters of scripts written without spaces between words: each is a
// word of its own in the text to find.
bool standsAlone(char32_t c)
{
    // Scripts written with spaces, such as Arabic and Cyrillic, and general punctuation are listed
    // here. U+0416 lies in 0x0400 to 0x04FF and stays part of its word; U+4E2D lies in none of the
    // ranges and is a word by itself.
    if (c < 255 || (c >= 0x0600 && c <= 0x06FF) || (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0xFB50 && c <= 0xFDFF)
        || (c >= 0x0400 && c <= 0x04FF) || (c >= 0x0500 && c <= 0x052F) || (c >= 0xA640 && c <= 0xA69F)
        || (c >= 0x2DE0 && c <= 0x2DFF) || c == 8467 || (c >= 0x2000 && c <= 0x206F))
        return false;
    return true;
}

bool isDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

// Simple lower-case mapping of the Latin, Greek and Cyrillic letters, one
// character for one.
char32_t lower(char32_t c)
{
    // One character must map to exactly one: the folded page text then keeps its length, and a
    // position found in it still fits the page's index table.
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if (c < 0xC0)
        return c;
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
        return c + 32;
    if (c >= 0x400 && c <= 0x40F)
        return c + 80;
    // Capital and small letter alternate here with the capital on the even code, so 0x100 becomes
    // 0x101. In the next two ranges the capital is odd: 0x139 becomes 0x13A.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177) || (c >= 0x460 && c <= 0x4BF)
        || (c >= 0x4D0 && c <= 0x52F))
        return (c % 2 == 0) ? c + 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c % 2 == 1) ? c + 1 : c;
    return c;
}

std::u32string inCase(const std::u32string &s, bool matchCase)
{
    if (matchCase)
        return s;
    std::u32string out = s;
    for (char32_t &c : out)
        c = lower(c);
    return out;
}

// The words of the text to find.
std::vector<std::u32string> splitWords(const std::u32string &what)
{
    std::vector<std::u32string> words;
    // Spaces alone are searched for literally as one word. An empty text gives one empty word, on
    // which next() gives up.
    if (what.find_first_not_of(U' ') == std::u32string::npos) {
        words.push_back(what);
        return words;
    }
    // Pieces between spaces: a leading space gives an empty first piece, a
    // trailing one an empty last piece, a run of spaces counts once.
    std::vector<std::u32string> pieces;
    size_t pos = 0;
    // For " ab  c " the pieces are "", "ab", "c" and "". From the second round on, pos first moves
    // past the space run that ended the piece before.
    for (int index = 0;; ++index) {
        if (index > 0) {
            const size_t sp = what.find(U' ', pos);
            if (sp == std::u32string::npos)
                break;
            pos = sp + 1;
            while (pos < what.size() && what[pos] == ' ')
                ++pos;
        }
        const size_t end = what.find(U' ', pos);
        pieces.push_back(what.substr(pos, end == std::u32string::npos ? std::u32string::npos : end - pos));
    }
    for (std::u32string word : pieces) {
        if (word.empty()) {
            words.push_back(word);
            continue;
        }
        size_t i = 0;
        while (i < word.size()) {
            const char32_t c = word[i];
            if (!standsAlone(c) || (i > 0 && c == 0x2019)) {
                ++i;
                continue;
            }
            // Cut out the character that stands alone and go on with the rest as a new word: "ab",
            // U+4E2D, "cd" become three words.
            if (i > 0)
                words.push_back(word.substr(0, i));
            words.push_back(word.substr(i, 1));
            word = word.substr(i + 1);
            i = 0;
        }
        if (!word.empty())
            words.push_back(word);
    }
    return words;
}

bool isWholeWord(const std::u32string &text, size_t start, size_t end)
{
    if (start > end)
        return false;
    const size_t n = end - start + 1;
    if (n == 1 && text[start] > 255)
        return true;
    const char32_t left = start >= 1 ? text[start - 1] : 0;
    const char32_t right = start + n < text.size() ? text[start + n] : 0;
    auto wordLike = [](char32_t c) {
        return (c > 'A' && c < 'a') || (c > 'a' && c < 'z') || (c > 0xFB00 && c < 0xFB06) || isDigit(c);
    };
    if (wordLike(left) || wordLike(right))
        return false;
    auto letter = [](char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (letter(left) || letter(right))
        return false;
    if ((isDigit(left) && isDigit(text[start])) || (isDigit(right) && isDigit(text[end])))
        return false;
    return true;
}

} // namespace

TextFind::TextFind(const TextPage &page, const std::vector<std::u32string> &words, const Options &options)
    : m_page(page), m_text(inCase(page.allText(), options.matchCase)), m_words(words), m_options(options)
{ }

TextFind::TextFind(const TextPage &page, const std::u32string &what, const Options &options, std::optional<int> start)
    : TextFind(page, splitWords(inCase(what, options.matchCase)), options)
{
    if (m_text.empty())
        return;
    const int n = page.count();
    // Control characters have no text index, so the forward start moves right and the backward
    // start moves left to the nearest character that has one. Running off the page gives the text
    // length or -1, which next() and previous() refuse.
    if (start && *start >= 0 && *start < n) {
        // The first character at or after start that has a place in the text.
        int c = *start;
        while (c < n && page.textIndexFromCharIndex(c) < 0)
            ++c;
        m_nextStart = c < n ? page.textIndexFromCharIndex(c) : long(m_text.size());
        int b = *start;
        while (b >= 0 && page.textIndexFromCharIndex(b) < 0)
            --b;
        m_prevStart = b >= 0 ? page.textIndexFromCharIndex(b) : -1;
    } else if (start && *start >= n) {
        m_nextStart = long(m_text.size());
        m_prevStart = long(m_text.size()) - 1;
    } else if (!start) {
        // m_nextStart stays unset, so next() fails until previous() has found a match and
        // advancePast() has set it.
        m_prevStart = long(m_text.size()) - 1;
    } else {
        m_nextStart = 0;
        m_prevStart = -1;
    }
}

void TextFind::advancePast()
{
    // Consecutive matches may overlap: "aa" in "aaa" is found at 0 and at 1. Otherwise the search
    // goes on at 2 and finds no second match. m_prevStart is the last index at which an earlier
    // match may end.
    if (m_options.consecutive) {
        m_nextStart = m_resStart + 1;
        m_prevStart = m_resEnd - 1;
    } else {
        m_nextStart = m_resEnd + 1;
        m_prevStart = m_resStart - 1;
    }
}

bool TextFind::next()
{
    if (m_text.empty() || !m_nextStart || m_words.empty())
        return false;
    if (std::all_of(m_words.begin(), m_words.end(), [](const std::u32string &w) { return w.empty(); }))
        return false;
    const long len = long(m_text.size());
    if (*m_nextStart > len - 1 || *m_nextStart < 0)
        return false;
    const int count = int(m_words.size());
    long resultPos = 0;
    long startPos = *m_nextStart;
    bool spaceStart = false;
    for (int w = 0; w < count; ++w) {
        const std::u32string &word = m_words[size_t(w)];
        if (word.empty()) {
            if (w == count - 1) {
                // A trailing space needs a blank right after the last word. That blank belongs to
                // the match: the empty word has length 0, so m_resEnd becomes startPos.
                if (startPos < len && isBlank(m_text[size_t(startPos)])) {
                    resultPos = startPos + 1;
                    break;
                }
                w = -1;
            } else if (w == 0) {
                spaceStart = true;
            }
            continue;
        }
        const size_t found = startPos <= len ? m_text.find(word, size_t(startPos)) : std::u32string::npos;
        if (found == std::u32string::npos)
            return false;
        resultPos = long(found);
        const long endIndex = resultPos + long(word.size()) - 1;
        if (w == 0)
            m_resStart = resultPos;
        bool match = true;
        // Two words may touch only if one of the characters at the joint stands alone; otherwise
        // just blanks may lie between them. "foo bar" matches "foo", CR LF, "bar" but not
        // "foobar".
        if (w != 0 && !spaceStart) {
            const char32_t cur = word.front();
            const char32_t last = m_words[size_t(w) - 1].back();
            if (startPos == resultPos && !(standsAlone(last) || standsAlone(cur)))
                match = false;
            for (long d = startPos; d < resultPos; ++d) {
                if (!isBlank(m_text[size_t(d)])) {
                    match = false;
                    break;
                }
            }
        } else if (spaceStart && resultPos > 0) {
            if (!isBlank(m_text[size_t(resultPos) - 1])) {
                match = false;
                m_resStart = resultPos;
            } else {
                m_resStart = resultPos - 1;
            }
        }
        if (m_options.wholeWord && match)
            match = isWholeWord(m_text, size_t(resultPos), size_t(endIndex));
        startPos = endIndex + 1;
        // Start over behind the first word of the failed try. For "a b" in "a a b", the "b" at 4
        // does not follow the "a" at 0, so the search resumes at 1 and matches from 2 to 4.
        if (!match) {
            w = -1;
            startPos = m_resStart + long(m_words[spaceStart ? 1 : 0].size());
        }
    }
    m_resEnd = resultPos + long(m_words.back().size()) - 1;
    advancePast();
    return true;
}

bool TextFind::previous()
{
    if (m_text.empty() || !m_prevStart || *m_prevStart < 0 || m_words.empty())
        return false;
    // A separate forward search from the start of the text leaves this object's state alone until
    // a match is certain. The last match that ends at or before m_prevStart wins.
    TextFind forward(m_page, m_words, m_options);
    forward.m_nextStart = 0;
    long start = -1, end = -1;
    while (forward.next()) {
        if (forward.m_resEnd > *m_prevStart)
            break;
        start = forward.m_resStart;
        end = forward.m_resEnd;
    }
    if (start < 0)
        return false;
    m_resStart = start;
    m_resEnd = end;
    advancePast();
    return true;
}

int TextFind::matchIndex() const
{
    return m_page.charIndexFromTextIndex(int(m_resStart));
}

int TextFind::matchCount() const
{
    // Counted in character indices, so control characters inside the match are included. Before
    // any match m_resEnd is -1, which gives a count of 0.
    const int a = m_page.charIndexFromTextIndex(int(m_resStart));
    const int b = m_page.charIndexFromTextIndex(int(m_resEnd));
    return a < 0 || b < 0 ? 0 : b - a + 1;
}

} // namespace text
} // namespace vy
