#pragma once

#include "VyTextBlockFormat.h"
#include "VyTextCharFormat.h"
#include "VyTextFormatRun.h"
#include "VyTextFragment.h"

#include "VyFTGlyphInfo.h"

#include <QSizeF>
#include <QString>
#include <QTransform>
#include <QVector>

class QPainter;
class QTextBoundaryFinder;
class VyFTGlyphRun;
class VyTextLine;

// A paragraph of a text document: its text, split into fragments (one per
// grapheme cluster) that carry their own formats, its paragraph format, its
// own character format (used while it is empty and for the separator before
// it) and the lines of its last layout.
class VyTextBlock
{
public:
    // Feeds the glyphs of a fragment range to a glyph run.
    class GlyphIndexIterator : public VyFTGlyphIndexIterator
    {
    public:
        // The caller owns the iterator.
        static GlyphIndexIterator *create(const VyTextFragmentList *p_fragments, int p_from, int p_to);

        bool hasNext() const override;
        const VyFTGlyphInfo *next() override;
        int count() const override;

    private:
        GlyphIndexIterator(const VyTextFragmentList *p_fragments, int p_from, int p_to);
        void advance();

        const VyTextFragmentList *m_fragments;
        int m_currentFragment;
        int m_first;
        int m_last;
        int m_glyphIndex = -1;
        const VyFTGlyphInfo *m_current = nullptr;
    };

    VyTextBlock();
    ~VyTextBlock();
    Q_DISABLE_COPY(VyTextBlock)

    const VyTextFragmentList &fragments() const { return m_fragments; }
    int size() const { return m_fragments.size(); }
    const QString &text() const { return m_text; }
    // The fragment index of every code unit of text().
    const QVector<int> &positionMap() const { return m_positionMap; }
    const QVector<VyTextLine *> &lines() const { return m_lines; }

    const VyTextBlockFormat &blockFormat() const { return m_blockFormat; }
    void setBlockFormat(const VyTextBlockFormat &p_format);
    const VyTextCharFormat &charFormat() const { return m_charFormat; }
    void setCharFormat(const VyTextCharFormat &p_format);

    // Deletes every fragment and line and empties the text.
    void clear();
    // The text as one new fragment before fragment p_fragmentIndex
    // (0 … size()); nothing for other indices or an empty text.
    void insertText(int p_fragmentIndex, const QString &p_text);
    // Deletes fragments p_from … p_to (clamped) with their characters.
    void removeFragments(int p_from, int p_to);
    void setFragmentCharFormat(const VyTextCharFormat &p_format, int p_index);
    void setCharFormatRange(const VyTextCharFormat &p_format, int p_from, int p_to);

    // Recompute the InWord and BreakOpportunity bits; needed after every
    // text change.
    void markWords();
    void markLineBreakOpportunities();

    QVector<VyTextFormatRun> formatRuns(int p_from, int p_to) const;
    QString textOfFragments(int p_from, int p_to, bool p_reverseFragmentOrder, bool p_reverseCharacters) const;

    // Lays the paragraph out from p_y down into lines (size mode 0 wraps at
    // the box width, 1 keeps one line) and moves p_y below it.
    // Lines of an unchanged paragraph laid out before at the same width are
    // only placed again. Every change through this class makes the next
    // layout a full one; so does invalidateLayout.
    void layout(double &p_y, int p_sizeMode, const QSizeF &p_boxSize, double p_tabStopDistance);
    void invalidateLayout() { m_layoutValid = false; }
    void paint(QPainter *p_painter, const QTransform &p_transform, bool p_clip) const;

private:
    void deleteLines();
    // Clears the flag on every fragment; false when there is nothing to mark.
    bool startMarking(VyTextFragment::Flag p_flag, QTextBoundaryFinder &p_finder);
    void layOutLines(double &p_y, int p_sizeMode, const QSizeF &p_boxSize, double p_tabStopDistance);
    // Rewrites the position map entries of fragments p_from onwards.
    void remapFrom(int p_from);
    // Breaks an unbroken line into lines: marks the fragments that start one.
    void markLineStarts(double p_boxWidth, double p_tabStopDistance);
    // Fragment rectangles from the placed glyphs of the given runs.
    void collectFragmentRects(const QVector<const VyFTGlyphRun *> &p_runs);

    VyTextFragmentList m_fragments;
    QString m_text;
    QVector<int> m_positionMap;
    VyTextBlockFormat m_blockFormat;
    VyTextCharFormat m_charFormat;
    QVector<VyTextLine *> m_lines;
    // What the lines were laid out for.
    bool m_layoutValid = false;
    int m_layoutSizeMode = 0;
    double m_layoutWidth = 0.0;
    double m_layoutTabStopDistance = 0.0;
};
