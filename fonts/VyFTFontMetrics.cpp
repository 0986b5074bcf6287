/*
 * Reads a face's general measurements once, in the constructor, and scales them from font units to
 * the requested size; glyph advances and boxes are fetched from the face handle on demand. Letter
 * heights and the caret shape are built on those glyph queries. The handle is kept as a plain
 * pointer, so it must outlive the metrics object.
 */
#include "VyFTFontMetrics.h"
#include "VyFTLibrary.h"

#include "VyPDFLibrary.h"

#include <QtMath>

#include <cmath>

// Without a face the measurements stay 0 and the scale 1. With 1000 units per em at 12 points the
// scale is 0.012, so an ascender of 800 becomes 9.6. A face that reports 0 units per em also gets
// scale 1, which avoids a division by zero.
VyFTFontMetrics::VyFTFontMetrics(const VyFTFaceHandle *p_faceHandle, double p_sizePt)
    : m_faceHandle(p_faceHandle), m_sizePt(p_sizePt), m_size26d6(qRound(p_sizePt * 64.0))
{
    VyPDFEngineLocker locker;
    const FT_Face face = m_faceHandle ? m_faceHandle->ftFace() : nullptr;
    if (!face)
        return;
    m_tricky = FT_IS_TRICKY(face);
    m_unitsPerEm = face->units_per_EM;
    m_scale = m_unitsPerEm ? m_sizePt / m_unitsPerEm : 1.0;
    m_ascender = face->ascender * m_scale;
    m_descender = face->descender * m_scale;
    m_height = face->height * m_scale;
    m_underlinePosition = face->underline_position * m_scale;
    m_underlineThickness = face->underline_thickness * m_scale;
}

// Clears both outputs first, so they are defined even without a handle.
bool VyFTFontMetrics::unscaledAdvance(FT_UInt p_glyphIndex, long &p_x, long &p_y) const
{
    p_x = p_y = 0;
    return m_faceHandle && m_faceHandle->unscaledAdvance(p_glyphIndex, p_x, p_y);
}

double VyFTFontMetrics::roundedToThousandth(long p_units) const
{
    if (!m_unitsPerEm)
        return 0.0;
    // The integer division drops the fraction of a thousandth: 1229 units of 2048 at 10 points
    // give 600 and then 6.0, where plain scaling gives about 6.001. It cuts toward zero, for
    // negative units too.
    return double(p_units * 1000 / m_unitsPerEm) * m_sizePt / 1000.0;
}

QPointF VyFTFontMetrics::glyphAdvance(FT_UInt p_glyphIndex, bool p_rounded) const
{
    long ax = 0, ay = 0;
    if (!unscaledAdvance(p_glyphIndex, ax, ay))
        return QPointF();
    if (p_rounded)
        return QPointF(roundedToThousandth(ax), roundedToThousandth(ay));
    return QPointF(ax * m_scale, ay * m_scale);
}

QRectF VyFTFontMetrics::glyphBounds(FT_UInt p_glyphIndex) const
{
    if (!m_faceHandle)
        return QRectF();
    VyPDFEngineLocker locker;
    VyFTGlyphImageRef image;
    FT_BBox box;
    double k = m_scale;
    if (m_tricky) {
        // Tricky faces hint themselves: let them run at one pixel per unit.
        image = m_faceHandle->glyphImage(p_glyphIndex, FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH, m_unitsPerEm * 64, 0, 72,
                                         72);
        if (!image.isValid())
            return QRectF();
        FT_Glyph_Get_CBox(image.glyph, FT_GLYPH_BBOX_PIXELS, &box);
        k = m_unitsPerEm ? m_sizePt / m_unitsPerEm : 1.0;
        // The glyph belongs to the image, so it is released only after its box has been read.
        image.release();
    } else if (!m_faceHandle->unscaledBox(p_glyphIndex, box)) {
        return QRectF();
    }
    // FreeType's y axis points up and the result's points down, so yMax becomes the top: yMin -200
    // and yMax 700 at k 0.01 give a top of -7 and a bottom of 2.
    return QRectF(QPointF(box.xMin * k, -box.yMax * k), QPointF(box.xMax * k, -box.yMin * k));
}

// Measures the glyph's box and not a font table. The result is 0 when the face lacks the letter
// (glyph index 0) or the glyph lies wholly below the baseline.
double VyFTFontMetrics::letterHeight(char p_letter) const
{
    if (!m_faceHandle || !m_faceHandle->ftFace())
        return 0.0;
    QVector<VyFTGlyphInfo> glyphs;
    m_faceHandle->mapStringToGlyphs(QString(QLatin1Char(p_letter)), glyphs, nullptr);
    if (glyphs.isEmpty() || glyphs.first().glyphIndex == 0)
        return 0.0;
    const double top = glyphBounds(FT_UInt(glyphs.first().glyphIndex)).top();
    return top <= 0.0 ? -top : 0.0;
}

double VyFTFontMetrics::capHeight() const
{
    return letterHeight('X');
}

double VyFTFontMetrics::xHeight() const
{
    return letterHeight('x');
}

// Models the shape on the question mark, or on the space if the face has none. If that yields no
// usable box or advance, the shape is derived from the ascender.
bool VyFTFontMetrics::caretShape(bool p_vertical, QRectF &p_box, QPointF &p_advance) const
{
    p_box = QRectF();
    p_advance = QPointF();
    if (!m_faceHandle)
        return false;
    QVector<VyFTGlyphInfo> glyphs;
    m_faceHandle->mapStringToGlyphs(QStringLiteral("?"), glyphs, nullptr);
    int model = glyphs.isEmpty() ? 0 : glyphs.first().glyphIndex;
    bool blank = false;
    if (model == 0) {
        m_faceHandle->mapStringToGlyphs(QStringLiteral(" "), glyphs, nullptr);
        model = glyphs.isEmpty() ? 0 : glyphs.first().glyphIndex;
        blank = true;
    }
    if (model != 0) {
        long ax = 0, ay = 0;
        double c = 0.0, d = 0.0;
        if (unscaledAdvance(FT_UInt(model), ax, ay)) {
            c = roundedToThousandth(ay);
            d = roundedToThousandth(ax);
        }
        p_advance = QPointF(d, -c);
        // A space has no outline to measure, so its box is made up: three quarters of the advance
        // wide and as high as the ascender, or 1 wide and one advance tall for vertical text.
        if (blank)
            p_box = p_vertical ? QRectF(-1, 0, 1, std::abs(c)) : QRectF(0, -m_ascender, std::abs(d) * 0.75, m_ascender);
        else
            p_box = glyphBounds(FT_UInt(model));
    }
    const bool degenerate = p_box.width() == 0 || p_box.height() == 0 || p_advance.isNull();
    // An ascender of 10 gives a horizontal advance of 4 and a box 3 wide and 10 high, or a
    // vertical advance of -4 and a box 1 wide and 4 high. Without a positive ascender the shape
    // stays unusable and the method returns false.
    if (degenerate && m_ascender > 0) {
        if (p_vertical) {
            p_advance = QPointF(0, -0.4 * m_ascender);
            p_box = QRectF(-1, 0, 1, 0.4 * m_ascender);
        } else {
            p_advance = QPointF(0.4 * m_ascender, 0);
            p_box = QRectF(0, -m_ascender, 0.3 * m_ascender, m_ascender);
        }
    }
    return p_box.width() != 0 && p_box.height() != 0 && !p_advance.isNull();
}
