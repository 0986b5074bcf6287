/*
 * Keeps a paragraph's text, fragments and position map in step through edits, and turns them into
 * placed lines. Each edit changes all three together and drops the layout's validity. The marking
 * methods then set flags on the fragments, and the break flags decide where a wrapped layout may
 * start a line. A full layout measures the fragments on one unbroken line, marks the line starts
 * and builds the lines, while an unchanged paragraph only has its lines placed again. Either way
 * the fragment rectangles are gathered from the placed glyphs at the end.
 */
#include "VyTextBlock.h"
#include "VyTextLine.h"

#include "VyFTGlyphRun.h"

#include <QTextBoundaryFinder>

#include <memory>

// ---- Glyph iteration -------------------------------------------------------

VyTextBlock::GlyphIndexIterator::GlyphIndexIterator(const VyTextFragmentList *p_fragments, int p_from, int p_to)
    : m_fragments(p_fragments), m_currentFragment(p_from), m_first(p_from), m_last(p_to)
{ }

// Loads the first glyph at once, because hasNext only looks at the one held ready. An invalid
// range skips that step and gives an iterator that is already at its end; p_to may lie past the
// last fragment.
VyTextBlock::GlyphIndexIterator *VyTextBlock::GlyphIndexIterator::create(const VyTextFragmentList *p_fragments,
                                                                         int p_from, int p_to)
{
    auto *it = new GlyphIndexIterator(p_fragments, p_from, p_to);
    if (p_fragments && p_from >= 0 && p_from < p_fragments->size() && p_to >= p_from)
        it->advance();
    return it;
}

void VyTextBlock::GlyphIndexIterator::advance()
{
    m_current = nullptr;
    if (!m_fragments || m_currentFragment < 0 || m_currentFragment >= m_fragments->size() || m_currentFragment > m_last)
        return;
    // The index starts at -1, so the first call lands on glyph 0. The loop passes over fragments
    // without glyphs: with 2, 0 and 1 glyphs in three fragments it delivers both of the first and
    // then goes straight to the one of the third.
    ++m_glyphIndex;
    while (!m_current && m_currentFragment <= m_last && m_currentFragment < m_fragments->size()) {
        const QVector<VyFTGlyphInfo> &infos = m_fragments->at(m_currentFragment)->glyphInfos();
        if (m_glyphIndex < infos.size()) {
            m_current = &infos.at(m_glyphIndex);
        } else {
            ++m_currentFragment;
            m_glyphIndex = 0;
        }
    }
}

bool VyTextBlock::GlyphIndexIterator::hasNext() const
{
    return m_current != nullptr;
}

const VyFTGlyphInfo *VyTextBlock::GlyphIndexIterator::next()
{
    // Hands out the glyph held ready and looks up the following one; past the end it returns null.
    const VyFTGlyphInfo *current = m_current;
    advance();
    return current;
}

// Counts the whole range from m_first, not what is left, so the result does not depend on how far
// the iteration has got.
int VyTextBlock::GlyphIndexIterator::count() const
{
    if (!m_fragments || m_first < 0 || m_first >= m_fragments->size() || m_last < m_first)
        return 0;
    int count = 0;
    const int last = qMin(m_last, m_fragments->size() - 1);
    for (int i = m_first; i <= last; ++i)
        count += m_fragments->at(i)->glyphInfos().size();
    return count;
}

// ---- Paragraph -------------------------------------------------------------

VyTextBlock::VyTextBlock() = default;

VyTextBlock::~VyTextBlock()
{
    clear();
    deleteLines();
}

void VyTextBlock::deleteLines()
{
    qDeleteAll(m_lines);
    m_lines.clear();
    // The validity must go with the lines, or layout would take its short path with none to place.
    m_layoutValid = false;
}

void VyTextBlock::setBlockFormat(const VyTextBlockFormat &p_format)
{
    m_blockFormat = p_format;
    m_layoutValid = false;
}

void VyTextBlock::setCharFormat(const VyTextCharFormat &p_format)
{
    m_charFormat = p_format;
    m_layoutValid = false;
}

// Empties the content only: the paragraph and character formats stay.
void VyTextBlock::clear()
{
    qDeleteAll(m_fragments);
    m_fragments.clear();
    m_text.clear();
    m_positionMap.clear();
    deleteLines();
}

// Overwrites entries but adds none, so the map must already have the length of the text and the
// fragments must already be shifted to their final positions.
void VyTextBlock::remapFrom(int p_from)
{
    for (int k = qMax(p_from, 0); k < m_fragments.size(); ++k) {
        const VyTextFragment *fragment = m_fragments.at(k);
        for (int i = fragment->from(); i <= fragment->to(); ++i)
            m_positionMap[i] = k;
    }
}

void VyTextBlock::insertText(int p_fragmentIndex, const QString &p_text)
{
    const int k = p_fragmentIndex;
    const int n = p_text.size();
    if (k < 0 || k > m_fragments.size() || n == 0)
        return;
    m_layoutValid = false;
    // The new text starts right after the preceding fragment. Inserting "xy" at index 1 between
    // "a" and "b" gives c = 1 and the text "axyb"; "b" moves from position 1 to 3, and the map
    // becomes 0, 1, 1, 2.
    const int c = k == 0 ? 0 : m_fragments.at(k - 1)->to() + 1;
    m_text.insert(c, p_text);
    m_positionMap.insert(c, n, k);
    // The fragment gets the address of m_text and a range in it, not its own characters, so later
    // fragments must be shifted by the same n.
    m_fragments.insert(k, new VyTextFragment(c, c + n - 1, &m_text));
    for (int i = k + 1; i < m_fragments.size(); ++i)
        m_fragments.at(i)->shift(n);
    remapFrom(k + 1);
}

void VyTextBlock::removeFragments(int p_from, int p_to)
{
    if (m_fragments.isEmpty() || p_to < p_from || p_from >= m_fragments.size() || p_to < 0)
        return;
    m_layoutValid = false;
    const int from = qMax(p_from, 0);
    const int to = qMin(p_to, m_fragments.size() - 1);
    int removed = 0;
    // Runs backwards so that the positions of the fragments still to be removed stay right while
    // the text shrinks behind them. Removing 1 to 2 from "a", "bc", "d", "e" takes out position 3,
    // then 1 to 2; "e" is then shifted by -3, from 4 to 1.
    for (int i = to; i >= from; --i) {
        VyTextFragment *fragment = m_fragments.at(i);
        m_text.remove(fragment->from(), fragment->length());
        m_positionMap.remove(fragment->from(), fragment->length());
        removed += fragment->length();
        m_fragments.remove(i);
        delete fragment;
    }
    for (int i = from; i < m_fragments.size(); ++i)
        m_fragments.at(i)->shift(-removed);
    remapFrom(from);
}

void VyTextBlock::setFragmentCharFormat(const VyTextCharFormat &p_format, int p_index)
{
    if (p_index >= 0 && p_index < m_fragments.size()) {
        m_fragments.at(p_index)->setCharFormat(p_format);
        m_layoutValid = false;
    }
}

void VyTextBlock::setCharFormatRange(const VyTextCharFormat &p_format, int p_from, int p_to)
{
    if (m_fragments.isEmpty() || p_to < p_from || p_from >= m_fragments.size() || p_to < 0)
        return;
    m_layoutValid = false;
    const int last = qMin(p_to, m_fragments.size() - 1);
    for (int i = qMax(p_from, 0); i <= last; ++i)
        m_fragments.at(i)->setCharFormat(p_format);
}

bool VyTextBlock::startMarking(VyTextFragment::Flag p_flag, QTextBoundaryFinder &p_finder)
{
    // Clears before testing the text, so that no old mark survives when there is nothing to mark.
    for (VyTextFragment *fragment : qAsConst(m_fragments))
        fragment->setFlag(p_flag, false);
    if (m_text.isEmpty() || !p_finder.isValid())
        return false;
    p_finder.toStart();
    return true;
}

void VyTextBlock::markWords()
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, m_text);
    if (!startMarking(VyTextFragment::InWord, finder))
        return;
    // Tells whether a word starts at c, the boundary before b. In "ab cd" the boundaries after 0
    // are 2, 3 and 5: 0 to 1 and 3 to 4 are marked, but the space is not, since the boundary at 2
    // only ends a word.
    bool started = finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem;
    int c = 0;
    const int length = m_text.size();
    for (int b = finder.toNextBoundary(); b != -1; b = finder.toNextBoundary()) {
        const QTextBoundaryFinder::BoundaryReasons reasons = finder.boundaryReasons();
        if ((reasons & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem)) && started && c < b) {
            for (int i = qMax(c, 0); i < b && i < length; ++i)
                m_fragments.at(m_positionMap.at(i))->setFlag(VyTextFragment::InWord, true);
        }
        started = reasons & QTextBoundaryFinder::StartOfItem;
        c = b;
    }
}

void VyTextBlock::markLineBreakOpportunities()
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, m_text);
    if (!startMarking(VyTextFragment::BreakOpportunity, finder))
        return;
    const int length = m_text.size();
    // The mark goes to the fragment after the boundary, the one that would start the next line: in
    // "ab cd" that is "c", at position 3. A boundary at the end of the text has no fragment and no
    // map entry, hence the test against the length.
    for (int b = finder.position(); b != -1; b = finder.toNextBoundary()) {
        const auto reasons = finder.boundaryReasons();
        if ((reasons & QTextBoundaryFinder::BreakOpportunity) == QTextBoundaryFinder::BreakOpportunity && b >= 0
            && b < length)
            m_fragments.at(m_positionMap.at(b))->setFlag(VyTextFragment::BreakOpportunity, true);
    }
}

QVector<VyTextFormatRun> VyTextBlock::formatRuns(int p_from, int p_to) const
{
    return VyTextFormatRun::split(&m_fragments, p_from, p_to);
}

// For the fragments "ab" and "cd" the result is "abcd" with neither switch, "badc" with characters
// reversed, "cdab" with fragments reversed and "dcba" with both. The range is clamped, and one
// wholly outside gives an empty string.
QString VyTextBlock::textOfFragments(int p_from, int p_to, bool p_reverseFragmentOrder, bool p_reverseCharacters) const
{
    if (p_to < p_from || m_fragments.isEmpty() || p_from >= m_fragments.size() || p_to < 0)
        return QString();
    const int from = qMax(p_from, 0);
    const int to = qMin(p_to, m_fragments.size() - 1);
    auto reversed = [](QString p_text) {
        std::reverse(p_text.begin(), p_text.end());
        return p_text;
    };
    if (!p_reverseFragmentOrder) {
        if (!p_reverseCharacters) {
            const int start = m_fragments.at(from)->from();
            return m_text.mid(start, m_fragments.at(to)->to() - start + 1);
        }
        QString result;
        for (int i = from; i <= to; ++i)
            result += reversed(m_fragments.at(i)->text());
        return result;
    }
    // Reversing the joined text turns round the fragment order and the characters at once.
    if (p_reverseCharacters)
        return reversed(textOfFragments(from, to, false, false));
    QString result;
    for (int i = to; i >= from; --i)
        result += m_fragments.at(i)->text();
    return result;
}

// ---- Layout ----------------------------------------------------------------

void VyTextBlock::collectFragmentRects(const QVector<const VyFTGlyphRun *> &p_runs)
{
    // The rectangles are built up glyph by glyph, so those of an earlier layout must go first. A
    // fragment without a glyph in the runs keeps an empty one.
    for (VyTextFragment *fragment : qAsConst(m_fragments))
        fragment->setRect(QRectF());
    for (const VyFTGlyphRun *run : p_runs) {
        for (const VyFTPositionedGlyph &glyph : run->glyphs()) {
            // Every glyph of this paragraph's runs came from one of its fragments.
            auto *fragment = static_cast<VyTextFragment *>(const_cast<void *>(glyph.info.source));
            if (fragment)
                fragment->uniteRect(glyph.placedBox);
        }
    }
}

// Expects the fragment rectangles of one unbroken line and cleared LineStart flags. It remembers
// the latest break opportunity as the candidate; when a fragment overflows, the line breaks there,
// or at the fragment itself if there is none. With characters 10 wide and a box of 35, "ab cde"
// overflows at "c", whose right edge is 40; "c" starts a line at 30, and "e" then ends at 30
// within it.
void VyTextBlock::markLineStarts(double p_boxWidth, double p_tabStopDistance)
{
    const int n = m_fragments.size();
    VyTextFragment *candidate = nullptr;
    int candidateIndex = -1;
    // The tab widening before the candidate and after it, so that a return
    // to the candidate does not count the tabs it passes again.
    double extraBeforeCandidate = 0.0;
    double extraAfterCandidate = 0.0;
    double tabExtra = 0.0;
    double lineStart = 0.0;
    for (int i = 0; i < n; ++i) {
        VyTextFragment *q = m_fragments.at(i);
        if (q->hasFlag(VyTextFragment::BreakOpportunity) && !q->hasFlag(VyTextFragment::LineStart)) {
            candidate = q;
            candidateIndex = i;
            extraBeforeCandidate = tabExtra;
        }
        if (q->isTab()) {
            // The measured rectangles know nothing of tab stops, so the widening is summed up and
            // added to all that follows: a tab ending at 30 with its stop at 40 moves the rest by
            // 10.
            const double end = q->rect().right() + tabExtra;
            tabExtra += VyTextLine::tabStop(end, p_tabStopDistance) - end;
        }
        if (candidate == q)
            extraAfterCandidate = tabExtra;
        // A space may hang over the edge without causing a break; the next fragment that is not a
        // space does.
        if (q->rect().right() + tabExtra - lineStart > p_boxWidth && !q->isSpace()) {
            if (candidate) {
                candidate->setFlag(VyTextFragment::LineStart, true);
                lineStart = candidate->rect().left() + extraBeforeCandidate;
                tabExtra = extraAfterCandidate;
                candidate = nullptr;
                // Goes back to the candidate, and the loop's increment resumes just after it, so
                // the fragments behind it are measured again from the new line start.
                i = candidateIndex;
            } else if (!q->hasFlag(VyTextFragment::LineStart)) {
                q->setFlag(VyTextFragment::LineStart, true);
                lineStart = q->rect().left() + tabExtra;
            }
        }
    }
}

void VyTextBlock::layout(double &p_y, int p_sizeMode, const QSizeF &p_boxSize, double p_tabStopDistance)
{
    // The box height is not compared, because it has no part in the line breaks; place receives
    // the new box anyway.
    if (m_layoutValid && p_sizeMode == m_layoutSizeMode && p_boxSize.width() == m_layoutWidth
        && p_tabStopDistance == m_layoutTabStopDistance) {
        QVector<const VyFTGlyphRun *> runs;
        for (VyTextLine *line : qAsConst(m_lines)) {
            line->place(p_y, p_boxSize);
            for (const VyTextLineRun *run : line->runs()) {
                if (run->glyphRun)
                    runs.append(run->glyphRun);
            }
        }
        // The glyphs have moved with their lines, so the fragment rectangles must follow.
        collectFragmentRects(runs);
        return;
    }
    layOutLines(p_y, p_sizeMode, p_boxSize, p_tabStopDistance);
    // Set only now, because layOutLines begins with deleteLines, which clears it.
    m_layoutValid = true;
    m_layoutSizeMode = p_sizeMode;
    m_layoutWidth = p_boxSize.width();
    m_layoutTabStopDistance = p_tabStopDistance;
}

void VyTextBlock::layOutLines(double &p_y, int p_sizeMode, const QSizeF &p_boxSize, double p_tabStopDistance)
{
    deleteLines();
    const int n = m_fragments.size();
    const VyTextBlockFormat format = m_blockFormat;
    auto layOutLine = [&](int p_from, int p_to) {
        auto *line = new VyTextLine(&m_fragments, p_from, p_to);
        line->layout(p_y, format.alignment(), format.lineSpacing(), p_boxSize, p_tabStopDistance, m_charFormat);
        m_lines.append(line);
    };
    auto fixFragmentRects = [&]() {
        QVector<const VyFTGlyphRun *> runs;
        for (const VyTextLine *line : qAsConst(m_lines)) {
            for (const VyTextLineRun *run : line->runs()) {
                if (run->glyphRun)
                    runs.append(run->glyphRun);
            }
        }
        collectFragmentRects(runs);
    };

    if (n == 0) {
        // The empty range 0 to -1 still makes a line, so an empty paragraph has one, laid out with
        // the paragraph's own character format.
        layOutLine(0, -1);
        return;
    }
    if (p_sizeMode == 1) {
        layOutLine(0, n - 1);
        fixFragmentRects();
        return;
    }

    // Measure every fragment on one unbroken line.
    {
        const QVector<VyTextFormatRun> measured = formatRuns(0, n - 1);
        // These runs serve only for measuring and go at the end of the block; what remains is the
        // rectangles written to the fragments.
        std::vector<std::unique_ptr<VyFTGlyphRun>> glyphRuns;
        glyphRuns.reserve(size_t(measured.size()));
        for (const VyTextFormatRun &run : measured)
            glyphRuns.emplace_back(run.createGlyphRun());
        QRectF all;
        double advance = 0.0;
        for (const auto &run : glyphRuns) {
            all = all.united(run->bounds().translated(advance, 0));
            advance += run->advance().x();
        }
        advance = 0.0;
        QVector<const VyFTGlyphRun *> runs;
        for (const auto &run : glyphRuns) {
            // Shifts the runs together so that the leftmost bound lies at 0. With left bounds of 1
            // and 2 and a first advance of 50, they go to 0 and 51.
            run->moveTo(QPointF(run->bounds().left() + advance - all.left(), 0));
            advance += run->advance().x();
            runs.append(run.get());
        }
        // Marks of an earlier width would otherwise split lines again in the loop below.
        for (VyTextFragment *fragment : qAsConst(m_fragments))
            fragment->setFlag(VyTextFragment::LineStart, false);
        collectFragmentRects(runs);
    }

    markLineStarts(p_boxSize.width(), p_tabStopDistance);
    int start = 0;
    for (int i = 1; i < n; ++i) {
        if (m_fragments.at(i)->hasFlag(VyTextFragment::LineStart)) {
            layOutLine(start, i - 1);
            start = i;
        }
    }
    layOutLine(start, n - 1);
    // Replaces the rectangles of the unbroken line with those of the final places.
    fixFragmentRects();
}

void VyTextBlock::paint(QPainter *p_painter, const QTransform &p_transform, bool p_clip) const
{
    // Draws the lines as the last layout left them; nothing is laid out here.
    for (const VyTextLine *line : m_lines)
        line->paint(p_painter, p_transform, p_clip);
}
