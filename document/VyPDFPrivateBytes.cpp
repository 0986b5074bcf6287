/*
 * Reads and writes byte strings in a private-data dictionary, holding the engine lock from before
 * the first engine call until return.
 */
#include "VyPDFPrivateBytes.h"

#include "VyPDFLibrary.h"

QByteArray VyPDFPrivateBytes::privateBytes(VYPDF_PRIVATEDATA p_dictionary, const QString &p_key)
{
    const QByteArray empty("");
    if (!p_dictionary)
        return empty;
    VyPDFEngineLocker locker;
    const QByteArray key = p_key.toUtf8();
    unsigned long length = 0;
    // Asks for the length alone first; the lock stays held, so both calls work under it.
    if (!VyPDFPrivateData_GetString(p_dictionary, key.constData(), nullptr, 0, &length))
        return empty;
    if (length == 0 || length > unsigned(std::numeric_limits<int>::max()))
        return QByteArray();
    QByteArray bytes(int(length), Qt::Uninitialized);
    // A second length other than the first counts as a failed read, so a partly filled buffer is
    // not returned.
    if (!VyPDFPrivateData_GetString(p_dictionary, key.constData(), bytes.data(), length, &length)
        || length != unsigned(bytes.size()))
        return QByteArray();
    return bytes;
}

void VyPDFPrivateBytes::setPrivateBytes(VYPDF_PRIVATEDATA p_dictionary, const QString &p_key, const QByteArray &p_bytes)
{
    if (!p_dictionary)
        return;
    VyPDFEngineLocker locker;
    const QByteArray key = p_key.toUtf8();
    VyPDFPrivateData_SetString(p_dictionary, key.constData(), p_bytes.constData(), (unsigned long)p_bytes.size());
}
