/*
 * Keeps the transformation matrices recorded at the start and end of a page's streams usable as
 * streams are looked up, removed or renumbered. Both maps are keyed by stream index, and lookups
 * with nothing recorded fall back to the identity.
 */
#include "content/page_holder.h"

namespace vy {
namespace content {

fz_matrix PageHolder::firstCTMOf(int i) const
{
    auto it = firstCTM.find(i);
    return (i < 0 || it == firstCTM.end()) ? fz_identity : it->second;
}

fz_matrix PageHolder::lastCTMOf(int i) const
{
    auto it = lastCTM.find(i);
    return (i < 0 || it == lastCTM.end()) ? fz_identity : it->second;
}

fz_matrix PageHolder::ctmBefore(int i) const
{
    // With records for 0 and 3, asking for 3 or 2 both step back to stream 0.
    auto it = lastCTM.lower_bound(i);
    if (it == lastCTM.begin())
        return fz_identity;
    --it;
    return it->first >= 0 ? it->second : fz_identity;
}

fz_matrix PageHolder::ctmAfter(int i) const
{
    auto it = lastCTM.find(i);
    return it != lastCTM.end() ? it->second : ctmBefore(i);
}

void PageHolder::removeCTMOfStream(int i)
{
    if (i < 0 || !firstCTM.count(i) || !lastCTM.count(i))
        return;
    // The nearest earlier recorded stream takes over the ending matrix, so ctmBefore() answers the
    // same for later streams.
    for (int j = i - 1; j >= 0; --j) {
        if (firstCTM.count(j) && lastCTM.count(j)) {
            lastCTM[j] = lastCTM[i];
            break;
        }
    }
    firstCTM.erase(i);
    lastCTM.erase(i);
}

void PageHolder::renumberCTM(const std::map<int, int> &mapping)
{
    auto move = [&](std::map<int, fz_matrix> &m) {
        std::map<int, fz_matrix> out;
        for (const auto &kv : m) {
            auto it = mapping.find(kv.first);
            // Streams absent from the mapping lose their records. Filling a separate map lets
            // indices swap without overwriting each other.
            if (it != mapping.end())
                out[it->second] = kv.second;
        }
        m.swap(out);
    };
    move(firstCTM);
    move(lastCTM);
}

} // namespace content
} // namespace vy
