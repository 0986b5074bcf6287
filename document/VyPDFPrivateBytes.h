#pragma once

#include <vypdf_private.h>

#include <QByteArray>
#include <QString>

// The byte-string entries of the editor's data dictionaries in Qt types.
// The annotation helper's privateBytes and setPrivateBytes are these.
class VyPDFPrivateBytes
{
public:
    // The bytes of the string entry under p_key: empty (not null) for a
    // null dictionary or a missing entry, null when the entry is empty or
    // cannot be read.
    static QByteArray privateBytes(VYPDF_PRIVATEDATA p_dictionary, const QString &p_key);
    // Stores the bytes under p_key, replacing an older value; nothing for a
    // null dictionary.
    static void setPrivateBytes(VYPDF_PRIVATEDATA p_dictionary, const QString &p_key, const QByteArray &p_bytes);
};
