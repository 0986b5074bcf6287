#pragma once

#include "VyFTGlyphInfo.h"
#include "VyFTLibrary.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QTransform>
#include <QVector>

class QPainter;
class VyFTFontMetrics;

// One glyph of a run, positioned on the run's baseline.
struct VyFTPositionedGlyph
{
    // The glyph's outline image was found.
    bool hasImage = false;
    // Drawn: false for tabs, blanks and glyphs that cannot be shown.
    bool visible = false;
    VyFTGlyphInfo info;
    // The cached outline, held until the run is destroyed.
    VyFTGlyphImageRef image;
    // Box relative to the origin, points, y down.
    QRectF box;
    // Origin in run coordinates (the run starts at (0, 0) on the baseline).
    QPointF position;
    // Kerning applied before this glyph, points.
    double kerning = 0.0;
    // Character spacing added after this glyph, points.
    QPointF spacing;
    // The glyph's own advance, signed by the run's direction.
    QPointF advance;
    // box placed by moveTo; empty until then.
    QRectF placedBox;
    // Set by hideGlyphsOutside.
    bool hidden = false;
};

// An underline or strike-out of a run, in points.
struct VyFTDecorationLine
{
    bool valid = false;
    // 0 underline, 1 strike-out.
    int kind = 0;
    // Distance of the line's centre below the baseline (negative above).
    double offset = 0.0;
    double thickness = 0.0;
    double length = 0.0;
};

// Glyphs of one face at one size laid out once along a line, one glyph per
// character (no shaping): positions, advances, kerning from the face's kern
// table, character spacing, boxes and the run's metrics. Paints itself with
// FreeType's own rendering. Layout, updateMetrics and paint hold the engine
// lock.
class VyFTGlyphRun
{
public:
    // Consumes the iterator (its owner deletes it afterwards).
    VyFTGlyphRun(VyFTGlyphIndexIterator *p_glyphs, const VyFTFaceHandle *p_faceHandle, double p_size,
                 bool p_vertical = false, bool p_reversed = false);
    ~VyFTGlyphRun();
    Q_DISABLE_COPY(VyFTGlyphRun)

    const VyFTFaceHandle *faceHandle() const { return m_faceHandle; }
    double size() const { return m_size; }
    const QVector<VyFTPositionedGlyph> &glyphs() const { return m_glyphs; }
    QRectF bounds() const { return m_bounds; }
    double ascent() const { return m_ascent; }
    double descent() const { return m_descent; }
    double maxAscent() const { return m_maxAscent; }
    double maxDescent() const { return m_maxDescent; }
    double lineGap() const { return m_lineGap; }

    // The pen position after the run.
    QPointF advance() const;
    void updateMetrics();
    // Places the glyph boxes so that the run's bounds start at p_point.
    void moveTo(const QPointF &p_point);
    void hideGlyphsOutside(const QRectF &p_rect);
    // Gives one glyph a new horizontal advance and stretches its box (and its
    // placed box, when it has one) to that width: the text layout widens a
    // tab to its stop this way. Call updateMetrics afterwards.
    void setGlyphAdvance(int p_index, double p_advanceX);
    // p_metrics may be null: the run's face and size are measured then.
    VyFTDecorationLine decorationLine(int p_kind, const VyFTFontMetrics *p_metrics) const;
    // Draws the run with its bounds' top-left at p_position, through
    // p_transform. p_colorTable is the library's shared glyph colour table.
    void paint(QVector<QRgb> *p_colorTable, QPainter *p_painter, const QPointF &p_position, const QColor &p_color,
               const QTransform &p_transform, bool p_skipHidden, bool p_underline, bool p_strikeOut) const;

private:
    void layOut(VyFTGlyphIndexIterator *p_glyphs);
    void computeBounds(const VyFTFontMetrics &p_metrics);

    const VyFTFaceHandle *m_faceHandle;
    double m_size;
    bool m_vertical;
    bool m_reversed;
    QVector<VyFTPositionedGlyph> m_glyphs;
    QRectF m_bounds;
    double m_ascent = 0.0;
    double m_descent = 0.0;
    double m_maxAscent = 0.0;
    double m_maxDescent = 0.0;
    double m_lineGap = 0.0;
};

// The bounds of a run laid out from the text; empty without face.
QRectF measureText(const QString &p_text, const VyFTFaceHandle *p_faceHandle, double p_size, bool p_vertical = false,
                   bool p_reversed = false);
