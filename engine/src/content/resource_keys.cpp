/*
 * Puts graphics states into a strict order so that they can serve as keys of ordered containers
 * and equal states are found again. The comparison is lexicographic: the first field that differs
 * decides, and floats go through a helper that also ranks NaN. The header's equality is built from
 * this order, so a field skipped here would make two different states count as equal.
 */
#include "content/resource_keys.h"

#include <cmath>

namespace vy {
namespace content {

static int cmpFloat(float a, float b)
{
    // A plain < is false both ways against NaN, which would make it equivalent to every number and
    // break the ordering. So NaNs equal each other and rank after all numbers: NaN against 1 gives
    // 1.
    bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb)
        return na == nb ? 0 : (na ? 1 : -1);
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool GraphicsData::operator<(const GraphicsData &o) const
{
    int c;
    if ((c = cmpFloat(fillAlpha, o.fillAlpha)))
        return c < 0;
    if ((c = cmpFloat(strokeAlpha, o.strokeAlpha)))
        return c < 0;
    if (blend != o.blend)
        return blend < o.blend;
    if ((c = cmpFloat(miter, o.miter)))
        return c < 0;
    // Length goes before content, so {5} sorts before {1, 2} and the loop below can index both
    // arrays.
    if (dash.size() != o.dash.size())
        return dash.size() < o.dash.size();
    for (size_t i = 0; i < dash.size(); ++i)
        if ((c = cmpFloat(dash[i], o.dash[i])))
            return c < 0;
    if ((c = cmpFloat(phase, o.phase)))
        return c < 0;
    // Compared by address: two masks with the same content in different objects give different
    // keys.
    if (softMask != o.softMask)
        return softMask < o.softMask;
    if (alphaIsShape != o.alphaIsShape)
        return alphaIsShape < o.alphaIsShape;
    if (intent != o.intent)
        return intent < o.intent;
    if ((c = cmpFloat(flatness, o.flatness)))
        return c < 0;
    if ((c = cmpFloat(smoothness, o.smoothness)))
        return c < 0;
    if (fillOverprint != o.fillOverprint)
        return fillOverprint < o.fillOverprint;
    if (strokeOverprint != o.strokeOverprint)
        return strokeOverprint < o.strokeOverprint;
    if (overprintMode != o.overprintMode)
        return overprintMode < o.overprintMode;
    return strokeAdjust < o.strokeAdjust;
}

} // namespace content
} // namespace vy
