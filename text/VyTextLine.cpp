/*
 * Lays out one line of a paragraph and paints it. layout calls build, which splits the fragments
 * into runs, gathers metrics, widens tabs and finds the alignment offset, and then place, which
 * turns the results into document coordinates. build leaves its results in members, so place can
 * run again alone when only the line's y changes. paint uses the positions and outside marks from
 * the last place.
 */
#include "VyTextLine.h"
#include "VyTextFormatRun.h"

#include "VyFTFontMetrics.h"
#include "VyFTGlyphRun.h"
#include "VyFTLibrary.h"

#include <QPainter>

#include <climits>
#include <cmath>

VyTextLineRun::~VyTextLineRun()
{
    delete glyphRun;
}

VyTextLine::VyTextLine(const VyTextFragmentList *p_fragments, int p_from, int p_to)
    : m_fragments(p_fragments), m_from(p_from), m_to(qMax(p_from - 1, p_to))
{ }

VyTextLine::~VyTextLine()
{
    deleteRuns();
}

// Serves the destructor and each new build; deleting a run also deletes its glyph run.
void VyTextLine::deleteRuns()
{
    qDeleteAll(m_runs);
    m_runs.clear();
}

double VyTextLine::baselineShift(int p_styleFlags, const VyFTFaceHandle *p_face, double p_size)
{
    if (!p_face)
        return 0.0;
    if (p_styleFlags & VyTextCharFormat::SuperscriptFlag) {
        const VyFTFontMetrics metrics(p_face, p_size);
        const double c = metrics.capHeight();
        // y grows downward, so up is negative: a cap height of 8 gives -6. A face that reports no
        // cap height falls back to half its ascender.
        return c != 0.0 ? -0.75 * c : -0.5 * metrics.ascender();
    }
    if (p_styleFlags & VyTextCharFormat::SubscriptFlag) {
        const VyFTFontMetrics metrics(p_face, p_size);
        const double c = metrics.capHeight();
        // Descenders are negative, so the fallback also points down: a descender of -4 gives 2.
        return c != 0.0 ? 0.25 * c : -0.5 * metrics.descender();
    }
    return 0.0;
}

double VyTextLine::tabStop(double p_pen, double p_tabStopDistance)
{
    // Written as a negated comparison so that a NaN distance is caught along with zero and
    // negative ones.
    if (!(p_tabStopDistance > 0.0))
        return p_pen;
    // The added 1 keeps a tab from becoming narrower than 1 pt. With stops every 36, a pen at 35
    // goes to 36, but a pen at 35.5 goes on to 72.
    const double steps = std::ceil((p_pen + 1.0) / p_tabStopDistance);
    // The step count is a 32-bit integer where it fits.
    if (steps >= double(INT_MIN) && steps <= double(INT_MAX))
        return int(steps) * p_tabStopDistance;
    return steps * p_tabStopDistance;
}

void VyTextLine::layout(double &p_y, int p_alignment, double p_lineSpacing, const QSizeF &p_boxSize,
                        double p_tabStopDistance, const VyTextCharFormat &p_emptyLineFormat)
{
    build(p_alignment, p_lineSpacing, p_boxSize.width(), p_tabStopDistance, p_emptyLineFormat);
    place(p_y, p_boxSize);
}

void VyTextLine::build(int p_alignment, double p_lineSpacing, double p_boxWidth, double p_tabStopDistance,
                       const VyTextCharFormat &p_emptyLineFormat)
{
    // The metrics below grow by maximum and minimum and the box by union, so values from an
    // earlier build have to be cleared first.
    deleteRuns();
    m_rect = QRectF();
    m_runBox = QRectF();
    m_outside = false;
    m_offset = 0.0;
    m_lineSpacing = p_lineSpacing;
    m_emptyLineHasFace = false;
    m_ascent = m_descent = m_lineGap = m_maxAscent = m_maxDescent = 0.0;
    m_shifts.clear();

    const QVector<VyTextFormatRun> formatRuns = VyTextFormatRun::split(m_fragments, m_from, m_to);
    if (formatRuns.isEmpty()) {
        // An empty paragraph: as high as its own format's face.
        if (const VyFTFaceHandle *face = p_emptyLineFormat.faceHandle()) {
            const VyFTFontMetrics m(face, p_emptyLineFormat.size());
            // An empty line has no width of its own: in a box 200 wide it sits at 200 when
            // right-aligned and at 100 when centred.
            if (p_alignment == 2)
                m_offset = qMax(p_boxWidth, 0.0);
            else if (p_alignment == 1)
                m_offset = qMax(p_boxWidth * 0.5, 0.0);
            m_emptyLineHasFace = true;
            m_emptyLineHeight = m.textHeight();
            m_ascent = m_maxAscent = m.ascender();
            m_descent = m_maxDescent = m.descender();
            m_lineGap = m.lineGap();
        }
        return;
    }

    m_runs.reserve(formatRuns.size());
    for (const VyTextFormatRun &formatRun : formatRuns) {
        auto *run = new VyTextLineRun;
        run->glyphRun = formatRun.createGlyphRun();
        run->fragments = formatRun.fragments();
        run->from = formatRun.from();
        run->to = formatRun.to();
        run->charFormat = formatRun.charFormat();
        m_runs.append(run);
    }

    // Metrics, with the room superscript and subscript runs need.
    m_shifts.fill(0.0, m_runs.size());
    // m_shifts runs parallel to m_runs; a run without glyphs keeps its 0, so the indices still
    // match in place.
    for (int i = 0; i < m_runs.size(); ++i) {
        const VyTextLineRun *run = m_runs.at(i);
        const VyFTGlyphRun *glyphRun = run->glyphRun;
        if (!glyphRun)
            continue;
        const double s = baselineShift(run->charFormat.flags(), run->charFormat.faceHandle(), run->charFormat.size());
        m_shifts[i] = s;
        m_ascent = qMax(m_ascent, glyphRun->ascent());
        m_descent = qMin(m_descent, glyphRun->descent());
        m_lineGap = qMax(m_lineGap, glyphRun->lineGap());
        m_maxAscent = qMax(m_maxAscent, glyphRun->maxAscent());
        m_maxDescent = qMin(m_maxDescent, glyphRun->maxDescent());
        if (s != 0.0) {
            // Subtracting the shift moves the extents with the run: a superscript with ascent 5
            // and shift -6 reaches 11 above the baseline, a subscript with descent -2 and shift 2
            // reaches -4. The unshifted extents count as well, so a shift can only make the line
            // taller.
            m_maxAscent = qMax(m_maxAscent, glyphRun->maxAscent() - s);
            m_maxDescent = qMin(m_maxDescent, glyphRun->maxDescent() - s);
        }
    }

    // Tab stops, counted from the line's start.
    double pen = 0.0;
    bool first = true;
    for (VyTextLineRun *run : qAsConst(m_runs)) {
        VyFTGlyphRun *glyphRun = run->glyphRun;
        if (!glyphRun)
            continue;
        // Starts the pen so that the left edge of the first run's bounds is 0: a left bound of -2
        // starts it at 2.
        if (first)
            pen -= glyphRun->bounds().left();
        first = false;
        pen += glyphRun->advance().x();
        // A tab is alone in its run, so setting glyph 0 is enough. This has to happen before the
        // next loop, which measures the line from the runs' bounds and advances.
        if (glyphRun->glyphs().size() == 1 && glyphRun->glyphs().first().info.kind == VyFTGlyphInfo::Tab) {
            const double stop = tabStop(pen, p_tabStopDistance);
            glyphRun->setGlyphAdvance(0, stop - pen);
            glyphRun->updateMetrics();
            pen = stop;
        }
    }

    // The line's box on its baseline.
    double sum = 0.0;
    for (const VyTextLineRun *run : qAsConst(m_runs)) {
        const VyFTGlyphRun *glyphRun = run->glyphRun;
        if (!glyphRun)
            continue;
        QRectF bounds = glyphRun->bounds().translated(sum, 0);
        // Each run gets the line's full height, so only its horizontal extent matters to the
        // union. With a maximum ascent of 10 and descent of -3 the box goes from -10 to 3.
        bounds.setTop(-m_maxAscent);
        bounds.setBottom(-m_maxDescent);
        m_runBox = m_runBox.united(bounds);
        sum += glyphRun->advance().x();
    }

    if (p_alignment == 2)
        m_offset = qMax(p_boxWidth - m_runBox.width(), 0.0);
    else if (p_alignment == 1)
        m_offset = qMax(p_boxWidth * 0.5 - m_runBox.width() * 0.5, 0.0);
}

void VyTextLine::place(double &p_y, const QSizeF &p_boxSize)
{
    const QRectF box(0, 0, p_boxSize.width(), p_boxSize.height());
    if (m_runs.isEmpty()) {
        m_rect = QRectF();
        if (m_emptyLineHasFace) {
            m_rect = QRectF(m_offset, p_y, 0, m_emptyLineHeight);
            p_y += (m_maxAscent - m_maxDescent + m_lineGap) * m_lineSpacing;
        }
        return;
    }
    const double g = m_offset;
    double total = 0.0;
    for (int i = 0; i < m_runs.size(); ++i) {
        VyTextLineRun *run = m_runs.at(i);
        VyFTGlyphRun *glyphRun = run->glyphRun;
        if (!glyphRun)
            continue;
        const double s = m_shifts.at(i);
        const QRectF bounds = glyphRun->bounds();
        // Taking off the box's left edge puts the line's start exactly at the offset. bounds.top()
        // is relative to the baseline: with top -7, maximum ascent 10, p_y 100 and no shift, the
        // run's top is at 103 and its baseline at 110.
        run->position = QPointF(bounds.left() + total - m_runBox.left() + g, bounds.top() + m_maxAscent + p_y + s);
        run->x = total - m_runBox.left() + g;
        run->baseline = m_maxAscent + p_y + s;
        // In Qt an empty rectangle intersects nothing, so a run whose bounds have no extent counts
        // as outside.
        run->outside = !QRectF(run->position, bounds.size()).intersects(box);
        glyphRun->moveTo(run->position);
        glyphRun->hideGlyphsOutside(box);
        total += glyphRun->advance().x();
    }

    m_rect = m_runBox;
    m_rect.moveTopLeft(QPointF(g, p_y));
    m_outside = !m_rect.intersects(box);
    // The spacing factor scales the line gap too, but not m_rect: ascent 10, descent -3, gap 1 and
    // spacing 1.5 move p_y by 21, while the rectangle stays 13 high.
    p_y += (m_maxAscent - m_maxDescent + m_lineGap) * m_lineSpacing;
}

void VyTextLine::paint(QPainter *p_painter, const QTransform &p_transform, bool p_clip) const
{
    if (p_clip && m_outside)
        return;
    QVector<QRgb> *colorTable = VyFTLibrary::instance()->glyphColorTable();
    for (const VyTextLineRun *run : m_runs) {
        if (!run->glyphRun || (p_clip && run->outside))
            continue;
        const VyTextCharFormat &format = run->charFormat;
        run->glyphRun->paint(colorTable, p_painter, run->position, format.color(), p_transform, p_clip,
                             format.hasFlag(VyTextCharFormat::Underline), format.hasFlag(VyTextCharFormat::StrikeOut));
    }
}
