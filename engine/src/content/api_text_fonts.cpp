// What text objects tell about their font: names, family, weight, italic
// and standard-font status, from the PDF font (kind 0) or from the font
// program MuPDF loaded for it (other kinds).
#include "content/api_support.h"

#include "content/font.h"
#include "content/text_object.h"
#include "fonts/standard_fonts.h"

#include "vypdf_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using vy::content::Font;
using vy::content::TextObject;

const Font *fontOf(const TextObject &t)
{
    // Null when the object has no text state or the state has no font; withFont turns either into
    // its fallback.
    return t.text ? t.text->font.get() : nullptr;
}

// Walks from the PDF font to its descriptor, then to the MuPDF font and its FreeType face, with
// null if a link is missing. The face belongs to the MuPDF font and must not be released by
// callers.
FT_Face faceOf(fz_context *ctx, const Font *font)
{
    pdf_font_desc *d = font ? font->desc.get() : nullptr;
    return d && d->font ? static_cast<FT_Face>(fz_font_ft_face(ctx, d->font)) : nullptr;
}

// The two-call protocol of the name functions: the length with the NUL;
// the copy only into a buffer that is large enough.
unsigned long copyName(const std::string &s, char *buffer, unsigned long buflen)
{
    // "Arial" needs 6; with a buflen of 5 nothing is written and 6 is returned. An empty name
    // still gives 1, which sets it apart from the 0 of an object without a font.
    const unsigned long needed = (unsigned long)s.size() + 1;
    if (buffer && buflen >= needed)
        memcpy(buffer, s.c_str(), needed);
    return needed;
}

std::string programPsName(FT_Face face)
{
    const char *ps = face ? FT_Get_Postscript_Name(face) : nullptr;
    // FreeType returns null for a face without such a name, and a std::string must not be built
    // from null.
    return ps ? ps : "";
}

// The program's base name: its PostScript name, else its family with the
// style appended.
std::string programBaseName(FT_Face face)
{
    const std::string ps = programPsName(face);
    // "Untitled" is treated as no name at all, so the family and style get their chance.
    if (!ps.empty() && ps != "Untitled")
        return ps;
    if (!face)
        return std::string();
    std::string family = face->family_name && *face->family_name ? face->family_name : "Untitled";
    const bool trueType = FT_IS_SFNT(face);
    // Spaces are dropped before the style is added, so only the family loses them: "Times New
    // Roman" with "Bold Italic" becomes "TimesNewRoman,Bold Italic". A face that is not SFNT keeps
    // its spaces and is joined with one, as in "Nimbus Sans Bold".
    if (trueType)
        family.erase(std::remove(family.begin(), family.end(), ' '), family.end());
    const std::string style = face->style_name ? face->style_name : "";
    if (!style.empty() && style != "Regular")
        family += (trueType ? "," : " ") + style;
    return family;
}

// A standard name alone is not enough: the font must also be a Type1 font with no embedded
// program.
bool isStandard(const Font *font)
{
    return font && font->subtype == "Type1" && !font->embedded
           && vy::fonts::standardFontIndex(font->baseFont.c_str()) >= 0;
}

// The fallback has the very type that body returns, worked out without calling it, so both
// branches below agree. It is returned for a handle that is not a text object and for a text
// object without a font.
template<typename F>
auto withFont(FPDF_PAGEOBJECT text_object, decltype(std::declval<F>()(nullptr, nullptr)) fallback, F &&body)
{
    return vy::content::withObject<TextObject>(text_object, fallback, [&](fz_context *ctx, TextObject &t) {
        const Font *font = fontOf(t);
        return font ? body(ctx, font) : fallback;
    });
}

} // namespace

extern "C" {

unsigned long VyPDFTextObj_GetFontBaseName(FPDF_PAGEOBJECT text_object, int kind, char *buffer, unsigned long buflen)
{
    return withFont(text_object, 0ul, [&](fz_context *ctx, const Font *font) {
        return copyName(kind == 0 ? font->baseFont : programBaseName(faceOf(ctx, font)), buffer, buflen);
    });
}

unsigned long VyPDFTextObj_GetFontPsName(FPDF_PAGEOBJECT text_object, int kind, char *buffer, unsigned long buflen)
{
    return withFont(text_object, 0ul, [&](fz_context *ctx, const Font *font) -> unsigned long {
        // Kind 0 gives 0 and leaves the buffer alone, unlike a program without a PostScript name,
        // which gives 1 for the empty string.
        if (kind == 0)
            return 0;
        return copyName(programPsName(faceOf(ctx, font)), buffer, buflen);
    });
}

unsigned long VyPDFTextObj_GetFontFamilyName(FPDF_PAGEOBJECT text_object, int kind, char *buffer, unsigned long buflen)
{
    return withFont(text_object, 0ul, [&](fz_context *ctx, const Font *font) {
        if (kind == 0)
            return copyName(font->family, buffer, buflen);
        FT_Face face = faceOf(ctx, font);
        // Unlike the base name, the family is given as the face has it: spaces stay and no
        // "Untitled" is put in for a missing one.
        return copyName(face && face->family_name ? face->family_name : "", buffer, buflen);
    });
}

int VyPDFTextObj_IsStandardFont(FPDF_PAGEOBJECT text_object)
{
    return withFont(text_object, 0, [](fz_context *, const Font *font) { return isStandard(font) ? 1 : 0; });
}

int VyPDFTextObj_GetStandardFontIndex(FPDF_PAGEOBJECT text_object)
{
    return withFont(text_object, -1, [](fz_context *, const Font *font) {
        // The check comes first so that an embedded font gives -1 even when its name is a standard
        // one.
        return isStandard(font) ? vy::fonts::standardFontIndex(font->baseFont.c_str()) : -1;
    });
}

int VyPDFTextObj_GetFontWeight(FPDF_PAGEOBJECT text_object)
{
    return withFont(text_object, -1, [](fz_context *, const Font *font) { return font->weight(); });
}

int VyPDFTextObj_IsFontItalic(FPDF_PAGEOBJECT text_object, int kind)
{
    return withFont(text_object, 0, [&](fz_context *ctx, const Font *font) -> int {
        // The result is the flag bit itself, not 1, so callers should test for nonzero.
        if (kind == 0)
            return font->flags & Font::kItalicFlag ? Font::kItalicFlag : 0;
        FT_Face face = faceOf(ctx, font);
        if (!face)
            return 0;
        // The face's own flag decides first; the style name is searched only when the flag is not
        // set.
        if (face->style_flags & FT_STYLE_FLAG_ITALIC)
            return 1;
        std::string style = face->style_name ? face->style_name : "";
        for (char &c : style)
            c = char(tolower((unsigned char)c));
        // "Bold Italic" matches once in lower case, while "Oblique" without the flag gives 0.
        return style.find("italic") != std::string::npos ? 1 : 0;
    });
}

} // extern "C"
