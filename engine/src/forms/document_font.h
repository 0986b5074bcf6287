// A font of the document (a font dictionary loaded by MuPDF) as the
// field text layout uses it: character codes for Unicode characters,
// advances and vertical metrics.
#ifndef VY_FORMS_DOCUMENT_FONT_H
#define VY_FORMS_DOCUMENT_FONT_H

#include "core/scoped.h"
#include "forms/pdf_access.h"
#include "forms/variable_text.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vy {
namespace forms {

class DocumentFont
{
public:
    // Loads the font dictionary; false when MuPDF cannot.
    bool load(const Pdf &pdf, pdf_obj *fontDict);

    bool isLoaded() const { return bool(m_desc); }
    // The code of a character, or -1 when the font's encoding has none.
    int charCode(uint32_t unicode) const;
    // Advance in thousandths of the em (0 without a code).
    int charWidth(uint32_t unicode) const;
    int ascent() const { return m_ascent; }
    int descent() const { return m_descent; }
    // The bytes of the character's code (two for two-byte fonts); "" when
    // the font has none.
    std::string encode(uint32_t unicode) const;

private:
    fz_context *m_ctx = nullptr;
    FontDescRef m_desc;
    std::unordered_map<uint32_t, int> m_codes;
    bool m_twoBytes = false;
    bool m_symbolic = false;
    bool m_glyphCodes = false;
    int m_ascent = 0;
    int m_descent = 0;
};

// The fonts of a field's text: the DA font as font 0 and, when given,
// stand-ins for the characters it lacks, each under its resource name.
class DocumentFonts : public TextMetrics
{
public:
    void add(DocumentFont font, const std::string &alias);
    int charWidth(int fontIndex, uint32_t c) override;
    int ascent(int fontIndex) override;
    int descent(int fontIndex) override;
    int fontIndexFor(uint32_t c) override;
    std::string alias(int fontIndex) override;
    std::string encode(int fontIndex, uint32_t c) override;

private:
    const DocumentFont *font(int index) const;
    std::vector<DocumentFont> m_fonts;
    std::vector<std::string> m_aliases;
};

} // namespace forms
} // namespace vy

#endif
