#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <ft2build.h>
#include FT_FREETYPE_H

// An 8-bit encoding table read from a UCM mapping file: Unicode code points
// to character codes and back. Codes are assembled from the bytes of a line,
// first byte in bits 0 to 7.
struct VyFTCharEncoding
{
    // (code or code point, precision): 0 round trip, 1 fallback from Unicode,
    // 2 substitution, 3 fallback to Unicode.
    using Mapping = QPair<int, int>;

    bool valid = false;
    QHash<int, QList<Mapping>> unicodeToCodes;
    QHash<int, int> unicodeToCode;
    QHash<int, QList<Mapping>> codeToUnicodes;
    QHash<int, int> codeToUnicode;
    bool hasSubstitution = false;
    int substitutionCode = -1;

    // The process-wide tables by name ("MacOSRoman", "AdobeStandardEncoding",
    // "AdobeLatin1Encoding", "AdobeExpertEncoding", "AdobeCustomEncoding"),
    // read from the program's resources on first use.
    static const QHash<QString, VyFTCharEncoding> &registry();
    // A copy of a registry table; invalid for an empty or unknown name.
    static VyFTCharEncoding byName(const QString &p_name);
    // Parses a UCM file (resource or file path); invalid on any error.
    static VyFTCharEncoding fromUcmFile(const QString &p_path);

    bool fromUnicode(int p_codePoint, int &p_code, bool p_allowSubstitution) const;
    bool toUnicode(int p_code, int &p_codePoint, bool p_allowSubstitution) const;
};

// Display names of character maps, as the names of FreeType's constants.
QString charmapPlatformName(int p_platformId);
QString charmapEncodingIdName(int p_platformId, int p_encodingId);
QString ftEncodingName(int p_encoding);
