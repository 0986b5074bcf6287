#include "VyHslShift.h"

VyHslShift::VyHslShift(int p_deltaHue, int p_deltaSaturation, int p_deltaLightness)
    : m_tables(tables()), m_deltaHue(p_deltaHue), m_deltaSaturation(p_deltaSaturation),
      m_deltaLightness(p_deltaLightness)
{ }

const VyHslShift::Tables &VyHslShift::tables()
{
    static const Tables t = [] {
        Tables made;
        for (int v = 0; v < 256; ++v)
            made.channel[v] = double(v * 0x101) / 65535.0;
        for (int h = 0; h < 360; ++h)
            made.hue[h] = double(h * 100) / 36000.0;
        return made;
    }();
    return t;
}
