#pragma once

#include <QRect>
#include <QSize>

// Main-window size rules: the window size is kept as fractions of the
// available screen area, never as pixels or positions.
namespace VyStartupGeometry {

// A value above 1 becomes 1; a value that is not above 0 (NaN included)
// becomes 0.
double clampRelative(double p_value);

// The window rectangle for the relative sizes on the available area: at
// least 100 × 100 pixels, centred on the area's centre.
QRect initialGeometry(const QRect &p_available, double p_relativeWidth, double p_relativeHeight);

// The window size as clamped fractions of the available area.
double relativeExtent(int p_window, int p_available);

} // namespace VyStartupGeometry
