#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <ft2build.h>
#include FT_FREETYPE_H

class VyProgressReportInterface;
class VyFTFontScanCache;

// Font format codes (FreeType's format names).
enum VyFTFontFormat {
    VyFTFormatUnknown = 0,
    VyFTFormatTrueType = 1,
    VyFTFormatType1 = 2,
    VyFTFormatCFF = 3,
    VyFTFormatCIDType1 = 4,
    VyFTFormatBDF = 5,
    VyFTFormatPCF = 6,
    VyFTFormatType42 = 7,
    VyFTFormatPFR = 8,
    VyFTFormatWindowsFNT = 9
};

int fontFormatFromName(const QString &p_name);
QString fontFormatName(int p_format);
// The 14 standard PDF fonts by index: PostScript name ("Courier" …
// "ZapfDingbats"), empty outside 0 to 13.
QString standardFontName(int p_standardIndex);
// Index of the first face of the standard family (0, 4, 8, 12, 13); 4 for
// every index outside 0 to 3 and 8 to 13.
int standardFamilyBaseIndex(int p_standardIndex);

// A face the program can use for text: names, style, weight and digest of a
// face in a font file, in memory or among the standard fonts. The FreeType
// face is opened only on demand.
class VyFTFontDBFace
{
public:
    VyFTFontDBFace(int p_faceIndex);
    virtual ~VyFTFontDBFace();
    Q_DISABLE_COPY(VyFTFontDBFace)

    virtual QString displayName() const;
    virtual bool isUsable() const;
    virtual QString debugDescription() const;
    // Opens the face into p_face; with p_md5 also the digest of the font data.
    // 0 on success, else a FreeType error or -1000 (file unreadable), -1001
    // (digest not 16 bytes), -1002 (no data); with -1000 and -1001 the face
    // is already stored and the caller closes it.
    virtual int openFace(FT_Library p_library, FT_Face *p_face, QByteArray *p_md5) const = 0;
    // The stored identity of the face (kind byte and data).
    virtual QByteArray fontId() const = 0;

    int faceIndex() const { return m_faceIndex; }
    int faceNumber() const { return m_faceNumber; }
    int instanceIndex() const { return m_instanceIndex; }
    int format() const { return m_format; }
    QString postScriptName() const { return m_postScriptName; }
    QString familyName() const { return m_familyName; }
    QString styleName() const { return m_styleName; }
    bool isBold() const { return m_bold; }
    bool isItalic() const { return m_italic; }
    // 1 to 1000, or -1 when unknown.
    int weight() const { return m_weight; }
    bool hasUsableCharmap() const { return m_hasUsableCharmap; }
    QByteArray md5() const { return m_md5; }

    // The identity written into PDF font dictionaries this program embeds:
    // UTF-8 PostScript name, "|", the raw digest. Empty for standard faces.
    virtual QByteArray pdfFontKey() const;
    // Names under which documents and recognised text may refer to the face.
    QStringList nameVariants() const;
    // Weight from OS/2, Type 1 weight words, the bold flag or the style name.
    int computeWeight(FT_Face p_face) const;

protected:
    friend class VyFTFontDatabase;
    friend class VyFTFontScanCache;

    // Fills names, style, weight and charmap flag from the opened face.
    void fillFromFace(FT_Face p_face);

    int m_faceIndex;
    int m_faceNumber;
    int m_instanceIndex;
    int m_format = VyFTFormatUnknown;
    QString m_postScriptName;
    QString m_familyName;
    QString m_styleName;
    bool m_bold = false;
    bool m_italic = false;
    int m_weight = 400;
    bool m_hasUsableCharmap = false;
    QByteArray m_md5;
};

class VyFTFileFontDBFace : public VyFTFontDBFace
{
public:
    VyFTFileFontDBFace(int p_faceIndex, const QString &p_filePath);

    QString debugDescription() const override;
    int openFace(FT_Library p_library, FT_Face *p_face, QByteArray *p_md5) const override;
    QByteArray fontId() const override;

    QString filePath() const { return m_filePath; }

private:
    QString m_filePath;
};

class VyFTMemoryFontDBFace : public VyFTFontDBFace
{
public:
    VyFTMemoryFontDBFace(int p_faceIndex, const unsigned char *p_data, qint64 p_size, bool p_ownsData);
    ~VyFTMemoryFontDBFace() override;

    QString debugDescription() const override;
    int openFace(FT_Library p_library, FT_Face *p_face, QByteArray *p_md5) const override;
    QByteArray fontId() const override;

    const unsigned char *data() const { return m_data; }
    qint64 size() const { return m_size; }

protected:
    friend class VyFTFontDatabase;
    const unsigned char *m_data;
    qint64 m_size;
    bool m_ownsData;
};

// One of the 14 standard faces, over the engine's built-in font program.
class VyFTAdobeStdFontDBFace : public VyFTMemoryFontDBFace
{
public:
    explicit VyFTAdobeStdFontDBFace(int p_standardIndex);

    QString displayName() const override;
    QString debugDescription() const override;
    QByteArray fontId() const override;
    QByteArray pdfFontKey() const override;

    int standardIndex() const { return m_standardIndex; }
    // "Adobe Standard Courier" and so on; empty outside 0 to 13.
    QString standardFamilyName() const { return standardFamilyName(m_standardIndex); }
    static QString standardFamilyName(int p_standardIndex);

private:
    int m_standardIndex;
};

// A face lookup by family name, weight and slant.
struct VyFTFaceQuery
{
    // 0 family equal to name; 1 contains; 2 starts with; 3 ends with; 4 any.
    int nameMatch = 4;
    QString name;
    bool caseSensitive = true;
    // 0 exact weight, 1 nearest weight, other values no weight condition.
    int weightMatch = 2;
    int weight = -1;
    bool anyItalic = true;
    bool italic = false;
};

// Where the font scan looks and where it keeps its cache.
struct VyFTFontScanSources
{
    // Folders scanned in order, each without its subfolders.
    QStringList folders;
    // The scan cache file; empty for none.
    QString cacheFile;

    // Debian's font folders, the program's "font" folder and the folders of
    // the setting "font/extra_font_dirs" (all expanded), and the cache file
    // in the user's cache folder.
    static VyFTFontScanSources system();
    // The folders scanned whatever the settings say, as (path, with
    // subfolders): Debian's font folders and the program's "font" folder.
    static QList<QPair<QString, bool>> fixedFolderEntries();
};

// Every face the program can use: the standard faces and the usable faces of
// the font folders, scanned once at start-up and read-only afterwards.
class VyFTFontDatabase
{
public:
    // Scans the system's sources with the font library's FreeType library.
    explicit VyFTFontDatabase(VyProgressReportInterface *p_progress);
    // Scans the given sources with the given FreeType library (which must
    // outlive the scan only). The engine must be running for the standard
    // faces.
    VyFTFontDatabase(FT_Library p_library, VyProgressReportInterface *p_progress, const VyFTFontScanSources &p_sources);
    ~VyFTFontDatabase();
    Q_DISABLE_COPY(VyFTFontDatabase)

    const QList<VyFTFontDBFace *> &faces() const { return m_faces; }
    const QMap<QString, QList<VyFTFontDBFace *>> &familyMap() const { return m_familyMap; }
    const QList<VyFTFontDBFace *> &standardFaces() const { return m_standardFaces; }
    const QMap<QString, QList<VyFTFontDBFace *>> &standardFamilyMap() const { return m_standardFamilyMap; }

    VyFTFontDBFace *findFace(const VyFTFaceQuery &p_query) const;
    VyFTFontDBFace *findFaceByName(const QString &p_name, bool p_byFamily) const;
    VyFTFontDBFace *findFaceByPostScriptName(const QList<VyFTFontDBFace *> &p_faces, const QString &p_name,
                                             Qt::CaseSensitivity p_cs, bool p_loose) const;
    VyFTFontDBFace *findFaceByPostScriptNameAndMd5(const QList<VyFTFontDBFace *> &p_faces, const QString &p_name,
                                                   const QByteArray &p_md5, Qt::CaseSensitivity p_cs,
                                                   bool p_loose) const;
    VyFTFontDBFace *standardFace(int p_standardIndex) const;
    // A number that names a face for the life of the database (commands
    // carry it instead of an address): its place among the scanned faces,
    // or below the standard faces from -1 down; -100000 for no face.
    static constexpr qint64 NoFaceNumber = -100000;
    qint64 stableFaceNumber(const VyFTFontDBFace *p_face) const;
    // The face of a stable number; null for an unknown one.
    VyFTFontDBFace *faceByStableNumber(qint64 p_number) const;
    // 0 regular, 1 bold, 2 italic, 3 bold italic.
    VyFTFontDBFace *styleVariant(const VyFTFontDBFace *p_face, int p_style) const;
    QList<VyFTFontDBFace *> handwrittenFaces() const;
    VyFTFontDBFace *faceFromFontId(const QByteArray &p_fontId) const;

    // The folders to scan from (path, with subfolders) entries: each existing
    // folder once, followed by its subfolders when asked.
    static QStringList fontFolders(const QList<QPair<QString, bool>> &p_entries);
    // The entries of the setting "font/extra_font_dirs": parts split at "|",
    // each ending in a flag character, "R" for with subfolders. Parts
    // without a path are left out unless p_keepEmptyPaths (the settings
    // dialog shows them, so that an unchanged list is written back as it was).
    static QList<QPair<QString, bool>> extraFontDirEntries(const QString &p_setting, bool p_keepEmptyPaths = false);

private:
    void scan(FT_Library p_library, VyProgressReportInterface *p_progress, const VyFTFontScanSources &p_sources);
    void scanStandardFaces(FT_Library p_library, VyFTFontScanCache &p_cache, VyProgressReportInterface *p_progress);
    void scanFolder(FT_Library p_library, const QString &p_folder, VyFTFontScanCache &p_cache,
                    VyProgressReportInterface *p_progress);
    VyFTFontDBFace *findFaceByFamily(const VyFTFaceQuery &p_query) const;
    static QList<VyFTFontDBFace *> scanFile(FT_Library p_library, const QString &p_path);

    QList<VyFTFontDBFace *> m_faces;
    QMap<QString, QList<VyFTFontDBFace *>> m_familyMap;
    QList<VyFTFontDBFace *> m_standardFaces;
    QMap<QString, QList<VyFTFontDBFace *>> m_standardFamilyMap;
};
