#pragma once

#include "VyTextCharFormat.h"
#include "VyTextFragment.h"

class VyFTGlyphRun;

// Consecutive fragments of a paragraph that share one format; a tab is
// always a run of its own.
class VyTextFormatRun
{
public:
    VyTextFormatRun(const VyTextFragmentList *p_fragments, int p_from, int p_to, const VyTextCharFormat &p_format);

    const VyTextFragmentList *fragments() const { return m_fragments; }
    int from() const { return m_from; }
    int to() const { return m_to; }
    const VyTextCharFormat &charFormat() const { return m_charFormat; }

    // The runs of fragments p_from … p_to (clamped): maximal stretches of
    // equal formats, each tab alone. Empty for an empty or reversed range.
    static QVector<VyTextFormatRun> split(const VyTextFragmentList *p_fragments, int p_from, int p_to);

    // The run's glyphs laid out in its face, at half size for superscript
    // and subscript; null without fragment list. The caller owns it.
    VyFTGlyphRun *createGlyphRun() const;

private:
    const VyTextFragmentList *m_fragments;
    int m_from;
    int m_to;
    VyTextCharFormat m_charFormat;
};
