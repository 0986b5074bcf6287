// Search in the text of a text page. The text to find is split at spaces
// into words (and at characters of scripts written without spaces, each
// its own word); words match when only spaces or line breaks lie between
// them in the page text. A search runs forwards from a start or backwards
// to it, match by match; without "consecutive", the next match starts
// after the end of the last one.
#ifndef VY_ENGINE_TEXT_FIND_H
#define VY_ENGINE_TEXT_FIND_H

#include "text/text_page.h"

#include <optional>
#include <string>
#include <vector>

namespace vy {
namespace text {

class TextFind
{
public:
    struct Options
    {
        bool matchCase = false;
        bool wholeWord = false;
        bool consecutive = false;
    };

    // start: a character index to search from, or none (backwards from the
    // end; no forward search).
    TextFind(const TextPage &page, const std::u32string &what, const Options &options, std::optional<int> start);

    bool next();
    bool previous();
    // Character index of the current match and its number of characters.
    int matchIndex() const;
    int matchCount() const;

private:
    TextFind(const TextPage &page, const std::vector<std::u32string> &words, const Options &options);
    void advancePast();

    const TextPage &m_page;
    std::u32string m_text;
    std::vector<std::u32string> m_words;
    Options m_options;
    std::optional<long> m_nextStart; // text indices
    std::optional<long> m_prevStart;
    long m_resStart = 0;
    long m_resEnd = -1;
};

} // namespace text
} // namespace vy

#endif
