#include "content/number_writer.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vy {
namespace content {

// The shortest decimal that reads back as v, for the values of up to six
// digits after the point whose digits fit 2^24 (most coordinates and
// colour values): v times 10^d is exact in a double, the nearest whole
// number m to it is the closest candidate with d digits, and m / 10^d is
// read back as the one division of exact floats that the reader does.
// Null when no such d exists; std::to_chars then finds the digits, and
// gives the same text for the values handled here.
// std::nearbyint() for 0 <= x < 2^51 in the default rounding mode (ties
// to even), which the engine never changes: adding and taking away 1.5 *
// 2^52 leaves no bits below the point (without -ffast-math the compiler
// keeps both steps). The library's own saves and restores the
// floating-point environment on every call.
static inline double nearestWhole(double x)
{
    constexpr double shift = 6755399441055744.0; // 1.5 * 2^52
    return (x + shift) - shift;
}

static char *writeShortDecimal(char *p, float v)
{
    static const double powers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    static const float powersF[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f};
    const float a = std::fabs(v);
    for (int d = 1; d <= 6; ++d) {
        const double x = double(a) * powers[d];
        if (x >= 16777216.0)
            return nullptr;
        const double m = nearestWhole(x);
        if (float(m) / powersF[d] != a)
            continue;
        const uint32_t digits = uint32_t(m), scale = uint32_t(powers[d]);
        if (v < 0)
            *p++ = '-';
        p = std::to_chars(p, p + 16, digits / scale).ptr;
        *p++ = '.';
        uint32_t frac = digits % scale;
        for (int i = d - 1; i >= 0; --i) {
            p[i] = char('0' + frac % 10);
            frac /= 10;
        }
        return p + d;
    }
    return nullptr;
}

char *writeNumber(char *p, float v)
{
    if (std::isnan(v) || v == 0) {
        *p++ = '0';
        return p;
    }
    if (std::isinf(v))
        v = v > 0 ? FLT_MAX : -FLT_MAX;
    if (std::fabs(v) < 1e9f && v == std::trunc(v))
        return std::to_chars(p, p + 16, (long)v).ptr;
    if (char *e = writeShortDecimal(p, v))
        return e;
    // The fixed spelling of a float is at most 48 characters (FLT_MAX has
    // 39 digits, the smallest subnormal 45 after the point).
    return std::to_chars(p, p + kMaxNumberText, v, std::chars_format::fixed).ptr;
}

void appendNumber(std::string &out, float v)
{
    char b[kMaxNumberText];
    out.append(b, size_t(writeNumber(b, v) - b));
}

void appendMatrix(std::string &out, const fz_matrix &m)
{
    appendNumber(out, m.a);
    out += ' ';
    appendNumber(out, m.b);
    out += ' ';
    appendNumber(out, m.c);
    out += ' ';
    appendNumber(out, m.d);
    out += ' ';
    appendNumber(out, m.e);
    out += ' ';
    appendNumber(out, m.f);
}

void appendName(std::string &out, const std::string &name)
{
    static const char *hex = "0123456789ABCDEF";
    out += '/';
    for (unsigned char c : name) {
        if (c <= 32 || c >= 127 || strchr("#()<>[]{}/%", c)) {
            out += '#';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += (char)c;
        }
    }
}

void appendHex(std::string &out, const std::string &bytes)
{
    static const char *hex = "0123456789ABCDEF";
    out += '<';
    for (unsigned char c : bytes) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    out += '>';
}

// The escape of a byte inside a literal string: 0 for none, the letter
// after the backslash, or 'o' for three octal digits.
static char literalEscape(unsigned char c)
{
    switch (c) {
    case '(':
    case ')':
    case '\\':
        return char(c);
    case '\n':
        return 'n';
    case '\r':
        return 'r';
    case '\t':
        return 't';
    case '\b':
        return 'b';
    case '\f':
        return 'f';
    default:
        return c < 32 || c >= 127 ? 'o' : 0;
    }
}

void appendString(std::string &out, const std::string &bytes)
{
    size_t literal = 2;
    for (unsigned char c : bytes) {
        const char e = literalEscape(c);
        literal += e == 0 ? 1 : e == 'o' ? 4 : 2;
    }
    if (literal > 2 + 2 * bytes.size()) {
        appendHex(out, bytes);
        return;
    }
    out += '(';
    for (unsigned char c : bytes) {
        const char e = literalEscape(c);
        if (e == 0) {
            out += char(c);
        } else if (e == 'o') {
            out += '\\';
            out += char('0' + (c >> 6));
            out += char('0' + ((c >> 3) & 7));
            out += char('0' + (c & 7));
        } else {
            out += '\\';
            out += e;
        }
    }
    out += ')';
}

void appendInt(std::string &out, int v)
{
    char b[16];
    auto r = std::to_chars(b, b + sizeof b, v);
    out.append(b, size_t(r.ptr - b));
}

} // namespace content
} // namespace vy
