#include "VyTemplateStream.h"

#include <QIODevice>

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
    if (count > vyTemplateBytesLeft(p_stream) / p_itemBytes) {
        p_stream.setStatus(QDataStream::ReadCorruptData);
        return -1;
    }
    return count;
}

QByteArray vyTemplateReadBytes(QDataStream &p_stream)
{
    const qint32 length = vyTemplateReadCount(p_stream, 1);
    QByteArray bytes;
    if (length <= 0)
        return bytes;
    bytes.resize(length);
    if (p_stream.readRawData(bytes.data(), length) != length) {
        p_stream.setStatus(QDataStream::ReadPastEnd);
        bytes.clear();
    }
    return bytes;
}

void vyTemplateWriteBytes(QDataStream &p_stream, const QByteArray &p_bytes)
{
    p_stream << qint32(p_bytes.size());
    if (!p_bytes.isEmpty())
        p_stream.writeRawData(p_bytes.constData(), p_bytes.size());
}
