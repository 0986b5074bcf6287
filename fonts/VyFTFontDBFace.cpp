/*
 * Describes font faces without keeping them open: an object holds names, format, weight, slant and
 * digest, and openFace makes a FreeType face on demand. A scan calls openFace, lets fillFromFace
 * copy the properties out and keeps the face if isUsable agrees. Files, memory blocks and standard
 * fonts differ in where their bytes come from and in fontId, whose first byte (1, 2 or 3) tells
 * the kind to VyFTFontDatabase::faceFromFontId. A FreeType face that openFace has stored belongs
 * to the caller, even when a later step of openFace failed.
 */
#include "VyFTFontDatabase.h"

#include <vypdf_font.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QIODevice>

#include <cmath>
#include <cstdlib>

#include FT_FONT_FORMATS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TYPE1_TABLES_H

namespace {

// VyFTFontDatabase::faceFromFontId sets the same number when it reads an id, so the two have to
// change together.
const int FontIdStreamVersion = 19;

// FreeType's own error codes the openers answer with.
const int ErrInvalidArgument = 6;
const int ErrInvalidLibraryHandle = 33;
const int ErrInvalidFaceHandle = 35;

struct WeightWord
{
    const char *word;
    int weight;
};

// First prefix match wins, so longer words come before their prefixes.
const WeightWord WeightWords[] = {
        {"all", 400},          {"black", 900},        {"bold", 700},        {"book", 350},       {"demibold", 600},
        {"demi bold", 600},    {"demi", 600},         {"extrabold", 800},   {"extra bold", 800}, {"extralight", 200},
        {"extra light", 200},  {"extra", 800},        {"hairline", 100},    {"heavy", 900},      {"light", 300},
        {"medium", 500},       {"normal", 400},       {"plain", 400},       {"regular", 400},    {"roman", 400},
        {"semibold", 600},     {"semi bold", 600},    {"semi", 600},        {"standard", 400},   {"thin", 100},
        {"ultrablack", 1000},  {"ultra black", 1000}, {"ultrabold", 800},   {"ultra bold", 800}, {"ultraheavy", 1000},
        {"ultra heavy", 1000}, {"ultralight", 200},   {"ultra light", 200}, {"ultra", 800}};

// The words must equal the whole style name, so "R" counts as regular but "Rounded" does not.
bool isRegularStyleName(const QString &p_style)
{
    for (const char *word : {"Regular", "Normal", "R", "N"}) {
        if (p_style.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Hashes from the device's current position to its end and gives the raw 16 bytes, not hexadecimal
// text.
QByteArray md5Of(QIODevice *p_device)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(p_device);
    return hash.result();
}

// The outcome of FT_Open_Face or FT_New_Memory_Face: 0 with the face
// stored, or the error (a face FreeType returned anyway is closed).
int takeOpenedFace(FT_Error p_error, FT_Face p_opened, FT_Face *p_face)
{
    if (p_error) {
        if (p_opened)
            FT_Done_Face(p_opened);
        return p_error;
    }
    if (!p_opened)
        return ErrInvalidFaceHandle;
    *p_face = p_opened;
    return 0;
}

QString latin1(const char *p_text)
{
    return p_text ? QString::fromLatin1(p_text) : QString();
}

} // namespace

// FreeType reports names with blanks such as "Type 1", while fontFormatName writes "Type~1". Both
// spellings are in the table, so either leads to the same number. A name outside the table gives
// VyFTFormatUnknown.
int fontFormatFromName(const QString &p_name)
{
    static const struct
    {
        const char *name;
        int format;
    } names[] = {{"TrueType", VyFTFormatTrueType},
                 {"Type1", VyFTFormatType1},
                 {"Type 1", VyFTFormatType1},
                 {"Type~1", VyFTFormatType1},
                 {"CFF", VyFTFormatCFF},
                 {"CIDType1", VyFTFormatCIDType1},
                 {"CID~Type~1", VyFTFormatCIDType1},
                 {"CID Type 1", VyFTFormatCIDType1},
                 {"BDF", VyFTFormatBDF},
                 {"PCF", VyFTFormatPCF},
                 {"Type42", VyFTFormatType42},
                 {"Type 42", VyFTFormatType42},
                 {"Type~42", VyFTFormatType42},
                 {"PFR", VyFTFormatPFR},
                 {"WindowsFNT", VyFTFormatWindowsFNT},
                 {"Windows FNT", VyFTFormatWindowsFNT},
                 {"Windows~FNT", VyFTFormatWindowsFNT}};
    for (const auto &entry : names) {
        if (p_name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.format;
    }
    return VyFTFormatUnknown;
}

QString fontFormatName(int p_format)
{
    // Indexed by format number, so the order has to follow the VyFTFormat constants.
    static const char *const names[] = {"Unknown", "TrueType", "Type~1",  "CFF", "CID~Type~1",
                                        "BDF",     "PCF",      "Type~42", "PFR", "Windows~FNT"};
    return QLatin1String(p_format >= 0 && p_format <= 9 ? names[p_format] : names[0]);
}

QString standardFontName(int p_standardIndex)
{
    return QLatin1String(VyPDFFont_GetStandardFontName(p_standardIndex));
}

// Fonts 0 to 11 form three families of four, and 12 and 13 stand alone: 10 gives 8, the first face
// of its family. A number outside 0 to 13 also ends at 4, so a caller that must tell the
// difference checks the range itself, as standardFamilyName does.
int standardFamilyBaseIndex(int p_standardIndex)
{
    if (p_standardIndex >= 0 && p_standardIndex <= 3)
        return 0;
    if (p_standardIndex >= 8 && p_standardIndex <= 11)
        return 8;
    if (p_standardIndex == 12 || p_standardIndex == 13)
        return p_standardIndex;
    return 4;
}

// ---- VyFTFontDBFace --------------------------------------------------------

VyFTFontDBFace::VyFTFontDBFace(int p_faceIndex)
    : m_faceIndex(p_faceIndex), m_faceNumber(p_faceIndex & 0xFFFF), m_instanceIndex(p_faceIndex >> 16)
{ }

VyFTFontDBFace::~VyFTFontDBFace() = default;

QString VyFTFontDBFace::displayName() const
{
    if (m_familyName.isEmpty())
        return m_postScriptName;
    return m_familyName + QLatin1Char(' ') + m_styleName;
}

bool VyFTFontDBFace::isUsable() const
{
    // The format test is a range, so it relies on TrueType, Type1, CFF and CIDType1 having
    // neighbouring numbers. All three names are required because the database looks faces up by
    // them.
    return m_faceNumber == 0 && m_instanceIndex == 0 && m_faceIndex == 0 && m_format >= VyFTFormatTrueType
           && m_format <= VyFTFormatCIDType1 && m_hasUsableCharmap && !m_postScriptName.isEmpty()
           && !m_familyName.isEmpty() && !m_styleName.isEmpty();
}

QString VyFTFontDBFace::debugDescription() const
{
    return QStringLiteral("ps: %1  fam: %2  style: %3  t: %4  fid: %5  fidx: %6  vidx: %7  bold: %8  italic: %9  "
                          "weight: %10")
            .arg(m_postScriptName, m_familyName, m_styleName, fontFormatName(m_format))
            .arg(m_faceIndex)
            .arg(m_faceNumber)
            .arg(m_instanceIndex)
            .arg(m_bold ? 1 : 0)
            .arg(m_italic ? 1 : 0)
            .arg(m_weight);
}

QByteArray VyFTFontDBFace::pdfFontKey() const
{
    // The digest is appended as raw bytes, so the key is binary and may hold zero bytes. It keeps
    // two different fonts apart that share a PostScript name.
    return m_postScriptName.toUtf8() + '|' + m_md5;
}

// Copies the names, format, style and weight out of an open face. The face stays open and remains
// the caller's. m_md5 is not touched here, since it comes from the font's bytes.
void VyFTFontDBFace::fillFromFace(FT_Face p_face)
{
    m_format = fontFormatFromName(latin1(FT_Get_Font_Format(p_face)));
    m_postScriptName = latin1(FT_Get_Postscript_Name(p_face));
    m_familyName = latin1(p_face->family_name);
    m_styleName = latin1(p_face->style_name);
    // A font without a PostScript name gets one made from its family and style, with the blanks
    // taken out: "My Font" and "Bold Italic" become "MyFont-BoldItalic". With no family name
    // either, the name stays empty and isUsable rejects the face.
    if (m_postScriptName.isEmpty() && !m_familyName.isEmpty()) {
        m_postScriptName = m_familyName;
        if (!m_styleName.isEmpty())
            m_postScriptName += QLatin1Char('-') + m_styleName;
        m_postScriptName.remove(QLatin1Char(' '));
    }
    m_bold = (p_face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    m_italic = (p_face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    // computeWeight may fall back on m_styleName, so the style name has to be stored before this
    // call.
    m_weight = computeWeight(p_face);
    static const FT_Encoding usable[] = {
            FT_ENCODING_UNICODE,      FT_ENCODING_MS_SYMBOL,     FT_ENCODING_APPLE_ROMAN, FT_ENCODING_ADOBE_STANDARD,
            FT_ENCODING_ADOBE_CUSTOM, FT_ENCODING_ADOBE_LATIN_1, FT_ENCODING_ADOBE_EXPERT};
    m_hasUsableCharmap = false;
    // The first encoding that can be selected ends the search, and it stays selected in the
    // FreeType face.
    for (FT_Encoding encoding : usable) {
        if (FT_Select_Charmap(p_face, encoding) == 0 && p_face->charmap) {
            m_hasUsableCharmap = true;
            break;
        }
    }
}

// Asks the most exact source first: the weight class of an sfnt font or the weight word of another
// one, then the bold flag, then the style name. The answer -1 means that none of them told; the
// database's normalisedWeight later turns it into 700 or 400.
int VyFTFontDBFace::computeWeight(FT_Face p_face) const
{
    if (!p_face)
        return -1;
    if (FT_IS_SFNT(p_face)) {
        const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(p_face, FT_SFNT_OS2));
        // FreeType marks a missing OS/2 table with version 0xFFFF. A class outside 1 to 1000 is
        // ignored as well, and the bold flag and style name decide instead.
        if (os2 && os2->version != 0xFFFF && os2->usWeightClass >= 1 && os2->usWeightClass <= 1000)
            return os2->usWeightClass;
    } else {
        PS_FontInfoRec info;
        if (FT_Get_PS_Font_Info(p_face, &info) == 0 && info.weight) {
            // Hyphens become blanks so that one table entry covers both spellings: "Semi-Bold"
            // turns into "semi bold" and gives 600.
            const QString text = QString::fromLatin1(info.weight).replace(QLatin1Char('-'), QLatin1Char(' ')).toLower();
            for (const WeightWord &entry : WeightWords) {
                if (text.startsWith(QLatin1String(entry.word)))
                    return entry.weight;
            }
        }
    }
    if (p_face->style_flags & FT_STYLE_FLAG_BOLD)
        return 700;
    if (isRegularStyleName(m_styleName))
        return 400;
    return -1;
}

// The first entry joins family and style; the later ones put common weight words in place of the
// style. Family "Open Sans" with style "Bold Italic" at weight 700 gives Open_Sans_Bold_Italic,
// Open_Sans_Bold_Oblique and Open_Sans_Bold_Italic again, so repeats are possible.
QStringList VyFTFontDBFace::nameVariants() const
{
    auto underscored = [](QString p_text) { return p_text.replace(QLatin1Char(' '), QLatin1Char('_')); };
    QStringList result;
    QString first = m_familyName;
    if (!m_familyName.isEmpty() && !m_styleName.isEmpty())
        first += QLatin1Char('_') + m_styleName;
    result.append(underscored(first));

    // Weights 351 to 449 count as regular and add just the bare family name. This includes italic
    // faces, so they get no further slanted name.
    if (isRegularStyleName(m_styleName) || std::abs(m_weight - 400) < 50) {
        result.append(underscored(m_familyName));
        return result;
    }
    static const QList<QStringList> weightWords = {{QStringLiteral("Thin")},
                                                   {QStringLiteral("Extra-Light"), QStringLiteral("Ultra-Light")},
                                                   {QStringLiteral("Light")},
                                                   {QStringLiteral("Normal"), QStringLiteral("Regular")},
                                                   {QStringLiteral("Medium")},
                                                   {QStringLiteral("Semi-Bold"), QStringLiteral("Demi-Bold")},
                                                   {QStringLiteral("Bold")},
                                                   {QStringLiteral("Extra-Bold"), QStringLiteral("Ultra-Bold")},
                                                   {QStringLiteral("Black"), QStringLiteral("Heavy")},
                                                   {QStringLiteral("Extra-Black"), QStringLiteral("Ultra-Black")}};
    // Entry i stands for the weight (i + 1) * 100. The strict comparison keeps the lighter entry
    // on a tie: 650 is 50 away from both 600 and 700 and takes "Semi-Bold" and "Demi-Bold".
    int nearest = 0;
    for (int i = 1; i < weightWords.size(); ++i) {
        if (std::abs(m_weight - (i + 1) * 100) < std::abs(m_weight - (nearest + 1) * 100))
            nearest = i;
    }
    const QStringList &words = weightWords.at(nearest);
    if (m_italic) {
        for (const char *slant : {"Oblique", "Italic"}) {
            for (const QString &word : words)
                result.append(
                        underscored(m_familyName + QLatin1Char('_') + word + QLatin1Char('_') + QLatin1String(slant)));
        }
    } else {
        for (const QString &word : words)
            result.append(underscored(m_familyName + QLatin1Char('_') + word));
    }
    return result;
}

// ---- File faces ------------------------------------------------------------

VyFTFileFontDBFace::VyFTFileFontDBFace(int p_faceIndex, const QString &p_filePath)
    : VyFTFontDBFace(p_faceIndex), m_filePath(p_filePath)
{ }

QString VyFTFileFontDBFace::debugDescription() const
{
    return VyFTFontDBFace::debugDescription() + QStringLiteral("  path: ") + m_filePath;
}

// Answers 0, a FreeType error, or a negative code when just the digest failed: -1000 if the file
// cannot be read again, -1001 if the digest has the wrong size.
int VyFTFileFontDBFace::openFace(FT_Library p_library, FT_Face *p_face, QByteArray *p_md5) const
{
    if (!p_library)
        return ErrInvalidLibraryHandle;
    if (!p_face)
        return ErrInvalidArgument;
    // The file system's own encoding of the path, so that any name opens.
    const QByteArray path = QFile::encodeName(m_filePath);
    FT_Open_Args args = {};
    args.flags = FT_OPEN_PATHNAME;
    // FT_Open_Args wants a non-const pointer. The bytes belong to path, which has to live until
    // FT_Open_Face returns.
    args.pathname = const_cast<char *>(path.constData());
    FT_Face face = nullptr;
    // The index is passed whole: FreeType takes the face number from its low 16 bits and the named
    // instance from the bits above.
    const FT_Error error = FT_Open_Face(p_library, &args, m_faceIndex, &face);
    if (const int code = takeOpenedFace(error, face, p_face))
        return code;
    // *p_face is already set here, so after a digest error the caller still has an open face to
    // close, as scanFile does. The digest costs a second read of the whole file and is left out
    // when p_md5 is null.
    if (p_md5) {
        QFile file(m_filePath);
        if (!file.open(QIODevice::ReadOnly))
            return -1000;
        *p_md5 = md5Of(&file);
        if (p_md5->size() != 16)
            return -1001;
    }
    return 0;
}

// Writes the kind byte 1, then name and digest, each after its 32-bit length. "ArialMT" with a
// 16-byte digest makes 1 + 4 + 7 + 4 + 16 = 32 bytes.
QByteArray VyFTFileFontDBFace::fontId() const
{
    QByteArray id;
    QDataStream stream(&id, QIODevice::WriteOnly);
    stream.setVersion(FontIdStreamVersion);
    const QByteArray name = m_postScriptName.toUtf8();
    stream << qint8(1) << qint32(name.size());
    stream.writeRawData(name.constData(), name.size());
    stream << qint32(m_md5.size());
    stream.writeRawData(m_md5.constData(), m_md5.size());
    return id;
}

// ---- Memory faces ----------------------------------------------------------

VyFTMemoryFontDBFace::VyFTMemoryFontDBFace(int p_faceIndex, const unsigned char *p_data, qint64 p_size, bool p_ownsData)
    : VyFTFontDBFace(p_faceIndex), m_data(p_data), m_size(p_size), m_ownsData(p_ownsData)
{ }

VyFTMemoryFontDBFace::~VyFTMemoryFontDBFace()
{
    // An owned block has to come from new[]. A borrowed one, such as the data of a standard font,
    // is left alone.
    if (m_ownsData)
        delete[] m_data;
    m_data = nullptr;
    m_size = 0;
}

QString VyFTMemoryFontDBFace::debugDescription() const
{
    return VyFTFontDBFace::debugDescription()
           + QStringLiteral("  mptr: %1  msize: %2").arg(quintptr(m_data)).arg(m_size);
}

int VyFTMemoryFontDBFace::openFace(FT_Library p_library, FT_Face *p_face, QByteArray *p_md5) const
{
    if (!p_library)
        return ErrInvalidLibraryHandle;
    if (!p_face)
        return ErrInvalidArgument;
    // A face without data answers an error before FreeType is asked; a standard face starts in
    // this state until the scan gives it its bytes.
    if (!m_data || m_size <= 0)
        return 1;
    FT_Face face = nullptr;
    // FreeType does not copy the block, so m_data has to outlive the FreeType faces opened from
    // it.
    const FT_Error error = FT_New_Memory_Face(p_library, m_data, FT_Long(m_size), m_faceIndex, &face);
    if (const int code = takeOpenedFace(error, face, p_face))
        return code;
    if (p_md5) {
        *p_md5 = QCryptographicHash::hash(QByteArray::fromRawData(reinterpret_cast<const char *>(m_data), int(m_size)),
                                          QCryptographicHash::Md5);
        if (p_md5->size() != 16)
            return -1001;
    }
    return 0;
}

// The kind byte alone, the same for each plain memory face, so faceFromFontId cannot lead back
// from it to a face.
QByteArray VyFTMemoryFontDBFace::fontId() const
{
    return QByteArray(1, char(2));
}

// ---- Standard faces --------------------------------------------------------

VyFTAdobeStdFontDBFace::VyFTAdobeStdFontDBFace(int p_standardIndex)
    : VyFTMemoryFontDBFace(0, nullptr, 0, false), m_standardIndex(p_standardIndex)
{ }

QString VyFTAdobeStdFontDBFace::standardFamilyName(int p_standardIndex)
{
    switch (standardFamilyBaseIndex(p_standardIndex)) {
    case 0:
        return QStringLiteral("Adobe Standard Courier");
    case 4:
        // Base index 4 is also the answer for numbers outside 0 to 13, so the range is checked
        // again: 5 is Helvetica, 20 gives an empty name.
        return p_standardIndex >= 4 && p_standardIndex <= 7 ? QStringLiteral("Adobe Standard Helvetica") : QString();
    case 8:
        return QStringLiteral("Adobe Standard Times");
    case 12:
        return QStringLiteral("Adobe Standard Symbol");
    case 13:
        return QStringLiteral("Adobe Standard ZapfDingbats");
    }
    return QString();
}

QString VyFTAdobeStdFontDBFace::displayName() const
{
    return standardFamilyName() + QLatin1Char(' ') + m_styleName;
}

QString VyFTAdobeStdFontDBFace::debugDescription() const
{
    return VyFTMemoryFontDBFace::debugDescription()
           + QStringLiteral(" adobeStdFont: %1").arg(standardFontName(m_standardIndex));
}

// Two bytes, the kind 3 and the standard index: face 5 gives 3, 5. No digest is needed, since the
// index alone finds the face again.
QByteArray VyFTAdobeStdFontDBFace::fontId() const
{
    QByteArray id;
    id.append(char(3));
    id.append(char(qint8(m_standardIndex)));
    return id;
}

// Stays empty, where other faces give a name and a digest.
QByteArray VyFTAdobeStdFontDBFace::pdfFontKey() const
{
    return QByteArray();
}
