/*
 * Reads and writes length-prefixed template data, comparing a count taken from the file with the
 * bytes left before memory is sized by it. A failed read is recorded in the stream's status. The
 * store reading puts the stream over the file, or over its first part held in memory, and builds
 * its message from that status and two flags.
 */
#include "VyTemplateStream.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>

#include <cmath>

qint64 vyTemplateBytesLeft(QDataStream &p_stream)
{
    return p_stream.device() ? p_stream.device()->bytesAvailable() : 0;
}

qint32 vyTemplateReadCount(QDataStream &p_stream, int p_itemBytes)
{
    qint32 count = 0;
    p_stream >> count;
    if (p_stream.status() != QDataStream::Ok)
        return -1;
    if (count <= 0)
        return 0;
    // Dividing the bytes left avoids the overflow that count * p_itemBytes could give. With 100
    // bytes left and items of 8 bytes the limit is 100 / 8 = 12, so a count of 13 is refused.
    // p_itemBytes must not be 0.
    if (count > vyTemplateBytesLeft(p_stream) / p_itemBytes) {
        p_stream.setStatus(QDataStream::ReadCorruptData);
        return -1;
    }
    return count;
}

void vyTemplateWriteBytes(QDataStream &p_stream, const QByteArray &p_bytes)
{
    p_stream << qint32(p_bytes.size());
    if (!p_bytes.isEmpty())
        p_stream.writeRawData(p_bytes.constData(), p_bytes.size());
}

QByteArray vyTemplateReadBoundedBytes(QDataStream &p_stream, qint32 p_maxBytes, bool &p_tooLong)
{
    const qint32 length = vyTemplateReadCount(p_stream, 1);
    QByteArray bytes;
    // An empty block (0) and a refused count (-1) both end here; the stream's status tells them
    // apart.
    if (length <= 0)
        return bytes;
    if (length > p_maxBytes) {
        p_tooLong = true;
        if (p_stream.skipRawData(length) != length)
            p_stream.setStatus(QDataStream::ReadPastEnd);
        return bytes;
    }
    bytes.resize(length);
    if (p_stream.readRawData(bytes.data(), length) != length) {
        p_stream.setStatus(QDataStream::ReadPastEnd);
        bytes.clear();
    }
    return bytes;
}

namespace VyTemplateBounds {

bool saneLength(double p_value, double p_max)
{
    return std::isfinite(p_value) && p_value >= 0 && p_value <= p_max;
}

bool saneSize(const QSizeF &p_size)
{
    // saneLength accepts 0, so empty sides are refused separately.
    return saneLength(p_size.width()) && saneLength(p_size.height()) && p_size.width() > 0 && p_size.height() > 0;
}

bool sanePoint(const QPointF &p_point)
{
    return std::isfinite(p_point.x()) && std::isfinite(p_point.y()) && std::abs(p_point.x()) <= MaxCoordinate
           && std::abs(p_point.y()) <= MaxCoordinate;
}

} // namespace VyTemplateBounds

VyTemplateStoreReading::VyTemplateStoreReading(QFile &p_file)
{
    if (p_file.size() > VyTemplateBounds::MaxStoreBytes) {
        m_cut = true;
        m_head = p_file.read(VyTemplateBounds::MaxStoreBytes);
        // The buffer points at m_head and the stream at the buffer, so m_head must stay unchanged
        // while the stream is in use. In the other branch p_file must outlive the reading.
        m_buffer.setBuffer(&m_head);
        m_buffer.open(QIODevice::ReadOnly);
        m_stream.setDevice(&m_buffer);
    } else {
        m_stream.setDevice(&p_file);
    }
}

QString VyTemplateStoreReading::problem(const QString &p_storeName) const
{
    if (!m_cut && !m_leftOut && m_stream.status() == QDataStream::Ok)
        return QString();
    return QCoreApplication::translate("VyTemplateStoreReading",
                                       "The template file \"%1\" is damaged or too large. The templates that could "
                                       "be read are kept; the others were left out.")
            .arg(p_storeName);
}
