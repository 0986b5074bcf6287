#pragma once

#include "VyPDFConversionUtils.h"
#include "VyPDFLibrary.h"

#include <QByteArray>
#include <QString>

// How an engine function writes its text.
enum class VyEngineTextEncoding { Utf8, Utf16 };

// Reads an engine text by the two-call convention, both calls under one
// hold of the engine lock: read(nullptr, 0) gives the bytes needed with
// the terminator, read(buffer, size) fills the buffer. Empty when the
// engine refuses (0) or the size changes; trailing NULs removed.
template<typename Read>
QString readEngineText(VyEngineTextEncoding p_encoding, Read p_read)
{
    VyPDFEngineLocker locker;
    const unsigned long size = p_read(nullptr, 0ul);
    if (size == 0)
        return QString();
    QByteArray buffer(int(size), '\0');
    if (p_read(buffer.data(), size) != size)
        return QString();
    const QString text =
            p_encoding == VyEngineTextEncoding::Utf8
                    ? QString::fromUtf8(buffer)
                    : QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer.constData()), buffer.size() / 2);
    return trimTrailingNulls(text);
}
