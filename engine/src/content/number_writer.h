// Writing numbers, matrices, names and strings the way content streams
// written by this engine spell them.
#ifndef VY_CONTENT_NUMBER_WRITER_H
#define VY_CONTENT_NUMBER_WRITER_H

extern "C" {
#include <mupdf/fitz.h>
}

#include <string>

namespace vy {
namespace content {

// A number as plain decimal, with as few digits as give back the same
// float (never an exponent).
void appendNumber(std::string &out, float v);
// The same text written at p, which has room for kMaxNumberText
// characters; the end of the text.
constexpr size_t kMaxNumberText = 64;
char *writeNumber(char *p, float v);
void appendMatrix(std::string &out, const fz_matrix &m);
void appendName(std::string &out, const std::string &name);
// A string as <hex>.
void appendHex(std::string &out, const std::string &bytes);
// A string as (literal) or <hex>, whichever is shorter.
void appendString(std::string &out, const std::string &bytes);
void appendInt(std::string &out, int v);

} // namespace content
} // namespace vy

#endif
