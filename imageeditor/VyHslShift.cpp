/*
 * Precomputes the parts of an HSL conversion that depend only on small integers, for the inline
 * map() to look up. The first VyHslShift built fills the tables and later ones refer to the same
 * set, so an object holds little more than its deltas. The tables are not written again, which
 * lets several threads call map() at once.
 */
#include "VyHslShift.h"

VyHslShift::VyHslShift(int p_deltaHue, int p_deltaSaturation, int p_deltaLightness)
    : m_tables(tables()), m_deltaHue(p_deltaHue), m_deltaSaturation(p_deltaSaturation),
      m_deltaLightness(p_deltaLightness)
{ }

const VyHslShift::Tables &VyHslShift::tables()
{
    // Built once, with QColor's own steps (toHsl, then toRgb of an HSL colour).
    static const Tables *const built = [] {
        auto *t = new Tables;
        for (int v = 0; v < 256; ++v)
            t->channel[v] = double(v * 0x101) / 65535.0;
        for (int maxI = 0; maxI < 256; ++maxI) {
            // Entries with min above max stay unset; map() indexes with the true maximum and
            // minimum, so it does not reach them.
            for (int minI = 0; minI <= maxI; ++minI) {
                const double max = t->channel[maxI];
                const double min = t->channel[minI];
                const double delta = max - min;
                const double delta2 = max + min;
                const double lightness = 0.5 * delta2;
                const int l16 = qRound(lightness * 65535);
                int s16 = 0;
                // Equal components mean grey: saturation stays 0, and black and white avoid
                // dividing 0 by 0.
                if (!qFuzzyIsNull(delta))
                    s16 = lightness < 0.5 ? qRound((delta / delta2) * 65535) : qRound((delta / (2.0 - delta2)) * 65535);
                t->satLight[maxI * 256 + minI] = std::uint16_t(to8(s16 & 0xffff) | (to8(l16 & 0xffff) << 8));
            }
        }
        for (int h = 0; h < 360; ++h) {
            const double hue = double(h * 100) / 36000.0;
            const double shifted[3] = {hue + (1.0 / 3.0), hue, hue - (1.0 / 3.0)};
            for (int i = 0; i < 3; ++i) {
                double t3 = shifted[i];
                if (t3 < 0.0)
                    t3 += 1.0;
                else if (t3 > 1.0)
                    t3 -= 1.0;
                const double sixT3 = t3 * 6.0;
                // For hue 0, red has t3 = 1/3 and takes formula 1 (t2), while green has t3 = 0 and
                // takes formula 0 with k = 0 (t1).
                if (sixT3 < 1.0)
                    t->hue[h][i] = {0, sixT3};
                else if (t3 * 2.0 < 1.0)
                    t->hue[h][i] = {1, 0.0};
                else if (t3 * 3.0 < 2.0)
                    t->hue[h][i] = {2, 2.0 / 3.0 - t3};
                else
                    t->hue[h][i] = {3, 0.0};
            }
        }
        return t;
    }();
    return *built;
}
