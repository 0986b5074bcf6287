#pragma once

#include <QPointF>
#include <QRectF>

#include <ft2build.h>
#include FT_FREETYPE_H

class VyFTFaceHandle;

// Measurements of one face at one size in points (one point is one pixel:
// glyphs are looked up at 72 dots per inch). Boxes are y-down relative to the
// glyph origin; vertical metrics keep the font's signs (ascender positive,
// descender and underline position negative below the baseline).
class VyFTFontMetrics
{
public:
    VyFTFontMetrics(const VyFTFaceHandle *p_faceHandle, double p_sizePt);

    const VyFTFaceHandle *faceHandle() const { return m_faceHandle; }
    double sizePt() const { return m_sizePt; }
    int size26d6() const { return m_size26d6; }
    bool isTricky() const { return m_tricky; }
    int unitsPerEm() const { return m_unitsPerEm; }
    double scale() const { return m_scale; }
    double ascender() const { return m_ascender; }
    double descender() const { return m_descender; }
    double height() const { return m_height; }
    double underlinePosition() const { return m_underlinePosition; }
    double underlineThickness() const { return m_underlineThickness; }

    double textHeight() const { return m_ascender - m_descender; }
    double lineGap() const { return m_height - (m_ascender - m_descender); }

    // The glyph's advance; rounded down to a thousandth of an em (as PDF
    // widths are) when p_rounded is set.
    QPointF glyphAdvance(FT_UInt p_glyphIndex, bool p_rounded) const;
    QRectF glyphBounds(FT_UInt p_glyphIndex) const;
    double capHeight() const;
    double xHeight() const;
    // Box and advance for a character the face has no glyph for; false when
    // there is no usable shape.
    bool caretShape(bool p_vertical, QRectF &p_box, QPointF &p_advance) const;

private:
    double letterHeight(char p_letter) const;
    // Advance components in font units from an unscaled load; false without image.
    bool unscaledAdvance(FT_UInt p_glyphIndex, long &p_x, long &p_y) const;
    double roundedToThousandth(long p_units) const;

    const VyFTFaceHandle *m_faceHandle;
    double m_sizePt;
    int m_size26d6;
    bool m_tricky = false;
    quint16 m_unitsPerEm = 0;
    double m_scale = 1.0;
    double m_ascender = 0.0;
    double m_descender = 0.0;
    double m_height = 0.0;
    double m_underlinePosition = 0.0;
    double m_underlineThickness = 0.0;
};
