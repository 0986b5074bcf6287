#pragma once

#include "VyTextCharFormat.h"
#include "VyTextFragment.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <QVector>

class QPainter;
class VyFTFaceHandle;
class VyFTGlyphRun;

// One format run of a laid-out line with its glyph run and where it went.
struct VyTextLineRun
{
    VyTextLineRun() = default;
    ~VyTextLineRun();
    Q_DISABLE_COPY(VyTextLineRun)

    // Owned; an entry without one is skipped by layout and painting.
    VyFTGlyphRun *glyphRun = nullptr;
    const VyTextFragmentList *fragments = nullptr;
    int from = 0;
    int to = 0;
    VyTextCharFormat charFormat;
    // Top-left of the glyph run's bounds, in document coordinates.
    QPointF position;
    // Horizontal offset given to the run.
    double x = 0.0;
    double baseline = 0.0;
    // The run's bounds at position miss the document box.
    bool outside = false;
};

// One line of a paragraph: a range of its fragments, laid out into runs with
// metrics, alignment and tab stops.
class VyTextLine
{
public:
    // p_to is kept at least p_from − 1 (an empty paragraph's line is 0, −1).
    VyTextLine(const VyTextFragmentList *p_fragments, int p_from, int p_to);
    ~VyTextLine();
    Q_DISABLE_COPY(VyTextLine)

    const VyTextFragmentList *fragments() const { return m_fragments; }
    int from() const { return m_from; }
    int to() const { return m_to; }
    const QRectF &rect() const { return m_rect; }
    bool isOutside() const { return m_outside; }
    const QVector<VyTextLineRun *> &runs() const { return m_runs; }
    double ascent() const { return m_ascent; }
    double descent() const { return m_descent; }
    double lineGap() const { return m_lineGap; }
    double maxAscent() const { return m_maxAscent; }
    double maxDescent() const { return m_maxDescent; }

    // Lays the line out from p_y down and moves p_y below it.
    void layout(double &p_y, int p_alignment, double p_lineSpacing, const QSizeF &p_boxSize, double p_tabStopDistance,
                const VyTextCharFormat &p_emptyLineFormat);
    // Places the laid-out line again from p_y down in a box of the same
    // width, exactly as layout would, and moves p_y below it.
    void place(double &p_y, const QSizeF &p_boxSize);
    // With p_clip set, a line or run outside the box is not drawn, nor are
    // hidden glyphs.
    void paint(QPainter *p_painter, const QTransform &p_transform, bool p_clip) const;

    // How far a superscript (up, negative) or subscript (down) run moves
    // from the baseline; p_size is the format's full size.
    static double baselineShift(int p_styleFlags, const VyFTFaceHandle *p_face, double p_size);

    // Where the pen ends after a tab that starts at p_pen: the first stop
    // more than 1 pt to the right; p_pen itself when the distance is 0.
    static double tabStop(double p_pen, double p_tabStopDistance);

private:
    void deleteRuns();
    // Everything that does not depend on where the line goes: runs,
    // metrics, tab stops, the line's box and its alignment offset.
    void build(int p_alignment, double p_lineSpacing, double p_boxWidth, double p_tabStopDistance,
               const VyTextCharFormat &p_emptyLineFormat);

    const VyTextFragmentList *m_fragments;
    int m_from;
    int m_to;
    QRectF m_rect;
    bool m_outside = false;
    QVector<VyTextLineRun *> m_runs;
    double m_ascent = 0.0;
    double m_descent = 0.0;
    double m_lineGap = 0.0;
    double m_maxAscent = 0.0;
    double m_maxDescent = 0.0;

    // From build, for place.
    double m_lineSpacing = 1.0;
    // The box of the runs on their baseline, before placing.
    QRectF m_runBox;
    // Alignment offset (the empty line's x).
    double m_offset = 0.0;
    // The empty line's height; false when it has no face.
    bool m_emptyLineHasFace = false;
    double m_emptyLineHeight = 0.0;
    // Baseline shift of each run.
    QVector<double> m_shifts;
};
