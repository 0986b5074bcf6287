/*
 * Gives the blend mode and rendering intent names by index, and turns a colour's RGB fallback and
 * an alpha into 0..255 integers.
 */
#include "content/graphics_state.h"

#include <algorithm>
#include <cmath>

namespace vy {
namespace content {

const char *const kBlendNames[16] = {"Normal",     "Multiply",   "Screen",    "Overlay",   "Darken",     "Lighten",
                                     "ColorDodge", "ColorBurn",  "HardLight", "SoftLight", "Difference", "Exclusion",
                                     "Hue",        "Saturation", "Color",     "Luminosity"};
const char *const kIntentNames[4] = {"RelativeColorimetric", "AbsoluteColorimetric", "Saturation", "Perceptual"};

} // namespace content
} // namespace vy

namespace vy {
namespace content {

bool colorToRgba(const Color &c, float alpha, unsigned *R, unsigned *G, unsigned *B, unsigned *A)
{
    // The outputs stay untouched on false. Clamping comes before scaling, so 1.2 gives 255, and
    // 0.5 gives 127.5, which lround takes up to 128.
    if (!c.hasRgb)
        return false;
    *R = (unsigned)std::lround(std::clamp(c.rgb[0], 0.f, 1.f) * 255);
    *G = (unsigned)std::lround(std::clamp(c.rgb[1], 0.f, 1.f) * 255);
    *B = (unsigned)std::lround(std::clamp(c.rgb[2], 0.f, 1.f) * 255);
    *A = (unsigned)std::lround(std::clamp(alpha, 0.f, 1.f) * 255);
    return true;
}

} // namespace content
} // namespace vy
