#pragma once

#include "VyPDFEngineText.h"

#include <QByteArray>
#include <QString>

// Text to and from the engine's annotation functions: UTF-16LE without a
// byte order mark.

inline QByteArray vyUtf16le(const QString &p_text)
{
    QByteArray bytes;
    bytes.reserve(p_text.size() * 2);
    for (const QChar c : p_text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// A terminated UTF-16 copy of text for the engine's FPDF_WIDESTRING
// arguments (valid while the returned string lives).
inline FPDF_WIDESTRING vyWide(const QString &p_text)
{
    return reinterpret_cast<FPDF_WIDESTRING>(p_text.utf16());
}

// Reads a UTF-16LE engine text by the two-call convention.
template<typename Getter>
QString vyReadAnnotText(Getter p_get)
{
    return readEngineText(VyEngineTextEncoding::Utf16, p_get);
}
