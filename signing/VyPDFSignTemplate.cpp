/*
 * Turns sign designs into records of a data stream and back, and keeps the user's list of designs
 * in step with a file. The read and write of each kind call the base class first, so a record runs
 * type, name, size and then the kind's own fields; both sides must keep the same field order.
 * Reading reports missing data through the stream's status alone, while withinBounds judges the
 * values afterwards, as the list does when it loads its store. The list owns its templates, and
 * add, remove and clear each write the whole file at once.
 */
#include "VyPDFSignTemplate.h"

#include "VyApplication.h"
#include "VyTemplateStream.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <utility>

// ---------------------------------------------------------------------------
// Templates

VyPDFSignTemplate::~VyPDFSignTemplate() = default;

QString VyPDFSignTemplate::readText(QDataStream &p_stream, int p_maxBytes)
{
    return QString::fromUtf8(readBytes(p_stream, p_maxBytes));
}

QByteArray VyPDFSignTemplate::readBytes(QDataStream &p_stream, int p_maxBytes)
{
    return vyTemplateReadBoundedBytes(p_stream, p_maxBytes, m_tooLong);
}

// The flag is the one left by the last read. A template filled through its setters has it clear,
// so there the size alone decides.
bool VyPDFSignTemplate::withinBounds() const
{
    return !m_tooLong && VyTemplateBounds::saneSize(m_size);
}

void VyPDFSignTemplate::writeText(QDataStream &p_stream, const QString &p_text)
{
    vyTemplateWriteBytes(p_stream, p_text.toUtf8());
}

void VyPDFSignTemplate::read(QDataStream &p_stream, bool p_typeRead)
{
    if (!p_typeRead) {
        qint32 type = 0;
        p_stream >> type;
    }
    // Cleared before the first field, so that an overlong field of an earlier record does not
    // count against this one. The kinds read their own fields after this and may raise it again.
    m_tooLong = false;
    m_name = readText(p_stream, VyTemplateBounds::MaxNameBytes);
    p_stream >> m_size;
}

void VyPDFSignTemplate::write(QDataStream &p_stream, bool p_omitType) const
{
    if (!p_omitType)
        p_stream << qint32(type());
    writeText(p_stream, m_name);
    p_stream << m_size;
}

QByteArray VyPDFSignTemplate::toByteArray() const
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(StreamVersion);
    write(stream, false);
    return bytes;
}

// The empty name lasts until read fills it in. A template left that way is refused by
// VyPDFSignTemplateList::add.
std::unique_ptr<VyPDFSignTemplate> VyPDFSignTemplate::create(int p_type)
{
    switch (p_type) {
    case Image:
        return std::make_unique<VyPDFImageSignTemplate>(QString());
    case Text:
        return std::make_unique<VyPDFTextSignTemplate>(QString());
    case Vector:
        return std::make_unique<VyPDFVectorSignTemplate>(QString());
    default:
        return nullptr;
    }
}

std::unique_ptr<VyPDFSignTemplate> VyPDFSignTemplate::readRecord(QDataStream &p_stream)
{
    qint32 type = -1;
    p_stream >> type;
    // A failed read sets the number to 0, which is Image, so the status has to be asked before the
    // type is used.
    std::unique_ptr<VyPDFSignTemplate> made = p_stream.status() == QDataStream::Ok ? create(type) : nullptr;
    if (!made)
        return nullptr;
    made->read(p_stream, true);
    // The status speaks only of missing data. Values outside the bounds still give a template
    // here, and the caller has to ask withinBounds.
    if (p_stream.status() != QDataStream::Ok)
        return nullptr;
    return made;
}

std::unique_ptr<VyPDFSignTemplate> VyPDFSignTemplate::fromByteArray(const QByteArray &p_bytes)
{
    QDataStream stream(p_bytes);
    stream.setVersion(StreamVersion);
    return readRecord(stream);
}

std::unique_ptr<VyPDFSignTemplate> VyPDFSignTemplate::placementFromByteArray(const QByteArray &p_bytes)
{
    QDataStream stream(p_bytes);
    stream.setVersion(StreamVersion);
    qint32 type = -1;
    stream >> type;
    std::unique_ptr<VyPDFSignTemplate> made = stream.status() == QDataStream::Ok ? create(type) : nullptr;
    if (!made)
        return nullptr;
    // The qualified call goes past the kind's own read, so that the stream stops after the name
    // and size and long strokes are not decoded.
    made->VyPDFSignTemplate::read(stream, true);
    if (stream.status() != QDataStream::Ok)
        return nullptr;
    return made;
}

void VyPDFImageSignTemplate::read(QDataStream &p_stream, bool p_typeRead)
{
    VyPDFSignTemplate::read(p_stream, p_typeRead);
    m_imagePath = readText(p_stream, VyTemplateBounds::MaxPathBytes);
    p_stream >> m_imageSize;
}

bool VyPDFImageSignTemplate::withinBounds() const
{
    // A size not known is (-1, -1).
    const auto pixels = [](int p_side) { return p_side >= -1 && p_side <= MaxImageSide; };
    // Each side may be from -1 to 65536 pixels, both ends included.
    return VyPDFSignTemplate::withinBounds() && pixels(m_imageSize.width()) && pixels(m_imageSize.height());
}

void VyPDFImageSignTemplate::write(QDataStream &p_stream, bool p_omitType) const
{
    VyPDFSignTemplate::write(p_stream, p_omitType);
    writeText(p_stream, m_imagePath);
    p_stream << m_imageSize;
}

void VyPDFTextSignTemplate::read(QDataStream &p_stream, bool p_typeRead)
{
    VyPDFSignTemplate::read(p_stream, p_typeRead);
    m_text = readText(p_stream, VyTemplateBounds::MaxTextBytes);
    p_stream >> m_color >> m_fontSize;
    m_fontData = readBytes(p_stream, VyTemplateBounds::MaxPathBytes);
}

bool VyPDFTextSignTemplate::withinBounds() const
{
    // The font size starts at 0, so a text design whose size was never set is outside the bounds.
    return VyPDFSignTemplate::withinBounds() && VyTemplateBounds::saneLength(m_fontSize) && m_fontSize > 0;
}

void VyPDFTextSignTemplate::write(QDataStream &p_stream, bool p_omitType) const
{
    VyPDFSignTemplate::write(p_stream, p_omitType);
    writeText(p_stream, m_text);
    p_stream << m_color << m_fontSize;
    vyTemplateWriteBytes(p_stream, m_fontData);
}

void VyPDFVectorSignTemplate::read(QDataStream &p_stream, bool p_typeRead)
{
    VyPDFSignTemplate::read(p_stream, p_typeRead);
    m_strokes.clear();
    // Each stroke takes at least its point count, each point two doubles.
    const qint32 strokes = vyTemplateReadCount(p_stream, 4);
    // The status is asked before each stroke, so that a count larger than the data can fill ends
    // the loop at the first stroke that fails.
    for (qint32 s = 0; s < strokes && p_stream.status() == QDataStream::Ok; ++s) {
        const qint32 points = vyTemplateReadCount(p_stream, 16);
        QList<QPointF> stroke;
        stroke.reserve(qMax(points, 0));
        // The block read below lays out 16 bytes per point, 8 for each coordinate with the highest
        // byte first. A stream set to another byte order or precision has to go through its own
        // operators instead.
        if (points > 0 && p_stream.byteOrder() == QDataStream::BigEndian
            && p_stream.floatingPointPrecision() == QDataStream::DoublePrecision) {
            // The points in one read: what reading each coordinate through
            // the stream gives, many times faster for a long stroke.
            QByteArray raw(points * 16, Qt::Uninitialized);
            if (p_stream.readRawData(raw.data(), raw.size()) != raw.size()) {
                // readRecord looks only at the status, so a short block must show there. Leaving
                // the loop here also drops the stroke that was being read.
                p_stream.setStatus(QDataStream::ReadPastEnd);
                break;
            }
            // The index counts coordinates, not points: point 3 has its x at index 6, byte 48, and
            // its y at index 7, byte 56. The bits are copied into the double because reading them
            // through a cast pointer is undefined.
            auto coordinate = [&](qint32 p_index) {
                const quint64 bits = qFromBigEndian<quint64>(raw.constData() + p_index * 8);
                double value;
                std::memcpy(&value, &bits, sizeof value);
                return value;
            };
            for (qint32 p = 0; p < points; ++p)
                stroke << QPointF(coordinate(2 * p), coordinate(2 * p + 1));
        } else {
            for (qint32 p = 0; p < points; ++p) {
                QPointF point;
                p_stream >> point;
                stroke << point;
            }
        }
        m_strokes << stroke;
    }
    p_stream >> m_strokeWidth >> m_color;
}

bool VyPDFVectorSignTemplate::withinBounds() const
{
    if (!VyPDFSignTemplate::withinBounds() || !VyTemplateBounds::saneLength(m_strokeWidth))
        return false;
    qint64 points = 0;
    for (const QList<QPointF> &stroke : m_strokes) {
        // Every stroke counts one more than its points, so that a great number of empty strokes
        // reaches the limit too. Three strokes of 10 points count as 33.
        points += stroke.size() + 1;
        if (points > VyTemplateBounds::MaxPoints)
            return false;
        if (!std::all_of(stroke.cbegin(), stroke.cend(), VyTemplateBounds::sanePoint))
            return false;
    }
    return true;
}

void VyPDFVectorSignTemplate::write(QDataStream &p_stream, bool p_omitType) const
{
    VyPDFSignTemplate::write(p_stream, p_omitType);
    // The reader has no end marks to go by, so the number of strokes and then each stroke's number
    // of points must come before the data they count.
    p_stream << qint32(m_strokes.size());
    for (const QList<QPointF> &stroke : m_strokes) {
        p_stream << qint32(stroke.size());
        for (const QPointF &point : stroke)
            p_stream << point;
    }
    p_stream << m_strokeWidth << m_color;
}

// ---------------------------------------------------------------------------
// The list

VyPDFSignTemplateList::VyPDFSignTemplateList(const QString &p_storePath) : m_storePath(p_storePath)
{
    if (m_storePath.isEmpty())
        if (VyApplication *application = VyApplication::instance())
            m_storePath = application->appDataFilePath(QStringLiteral("signs.tmpl"));
}

VyPDFSignTemplateList::~VyPDFSignTemplateList()
{
    saveAndClear();
}

void VyPDFSignTemplateList::load()
{
    // Nothing is saved first: a change that is still waiting to be written goes with the old
    // entries.
    m_templates.clear();
    m_modified = false;
    readFile();
}

// Adds to what the list already holds and leaves m_modified alone. Entries present before the call
// win over records of the same name.
void VyPDFSignTemplateList::readFile()
{
    QFile file(m_storePath);
    if (m_storePath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    VyTemplateStoreReading reading(file);
    QDataStream &stream = reading.stream();
    stream.setVersion(VyPDFSignTemplate::StreamVersion);
    qint32 count = 0;
    stream >> count;
    // A record of an unknown type cannot be skipped: the next type is read
    // from the bytes after its number. The data's end stops the reading.
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok && !stream.atEnd(); ++i) {
        // The limit counts the whole list, including entries held before the reading began.
        if (m_templates.size() >= size_t(VyTemplateBounds::MaxRecords)) {
            reading.noteLeftOut();
            break;
        }
        std::unique_ptr<VyPDFSignTemplate> read = VyPDFSignTemplate::readRecord(stream);
        if (read && (!read->withinBounds() || read->name().isEmpty())) {
            reading.noteLeftOut();
            continue;
        }
        // The first record of a name stays. A later one is dropped without being noted as left
        // out.
        if (read && !contains(read->name()))
            m_templates.push_back(std::move(read));
    }
    m_readProblem = reading.problem(QFileInfo(m_storePath).fileName());
}

QString VyPDFSignTemplateList::takeReadProblem()
{
    return std::exchange(m_readProblem, QString());
}

bool VyPDFSignTemplateList::writeFile() const
{
    QSaveFile file(m_storePath);
    if (m_storePath.isEmpty() || !file.open(QIODevice::WriteOnly))
        return false;
    QDataStream stream(&file);
    stream.setVersion(VyPDFSignTemplate::StreamVersion);
    stream << qint32(m_templates.size());
    for (const std::unique_ptr<VyPDFSignTemplate> &entry : m_templates)
        entry->write(stream, false);
    // QSaveFile replaces the store only on commit. When a write fails, commit is not reached and
    // the file on disk stays as it was.
    return stream.status() == QDataStream::Ok && file.commit();
}

void VyPDFSignTemplateList::saveAndClear()
{
    // The flag is set only while the last write has failed, so this is the second try.
    if (m_modified)
        writeFile();
    m_modified = false;
    m_templates.clear();
}

bool VyPDFSignTemplateList::add(std::unique_ptr<VyPDFSignTemplate> &p_template)
{
    if (!p_template || p_template->name().isEmpty() || contains(p_template->name()))
        return false;
    // The caller's pointer is null from here on. The result is true even if the store cannot be
    // written, which only m_modified tells.
    m_templates.push_back(std::move(p_template));
    storeChange();
    return true;
}

bool VyPDFSignTemplateList::contains(const QString &p_name) const
{
    return find(p_name) != nullptr;
}

// The list keeps ownership: the pointer ends with its entry, on remove, clear, load or
// saveAndClear.
VyPDFSignTemplate *VyPDFSignTemplateList::find(const QString &p_name) const
{
    for (const std::unique_ptr<VyPDFSignTemplate> &entry : m_templates)
        if (entry->name() == p_name)
            return entry.get();
    return nullptr;
}

bool VyPDFSignTemplateList::remove(const QString &p_name)
{
    for (auto it = m_templates.rbegin(); it != m_templates.rend(); ++it) {
        if ((*it)->name() == p_name) {
            // A reverse iterator's base lies one past its element, hence the step before base. For
            // the last of three entries, base is position 3 and after the step position 2, the
            // entry itself.
            m_templates.erase(std::next(it).base());
            storeChange();
            return true;
        }
    }
    return false;
}

void VyPDFSignTemplateList::clear()
{
    if (m_templates.empty())
        return;
    m_templates.clear();
    storeChange();
}

void VyPDFSignTemplateList::storeChange()
{
    // Written at once, so that a session ending without its exit keeps
    // the change; a store that cannot be written now is tried again when
    // the list goes.
    m_modified = !writeFile();
}
