/*
 * Converts text between UTF-8 and the other encodings a PDF or a C caller uses, and copies results
 * into caller buffers. Code points are the common middle step: decodeUtf8 reads them from UTF-8,
 * and appendUtf8 and appendUtf16 write them out. Big-endian UTF-16 has no coder of its own; its
 * byte pairs are swapped around the little-endian functions. Nothing here keeps state between
 * calls, and the only shared data are two constant PDFDocEncoding tables, read in both directions.
 */
#include "core/strings.h"

#include <cstring>

namespace vy {

namespace {

// Writes low byte first, with a surrogate pair above U+FFFF: U+1F600 less 0x10000 is 0xF600,
// giving units D83D and DE00, so bytes 3D D8 00 DE.
void appendUtf16(std::string &out, unsigned cp)
{
    auto put = [&out](unsigned unit) {
        out.push_back(char(unit & 0xFF));
        out.push_back(char((unit >> 8) & 0xFF));
    };
    if (cp >= 0x10000) {
        cp -= 0x10000;
        put(0xD800 + (cp >> 10));
        put(0xDC00 + (cp & 0x3FF));
    } else {
        put(cp);
    }
}

// Decodes one UTF-8 sequence at i; returns false for an invalid one.
bool decodeUtf8(const std::string &s, size_t &i, unsigned &cp)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    unsigned min = 0;
    if (c < 0x80) {
        cp = c;
        ++i;
        return true;
    } else if ((c & 0xE0) == 0xC0) {
        cp = c & 0x1F;
        extra = 1;
        // The smallest code point that needs this length; the check after the loop uses it to
        // refuse overlong forms.
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        cp = c & 0x0F;
        extra = 2;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        cp = c & 0x07;
        extra = 3;
        min = 0x10000;
    } else {
        ++i;
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= s.size()) {
            // Only the lead byte is skipped, so decoding resumes at the next byte and a valid
            // character after a broken sequence is not lost.
            ++i;
            return false;
        }
        const unsigned char n = static_cast<unsigned char>(s[i + k]);
        if ((n & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        cp = (cp << 6) | (n & 0x3F);
    }
    // From here the whole sequence is consumed even when its value is refused: the surrogate ED A0
    // 80 yields one U+FFFD in utf8ToUtf16le, while a cut-off E2 82 yields two.
    i += extra + 1;
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    return true;
}

// PDFDocEncoding 0x80..0x9F and the few changed low positions.
const unsigned short kPdfDocHigh[32] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,
                                        0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,
                                        0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,
                                        0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD};
const unsigned short kPdfDocLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};

} // namespace

// Does not check cp, so callers must replace lone surrogates first, as utf16leToUtf8 does. U+20AC
// takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string &out, unsigned cp)
{
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

bool isValidUtf8(const std::string &text)
{
    size_t i = 0;
    unsigned cp = 0;
    while (i < text.size())
        if (!decodeUtf8(text, i, cp))
            return false;
    return true;
}

std::string utf8ToUtf16le(const std::string &utf8)
{
    std::string out;
    // Two bytes out per byte in is the upper bound, reached by ASCII and by invalid bytes, so out
    // never has to grow.
    out.reserve(utf8.size() * 2);
    size_t i = 0;
    unsigned cp = 0;
    while (i < utf8.size()) {
        if (!decodeUtf8(utf8, i, cp))
            cp = 0xFFFD;
        appendUtf16(out, cp);
    }
    return out;
}

std::string utf16leToUtf8(const void *data, size_t bytes)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    std::string out;
    const size_t units = bytes / 2;
    for (size_t i = 0; i < units; ++i) {
        unsigned u = p[2 * i] | (p[2 * i + 1] << 8);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const unsigned lo = p[2 * i + 2] | (p[2 * i + 3] << 8);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // Reverses appendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
                // extra step of i skips the low half.
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        // A surrogate without its partner is replaced alone; the unit after it is still decoded on
        // its own.
        if (u >= 0xD800 && u <= 0xDFFF)
            u = 0xFFFD;
        appendUtf8(out, u);
    }
    return out;
}

std::string wideToUtf8(const unsigned short *wide)
{
    // Null gives an empty string. Units are split into bytes by shifting, so the result is
    // little-endian on any host.
    if (!wide)
        return std::string();
    size_t n = 0;
    while (wide[n])
        ++n;
    std::string bytes;
    bytes.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        bytes.push_back(char(wide[i] & 0xFF));
        bytes.push_back(char(wide[i] >> 8));
    }
    return utf16leToUtf8(bytes.data(), bytes.size());
}

std::string latin1ToUtf8(const std::string &latin1)
{
    std::string out;
    // Latin-1 bytes equal the first 256 code points. The unsigned type keeps 0xE9 from turning
    // negative where char is signed.
    for (unsigned char c : latin1)
        appendUtf8(out, c);
    return out;
}

std::string pdfTextToUtf8(const std::string &bytes)
{
    if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFE && (unsigned char)bytes[1] == 0xFF) {
        std::string le;
        // Swaps each pair after the byte order mark; an odd last byte is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            le.push_back(bytes[i + 1]);
            le.push_back(bytes[i]);
        }
        return utf16leToUtf8(le.data(), le.size());
    }
    if (bytes.size() >= 2 && (unsigned char)bytes[0] == 0xFF && (unsigned char)bytes[1] == 0xFE)
        return utf16leToUtf8(bytes.data() + 2, bytes.size() - 2);
    if (bytes.size() >= 3 && (unsigned char)bytes[0] == 0xEF && (unsigned char)bytes[1] == 0xBB
        && (unsigned char)bytes[2] == 0xBF)
        return bytes.substr(3);
    std::string out;
    for (unsigned char c : bytes) {
        unsigned cp = c;
        if (c >= 0x80 && c <= 0x9F)
            cp = kPdfDocHigh[c - 0x80];
        else if (c >= 0x18 && c <= 0x1F)
            cp = kPdfDocLow[c - 0x18];
        else if (c == 0xA0)
            cp = 0x20AC;
        else if (c == 0xAD)
            cp = 0xFFFD;
        appendUtf8(out, cp);
    }
    return out;
}

namespace {

// The PDFDocEncoding byte of a code point, or -1 when it has none.
int pdfDocByte(unsigned cp)
{
    // Bytes that mean the same as their code point. The gaps are positions PDFDocEncoding
    // reassigns or leaves undefined, so U+00A0 gets no byte: 0xA0 is the euro sign.
    if (cp < 0x18 || (cp >= 0x20 && cp < 0x80) || (cp > 0xA0 && cp <= 0xFF && cp != 0xAD))
        return int(cp);
    if (cp == 0x20AC)
        return 0xA0;
    for (int i = 0; i < 8; ++i)
        if (kPdfDocLow[i] == cp)
            return 0x18 + i;
    // Stops before the last entry, the U+FFFD placeholder for 0x9F, so a replacement character is
    // never given a byte.
    for (int i = 0; i < 31; ++i)
        if (kPdfDocHigh[i] == cp)
            return 0x80 + i;
    return -1;
}

} // namespace

bool utf8ToPdfDocEncoding(const std::string &utf8, std::string &out)
{
    // Cleared before utf8 is read, so out must not be the same string.
    out.clear();
    out.reserve(utf8.size());
    size_t i = 0;
    unsigned cp = 0;
    while (i < utf8.size()) {
        if (!decodeUtf8(utf8, i, cp))
            return false;
        const int b = pdfDocByte(cp);
        if (b < 0)
            return false;
        out.push_back(char(b));
    }
    return true;
}

std::string utf8ToPdfText(const std::string &utf8)
{
    std::string out;
    if (utf8ToPdfDocEncoding(utf8, out))
        return out;
    // Also reached for invalid UTF-8, whose bad sequences are then stored as U+FFFD.
    const std::string le = utf8ToUtf16le(utf8);
    out.assign("\xFE\xFF", 2);
    for (size_t i = 0; i + 1 < le.size(); i += 2) {
        out.push_back(le[i + 1]);
        out.push_back(le[i]);
    }
    return out;
}

unsigned long copyOut(const void *data, unsigned long size, void *buffer, unsigned long buflen)
{
    // A buffer that is too small is left untouched, with no partial copy; callers detect this by
    // comparing the result with buflen.
    if (buffer && buflen >= size && size)
        std::memcpy(buffer, data, size);
    return size;
}

unsigned long copyOutUtf16(const std::string &utf8, void *buffer, unsigned long buflen)
{
    std::string bytes = utf8ToUtf16le(utf8);
    // The terminator counts in the returned size, so empty text returns 2.
    bytes.push_back('\0');
    bytes.push_back('\0');
    return copyOut(bytes.data(), (unsigned long)bytes.size(), buffer, buflen);
}

unsigned long copyOutLatin(const std::string &text, void *buffer, unsigned long buflen)
{
    // Copies the bytes unconverted; c_str() guarantees the NUL that the + 1 includes.
    return copyOut(text.c_str(), (unsigned long)text.size() + 1, buffer, buflen);
}

} // namespace vy
