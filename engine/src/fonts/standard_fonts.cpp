// The built-in programs of the 14 standard fonts.
#include "fonts/standard_fonts.h"

#include "core/entry.h"

#include "vypdf_font.h"

#include <strings.h>

namespace {

// The standard names in index order; MuPDF knows its programs by these.
const char *const kStandardNames[14] = {"Courier",     "Courier-Bold",   "Courier-BoldOblique",   "Courier-Oblique",
                                        "Helvetica",   "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique",
                                        "Times-Roman", "Times-Bold",     "Times-BoldItalic",      "Times-Italic",
                                        "Symbol",      "ZapfDingbats"};

} // namespace

namespace vy {
namespace fonts {

const char *standardFontName(int index)
{
    return index >= 0 && index < kStandardFontCount ? kStandardNames[index] : nullptr;
}

int standardFontIndex(const char *name)
{
    for (int i = 0; name && i < kStandardFontCount; ++i) {
        if (strcasecmp(name, kStandardNames[i]) == 0)
            return i;
    }
    return -1;
}

} // namespace fonts
} // namespace vy

int VyPDFFont_GetStandardFontData(const char *name, const unsigned char **data, unsigned int *size)
{
    if (!name)
        return 0;
    const int index = vy::fonts::standardFontIndex(name);
    if (index < 0)
        return 0;
    const unsigned char *program = nullptr;
    int length = 0;
    const bool found = vy::entry(false, [&](fz_context *ctx) {
        vy::checked(ctx, [&] { program = fz_lookup_base14_font(ctx, kStandardNames[index], &length); });
        return program && length > 0;
    });
    if (!found)
        return 0;
    if (data)
        *data = program;
    if (size)
        *size = static_cast<unsigned int>(length);
    return 1;
}
