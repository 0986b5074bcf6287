#pragma once

#include <QHash>
#include <QList>
#include <QString>

class VyFTFontDBFace;
class VyFTFileFontDBFace;

// What the font scan learnt from each font file, kept between runs so that
// only new or changed files are opened and read again. Keyed by path, size
// and modification time; a file that gave no usable face is remembered too.
// A missing, damaged or outdated cache file counts as empty.
class VyFTFontScanCache
{
public:
    // p_file empty: nothing is read or written.
    explicit VyFTFontScanCache(const QString &p_file);
    ~VyFTFontScanCache();
    Q_DISABLE_COPY(VyFTFontScanCache)

    // The faces scanned from the file when its size and time are unchanged
    // (new records, owned by the caller); false when the file is unknown.
    bool lookup(const QString &p_path, qint64 p_size, qint64 p_modified, QList<VyFTFontDBFace *> &p_faces);
    // Remembers the outcome of a scanned file (the faces are copied).
    void record(const QString &p_path, qint64 p_size, qint64 p_modified, const QList<VyFTFontDBFace *> &p_faces);
    // The face data of a standard face whose program has the digest the face
    // already carries; false when unknown or changed.
    bool lookupStandard(int p_standardIndex, VyFTFontDBFace *p_face);
    void recordStandard(int p_standardIndex, const VyFTFontDBFace *p_face);
    // Writes the records looked up or made during this scan, when anything
    // changed; files not met again are forgotten.
    bool save();

    int loadedEntries() const { return m_loaded.size(); }

private:
    struct FaceData;
    struct Entry;
    bool load();
    static FaceData dataOf(const VyFTFontDBFace *p_face);
    static void restore(const FaceData &p_data, VyFTFontDBFace *p_face);
    // Moves a loaded entry to the ones met in this scan.
    Entry *take(const QString &p_key);

    QString m_file;
    QHash<QString, Entry *> m_loaded;
    QHash<QString, Entry *> m_current;
    bool m_changed = false;
};
