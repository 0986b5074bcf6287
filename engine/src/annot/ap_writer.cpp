// Writing appearance content.
#include "annot/ap_writer.h"

#include <charconv>
#include <cmath>

namespace vy {
namespace annot {

// A NaN or an infinity is written as 0, since PDF syntax has no number for either.
void appendNumber(std::string &out, float value)
{
    if (!std::isfinite(value))
        value = 0;
    // Six significant digits with sign, point and exponent take about a dozen characters, so 32
    // are enough.
    char buf[32];
    // to_chars formats as the C locale does, whatever the process locale.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    out.append(buf, r.ptr);
}

Content &Content::color(const Color &c, bool stroke)
{
    static const char *const fillOps[] = {nullptr, "g", "rg", "k"};
    static const char *const strokeOps[] = {nullptr, "G", "RG", "K"};
    // The type indexes the operator tables, so it must be 1 to 3; entry 0 is null.
    if (c.type < 1 || c.type > 3)
        return *this;
    // Type 2 with 1, 0, 0.5 for filling gives "1 0 0.5 rg".
    const int n = c.type == 1 ? 1 : c.type == 2 ? 3 : 4;
    for (int i = 0; i < n; ++i)
        *this << c.c[i] << " ";
    return *this << (stroke ? strokeOps[c.type] : fillOps[c.type]) << "\n";
}

Content &Content::dash(const float *dashes, int count)
{
    if (count <= 0)
        return *this;
    *this << "[";
    for (int i = 0; i < count; ++i)
        *this << dashes[i] << " ";
    return *this << "] 0 d\n";
}

const char *paintOperator(bool stroke, bool fill)
{
    // Both "b" and "s" close the path before stroking it.
    if (stroke)
        return fill ? "b" : "s";
    return fill ? "f" : "n";
}

} // namespace annot
} // namespace vy
