// The byte form of a text document: a compressed data stream of format
// tables and paragraphs of runs of fragments. PDF private data, templates,
// undo states and the clipboard carry it, so its layout never changes.
#include "VyTextBlock.h"
#include "VyTextDocument.h"
#include "VyTextFragment.h"
#include "VyTextStream.h"

#include <QDataStream>
#include <QHash>

namespace {

// Written first in the stream. The reader accepts any number above 0 and reads the same layout for
// it.
const qint32 ByteFormVersion = 1;

// Distinct format records in the order first met, with their indices.
template<typename Format>
struct FormatTable
{
    // Keyed by record identity, not by value: two equal formats with separate records would get
    // two entries. toByteArray therefore shares the records before it fills a table.
    QHash<const void *, int> indices;
    QVector<Format> formats;

    // The index is the size before the append, so it is also the entry's place in formats: adding
    // A, B, A gives A 0 and B 1.
    void add(const Format &p_format)
    {
        if (!indices.contains(p_format.recordId())) {
            indices.insert(p_format.recordId(), formats.size());
            formats.append(p_format);
        }
    }
    int indexOf(const Format &p_format) const { return indices.value(p_format.recordId(), -1); }

    // writeRawData stores no length of its own, so index and length go ahead of the bytes. These
    // two integers are the 8 bytes per entry that readBytes counts on.
    void write(QDataStream &p_stream) const
    {
        p_stream << qint32(formats.size());
        for (int i = 0; i < formats.size(); ++i) {
            const QByteArray bytes = formats.at(i).toByteArray();
            p_stream << qint32(i) << qint32(bytes.size());
            p_stream.writeRawData(bytes.constData(), bytes.size());
        }
    }
};

// A fragment's UTF-8 pieces of at most 255 bytes, cut at code point
// boundaries (the document never holds longer fragments).
QList<QByteArray> storedPieces(const QString &p_text)
{
    const QByteArray utf8 = p_text.toUtf8();
    if (utf8.size() <= VyTextDocument::MaxFragmentUtf8Bytes)
        return {utf8};
    QList<QByteArray> pieces;
    // 600 ASCII bytes give pieces of 255, 255 and 90. If a three-byte code point starts at byte
    // 254, the first piece ends before it and has 254 bytes. The bound start + 1 keeps a piece
    // from being empty, so the loop advances on malformed input too.
    int start = 0;
    while (start < utf8.size()) {
        int end = qMin(start + VyTextDocument::MaxFragmentUtf8Bytes, utf8.size());
        // Back off continuation bytes so that no code point is cut.
        while (end < utf8.size() && end > start + 1 && (uchar(utf8.at(end)) & 0xC0) == 0x80)
            --end;
        pieces.append(utf8.mid(start, end - start));
        start = end;
    }
    return pieces;
}

} // namespace

QByteArray VyTextDocument::toByteArray()
{
    // The block index one past the end is clamped to the last paragraph below, and its size as
    // offset is clamped to its last fragment. An empty document gives an empty array.
    return toByteArray(0, 0, m_paragraphs.size(), m_paragraphs.isEmpty() ? 0 : m_paragraphs.last()->size());
}

QByteArray VyTextDocument::toByteArray(int p_from, int p_to)
{
    if (m_paragraphs.isEmpty() || p_to < p_from)
        return QByteArray();
    // End positions are allowed, so a range may start or end on a separator. The offset then
    // equals the paragraph's size, which the overload below takes as "no fragment here".
    const VyTextPositionInfo from = locate(p_from, true, false, false, false, true);
    const VyTextPositionInfo to = locate(p_to, true, false, false, false, true);
    if (!from.found || !to.found)
        return QByteArray();
    return toByteArray(from.blockIndex, from.offset, to.blockIndex, to.offset);
}

QByteArray VyTextDocument::toByteArray(int p_fromBlock, int p_fromOffset, int p_toBlock, int p_toOffset)
{
    if (m_paragraphs.isEmpty() || p_toBlock < p_fromBlock || p_fromBlock >= m_paragraphs.size() || p_toBlock < 0)
        return QByteArray();
    const int fromBlock = qMax(p_fromBlock, 0);
    const int toBlock = qMin(p_toBlock, m_paragraphs.size() - 1);
    if (toBlock < fromBlock)
        return QByteArray();
    // Must come before the tables are filled, since they tell formats apart by record. This is
    // also why writing is not const.
    shareBlockFormats();
    shareCharFormats();

    // The fragment range written of each paragraph.
    auto firstOf = [&](int p_block) { return p_block == fromBlock && p_fromOffset > 0 ? p_fromOffset : 0; };
    // An end offset at or past the size means the last fragment: with 5 fragments, offset 5 gives
    // 4. An empty paragraph gives −1, so the loops over its fragments do not run.
    auto lastOf = [&](int p_block) {
        const int size = m_paragraphs.at(p_block)->size();
        return p_block == toBlock && p_toOffset <= size - 1 ? p_toOffset : size - 1;
    };
    FormatTable<VyTextBlockFormat> blockFormats;
    FormatTable<VyTextCharFormat> charFormats;
    // A first pass collects the formats, because the tables stand ahead of the paragraphs in the
    // stream. The paragraph's own character format goes in as well, so a paragraph without
    // fragments keeps one.
    for (int m = fromBlock; m <= toBlock; ++m) {
        const VyTextBlock *block = m_paragraphs.at(m);
        blockFormats.add(block->blockFormat());
        charFormats.add(block->charFormat());
        for (int i = qMax(firstOf(m), 0); i <= lastOf(m); ++i)
            charFormats.add(block->fragments().at(i)->charFormat());
    }

    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The reader sets the same version. Both sides must agree, or QDataStream may encode values
    // differently. Only formats and text are written, not the box size, modes, tab distance or
    // vertical alignment.
    stream.setVersion(VyTextStreamVersion);
    stream << ByteFormVersion;
    blockFormats.write(stream);
    charFormats.write(stream);
    stream << qint32(toBlock - fromBlock + 1);
    // Each paragraph is two format indices and a run count, then its runs. That makes the 12 bytes
    // readBytes expects at least per paragraph; change both together.
    for (int m = fromBlock; m <= toBlock; ++m) {
        const VyTextBlock *block = m_paragraphs.at(m);
        stream << qint32(blockFormats.indexOf(block->blockFormat()))
               << qint32(charFormats.indexOf(block->charFormat()));
        const QVector<VyTextFormatRun> runs = block->formatRuns(firstOf(m), lastOf(m));
        stream << qint32(runs.size());
        for (const VyTextFormatRun &run : runs) {
            // The pieces are gathered first because the stored count is that of pieces, which
            // exceeds the number of fragments when one is longer than 255 bytes.
            QList<QByteArray> pieces;
            for (int i = run.from(); i <= run.to(); ++i)
                pieces += storedPieces(block->fragments().at(i)->text());
            stream << qint32(charFormats.indexOf(run.charFormat())) << qint32(pieces.size());
            for (const QByteArray &piece : qAsConst(pieces)) {
                // The reader takes this byte as unsigned: a length of 200 is stored as −56 and
                // read back as 200.
                stream << qint8(piece.size());
                stream.writeRawData(piece.constData(), piece.size());
            }
        }
    }
    return qCompress(bytes, -1);
}

void VyTextDocument::fromByteArray(const QByteArray &p_bytes, VyTextDocumentChangeCauses p_causes)
{
    deleteAllBlocks();
    // readBytes appends paragraphs while it reads, so a failure halfway leaves some behind; they
    // are dropped here.
    if (!p_bytes.isEmpty() && !readBytes(p_bytes))
        deleteAllBlocks();
    // Needed after empty input, after a failure and after a valid stream with no paragraphs.
    ensureBlock();
    changed(p_causes | TextInserted | TextRemoved | ContentReplaced | FormatsChanged);
}

bool VyTextDocument::readBytes(const QByteArray &p_bytes)
{
    QByteArray data;
    if (!uncompressCapped(p_bytes, MaxStoredBytes, data))
        return false;
    QDataStream stream(data);
    stream.setVersion(VyTextStreamVersion);
    qint32 version = -1;
    stream >> version;
    if (stream.status() != QDataStream::Ok || version <= 0)
        return false;

    // Every count must fit the bytes left (each item takes at least
    // p_itemBytes) and the budget of items.
    qint64 budget = MaxStoredItems;
    // Checking before any loop keeps a damaged count from causing huge work: 1000 paragraphs at 12
    // bytes need 12000 bytes still unread. The product is taken in 64 bits so that it cannot
    // overflow. The budget is shared by the counts of the whole stream, not renewed for each.
    auto readCount = [&](qint32 &p_count, int p_itemBytes) {
        p_count = -1;
        stream >> p_count;
        if (stream.status() != QDataStream::Ok || p_count < 0 || qint64(p_count) * p_itemBytes > bytesLeft(stream))
            return false;
        budget -= p_count;
        return budget >= 0;
    };
    // Format entries: index, length, bytes; a length ≤ 0 stores nothing.
    auto readEntries = [&](auto &p_formats, auto p_makeDefault) {
        qint32 count = 0;
        if (!readCount(count, 8))
            return false;
        for (qint32 e = 0; e < count; ++e) {
            qint32 index = 0, length = 0;
            stream >> index >> length;
            // Checked before the buffer is allocated, so its size never exceeds the data at hand.
            if (stream.status() != QDataStream::Ok || length > bytesLeft(stream))
                return false;
            if (length <= 0)
                continue;
            QByteArray bytes(length, Qt::Uninitialized);
            if (stream.readRawData(bytes.data(), length) != length)
                return false;
            auto format = p_makeDefault();
            if (!format.fromByteArray(bytes))
                return false;
            // Entries are found by their stored index, not their order. Gaps are allowed, and of
            // two entries with one index the later stays.
            p_formats.insert(index, format);
        }
        return true;
    };

    QHash<qint32, VyTextBlockFormat> blockFormats;
    QHash<qint32, VyTextCharFormat> charFormats;
    if (!readEntries(blockFormats, [] { return VyTextBlockFormat(); })
        || !readEntries(charFormats, [] { return VyTextCharFormat(); }))
        return false;
    // A face that is not installed: the default face stands in.
    for (VyTextCharFormat &format : charFormats) {
        if (!format.faceHandle())
            format.setFaceHandle(m_defaultCharFormat.faceHandle());
    }

    qint32 paragraphCount = 0;
    if (!readCount(paragraphCount, 12))
        return false;
    for (qint32 p = 0; p < paragraphCount; ++p) {
        auto *block = new VyTextBlock;
        // Appended before it is filled, so that an early return leaves it in the list for
        // fromByteArray to delete.
        m_paragraphs.append(block);
        qint32 blockIndex = -1, charIndex = -1, runCount = 0;
        stream >> blockIndex >> charIndex;
        // An unknown index is no error: the block keeps the format it was created with, and
        // characters fall back to the default format. A failed read of the indices shows up in the
        // status check of the next readCount.
        if (blockFormats.contains(blockIndex))
            block->setBlockFormat(blockFormats.value(blockIndex));
        block->setCharFormat(charFormats.value(charIndex, m_defaultCharFormat));
        if (!readCount(runCount, 8))
            return false;
        // Fragment offset within the paragraph; it runs on across the runs.
        int i = 0;
        for (qint32 r = 0; r < runCount; ++r) {
            qint32 formatIndex = -1, fragmentCount = 0;
            stream >> formatIndex;
            if (!readCount(fragmentCount, 1))
                return false;
            const VyTextCharFormat format = charFormats.value(formatIndex, m_defaultCharFormat);
            for (qint32 f = 0; f < fragmentCount; ++f) {
                quint8 length = 0;
                stream >> length;
                if (stream.status() != QDataStream::Ok || length > bytesLeft(stream))
                    return false;
                if (length == 0)
                    continue;
                QByteArray utf8(length, Qt::Uninitialized);
                if (stream.readRawData(utf8.data(), length) != length)
                    return false;
                // Text that adds no fragment gets no format and does not advance i, so the
                // following pieces still go in at the right offset.
                const int before = block->size();
                block->insertText(i, QString::fromUtf8(utf8));
                if (block->size() > before)
                    block->setFragmentCharFormat(format, i++);
            }
        }
    }
    if (stream.status() != QDataStream::Ok)
        return false;
    // Word marks and line break opportunities are not stored, so they are worked out again once
    // the paragraphs have their full text.
    for (VyTextBlock *block : qAsConst(m_paragraphs)) {
        block->markWords();
        block->markLineBreakOpportunities();
    }
    return true;
}
