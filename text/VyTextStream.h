#pragma once

#include <QByteArray>
#include <QDataStream>

// The data-stream version of every stored text form (documents, formats).
constexpr int VyTextStreamVersion = QDataStream::Qt_5_13;

// Reads an int32 length and that many bytes. False when the stream failed,
// or the length is negative or longer than what the stream still holds.
bool readSizedBytes(QDataStream &p_stream, QByteArray &p_bytes);

// Bytes left to read in the stream's device.
qint64 bytesLeft(QDataStream &p_stream);

// The inverse of qCompress for bytes from outside the program: the declared
// size is checked against p_maxSize before anything is allocated, and the
// data must inflate to at most that size. False for anything else.
bool uncompressCapped(const QByteArray &p_data, int p_maxSize, QByteArray &p_out);
