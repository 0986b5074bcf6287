/*
 * Turns the OCR choices into one line of text and back, and holds the table of language codes with
 * their names. A parameter object starts from defaults; fromString() overwrites the fields it can
 * read and toString() writes them in the same order, so the two must change together. The flag
 * bits are shared by both and are part of the stored text. The language table is a single object,
 * filled on first use and then handed out by reference.
 */
#include "VyOCRParameters.h"

#include <VyFTDefaultFaces.h>
#include <VyFTFontDatabase.h>
#include <VyFTLibrary.h>

#include <QStringList>

namespace {

// Bits of the fifth field, one per option. Texts already stored hold these values, so a new option
// needs the next free bit, 32, and an old bit must not get another meaning.
enum Flag : uint {
    CombineAll = 1,
    AllowCharSpacing = 2,
    AllowLineDistance = 4,
    KeepImages = 8,
    AvgFontSizePerParagraph = 16,
};

} // namespace

// Without a library object the font id stays empty. fromString() and the widget's parameters()
// begin with such an object, so the face lookup runs on each of those calls too.
VyOCRParameters::VyOCRParameters()
{
    VyFTLibrary *library = VyFTLibrary::instance();
    VyFTFontDatabase *database = library ? library->database() : nullptr;
    if (const VyFTFontDBFace *face = vyArialOrHelveticaFace(database))
        fontId = face->fontId();
}

// Reads by position and tests the number of pieces before each field, so a shorter text leaves the
// later fields at their defaults. "1|6|deu,eng" sets the engine mode 1, the layout mode 6 and two
// languages, and keeps the default font id and flags. Pieces after the fifth are ignored.
VyOCRParameters VyOCRParameters::fromString(const QString &p_text)
{
    VyOCRParameters p;
    // Empty fields keep their places, so that an empty language set or font
    // id reads back as written.
    const QStringList pieces = p_text.split(QLatin1Char('|'));
    // toInt() and toUInt() set this anew on each call, so a field that fails does not affect the
    // next one.
    bool ok = false;
    if (pieces.size() >= 1) {
        const int oem = pieces.at(0).toInt(&ok, 10);
        if (ok)
            p.oem = oem;
    }
    if (pieces.size() >= 2) {
        const int psm = pieces.at(1).toInt(&ok, 10);
        if (ok)
            p.psm = psm;
    }
    if (pieces.size() >= 3) {
        // The default set holds "eng", which would otherwise be added to whatever was stored. A
        // piece such as ",deu,,deu" gives just {"deu"}, as empty codes are skipped and the set
        // drops duplicates.
        p.languages.clear();
        for (const QString &code : pieces.at(2).split(QLatin1Char(','), Qt::SkipEmptyParts))
            p.languages.insert(code);
    }
    // An empty piece decodes to an empty id and so replaces the default face, while a text without
    // this piece keeps it.
    if (pieces.size() >= 4)
        p.fontId = QByteArray::fromBase64(pieces.at(3).toLatin1());
    if (pieces.size() >= 5) {
        // An unreadable number leaves the five options at their defaults. 20 is 16 + 4, so it
        // turns on allowLineDistance and avgFontSizePerParagraph and turns the other three off;
        // bits without a name are ignored.
        const uint flags = pieces.at(4).toUInt(&ok, 10);
        if (ok) {
            p.combineAll = flags & CombineAll;
            p.allowCharSpacing = flags & AllowCharSpacing;
            p.allowLineDistance = flags & AllowLineDistance;
            p.keepImages = flags & KeepImages;
            p.avgFontSizePerParagraph = flags & AvgFontSizePerParagraph;
        }
    }
    return p;
}

// The defaults give flags 4, so the text is "1|3|eng|", the font id in Base64, then "|4". Codes
// are written as they are, so they must not contain a comma or a bar.
QString VyOCRParameters::toString() const
{
    uint flags = 0;
    if (combineAll)
        flags |= CombineAll;
    if (allowCharSpacing)
        flags |= AllowCharSpacing;
    if (allowLineDistance)
        flags |= AllowLineDistance;
    if (keepImages)
        flags |= KeepImages;
    if (avgFontSizePerParagraph)
        flags |= AvgFontSizePerParagraph;
    // A QSet has no fixed order, so equal parameters can give different texts. Compare the objects
    // with operator== rather than their strings.
    const QStringList codes(languages.cbegin(), languages.cend());
    // Each arg() fills the lowest markers still left, so the calls must follow the order of the
    // fields. Base64 keeps the raw bytes of the id clear of the separator.
    return QStringLiteral("%1|%2|%3|%4|%5")
            .arg(oem)
            .arg(psm)
            .arg(codes.join(QLatin1Char(',')), QString::fromLatin1(fontId.toBase64()))
            .arg(flags);
}

// Languages compare as sets, without regard to order. A field added to the class has to be added
// here as well, or a change to it alone goes unnoticed.
bool VyOCRParameters::operator==(const VyOCRParameters &p_other) const
{
    return oem == p_other.oem && psm == p_other.psm && languages == p_other.languages && fontId == p_other.fontId
           && combineAll == p_other.combineAll && allowCharSpacing == p_other.allowCharSpacing
           && allowLineDistance == p_other.allowLineDistance && keepImages == p_other.keepImages
           && avgFontSizePerParagraph == p_other.avgFontSizePerParagraph;
}

// Created on the first call and kept until the program ends; the pointer must not be deleted.
VyTesseractLanguages *VyTesseractLanguages::instance()
{
    static VyTesseractLanguages languages;
    return &languages;
}

// Compares the codes exactly, so "ENG" is not found. The first call may fill the table through
// knownLanguages().
bool VyTesseractLanguages::isKnown(const QString &p_code)
{
    for (const auto &language : knownLanguages()) {
        if (language.first == p_code)
            return true;
    }
    return false;
}

// Fills m_languages once and returns the same list afterwards. The names are translated at that
// moment, so a translator installed later does not change them.
const QList<QPair<QString, QString>> &VyTesseractLanguages::knownLanguages()
{
    if (!m_languages.isEmpty())
        return m_languages;
    // QT_TR_NOOP just marks the names for translation; the lookup is done by tr() in the loop
    // below. "equ" and "osd" name detection modules rather than languages, yet isKnown() accepts
    // them like the others.
    static const char *const Table[][2] = {
            {"afr", QT_TR_NOOP("Afrikaans")},
            {"amh", QT_TR_NOOP("Amharic")},
            {"ara", QT_TR_NOOP("Arabic")},
            {"asm", QT_TR_NOOP("Assamese")},
            {"aze", QT_TR_NOOP("Azerbaijani")},
            {"aze_cyrl", QT_TR_NOOP("Azerbaijani - Cyrilic")},
            {"bel", QT_TR_NOOP("Belarusian")},
            {"ben", QT_TR_NOOP("Bengali")},
            {"bod", QT_TR_NOOP("Tibetan")},
            {"bos", QT_TR_NOOP("Bosnian")},
            {"bre", QT_TR_NOOP("Breton")},
            {"bul", QT_TR_NOOP("Bulgarian")},
            {"cat", QT_TR_NOOP("Catalan; Valencian")},
            {"ceb", QT_TR_NOOP("Cebuano")},
            {"ces", QT_TR_NOOP("Czech")},
            {"chi_sim", QT_TR_NOOP("Chinese simplified")},
            {"chi_tra", QT_TR_NOOP("Chinese traditional")},
            {"chr", QT_TR_NOOP("Cherokee")},
            {"cos", QT_TR_NOOP("Corsican")},
            {"cym", QT_TR_NOOP("Welsh")},
            {"dan", QT_TR_NOOP("Danish")},
            {"deu", QT_TR_NOOP("German")},
            {"div", QT_TR_NOOP("Dhivehi")},
            {"dzo", QT_TR_NOOP("Dzongkha")},
            {"ell", QT_TR_NOOP("Greek, Modern, 1453-")},
            {"eng", QT_TR_NOOP("English")},
            {"enm", QT_TR_NOOP("English, Middle, 1100-1500")},
            {"epo", QT_TR_NOOP("Esperanto")},
            {"equ", QT_TR_NOOP("Math / equation detection module")},
            {"est", QT_TR_NOOP("Estonian")},
            {"eus", QT_TR_NOOP("Basque")},
            {"fas", QT_TR_NOOP("Persian")},
            {"fao", QT_TR_NOOP("Faroese")},
            {"fil", QT_TR_NOOP("Filipino")},
            {"fin", QT_TR_NOOP("Finnish")},
            {"fra", QT_TR_NOOP("French")},
            {"frk", QT_TR_NOOP("Frankish")},
            {"frm", QT_TR_NOOP("French, Middle, ca.1400-1600")},
            {"fry", QT_TR_NOOP("West Frisian")},
            {"gla", QT_TR_NOOP("Scottish Gaelic")},
            {"gle", QT_TR_NOOP("Irish")},
            {"glg", QT_TR_NOOP("Galician")},
            {"grc", QT_TR_NOOP("Greek, Ancient, to 1453")},
            {"guj", QT_TR_NOOP("Gujarati")},
            {"hat", QT_TR_NOOP("Haitian; Haitian Creole")},
            {"heb", QT_TR_NOOP("Hebrew")},
            {"hin", QT_TR_NOOP("Hindi")},
            {"hrv", QT_TR_NOOP("Croatian")},
            {"hun", QT_TR_NOOP("Hungarian")},
            {"hye", QT_TR_NOOP("Armenian")},
            {"iku", QT_TR_NOOP("Inuktitut")},
            {"ind", QT_TR_NOOP("Indonesian")},
            {"isl", QT_TR_NOOP("Icelandic")},
            {"ita", QT_TR_NOOP("Italian")},
            {"ita_old", QT_TR_NOOP("Italian - Old")},
            {"jav", QT_TR_NOOP("Javanese")},
            {"jpn", QT_TR_NOOP("Japanese")},
            {"kan", QT_TR_NOOP("Kannada")},
            {"kat", QT_TR_NOOP("Georgian")},
            {"kat_old", QT_TR_NOOP("Georgian - Old")},
            {"kaz", QT_TR_NOOP("Kazakh")},
            {"khm", QT_TR_NOOP("Central Khmer")},
            {"kir", QT_TR_NOOP("Kirghiz; Kyrgyz")},
            {"kmr", QT_TR_NOOP("Kurdish Kurmanji")},
            {"kor", QT_TR_NOOP("Korean")},
            {"kor_vert", QT_TR_NOOP("Korean vertical")},
            {"lao", QT_TR_NOOP("Lao")},
            {"lat", QT_TR_NOOP("Latin")},
            {"lav", QT_TR_NOOP("Latvian")},
            {"lit", QT_TR_NOOP("Lithuanian")},
            {"ltz", QT_TR_NOOP("Luxembourgish")},
            {"mal", QT_TR_NOOP("Malayalam")},
            {"mar", QT_TR_NOOP("Marathi")},
            {"mkd", QT_TR_NOOP("Macedonian")},
            {"mlt", QT_TR_NOOP("Maltese")},
            {"mon", QT_TR_NOOP("Mongolian")},
            {"mri", QT_TR_NOOP("Maori")},
            {"msa", QT_TR_NOOP("Malay")},
            {"mya", QT_TR_NOOP("Burmese")},
            {"nep", QT_TR_NOOP("Nepali")},
            {"nld", QT_TR_NOOP("Dutch; Flemish")},
            {"nor", QT_TR_NOOP("Norwegian")},
            {"oci", QT_TR_NOOP("Occitan post 1500")},
            {"ori", QT_TR_NOOP("Oriya")},
            {"osd", QT_TR_NOOP("Orientation and script detection module")},
            {"pan", QT_TR_NOOP("Panjabi; Punjabi")},
            {"pol", QT_TR_NOOP("Polish")},
            {"por", QT_TR_NOOP("Portuguese")},
            {"pus", QT_TR_NOOP("Pushto; Pashto")},
            {"que", QT_TR_NOOP("Quechua")},
            {"ron", QT_TR_NOOP("Romanian; Moldavian; Moldovan")},
            {"rus", QT_TR_NOOP("Russian")},
            {"san", QT_TR_NOOP("Sanskrit")},
            {"sin", QT_TR_NOOP("Sinhala; Sinhalese")},
            {"slk", QT_TR_NOOP("Slovak")},
            {"slv", QT_TR_NOOP("Slovenian")},
            {"snd", QT_TR_NOOP("Sindhi")},
            {"spa", QT_TR_NOOP("Spanish; Castilian")},
            {"spa_old", QT_TR_NOOP("Spanish; Castilian - Old")},
            {"sqi", QT_TR_NOOP("Albanian")},
            {"srp", QT_TR_NOOP("Serbian")},
            {"srp_latn", QT_TR_NOOP("Serbian - Latin")},
            {"sun", QT_TR_NOOP("Sundanese")},
            {"swa", QT_TR_NOOP("Swahili")},
            {"swe", QT_TR_NOOP("Swedish")},
            {"syr", QT_TR_NOOP("Syriac")},
            {"tam", QT_TR_NOOP("Tamil")},
            {"tat", QT_TR_NOOP("Tatar")},
            {"tel", QT_TR_NOOP("Telugu")},
            {"tgk", QT_TR_NOOP("Tajik")},
            {"tha", QT_TR_NOOP("Thai")},
            {"tir", QT_TR_NOOP("Tigrinya")},
            {"ton", QT_TR_NOOP("Tonga")},
            {"tur", QT_TR_NOOP("Turkish")},
            {"uig", QT_TR_NOOP("Uighur; Uyghur")},
            {"ukr", QT_TR_NOOP("Ukrainian")},
            {"urd", QT_TR_NOOP("Urdu")},
            {"uzb", QT_TR_NOOP("Uzbek")},
            {"uzb_cyrl", QT_TR_NOOP("Uzbek - Cyrilic")},
            {"vie", QT_TR_NOOP("Vietnamese")},
            {"yid", QT_TR_NOOP("Yiddish")},
            {"yor", QT_TR_NOOP("Yoruba")},
    };
    for (const auto &row : Table)
        m_languages.append({QString::fromLatin1(row[0]), tr(row[1])});
    return m_languages;
}
