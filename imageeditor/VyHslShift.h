#pragma once

#include <QRgb>
#include <QtGlobal>

// Shifts hue, saturation and lightness of an 8-bit colour the way
//     QColor(r, g, b).getHsl(&h, &s, &l);
//     h += dh (wrapped into 0..359), s = clamp(s + ds), l = clamp(l + dl);
//     QColor::fromHsl(h, s, l) -> red(), green(), blue()
// does, with the same double arithmetic in the same order, so the result is
// the same for every colour, but without building QColor objects. The
// quotients QColor computes from 16-bit components (v * 257 / 65535) are
// looked up instead of divided; they are the same doubles.
class VyHslShift
{
public:
    VyHslShift(int p_deltaHue, int p_deltaSaturation, int p_deltaLightness);

    // The shifted colour; the alpha of p_rgb is kept.
    inline QRgb map(QRgb p_rgb) const;

private:
    struct Tables
    {
        double channel[256]; // (v * 257) / 65535.0
        double hue[360]; // (h * 100) / 36000.0
    };
    static const Tables &tables();

    // QColor keeps 16-bit components and hands out 8-bit ones rounded: x / 257.
    static inline int to8(int p_x) { return (p_x + 128 - ((p_x + 128) >> 8)) >> 8; }
    static inline int clamp255(int p_x) { return p_x > 255 ? 255 : (p_x > 0 ? p_x : 0); }
    inline int component(double p_t1, double p_t2, double p_t3) const;

    const Tables &m_tables;
    int m_deltaHue;
    int m_deltaSaturation;
    int m_deltaLightness;
};

inline int VyHslShift::component(double p_t1, double p_t2, double p_t3) const
{
    if (p_t3 < 0.0)
        p_t3 += 1.0;
    else if (p_t3 > 1.0)
        p_t3 -= 1.0;
    const double sixT3 = p_t3 * 6.0;
    int v;
    if (sixT3 < 1.0)
        v = qRound((p_t1 + (p_t2 - p_t1) * sixT3) * 65535);
    else if (p_t3 * 2.0 < 1.0)
        v = qRound(p_t2 * 65535);
    else if (p_t3 * 3.0 < 2.0)
        v = qRound((p_t1 + (p_t2 - p_t1) * (2.0 / 3.0 - p_t3) * 6.0) * 65535);
    else
        v = qRound(p_t1 * 65535);
    v &= 0xffff; // stored in an unsigned short
    return v == 1 ? 0 : v;
}

inline QRgb VyHslShift::map(QRgb p_rgb) const
{
    const int ri = qRed(p_rgb), gi = qGreen(p_rgb), bi = qBlue(p_rgb);
    const double r = m_tables.channel[ri];
    const double g = m_tables.channel[gi];
    const double b = m_tables.channel[bi];
    const double max = (r > g && r > b) ? r : (g > b ? g : b);
    const double min = (r < g && r < b) ? r : (g < b ? g : b);
    const double delta = max - min;
    const double delta2 = max + min;
    const double lightness = 0.5 * delta2;
    const int l16 = qRound(lightness * 65535);
    int h; // -1 for an achromatic colour
    int s16;
    if (qFuzzyIsNull(delta)) {
        h = -1;
        s16 = 0;
    } else {
        if (lightness < 0.5)
            s16 = qRound((delta / delta2) * 65535);
        else
            s16 = qRound((delta / (2.0 - delta2)) * 65535);
        double hue;
        if (qFuzzyCompare(r, max))
            hue = (g - b) / delta;
        else if (qFuzzyCompare(g, max))
            hue = 2.0 + (b - r) / delta;
        else
            hue = 4.0 + (r - g) / delta;
        hue *= 60.0;
        if (hue < 0.0)
            hue += 360.0;
        h = (qRound(hue * 100) & 0xffff) / 100;
    }

    h += m_deltaHue;
    if (h < 0)
        h += 360;
    else if (h >= 360)
        h -= 360;
    const int s = clamp255(to8(s16) + m_deltaSaturation);
    const int l = clamp255(to8(l16) + m_deltaLightness);

    int outR, outG, outB;
    if (s == 0 || h < 0 || h >= 360) {
        outR = outG = outB = l;
    } else if (l == 0) {
        outR = outG = outB = 0;
    } else {
        const double hh = m_tables.hue[h];
        const double ss = m_tables.channel[s];
        const double ll = m_tables.channel[l];
        const double t2 = ll < 0.5 ? ll * (1.0 + ss) : ll + ss - (ll * ss);
        const double t1 = (2.0 * ll) - t2;
        outR = to8(component(t1, t2, hh + (1.0 / 3.0)));
        outG = to8(component(t1, t2, hh));
        outB = to8(component(t1, t2, hh - (1.0 / 3.0)));
    }
    return qRgba(outR, outG, outB, qAlpha(p_rgb));
}
