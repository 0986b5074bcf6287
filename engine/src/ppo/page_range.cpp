/*
 * Turns range text such as "5-3,1" into page numbers in two passes. pagesOfRange first strips
 * spaces and checks every character, so one foreign character leaves the result empty before any
 * page is chosen. selectPart then clips each comma-separated part to the document and appends to
 * the shared list.
 */
#include "ppo/page_range.h"

#include <algorithm>
#include <string>

namespace vy {
namespace ppo {

namespace {

// The number the leading digits of text give (0 without digits),
// saturated far beyond any page count.
long long leadingNumber(const std::string &text)
{
    long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // The cap of 2^40 keeps the next n * 10 + 9 well inside long long, however many digits
        // follow.
        n = std::min(n * 10 + (c - '0'), 1LL << 40);
    }
    return n;
}

void selectPart(const std::string &part, int pageCount, std::vector<int> &pages)
{
    if (part.empty())
        return;
    const size_t dash = part.find('-');
    if (dash == std::string::npos) {
        const long long m = leadingNumber(part);
        if (m >= 1 && m <= pageCount)
            pages.push_back(int(m));
        return;
    }
    const std::string second = part.substr(dash + 1);
    if (second.empty())
        return;
    const long long a = leadingNumber(part.substr(0, dash));
    const long long b = leadingNumber(second);
    const long long lo = std::min(a, b);
    const long long hi = std::max(a, b);
    if (hi == 0 || lo > pageCount)
        return;
    // With 4 pages, "9-3" has lo 3 and hi 9, so first is 3, last is 4 and the pages come out as 4,
    // 3.
    const int first = int(std::max(lo, 1LL));
    const int last = int(std::min<long long>(hi, pageCount));
    if (a <= b) {
        for (int p = first; p <= last; ++p)
            pages.push_back(p);
    } else {
        for (int p = last; p >= first; --p)
            pages.push_back(p);
    }
}

} // namespace

std::vector<int> pagesOfRange(const char *range, int pageCount)
{
    std::vector<int> pages;
    if (pageCount <= 0)
        return pages;
    if (!range || !*range) {
        for (int p = 1; p <= pageCount; ++p)
            pages.push_back(p);
        return pages;
    }
    std::string text;
    for (const char *c = range; *c; ++c) {
        if (*c == ' ')
            continue;
        if ((*c < '0' || *c > '9') && *c != '-' && *c != ',')
            return pages;
        text.push_back(*c);
    }
    size_t start = 0;
    while (start <= text.size()) {
        // Without a further comma the part runs to the end of the text, and start becomes size +
        // 1, which ends the loop.
        const size_t comma = std::min(text.find(',', start), text.size());
        selectPart(text.substr(start, comma - start), pageCount, pages);
        start = comma + 1;
    }
    return pages;
}

} // namespace ppo
} // namespace vy
