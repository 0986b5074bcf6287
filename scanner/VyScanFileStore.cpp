/*
 * Stores each page under a numbered PNG name and adds its path to a text in memory, which
 * writeListFile later puts on disk in one go.
 */
#include "VyScanFileStore.h"

#include "VyHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr int s_maxNumber = 1000000;

} // namespace

VyScanFileStore::VyScanFileStore(const QString &p_folder) : m_folder(p_folder) { }

// Counts from 1 on every call, so gaps are filled: with scan1.png and scan3.png present, the next
// page becomes scan2.png.
QString VyScanFileStore::nextFreePath(const QString &p_folder)
{
    for (int number = 1; number <= s_maxNumber; ++number) {
        const QString path =
                joinPath(p_folder, QStringLiteral("scan") + QString::number(number), QStringLiteral("png"));
        if (!QFileInfo::exists(path))
            return path;
    }
    return QString();
}

QString VyScanFileStore::listFilePath(const QString &p_folder)
{
    return joinPath(p_folder, QStringLiteral("scanned_files"), QStringLiteral("dat"));
}

bool VyScanFileStore::store(const QImage &p_image, QString *p_path)
{
    const QString path = nextFreePath(m_folder);
    if (path.isEmpty() || p_image.isNull() || !p_image.save(path, "PNG"))
        return false;
    // Listed only after the save succeeded, so the text and the count cover the same pages.
    m_listText += path + QLatin1Char('\n');
    ++m_count;
    if (p_path)
        *p_path = path;
    return true;
}

bool VyScanFileStore::removeListFile() const
{
    const QString path = listFilePath(m_folder);
    return !QFileInfo::exists(path) || QFile::remove(path);
}

bool VyScanFileStore::writeListFile() const
{
    // Written whole or not at all: a reader never sees half a list.
    QSaveFile file(listFilePath(m_folder));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = m_listText.toUtf8();
    // After a short write commit is not called, and QSaveFile then drops its temporary file and
    // leaves an existing list as it was.
    return file.write(bytes) == bytes.size() && file.commit();
}
