// The 14 standard PDF fonts by index and name.
#ifndef VY_FONTS_STANDARD_FONTS_H
#define VY_FONTS_STANDARD_FONTS_H

namespace vy {
namespace fonts {

// The standard names in index order: Courier, Courier-Bold,
// Courier-BoldOblique, Courier-Oblique, Helvetica, Helvetica-Bold,
// Helvetica-BoldOblique, Helvetica-Oblique, Times-Roman, Times-Bold,
// Times-BoldItalic, Times-Italic, Symbol, ZapfDingbats.
constexpr int kStandardFontCount = 14;
// The name of an index, or null outside 0..13.
const char *standardFontName(int index);
// The index of a standard name (any case), or -1.
int standardFontIndex(const char *name);

} // namespace fonts
} // namespace vy

#endif
