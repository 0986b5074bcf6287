// Writing numbers, matrices, names and strings the way content streams
// written by this engine spell them.
#ifndef VY_CONTENT_NUMBER_WRITER_H
#define VY_CONTENT_NUMBER_WRITER_H

extern "C" {
#include <mupdf/fitz.h>
}

#include <cstdint>
#include <cstring>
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

// writeNumber() through the texts of the numbers written last, found by
// their bits: the coordinates and sizes of a page repeat.
class NumberTexts
{
public:
    char *write(char *p, float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        Slot &s = m_slots[(bits * 0x9E3779B1u) >> (32 - kBits)];
        if (s.len && s.bits == bits) {
            std::memcpy(p, s.text, sizeof s.text);
            return p + s.len;
        }
        char *e = writeNumber(p, v);
        const size_t n = size_t(e - p);
        if (n <= sizeof s.text) {
            s.bits = bits;
            s.len = uint8_t(n);
            std::memcpy(s.text, p, n);
        }
        return e;
    }

private:
    static constexpr int kBits = 8;
    struct Slot
    {
        uint32_t bits = 0;
        uint8_t len = 0; // 0: empty
        char text[11] = {};
    };
    Slot m_slots[1 << kBits];
};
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
