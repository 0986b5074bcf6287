/*
 * Converts between window sizes in pixels and shares of the available screen area, keeping shares
 * within 0 to 1.
 */
#include "VyStartupGeometry.h"

#include <algorithm>

namespace VyStartupGeometry {

double clampRelative(double p_value)
{
    // Negated so that NaN also gives 0.
    if (!(p_value > 0.0))
        return 0.0;
    return std::min(p_value, 1.0);
}

QRect initialGeometry(const QRect &p_available, double p_relativeWidth, double p_relativeHeight)
{
    const double widthF = std::max(p_available.width() * clampRelative(p_relativeWidth), 100.0);
    const double heightF = std::max(p_available.height() * clampRelative(p_relativeHeight), 100.0);
    const int width = static_cast<int>(widthF);
    const int height = static_cast<int>(heightF);
    const QPoint centre = p_available.center();
    // With 1920 pixels from 0 and share 0.5, the centre is 959, the width 960 and the left edge
    // 479.
    return QRect(centre.x() - width / 2, centre.y() - height / 2, width, height);
}

double relativeExtent(int p_window, int p_available)
{
    if (p_available <= 0)
        return 0.0;
    return clampRelative(static_cast<double>(p_window) / static_cast<double>(p_available));
}

} // namespace VyStartupGeometry
