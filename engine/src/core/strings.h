// Text conversions and the two-call buffer convention of the engine's C
// functions.
#ifndef VY_ENGINE_STRINGS_H
#define VY_ENGINE_STRINGS_H

#include <string>

namespace vy {

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string &out, unsigned cp);
// UTF-8 -> UTF-16LE bytes (no terminator). Invalid sequences become U+FFFD.
std::string utf8ToUtf16le(const std::string &utf8);
// UTF-16LE bytes -> UTF-8; an odd last byte is ignored.
std::string utf16leToUtf8(const void *data, size_t bytes);
// A 0-terminated UTF-16LE string (FPDF_WIDESTRING) -> UTF-8.
std::string wideToUtf8(const unsigned short *wide);
// True when text is valid UTF-8.
bool isValidUtf8(const std::string &text);
// Bytes taken as Latin-1 -> UTF-8.
std::string latin1ToUtf8(const std::string &latin1);
// PDF text string bytes (UTF-16BE with BOM, UTF-8 with BOM, else
// PDFDocEncoding) -> UTF-8.
std::string pdfTextToUtf8(const std::string &bytes);
// UTF-8 -> PDFDocEncoding bytes into out; false (out undefined) when a
// character has no PDFDocEncoding code or the text is not valid UTF-8.
bool utf8ToPdfDocEncoding(const std::string &utf8, std::string &out);
// UTF-8 -> PDF text string bytes: PDFDocEncoding when every character has
// a code there, otherwise FE FF and UTF-16BE.
std::string utf8ToPdfText(const std::string &utf8);

// Two-call convention: always returns size; copies data into buffer only
// when buffer is given and buflen >= size.
unsigned long copyOut(const void *data, unsigned long size, void *buffer, unsigned long buflen);
// UTF-16LE with a 2-byte terminator, from UTF-8.
unsigned long copyOutUtf16(const std::string &utf8, void *buffer, unsigned long buflen);
// 8-bit text with a NUL terminator.
unsigned long copyOutLatin(const std::string &text, void *buffer, unsigned long buflen);

} // namespace vy

#endif
