// Reading the decimal numbers content streams are mostly made of.
#ifndef VY_CONTENT_NUMBER_READER_H
#define VY_CONTENT_NUMBER_READER_H

#include <cstdint>

namespace vy {
namespace content {

// The digits of [-]digits[.digits], taken one by one: while the number has
// at most seven significant digits and at most ten after the point, the
// digits as a whole number and the power of ten are both exact floats, so
// one division gives the correctly rounded value, the one fz_atof gives
// for these spellings. Other numbers are left to fz_atof.
struct ShortDecimal
{
    uint32_t mantissa = 0;
    int significant = 0, fraction = 0;
    bool exact = true;

    void digit(char c, bool afterPoint)
    {
        if (afterPoint && ++fraction > 10)
            exact = false;
        if (significant || c != '0') {
            if (++significant > 7) // below 10^7 < 2^24, so exact as a float
                exact = false;
            mantissa = mantissa * 10 + uint32_t(c - '0');
        }
    }
    // The value, when exact.
    float value(bool negative) const
    {
        // 10^0 .. 10^10 are exact floats (5^10 < 2^24).
        static constexpr float powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
        const float v = float(mantissa) / powers[fraction];
        return negative ? -v : v;
    }
};

} // namespace content
} // namespace vy

#endif
