/*
 * Keeps the results of a font scan in a file, so that fonts unchanged since the last scan need not
 * be read again. The constructor loads the stored entries into m_loaded; a successful lookup moves
 * its entry to m_current, and record adds fresh results there. save writes m_current alone, so it
 * belongs after the whole scan: entries not looked up by then are dropped. Both maps own their
 * entries, and an entry is in one map at a time.
 */
#include "VyFTFontScanCache.h"
#include "VyFTFontDatabase.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <ft2build.h>
#include FT_FREETYPE_H

// The face fields the scan fills, as stored.
struct VyFTFontScanCache::FaceData
{
    // load and save stream these fields one by one in the same order, so a change here needs both
    // of them, dataOf, restore and a new FormatVersion.
    qint32 faceIndex = 0;
    qint32 format = 0;
    QString postScriptName, familyName, styleName;
    bool bold = false, italic = false;
    qint32 weight = 400;
    bool hasUsableCharmap = false;
    QByteArray md5;
};

struct VyFTFontScanCache::Entry
{
    // Size and modification time form the file's stamp; both must match exactly for the entry to
    // be used. Standard faces store 0 for both.
    qint64 size = 0;
    qint64 modified = 0;
    QList<FaceData> faces;
};

namespace {

const quint32 Magic = 0x56594643; // "VYFC"
// Raised whenever the stored fields or their meaning change.
const quint32 FormatVersion = 1;
// Fixes how QDataStream encodes strings and byte arrays, so the file does not depend on the
// default of the Qt in use.
const int StreamVersion = 19;

// The scan's results depend on FreeType's reading of the files.
quint32 freeTypeVersion()
{
    // One byte each for minor and patch below the major number: parts 1, 2 and 3 give 0x010203.
    // The macros come from the headers, so this is the FreeType the program was built against.
    return quint32(FREETYPE_MAJOR) << 16 | quint32(FREETYPE_MINOR) << 8 | quint32(FREETYPE_PATCH);
}

} // namespace

VyFTFontScanCache::VyFTFontScanCache(const QString &p_file) : m_file(p_file)
{
    // A load that fails midway may already have added entries; they are all dropped, and the scan
    // starts as if there were no cache. An empty file name turns storing off, since save then
    // writes nothing.
    if (!m_file.isEmpty() && !load()) {
        qDeleteAll(m_loaded);
        m_loaded.clear();
    }
}

VyFTFontScanCache::~VyFTFontScanCache()
{
    qDeleteAll(m_loaded);
    qDeleteAll(m_current);
}

// Checks the header and the digest of the whole payload before reading any entry, so a file that
// is damaged or made by another format or FreeType version is rejected as a whole.
bool VyFTFontScanCache::load()
{
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream header(&file);
    header.setVersion(StreamVersion);
    quint32 magic = 0, version = 0, ftVersion = 0;
    QByteArray payload, digest;
    header >> magic >> version >> ftVersion >> payload >> digest;
    if (header.status() != QDataStream::Ok || magic != Magic || version != FormatVersion
        || ftVersion != freeTypeVersion() || QCryptographicHash::hash(payload, QCryptographicHash::Md5) != digest)
        return false;

    QDataStream stream(payload);
    stream.setVersion(StreamVersion);
    qint32 count = 0;
    stream >> count;
    if (count < 0)
        return false;
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QString path;
        auto *entry = new Entry;
        qint32 faceCount = 0;
        stream >> path >> entry->size >> entry->modified >> faceCount;
        for (qint32 f = 0; f < faceCount && stream.status() == QDataStream::Ok; ++f) {
            FaceData d;
            stream >> d.faceIndex >> d.format >> d.postScriptName >> d.familyName >> d.styleName >> d.bold >> d.italic
                    >> d.weight >> d.hasUsableCharmap >> d.md5;
            entry->faces.append(d);
        }
        // Should a path occur twice, the later entry wins and the earlier one is freed, as insert
        // would only overwrite the pointer.
        delete m_loaded.value(path);
        m_loaded.insert(path, entry);
    }
    // Bytes left over mean that the layout does not match, so they count as failure too.
    return stream.status() == QDataStream::Ok && stream.atEnd();
}

VyFTFontScanCache::FaceData VyFTFontScanCache::dataOf(const VyFTFontDBFace *p_face)
{
    FaceData d;
    d.faceIndex = p_face->m_faceIndex;
    d.format = p_face->m_format;
    d.postScriptName = p_face->m_postScriptName;
    d.familyName = p_face->m_familyName;
    d.styleName = p_face->m_styleName;
    d.bold = p_face->m_bold;
    d.italic = p_face->m_italic;
    d.weight = p_face->m_weight;
    d.hasUsableCharmap = p_face->m_hasUsableCharmap;
    d.md5 = p_face->m_md5;
    return d;
}

// Leaves out the face index, which lookup passes to the new face's constructor and a standard face
// does not take from the cache.
void VyFTFontScanCache::restore(const FaceData &p_data, VyFTFontDBFace *p_face)
{
    p_face->m_format = p_data.format;
    p_face->m_postScriptName = p_data.postScriptName;
    p_face->m_familyName = p_data.familyName;
    p_face->m_styleName = p_data.styleName;
    p_face->m_bold = p_data.bold;
    p_face->m_italic = p_data.italic;
    p_face->m_weight = p_data.weight;
    p_face->m_hasUsableCharmap = p_data.hasUsableCharmap;
    p_face->m_md5 = p_data.md5;
}

// Moves the entry from m_loaded to m_current, which marks it as still in use. The key must be in
// m_loaded, as both callers check first; otherwise a null entry would be stored and save would
// read through it.
VyFTFontScanCache::Entry *VyFTFontScanCache::take(const QString &p_key)
{
    Entry *entry = m_loaded.take(p_key);
    delete m_current.value(p_key);
    m_current.insert(p_key, entry);
    return entry;
}

// On a match, appends newly created faces to p_faces and leaves them to the caller. A stale entry
// stays in m_loaded until save drops it. A second lookup of the same path misses, because the
// first one moved the entry.
bool VyFTFontScanCache::lookup(const QString &p_path, qint64 p_size, qint64 p_modified,
                               QList<VyFTFontDBFace *> &p_faces)
{
    const Entry *entry = m_loaded.value(p_path);
    if (!entry || entry->size != p_size || entry->modified != p_modified)
        return false;
    take(p_path);
    for (const FaceData &d : qAsConst(entry->faces)) {
        auto *face = new VyFTFileFontDBFace(d.faceIndex, p_path);
        restore(d, face);
        p_faces.append(face);
    }
    return true;
}

// An empty face list is stored as well, so a file that yielded no faces is also recognized next
// time.
void VyFTFontScanCache::record(const QString &p_path, qint64 p_size, qint64 p_modified,
                               const QList<VyFTFontDBFace *> &p_faces)
{
    auto *entry = new Entry;
    entry->size = p_size;
    entry->modified = p_modified;
    for (const VyFTFontDBFace *face : p_faces)
        entry->faces.append(dataOf(face));
    delete m_current.value(p_path);
    m_current.insert(p_path, entry);
    m_changed = true;
}

namespace {

// Standard faces are kept under keys no file path can have.
QString standardKey(int p_standardIndex)
{
    return QStringLiteral(":standard/%1").arg(p_standardIndex);
}

} // namespace

// Standard faces have no file stamp, so the MD5 of the face decides whether the entry still fits;
// p_face must have it set before the call.
bool VyFTFontScanCache::lookupStandard(int p_standardIndex, VyFTFontDBFace *p_face)
{
    const QString key = standardKey(p_standardIndex);
    const Entry *entry = m_loaded.value(key);
    if (!entry || entry->faces.size() != 1 || entry->faces.first().md5 != p_face->m_md5)
        return false;
    restore(take(key)->faces.first(), p_face);
    return true;
}

void VyFTFontScanCache::recordStandard(int p_standardIndex, const VyFTFontDBFace *p_face)
{
    // The cast only satisfies the list type; record just reads the face.
    record(standardKey(p_standardIndex), 0, 0, {const_cast<VyFTFontDBFace *>(p_face)});
}

// A scan that found everything in the cache and left no entry over writes nothing. After a failure
// the state is kept, so a later call tries again.
bool VyFTFontScanCache::save()
{
    // Entries left over were not met in this scan: their files are gone.
    if (m_file.isEmpty() || (!m_changed && m_loaded.isEmpty()))
        return true;
    QByteArray payload;
    {
        QDataStream stream(&payload, QIODevice::WriteOnly);
        stream.setVersion(StreamVersion);
        stream << qint32(m_current.size());
        for (auto it = m_current.cbegin(); it != m_current.cend(); ++it) {
            const Entry *entry = it.value();
            stream << it.key() << entry->size << entry->modified << qint32(entry->faces.size());
            for (const FaceData &d : entry->faces)
                stream << d.faceIndex << d.format << d.postScriptName << d.familyName << d.styleName << d.bold
                       << d.italic << d.weight << d.hasUsableCharmap << d.md5;
        }
    }
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    // QSaveFile writes to a temporary file and replaces the old one on commit, so a failed write
    // leaves the former cache intact.
    QSaveFile file(m_file);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream stream(&file);
    stream.setVersion(StreamVersion);
    stream << Magic << FormatVersion << freeTypeVersion() << payload
           << QCryptographicHash::hash(payload, QCryptographicHash::Md5);
    if (stream.status() != QDataStream::Ok || !file.commit())
        return false;
    // The leftover entries are not in the new file; keeping them would make the next save write
    // again without need.
    qDeleteAll(m_loaded);
    m_loaded.clear();
    m_changed = false;
    return true;
}
