/*
 * Converts a short plain decimal to a float by collecting its digits as a whole number and
 * dividing once by a power of ten. It gives up, leaving the output untouched, on any other
 * spelling or too many digits.
 */
#include "content/number_reader.h"

#include <cstdint>

namespace vy {
namespace content {

bool readShortDecimal(const char *s, size_t n, float *out)
{
    // 10^0 .. 10^10 are exact floats (5^10 < 2^24).
    static const float powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    size_t i = 0;
    const bool negative = n > 0 && s[0] == '-';
    if (negative)
        ++i;
    uint32_t mantissa = 0;
    int significant = 0, fraction = 0, digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const char c = s[i];
        if (c == '.') {
            if (point)
                return false;
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        ++digits;
        if (point && ++fraction > 10)
            return false;
        // Leading zeros use up no significant digits but still count as fraction: "0.05" gives
        // mantissa 5, fraction 2 and 5 / 100.
        if (significant || c != '0') {
            if (++significant > 7) // below 10^7 < 2^24, so exact as a float
                return false;
            mantissa = mantissa * 10 + uint32_t(c - '0');
        }
    }
    if (!digits)
        return false;
    const float v = float(mantissa) / powers[fraction];
    *out = negative ? -v : v;
    return true;
}

} // namespace content
} // namespace vy
