/*
 * Converts between Unicode code points and font character codes using UCM tables, and turns
 * FreeType charmap identifiers into readable names. A lookup by name goes to a shared registry,
 * which on first use parses each bundled table and keeps those that load. The parser collects
 * every mapping for a key, then reduces each list to one preferred entry, and the two conversion
 * methods read only those reduced hashes. The glyph iterator and the naming functions at the end
 * are independent of the tables.
 */
#include "VyFTCharEncoding.h"
#include "VyFTGlyphInfo.h"

#include <QDebug>
#include <QFile>
#include <QTextStream>

#include FT_TRUETYPE_IDS_H

// The tables live in this static library's resource file.
static void initFontResources()
{
    // A linker can drop the resource initialiser of a static library, so it is referenced
    // explicitly. The macro declares an external function and must be expanded outside any
    // namespace, which is why this wrapper is not in the anonymous one below.
    Q_INIT_RESOURCE(fonts);
}

// Holds raw pointers into the vector's storage and owns nothing. The vector must outlive the
// iterator and must not be resized or detached meanwhile. For an empty vector both pointers are
// equal, so hasNext() is false at once.
VyFTVectorGlyphIndexIterator::VyFTVectorGlyphIndexIterator(const QVector<VyFTGlyphInfo> &p_infos)
    : m_end(p_infos.constData() + p_infos.size()), m_current(p_infos.constData()), m_count(p_infos.size())
{ }

bool VyFTVectorGlyphIndexIterator::hasNext() const
{
    return m_current < m_end;
}

// Returns the current element and then advances. At the end it returns nullptr without moving, so
// further calls keep returning nullptr.
const VyFTGlyphInfo *VyFTVectorGlyphIndexIterator::next()
{
    return m_current < m_end ? m_current++ : nullptr;
}

// Total number of elements at construction, not the number still to visit; next() does not change
// it.
int VyFTVectorGlyphIndexIterator::count() const
{
    return m_count;
}

namespace {

// The chosen entry of one key: a round trip beats every fallback, a fallback
// beats a substitution, and among equals the first line wins.
int chooseMapping(const QList<VyFTCharEncoding::Mapping> &p_mappings)
{
    // The list must not be empty. The caller guarantees this, since a key exists only once a
    // mapping has been appended to it.
    VyFTCharEncoding::Mapping taken = p_mappings.first();
    for (int i = 1; i < p_mappings.size(); ++i) {
        const VyFTCharEncoding::Mapping &later = p_mappings.at(i);
        if (later.second == taken.second)
            continue;
        // In each pair, first is the target value and second the precision flag from the file.
        // With flags 2, 3, 1, 0 in that order, 3 replaces 2, 1 does not replace 3, and 0 then
        // replaces 3.
        if (later.second == 0 || ((later.second == 1 || later.second == 3) && taken.second == 2))
            taken = later;
    }
    return taken.first;
}

} // namespace

// Parses one table in a single pass: header, mappings, then anything after the end marker is
// ignored. One malformed mapping line rejects the whole table, so a caller never gets a partly
// filled one. The valid flag is set only after both reduced hashes are built.
VyFTCharEncoding VyFTCharEncoding::fromUcmFile(const QString &p_path)
{
    VyFTCharEncoding result;
    QFile file(p_path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return result;

    enum State { Header, Mappings, Done } state = Header;
    QTextStream stream(&file);
    QString line;
    while (stream.readLineInto(&line)) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (state == Done)
            continue;
        if (state == Header) {
            // Tested before the substitution check below, because that check skips the remaining
            // header lines and would otherwise skip this marker too.
            if (line == QLatin1String("CHARMAP")) {
                state = Mappings;
                continue;
            }
            // The first substitution entry wins; later ones are not even parsed.
            if (result.hasSubstitution)
                continue;
            const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.size() >= 2 && parts.at(0) == QLatin1String("<subchar>")) {
                bool ok = false;
                // Drops the leading "\x" and reads the rest as hex, so "\x1A" gives 0x1A. A value
                // of several bytes fails the conversion and rejects the table.
                const int code = parts.at(1).mid(2).toInt(&ok, 16);
                if (!ok)
                    return VyFTCharEncoding();
                result.substitutionCode = code;
                result.hasSubstitution = true;
            }
            continue;
        }
        if (line == QLatin1String("END CHARMAP")) {
            state = Done;
            continue;
        }
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Exactly three fields are required: code point, bytes and precision. A trailing comment
        // on a mapping line would add fields and reject the table.
        if (parts.size() != 3)
            return VyFTCharEncoding();
        bool ok = false;
        const QString &unicodePart = parts.at(0);
        // Strips "<U" in front and ">" behind: "<U0041>" has 7 characters, so 4 are taken from
        // index 2, giving 0x41. A sequence of several code points does not parse as one number and
        // is rejected.
        const int codePoint = unicodePart.mid(2, unicodePart.size() - 3).toInt(&ok, 16);
        if (!ok)
            return VyFTCharEncoding();
        const QStringList bytes = parts.at(1).split(QLatin1String("\\x"), Qt::SkipEmptyParts);
        // At most four bytes, as the code is packed into one int.
        if (bytes.isEmpty() || bytes.size() > 4)
            return VyFTCharEncoding();
        int code = 0;
        for (int i = 0; i < bytes.size(); ++i) {
            const int byte = bytes.at(i).toInt(&ok, 16);
            if (!ok || byte < 0 || byte > 0xFF)
                return VyFTCharEncoding();
            // The first byte in the file lands in the lowest eight bits, so "\x81\x40" is stored
            // as 0x4081. Codes passed to toUnicode() must use the same packing.
            code |= byte << (8 * i);
        }
        // Skips the leading "|", so "|0" gives 0.
        const int precision = parts.at(2).mid(1).toInt(&ok, 10);
        if (!ok)
            return VyFTCharEncoding();
        // Both directions are recorded from the same line, and duplicates are kept in file order,
        // which chooseMapping() relies on to break ties.
        result.unicodeToCodes[codePoint].append(Mapping(code, precision));
        result.codeToUnicodes[code].append(Mapping(codePoint, precision));
    }
    // Without the end marker the file counts as truncated and is rejected.
    if (state != Done)
        return VyFTCharEncoding();

    for (auto it = result.unicodeToCodes.cbegin(); it != result.unicodeToCodes.cend(); ++it)
        result.unicodeToCode.insert(it.key(), chooseMapping(it.value()));
    for (auto it = result.codeToUnicodes.cbegin(); it != result.codeToUnicodes.cend(); ++it)
        result.codeToUnicode.insert(it.key(), chooseMapping(it.value()));
    result.valid = true;
    return result;
}

// Built once, on the first call, and shared afterwards; initialisation of a local static is
// thread-safe in C++11. A table that fails to load is logged and left out, so the others stay
// usable.
const QHash<QString, VyFTCharEncoding> &VyFTCharEncoding::registry()
{
    static const QHash<QString, VyFTCharEncoding> tables = [] {
        const struct
        {
            const char *name;
            const char *path;
        } rows[] = {
                {"MacOSRoman", ":/text/encoding/ucms/macos-0_2-10.2.ucm"},
                {"AdobeStandardEncoding", ":/text/encoding/ucms/ibm-1276_P100-1995.ucm"},
                {"AdobeLatin1Encoding", ":/text/encoding/ucms/adobelatin1encoding.ucm"},
                {"AdobeExpertEncoding", ":/text/encoding/ucms/adobeexpertencoding.ucm"},
                {"AdobeCustomEncoding", ":/text/encoding/ucms/adobecustomencoding.ucm"},
        };
        // Must run before the loop, since the ":/" paths resolve only once the resources are
        // registered.
        initFontResources();
        QHash<QString, VyFTCharEncoding> result;
        for (const auto &row : rows) {
            const VyFTCharEncoding encoding = fromUcmFile(QLatin1String(row.path));
            if (encoding.valid)
                result.insert(QLatin1String(row.name), encoding);
            else
                qDebug() << "Failed to add unicode mapping" << row.name << row.path;
        }
        return result;
    }();
    return tables;
}

// Names match exactly, including case. An empty or unknown name yields a default-constructed
// encoding instead of an error.
VyFTCharEncoding VyFTCharEncoding::byName(const QString &p_name)
{
    if (p_name.isEmpty())
        return VyFTCharEncoding();
    return registry().value(p_name);
}

// Any unmapped code point becomes the substitution code if the caller allows it and the table
// defines one. Check the return value, not the output: p_code is set to 0 on a failed lookup, but
// stays untouched when the encoding is not valid.
bool VyFTCharEncoding::fromUnicode(int p_codePoint, int &p_code, bool p_allowSubstitution) const
{
    if (!valid)
        return false;
    const auto it = unicodeToCode.constFind(p_codePoint);
    if (it != unicodeToCode.cend()) {
        p_code = it.value();
        return true;
    }
    if (p_allowSubstitution && hasSubstitution) {
        p_code = substitutionCode;
        return true;
    }
    p_code = 0;
    return false;
}

bool VyFTCharEncoding::toUnicode(int p_code, int &p_codePoint, bool p_allowSubstitution) const
{
    if (!valid)
        return false;
    const auto it = codeToUnicode.constFind(p_code);
    if (it != codeToUnicode.cend()) {
        p_codePoint = it.value();
        return true;
    }
    // Unlike fromUnicode(), only the substitution code itself is replaced here, by U+FFFD, the
    // Unicode replacement character. Other unmapped codes still fail. A real mapping for that code
    // was already returned above and takes precedence.
    if (p_allowSubstitution && hasSubstitution && p_code == substitutionCode) {
        p_codePoint = 0xFFFD;
        return true;
    }
    p_codePoint = 0;
    return false;
}

QString charmapPlatformName(int p_platformId)
{
    switch (p_platformId) {
    case TT_PLATFORM_APPLE_UNICODE:
        return QStringLiteral("TT_PLATFORM_APPLE_UNICODE");
    case TT_PLATFORM_MACINTOSH:
        return QStringLiteral("TT_PLATFORM_MACINTOSH");
    case TT_PLATFORM_ISO:
        return QStringLiteral("TT_PLATFORM_ISO ");
    case TT_PLATFORM_MICROSOFT:
        return QStringLiteral("TT_PLATFORM_MICROSOFT ");
    case TT_PLATFORM_CUSTOM:
        return QStringLiteral("TT_PLATFORM_CUSTOM");
    case TT_PLATFORM_ADOBE:
        return QStringLiteral("TT_PLATFORM_ADOBE  ");
    default:
        return QStringLiteral("Unknown (%1)").arg(p_platformId);
    }
}

// An encoding ID has meaning only within its platform, so each platform has its own table. The ID
// is the array index, so entries must stay in the numeric order of the FreeType constants.
QString charmapEncodingIdName(int p_platformId, int p_encodingId)
{
    static const char *const apple[] = {"TT_APPLE_ID_DEFAULT",     "TT_APPLE_ID_UNICODE_1_1",
                                        "TT_APPLE_ID_ISO_10646",   "TT_APPLE_ID_UNICODE_2_0",
                                        "TT_APPLE_ID_UNICODE_32",  "TT_APPLE_ID_VARIANT_SELECTOR",
                                        "TT_APPLE_ID_FULL_UNICODE"};
    static const char *const mac[] = {"TT_MAC_ID_ROMAN",      "TT_MAC_ID_JAPANESE",  "TT_MAC_ID_TRADITIONAL_CHINESE",
                                      "TT_MAC_ID_KOREAN",     "TT_MAC_ID_ARABIC",    "TT_MAC_ID_HEBREW",
                                      "TT_MAC_ID_GREEK",      "TT_MAC_ID_RUSSIAN",   "TT_MAC_ID_RSYMBOL",
                                      "TT_MAC_ID_DEVANAGARI", "TT_MAC_ID_GURMUKHI",  "TT_MAC_ID_GUJARATI",
                                      "TT_MAC_ID_ORIYA",      "TT_MAC_ID_BENGALI",   "TT_MAC_ID_TAMIL",
                                      "TT_MAC_ID_TELUGU",     "TT_MAC_ID_KANNADA",   "TT_MAC_ID_MALAYALAM",
                                      "TT_MAC_ID_SINHALESE",  "TT_MAC_ID_BURMESE",   "TT_MAC_ID_KHMER",
                                      "TT_MAC_ID_THAI",       "TT_MAC_ID_LAOTIAN",   "TT_MAC_ID_GEORGIAN",
                                      "TT_MAC_ID_ARMENIAN",   "TT_MAC_ID_MALDIVIAN", "TT_MAC_ID_TIBETAN",
                                      "TT_MAC_ID_MONGOLIAN",  "TT_MAC_ID_GEEZ",      "TT_MAC_ID_SLAVIC",
                                      "TT_MAC_ID_VIETNAMESE", "TT_MAC_ID_SINDHI",    "TT_MAC_ID_UNINTERP"};
    static const char *const iso[] = {"TT_ISO_ID_7BIT_ASCII", "TT_ISO_ID_10646", "TT_ISO_ID_8859_1"};
    static const char *const ms[] = {"TT_MS_ID_SYMBOL_CS", "TT_MS_ID_UNICODE_CS", "TT_MS_ID_SJIS", "TT_MS_ID_PRC",
                                     "TT_MS_ID_BIG_5",     "TT_MS_ID_WANSUNG",    "TT_MS_ID_JOHAB"};
    static const char *const adobe[] = {"TT_ADOBE_ID_STANDARD", "TT_ADOBE_ID_EXPERT", "TT_ADOBE_ID_CUSTOM",
                                        "TT_ADOBE_ID_LATIN_1"};
    // The count is passed by hand and must match the array length. p_unknown brings the opening
    // parenthesis and the format adds the closing one, so Microsoft ID 8 gives "Unknown MS (8)".
    auto pick = [p_encodingId](const char *const *p_names, int p_count, const char *p_unknown) {
        if (p_encodingId >= 0 && p_encodingId < p_count)
            return QString::fromLatin1(p_names[p_encodingId]);
        return QStringLiteral("%1%2)").arg(QLatin1String(p_unknown)).arg(p_encodingId);
    };
    switch (p_platformId) {
    case TT_PLATFORM_APPLE_UNICODE:
        return pick(apple, 7, "Unknown Apple (");
    case TT_PLATFORM_MACINTOSH:
        return pick(mac, 33, "Unknown Mac (");
    case TT_PLATFORM_ISO:
        return pick(iso, 3, "Unknown ISO (");
    case TT_PLATFORM_MICROSOFT:
        // Handled apart because its value does not follow directly after the seven consecutive IDs
        // in the table.
        if (p_encodingId == TT_MS_ID_UCS_4)
            return QStringLiteral("TT_MS_ID_UCS_4");
        return pick(ms, 7, "Unknown MS (");
    case TT_PLATFORM_ADOBE:
        return pick(adobe, 4, "Unknown Adobe (");
    case TT_PLATFORM_CUSTOM:
        // With a count of 0 the range test always fails, so the null table is never read.
        return pick(nullptr, 0, "Unknown Custom (");
    default:
        return pick(nullptr, 0, "Unknown Unknown (");
    }
}

// FreeType encodings are four-character tags packed into an integer, so an unknown one is printed
// as a decimal number. Some FreeType names are aliases with equal values; adding such an alias as
// another case would not compile.
QString ftEncodingName(int p_encoding)
{
    switch (p_encoding) {
    case FT_ENCODING_NONE:
        return QStringLiteral("FT_ENCODING_NONE");
    case FT_ENCODING_UNICODE:
        return QStringLiteral("FT_ENCODING_UNICODE");
    case FT_ENCODING_MS_SYMBOL:
        return QStringLiteral("FT_ENCODING_MS_SYMBOL");
    case FT_ENCODING_ADOBE_LATIN_1:
        return QStringLiteral("FT_ENCODING_ADOBE_LATIN_1");
    case FT_ENCODING_ADOBE_STANDARD:
        return QStringLiteral("FT_ENCODING_ADOBE_STANDARD");
    case FT_ENCODING_ADOBE_EXPERT:
        return QStringLiteral("FT_ENCODING_ADOBE_EXPERT");
    case FT_ENCODING_ADOBE_CUSTOM:
        return QStringLiteral("FT_ENCODING_ADOBE_CUSTOM");
    case FT_ENCODING_APPLE_ROMAN:
        return QStringLiteral("FT_ENCODING_APPLE_ROMAN");
    case FT_ENCODING_OLD_LATIN_2:
        return QStringLiteral("FT_ENCODING_OLD_LATIN_2");
    case FT_ENCODING_SJIS:
        return QStringLiteral("FT_ENCODING_SJIS");
    case FT_ENCODING_PRC:
        return QStringLiteral("FT_ENCODING_PRC");
    case FT_ENCODING_BIG5:
        return QStringLiteral("FT_ENCODING_BIG5");
    case FT_ENCODING_WANSUNG:
        return QStringLiteral("FT_ENCODING_WANSUNG");
    case FT_ENCODING_JOHAB:
        return QStringLiteral("FT_ENCODING_JOHAB");
    default:
        return QStringLiteral("Unknown (%1)").arg(p_encoding);
    }
}
