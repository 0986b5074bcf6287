/*
 * Cuts a range of fragments into runs of one character format and turns a run into glyphs. split()
 * makes the runs, and createGlyphRun() then reads the fragments through the list pointer the run
 * keeps, so the list must outlive the run and stay unchanged.
 */
#include "VyTextFormatRun.h"
#include "VyTextBlock.h"

#include "VyFTGlyphRun.h"

#include <memory>

// An end before the start is raised to it, so a run covers at least one index.
VyTextFormatRun::VyTextFormatRun(const VyTextFragmentList *p_fragments, int p_from, int p_to,
                                 const VyTextCharFormat &p_format)
    : m_fragments(p_fragments), m_from(p_from), m_to(qMax(p_from, p_to)), m_charFormat(p_format)
{ }

// The caller owns the result. The iterator lives only until return, so the glyph run must not keep
// it. Superscript and subscript halve the size: 12 becomes 6.
VyFTGlyphRun *VyTextFormatRun::createGlyphRun() const
{
    if (!m_fragments)
        return nullptr;
    const std::unique_ptr<VyTextBlock::GlyphIndexIterator> it(
            VyTextBlock::GlyphIndexIterator::create(m_fragments, m_from, m_to));
    double size = m_charFormat.size();
    if (m_charFormat.flags() & (VyTextCharFormat::SuperscriptFlag | VyTextCharFormat::SubscriptFlag))
        size *= 0.5;
    return new VyFTGlyphRun(it.get(), m_charFormat.faceHandle(), size, false, false);
}

QVector<VyTextFormatRun> VyTextFormatRun::split(const VyTextFragmentList *p_fragments, int p_from, int p_to)
{
    QVector<VyTextFormatRun> runs;
    if (!p_fragments)
        return runs;
    const VyTextFragmentList &fragments = *p_fragments;
    const int count = fragments.size();
    if (p_to < p_from || count == 0 || p_from >= count || p_to < 0)
        return runs;
    const int first = qMax(p_from, 0);
    const int last = qMin(p_to, count - 1);
    int start = first;
    for (int b = first; b <= last; ++b) {
        const VyTextFragment *fragment = fragments.at(b);
        // The test for the last index comes first, so b + 1 is never read past the range. A tab
        // stands alone: "ab", tab, "c" in one format gives 0–1, 2–2 and 3–3.
        const bool ends = b == last || fragment->isTab() || fragments.at(b + 1)->isTab()
                          || fragments.at(b + 1)->charFormat() != fragment->charFormat();
        if (ends) {
            runs.append(VyTextFormatRun(p_fragments, start, b, fragment->charFormat()));
            start = b + 1;
        }
    }
    return runs;
}
