/*
 * Keeps items in step with the data dictionary of a page or catalog, and gives text documents
 * their common geometry and stream form. An item is made by the factory on first request, given
 * its stored bytes and at once asked to write them again; that output is the baseline writeItems()
 * later compares with. Streams must go through prepare() on both sides, and read() must take the
 * fields in the order write() put them. Trouble in a byte block shows in the stream's status, as
 * the returned bytes are empty for an empty block too.
 */
#include "VyPDFBasePrivateData.h"

#include "VyPDFAnnotationHelper.h"
#include "VyPDFConversionUtils.h"
#include "VyPDFLibrary.h"

#include <fpdf_pageobj.h>

#include <QBuffer>
#include <QDateTime>
#include <QIODevice>
#include <QtMath>

// ---------------------------------------------------------------------------
// Items and their manager

VyPDFBasePrivateData::Item::~Item() = default;

void VyPDFBasePrivateData::Item::read(const QByteArray &p_bytes)
{
    Q_UNUSED(p_bytes)
}

// Together with the read() above this makes an item without content: it writes the same empty
// bytes each time and so never counts as changed.
QByteArray VyPDFBasePrivateData::Item::write() const
{
    return QByteArray();
}

VyPDFBasePrivateData::BaseItemFactory::~BaseItemFactory() = default;

// Knows no id, so a manager with this factory returns null for every item.
VyPDFBasePrivateData::Item *VyPDFBasePrivateData::BaseItemFactory::createItem(int p_id)
{
    Q_UNUSED(p_id)
    return nullptr;
}

VyPDFBasePrivateData::ItemManager::ItemManager(FPDF_DOCUMENT p_document, FPDF_PAGE p_page, BaseItemFactory *p_factory)
    : m_document(p_document), m_page(p_page), m_factory(p_factory)
{ }

VyPDFBasePrivateData::ItemManager::~ItemManager()
{
    // The factory goes first, then the items.
    m_factory.reset();
    m_items.clear();
}

// The manager keeps ownership; the returned pointer lives as long as the manager and must not be
// deleted. An unknown id is not remembered, so the factory is asked again the next time.
VyPDFBasePrivateData::Item *VyPDFBasePrivateData::ItemManager::item(int p_id)
{
    if (!m_factory)
        return nullptr;
    auto it = m_items.find(p_id);
    if (it != m_items.end())
        return it->second.item.get();
    Item *created = m_factory->createItem(p_id);
    if (!created)
        return nullptr;
    Stored &stored = m_items[p_id];
    stored.item.reset(created);
    readItem(stored);
    return created;
}

// The page wins when both handles are set. writeItems() chooses in the same order, so both use the
// same dictionary.
VYPDF_PRIVATEDATA VyPDFBasePrivateData::ItemManager::findData() const
{
    if (m_page)
        return VyPDFPrivateData_GetPageData(m_page, DataKey);
    if (m_document)
        return VyPDFPrivateData_GetCatalogData(m_document, DataKey);
    return nullptr;
}

void VyPDFBasePrivateData::ItemManager::readItem(Stored &p_stored)
{
    VyPDFEngineLocker locker;
    const QByteArray key = p_stored.item->name().toUtf8();
    VYPDF_PRIVATEDATA data = findData();
    // An entry of any other type than a string is treated as absent, and the item then reads empty
    // bytes.
    const bool present = data && VyPDFPrivateData_GetType(data, key.constData()) == FPDF_OBJECT_STRING;
    p_stored.item->read(present ? VyPDFAnnotationHelper::privateBytes(data, p_stored.item->name()) : QByteArray());
    // What the item writes as read: writing is needed only once it writes
    // something else.
    p_stored.bytes = p_stored.item->write();
}

void VyPDFBasePrivateData::ItemManager::writeItems()
{
    if (!m_page && !m_document)
        return;
    VyPDFEngineLocker locker;
    // Only what changed is written: an item read and left alone keeps its
    // entry, and a document or page with nothing to write gets no data
    // dictionary.
    QMap<int, QByteArray> changed;
    for (const auto &entry : m_items) {
        const Stored &stored = entry.second;
        const QByteArray bytes = stored.item->write();
        // Compared with the item's own earlier output and not with the bytes in the file, so an
        // older encoding of the same content does not cause a write by itself.
        if (bytes != stored.bytes)
            changed.insert(entry.first, bytes);
    }
    if (changed.isEmpty())
        return;
    const QByteArray date = dateTimeToPdfDateString(QDateTime::currentDateTime(), false).toLatin1();
    VYPDF_PRIVATEDATA data = m_page ? VyPDFPrivateData_CreatePageData(m_page, DataKey, date.constData())
                                    : VyPDFPrivateData_CreateCatalogData(m_document, DataKey, date.constData());
    // The baselines are still untouched here, so the changes are found again by the next call.
    if (!data)
        return;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        Stored &stored = m_items[it.key()];
        VyPDFAnnotationHelper::setPrivateBytes(data, stored.item->name(), it.value());
        // Makes the written bytes the new baseline; without this each later save would write the
        // item again.
        stored.bytes = it.value();
    }
}

// ---------------------------------------------------------------------------
// Placements and text documents

QPolygonF VyPDFBasePrivateData::TextDocumentPlacement::polygon() const
{
    const double a = qDegreesToRadians(rotation);
    const double w = size.width();
    const double h = size.height();
    // With y upwards, down points to smaller y. At position (100, 700), size 50 by 20 and no
    // rotation, down is (0, -20), across is (50, 0) and the corners are (100, 700), (100, 680),
    // (150, 680), (150, 700). At 90 degrees down becomes (20, 0).
    const QPointF down(h * std::sin(a), -h * std::cos(a));
    const QPointF across(w * std::cos(a), w * std::sin(a));
    return QPolygonF({position, position + down, position + down + across, position + across});
}

QRectF VyPDFBasePrivateData::TextDocumentPlacement::boundingRect() const
{
    return polygon().boundingRect();
}

// A hook for subclasses, called after setTextData() or read() has stored the new text.
void VyPDFBasePrivateData::BaseTextDocument::changed() { }

VyPDFBasePrivateData::BaseTextDocument::~BaseTextDocument() = default;

void VyPDFBasePrivateData::BaseTextDocument::setTextData(const QByteArray &p_data)
{
    m_textData = p_data;
    changed();
}

// A text of 5 bytes takes 21 bytes: 8 for the tab stop distance, 4 for the alignment, 4 for the
// length and the text; an id in front adds 4.
void VyPDFBasePrivateData::BaseTextDocument::write(QDataStream &p_stream, bool p_idHandled) const
{
    if (!p_idHandled)
        p_stream << qint32(m_id);
    p_stream << m_tabStopDistance << qint32(m_verticalAlignment);
    writeByteBlock(p_stream, m_textData);
}

// p_idHandled must be the value used for writing, or every field is read 4 bytes off. The status
// stays in the stream for the caller to test with readable().
void VyPDFBasePrivateData::BaseTextDocument::read(QDataStream &p_stream, bool p_idHandled)
{
    qint32 skipped = 0;
    if (!p_idHandled)
        p_stream >> skipped;
    qint32 alignment = 0;
    p_stream >> m_tabStopDistance >> alignment;
    m_verticalAlignment = alignment;
    m_textData = readByteBlock(p_stream);
    changed();
}

VyPDFBasePrivateData::TextDocumentPlacement VyPDFBasePrivateData::BaseTextDocument::placementInBox(
        const QRectF &p_box, int p_pageIndex, int p_rotation, int p_sizeMode, const QSizeF &p_givenSize)
{
    TextDocumentPlacement placed =
            placement(p_pageIndex, p_box.width(), p_box.height(), p_rotation, p_sizeMode, p_givenSize);
    // placement() is told only the size of the box. For a box starting at (10, 20), a position of
    // (30, 40) measured from its corner becomes (40, 60) on the page.
    if (placedFromBoxCorner())
        placed.position += p_box.topLeft();
    return placed;
}

QPointF VyPDFBasePrivateData::BaseTextDocument::alignmentShift(double p_boxHeight, double p_contentHeight,
                                                               double p_rotation) const
{
    // 1 centres, 2 aligns to the bottom and other values leave the text at the top. A box 100 high
    // with content 60 high gives d = 20 or 40, a move of (0, -20) or (0, -40) without rotation.
    double d = 0.0;
    if (m_verticalAlignment == 1)
        d = (p_boxHeight - p_contentHeight) / 2.0;
    else if (m_verticalAlignment == 2)
        d = p_boxHeight - p_contentHeight;
    const double a = qDegreesToRadians(p_rotation);
    return QPointF(d * std::sin(a), -d * std::cos(a));
}

VyPDFBasePrivateData::BaseTextDocumentReportEntity::~BaseTextDocumentReportEntity() = default;

// ---------------------------------------------------------------------------

VyPDFBasePrivateData::~VyPDFBasePrivateData() = default;

// These settings decide how many bytes a number takes and in which order, so changing one makes
// stored items unreadable.
void VyPDFBasePrivateData::prepare(QDataStream &p_stream)
{
    p_stream.setVersion(StreamVersion);
    p_stream.setByteOrder(QDataStream::BigEndian);
    p_stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

QByteArray VyPDFBasePrivateData::readByteBlock(QDataStream &p_stream)
{
    qint32 length = 0;
    p_stream >> length;
    if (!readable(p_stream) || length <= 0)
        return QByteArray();
    const QIODevice *device = p_stream.device();
    // Tested before the buffer is allocated, so a damaged length cannot ask for far more memory
    // than the stream has bytes.
    if (!device || length > device->bytesAvailable()) {
        p_stream.setStatus(QDataStream::ReadCorruptData);
        return QByteArray();
    }
    QByteArray bytes(length, Qt::Uninitialized);
    if (p_stream.readRawData(bytes.data(), length) != length) {
        p_stream.setStatus(QDataStream::ReadPastEnd);
        return QByteArray();
    }
    return bytes;
}

// Three bytes are stored as 00 00 00 03 and the bytes themselves; an empty array as a length of 0
// alone. Raw writing adds no second length.
void VyPDFBasePrivateData::writeByteBlock(QDataStream &p_stream, const QByteArray &p_bytes)
{
    p_stream << qint32(p_bytes.size());
    if (!p_bytes.isEmpty())
        p_stream.writeRawData(p_bytes.constData(), p_bytes.size());
}
