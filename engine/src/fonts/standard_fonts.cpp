// The built-in programs of the 14 standard fonts and the names that stand
// for them.
#include "fonts/standard_fonts.h"

#include "core/entry.h"

#include "vypdf_font.h"

#include <strings.h>

namespace vy {
namespace fonts {

namespace {

// The standard names in index order; MuPDF knows its programs by these.
const char *const kStandardNames[14] = {"Courier",     "Courier-Bold",   "Courier-BoldOblique",   "Courier-Oblique",
                                        "Helvetica",   "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique",
                                        "Times-Roman", "Times-Bold",     "Times-BoldItalic",      "Times-Italic",
                                        "Symbol",      "ZapfDingbats"};

// The values run from 0 to 13 in the order of kStandardNames, because an alias's value is used
// directly as an index into that array: TimesBold is 9, and kStandardNames[9] is "Times-Bold".
// Reordering one list without the other would give an alias the name and program of a different
// font.
enum : signed char {
    Courier,
    CourierBold,
    CourierBoldOblique,
    CourierOblique,
    Helvetica,
    HelveticaBold,
    HelveticaBoldOblique,
    HelveticaOblique,
    Times,
    TimesBold,
    TimesBoldItalic,
    TimesItalic,
    Symbol,
    ZapfDingbats
};

// Ties one spelling to the font it stands for. Many spellings may share an index, so the step from
// name to index cannot be reversed: standardFontName gives back the standard name, not the alias
// that was looked up.
struct Alias
{
    const char *name;
    // One of the enumerators above, so 0 to 13. The -1 for an unknown name comes from
    // standardFontIndex and does not occur in the table.
    signed char index;
};

// Names documents give the standard fonts, the standard names among them
// (89 entries).
const Alias kAliases[] = {
        {"Arial", Helvetica},
        {"Arial,Bold", HelveticaBold},
        {"Arial,BoldItalic", HelveticaBoldOblique},
        {"Arial,Italic", HelveticaOblique},
        {"Arial-Bold", HelveticaBold},
        {"Arial-BoldItalic", HelveticaBoldOblique},
        {"Arial-BoldItalicMT", HelveticaBoldOblique},
        {"Arial-BoldMT", HelveticaBold},
        {"Arial-Italic", HelveticaOblique},
        {"Arial-ItalicMT", HelveticaOblique},
        {"ArialBold", HelveticaBold},
        {"ArialBoldItalic", HelveticaBoldOblique},
        {"ArialItalic", HelveticaOblique},
        {"ArialMT", Helvetica},
        {"ArialMT,Bold", HelveticaBold},
        {"ArialMT,BoldItalic", HelveticaBoldOblique},
        {"ArialMT,Italic", HelveticaOblique},
        {"ArialRoundedMTBold", HelveticaBold},
        {"Courier", Courier},
        {"Courier,Bold", CourierBold},
        {"Courier,BoldItalic", CourierBoldOblique},
        {"Courier,Italic", CourierOblique},
        {"Courier-Bold", CourierBold},
        {"Courier-BoldOblique", CourierBoldOblique},
        {"Courier-Oblique", CourierOblique},
        {"CourierBold", CourierBold},
        {"CourierBoldItalic", CourierBoldOblique},
        {"CourierItalic", CourierOblique},
        {"CourierNew", Courier},
        {"CourierNew,Bold", CourierBold},
        {"CourierNew,BoldItalic", CourierBoldOblique},
        {"CourierNew,Italic", CourierOblique},
        {"CourierNew-Bold", CourierBold},
        {"CourierNew-BoldItalic", CourierBoldOblique},
        {"CourierNew-Italic", CourierOblique},
        {"CourierNewBold", CourierBold},
        {"CourierNewBoldItalic", CourierBoldOblique},
        {"CourierNewItalic", CourierOblique},
        {"CourierNewPS-BoldItalicMT", CourierBoldOblique},
        {"CourierNewPS-BoldMT", CourierBold},
        {"CourierNewPS-ItalicMT", CourierOblique},
        {"CourierNewPSMT", Courier},
        {"CourierStd", Courier},
        {"CourierStd-Bold", CourierBold},
        {"CourierStd-BoldOblique", CourierBoldOblique},
        {"CourierStd-Oblique", CourierOblique},
        {"Helvetica", Helvetica},
        {"Helvetica,Bold", HelveticaBold},
        {"Helvetica,BoldItalic", HelveticaBoldOblique},
        {"Helvetica,Italic", HelveticaOblique},
        {"Helvetica-Bold", HelveticaBold},
        {"Helvetica-BoldItalic", HelveticaBoldOblique},
        {"Helvetica-BoldOblique", HelveticaBoldOblique},
        {"Helvetica-Italic", HelveticaOblique},
        {"Helvetica-Oblique", HelveticaOblique},
        {"HelveticaBold", HelveticaBold},
        {"HelveticaBoldItalic", HelveticaBoldOblique},
        {"HelveticaItalic", HelveticaOblique},
        {"Symbol", Symbol},
        {"SymbolMT", Symbol},
        {"Times-Bold", TimesBold},
        {"Times-BoldItalic", TimesBoldItalic},
        {"Times-Italic", TimesItalic},
        {"Times-Roman", Times},
        {"TimesBold", TimesBold},
        {"TimesBoldItalic", TimesBoldItalic},
        {"TimesItalic", TimesItalic},
        {"TimesNewRoman", Times},
        {"TimesNewRoman,Bold", TimesBold},
        {"TimesNewRoman,BoldItalic", TimesBoldItalic},
        {"TimesNewRoman,Italic", TimesItalic},
        {"TimesNewRoman-Bold", TimesBold},
        {"TimesNewRoman-BoldItalic", TimesBoldItalic},
        {"TimesNewRoman-Italic", TimesItalic},
        {"TimesNewRomanBold", TimesBold},
        {"TimesNewRomanBoldItalic", TimesBoldItalic},
        {"TimesNewRomanItalic", TimesItalic},
        {"TimesNewRomanPS", Times},
        {"TimesNewRomanPS-Bold", TimesBold},
        {"TimesNewRomanPS-BoldItalic", TimesBoldItalic},
        {"TimesNewRomanPS-BoldItalicMT", TimesBoldItalic},
        {"TimesNewRomanPS-BoldMT", TimesBold},
        {"TimesNewRomanPS-Italic", TimesItalic},
        {"TimesNewRomanPS-ItalicMT", TimesItalic},
        {"TimesNewRomanPSMT", Times},
        {"TimesNewRomanPSMT,Bold", TimesBold},
        {"TimesNewRomanPSMT,BoldItalic", TimesBoldItalic},
        {"TimesNewRomanPSMT,Italic", TimesItalic},
        {"ZapfDingbats", ZapfDingbats},
};

} // namespace

// Scans the table from the top and returns the index of the first match. "arial,bold" matches
// "Arial,Bold" and gives 5, the index of "Helvetica-Bold".
int standardFontIndex(const char *name)
{
    // strcasecmp must not be handed a null pointer, so null is answered before the scan.
    if (!name)
        return -1;
    for (const Alias &a : kAliases) {
        // The whole name has to match apart from case. Spaces and prefixes count as differences,
        // so "Times New Roman" or a name with a subset tag such as "ABCDEF+Arial" finds nothing.
        if (strcasecmp(name, a.name) == 0)
            return a.index;
    }
    return -1;
}

// The range test lets a -1 from standardFontIndex be passed straight in and come out as null. The
// result points to a string constant, so it stays valid and must not be freed.
const char *standardFontName(int index)
{
    return index >= 0 && index < 14 ? kStandardNames[index] : nullptr;
}

} // namespace fonts
} // namespace vy

using vy::fonts::standardFontIndex;

// Aliases count as well as the 14 standard names: "ArialMT" gives 1.
int VyPDFFont_IsStandardFontName(const char *name)
{
    return vy::entry<vy::Needs::Nothing>(0, [&] { return standardFontIndex(name) >= 0 ? 1 : 0; });
}

// Index 0 is a valid answer (any Courier alias in regular style), so callers must compare with -1
// and not test for zero.
int VyPDFFont_GetStandardFontIndex(const char *name)
{
    return vy::entry<vy::Needs::Nothing>(-1, [&] { return standardFontIndex(name); });
}

const char *VyPDFFont_GetStandardFontName(int index)
{
    return vy::entry<vy::Needs::Nothing>(nullptr, [&] { return vy::fonts::standardFontName(index); });
}

// Goes from the name to an index and from there to the standard name, since MuPDF looks its
// programs up by the standard names: "ArialMT" becomes 4, then "Helvetica". When the result is 0,
// neither output has been written.
int VyPDFFont_GetStandardFontData(const char *name, const unsigned char **data, unsigned int *size)
{
    // The three functions above read constant tables and take no context; this one needs it for
    // the MuPDF lookup.
    return vy::entry(0, [&](fz_context *ctx) {
        const int index = standardFontIndex(name);
        if (index < 0)
            return 0;
        const unsigned char *program = nullptr;
        int length = 0;
        vy::checked(ctx, [&] { program = fz_lookup_base14_font(ctx, vy::fonts::standardFontName(index), &length); });
        // A missing or empty program counts as failure, which also keeps a negative length from
        // reaching the unsigned cast below.
        if (!program || length <= 0)
            return 0;
        // Each output is optional, so a caller can ask for the size alone. The pointer leads to
        // the data built into MuPDF, not to a copy: the caller must neither change nor free it.
        if (data)
            *data = program;
        if (size)
            *size = static_cast<unsigned int>(length);
        return 1;
    });
}
