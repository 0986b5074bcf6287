/*
 * Keeps one range of a paragraph's text together with the glyphs it maps to. The constructor and
 * setCharFormat run the mapping through reshape, while shareCharFormat skips it as long as the
 * face stays the same. The text is read through a pointer to the paragraph's string, so the range
 * has to follow edits by way of shift.
 */
#include "VyTextFragment.h"

#include "VyFTLibrary.h"

#include <QChar>

VyTextFragment::VyTextFragment(int p_from, int p_to, const QString *p_text)
    : m_from(p_from), m_to(qMax(p_from, p_to)), m_text(p_text)
{
    reshape();
}

QString VyTextFragment::text() const
{
    return m_text ? m_text->mid(m_from, length()) : QString();
}

int VyTextFragment::singleCodePoint() const
{
    // m_to is inclusive, so it must stay below the text's size.
    if (!m_text || m_from < 0 || m_to >= m_text->size())
        return -1;
    const QChar first = m_text->at(m_from);
    if (length() == 1)
        return first.isSurrogate() ? -1 : int(first.unicode());
    // The pair D83D DE00 gives 0x1F600; a letter with a combining mark also has length 2 but
    // yields -1.
    if (length() == 2 && first.isHighSurrogate() && m_text->at(m_to).isLowSurrogate())
        return int(QChar::surrogateToUcs4(first, m_text->at(m_to)));
    return -1;
}

bool VyTextFragment::isTab() const
{
    return singleCodePoint() == 9;
}

bool VyTextFragment::isSpace() const
{
    const int c = singleCodePoint();
    return c >= 0 && QChar::isSpace(uint(c));
}

void VyTextFragment::shift(int p_offset)
{
    m_from += p_offset;
    m_to += p_offset;
}

void VyTextFragment::setCharFormat(const VyTextCharFormat &p_format)
{
    m_charFormat = p_format;
    reshape();
}

void VyTextFragment::shareCharFormat(const VyTextCharFormat &p_format)
{
    if (p_format.faceHandle() != m_charFormat.faceHandle()) {
        setCharFormat(p_format);
        return;
    }
    m_charFormat = p_format;
    // Only the last glyph carries the spacing, so a cluster of several glyphs is spaced once.
    if (!m_glyphInfos.isEmpty())
        m_glyphInfos.last().spacing = m_charFormat.characterSpacing();
}

void VyTextFragment::setFlag(Flag p_flag, bool p_on)
{
    if (p_on)
        m_flags |= p_flag;
    else
        m_flags &= ~p_flag;
}

void VyTextFragment::reshape()
{
    const VyFTFaceHandle *handle = m_charFormat.faceHandle();
    if (!handle)
        return;
    handle->mapStringToGlyphs(text(), m_glyphInfos, this);
    if (!m_glyphInfos.isEmpty())
        m_glyphInfos.last().spacing = m_charFormat.characterSpacing();
}
