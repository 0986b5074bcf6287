// The page range text of page import: "1,3-5,7-6", lenient about numbers
// outside the document.
#ifndef VY_PPO_PAGE_RANGE_H
#define VY_PPO_PAGE_RANGE_H

#include <vector>

namespace vy {
namespace ppo {

// The 1-based page numbers a range selects in a document of pageCount
// pages, in order and with repetitions. Null or empty text selects every
// page. Spaces are ignored; any character other than digits, "-" and ","
// selects nothing. Per comma-separated part: m selects page m when it
// exists; a-b (a missing counts as 0, b missing selects nothing) the pages
// from max(min(a, b), 1) to min(max(a, b), pageCount), descending when a >
// b; nothing when both are 0 or the lower one lies beyond the document.
std::vector<int> pagesOfRange(const char *range, int pageCount);

} // namespace ppo
} // namespace vy

#endif
