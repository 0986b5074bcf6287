#pragma once

#include <QByteArray>
#include <QDataStream>

// The pieces the template stores share: int32 counts that never claim more
// items than the data still holds, and byte blocks prefixed with their
// length.

// The bytes left to read; a stream without a device has none.
qint64 vyTemplateBytesLeft(QDataStream &p_stream);
// An int32 count of items of at least p_itemBytes each; 0 for a count of 0
// or less; -1 (with the stream marked corrupt) for one beyond the data.
qint32 vyTemplateReadCount(QDataStream &p_stream, int p_itemBytes);
// A length-prefixed block; empty for a length of 0 or less, and empty with
// the stream marked bad for one beyond the data.
QByteArray vyTemplateReadBytes(QDataStream &p_stream);
void vyTemplateWriteBytes(QDataStream &p_stream, const QByteArray &p_bytes);
