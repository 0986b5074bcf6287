// Writing appearance content: numbers, points, colours and dash patterns
// as the annotation appearance generator writes them.
//
// Numbers are single-precision values in the general format with six
// significant digits and no trailing zeros (0.5, 12, 1.23457e+06), the same
// in every locale.
#ifndef VY_ANNOT_AP_WRITER_H
#define VY_ANNOT_AP_WRITER_H

#include "annot/access.h"

#include <string>

namespace vy {
namespace annot {

void appendNumber(std::string &out, float value);

// Appearance content under construction.
class Content
{
public:
    Content &operator<<(const char *text)
    {
        m_text += text;
        return *this;
    }
    Content &operator<<(const std::string &text)
    {
        m_text += text;
        return *this;
    }
    Content &operator<<(float value)
    {
        appendNumber(m_text, value);
        return *this;
    }
    Content &operator<<(double value) { return *this << float(value); }
    Content &operator<<(int value) { return *this << float(value); }
    // "x y"
    Content &point(float x, float y) { return *this << x << " " << y; }
    Content &point(const FS_POINTF &p) { return point(p.x, p.y); }
    // The colour operator for filling or stroking, with a line feed;
    // nothing for a transparent colour.
    Content &color(const Color &c, bool stroke);
    // "[d1 d2 ... ] 0 d" and a line feed; nothing without dashes.
    Content &dash(const float *dashes, int count);

    const std::string &str() const { return m_text; }

private:
    std::string m_text;
};

// "b" stroke and fill, "s" stroke, "f" fill, "n" neither.
const char *paintOperator(bool stroke, bool fill);

} // namespace annot
} // namespace vy

#endif
