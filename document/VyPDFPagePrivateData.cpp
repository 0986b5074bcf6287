/*
 * Stores a page's text boxes and signs as two items, each turned into bytes and back by its own
 * read and write. Both rest on the same helpers: readRecords replaces the list and works out the
 * next free id, writeRecords produces the matching bytes, and creating, removing and looking up
 * work on the list in between. Fields carry no tags or lengths, so a write and its read must
 * handle them in the same order. The items own their records, so a pointer to one is invalid after
 * a later read, its removal or the item's destruction.
 */
#include "VyPDFPagePrivateData.h"

#include <fpdf_pageobj.h>

#include <QHash>
#include <QtMath>

#include <limits>
#include <memory>

namespace {

constexpr const char *TextDocumentsName = "text_docs";
constexpr const char *SignsName = "signs";

// Reads "count, then records" item bytes into records: each record begins
// with its id, readRecord reads the rest. A record cut short ends the
// reading; records with a negative or the largest id are dropped, so that
// the next id never overflows. readRest gets the stream after the last
// record when all were read whole (what later versions append there).
template<typename Record, typename ReadRecord, typename ReadRest>
void readRecords(const QByteArray &p_bytes, int &p_nextId, QList<Record *> &p_records, ReadRecord p_readRecord,
                 ReadRest p_readRest)
{
    // The old records go first, so pointers handed out before a read dangle after it, and bytes
    // that yield no record leave an empty list with ids starting at 0 again.
    qDeleteAll(p_records);
    p_records.clear();
    p_nextId = 0;
    QDataStream stream(p_bytes);
    VyPDFBasePrivateData::prepare(stream);
    qint32 count = 0;
    stream >> count;
    // The count is not relied on alone: a count of 1000 before three whole records gives three,
    // and a negative count gives none.
    for (qint32 i = 0; i < count && VyPDFBasePrivateData::readable(stream) && !stream.atEnd(); ++i) {
        qint32 id = 0;
        stream >> id;
        // Held by a unique_ptr so that a record cut short or dropped below is freed; release hands
        // it to the list once it is kept.
        auto record = std::make_unique<Record>(id);
        p_readRecord(*record, stream);
        if (!VyPDFBasePrivateData::readable(stream))
            break;
        // Tested after the record has been read whole, so that dropping it leaves the stream at
        // the start of the next one.
        if (id < 0 || id == std::numeric_limits<qint32>::max())
            continue;
        // Ends one above the largest id kept: records 4, 2 and 7 give 8.
        p_nextId = qMax(p_nextId, id + 1);
        p_records.append(record.release());
    }
    if (VyPDFBasePrivateData::readable(stream))
        p_readRest(stream);
}

template<typename Record, typename ReadRecord>
void readRecords(const QByteArray &p_bytes, int &p_nextId, QList<Record *> &p_records, ReadRecord p_readRecord)
{
    readRecords(p_bytes, p_nextId, p_records, p_readRecord, [](QDataStream &) {});
}

// Item bytes of records: their count, then each record as written by
// p_writeRecord, then what p_writeRest appends.
template<typename Record, typename WriteRecord, typename WriteRest>
QByteArray writeRecords(const QList<Record *> &p_records, WriteRecord p_writeRecord, WriteRest p_writeRest)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    VyPDFBasePrivateData::prepare(stream);
    stream << qint32(p_records.size());
    for (const Record *record : p_records)
        p_writeRecord(*record, stream);
    p_writeRest(stream);
    return bytes;
}

template<typename Record, typename WriteRecord>
QByteArray writeRecords(const QList<Record *> &p_records, WriteRecord p_writeRecord)
{
    return writeRecords(p_records, p_writeRecord, [](QDataStream &) {});
}

// Hands out the counter's value and moves it on; at the largest int the counter stays put instead
// of overflowing. Removing a record does not lower the counter, so its id stays unused until a
// read works the counter out anew.
int takeId(int &p_nextId)
{
    const int id = p_nextId;
    if (p_nextId < std::numeric_limits<int>::max())
        ++p_nextId;
    return id;
}

// Searches from the front, so of records sharing an id, which readRecords lets through, the first
// is found. Gives null when no record has the id.
template<typename Record>
Record *recordById(const QList<Record *> &p_records, int p_id)
{
    for (Record *record : p_records) {
        if (record->id() == p_id)
            return record;
    }
    return nullptr;
}

// removeOne compares pointers without following them, so a null or foreign pointer gives false and
// is not deleted. After true the caller's pointer dangles.
template<typename Record>
bool removeRecord(QList<Record *> &p_records, Record *p_record)
{
    if (!p_record || !p_records.removeOne(p_record))
        return false;
    delete p_record;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Text boxes

VyPDFPagePrivateData::TextDocument::~TextDocument() = default;

// Works from the stored fields alone; the page's index, size and rotation play no part. With a box
// of 100 x 20 and a text of 80 x 50, BoxSize gives 100 x 20, ContentSize 80 x 50 and LargerSize
// 100 x 50. An unknown mode takes p_givenSize.
VyPDFBasePrivateData::TextDocumentPlacement VyPDFPagePrivateData::TextDocument::placement(
        int p_pageIndex, double p_pageWidth, double p_pageHeight, int p_rotation, int p_sizeMode,
        const QSizeF &p_givenSize)
{
    Q_UNUSED(p_pageIndex)
    Q_UNUSED(p_pageWidth)
    Q_UNUSED(p_pageHeight)
    Q_UNUSED(p_rotation)
    TextDocumentPlacement placement;
    placement.position = m_position;
    placement.rotation = m_rotation;
    switch (p_sizeMode) {
    case BoxSize:
        placement.size = m_size;
        break;
    case ContentSize:
        placement.size = m_documentSize;
        break;
    case LargerSize:
        placement.size = m_size.expandedTo(m_documentSize);
        break;
    default:
        placement.size = p_givenSize;
        break;
    }
    // The position shifts when the height used is the text's and not the box's. Under LargerSize a
    // box height of 20 against a text of 50 shifts, while 60 against 50 keeps the box's height and
    // place. The shift goes into the returned placement; m_position stays as it is.
    if (p_sizeMode == ContentSize || (p_sizeMode == LargerSize && m_size.height() < m_documentSize.height()))
        placement.position += alignmentShift(m_size.height(), m_documentSize.height(), m_rotation);
    return placement;
}

// The render mode and the following flag are left out here, because one more field in the record
// would misplace everything read after it from existing bytes. TextDocumentsItem::write puts them
// behind the records.
void VyPDFPagePrivateData::TextDocument::write(QDataStream &p_stream, bool p_idHandled) const
{
    BaseTextDocument::write(p_stream, p_idHandled);
    p_stream << m_position << m_size << m_documentSize << m_rotation;
}

void VyPDFPagePrivateData::TextDocument::read(QDataStream &p_stream, bool p_idHandled)
{
    BaseTextDocument::read(p_stream, p_idHandled);
    p_stream >> m_position >> m_size >> m_documentSize >> m_rotation;
}

VyPDFPagePrivateData::TextDocumentsItem::TextDocumentsItem() : Item(QString::fromLatin1(TextDocumentsName), Id) { }

VyPDFPagePrivateData::TextDocumentsItem::~TextDocumentsItem()
{
    qDeleteAll(m_documents);
}

// The boxes' render modes follow their records, as the records have no
// length of their own and readers before them stop after the last record:
// a count, then (id, mode) for each box not written in mode 0; then, when
// some box follows its text, a count and the ids of those boxes. Bytes
// without them (older files) read as mode 0 and fixed boxes, and boxes all
// in mode 0 and fixed write none, so such bytes are written back unchanged.
void VyPDFPagePrivateData::TextDocumentsItem::read(const QByteArray &p_bytes)
{
    // The id is passed as handled, because readRecords has already taken it from the stream to
    // construct the box.
    readRecords(
            p_bytes, m_nextId, m_documents,
            [](TextDocument &p_document, QDataStream &p_stream) { p_document.read(p_stream, true); },
            [this](QDataStream &p_stream) {
                if (p_stream.atEnd())
                    return;
                qint32 count = 0;
                p_stream >> count;
                // The boxes by id, made once (a search per pair would make
                // the reading quadratic); of boxes sharing an id the first
                // one counts, as for textDocumentById.
                QHash<int, TextDocument *> boxes;
                boxes.reserve(m_documents.size());
                // Walks from the back because insert replaces an entry with the same id, which
                // leaves the front-most box in the hash.
                for (auto it = m_documents.crbegin(); it != m_documents.crend(); ++it)
                    boxes.insert((*it)->id(), *it);
                for (qint32 i = 0; i < count && readable(p_stream); ++i) {
                    qint32 id = 0;
                    qint32 mode = 0;
                    p_stream >> id >> mode;
                    // A pair cut short is ignored rather than applied with its zero defaults, and
                    // an id without a box, such as that of a dropped record, is passed over.
                    TextDocument *box = readable(p_stream) ? boxes.value(id) : nullptr;
                    if (box)
                        box->setTextRenderMode(mode);
                }
                if (!readable(p_stream) || p_stream.atEnd())
                    return;
                p_stream >> count;
                for (qint32 i = 0; i < count && readable(p_stream); ++i) {
                    qint32 id = 0;
                    p_stream >> id;
                    TextDocument *box = readable(p_stream) ? boxes.value(id) : nullptr;
                    if (box)
                        box->setFollowsText(true);
                }
            });
}

QByteArray VyPDFPagePrivateData::TextDocumentsItem::write() const
{
    // Not handling the id, a text box's record begins with it.
    return writeRecords(
            m_documents,
            [](const TextDocument &p_document, QDataStream &p_stream) { p_document.write(p_stream, false); },
            [this](QDataStream &p_stream) {
                QList<const TextDocument *> modes;
                QList<const TextDocument *> following;
                for (const TextDocument *box : m_documents) {
                    if (box->textRenderMode() != FPDF_TEXTRENDERMODE_FILL)
                        modes.append(box);
                    if (box->followsText())
                        following.append(box);
                }
                if (modes.isEmpty() && following.isEmpty())
                    return;
                // Written even when it is zero, because the reader expects this count before the
                // one of following boxes. With box 4 following its text and all modes 0, the tail
                // is 0, 1, 4.
                p_stream << qint32(modes.size());
                for (const TextDocument *box : qAsConst(modes))
                    p_stream << qint32(box->id()) << qint32(box->textRenderMode());
                if (following.isEmpty())
                    return;
                p_stream << qint32(following.size());
                for (const TextDocument *box : qAsConst(following))
                    p_stream << qint32(box->id());
            });
}

// The item keeps ownership of the returned box; callers get rid of it through removeTextDocument.
VyPDFPagePrivateData::TextDocument *VyPDFPagePrivateData::TextDocumentsItem::createTextDocument()
{
    m_documents.append(new TextDocument(takeId(m_nextId)));
    return m_documents.last();
}

bool VyPDFPagePrivateData::TextDocumentsItem::removeTextDocument(TextDocument *p_document)
{
    return removeRecord(m_documents, p_document);
}

VyPDFPagePrivateData::TextDocument *VyPDFPagePrivateData::TextDocumentsItem::textDocumentById(int p_id) const
{
    return recordById(m_documents, p_id);
}

// ---------------------------------------------------------------------------
// Signs

VyPDFPagePrivateData::Sign::~Sign() = default;

// Goes through a TextDocumentPlacement so that a sign's corners come from the same code as a text
// box's.
QPolygonF VyPDFPagePrivateData::Sign::polygon() const
{
    TextDocumentPlacement outline;
    outline.position = m_position;
    outline.size = m_size;
    outline.rotation = m_rotation;
    return outline.polygon();
}

// Exceeds m_size for a sign at a slant: 100 x 100 at 45 degrees gives about 141 x 141.
QRectF VyPDFPagePrivateData::Sign::boundingRect() const
{
    return polygon().boundingRect();
}

// The id is written here but not taken back by read, since readRecords has consumed it by then.
// readByteBlock is given no length, so the block itself has to tell where it ends.
void VyPDFPagePrivateData::Sign::write(QDataStream &p_stream) const
{
    p_stream << qint32(m_id) << m_position << m_size << m_rotation;
    writeByteBlock(p_stream, m_templateData);
}

void VyPDFPagePrivateData::Sign::read(QDataStream &p_stream)
{
    p_stream >> m_position >> m_size >> m_rotation;
    m_templateData = readByteBlock(p_stream);
}

VyPDFPagePrivateData::SignReportEntity::~SignReportEntity() = default;

VyPDFPagePrivateData::SignsItem::SignsItem() : Item(QString::fromLatin1(SignsName), Id) { }

VyPDFPagePrivateData::SignsItem::~SignsItem()
{
    qDeleteAll(m_signs);
}

// Signs have nothing behind their records: bytes after the last one are ignored here and do not
// come back on write.
void VyPDFPagePrivateData::SignsItem::read(const QByteArray &p_bytes)
{
    readRecords(p_bytes, m_nextId, m_signs, [](Sign &p_sign, QDataStream &p_stream) { p_sign.read(p_stream); });
}

QByteArray VyPDFPagePrivateData::SignsItem::write() const
{
    return writeRecords(m_signs, [](const Sign &p_sign, QDataStream &p_stream) { p_sign.write(p_stream); });
}

VyPDFPagePrivateData::Sign *VyPDFPagePrivateData::SignsItem::createSign()
{
    m_signs.append(new Sign(takeId(m_nextId)));
    return m_signs.last();
}

bool VyPDFPagePrivateData::SignsItem::removeSign(Sign *p_sign)
{
    return removeRecord(m_signs, p_sign);
}

VyPDFPagePrivateData::Sign *VyPDFPagePrivateData::SignsItem::signById(int p_id) const
{
    return recordById(m_signs, p_id);
}

// ---------------------------------------------------------------------------

VyPDFBasePrivateData::Item *VyPDFPagePrivateData::ItemFactory::createItem(int p_id)
{
    // An id without a branch here gives null, so a new kind of item has to be added here too.
    if (p_id == TextDocumentsItem::Id)
        return new TextDocumentsItem();
    if (p_id == SignsItem::Id)
        return new SignsItem();
    return nullptr;
}

VyPDFPagePrivateData::VyPDFPagePrivateData(FPDF_PAGE p_page) : VyPDFBasePrivateData(nullptr, p_page, new ItemFactory())
{ }

VyPDFPagePrivateData::~VyPDFPagePrivateData() = default;
