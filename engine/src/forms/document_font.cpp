// Fonts of the document for the field text layout.
#include "forms/document_font.h"

#include "core/guarded.h"

#include <cmath>

namespace vy {
namespace forms {

// Loads a font dictionary through MuPDF and answers for each Unicode character which code it has,
// how wide it is and which bytes stand for it in a content string. load() has to succeed first: it
// picks one of three ways to find codes, and charWidth() and encode() both go through charCode(),
// so they agree on which characters exist. DocumentFonts lines up several such fonts by index and
// asks them in the order they were added.
bool DocumentFont::load(const Pdf &pdf, pdf_obj *fontDict)
{
    m_ctx = pdf.ctx();
    m_codes.clear();
    const std::string subtype = pdf.bytes(pdf.get(fontDict, "Subtype"));
    const std::string baseFont = pdf.bytes(pdf.get(fontDict, "BaseFont"));
    const std::string encoding = pdf.bytes(pdf.get(fontDict, "Encoding"));
    // Two-byte fonts are read through an identity encoding only.
    m_twoBytes = subtype == "Type0";
    // With an identity encoding the two bytes of a character are its CID, which is what encode()
    // writes. Other encodings would need a mapping that is not kept here.
    if (m_twoBytes && encoding != "Identity-H" && encoding != "Identity-V")
        return false;
    m_symbolic = baseFont == "Symbol" || baseFont == "ZapfDingbats";
    // A two-byte font whose CIDs are its glyph numbers is read through the
    // font program's own character map.
    m_glyphCodes = false;
    if (m_twoBytes) {
        pdf_obj *descendant = pdf.at(pdf.get(fontDict, "DescendantFonts"), 0);
        pdf_obj *map = pdf.isDict(descendant) ? pdf.get(descendant, "CIDToGIDMap") : nullptr;
        m_glyphCodes = pdf.isDict(descendant) && pdf.nameIs(pdf.get(descendant, "Subtype"), "CIDFontType2")
                       && (!map || pdf.nameIs(map, "Identity"));
    }
    float ascender = 0, descender = 0;
    const bool loaded = guarded(m_ctx, [&] {
        m_desc.reset(pdf_load_font(m_ctx, pdf.doc(), nullptr, fontDict));
        pdf_font_desc *d = m_desc.get();
        // A zero in the descriptor is taken as no value, and the font program's own figure is
        // used. That one is in units of the em, hence the factor: 0.75 becomes 750.
        ascender = d->ascent != 0 ? d->ascent : fz_font_ascender(m_ctx, d->font) * 1000;
        descender = d->descent != 0 ? d->descent : fz_font_descender(m_ctx, d->font) * 1000;
    });
    if (!loaded || !m_desc) {
        m_desc.reset();
        return false;
    }
    m_ascent = int(std::lround(ascender));
    m_descent = int(std::lround(descender));
    // Unicode to code: the first code that stands for the character.
    const pdf_font_desc *d = m_desc.get();
    const size_t codes = m_twoBytes ? d->cid_to_ucs_len : std::min<size_t>(d->cid_to_ucs_len, 256);
    // Counting down lets lower codes overwrite higher ones. If codes 32 and 160 both stand for a
    // space, 32 is stored last and stays. Entries of 0 and U+FFFD name no usable character.
    for (size_t code = codes; code-- > 0;) {
        const unsigned short ucs = d->cid_to_ucs[code];
        if (ucs != 0 && ucs != 0xFFFD)
            m_codes[ucs] = int(code);
    }
    return true;
}

int DocumentFont::charCode(uint32_t unicode) const
{
    if (!m_desc)
        return -1;
    // The two symbol fonts bypass the Unicode map: the character's value is taken as the code
    // itself, so 0x41 is code 0x41 and values from 0x100 up have none.
    if (m_symbolic)
        return unicode < 0x100 ? int(unicode) : -1;
    if (m_glyphCodes) {
        int glyph = 0;
        guarded(m_ctx, [&] { glyph = fz_encode_character(m_ctx, m_desc.get()->font, int(unicode)); });
        // Glyph 0 is the missing glyph, so it is reported as no code.
        return glyph > 0 ? glyph : -1;
    }
    const auto it = m_codes.find(unicode);
    return it == m_codes.end() ? -1 : it->second;
}

int DocumentFont::charWidth(uint32_t unicode) const
{
    const int code = charCode(unicode);
    if (code < 0)
        return 0;
    // The width stays 0 if the lookup fails inside guarded().
    int width = 0;
    guarded(m_ctx, [&] { width = pdf_lookup_hmtx(m_ctx, m_desc.get(), code).w; });
    return width;
}

std::string DocumentFont::encode(uint32_t unicode) const
{
    const int code = charCode(unicode);
    if (code < 0)
        return std::string();
    // Two-byte codes are written high byte first: 0x0141 gives the bytes 01 41.
    if (m_twoBytes)
        return std::string {char((code >> 8) & 0xFF), char(code & 0xFF)};
    return std::string(1, char(code));
}

void DocumentFonts::add(DocumentFont font, const std::string &alias)
{
    // Both vectors grow together, since a font and its alias are found by the same index.
    m_fonts.push_back(std::move(font));
    m_aliases.push_back(alias);
}

const DocumentFont *DocumentFonts::font(int index) const
{
    return index >= 0 && size_t(index) < m_fonts.size() ? &m_fonts[size_t(index)] : nullptr;
}

int DocumentFonts::charWidth(int fontIndex, uint32_t c)
{
    const DocumentFont *f = font(fontIndex);
    return f ? f->charWidth(c) : 0;
}

int DocumentFonts::ascent(int fontIndex)
{
    const DocumentFont *f = font(fontIndex);
    return f ? f->ascent() : 0;
}

int DocumentFonts::descent(int fontIndex)
{
    const DocumentFont *f = font(fontIndex);
    return f ? f->descent() : 0;
}

int DocumentFonts::fontIndexFor(uint32_t c)
{
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i].charCode(c) >= 0)
            return int(i);
    return -1;
}

std::string DocumentFonts::alias(int fontIndex)
{
    // font() does the range check for the index into m_aliases as well.
    return font(fontIndex) ? m_aliases[size_t(fontIndex)] : std::string();
}

std::string DocumentFonts::encode(int fontIndex, uint32_t c)
{
    const DocumentFont *f = font(fontIndex);
    return f ? f->encode(c) : std::string();
}

} // namespace forms
} // namespace vy
