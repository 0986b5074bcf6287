// Reading the decimal numbers content streams are mostly made of.
#ifndef VY_CONTENT_NUMBER_READER_H
#define VY_CONTENT_NUMBER_READER_H

#include <cstddef>

namespace vy {
namespace content {

// Reads [-]digits[.digits] (at least one digit) from s[0..n) into *out when
// it has at most seven significant digits and at most ten after the point:
// the digits as a whole number and the power of ten are then both exact
// floats, so one division gives the correctly rounded value, the one
// fz_atof gives for these spellings. Returns false for anything else, which
// the caller reads with fz_atof.
bool readShortDecimal(const char *s, size_t n, float *out);

} // namespace content
} // namespace vy

#endif
