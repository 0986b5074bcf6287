#pragma once

#include <QRgb>
#include <QtGlobal>

#include <cstdint>

// Shifts hue, saturation and lightness of an 8-bit colour the way
//     QColor(r, g, b).getHsl(&h, &s, &l);
//     h += dh (wrapped into 0..359), s = clamp(s + ds), l = clamp(l + dl);
//     QColor::fromHsl(h, s, l) -> red(), green(), blue()
// does, with the same double arithmetic in the same order, so the result is
// the same for every colour, but without QColor objects: what depends only
// on a few integers is looked up. Saturation and lightness depend only on the
// largest and smallest component; the way each output component follows from
// the two lightness terms depends only on the hue.
class VyHslShift
{
public:
    VyHslShift(int p_deltaHue, int p_deltaSaturation, int p_deltaLightness);

    // The shifted colour; the alpha of p_rgb is kept.
    inline QRgb map(QRgb p_rgb) const;

private:
    // How one output component is made from the lightness terms t1 and t2.
    struct Component
    {
        int formula; // 0: t1 + (t2 - t1) * k, 1: t2, 2: t1 + (t2 - t1) * k * 6, 3: t1
        double k;
    };
    struct Tables
    {
        double channel[256]; // (v * 257) / 65535.0, QColor's component as a fraction
        std::uint16_t satLight[65536]; // [max * 256 + min]: saturation | lightness << 8
        Component hue[360][3]; // red, green, blue for each hue
    };
    static const Tables &tables();

    // QColor keeps 16-bit components and hands out 8-bit ones rounded: x / 257.
    static inline int to8(int p_x) { return (p_x + 128 - ((p_x + 128) >> 8)) >> 8; }
    static inline int clamp255(int p_x) { return p_x > 255 ? 255 : (p_x > 0 ? p_x : 0); }
    static inline int component(double p_t1, double p_t2, const Component &p_c);

    const Tables &m_tables;
    int m_deltaHue;
    int m_deltaSaturation;
    int m_deltaLightness;
};

inline int VyHslShift::component(double p_t1, double p_t2, const Component &p_c)
{
    int v;
    switch (p_c.formula) {
    case 0:
        v = qRound((p_t1 + (p_t2 - p_t1) * p_c.k) * 65535);
        break;
    case 1:
        v = qRound(p_t2 * 65535);
        break;
    case 2:
        v = qRound((p_t1 + (p_t2 - p_t1) * p_c.k * 6.0) * 65535);
        break;
    default:
        v = qRound(p_t1 * 65535);
        break;
    }
    v &= 0xffff; // stored in an unsigned short
    return to8(v == 1 ? 0 : v);
}

inline QRgb VyHslShift::map(QRgb p_rgb) const
{
    const int ri = qRed(p_rgb), gi = qGreen(p_rgb), bi = qBlue(p_rgb);
    const int maxI = ri > gi ? (ri > bi ? ri : bi) : (gi > bi ? gi : bi);
    const int minI = ri < gi ? (ri < bi ? ri : bi) : (gi < bi ? gi : bi);
    const std::uint16_t satLight = m_tables.satLight[maxI * 256 + minI];
    int h = -1; // achromatic
    if (maxI != minI) {
        // Components are whole numbers, so "equal to the largest" is exact.
        const double *ch = m_tables.channel;
        const double delta = ch[maxI] - ch[minI];
        double hue;
        if (ri == maxI)
            hue = (ch[gi] - ch[bi]) / delta;
        else if (gi == maxI)
            hue = 2.0 + (ch[bi] - ch[ri]) / delta;
        else
            hue = 4.0 + (ch[ri] - ch[gi]) / delta;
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
    const int s = clamp255((satLight & 0xff) + m_deltaSaturation);
    const int l = clamp255((satLight >> 8) + m_deltaLightness);
    if (s == 0)
        return qRgba(l, l, l, qAlpha(p_rgb));
    if (l == 0)
        return qRgba(0, 0, 0, qAlpha(p_rgb));
    const double ss = m_tables.channel[s];
    const double ll = m_tables.channel[l];
    const double t2 = ll < 0.5 ? ll * (1.0 + ss) : ll + ss - (ll * ss);
    const double t1 = (2.0 * ll) - t2;
    const Component *c = m_tables.hue[h];
    return qRgba(component(t1, t2, c[0]), component(t1, t2, c[1]), component(t1, t2, c[2]), qAlpha(p_rgb));
}
