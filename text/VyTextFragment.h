#pragma once

#include "VyTextCharFormat.h"

#include "VyFTGlyphInfo.h"

#include <QRectF>
#include <QString>
#include <QVector>

// One character as the user sees it (a grapheme cluster) of a paragraph:
// a range of the paragraph's text with its own format and the glyphs its
// characters map to in that format's face.
class VyTextFragment
{
public:
    enum Flag {
        // Inside a word (VyTextBlock::markWords).
        InWord = 1,
        // A line may begin here (VyTextBlock::markLineBreakOpportunities).
        BreakOpportunity = 4,
        // The last layout began a line here.
        LineStart = 8
    };

    // Covers p_text's code units p_from … p_to (p_to is kept at least p_from).
    VyTextFragment(int p_from, int p_to, const QString *p_text);
    Q_DISABLE_COPY(VyTextFragment)

    int from() const { return m_from; }
    int to() const { return m_to; }
    int length() const { return m_to - m_from + 1; }
    QString text() const;
    // Exactly one code point, U+0009.
    bool isTab() const;
    // Exactly one code point, and it is a space.
    bool isSpace() const;
    void shift(int p_offset);

    const VyTextCharFormat &charFormat() const { return m_charFormat; }
    // Replaces the format and maps the characters again.
    void setCharFormat(const VyTextCharFormat &p_format);
    // Takes a format equal to its own (same face) without mapping again:
    // equal formats come to share one record this way.
    void shareCharFormat(const VyTextCharFormat &p_format);
    const QVector<VyFTGlyphInfo> &glyphInfos() const { return m_glyphInfos; }

    int flags() const { return m_flags; }
    bool hasFlag(Flag p_flag) const { return (m_flags & p_flag) != 0; }
    void setFlag(Flag p_flag, bool p_on);

    // After a layout: the union of the fragment's placed glyph boxes.
    const QRectF &rect() const { return m_rect; }
    void setRect(const QRectF &p_rect) { m_rect = p_rect; }
    void uniteRect(const QRectF &p_rect) { m_rect = m_rect.united(p_rect); }

    // Maps the characters to glyphs of the format's face (nothing without a
    // face); the character spacing goes to the last glyph.
    void reshape();

private:
    // A code point when the fragment is exactly one, else -1.
    int singleCodePoint() const;

    int m_from;
    int m_to;
    const QString *m_text;
    QVector<VyFTGlyphInfo> m_glyphInfos;
    int m_flags = 0;
    VyTextCharFormat m_charFormat;
    QRectF m_rect;
};

// A paragraph's fragments, in text order; the paragraph owns them.
using VyTextFragmentList = QVector<VyTextFragment *>;
