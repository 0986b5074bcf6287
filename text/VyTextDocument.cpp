/*
 * Holds text as a list of owned paragraphs, each a row of separately formatted fragments, and does
 * the editing, reading and formatting on it. A position counts one per fragment plus one for the
 * separator after each paragraph, so blockOfPosition() and locate() turn a position into a
 * paragraph and an offset. Reading and character formatting walk inclusive ranges with
 * PositionIterator, while inserting and removing work on the paragraphs directly. Text edits
 * rebuild the word marks and line break opportunities of the paragraphs they touch, then report
 * through changed(), which also marks the document modified.
 */
#include "VyTextDocument.h"
#include "VyTextBlock.h"
#include "VyTextFragment.h"
#include "VyTextLine.h"

#include "VyFTFontDatabase.h"
#include "VyFTLibrary.h"

#include <QTextBoundaryFinder>

#include <memory>

namespace {

// New text's format: 12 pt black in Arial (its stand-in where Arial is not
// installed), else in the standard Helvetica face.
VyTextCharFormat makeDefaultCharFormat()
{
    // Whatever the constructor of the format sets stays in force when neither Arial nor the
    // Helvetica face can be had; only the face is filled in here.
    VyTextCharFormat format;
    if (format.setFontFamily(QStringLiteral("Arial")))
        return format;
    const VyFTLibrary *library = VyFTLibrary::instance();
    const VyFTFontDBFace *helvetica = library->database() ? library->database()->standardFace(4) : nullptr;
    if (helvetica && library->cache())
        format.setFaceHandle(library->cache()->faceHandle(helvetica, true));
    return format;
}

// Makes the two types known to Qt's meta-type system under these names, which queued signal
// connections need in order to copy their arguments.
void registerTypes()
{
    // A function-local static runs the lambda once, when the first document is constructed; later
    // documents skip it.
    static const bool registered = [] {
        qRegisterMetaType<VyTextDocumentChangeCauses>("VyTextDocumentChangeCauses");
        qRegisterMetaType<VyTextAlignment>("VyTextAlignment");
        return true;
    }();
    Q_UNUSED(registered)
}

// Splits a grapheme cluster whose UTF-8 form exceeds p_maxBytes at code
// point boundaries.
QStringList splitLongCluster(const QString &p_cluster, int p_maxBytes)
{
    // One UTF-16 unit takes at most 3 bytes in UTF-8 (a surrogate pair takes 4 for its two units),
    // so a short cluster passes on its length alone, without being converted.
    if (p_cluster.size() * 3 <= p_maxBytes || p_cluster.toUtf8().size() <= p_maxBytes)
        return {p_cluster};
    QStringList pieces;
    QString piece;
    int pieceBytes = 0;
    for (int i = 0; i < p_cluster.size();) {
        // A surrogate pair is kept together, as half of one has no valid UTF-8 form; a lone
        // surrogate counts as a single unit.
        const int units =
                p_cluster.at(i).isHighSurrogate() && i + 1 < p_cluster.size() && p_cluster.at(i + 1).isLowSurrogate()
                        ? 2
                        : 1;
        const QString codePoint = p_cluster.mid(i, units);
        const int bytes = codePoint.toUtf8().size();
        // Closes the piece before it would pass the limit. With a limit of 4, an "e" followed by
        // three U+0301 (1 + 2 + 2 + 2 bytes) gives pieces of 3 and 4 bytes. The check for an empty
        // piece keeps a code point that is itself over the limit from adding an empty string; it
        // becomes a piece of its own.
        if (pieceBytes + bytes > p_maxBytes && !piece.isEmpty()) {
            pieces.append(piece);
            piece.clear();
            pieceBytes = 0;
        }
        piece += codePoint;
        pieceBytes += bytes;
        i += units;
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces;
}

} // namespace

// ---- Construction ----------------------------------------------------------

VyTextDocument::VyTextDocument() : m_defaultCharFormat(makeDefaultCharFormat())
{
    // The default format is already set by the initializer list, so the paragraph ensureBlock()
    // creates can take it.
    registerTypes();
    ensureBlock();
}

VyTextDocument::~VyTextDocument()
{
    deleteAllBlocks();
}

// Gives a document without paragraphs one empty paragraph in the default format, so that there is
// a position 0 to insert at. insertText(), insertDocument(), remove() and clear() do nothing while
// the list is empty.
void VyTextDocument::ensureBlock()
{
    if (!m_paragraphs.isEmpty())
        return;
    auto *block = new VyTextBlock;
    block->setCharFormat(m_defaultCharFormat);
    m_paragraphs.append(block);
}

// The list owns its paragraphs through plain pointers. After this call there are none left, so a
// caller that goes on using the document has to refill it, as setPlainText() does.
void VyTextDocument::deleteAllBlocks()
{
    qDeleteAll(m_paragraphs);
    m_paragraphs.clear();
}

// The common end of the edits: the modified flag is set before the signal goes out, so a slot
// already sees the document as modified.
void VyTextDocument::changed(VyTextDocumentChangeCauses p_causes)
{
    m_modified = true;
    emit sContentsChanged(p_causes);
}

// ---- Properties ------------------------------------------------------------

void VyTextDocument::setSizePt(const QSizeF &p_size)
{
    // In other size modes the given size is ignored.
    if (m_sizeMode == FixedSize)
        m_sizePt = p_size;
}

void VyTextDocument::setTabStopDistance(double p_distance)
{
    // NaN differs from everything.
    if (p_distance == m_tabStopDistance)
        return;
    // Zero, negative values and NaN are all stored as 0, since none of them compares greater than
    // 0; the signal carries the stored value rather than the one passed in.
    m_tabStopDistance = p_distance > 0.0 ? p_distance : 0.0;
    emit sTabStopDistanceChanged(m_tabStopDistance);
}

void VyTextDocument::setVerticalTextAlignment(VyTextAlignment p_alignment)
{
    if (p_alignment == m_verticalAlignment)
        return;
    m_verticalAlignment = p_alignment;
    emit sVerticalTextAligmentChanged(p_alignment);
}

VyTextCharFormat VyTextDocument::firstCharFormat() const
{
    if (m_paragraphs.isEmpty())
        return m_defaultCharFormat;
    const VyTextBlock *first = m_paragraphs.first();
    // An empty paragraph has no fragment to ask, so its own character format answers instead.
    return first->size() > 0 ? first->fragments().first()->charFormat() : first->charFormat();
}

VyTextBlockFormat VyTextDocument::firstBlockFormat() const
{
    return m_paragraphs.isEmpty() ? VyTextBlockFormat() : m_paragraphs.first()->blockFormat();
}

// The position after the last fragment, which is the largest valid one. Paragraphs "ab" and "cd"
// give (2 + 1) + 2 = 5; a single empty paragraph gives 0, and no paragraphs at all give −1.
int VyTextDocument::lastPosition() const
{
    if (m_paragraphs.isEmpty())
        return -1;
    int start = 0;
    for (int i = 0; i + 1 < m_paragraphs.size(); ++i)
        start += m_paragraphs.at(i)->size() + 1;
    return start + m_paragraphs.last()->size();
}

// ---- Positions -------------------------------------------------------------

int VyTextDocument::blockStart(int p_index) const
{
    int start = 0;
    // Each earlier paragraph takes its fragments plus one position for its separator. An index
    // equal to the paragraph count gives lastPosition() + 1, which is no valid position.
    for (int i = 0; i < p_index && i < m_paragraphs.size(); ++i)
        start += m_paragraphs.at(i)->size() + 1;
    return start;
}

// Finds the paragraph by adding up sizes from the front. A separator belongs to the paragraph
// before it: with "ab" and "cd", position 2 is in paragraph 0, positions 3 to 5 are in paragraph 1
// with start 3, and 6 gives −1. When the result is −1, p_start is left unwritten.
int VyTextDocument::blockOfPosition(int p_position, int *p_start) const
{
    if (p_position < 0)
        return -1;
    int start = 0;
    for (int i = 0; i < m_paragraphs.size(); ++i) {
        const int size = m_paragraphs.at(i)->size();
        if (p_position < start + size + 1) {
            if (p_start)
                *p_start = start;
            return i;
        }
        start += size + 1;
    }
    return -1;
}

// The inverse of blockOfPosition(). The offset is clamped to the paragraph, its end included; a
// null paragraph or one from another document gives −1.
int VyTextDocument::positionOf(const VyTextBlock *p_block, int p_offset) const
{
    if (!p_block)
        return -1;
    int start = 0;
    for (const VyTextBlock *block : m_paragraphs) {
        if (block == p_block)
            return start + qBound(0, p_offset, block->size());
        start += block->size() + 1;
    }
    return -1;
}

// Resolves a position in stages, paragraph, fragment, line and run, and stops after the last stage
// wanted. Runs are looked up only when the line is wanted too.
VyTextPositionInfo VyTextDocument::locate(int p_position, bool p_wantBlock, bool p_wantFragment, bool p_wantLine,
                                          bool p_wantRun, bool p_allowEnd) const
{
    VyTextPositionInfo info;
    info.position = p_position;
    if (p_position < 0 || !p_wantBlock)
        return info;
    int start = 0;
    int linesBefore = 0;
    for (int i = 0; i < m_paragraphs.size(); ++i) {
        VyTextBlock *block = m_paragraphs.at(i);
        const int size = block->size();
        // With p_allowEnd the offset may equal the paragraph's size, which is the place of its
        // separator or the end of the document. Without it such a position is not found.
        if (start <= p_position && p_position < start + size + (p_allowEnd ? 1 : 0)) {
            info.block = block;
            info.blockIndex = i;
            info.offset = p_position - start;
            info.found = true;
            break;
        }
        start += size + 1;
        linesBefore += block->lines().size();
    }
    if (!info.found)
        return info;
    VyTextBlock *block = info.block;
    // At the paragraph's end there is no fragment; the field then stays as it was and the position
    // still counts as found.
    if (p_wantFragment && info.offset < block->size())
        info.fragment = block->fragments().at(info.offset);
    if (!p_wantLine)
        return info;
    const QVector<VyTextLine *> &lines = block->lines();
    for (int l = 0; l < lines.size(); ++l) {
        // Offsets of lines, like those of runs below, include both ends.
        if (lines.at(l)->from() <= info.offset && info.offset <= lines.at(l)->to()) {
            info.line = lines.at(l);
            info.lineIndex = l;
            break;
        }
    }
    // The end offset lies behind the last fragment, so a line's range may not cover it; the caret
    // there belongs to the last line.
    if (!info.line && info.offset == block->size() && !lines.isEmpty() && p_allowEnd) {
        info.line = lines.last();
        info.lineIndex = lines.size() - 1;
    }
    // Asking for a line makes the lookup depend on the layout: if no line covers the offset, found
    // is taken back although the paragraph is known.
    if (!info.line) {
        info.found = false;
        return info;
    }
    info.globalLineIndex = linesBefore + info.lineIndex;
    if (!p_wantRun)
        return info;
    const QVector<VyTextLineRun *> &runs = info.line->runs();
    for (int r = 0; r < runs.size(); ++r) {
        if (runs.at(r)->from <= info.offset && info.offset <= runs.at(r)->to) {
            info.run = runs.at(r);
            info.runIndex = r;
            break;
        }
    }
    // The same fallback for runs, limited to the paragraph's last line, since the end offset can
    // only lie there.
    if (!info.run && info.offset == block->size() && info.line == lines.last() && !runs.isEmpty() && p_allowEnd) {
        info.run = runs.last();
        info.runIndex = runs.size() - 1;
    }
    if (!info.run)
        info.found = false;
    return info;
}

// ---- Position iterator -----------------------------------------------------

VyTextDocument::PositionIterator::PositionIterator(const VyTextDocument *p_document, int p_from, int p_to, int p_mode)
    : m_document(p_document), m_mode(p_mode)
{
    if (!p_document || p_document->m_paragraphs.isEmpty() || p_to < p_from)
        return;
    // Both ends may lie on a separator or on the end of the document. If either is outside the
    // document, the iterator stays invalid and visits nothing.
    const VyTextPositionInfo from = p_document->locate(p_from, true, false, false, false, true);
    const VyTextPositionInfo to = p_document->locate(p_to, true, false, false, false, true);
    if (!from.found || !to.found)
        return;
    setRange(from.blockIndex, from.offset, to.blockIndex, to.offset);
}

// Takes the range as paragraph indexes and offsets, both ends included. Paragraph indexes that
// reach past the document are cut to it, while a range wholly outside it is refused.
void VyTextDocument::PositionIterator::setRange(int p_fromBlock, int p_fromOffset, int p_toBlock, int p_toOffset)
{
    if (!m_document)
        return;
    const int count = m_document->m_paragraphs.size();
    if (count == 0 || p_toBlock < p_fromBlock || p_fromBlock >= count || p_toBlock < 0)
        return;
    m_fromBlock = qMax(p_fromBlock, 0);
    m_toBlock = qMin(p_toBlock, count - 1);
    if (m_toBlock < m_fromBlock) {
        m_fromBlock = m_toBlock = -1;
        return;
    }
    m_fromOffset = p_fromOffset;
    m_toOffset = p_toOffset;
    m_valid = true;
}

// Works out the next stop without moving, so hasNext() and next() share one rule. Before the first
// next() it starts at the range's first offset, afterwards one behind the current one.
bool VyTextDocument::PositionIterator::peek(int &p_block, int &p_offset) const
{
    if (!m_valid)
        return false;
    int block = m_started ? m_currentBlock : m_fromBlock;
    int offset = m_started ? m_currentOffset + 1 : m_fromOffset;
    const QList<VyTextBlock *> &paragraphs = m_document->m_paragraphs;
    for (;;) {
        if (block == m_toBlock && offset > m_toOffset)
            return false;
        const int size = paragraphs.at(block)->size();
        // Mode 0 also stops at offset == size, the place of the separator; other modes stop at
        // fragments only and so pass over empty paragraphs. In mode 0, "ab" and "c" give offsets
        // 0, 1, 2 and then 0, 1.
        const bool visitable = offset >= 0 && (m_mode == 0 ? offset <= size : offset < size);
        if (visitable)
            break;
        ++block;
        offset = 0;
        if (block > m_toBlock)
            return false;
    }
    p_block = block;
    p_offset = offset;
    return true;
}

bool VyTextDocument::PositionIterator::hasNext() const
{
    int block = 0, offset = 0;
    return peek(block, offset);
}

bool VyTextDocument::PositionIterator::next()
{
    int block = 0, offset = 0;
    if (!peek(block, offset))
        return false;
    m_started = true;
    m_currentBlock = block;
    m_currentOffset = offset;
    m_currentParagraph = m_document->m_paragraphs.at(block);
    // Null at a paragraph's end, which is how callers tell a separator from text.
    m_currentFragment = offset < m_currentParagraph->size() ? m_currentParagraph->fragments().at(offset) : nullptr;
    return true;
}

// ---- Reading text ----------------------------------------------------------

QString VyTextDocument::toPlainText() const
{
    QStringList texts;
    texts.reserve(m_paragraphs.size());
    for (const VyTextBlock *block : m_paragraphs)
        texts.append(block->text());
    return texts.join(QLatin1Char('\n'));
}

// Text of the positions p_from to p_to, both included. The end of the last paragraph is visited
// too but has no separator, so it adds no line feed.
QString VyTextDocument::text(int p_from, int p_to) const
{
    QString result;
    PositionIterator it(this, p_from, p_to, 0);
    while (it.next()) {
        if (const VyTextFragment *fragment = it.currentFragment())
            result += fragment->text();
        else if (it.currentBlock() < m_paragraphs.size() - 1)
            result += QLatin1Char('\n');
    }
    return result;
}

QString VyTextDocument::textOfRange(int p_fromBlock, int p_fromOffset, int p_toBlock, int p_toOffset) const
{
    if (m_paragraphs.isEmpty() || p_toBlock < p_fromBlock || p_fromBlock >= m_paragraphs.size() || p_toBlock < 0)
        return QString();
    const int fromBlock = qMax(p_fromBlock, 0);
    const int toBlock = qMin(p_toBlock, m_paragraphs.size() - 1);
    if (fromBlock == toBlock)
        return m_paragraphs.at(fromBlock)->textOfFragments(p_fromOffset, p_toOffset, false, false);
    const VyTextBlock *first = m_paragraphs.at(fromBlock);
    // The first paragraph is read up to its last fragment, the ones between in full and the last
    // one from its start, with a line feed standing for each separator crossed.
    QString result = first->textOfFragments(p_fromOffset, first->size() - 1, false, false);
    result += QLatin1Char('\n');
    for (int i = fromBlock + 1; i < toBlock; ++i) {
        result += m_paragraphs.at(i)->text();
        result += QLatin1Char('\n');
    }
    result += m_paragraphs.at(toBlock)->textOfFragments(0, p_toOffset, false, false);
    return result;
}

// ---- Editing ---------------------------------------------------------------

QList<QStringList> VyTextDocument::splitText(const QString &p_text)
{
    // Paragraphs end after each mandatory line break of Unicode line
    // breaking: LF, CR, CR LF, VT, FF, NEL, U+2028, U+2029. (Qt's line
    // boundary finder misses them after digits, so they are found here.)
    QList<QPair<int, int>> ranges;
    // Start of the paragraph being scanned; each range includes its terminator. "a", CR, LF, "b"
    // gives {0, 3} and {3, 4}, because the LF after a CR is skipped as part of the same break.
    int open = 0;
    const int length = p_text.size();
    for (int i = 0; i < length; ++i) {
        const ushort c = p_text.at(i).unicode();
        const bool mandatory =
                c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
        if (!mandatory)
            continue;
        if (c == 0x0D && i + 1 < length && p_text.at(i + 1).unicode() == 0x0A)
            ++i;
        ranges.append({open, i + 1});
        open = i + 1;
    }
    // The last paragraph: the rest, empty after a final line break.
    ranges.append({open, length});

    QList<QStringList> paragraphs;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, p_text);
    for (const auto &range : qAsConst(ranges)) {
        QStringList pieces;
        int start = range.first;
        if (start < range.second) {
            graphemes.setPosition(start);
            for (int b = graphemes.toNextBoundary(); b != -1 && start < range.second; b = graphemes.toNextBoundary()) {
                // Clusters are cut at the end of the range, so no piece reaches into the next
                // paragraph.
                const int stop = qMin(b, range.second);
                pieces += splitLongCluster(p_text.mid(start, stop - start), MaxFragmentUtf8Bytes);
                start = stop;
            }
        }
        paragraphs.append(pieces);
    }
    // Every paragraph but the last ends with its line terminator.
    for (int i = 0; i + 1 < paragraphs.size(); ++i) {
        // The terminator is a cluster of its own, CR LF counting as one, so dropping the last
        // piece removes just the line break. "a" with a final LF therefore gives one paragraph
        // with "a" and one empty paragraph.
        if (!paragraphs[i].isEmpty())
            paragraphs[i].removeLast();
    }
    return paragraphs;
}

void VyTextDocument::setPlainText(const QString &p_text)
{
    deleteAllBlocks();
    const QList<QStringList> paragraphs = splitText(p_text);
    for (const QStringList &pieces : paragraphs) {
        auto *block = new VyTextBlock;
        block->setCharFormat(m_defaultCharFormat);
        for (int k = 0; k < pieces.size(); ++k) {
            // One fragment per piece, so a step of one position passes a whole grapheme cluster
            // unless splitLongCluster() had to divide it.
            block->insertText(k, pieces.at(k));
            block->setFragmentCharFormat(m_defaultCharFormat, k);
        }
        block->markWords();
        block->markLineBreakOpportunities();
        m_paragraphs.append(block);
    }
    ensureBlock();
    changed(TextInserted | TextRemoved | FormatsChanged);
}

int VyTextDocument::insertText(int p_position, const QString &p_text, const VyTextCharFormat &p_charFormat,
                               const VyTextBlockFormat &p_blockFormat)
{
    if (m_paragraphs.isEmpty())
        return p_position;
    // The text is built as a temporary document, so that splitting and joining are left to
    // setPlainText() and insertDocument(). Fragments are copied from it, and it deletes its own
    // paragraphs at the end. The paragraph format given does not reach the paragraph inserted
    // into, which keeps its own.
    VyTextDocument inserted;
    inserted.m_defaultCharFormat = p_charFormat;
    inserted.setPlainText(p_text);
    for (VyTextBlock *block : qAsConst(inserted.m_paragraphs))
        block->setBlockFormat(p_blockFormat);
    return insertDocument(p_position, &inserted);
}

// Returns the position behind the inserted content, or p_position when nothing was inserted.
// Inserting "X", "Y" at position 2 of "abcd" first makes "abXcd", then moves "cd" aside, and ends
// with "abX" and "Ycd". The result is 4 + 1 = 5, just before the "c".
int VyTextDocument::insertDocument(int p_position, const VyTextDocument *p_other)
{
    // An empty other document (one empty paragraph) inserts nothing.
    if (!p_other || p_other->m_paragraphs.isEmpty() || m_paragraphs.isEmpty() || p_position < 0
        || (p_other->m_paragraphs.size() == 1 && p_other->m_paragraphs.first()->size() == 0))
        return p_position;
    int start = 0;
    int index = blockOfPosition(p_position, &start);
    if (index < 0)
        return p_position;
    // The loop below adds paragraphs to this document while reading the other one, so the two must
    // not be the same object.
    if (p_other == this) {
        // Inserting a document into itself inserts a copy of it.
        VyTextDocument copy;
        copy.fromByteArray(toByteArray(), {});
        return insertDocument(p_position, &copy);
    }

    VyTextBlock *const split = m_paragraphs.at(index);
    int k = p_position - start;
    VyTextBlock *target = split;
    QList<VyTextBlock *> touched;
    struct Piece
    {
        QString text;
        VyTextCharFormat format;
    };
    QVector<Piece> tail;
    const int n = p_other->m_paragraphs.size();
    for (int j = 0; j < n; ++j) {
        const VyTextBlock *source = p_other->m_paragraphs.at(j);
        // The paragraph inserted into keeps its formats; only the paragraphs added after it take
        // those of their source.
        if (j > 0) {
            target->setBlockFormat(source->blockFormat());
            target->setCharFormat(source->charFormat());
        }
        for (const VyTextFragment *fragment : source->fragments()) {
            target->insertText(k, fragment->text());
            target->setFragmentCharFormat(fragment->charFormat(), k);
            ++k;
        }
        touched.append(target);
        if (j == n - 1)
            break;
        auto *next = new VyTextBlock;
        next->setBlockFormat(target->blockFormat());
        next->setCharFormat(target->charFormat());
        m_paragraphs.insert(++index, next);
        // Done once, after the first source paragraph has gone in, when k stands just behind the
        // inserted fragments. What follows k is the old rest of the split paragraph, which has to
        // end up behind the last inserted one.
        if (j == 0 && k < split->size()) {
            for (int i = k; i < split->size(); ++i) {
                const VyTextFragment *fragment = split->fragments().at(i);
                tail.append({fragment->text(), fragment->charFormat()});
            }
            split->removeFragments(k, split->size() - 1);
        }
        target = next;
        k = 0;
    }

    VyTextBlock *last = touched.last();
    // Where old text moves into the last paragraph, that paragraph takes the formats of the one
    // that was split. Without such text it keeps the inserted formats.
    if (!tail.isEmpty()) {
        last->setBlockFormat(split->blockFormat());
        last->setCharFormat(split->charFormat());
        for (const Piece &piece : qAsConst(tail)) {
            const int at = last->size();
            last->insertText(at, piece.text);
            last->setFragmentCharFormat(piece.format, at);
        }
    }
    for (VyTextBlock *block : qAsConst(touched)) {
        block->markWords();
        block->markLineBreakOpportunities();
    }
    changed(TextInserted | FormatsChanged);
    // k still counts the fragments up to the end of the inserted part, so the moved rest is not
    // included.
    return blockStart(index) + qBound(0, k, last->size());
}

// Removes the positions p_from to p_to, both included, and joins paragraphs when a separator is
// among them. Removing 1 to 3 from "ab", "cd" keeps "a" of the first and appends "d" from the
// second, giving "ad". Returns false, with nothing changed, for a reversed range or one that
// reaches outside the document.
bool VyTextDocument::remove(int p_from, int p_to)
{
    if (m_paragraphs.isEmpty() || p_to < p_from)
        return false;
    int startA = 0, startB = 0;
    const int a = blockOfPosition(p_from, &startA);
    // Looks up the first position that stays, not the last one removed. If the range ends on a
    // separator, this is the start of the next paragraph, which is what makes the two join. It
    // also means that p_to can be at most lastPosition() − 1.
    const int b = blockOfPosition(p_to + 1, &startB);
    if (a < 0 || b < 0)
        return false;
    VyTextBlock *first = m_paragraphs.at(a);
    const int offsetA = p_from - startA;
    const int offsetB = p_to + 1 - startB;
    const bool hadCharacters = first->size() > 0;
    // Taken before the removal, while the fragment still exists, so that a paragraph that loses
    // all its own text can hand on the format it began with.
    const VyTextCharFormat firstFormat = hadCharacters ? first->fragments().first()->charFormat() : VyTextCharFormat();

    if (a == b) {
        first->removeFragments(offsetA, offsetB - 1);
    } else {
        first->removeFragments(offsetA, first->size() - 1);
    }
    // Judged before the rest of the last paragraph is appended, so it tells whether the first
    // paragraph lost all its own text even if the join fills it again.
    const bool emptied = hadCharacters && first->size() == 0;
    if (a != b) {
        const VyTextBlock *last = m_paragraphs.at(b);
        for (int i = offsetB; i < last->size(); ++i) {
            const VyTextFragment *fragment = last->fragments().at(i);
            const int at = first->size();
            first->insertText(at, fragment->text());
            first->setFragmentCharFormat(fragment->charFormat(), at);
        }
        // Runs backwards so that the indexes still to be taken stay valid.
        for (int i = b; i > a; --i)
            delete m_paragraphs.takeAt(i);
    }
    first->markWords();
    first->markLineBreakOpportunities();
    if (emptied)
        first->setCharFormat(firstFormat);
    changed(TextRemoved);
    return true;
}

bool VyTextDocument::clear()
{
    if (m_paragraphs.isEmpty())
        return false;
    // In a document with one empty paragraph the range is 0 to −1, which remove() refuses without
    // a report; the call to changed() below reports in that case too.
    remove(0, lastPosition() - 1);
    changed(TextRemoved);
    return true;
}

void VyTextDocument::removeLineBreaks(int p_from, int p_to, int p_mode)
{
    // Modes other than 0 leave the document as it is.
    if (p_mode != 0)
        return;
    QVector<int> separators;
    PositionIterator it(this, p_from, p_to, 0);
    int start = -1;
    int startBlock = -1;
    while (it.next()) {
        // Passes over text and over the end of the last paragraph, which has no separator to
        // remove.
        if (it.currentFragment() || it.currentBlock() >= m_paragraphs.size() - 1)
            continue;
        if (it.currentBlock() != startBlock) {
            start = blockStart(it.currentBlock());
            startBlock = it.currentBlock();
        }
        separators.append(start + it.currentOffset());
    }
    // From the back, because each removal shifts the positions behind it by one while those before
    // it stay right.
    for (int i = separators.size() - 1; i >= 0; --i)
        remove(separators.at(i), separators.at(i));
    if (!separators.isEmpty())
        changed(TextRemoved);
}

// ---- Formatting ------------------------------------------------------------

template<typename Change>
void VyTextDocument::changeCharFormats(int p_from, int p_to, Change p_change)
{
    // Both ends of the range are included. Each format is copied, altered by p_change and set
    // again, so attributes that p_change leaves alone keep their values even where the range mixes
    // formats.
    PositionIterator it(this, p_from, p_to, 0);
    while (it.next()) {
        if (const VyTextFragment *fragment = it.currentFragment()) {
            VyTextCharFormat format = fragment->charFormat();
            p_change(format);
            it.currentParagraph()->setFragmentCharFormat(format, it.currentOffset());
        } else if (it.currentBlock() + 1 < m_paragraphs.size()) {
            // The separator carries the own format of the paragraph after it.
            VyTextBlock *next = m_paragraphs.at(it.currentBlock() + 1);
            VyTextCharFormat format = next->charFormat();
            p_change(format);
            next->setCharFormat(format);
        }
    }
    changed(FormatsChanged);
}

template<typename Change>
void VyTextDocument::changeBlockFormats(int p_from, int p_to, Change p_change)
{
    int first = -1, last = -1;
    // A caret is passed as an empty inclusive range, for example from 3 to 2. Other reversed
    // ranges leave both indexes at −1, and nothing is changed or reported.
    if (p_from == p_to + 1) {
        // A caret without selection: its paragraph.
        first = last = blockOfPosition(p_from, nullptr);
    } else if (p_to >= p_from) {
        first = blockOfPosition(p_from, nullptr);
        last = blockOfPosition(p_to, nullptr);
    }
    if (first < 0 || last < 0)
        return;
    for (int i = first; i <= last; ++i) {
        VyTextBlock *block = m_paragraphs.at(i);
        VyTextBlockFormat format = block->blockFormat();
        p_change(format);
        block->setBlockFormat(format);
    }
    changed(FormatsChanged);
}

void VyTextDocument::setColor(const QColor &p_color, int p_from, int p_to)
{
    changeCharFormats(p_from, p_to, [&](VyTextCharFormat &p_format) { p_format.setRgb(p_color); });
}

void VyTextDocument::setOpacity(double p_opacity, int p_from, int p_to)
{
    changeCharFormats(p_from, p_to, [&](VyTextCharFormat &p_format) { p_format.setOpacity(p_opacity); });
}

void VyTextDocument::setFontFace(VyFTFaceHandle *p_face, int p_from, int p_to)
{
    // Without a face there is nothing to set, so the formats stay as they are and no change is
    // reported.
    if (!p_face)
        return;
    changeCharFormats(p_from, p_to, [&](VyTextCharFormat &p_format) { p_format.setFaceHandle(p_face); });
}

void VyTextDocument::setFontSize(double p_size, int p_from, int p_to)
{
    changeCharFormats(p_from, p_to, [&](VyTextCharFormat &p_format) { p_format.setSize(p_size); });
}

void VyTextDocument::setCharacterSpacing(double p_spacing, int p_from, int p_to)
{
    changeCharFormats(p_from, p_to, [&](VyTextCharFormat &p_format) { p_format.setCharacterSpacing(p_spacing); });
}

void VyTextDocument::setStyle(int p_style, bool p_on, int p_from, int p_to)
{
    changeCharFormats(p_from, p_to, [&](VyTextCharFormat &p_format) {
        // Styles up to Italic are a matter of the face, so a matching one is looked up for each
        // format separately; if there is none, that format keeps its face. Styles above Italic are
        // plain flags.
        if (p_style > VyTextCharFormat::Italic) {
            p_format.setStyleFlag(p_style, p_on);
        } else if (VyFTFaceHandle *face = p_format.styledFace(p_style, p_on)) {
            p_format.setFaceHandle(face);
        }
    });
}

void VyTextDocument::setAlignment(int p_alignment, int p_from, int p_to)
{
    changeBlockFormats(p_from, p_to, [&](VyTextBlockFormat &p_format) { p_format.setAlignment(p_alignment); });
}

void VyTextDocument::setLineSpacing(double p_lineSpacing, int p_from, int p_to)
{
    changeBlockFormats(p_from, p_to, [&](VyTextBlockFormat &p_format) { p_format.setLineSpacing(p_lineSpacing); });
}

void VyTextDocument::setCharFormatAll(const VyTextCharFormat &p_format)
{
    for (VyTextBlock *block : qAsConst(m_paragraphs))
        block->setCharFormatRange(p_format, 0, block->size() - 1);
    changed(FormatsChanged);
}

void VyTextDocument::setBlockFormatAll(const VyTextBlockFormat &p_format)
{
    for (VyTextBlock *block : qAsConst(m_paragraphs))
        block->setBlockFormat(p_format);
    changed(FormatsChanged);
}

// Lets equal formats share one record: the first of each kind is kept and later equal ones are
// replaced by it. If A and B are equal but have different records, B's holder gets A and only A
// enters the table. p_table, if given, receives the kept formats by record id. No change is
// reported, as the formats stay equal in value.
void VyTextDocument::shareCharFormats(QHash<const void *, VyTextCharFormat> *p_table)
{
    QHash<const void *, VyTextCharFormat> table;
    QVector<VyTextCharFormat> distinct;
    // The format kept for an equal one; null when it is the first of its kind.
    auto keptFor = [&](const VyTextCharFormat &p_format, bool &p_replace) -> VyTextCharFormat {
        p_replace = false;
        // A format that already uses a kept record needs no replacing; this lookup also spares it
        // the linear search through the distinct formats.
        if (table.contains(p_format.recordId()))
            return p_format;
        for (const VyTextCharFormat &kept : qAsConst(distinct)) {
            if (kept == p_format) {
                p_replace = true;
                return kept;
            }
        }
        table.insert(p_format.recordId(), p_format);
        distinct.append(p_format);
        return p_format;
    };
    for (VyTextBlock *block : qAsConst(m_paragraphs)) {
        bool replace = false;
        VyTextCharFormat kept = keptFor(block->charFormat(), replace);
        if (replace)
            block->setCharFormat(kept);
        for (VyTextFragment *fragment : block->fragments()) {
            kept = keptFor(fragment->charFormat(), replace);
            if (replace) {
                // This goes to the fragment directly and not through its paragraph, so the
                // paragraph's layout is invalidated separately.
                fragment->shareCharFormat(kept);
                block->invalidateLayout();
            }
        }
    }
    if (p_table)
        *p_table = table;
}

// Does for paragraph formats what shareCharFormats() does for character formats: the first of
// several equal ones is kept and handed to the paragraphs that follow.
void VyTextDocument::shareBlockFormats(QHash<const void *, VyTextBlockFormat> *p_table)
{
    QHash<const void *, VyTextBlockFormat> table;
    QVector<VyTextBlockFormat> distinct;
    for (VyTextBlock *block : qAsConst(m_paragraphs)) {
        const VyTextBlockFormat format = block->blockFormat();
        if (table.contains(format.recordId()))
            continue;
        bool found = false;
        for (const VyTextBlockFormat &kept : qAsConst(distinct)) {
            if (kept == format) {
                block->setBlockFormat(kept);
                found = true;
                break;
            }
        }
        if (!found) {
            table.insert(format.recordId(), format);
            distinct.append(format);
        }
    }
    if (p_table)
        *p_table = table;
}

// ---- Undo ------------------------------------------------------------------

void VyTextDocument::applyUndoRedoState(VyUndoRedoState *p_state)
{
    // The cast gives null for a null pointer or another kind of state, and such a state is
    // ignored. Otherwise the stored content is loaded with causes that let listeners tell an undo
    // step from an ordinary edit.
    if (const auto *state = dynamic_cast<const UndoRedoState *>(p_state))
        fromByteArray(QByteArray(state->content), UndoRedoApplied | ContentLoaded);
}
