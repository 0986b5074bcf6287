// Median, 95th percentile and maximum of a series of timings, as the
// interaction benchmarks print them.
#ifndef VY_BENCH_STATS_H
#define VY_BENCH_STATS_H

#include <algorithm>
#include <vector>

namespace bench {

struct Stats
{
    double median = 0, p95 = 0, max = 0;
};

inline Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    Stats s;
    if (v.empty())
        return s;
    s.median = v[v.size() / 2];
    s.p95 = v[std::min(v.size() - 1, size_t(v.size() * 0.95))];
    s.max = v.back();
    return s;
}

} // namespace bench

#endif
