// Small helpers shared by the engine tests.
#ifndef VY_TESTS_ENGINETESTUTIL_H
#define VY_TESTS_ENGINETESTUTIL_H

#include "fpdf_save.h"
#include "fpdfview.h"

#include <QByteArray>
#include <QString>

// An FPDF_FILEWRITE collecting the bytes, optionally refusing them.
struct MemoryWriter : FPDF_FILEWRITE
{
    QByteArray bytes;
    bool refuse = false;
    MemoryWriter()
    {
        version = 1;
        WriteBlock = [](FPDF_FILEWRITE *self, const void *data, unsigned long size) -> int {
            auto *w = static_cast<MemoryWriter *>(self);
            if (w->refuse)
                return 0;
            w->bytes.append(static_cast<const char *>(data), int(size));
            return 1;
        };
    }
};

inline FPDF_DOCUMENT loadBytes(const QByteArray &bytes, const char *password = nullptr)
{
    return FPDF_LoadMemDocument64(bytes.constData(), size_t(bytes.size()), password);
}

inline QByteArray saveBytes(FPDF_DOCUMENT doc, FPDF_DWORD flags, bool *ok = nullptr)
{
    MemoryWriter w;
    const bool done = FPDF_SaveAsCopy(doc, &w, flags) != 0;
    if (ok)
        *ok = done;
    return w.bytes;
}

// UTF-16LE buffer (with terminator) to QString.
inline QString fromUtf16Buffer(const QByteArray &buf)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buf.constData()), buf.size() / 2 - 1);
}

#endif
