// The 14 standard PDF fonts: their names in index order and the alias
// names documents use for them.
#ifndef VY_ENGINE_STANDARD_FONTS_H
#define VY_ENGINE_STANDARD_FONTS_H

namespace vy {
namespace fonts {

// Index 0..13 of a standard font named by one of its names or aliases
// ("Arial,Bold", "TimesNewRomanPSMT" ...), compared without regard to
// case; -1 for null or any other name.
int standardFontIndex(const char *name);
constexpr int kStandardFontCount = 14;
// The standard name of an index 0..13; null otherwise.
const char *standardFontName(int index);

} // namespace fonts
} // namespace vy

#endif
