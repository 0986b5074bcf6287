/*
 * Collects the fonts of the system and finds them again by family, PostScript name, digest, style
 * or stored id. The constructor runs the whole scan: standard faces first, then the files of each
 * folder, with a cache sparing FreeType what it already knows, and the family maps last. Lookups
 * work on the two lists m_standardFaces and m_faces, whose scan order decides between equal
 * candidates. The lists own the faces; the maps and the returned pointers borrow them and end with
 * the database.
 */
#include "VyFTFontDatabase.h"
#include "VyFTFontScanCache.h"
#include "VyFTLibrary.h"

#include "VyApplication.h"
#include "VyPDFLibrary.h"
#include "VyProgressReportInterface.h"
#include "VySettings.h"

#include "vypdf_font.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void step(VyProgressReportInterface *p_progress)
{
    if (p_progress)
        p_progress->advance(1);
}

// A weight outside 1 to 1000 counts as 700 for a bold face, else 400.
int normalisedWeight(const VyFTFontDBFace *p_face)
{
    const int w = p_face->weight();
    if (w >= 1 && w <= 1000)
        return w;
    return p_face->isBold() ? 700 : 400;
}

// nameMatch 0 asks for equality, 1 for a part, 2 for the beginning and 3 for the end of the family
// name; another value accepts any name.
bool matchesName(const QString &p_family, const VyFTFaceQuery &p_query)
{
    const Qt::CaseSensitivity cs = p_query.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    switch (p_query.nameMatch) {
    case 0:
        return p_family.compare(p_query.name, cs) == 0;
    case 1:
        return p_family.contains(p_query.name, cs);
    case 2:
        return p_family.startsWith(p_query.name, cs);
    case 3:
        return p_family.endsWith(p_query.name, cs);
    default:
        return true;
    }
}

// Texts equal when blanks are skipped in both.
bool equalIgnoringSpaces(const QString &p_a, const QString &p_b, Qt::CaseSensitivity p_cs)
{
    QString a = p_a, b = p_b;
    return a.remove(QLatin1Char(' ')).compare(b.remove(QLatin1Char(' ')), p_cs) == 0;
}

// The metric-compatible Liberation families that stand in for the common
// Windows faces a document may name.
const struct
{
    const char *family;
    const char *postScriptBase;
    const char *standIn;
    const char *standInPostScriptBase;
} StandIns[] = {{"Arial", "Arial", "Liberation Sans", "LiberationSans"},
                {"Times New Roman", "TimesNewRoman", "Liberation Serif", "LiberationSerif"},
                {"Courier New", "CourierNew", "Liberation Mono", "LiberationMono"}};

QString standInFamily(const QString &p_family, Qt::CaseSensitivity p_cs)
{
    for (const auto &entry : StandIns) {
        if (p_family.compare(QLatin1String(entry.family), p_cs) == 0)
            return QLatin1String(entry.standIn);
    }
    return QString();
}

// "ArialMT" → "LiberationSans", "TimesNewRomanPS-BoldItalicMT" →
// "LiberationSerif-BoldItalic"; empty when the name is none of those faces.
QString standInPostScriptName(const QString &p_name, Qt::CaseSensitivity p_cs)
{
    QString base = p_name.section(QLatin1Char('-'), 0, 0);
    QString style = p_name.section(QLatin1Char('-'), 1);
    // PSMT has to come before MT: "TimesNewRomanPSMT" would otherwise lose just MT, and the
    // remaining "TimesNewRomanPS" matches no entry. At most one suffix is cut.
    for (const char *suffix : {"PSMT", "MT", "PS"}) {
        if (base.endsWith(QLatin1String(suffix), p_cs)) {
            base.chop(int(qstrlen(suffix)));
            break;
        }
    }
    if (style.endsWith(QLatin1String("MT"), p_cs))
        style.chop(2);
    for (const auto &entry : StandIns) {
        if (base.compare(QLatin1String(entry.postScriptBase), p_cs) != 0)
            continue;
        QString result = QLatin1String(entry.standInPostScriptBase);
        // "Arial-Regular" gives plain "LiberationSans", while another style is carried over as
        // written: "Arial-BoldMT" gives "LiberationSans-Bold".
        if (!style.isEmpty() && style.compare(QLatin1String("Regular"), Qt::CaseInsensitive) != 0)
            result += QLatin1Char('-') + style;
        return result;
    }
    return QString();
}

} // namespace

// A file's faces as the scan finds them (at most the first face of each
// file: later faces of collections and named instances are never usable).
QList<VyFTFontDBFace *> VyFTFontDatabase::scanFile(FT_Library p_library, const QString &p_path)
{
    QList<VyFTFontDBFace *> result;
    int faceNumber = 0;
    int instanceIndex = 0;
    for (;;) {
        const int faceIndex = instanceIndex * 65536 + faceNumber;
        // Only face index 0 can be usable: opening a later one (and reading
        // the whole file again for its digest) would only reject it.
        if (faceIndex != 0)
            break;
        auto *face = new VyFTFileFontDBFace(faceIndex, p_path);
        FT_Face ftFace = nullptr;
        QByteArray md5;
        const int code = face->openFace(p_library, &ftFace, &md5);
        if (code != 0 || !ftFace) {
            // openFace can fail in its digest step after it has stored a FreeType face, so ftFace
            // may need closing here too.
            delete face;
            if (ftFace)
                FT_Done_Face(ftFace);
            break;
        }
        face->m_md5 = md5;
        face->fillFromFace(ftFace);
        // Both counts have to be read before FT_Done_Face frees the record. FreeType keeps the
        // number of named instances in the bits of style_flags from 16 up.
        const FT_Long namedInstances = ftFace->style_flags >> 16;
        const FT_Long faceCount = ftFace->num_faces;
        FT_Done_Face(ftFace);
        if (!face->isUsable()) {
            delete face;
            break;
        }
        result.append(face);
        if (instanceIndex < namedInstances) {
            ++instanceIndex;
        } else {
            instanceIndex = 0;
            ++faceNumber;
        }
        if (faceNumber >= faceCount)
            break;
    }
    return result;
}

// ---- Sources ---------------------------------------------------------------

QList<QPair<QString, bool>> VyFTFontScanSources::fixedFolderEntries()
{
    // The flag of an entry tells fontFolders whether to take the subfolders as well.
    QList<QPair<QString, bool>> entries;
    // Debian spreads its fonts over package subfolders.
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::FontsLocation))
        entries.append({folder, true});
    // Only beside the program: a font folder in whatever folder the program
    // was started from is not trusted.
    const QString programFonts = VyApplication::applicationDirFilePath(QStringLiteral("font"));
    if (QDir(programFonts).exists())
        entries.append({programFonts, true});
    return entries;
}

// The order of the entries becomes the scan order: the system's font folders, the program's own,
// then the extra ones from the settings. Without an application object or settings the extra ones
// are left out, and without a cache location cacheFile stays empty.
VyFTFontScanSources VyFTFontScanSources::system()
{
    QList<QPair<QString, bool>> entries = fixedFolderEntries();
    VyApplication *app = VyApplication::instance();
    if (app && app->settings())
        entries += VyFTFontDatabase::extraFontDirEntries(
                app->settings()->value(QStringLiteral("font/extra_font_dirs")).toString());

    VyFTFontScanSources sources;
    sources.folders = VyFTFontDatabase::fontFolders(entries);
    const QString cacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!cacheFolder.isEmpty())
        sources.cacheFile = QDir(cacheFolder).filePath(QStringLiteral("fontscan.cache"));
    return sources;
}

QList<QPair<QString, bool>> VyFTFontDatabase::extraFontDirEntries(const QString &p_setting, bool p_keepEmptyPaths)
{
    QList<QPair<QString, bool>> entries;
    for (const QString &part : p_setting.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // The last character of a part is a flag and not part of the path:
        // "/opt/fontsR|/srv/typeN" gives /opt/fonts with subfolders and /srv/type without. A part
        // that is just a flag leaves an empty path, dropped unless the caller wants to keep it.
        const QString path = part.left(part.size() - 1);
        if (path.isEmpty() && !p_keepEmptyPaths)
            continue;
        entries.append({path, part.endsWith(QLatin1Char('R'))});
    }
    return entries;
}

// Flattens the entries into a list of existing folders. A path keeps its first place and is listed
// once, so its files are not scanned twice.
QStringList VyFTFontDatabase::fontFolders(const QList<QPair<QString, bool>> &p_entries)
{
    QStringList result;
    for (const auto &entry : p_entries) {
        if (!QDir(entry.first).exists())
            continue;
        if (!result.contains(entry.first))
            result.append(entry.first);
        // Reached for an already listed folder too: an earlier entry may have named it without its
        // subfolders, which are then added now.
        if (!entry.second)
            continue;
        // Linked folders are left out, so a link back to a parent folder cannot lead the walk in a
        // circle.
        QDirIterator it(entry.first, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString folder = it.next();
            if (!result.contains(folder))
                result.append(folder);
        }
    }
    return result;
}

// ---- The scan --------------------------------------------------------------

VyFTFontDatabase::VyFTFontDatabase(VyProgressReportInterface *p_progress)
{
    // VyFTLibrary's instance has to exist before this constructor runs, as the FreeType library is
    // taken from it.
    scan(VyFTLibrary::instance()->library(), p_progress, VyFTFontScanSources::system());
}

VyFTFontDatabase::VyFTFontDatabase(FT_Library p_library, VyProgressReportInterface *p_progress,
                                   const VyFTFontScanSources &p_sources)
{
    scan(p_library, p_progress, p_sources);
}

VyFTFontDatabase::~VyFTFontDatabase()
{
    // The family maps hold the same pointers as the two lists, so deleting through the lists alone
    // frees each face once.
    qDeleteAll(m_standardFaces);
    qDeleteAll(m_faces);
    m_standardFaces.clear();
    m_faces.clear();
    m_familyMap.clear();
    m_standardFamilyMap.clear();
}

void VyFTFontDatabase::scan(FT_Library p_library, VyProgressReportInterface *p_progress,
                            const VyFTFontScanSources &p_sources)
{
    // Held for the whole scan, which calls into both FreeType and the PDF engine.
    VyPDFEngineLocker locker;
    if (!p_library)
        return;
    VyFTFontScanCache cache(p_sources.cacheFile);
    scanStandardFaces(p_library, cache, p_progress);
    for (const QString &folder : p_sources.folders)
        scanFolder(p_library, folder, cache, p_progress);
    // Comes after the last folder, so that what the scan recorded on the way is included.
    cache.save();

    step(p_progress);
    // The maps are built from the finished lists, so the faces of a family stay in scan order and
    // first() is the one found first. The cast holds because scanStandardFaces alone adds to this
    // list, and it adds VyFTAdobeStdFontDBFace objects.
    for (VyFTFontDBFace *face : qAsConst(m_standardFaces))
        m_standardFamilyMap[static_cast<VyFTAdobeStdFontDBFace *>(face)->standardFamilyName()].append(face);
    step(p_progress);
    for (VyFTFontDBFace *face : qAsConst(m_faces))
        m_familyMap[face->familyName()].append(face);
}

void VyFTFontDatabase::scanStandardFaces(FT_Library p_library, VyFTFontScanCache &p_cache,
                                         VyProgressReportInterface *p_progress)
{
    // An index whose font is missing or unusable gets no entry, so a position in m_standardFaces
    // can differ from the standard index. Use standardFace to go by index.
    for (int index = 0; index < 14; ++index) {
        step(p_progress);
        auto *face = new VyFTAdobeStdFontDBFace(index);
        const unsigned char *data = nullptr;
        unsigned int size = 0;
        // The bytes are borrowed: a standard face is built with p_ownsData false, so its
        // destructor does not free them.
        if (VyPDFFont_GetStandardFontData(standardFontName(index).toLatin1().constData(), &data, &size)) {
            face->m_data = data;
            face->m_size = size;
        }
        // The program's own data: its digest is cheap, reading it through
        // FreeType is not, so a known digest takes the cached face data.
        if (face->m_data && face->m_size > 0) {
            face->m_md5 = QCryptographicHash::hash(
                    QByteArray::fromRawData(reinterpret_cast<const char *>(face->m_data), int(face->m_size)),
                    QCryptographicHash::Md5);
            // On a hit the face keeps the data pointer set above, so it can still be opened later
            // although FreeType has not read it now.
            if (p_cache.lookupStandard(index, face)) {
                m_standardFaces.append(face);
                continue;
            }
        }
        // Also reached when no data was found; openFace then answers an error and the face is
        // dropped.
        FT_Face ftFace = nullptr;
        QByteArray md5;
        if (face->openFace(p_library, &ftFace, &md5) != 0 || !ftFace) {
            delete face;
            if (ftFace)
                FT_Done_Face(ftFace);
            continue;
        }
        face->m_md5 = md5;
        face->fillFromFace(ftFace);
        FT_Done_Face(ftFace);
        if (face->isUsable()) {
            m_standardFaces.append(face);
            p_cache.recordStandard(index, face);
        } else {
            delete face;
        }
    }
}

void VyFTFontDatabase::scanFolder(FT_Library p_library, const QString &p_folder, VyFTFontScanCache &p_cache,
                                  VyProgressReportInterface *p_progress)
{
    // The folder's readable files whose names hold a dot, hidden ones and
    // subfolders left out, in directory order. Read with the system's calls:
    // one stat() per entry gives the type and the cache key, where
    // QDirIterator and QFileInfo cost more than a cached scan of the file.
    const QByteArray folder = QFile::encodeName(p_folder);
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    // readdir promises no sorted order, and this order becomes that of m_faces. It decides which
    // of two equal faces is found first.
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' || !std::strchr(name, '.'))
            continue;
        const QByteArray localPath = folder + '/' + name;
        struct stat status;
        // stat follows links, so a link to a font file is scanned like the file itself, unlike the
        // linked folders that fontFolders leaves out.
        if (::stat(localPath.constData(), &status) != 0 || !S_ISREG(status.st_mode)
            || ::access(localPath.constData(), R_OK) != 0)
            continue;
        step(p_progress);
        const QString path = QFile::decodeName(localPath);
        const qint64 size = status.st_size;
        // Nanoseconds in one number: 5 s and 250 ns give 5000000250. The cast comes before the
        // multiplication so that it is done in 64 bits.
        const qint64 modified = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
        QList<VyFTFontDBFace *> faces;
        // The answer is separate from the list, so a file can be known and still have no faces.
        // For this reason record is also called with an empty list, which spares a later scan from
        // opening the file again.
        if (!p_cache.lookup(path, size, modified, faces)) {
            faces = scanFile(p_library, path);
            p_cache.record(path, size, modified, faces);
        }
        m_faces += faces;
    }
    ::closedir(dir);
}

// ---- Lookups ---------------------------------------------------------------

VyFTFontDBFace *VyFTFontDatabase::findFace(const VyFTFaceQuery &p_query) const
{
    VyFTFontDBFace *face = findFaceByFamily(p_query);
    if (!face && p_query.nameMatch == 0) {
        const QString standIn =
                standInFamily(p_query.name, p_query.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
        if (!standIn.isEmpty()) {
            VyFTFaceQuery query = p_query;
            query.name = standIn;
            query.caseSensitive = true;
            face = findFaceByFamily(query);
        }
    }
    return face;
}

// Narrows the faces by family, then by slant, then by weight. weightMatch 0 wants the exact
// weight, 1 takes the nearest, and another value takes the first face left. Weights are normalised
// first, so a bold face of unknown weight counts as 700. Standard faces are not searched.
VyFTFontDBFace *VyFTFontDatabase::findFaceByFamily(const VyFTFaceQuery &p_query) const
{
    QList<VyFTFontDBFace *> candidates;
    if (p_query.nameMatch == 4) {
        candidates = m_faces;
    } else if (p_query.nameMatch == 0 && p_query.caseSensitive) {
        // The map is keyed by the exact family name, so it can serve only a case-sensitive match
        // of the full name; the other matches go through the whole list.
        const auto it = m_familyMap.constFind(p_query.name);
        if (it == m_familyMap.cend())
            return nullptr;
        candidates = it.value();
    } else {
        for (VyFTFontDBFace *face : m_faces) {
            if (matchesName(face->familyName(), p_query))
                candidates.append(face);
        }
    }
    VyFTFontDBFace *kept = nullptr;
    int keptDistance = 0;
    for (VyFTFontDBFace *face : qAsConst(candidates)) {
        if (!p_query.anyItalic && face->isItalic() != p_query.italic)
            continue;
        const int w = normalisedWeight(face);
        if (p_query.weightMatch == 0) {
            if (w == p_query.weight)
                return face;
        } else if (p_query.weightMatch == 1) {
            if (p_query.weight < 1 || p_query.weight > 1000)
                return nullptr;
            const int distance = std::abs(w - p_query.weight);
            // The strict comparison keeps the earlier face on a tie: for a wanted 500, faces of
            // 400 and 600 are both 100 away and the one scanned first wins.
            if (!kept || distance < keptDistance) {
                kept = face;
                keptDistance = distance;
            }
        } else {
            return face;
        }
    }
    return kept;
}

VyFTFontDBFace *VyFTFontDatabase::findFaceByName(const QString &p_name, bool p_byFamily) const
{
    auto find = [this, p_byFamily](const QString &p_family) -> VyFTFontDBFace * {
        if (p_byFamily) {
            const QList<VyFTFontDBFace *> family = m_familyMap.value(p_family);
            return family.isEmpty() ? nullptr : family.first();
        }
        for (VyFTFontDBFace *face : m_faces) {
            if (face->familyName().compare(p_family, Qt::CaseInsensitive) == 0)
                return face;
        }
        return nullptr;
    };
    if (VyFTFontDBFace *face = find(p_name))
        return face;
    const QString standIn = standInFamily(p_name, p_byFamily ? Qt::CaseSensitive : Qt::CaseInsensitive);
    return standIn.isEmpty() ? nullptr : find(standIn);
}

VyFTFontDBFace *VyFTFontDatabase::findFaceByPostScriptName(const QList<VyFTFontDBFace *> &p_faces,
                                                           const QString &p_name, Qt::CaseSensitivity p_cs,
                                                           bool p_loose) const
{
    auto find = [&](const QString &p_wanted) -> VyFTFontDBFace * {
        for (VyFTFontDBFace *face : p_faces) {
            const QString name = face->postScriptName();
            if (p_loose ? equalIgnoringSpaces(name, p_wanted, p_cs) : name.compare(p_wanted, p_cs) == 0)
                return face;
        }
        return nullptr;
    };
    if (VyFTFontDBFace *face = find(p_name))
        return face;
    // The face returned may thus carry another name than the one asked for. A caller that needs
    // the exact font compares postScriptName() afterwards, as vyArialOrHelveticaFace does.
    const QString standIn = standInPostScriptName(p_name, p_cs);
    return standIn.isEmpty() ? nullptr : find(standIn);
}

VyFTFontDBFace *VyFTFontDatabase::findFaceByPostScriptNameAndMd5(const QList<VyFTFontDBFace *> &p_faces,
                                                                 const QString &p_name, const QByteArray &p_md5,
                                                                 Qt::CaseSensitivity p_cs, bool p_loose) const
{
    for (VyFTFontDBFace *face : p_faces) {
        const QString name = face->postScriptName();
        const bool nameMatches = p_loose ? equalIgnoringSpaces(name, p_name, p_cs) : name.compare(p_name, p_cs) == 0;
        if (nameMatches && face->md5() == p_md5)
            return face;
    }
    return nullptr;
}

// Scanned faces are numbered 0, 1, 2 and so on by position, standard faces -1, -2 and down, so one
// number covers both lists: the standard face at position 4 gets -1 - 4 = -5. The numbers follow
// the scan order and so hold for this database object.
qint64 VyFTFontDatabase::stableFaceNumber(const VyFTFontDBFace *p_face) const
{
    if (!p_face)
        return NoFaceNumber;
    const int scanned = m_faces.indexOf(const_cast<VyFTFontDBFace *>(p_face));
    if (scanned >= 0)
        return scanned;
    const int standard = m_standardFaces.indexOf(const_cast<VyFTFontDBFace *>(p_face));
    return standard >= 0 ? -1 - standard : NoFaceNumber;
}

VyFTFontDBFace *VyFTFontDatabase::faceByStableNumber(qint64 p_number) const
{
    if (p_number >= 0 && p_number < m_faces.size())
        return m_faces.at(int(p_number));
    // Undoes the numbering of stableFaceNumber: -5 gives -1 - (-5) = 4. A number beyond the end of
    // either list gives null.
    if (p_number < 0 && p_number >= -qint64(m_standardFaces.size()))
        return m_standardFaces.at(int(-1 - p_number));
    return nullptr;
}

VyFTFontDBFace *VyFTFontDatabase::standardFace(int p_standardIndex) const
{
    for (VyFTFontDBFace *face : m_standardFaces) {
        if (static_cast<VyFTAdobeStdFontDBFace *>(face)->standardIndex() == p_standardIndex)
            return face;
    }
    return nullptr;
}

// In p_style bit 1 means bold and bit 2 italic, so 0 is regular and 3 bold italic. Standard faces
// are reached by index arithmetic, others by searching their family for the nearest weight. Null
// means that the family has no such style.
VyFTFontDBFace *VyFTFontDatabase::styleVariant(const VyFTFontDBFace *p_face, int p_style) const
{
    if (!p_face)
        return nullptr;
    if (const auto *standard = dynamic_cast<const VyFTAdobeStdFontDBFace *>(p_face)) {
        const int index = standard->standardIndex();
        if (p_style < 0 || p_style > 3 || index < 0 || index > 13)
            return nullptr;
        // Faces 12 and 13 are families of one, so they answer only for the regular style, with
        // themselves.
        if (index >= 12)
            return p_style == 0 ? standardFace(index) : nullptr;
        // Within a family of four: regular, bold, bold slanted, slanted.
        static const int offsets[4] = {0, 1, 3, 2};
        // The table swaps styles 2 and 3 to fit the order of the fonts: face 5 in style 3 gives 4
        // + 2 = 6, and in style 2 it gives 4 + 3 = 7.
        return standardFace(standardFamilyBaseIndex(index) + offsets[p_style]);
    }
    const auto it = m_familyMap.constFind(p_face->familyName());
    if (it == m_familyMap.cend())
        return nullptr;
    const bool wantItalic = (p_style & 2) != 0;
    const bool wantBold = (p_style & 1) != 0;
    const int target = wantBold ? 700 : 400;
    VyFTFontDBFace *best = nullptr;
    int bestDistance = 0;
    for (VyFTFontDBFace *face : it.value()) {
        if (face->isItalic() != wantItalic)
            continue;
        const int distance = std::abs(normalisedWeight(face) - target);
        if (!best || distance < bestDistance) {
            best = face;
            bestDistance = distance;
        }
    }
    if (!best)
        return nullptr;
    const int w = normalisedWeight(best);
    // The nearest face can still be the wrong one. If a family has just a face of 400, a request
    // for bold finds it 300 away from 700, and it is refused here. A weight of 550 is equally far
    // from both and counts as bold.
    const bool looksBold = std::abs(w - 700) <= std::abs(w - 400);
    return looksBold == wantBold ? best : nullptr;
}

QList<VyFTFontDBFace *> VyFTFontDatabase::handwrittenFaces() const
{
    const QString folder = VyApplication::applicationDirFilePath(QStringLiteral("font/handwritten"));
    if (!QDir(folder).exists())
        return {};
    QList<VyFTFontDBFace *> preferred, others;
    for (VyFTFontDBFace *face : m_faces) {
        const auto *fileFace = dynamic_cast<const VyFTFileFontDBFace *>(face);
        // The slash keeps out neighbours such as "font/handwritten2". The comparison is on the
        // path text, which fits because fixedFolderEntries builds the scanned folder from the same
        // program directory.
        if (!fileFace || !fileFace->filePath().startsWith(folder + QLatin1Char('/')))
            continue;
        const QString path = fileFace->filePath();
        // These files go to the front of the result; within each group the scan order stays.
        const bool first = path.endsWith(QLatin1String("Alperton Pro.ttf"))
                           || path.endsWith(QLatin1String("Handmade Script Pro.ttf"))
                           || path.endsWith(QLatin1String("Ballantines Serial-Regular.ttf"));
        (first ? preferred : others).append(face);
    }
    return preferred + others;
}

// Reads the ids that the fontId methods write. The first byte gives the kind: 1 for a file face
// with name and digest, 3 for a standard face with its index. The stream version has to equal
// FontIdStreamVersion.
VyFTFontDBFace *VyFTFontDatabase::faceFromFontId(const QByteArray &p_fontId) const
{
    if (p_fontId.isEmpty())
        return nullptr;
    QDataStream stream(p_fontId);
    stream.setVersion(19);
    // Reads a length-prefixed block; false when the id ends inside it.
    auto readBlock = [&stream](QByteArray &p_bytes) {
        qint32 length = 0;
        stream >> length;
        // An empty block is accepted and leaves p_bytes empty; the caller decides whether it can
        // do without it.
        if (length <= 0)
            return true;
        // Checked before the resize, so that a damaged length cannot ask for a huge buffer.
        if (length > stream.device()->bytesAvailable())
            return false;
        p_bytes.resize(length);
        return stream.readRawData(p_bytes.data(), length) == length;
    };
    qint8 kind = 0;
    stream >> kind;
    if (kind == 1) {
        QByteArray name, digest;
        if (!readBlock(name) || !readBlock(digest) || name.isEmpty())
            return nullptr;
        const QString psName = QString::fromUtf8(name);
        if (!digest.isEmpty()) {
            if (VyFTFontDBFace *face =
                        findFaceByPostScriptNameAndMd5(m_faces, psName, digest, Qt::CaseSensitive, false))
                return face;
        }
        return findFaceByPostScriptName(m_faces, psName, Qt::CaseSensitive, false);
    }
    if (kind == 3) {
        qint8 index = -1;
        stream >> index;
        // QDataStream sets the value to 0 when the byte is missing, and 0 is a valid index, so
        // only the status shows that the id was cut short.
        if (stream.status() != QDataStream::Ok)
            return nullptr;
        return standardFace(index);
    }
    // Kind 2, written by memory faces, and unknown kinds end here.
    return nullptr;
}
