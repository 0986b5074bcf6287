/*
 * Keeps a caret position and an anchor in a text document and turns moves, edits and format
 * changes there into calls on the document. In a move, target computes the new position without
 * touching the cursor, and movePosition stores it. Edits change the document first and then place
 * the cursor with setPosition. When either end has moved, afterChange refreshes the typing format
 * and the selection summary before changed goes out. A selection runs from the smaller end up to,
 * but not including, the larger, so document calls with inclusive ranges get the larger end minus
 * one.
 */
#include "VyTextCursor.h"
#include "VyTextBlock.h"
#include "VyTextFragment.h"
#include "VyTextLine.h"

#include "VyFTFontDatabase.h"
#include "VyFTFontMetrics.h"
#include "VyFTLibrary.h"
#include "VyGeometry.h"

#include <algorithm>

namespace {

// Only fragments of the same paragraph are compared, so a word character at index 0 starts a word
// whatever ends the paragraph before. p_index must be a valid fragment index.
bool isWordStart(const VyTextBlock *p_block, int p_index)
{
    const VyTextFragmentList &fragments = p_block->fragments();
    return fragments.at(p_index)->hasFlag(VyTextFragment::InWord)
           && (p_index == 0 || !fragments.at(p_index - 1)->hasFlag(VyTextFragment::InWord));
}

// Every laid-out line with its paragraph, in document order.
struct LineRef
{
    int block;
    const VyTextLine *line;
};

// The index into the result is used as a globalLineIndex by selectionShape, so the order has to
// stay paragraph by paragraph and line by line. The line pointers are borrowed from the
// paragraphs.
QVector<LineRef> allLines(const VyTextDocument *p_document)
{
    QVector<LineRef> lines;
    for (int b = 0; b < p_document->blockCount(); ++b) {
        for (const VyTextLine *line : p_document->block(b)->lines())
            lines.append({b, line});
    }
    return lines;
}

} // namespace

VyTextCursor::VyTextCursor(VyTextDocument *p_document) : m_document(p_document) { }

VyTextCursor::~VyTextCursor() = default;

// ---- Moving ----------------------------------------------------------------

bool VyTextCursor::setPosition(int p_position, bool p_keepAnchor)
{
    // Both old values are taken before anything is written, because the changed signal reports
    // them next to the new ones.
    const int oldPosition = m_position;
    const int oldAnchor = m_anchor;
    // -1 is no position here but a request to drop the anchor: the caret stays where it is, and
    // changed is emitted only if there was an anchor.
    if (p_position == -1) {
        m_anchor = -1;
        m_hasRememberedX = false;
        if (oldAnchor != -1)
            emit changed(oldPosition, oldAnchor, oldPosition, -1);
        return true;
    }
    // A position the document can't locate is refused before any member changes, so a false result
    // leaves caret, anchor and remembered x as they were.
    if (!m_document || !m_document->locate(p_position, true, false, false, false, true).found)
        return false;
    m_position = p_position;
    // Without an anchor there is nothing to keep, so even a call that asks to keep it starts a new
    // one at the caret.
    if (!p_keepAnchor || m_anchor == -1)
        m_anchor = p_position;
    m_hasRememberedX = false;
    afterChange(oldPosition, oldAnchor);
    return true;
}

// Takes the values from before the change and compares them with the members. When neither end
// moved, no format is recomputed and no signal is sent. Otherwise both formats are brought up to
// date first, so a receiver of changed reads those of the new place.
void VyTextCursor::afterChange(int p_oldPosition, int p_oldAnchor)
{
    if (m_position == p_oldPosition && m_anchor == p_oldAnchor)
        return;
    updateTypingFormat();
    updateSelectionSummary();
    emit changed(p_oldPosition, p_oldAnchor, m_position, m_anchor);
}

// Moves the caret by p_n steps. A negative count fails and a count of 0 succeeds without doing
// anything, so even NoMove needs a count of 1 to have its effect on the anchor.
bool VyTextCursor::movePosition(MoveOperation p_op, bool p_keepAnchor, int p_n)
{
    if (p_n < 0)
        return false;
    if (p_n == 0)
        return true;
    const int oldPosition = m_position;
    const int oldAnchor = m_anchor;
    if (p_op == Invalidate) {
        m_position = m_anchor = -1;
    } else {
        // target works on a local copy, so a move that fails, perhaps after some steps, leaves the
        // cursor untouched.
        int position = m_position;
        if (!target(p_op, p_n, position))
            return false;
        m_position = position;
        if (!p_keepAnchor || m_anchor == -1)
            m_anchor = m_position;
    }
    // The remembered x serves a run of Up and Down moves only. Another kind of move ends the run,
    // and the next vertical move starts from the caret's own x.
    if (m_hasRememberedX && p_op != Up && p_op != Down)
        m_hasRememberedX = false;
    afterChange(oldPosition, oldAnchor);
    return true;
}

// Computes where a move would end and writes p_position only on success. It changes no member
// except the remembered x of Up and Down. Moves that don't use p_n, such as those to the start or
// end of a line, word or paragraph, go there once whatever the count is.
bool VyTextCursor::target(MoveOperation p_op, int p_n, int &p_position)
{
    // The range test relies on Invalidate being the lowest and Left the highest value of the enum.
    // NoMove succeeds with the position unchanged, which is how clearSelection pulls the anchor to
    // the caret.
    if (p_op < Invalidate || p_op > Left || p_op == NoMove)
        return true;
    if (!m_document || m_document->blockCount() == 0)
        return false;
    const int last = m_document->lastPosition();
    // The two document moves come before the isValid test, so they also work for a cursor that has
    // no valid position yet.
    if (p_op == StartOfDocument) {
        p_position = 0;
        return true;
    }
    if (p_op == EndOfDocument) {
        p_position = last;
        return true;
    }
    if (!isValid())
        return false;
    const VyTextPositionInfo at = m_document->locate(m_position, true, true, false, false, true);
    if (!at.found)
        return false;
    const VyTextBlock *block = at.block;
    const int offset = at.offset;
    switch (p_op) {
    case PreviousCharacter:
    case Left:
        // A count that leads outside the document fails as a whole and isn't clamped: from
        // position 2, three characters back would be -1, so the caret stays at 2.
        if (m_position - p_n < 0 || m_position - p_n > last)
            return false;
        p_position = m_position - p_n;
        return true;
    case NextCharacter:
    case Right:
        if (m_position + p_n < 0 || m_position + p_n > last)
            return false;
        p_position = m_position + p_n;
        return true;
    case StartOfParagraph:
        // The offset counts from the paragraph's start. At position 12 with offset 5 in a
        // paragraph of 8 characters, the start is 12 - 5 = 7 and the end 12 + 8 - 5 = 15.
        p_position = m_position - offset;
        return true;
    case EndOfParagraph:
        p_position = m_position + block->size() - offset;
        return true;
    case StartOfLine:
    case EndOfLine: {
        const VyTextPositionInfo line = m_document->locate(m_position, true, false, true, false, true);
        if (!line.found)
            return false;
        if (p_op == StartOfLine) {
            p_position = m_position + line.line->from() - offset;
        } else {
            // Only the paragraph's last line lets the caret go one past to(). For a line with to()
            // 19 and a caret at position 112, offset 12, the result is 119, or 120 if the line is
            // the last.
            const bool lastLine = line.line == block->lines().last();
            p_position = m_position + line.line->to() - offset + (lastLine ? 1 : 0);
        }
        return true;
    }
    case StartOfWord: {
        // The fragment is the one behind the caret, so a caret right after a word's last character
        // isn't in the word and the move fails.
        if (!at.fragment || !at.fragment->hasFlag(VyTextFragment::InWord))
            return false;
        // Walks back to the first index outside the word, or to -1. For a word at offsets 5 to 9
        // and a caret at offset 7, i stops at 4 and the result lies 2 positions before the caret.
        int i = offset - 1;
        while (i >= 0 && block->fragments().at(i)->hasFlag(VyTextFragment::InWord))
            --i;
        p_position = m_position - offset + i + 1;
        return true;
    }
    case EndOfWord: {
        if (!at.fragment || !at.fragment->hasFlag(VyTextFragment::InWord))
            return false;
        // Stops at the first offset behind the word, so the caret lands after its last character:
        // for a word at 5 to 9 that is offset 10.
        int i = offset + 1;
        while (i < block->size() && block->fragments().at(i)->hasFlag(VyTextFragment::InWord))
            ++i;
        p_position = m_position - offset + i;
        return true;
    }
    case NextWord: {
        int remaining = p_n;
        int b = at.blockIndex;
        // The search starts one behind the caret, so a word that begins right at the caret isn't
        // counted. Later paragraphs are searched from index 0, and fewer than p_n further word
        // starts make the move fail.
        int i = offset + 1;
        for (; b < m_document->blockCount(); ++b, i = 0) {
            const VyTextBlock *paragraph = m_document->block(b);
            for (; i < paragraph->size(); ++i) {
                if (isWordStart(paragraph, i) && --remaining == 0) {
                    p_position = m_document->positionOf(paragraph, i);
                    return true;
                }
            }
        }
        return false;
    }
    case PreviousWord: {
        int remaining = p_n;
        int b = at.blockIndex;
        // Starting one before the caret, a caret inside a word first finds the start of that same
        // word. With a count of 2 it goes on to the word before.
        int i = offset - 1;
        for (; b >= 0; --b) {
            const VyTextBlock *paragraph = m_document->block(b);
            // Earlier paragraphs are searched from their last fragment. An empty one gives -1,
            // which skips the inner loop.
            if (b != at.blockIndex)
                i = paragraph->size() - 1;
            for (; i >= 0; --i) {
                if (isWordStart(paragraph, i) && --remaining == 0) {
                    p_position = m_document->positionOf(paragraph, i);
                    return true;
                }
            }
        }
        return false;
    }
    case NextParagraph:
    case PreviousParagraph: {
        // Both directions land on the first character of the target paragraph. From the middle of
        // paragraph 3, one step back goes to the start of paragraph 2, not of paragraph 3.
        const int index = at.blockIndex + (p_op == NextParagraph ? p_n : -p_n);
        if (index < 0 || index >= m_document->blockCount())
            return false;
        p_position = m_document->positionOf(m_document->block(index), 0);
        return true;
    }
    case Up:
    case Down:
    case StartOfPreviousLine:
    case StartOfNextLine: {
        const VyTextPositionInfo line = m_document->locate(m_position, true, false, true, false, true);
        if (!line.found)
            return false;
        const bool down = p_op == Down || p_op == StartOfNextLine;
        int b = line.blockIndex;
        int l = line.lineIndex;
        // Each step moves one line within the paragraph or, at its edge, to the nearest line of
        // the neighbouring paragraph. If that paragraph doesn't exist or has no lines, the whole
        // move fails, even when earlier steps had succeeded.
        for (int step = 0; step < p_n; ++step) {
            const int count = m_document->block(b)->lines().size();
            if (down ? l + 1 < count : l > 0) {
                l += down ? 1 : -1;
                continue;
            }
            const int next = b + (down ? 1 : -1);
            if (next < 0 || next >= m_document->blockCount() || m_document->block(next)->lines().isEmpty())
                return false;
            b = next;
            l = down ? 0 : m_document->block(b)->lines().size() - 1;
        }
        const VyTextBlock *paragraph = m_document->block(b);
        const VyTextLine *targetLine = paragraph->lines().at(l);
        if (p_op == StartOfPreviousLine || p_op == StartOfNextLine) {
            p_position = m_document->positionOf(paragraph, targetLine->from());
            return true;
        }
        // Up and Down aim at the x where the run began, not at the x of the last landing. So a
        // caret that passes a short line returns to its old column on the next long one.
        double x = m_rememberedX;
        if (!m_hasRememberedX) {
            const QLineF caret = caretLine(m_position, 0);
            if (caret.isNull())
                return false;
            x = caret.x1();
        }
        // positionInLine takes the point in box coordinates.
        const QPointF point(x, targetLine->rect().center().y() + m_document->verticalOffsetPt());
        const int position = m_document->positionInLine(point, targetLine, m_document->positionOf(paragraph, 0));
        if (position < 0)
            return false;
        p_position = position;
        // Stored only once a position was found, and as the x aimed at. movePosition keeps it for
        // the next Up or Down.
        m_rememberedX = x;
        m_hasRememberedX = true;
        return true;
    }
    default:
        return true;
    }
}

// NoMove leaves the caret in place while the anchor, which isn't kept, jumps to it. The remembered
// x is dropped as well.
void VyTextCursor::clearSelection()
{
    if (hasSelection())
        movePosition(NoMove, false, 1);
}

// The first move plants the anchor at the start of the unit and the second extends to its end. If
// the start can't be reached, as for Word with the caret outside a word, the old selection stays.
void VyTextCursor::select(SelectionUnit p_unit)
{
    switch (p_unit) {
    case Document:
        if (movePosition(StartOfDocument, false))
            movePosition(EndOfDocument, true);
        break;
    case Paragraph:
        if (movePosition(StartOfParagraph, false))
            movePosition(EndOfParagraph, true);
        break;
    case Line:
        if (movePosition(StartOfLine, false))
            movePosition(EndOfLine, true);
        break;
    case Word:
        if (movePosition(StartOfWord, false))
            movePosition(EndOfWord, true);
        break;
    }
}

// Picks the format that text typed at the caret takes, together with the paragraph's format. An
// empty paragraph supplies its own character format.
void VyTextCursor::updateTypingFormat()
{
    if (!m_document)
        return;
    const VyTextPositionInfo at = m_document->locate(m_position, true, false, false, false, true);
    if (!at.found)
        return;
    const VyTextBlock *block = at.block;
    m_charFormat = block ? block->charFormat() : m_document->defaultCharFormat();
    const VyTextFragmentList &fragments = block->fragments();
    // The character is taken from inside the selection at the caret's end. For a selection between
    // 3 and 7 that is the character at 6 when the caret is at 7, and the one at 3 when the caret
    // is at 3.
    if (m_position > m_anchor) {
        if (at.offset > 0)
            m_charFormat = fragments.at(at.offset - 1)->charFormat();
    } else if (m_position < m_anchor) {
        if (at.offset < fragments.size())
            m_charFormat = fragments.at(at.offset)->charFormat();
    } else if (at.offset > 0) {
        // Without a selection the character before the caret counts. At a paragraph's start there
        // is none, so the paragraph's first character is used instead.
        m_charFormat = fragments.at(at.offset - 1)->charFormat();
    } else if (!fragments.isEmpty()) {
        m_charFormat = fragments.first()->charFormat();
    }
    // Drops a fitted spacing, which only places the neighbouring character and would otherwise
    // spread to the typed text.
    m_charFormat = m_charFormat.typingFormat();
    m_blockFormat = block ? block->blockFormat() : VyTextBlockFormat();
}

// Condenses the selected formats into one character and one paragraph format, in which values that
// differ are replaced by markers. Without a selection it returns early and the previous summary
// stays.
void VyTextCursor::updateSelectionSummary()
{
    if (!hasSelection() || !m_document)
        return;
    // Size -1, spacing -100000, alignment -1 and line spacing -1 mark a value as mixed. Mixed
    // colours give black and mixed opacities 1.0, which look the same as a selection that really
    // has these values.
    VyTextCharFormat summary;
    summary.setSize(-1);
    summary.setColor(Qt::black);
    summary.setCharacterSpacing(-100000);
    m_selectionStyleDiffers = true;
    VyTextBlockFormat blockSummary;
    blockSummary.setAlignment(-1);
    blockSummary.setLineSpacing(-1);

    const int from = qMin(m_position, m_anchor);
    const int to = qMax(m_position, m_anchor) - 1;
    QVector<VyTextCharFormat> formats;
    // Paragraph breaks have no fragment, so each stands for the character format of the paragraph
    // it leads to. They are kept apart and appended later, so that a selected character, if there
    // is one, seeds the summary.
    QVector<VyTextCharFormat> separatorFormats;
    int firstBlock = -1, lastBlock = -1;
    VyTextDocument::PositionIterator it(m_document, from, to, 0);
    while (it.next()) {
        if (firstBlock < 0)
            firstBlock = it.currentBlock();
        lastBlock = it.currentBlock();
        if (const VyTextFragment *fragment = it.currentFragment())
            formats.append(fragment->charFormat());
        else if (it.currentBlock() + 1 < m_document->blockCount())
            separatorFormats.append(m_document->block(it.currentBlock() + 1)->charFormat());
    }
    formats += separatorFormats;

    if (!formats.isEmpty()) {
        summary = formats.first();
        m_selectionStyleDiffers = false;
        bool familyMixed = false, styleSettled = false, sizeMixed = false, spacingMixed = false;
        int mixedBits = 0;
        const int allBits = 63;
        // Compares faces by style name or by family name. Two formats that both lack a handle or a
        // face count as equal; if only one lacks it, they differ.
        auto differs = [](const VyTextCharFormat &p_a, const VyTextCharFormat &p_b, bool p_byStyle) {
            const VyFTFaceHandle *a = p_a.faceHandle();
            const VyFTFaceHandle *b = p_b.faceHandle();
            if (!a != !b)
                return true;
            if (!a)
                return false;
            const VyFTFontDBFace *fa = a->face();
            const VyFTFontDBFace *fb = b->face();
            if (!fa != !fb)
                return true;
            if (!fa)
                return false;
            return p_byStyle ? fa->styleName() != fb->styleName() : fa->familyName() != fb->familyName();
        };
        for (int i = 1; i < formats.size(); ++i) {
            const VyTextCharFormat &f = formats.at(i);
            if (!familyMixed && differs(summary, f, false)) {
                familyMixed = true;
                styleSettled = true;
                // setFaceHandle derives bold and italic from the face, so the flags are saved and
                // put back around clearing it. With mixed families the style names are no longer
                // compared.
                const int flags = summary.flags();
                summary.setFaceHandle(nullptr);
                summary.setFlags(flags);
            }
            if (!familyMixed && !styleSettled && differs(summary, f, true)) {
                m_selectionStyleDiffers = true;
                styleSettled = true;
            }
            if (!sizeMixed && !fuzzyEqual(summary.size(), f.size(), 2)) {
                sizeMixed = true;
                summary.setSize(-1);
            }
            const QColor a = summary.color(), b = f.color();
            if (a.red() != b.red() || a.green() != b.green() || a.blue() != b.blue())
                summary.setColor(Qt::black);
            // Opacities are compared in 8-bit steps, so differences too small for a step don't
            // count: 0.5 and 0.502 both give 128. The cap puts 1.0, which would give 256, on the
            // top step 255.
            if (qMin(255, int(summary.opacity() * 256)) != qMin(255, int(f.opacity() * 256)))
                summary.setOpacity(1.0);
            if (!spacingMixed
                && !fuzzyEqual(summary.characterSpacing() * summary.size(), f.characterSpacing() * f.size(), 4)) {
                spacingMixed = true;
                summary.setCharacterSpacing(-100000);
            }
            // Only the six style bits take part, not the fitted spacing bit. A bit that differs
            // once is cleared for good: flags 5 against 1 differ in 4, so 4 joins mixedBits and
            // the summary keeps 1. A bit thus stays set only if all compared formats have it.
            const int bitsDiffering = (summary.flags() ^ f.flags()) & allBits & ~mixedBits;
            if (bitsDiffering) {
                mixedBits |= bitsDiffering;
                summary.setFlags(summary.flags() & ~mixedBits);
            }
            // Once all values have reached their mixed state, further characters can't change the
            // summary, which saves time on long selections.
            if (familyMixed && styleSettled && sizeMixed && spacingMixed && mixedBits == allBits
                && summary.rgb() == QColor(Qt::black) && summary.opacity() == 1.0)
                break;
        }
    }
    // If the iterator gave nothing, firstBlock is still -1 and the loop doesn't run. The first
    // paragraph seeds the values and later ones can only turn them into -1.
    for (int b = firstBlock; b >= 0 && b <= lastBlock; ++b) {
        const VyTextBlockFormat format = m_document->block(b)->blockFormat();
        if (b == firstBlock) {
            blockSummary.setAlignment(format.alignment());
            blockSummary.setLineSpacing(format.lineSpacing());
            continue;
        }
        if (format.alignment() != blockSummary.alignment())
            blockSummary.setAlignment(-1);
        if (format.lineSpacing() != blockSummary.lineSpacing())
            blockSummary.setLineSpacing(-1);
        if (blockSummary.alignment() == -1 && blockSummary.lineSpacing() == -1)
            break;
    }
    m_selectionCharFormat = summary;
    m_selectionBlockFormat = blockSummary;
}

// ---- Editing ---------------------------------------------------------------

void VyTextCursor::insertText(const QString &p_text)
{
    if (!m_document || !isValid())
        return;
    // Has to come first: it moves the caret to the start of the gap and thereby refreshes the
    // typing format, so m_position and m_charFormat below describe the text around the gap and not
    // the removed text.
    removeSelectedText();
    setPosition(m_document->insertText(m_position, p_text, m_charFormat, m_blockFormat), false);
}

void VyTextCursor::insertParagraphBreak()
{
    insertText(QStringLiteral("\n"));
}

void VyTextCursor::insertDocument(const VyTextDocument *p_document)
{
    if (!m_document || !isValid())
        return;
    removeSelectedText();
    setPosition(m_document->insertDocument(m_position, p_document), false);
}

void VyTextCursor::removeSelectedText()
{
    if (!m_document || !isValid() || !hasSelection())
        return;
    // The start is kept because it is valid before and after the removal. With anchor 7 and caret
    // 3, the characters 3 to 6 go and both ends are set to 3.
    const int from = qMin(m_position, m_anchor);
    m_document->remove(from, qMax(m_position, m_anchor) - 1);
    setPosition(from, false);
}

void VyTextCursor::deleteNext()
{
    if (!m_document || !isValid())
        return;
    if (hasSelection()) {
        removeSelectedText();
        return;
    }
    m_document->remove(m_position, m_position);
    // The number stays the same, so changed isn't emitted. The call still drops the remembered x.
    setPosition(m_position, false);
}

void VyTextCursor::deletePrevious()
{
    if (!m_document || !isValid())
        return;
    if (hasSelection()) {
        removeSelectedText();
        return;
    }
    if (m_position > 0) {
        m_document->remove(m_position - 1, m_position - 1);
        setPosition(m_position - 1, false);
    }
}

void VyTextCursor::removeLineBreaks(int p_mode)
{
    if (!m_document || !isValid())
        return;
    if (hasSelection())
        m_document->removeLineBreaks(qMin(m_position, m_anchor), qMax(m_position, m_anchor) - 1, p_mode);
    else
        m_document->removeLineBreaks(0, m_document->lastPosition(), p_mode);
    // The joined paragraphs end earlier: keep both ends inside.
    const int last = m_document->lastPosition();
    if (m_position > last || m_anchor > last) {
        // The caret is saved because setting the anchor overwrites it. Anchor first, then caret
        // with the anchor kept, preserves the selection's direction: with a last position of 20,
        // anchor 5 and caret 25 become 5 and 20.
        const int position = qMin(m_position, last);
        setPosition(qMin(m_anchor, last), false);
        setPosition(position, true);
    }
}

// ---- Formatting ------------------------------------------------------------

template<typename Change, typename Apply>
void VyTextCursor::formatCharacters(bool p_wholeDocument, Change p_change, Apply p_apply)
{
    // p_apply changes the document, p_change the cursor's cached formats, since no rescan follows.
    // Without a selection only the typing format changes: the next insertText uses it, but moving
    // the caret first replaces it.
    if (!m_document || !isValid())
        return;
    if (p_wholeDocument) {
        p_apply(0, m_document->lastPosition() - 1);
        p_change(m_selectionCharFormat);
        p_change(m_charFormat);
    } else if (hasSelection()) {
        p_apply(qMin(m_position, m_anchor), qMax(m_position, m_anchor) - 1);
        p_change(m_selectionCharFormat);
    } else {
        p_change(m_charFormat);
    }
}

// Unlike formatCharacters this calls the document even without a selection. A caret at 5 with its
// anchor there then passes 5 and 4, so the document's paragraph setters have to accept an end one
// below the start.
template<typename Change, typename Apply>
void VyTextCursor::formatParagraphs(bool p_wholeDocument, Change p_change, Apply p_apply)
{
    if (!m_document || !isValid())
        return;
    if (p_wholeDocument)
        p_apply(0, m_document->lastPosition() - 1);
    else
        p_apply(qMin(m_position, m_anchor), qMax(m_position, m_anchor) - 1);
    p_change(m_blockFormat);
    p_change(m_selectionBlockFormat);
}

void VyTextCursor::setColor(const QColor &p_color, bool p_wholeDocument)
{
    formatCharacters(
            p_wholeDocument, [&](VyTextCharFormat &p_format) { p_format.setRgb(p_color); },
            [&](int p_from, int p_to) { m_document->setColor(p_color, p_from, p_to); });
}

void VyTextCursor::setOpacity(double p_opacity, bool p_wholeDocument)
{
    formatCharacters(
            p_wholeDocument, [&](VyTextCharFormat &p_format) { p_format.setOpacity(p_opacity); },
            [&](int p_from, int p_to) { m_document->setOpacity(p_opacity, p_from, p_to); });
}

void VyTextCursor::setFontSize(double p_size, bool p_wholeDocument)
{
    formatCharacters(
            p_wholeDocument, [&](VyTextCharFormat &p_format) { p_format.setSize(p_size); },
            [&](int p_from, int p_to) { m_document->setFontSize(p_size, p_from, p_to); });
}

// On the cached formats this also clears FittedSpacingFlag, so the spacing chosen here survives
// typingFormat.
void VyTextCursor::setCharacterSpacing(double p_spacing, bool p_wholeDocument)
{
    formatCharacters(
            p_wholeDocument, [&](VyTextCharFormat &p_format) { p_format.setCharacterSpacing(p_spacing); },
            [&](int p_from, int p_to) { m_document->setCharacterSpacing(p_spacing, p_from, p_to); });
}

void VyTextCursor::setFontFace(const VyFTFontDBFace *p_face, bool p_wholeDocument)
{
    // The handle is looked up once and shared by the document and the cached formats. Without a
    // face, a cache or a handle nothing is changed.
    VyFTCache *cache = VyFTLibrary::instance()->cache();
    VyFTFaceHandle *handle = p_face && cache ? cache->faceHandle(p_face, true) : nullptr;
    if (!handle)
        return;
    formatCharacters(
            p_wholeDocument, [&](VyTextCharFormat &p_format) { p_format.setFaceHandle(handle); },
            [&](int p_from, int p_to) { m_document->setFontFace(handle, p_from, p_to); });
}

void VyTextCursor::setStyleFlag(int p_style, bool p_on, bool p_wholeDocument)
{
    formatCharacters(
            p_wholeDocument,
            [&](VyTextCharFormat &p_format) {
                // Bold and italic belong to the face, so switching them means finding another
                // face. Each cached format looks up its own, as their families may differ, and
                // stays as it is when there is none.
                if (p_style > VyTextCharFormat::Italic)
                    p_format.setStyleFlag(p_style, p_on);
                else if (VyFTFaceHandle *face = p_format.styledFace(p_style, p_on))
                    p_format.setFaceHandle(face);
            },
            [&](int p_from, int p_to) { m_document->setStyle(p_style, p_on, p_from, p_to); });
}

void VyTextCursor::setAlignment(int p_alignment, bool p_wholeDocument)
{
    formatParagraphs(
            p_wholeDocument, [&](VyTextBlockFormat &p_format) { p_format.setAlignment(p_alignment); },
            [&](int p_from, int p_to) { m_document->setAlignment(p_alignment, p_from, p_to); });
}

void VyTextCursor::setLineSpacing(double p_lineSpacing, bool p_wholeDocument)
{
    formatParagraphs(
            p_wholeDocument, [&](VyTextBlockFormat &p_format) { p_format.setLineSpacing(p_lineSpacing); },
            [&](int p_from, int p_to) { m_document->setLineSpacing(p_lineSpacing, p_from, p_to); });
}

// ---- Geometry --------------------------------------------------------------

double VyTextCursor::caretX(const VyTextPositionInfo &p_info)
{
    // The caret stands midway between its neighbours: a right edge at 40 and a left edge at 44
    // give 42. The previous character counts only if it is on the same line, as otherwise the
    // result would mix the x of two lines. An empty line gives its left edge. p_info must have
    // been located with its line.
    const VyTextFragment *after = p_info.fragment;
    const VyTextFragment *before = nullptr;
    const int previous = p_info.offset - 1;
    if (previous >= 0 && previous >= p_info.line->from())
        before = p_info.block->fragments().at(previous);
    if (before && after)
        return (before->rect().right() + after->rect().left()) / 2;
    if (after)
        return after->rect().left();
    if (before)
        return before->rect().right();
    return p_info.line->rect().left();
}

QLineF VyTextCursor::caretLine(int p_position, int p_mode) const
{
    if (!m_document)
        return QLineF();
    const VyTextPositionInfo at = m_document->locate(p_position, true, true, true, false, true);
    if (!at.found)
        return QLineF();
    const double x = caretX(at);
    const QRectF &rect = at.line->rect();
    // Mode 1 fits the caret to the font of the character before it on the line, else of the one
    // after it, else of the paragraph. Without a face, and in other modes, it spans the whole
    // line.
    if (p_mode == 1) {
        const VyTextFragmentList &fragments = at.block->fragments();
        const int previous = at.offset - 1;
        VyTextCharFormat format = at.block->charFormat();
        if (previous >= 0 && previous >= at.line->from())
            format = fragments.at(previous)->charFormat();
        else if (at.fragment)
            format = at.fragment->charFormat();
        if (const VyFTFaceHandle *face = format.faceHandle()) {
            const VyFTFontMetrics metrics(face, format.size());
            // With a line top of 100, a maximum ascent of 12, an ascender of 9 and a descender of
            // -3, the baseline is at 112 and the caret runs from 103 to 115.
            const double baseline = rect.top() + at.line->maxAscent();
            return QLineF(x, baseline - metrics.ascender(), x, baseline - metrics.descender());
        }
    }
    return QLineF(x, rect.top(), x, rect.bottom());
}

void VyTextCursor::selectionShape(int p_a, int p_b, QList<QRectF> *p_rects, QList<QPolygonF> *p_polygons) const
{
    // Both outputs are optional and are emptied first, so an early return leaves no stale shape
    // behind.
    if (p_rects)
        p_rects->clear();
    if (p_polygons)
        p_polygons->clear();
    if ((!p_rects && !p_polygons) || !m_document || p_a < 0 || p_b < 0 || p_a == p_b)
        return;
    const VyTextPositionInfo first = m_document->locate(qMin(p_a, p_b), true, true, true, false, true);
    const VyTextPositionInfo last = m_document->locate(qMax(p_a, p_b), true, true, true, false, true);
    if (!first.found || !last.found)
        return;
    const double x1 = caretX(first);
    const double x2 = caretX(last);
    auto add = [&](const QList<QRectF> &p_rectangles, const QList<QPolygonF> &p_shapes) {
        if (p_rects)
            *p_rects = p_rectangles;
        if (p_polygons)
            *p_polygons = p_shapes;
    };
    const QRectF &line1 = first.line->rect();
    const QRectF &line2 = last.line->rect();
    if (first.line == last.line) {
        const QRectF rect(x1, line1.top(), x2 - x1, line1.height());
        add({rect}, {QPolygonF(rect)});
        return;
    }
    // The larger width lets the highlight reach the right edge even when the text is wider than
    // its box.
    const double w = qMax(m_document->occupiedSizePt().width(), m_document->sizePt().width());
    double top1 = line1.top(), bottom1 = line1.bottom();
    double top2 = line2.top(), bottom2 = line2.bottom();
    // On neighbouring lines with x1 right of x2, say 80 and 30, the two parts share no x range.
    // They are given as two separate shapes instead of one outline.
    if (x1 > x2 && last.globalLineIndex == first.globalLineIndex + 1 && top2 - bottom1 < 20) {
        const QRectF a(x1, top1, w - x1, bottom1 - top1);
        const QRectF b(0, top2, x2, bottom2 - top2);
        add({a, b}, {QPolygonF(a), QPolygonF(b)});
        return;
    }
    const QVector<LineRef> lines = allLines(m_document);
    // Lines can overlap vertically, so the first part ends where the next line begins and the last
    // part starts where the previous line ends. With lines at 10 to 24 and 22 to 36, the first
    // part ends at 22, the middle band covers 22 to 24 and the last starts at 24, so nothing is
    // covered twice.
    if (first.globalLineIndex + 1 < lines.size())
        bottom1 = qMin(bottom1, lines.at(first.globalLineIndex + 1).line->rect().top());
    if (last.globalLineIndex - 1 >= 0)
        top2 = qMax(top2, lines.at(last.globalLineIndex - 1).line->rect().bottom());
    const QRectF a(x1, top1, w - x1, bottom1 - top1);
    const QRectF middle(0, bottom1, w, top2 - bottom1);
    const QRectF b(0, top2, x2, bottom2 - top2);
    QPolygonF outline;
    outline << QPointF(x1, top1) << QPointF(w, top1) << QPointF(w, top2) << QPointF(x2, top2) << QPointF(x2, bottom2)
            << QPointF(0, bottom2) << QPointF(0, bottom1) << QPointF(x1, bottom1);
    add({a, middle, b}, {outline});
}

// Returns a new object that the caller has to take over, or null without a selection. The plain
// text and the document bytes cover the same range.
VyTextDocument::MimeData *VyTextCursor::createMimeData() const
{
    if (!m_document || !hasSelection())
        return nullptr;
    const int from = qMin(m_position, m_anchor);
    const int to = qMax(m_position, m_anchor) - 1;
    auto *data = new VyTextDocument::MimeData;
    data->setText(m_document->text(from, to));
    data->documentBytes = m_document->toByteArray(from, to);
    return data;
}

void VyTextCursor::applyUndoRedoState(VyUndoRedoState *p_state)
{
    // A null state or one of another kind is ignored. The anchor is set first and then kept while
    // the caret is set, which restores the selection with its direction.
    if (const auto *state = dynamic_cast<const UndoRedoState *>(p_state)) {
        setPosition(state->anchor, false);
        setPosition(state->position, true);
    }
}
