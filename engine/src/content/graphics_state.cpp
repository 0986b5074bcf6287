#include "content/graphics_state.h"

namespace vy {
namespace content {

const char *const kBlendNames[16] = {"Normal",     "Multiply",   "Screen",    "Overlay",   "Darken",     "Lighten",
                                     "ColorDodge", "ColorBurn",  "HardLight", "SoftLight", "Difference", "Exclusion",
                                     "Hue",        "Saturation", "Color",     "Luminosity"};
const char *const kIntentNames[4] = {"RelativeColorimetric", "AbsoluteColorimetric", "Saturation", "Perceptual"};

} // namespace content
} // namespace vy
