/*
 * Reads length-prefixed bytes from a stream and inflates zlib data that carries its size in front.
 * Both readers compare the declared length with a limit before they allocate, and report failure
 * by returning false.
 */
#include "VyTextStream.h"

#include <QIODevice>

#include <zlib.h>

qint64 bytesLeft(QDataStream &p_stream)
{
    // Without a device this is 0, so readSizedBytes then refuses a positive length.
    return p_stream.device() ? p_stream.device()->bytesAvailable() : 0;
}

bool readSizedBytes(QDataStream &p_stream, QByteArray &p_bytes)
{
    p_bytes.clear();
    qint32 length = -1;
    p_stream >> length;
    if (p_stream.status() != QDataStream::Ok || length < 0 || length > bytesLeft(p_stream))
        return false;
    if (length == 0)
        return true;
    p_bytes.resize(length);
    return p_stream.readRawData(p_bytes.data(), length) == length;
}

bool uncompressCapped(const QByteArray &p_data, int p_maxSize, QByteArray &p_out)
{
    p_out.clear();
    if (p_data.size() < 4)
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(p_data.constData());
    // The size is stored big-endian: 00 00 01 00 means 256.
    const quint32 declared =
            (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | quint32(bytes[3]);
    // A declared size of 0 is refused as well.
    if (declared == 0 || declared > quint32(p_maxSize))
        return false;
    p_out.resize(int(declared));

    z_stream zs = {};
    zs.next_in = const_cast<Bytef *>(bytes + 4);
    zs.avail_in = uInt(p_data.size() - 4);
    zs.next_out = reinterpret_cast<Bytef *>(p_out.data());
    zs.avail_out = uInt(declared);
    if (inflateInit(&zs) != Z_OK) {
        p_out.clear();
        return false;
    }
    // The whole input and output space are supplied at once, so a single call has to finish the
    // stream.
    const int result = inflate(&zs, Z_FINISH);
    const uLong produced = zs.total_out;
    inflateEnd(&zs);
    // Z_STREAM_END only when the whole stream fit into the declared size.
    if (result != Z_STREAM_END) {
        p_out.clear();
        return false;
    }
    // The stream may be shorter than declared: 80 bytes from a declared 100 leave 80.
    p_out.resize(int(produced));
    return true;
}
