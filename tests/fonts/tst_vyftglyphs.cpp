// Text to glyphs: character maps and encoding tables, metrics, glyph runs
// with kerning, spacing and decorations, and painting.
#include "FontTestUtil.h"

#include "VyFTCharEncoding.h"
#include "VyFTFontMetrics.h"
#include "VyFTGlyphBitmapCache.h"
#include "VyFTGlyphRun.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <vector>

#include FT_MODULE_H
#include FT_TRUETYPE_IDS_H

using namespace VyFontTest;

// characterMaps_data puts QVector<uint> into a test-data column, and QTest columns accept just the
// types known to Qt's meta-type system. The macro specialises a Qt template, so it has to stay at
// global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(QVector<uint>)

namespace {

// Maps into an empty vector, so no earlier spacing is carried in, and passes no source pointer.
// mappingKeepsSpacingAndSource covers what happens to records that are already there.
QVector<VyFTGlyphInfo> mapped(VyFTFaceHandle *p_handle, const QString &p_text)
{
    QVector<VyFTGlyphInfo> glyphs;
    p_handle->mapStringToGlyphs(p_text, glyphs, nullptr);
    return glyphs;
}

// A run over the text, kept with the glyph records it reads.
struct Run
{
    QVector<VyFTGlyphInfo> infos;
    std::unique_ptr<VyFTGlyphRun> run;

    // p_spacing is in ems and goes into the records before the run is built from them. The
    // iterator is a local, so the run must be finished with it by the time the constructor
    // returns.
    Run(VyFTFaceHandle *p_handle, const QString &p_text, double p_size, double p_spacing = 0.0, bool p_reversed = false)
    {
        infos = mapped(p_handle, p_text);
        for (VyFTGlyphInfo &info : infos)
            info.spacing = p_spacing;
        VyFTVectorGlyphIndexIterator it(infos);
        run = std::make_unique<VyFTGlyphRun>(&it, p_handle, p_size, false, p_reversed);
    }
    // The index counts glyph records, not UTF-16 units. A later change to the run, such as
    // setGlyphAdvance, is seen by calling this again.
    const VyFTPositionedGlyph &at(int p_index) const { return run->glyphs().at(p_index); }
};

// Returning destroys the QFile, which flushes and closes it, so the reader opens a complete file.
// WriteOnly replaces an earlier file of the same name. The path stays usable as long as the
// caller's QTemporaryDir lives.
QString writeUcm(const QTemporaryDir &p_dir, const QString &p_name, const QString &p_lines)
{
    const QString path = p_dir.filePath(p_name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(p_lines.toLatin1());
    return path;
}

} // namespace

// Qt Test runs the private slots one by one in the order declared, with initTestCase first and
// cleanupTestCase last. A slot whose name ends in _data is not a test itself: it fills the table
// of rows that its partner is then run for and reads with QFETCH. The tests share the faces, the
// glyph bitmap cache and the colour table of one library instance, so a test that counts cache
// entries has to clear the cache first.
class TestGlyphs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test calls this even when initTestCase fails, so stop() also has to cope with a start
    // that did not get through.
    void cleanupTestCase() { stop(); }

    void characterMaps_data();
    void characterMaps();
    void glyphKinds();
    void mappingKeepsSpacingAndSource();
    void ucmReader_data();
    void ucmReader();
    void ucmChoice();
    void encodingTables();
    void charmapNames();

    void sizes();
    void advances();
    void metricsWithoutFace();
    void letterHeightsAndCaret();

    void kerning();
    void spacing_data();
    void spacing();
    void tabsAndBlanks();
    void missingGlyphs();
    void decorations();
    void placing();
    void paintingMatchesFreeType();
    void cacheKeepsGlyphs();
    void paintingKeepsRenderedGlyphs();
    void colourTable();
};

// A failure here makes Qt Test skip the test functions. A missing base font therefore shows up
// once, and not as a failure in test after test.
void TestGlyphs::initTestCase()
{
    start();
    QVERIFY(handleByPostScriptName("LiberationSans"));
}

// Columns: the face, the code points asked for, the codes expected to be looked up in the face's
// own character map, and whether glyphs are found. A face name is a PostScript name, or "std:"
// with the number of a standard face.
void TestGlyphs::characterMaps_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<QVector<uint>>("codes");
    QTest::addColumn<QVector<int>>("charCodes");
    QTest::addColumn<bool>("found");
    // The symbol map holds its characters 0xF000 higher: A is 0x41, so it is looked up as 0x41 +
    // 0xF000 = 0xF041. A code already in that range stays as it is.
    QTest::newRow("symbol map: A and U+F041")
            << "FixtureSymbol" << QVector<uint>({0x41, 0xF041}) << QVector<int>({0xF041, 0xF041}) << true;
    // Here the looked-up code is the Mac Roman byte: U+00E9 becomes 0x8E and the bullet, U+2022,
    // becomes 0xA5.
    QTest::newRow("Apple Roman only: é") << "FixtureAppleRoman" << QVector<uint>({0xE9, 0x2022})
                                         << QVector<int>({0x8E, 0xA5}) << true;
    // A code point that the table cannot express gives character code 0 and no glyph, but it still
    // gets its record.
    QTest::newRow("Apple Roman only: not in the table")
            << "FixtureAppleRoman" << QVector<uint>({0x4E00}) << QVector<int>({0}) << false;
    QTest::newRow("Unicode map") << "LiberationSans" << QVector<uint>({0x41, 0x20AC}) << QVector<int>({0x41, 0x20AC})
                                 << true;
    QTest::newRow("standard face, Adobe map") << "std:12" << QVector<uint>({0x3B1}) << QVector<int>({0x3B1}) << true;
}

void TestGlyphs::characterMaps()
{
    QFETCH(QString, face);
    QFETCH(QVector<uint>, codes);
    QFETCH(QVector<int>, charCodes);
    QFETCH(bool, found);
    // mid(4) drops the four characters of "std:", so "std:12" asks for standard face 12.
    VyFTFaceHandle *handle = face.startsWith("std:") ? VyFontTest::handle(database()->standardFace(face.mid(4).toInt()))
                                                     : handleByPostScriptName(face);
    QVERIFY(handle);
    QVector<VyFTGlyphInfo> glyphs;
    handle->mapToGlyphs(codes, glyphs, nullptr);
    QCOMPARE(glyphs.size(), codes.size());
    // One record comes back per code point, in order. code keeps the code point asked for,
    // charCode is what the face's map was asked, and glyph index 0 stands for not found.
    for (int i = 0; i < codes.size(); ++i) {
        QCOMPARE(glyphs.at(i).code, int(codes.at(i)));
        QCOMPARE(glyphs.at(i).charCode, charCodes.at(i));
        QCOMPARE(glyphs.at(i).glyphIndex != 0, found);
        QCOMPARE(glyphs.at(i).kind, found ? int(VyFTGlyphInfo::Glyph) : int(VyFTGlyphInfo::NoGlyph));
    }
    // The symbol face maps A and U+F041 to the same glyph.
    if (codes.size() == 2 && charCodes.at(0) == charCodes.at(1))
        QCOMPARE(glyphs.at(0).glyphIndex, glyphs.at(1).glyphIndex);
}

// The five characters are a tab, a no-break space, a letter, an ideograph the face lacks and a
// plain blank. Both blanks count as white space, and the ideograph keeps its place in the list
// with index 0.
void TestGlyphs::glyphKinds()
{
    VyFTFaceHandle *handle = handleByPostScriptName("LiberationSans");
    const QVector<VyFTGlyphInfo> glyphs = mapped(handle, QString::fromUtf8("\t\u00a0a\u4e00 "));
    QCOMPARE(glyphs.size(), 5);
    QCOMPARE(glyphs.at(0).kind, int(VyFTGlyphInfo::Tab));
    QCOMPARE(glyphs.at(1).kind, int(VyFTGlyphInfo::WhiteSpace));
    QCOMPARE(glyphs.at(2).kind, int(VyFTGlyphInfo::Glyph));
    QCOMPARE(glyphs.at(3).kind, int(VyFTGlyphInfo::NoGlyph));
    QCOMPARE(glyphs.at(3).glyphIndex, 0);
    QCOMPARE(glyphs.at(4).kind, int(VyFTGlyphInfo::WhiteSpace));
    // A tab is a tab also in a face without a tab glyph.
    VyFTFaceHandle *symbol = handleByPostScriptName("FixtureSymbol");
    QCOMPARE(mapped(symbol, "\t").first().kind, int(VyFTGlyphInfo::Tab));
    // Surrogate pairs are one code point; an empty text gives no records.
    QCOMPARE(mapped(handle, QString::fromUtf8("\U0001F600")).size(), 1);
    QVERIFY(mapped(handle, QString()).isEmpty());
}

// The vector goes in with one record and comes out with two. The first keeps its spacing of 0.25,
// while the one added for "b" starts at 0.0.
void TestGlyphs::mappingKeepsSpacingAndSource()
{
    VyFTFaceHandle *handle = handleByPostScriptName("LiberationSans");
    QVector<VyFTGlyphInfo> glyphs(1);
    glyphs[0].spacing = 0.25;
    // Just the address matters: the records hand it back as an opaque pointer, and its value is
    // not read here.
    const int source = 0;
    handle->mapStringToGlyphs("ab", glyphs, &source);
    QCOMPARE(glyphs.size(), 2);
    QCOMPARE(glyphs.at(0).spacing, 0.25);
    QCOMPARE(glyphs.at(1).spacing, 0.0);
    QCOMPARE(glyphs.at(1).source, static_cast<const void *>(&source));
}

// Each invalid row breaks one thing in an otherwise acceptable file, so a failing row points at
// the check concerned.
void TestGlyphs::ucmReader_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    const QString head = "<code_set_name> \"test\"\n<subchar> \\x3F\nCHARMAP\n";
    QTest::newRow("good") << head + "<U0041> \\x41 |0\nEND CHARMAP\n" << true;
    // One line without its "|n" field makes the whole file invalid, although the line before it is
    // good.
    QTest::newRow("two-part line") << head + "<U0041> \\x41 |0\n<U0042> \\x42\nEND CHARMAP\n" << false;
    QTest::newRow("no end") << head + "<U0041> \\x41 |0\n" << false;
    QTest::newRow("bad code point") << head + "<UZZ41> \\x41 |0\nEND CHARMAP\n" << false;
    QTest::newRow("bad byte") << head + "<U0041> \\xG1 |0\nEND CHARMAP\n" << false;
    QTest::newRow("bad precision") << head + "<U0041> \\x41 |x\nEND CHARMAP\n" << false;
    QTest::newRow("bad substitution") << "<subchar> \\xQQ\nCHARMAP\nEND CHARMAP\n" << false;
    // Comments may stand before and inside the map, runs of blanks separate fields, and text after
    // END CHARMAP is not parsed.
    QTest::newRow("comments, blanks, after the end")
            << "# comment\n\n" + head + "# inside\n<U0041>   \\x41   |0\nEND CHARMAP\nrubbish\n"
            << true;
}

void TestGlyphs::ucmReader()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QTemporaryDir dir;
    const VyFTCharEncoding encoding = VyFTCharEncoding::fromUcmFile(writeUcm(dir, "t.ucm", text));
    QCOMPARE(encoding.valid, valid);
    // For a rejected file only the valid flag is checked, so this test promises nothing about the
    // contents of its tables.
    if (valid) {
        QCOMPARE(encoding.unicodeToCode.value(0x41), 0x41);
        QCOMPARE(encoding.substitutionCode, 0x3F);
    }
    // A file that cannot be opened gives an invalid encoding, the same result as a malformed one.
    QVERIFY(!VyFTCharEncoding::fromUcmFile(dir.filePath("missing.ucm")).valid);
}

// When several lines give the same code point, the number after the bar decides. For U+0041 the
// second line (|0) replaces the first (|1); for U+0042 the second (|3) replaces the first (|2);
// for U+0043 both are |1 and the first stays.
void TestGlyphs::ucmChoice()
{
    QTemporaryDir dir;
    const VyFTCharEncoding e = VyFTCharEncoding::fromUcmFile(writeUcm(dir, "c.ucm",
                                                                      "<subchar> \\x1A\nCHARMAP\n"
                                                                      "<U0041> \\x61 |1\n<U0041> \\x41 |0\n"
                                                                      "<U0042> \\x62 |2\n<U0042> \\x42 |3\n"
                                                                      "<U0043> \\x63 |1\n<U0043> \\x43 |1\n"
                                                                      "<U0044> \\x01\\x02 |0\n"
                                                                      "<U00A0> \\x20 |1\n"
                                                                      "END CHARMAP\n"));
    QVERIFY(e.valid);
    QCOMPARE(e.unicodeToCode.value(0x41), 0x41); // a round trip beats a fallback
    QCOMPARE(e.unicodeToCode.value(0x42), 0x42); // a fallback beats a substitution
    QCOMPARE(e.unicodeToCode.value(0x43), 0x63); // among equals the first line
    // The first byte of a sequence is the low one: 0x01 + (0x02 << 8) = 0x0201.
    QCOMPARE(e.unicodeToCode.value(0x44), 0x0201);
    int code = -1;
    QVERIFY(e.fromUnicode(0xA0, code, false)); // a code point with only a fallback line
    QCOMPARE(code, 0x20);
    // Without substitution an unmapped code point fails and also resets the output to 0, so an old
    // value does not survive. With the last argument true the same call succeeds and gives the
    // file's substitution code.
    QVERIFY(!e.fromUnicode(0x4E00, code, false));
    QCOMPARE(code, 0);
    QVERIFY(e.fromUnicode(0x4E00, code, true));
    QCOMPARE(code, 0x1A);
    int codePoint = -1;
    QVERIFY(e.toUnicode(0x20, codePoint, false)); // fallback lines feed both directions
    QCOMPARE(codePoint, 0xA0);
    // No line maps 0x1A; it is known only as the substitution code. Going back to Unicode it
    // therefore becomes U+FFFD, and just when substitution is allowed.
    QVERIFY(e.toUnicode(0x1A, codePoint, true));
    QCOMPARE(codePoint, 0xFFFD);
    QVERIFY(!e.toUnicode(0x1A, codePoint, false));
    // A default-constructed encoding has no substitution to offer, so the call fails even with
    // substitution allowed.
    QVERIFY(!VyFTCharEncoding().fromUnicode(0x41, code, true));
}

// Checks the five built-in tables by size and by codes that are easy to get wrong. The sizes are
// exact, so adding or dropping a single mapping fails here.
void TestGlyphs::encodingTables()
{
    const auto &registry = VyFTCharEncoding::registry();
    QCOMPARE(registry.size(), 5);
    const VyFTCharEncoding roman = VyFTCharEncoding::byName("MacOSRoman");
    QCOMPARE(roman.unicodeToCode.size(), 256);
    int value = -1;
    // Unlike 0x1A in ucmChoice, 0x3F has a mapping of its own. That mapping wins over U+FFFD even
    // though substitution is allowed.
    QVERIFY(roman.toUnicode(0x3F, value, true)); // the substitution code is a mapped question mark
    QCOMPARE(value, int('?'));
    QVERIFY(roman.toUnicode(0xA5, value, false));
    QCOMPARE(value, 0x2022);

    const VyFTCharEncoding latin1 = VyFTCharEncoding::byName("AdobeLatin1Encoding");
    QCOMPARE(latin1.unicodeToCode.size(), 217);
    // The && matters for order: value is compared only after the call has written it. The blank
    // maps to 0xA0 and the hyphen to 0xAD, not to their ASCII codes.
    QVERIFY(latin1.fromUnicode(0x0000, value, false) && value == 0x1F);
    QVERIFY(latin1.fromUnicode(0x0020, value, false) && value == 0xA0);
    QVERIFY(latin1.fromUnicode(0x002D, value, false) && value == 0xAD);
    QVERIFY(latin1.fromUnicode(0x2022, value, false) && value == 0x9D);
    // The reverse side of the checks above: the ASCII codes of the blank and the hyphen have no
    // code point in this table, so converting through it and back must go by 0xA0 and 0xAD.
    for (int unmapped : {0x20, 0x2D, 0x7F, 0x95})
        QVERIFY(!latin1.toUnicode(unmapped, value, false));

    const VyFTCharEncoding custom = VyFTCharEncoding::byName("AdobeCustomEncoding");
    QCOMPARE(custom.unicodeToCode.size(), 253);
    QVERIFY(custom.toUnicode(0x18, value, false) && value == 0x02D8);
    QVERIFY(custom.toUnicode(0x80, value, false) && value == 0x2022);
    QVERIFY(custom.toUnicode(0xA0, value, false) && value == 0x20AC);

    // The expert table leads to private-use code points: 0x21 gives U+F721, not an exclamation
    // mark.
    QVERIFY(VyFTCharEncoding::byName("AdobeExpertEncoding").toUnicode(0x21, value, false) && value == 0xF721);
    const VyFTCharEncoding standard = VyFTCharEncoding::byName("AdobeStandardEncoding");
    QCOMPARE(standard.unicodeToCode.size(), 214);
    QCOMPARE(standard.substitutionCode, 0x1A);
    // The right single quote, U+2019, takes the code that ASCII gives to the straight apostrophe.
    QVERIFY(standard.fromUnicode(0x2019, value, false) && value == 0x27);
    // Both a null name and an unknown one give an invalid encoding, so callers have to test valid
    // before using the result.
    QVERIFY(!VyFTCharEncoding::byName(QString()).valid);
    QVERIFY(!VyFTCharEncoding::byName("Nothing").valid);
}

// The comparison is exact, so the trailing blanks, one after ISO and two after ADOBE, are part of
// the expected names. An unknown encoding id is reported as "Unknown", the platform's short name
// and the number; for platform 12 that name is itself "Unknown", hence the doubled word.
void TestGlyphs::charmapNames()
{
    QCOMPARE(charmapPlatformName(TT_PLATFORM_ISO), QString("TT_PLATFORM_ISO "));
    QCOMPARE(charmapPlatformName(TT_PLATFORM_ADOBE), QString("TT_PLATFORM_ADOBE  "));
    QCOMPARE(charmapPlatformName(9), QString("Unknown (9)"));
    QCOMPARE(charmapEncodingIdName(3, 10), QString("TT_MS_ID_UCS_4"));
    QCOMPARE(charmapEncodingIdName(3, 8), QString("Unknown MS (8)"));
    QCOMPARE(charmapEncodingIdName(1, 32), QString("TT_MAC_ID_UNINTERP"));
    QCOMPARE(charmapEncodingIdName(4, 1), QString("Unknown Custom (1)"));
    QCOMPARE(charmapEncodingIdName(12, 0), QString("Unknown Unknown (0)"));
    QCOMPARE(ftEncodingName(FT_ENCODING_APPLE_ROMAN), QString("FT_ENCODING_APPLE_ROMAN"));
    QCOMPARE(ftEncodingName(42), QString("Unknown (42)"));
}

// Sizes are converted to 64ths of a point, as FreeType takes them: 12.3 * 64 = 787.2 gives 787,
// and 0.004 * 64 = 0.256 gives 0. No face is needed for this.
void TestGlyphs::sizes()
{
    QCOMPARE(VyFTFontMetrics(nullptr, 12.3).size26d6(), 787);
    QCOMPARE(VyFTFontMetrics(nullptr, 0.004).size26d6(), 0);
}

void TestGlyphs::advances()
{
    VyFTFaceHandle *handle = handleByPostScriptName("LiberationSans");
    const VyFTFontMetrics m(handle, 10);
    QCOMPARE(m.unitsPerEm(), 2048);
    const FT_UInt a = FT_UInt(mapped(handle, "a").first().glyphIndex);
    // 1139 units: 556 thousandths of an em, as PDF widths are rounded.
    QCOMPARE(m.glyphAdvance(a, true), QPointF(5.56, 0));
    // The unrounded advance: 1139 * 10 / 2048 = 5.5615234375. The rounded one above goes through
    // 1139 * 1000 / 2048 = 556.15, cut to 556, and so 5.56.
    QCOMPARE(m.glyphAdvance(a, false).x(), 5.5615234375);
    // Glyph index 0, the missing glyph, has no advance.
    QCOMPARE(m.glyphAdvance(0, true), QPointF());
    QVERIFY(m.ascender() > 0 && m.descender() < 0);
    QCOMPARE(m.lineGap(), m.height() - m.textHeight());
    const QRectF box = m.glyphBounds(a);
    // Boxes use Qt's axes, with y growing downwards from the baseline. The part above the baseline
    // is negative, and the "a" dips slightly below it.
    QVERIFY(box.top() < 0 && box.bottom() > 0 && box.width() > 3);

    // Boxes and advances are FreeType's unscaled ones, at every size and
    // however often they are asked for.
    FT_Face face = handle->ftFace();
    // "a" comes again at the end, after other glyphs have been loaded, to show that its stored
    // metrics were not disturbed.
    for (const char *text : {"a", "g", "W", "a"}) {
        const FT_UInt glyph = FT_UInt(mapped(handle, text).first().glyphIndex);
        QCOMPARE(int(FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE)), 0);
        // FT_Get_Glyph makes a copy that the caller owns, which is why FT_Done_Glyph follows once
        // the box is taken.
        FT_Glyph image = nullptr;
        QCOMPARE(int(FT_Get_Glyph(face->glyph, &image)), 0);
        FT_BBox units;
        FT_Glyph_Get_CBox(image, FT_GLYPH_BBOX_UNSCALED, &units);
        FT_Done_Glyph(image);
        // Read before the metrics are asked: they work on the same face and could load another
        // glyph into its single slot.
        const long advance = face->glyph->advance.x;
        for (double size : {10.0, 23.0}) {
            const VyFTFontMetrics metrics(handle, size);
            const double k = size / 2048;
            // FreeType's y grows upwards, so the box is flipped: yMax, negated, becomes the top
            // and yMin the bottom.
            QCOMPARE(metrics.glyphBounds(glyph),
                     QRectF(QPointF(units.xMin * k, -units.yMax * k), QPointF(units.xMax * k, -units.yMin * k)));
            QCOMPARE(metrics.glyphAdvance(glyph, false).x(), advance * k);
        }
    }
}

// A null handle is a permitted state: metrics are zero, the scale is 1, boxes are null, runs are
// empty, and caretShape and decorationLine report failure instead of reading a face.
void TestGlyphs::metricsWithoutFace()
{
    const VyFTFontMetrics m(nullptr, 10);
    QCOMPARE(m.scale(), 1.0);
    QCOMPARE(m.ascender(), 0.0);
    QCOMPARE(m.underlineThickness(), 0.0);
    QVERIFY(m.glyphBounds(5).isNull());
    QCOMPARE(m.capHeight(), 0.0);
    QRectF box;
    QPointF advance;
    QVERIFY(!m.caretShape(false, box, advance));
    QVERIFY(measureText("abc", nullptr, 10).isNull());
    QVector<VyFTGlyphInfo> none;
    VyFTVectorGlyphIndexIterator it(none);
    const VyFTGlyphRun run(&it, nullptr, 10);
    QVERIFY(run.glyphs().isEmpty());
    QVERIFY(!run.decorationLine(0, nullptr).valid);
}

void TestGlyphs::letterHeightsAndCaret()
{
    VyFTFaceHandle *handle = handleByPostScriptName("LiberationSans");
    const VyFTFontMetrics m(handle, 10);
    QVERIFY(m.capHeight() > 6.5 && m.capHeight() < 7.5);
    QVERIFY(m.xHeight() > 4.5 && m.xHeight() < m.capHeight());
    QRectF box;
    QPointF advance;
    // The caret takes the box of "?" and its rounded advance. missingGlyphs relies on the same
    // shape for characters without a glyph.
    QVERIFY(m.caretShape(false, box, advance));
    const FT_UInt question = FT_UInt(mapped(handle, "?").first().glyphIndex);
    QCOMPARE(box, m.glyphBounds(question));
    QCOMPARE(advance, m.glyphAdvance(question, true));
    // A face that cannot show "?": the Apple Roman fixture shows it, the
    // dingbats do not.
    const VyFTFontMetrics dingbats(VyFontTest::handle(database()->standardFace(13)), 10);
    QVERIFY(dingbats.caretShape(false, box, advance));
    QVERIFY(box.width() > 0 && !advance.isNull());
}

// Kerning is kept on the second glyph of a pair and moves that glyph's position; the first glyph's
// advance is left alone. The expected value is FreeType's, in font units, times 10 / 2048.
void TestGlyphs::kerning()
{
    VyFTFaceHandle *handle = handleByPostScriptName("LiberationSans");
    const FT_Face face = handle->ftFace();
    const Run av(handle, "AV", 10);
    const FT_UInt a = FT_UInt(av.infos.at(0).glyphIndex), v = FT_UInt(av.infos.at(1).glyphIndex);
    FT_Vector pair;
    // Unscaled kerning does not depend on the size last set on the shared face.
    QCOMPARE(int(FT_Get_Kerning(face, a, v, FT_KERNING_UNSCALED, &pair)), 0);
    QVERIFY(pair.x < 0);
    const double kerning = pair.x * 10.0 / 2048;
    QCOMPARE(av.at(1).kerning, kerning);
    QCOMPARE(av.at(1).position.x(), av.at(0).advance.x() + kerning);
    QCOMPARE(av.run->advance().x(), av.at(1).position.x() + av.at(1).advance.x());
    // Reversed, the pair is asked the other way round and positions fall.
    FT_Get_Kerning(face, v, a, FT_KERNING_UNSCALED, &pair);
    const Run reversed(handle, "AV", 10, 0.0, true);
    QCOMPARE(reversed.at(1).kerning, pair.x * 10.0 / 2048);
    QVERIFY(reversed.at(1).position.x() < reversed.at(0).position.x());
}

// The second column is the step from one glyph to the next divided by the plain advance. At 12 pt,
// -0.25 em is -3 pt, giving 4.2 / 7.2; +0.5 em is 6 pt, giving 13.2 / 7.2. For -1 em, 7.2 - 12 =
// -4.8 would run backwards, so the step stops at 0.
void TestGlyphs::spacing_data()
{
    QTest::addColumn<double>("spacing");
    QTest::addColumn<double>("stepOverAdvance");
    // Liberation Mono's glyphs are 0.6 em wide: 7.2 pt at 12 pt.
    QTest::newRow("-1 em shrinks the step to nothing") << -1.0 << 0.0;
    QTest::newRow("-0.25 em") << -0.25 << (7.2 - 3.0) / 7.2;
    QTest::newRow("+0.5 em") << 0.5 << (7.2 + 6.0) / 7.2;
}

void TestGlyphs::spacing()
{
    QFETCH(double, spacing);
    QFETCH(double, stepOverAdvance);
    VyFTFaceHandle *handle = handleByPostScriptName("LiberationMono");
    const Run run(handle, "iii", 12, spacing);
    // Spacing changes the positions, not the advance stored with the glyph.
    QCOMPARE(run.at(0).advance.x(), 7.2);
    const double step = run.at(1).position.x() - run.at(0).position.x();
    // An absolute tolerance, because QCOMPARE's relative one is of no use where the expected step
    // is 0.
    QVERIFY2(qAbs(step - 7.2 * stepOverAdvance) < 1e-9, qPrintable(QString::number(step)));
    QVERIFY(step >= 0);
}

// The records are a, tab, b, blank, c. A tab starts without width, so "b" lies at the tab's own
// position, while a blank moves "c" on by its advance.
void TestGlyphs::tabsAndBlanks()
{
    VyFTFaceHandle *handle = handleByPostScriptName("LiberationSans");
    const Run run(handle, "a\tb c", 10);
    QCOMPARE(run.run->glyphs().size(), 5);
    const VyFTPositionedGlyph &tab = run.at(1);
    QVERIFY(!tab.visible);
    QCOMPARE(tab.advance, QPointF());
    QCOMPARE(run.at(2).position, tab.position);
    const VyFTPositionedGlyph &blank = run.at(3);
    QVERIFY(!blank.visible);
    QVERIFY(blank.advance.x() > 0);
    QCOMPARE(run.at(4).position.x(), blank.position.x() + blank.advance.x());
    // Both still count for the bounds.
    const Run tabOnly(handle, "\t", 10);
    // A lone tab has no width but is one unit high above the baseline, so the run still has a
    // height.
    QCOMPARE(tabOnly.run->bounds(), QRectF(0, -1, 0, 1));
    QCOMPARE(run.run->maxAscent(), qMax(run.run->ascent(), -run.run->bounds().top()));
    QVERIFY(measureText(QString(), handle, 10).isNull());
    QCOMPARE(measureText("a\tb c", handle, 10), run.run->bounds());

    // A tab widened to its stop moves the run's end and bounds; the
    // placed box follows.
    Run widened(handle, "\t", 10);
    widened.run->moveTo(QPointF(5, 5));
    widened.run->setGlyphAdvance(0, 30);
    // setGlyphAdvance must be followed by updateMetrics before the advance and bounds are read.
    // The placed box keeps its corner at (5, 5) from the earlier moveTo and only grows to 30 wide.
    widened.run->updateMetrics();
    QCOMPARE(widened.at(0).advance, QPointF(30, 0));
    QCOMPARE(widened.at(0).box, QRectF(0, -1, 30, 1));
    QCOMPARE(widened.at(0).placedBox, QRectF(5, 5, 30, 1));
    QCOMPARE(widened.run->advance(), QPointF(30, 0));
    QCOMPARE(widened.run->bounds(), QRectF(0, -1, 30, 1));
    // The run has one glyph, so index 1 is past the end and the call leaves the advance at 30.
    widened.run->setGlyphAdvance(1, 99);
    QCOMPARE(widened.run->advance(), QPointF(30, 0));
}

// A character without a glyph is still visible and takes up room: it borrows the caret's box and
// advance, so "b" starts one caret advance further on. hasImage tells it apart from a glyph that
// can be drawn.
void TestGlyphs::missingGlyphs()
{
    VyFTFaceHandle *handle = handleByPostScriptName("LiberationSans");
    const Run run(handle, QString::fromUtf8("a\u4e00b"), 10);
    const VyFTPositionedGlyph &missing = run.at(1);
    QVERIFY(!missing.hasImage);
    QVERIFY(missing.visible);
    QRectF box;
    QPointF advance;
    VyFTFontMetrics(handle, 10).caretShape(false, box, advance);
    QCOMPARE(missing.box, box);
    QCOMPARE(missing.advance, advance);
    QCOMPARE(run.at(2).position.x(), missing.position.x() + advance.x());
}

void TestGlyphs::decorations()
{
    // No underline data: a tenth of the size, centred half a thickness
    // below the descender.
    VyFTFaceHandle *plain = handleByPostScriptName("FixtureNoUnderline");
    QVERIFY(plain);
    const Run run(plain, "ab", 10);
    QCOMPARE(VyFTFontMetrics(plain, 10).descender(), -2.0);
    VyFTDecorationLine line = run.run->decorationLine(0, nullptr);
    QVERIFY(line.valid);
    QCOMPARE(line.thickness, 1.0);
    // Offsets count downwards from the baseline. The descender lies at 2.0 and half the thickness
    // is 0.5, so the expected offset is 2.0 - 0.5 = 1.5.
    QCOMPARE(line.offset, 1.5);
    QCOMPARE(line.length, run.run->advance().x());

    VyFTFaceHandle *sans = handleByPostScriptName("LiberationSans");
    const VyFTFontMetrics m(sans, 10);
    const Run sansRun(sans, "ab", 10);
    line = sansRun.run->decorationLine(0, &m);
    QCOMPARE(line.offset, -m.underlinePosition());
    QCOMPARE(line.thickness, m.underlineThickness());
    // Kind 1 lies above the baseline, at half the x-height, hence the negative offset. An unknown
    // kind such as 7 falls back to offset 0.
    line = sansRun.run->decorationLine(1, nullptr);
    QCOMPARE(line.kind, 1);
    QCOMPARE(line.offset, -m.xHeight() / 2);
    QCOMPARE(sansRun.run->decorationLine(7, nullptr).offset, 0.0);
}

// moveTo puts the top left corner of the run's bounds, not the baseline, at the given point. A
// glyph's placed top is therefore its box top less the bounds' top, plus 50.
void TestGlyphs::placing()
{
    VyFTFaceHandle *handle = handleByPostScriptName("LiberationSans");
    Run run(handle, "ab", 10);
    // Before moveTo nothing has a placed box, so nothing is hidden.
    run.run->hideGlyphsOutside(QRectF(1000, 1000, 1, 1));
    QVERIFY(!run.at(0).hidden && !run.at(1).hidden);
    run.run->moveTo(QPointF(100, 50));
    QCOMPARE(run.at(0).placedBox.topLeft().y(), run.at(0).box.top() - run.run->bounds().top() + 50);
    // The rectangle is one unit wide and starts at the run's left edge, so it touches "a" and
    // misses "b".
    run.run->hideGlyphsOutside(QRectF(100, 0, 1, 100));
    QVERIFY(!run.at(0).hidden);
    QVERIFY(run.at(1).hidden);
}

void TestGlyphs::paintingMatchesFreeType()
{
    VyFTFaceHandle *handle = handleByPostScriptName("LiberationSerif");
    const Run run(handle, "g", 20);
    const VyFTPositionedGlyph &g = run.at(0);
    // Painting black on a transparent image leaves the glyph's coverage in the alpha channel,
    // which can be compared directly with FreeType's grey values.
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in a block of its own, so it has ended before the image is read.
        QPainter painter(&image);
        // Puts the glyph's origin at (10, 40).
        const QPointF position = QPointF(10, 40) - g.position + run.run->bounds().topLeft();
        run.run->paint(VyFTLibrary::instance()->glyphColorTable(), &painter, position, Qt::black, QTransform(), false,
                       false, false);
    }
    // FreeType's own rendering of the same outline.
    FT_Face face = handle->ftFace();
    // At 72 dpi a point is a pixel, so this gives 20 pixels to the em, matching the run painted at
    // scale 1. A width of 0 means the same as the height.
    QCOMPARE(int(FT_Set_Char_Size(face, 0, 20 * 64, 72, 72)), 0);
    // Hinting would bend the outline and an embedded bitmap would replace it; either would spoil
    // the comparison.
    QCOMPARE(int(FT_Load_Glyph(face, FT_UInt(g.info.glyphIndex), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)), 0);
    QCOMPARE(int(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL)), 0);
    const FT_Bitmap &bitmap = face->glyph->bitmap;
    // Guards the loops below, which would pass without comparing anything if the bitmap were
    // empty.
    QVERIFY(bitmap.rows > 5 && bitmap.width > 5);
    int total = 0;
    for (int y = 0; y < int(bitmap.rows); ++y) {
        for (int x = 0; x < int(bitmap.width); ++x) {
            const int expected = bitmap.buffer[y * bitmap.pitch + x];
            const int painted =
                    qAlpha(image.pixel(10 + face->glyph->bitmap_left + x, 40 - face->glyph->bitmap_top + y));
            QVERIFY2(qAbs(painted - expected) <= 1,
                     qPrintable(QString("%1,%2: %3 %4").arg(x).arg(y).arg(painted).arg(expected)));
            total += painted;
        }
    }
    // The alpha of the whole image must equal the alpha inside the glyph's box, which proves that
    // nothing was painted outside it.
    int everywhere = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            everywhere += qAlpha(image.pixel(x, y));
    QCOMPARE(everywhere, total);
}

// The table has one colour per coverage value from 0 to 255. Its alpha is the coverage scaled by
// the pen's alpha: with alpha 128 the last entry is 128, and with an opaque pen entry 128 is 128.
// Even entry 0 keeps the pen's red, green and blue.
void TestGlyphs::colourTable()
{
    VyFTFaceHandle *handle = handleByPostScriptName("LiberationSans");
    const Run run(handle, "a", 12);
    QVector<QRgb> table;
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    run.run->paint(&table, &painter, QPointF(), QColor(255, 0, 0, 128), QTransform(), false, true, true);
    QCOMPARE(table.size(), 256);
    QCOMPARE(table.last(), qRgba(255, 0, 0, 128));
    QCOMPARE(table.at(0), qRgba(255, 0, 0, 0));
    // constData() does not detach the vector, so taking the pointer cannot itself change the
    // address compared below.
    const QRgb *data = table.constData();
    run.run->paint(&table, &painter, QPointF(), QColor(255, 0, 0, 128), QTransform(), false, false, false);
    QCOMPARE(table.constData(), data); // reused, not rebuilt
    run.run->paint(&table, &painter, QPointF(), QColor(0, 0, 255), QTransform(), false, false, false);
    QCOMPARE(table.last(), qRgba(0, 0, 255, 255));
    QCOMPARE(table.at(128), qRgba(0, 0, 255, 128));
}

// Works on its own FreeType library and cache, so the marked glyph does not reach the other tests.
void TestGlyphs::cacheKeepsGlyphs()
{
    FT_Library library = VyFTLibrary::newFreeTypeLibrary();
    QVERIFY(library);
    // Freed blocks full of 0x40 bytes: a cache field left unset reads as a
    // large number.
    std::vector<void *> poisoned, guards;
    for (size_t size = 16; size <= 4096; size += 16) {
        poisoned.push_back(std::malloc(size));
        std::memset(poisoned.back(), 0x40, size);
        // The small blocks in between stay allocated, so the allocator cannot merge the freed ones
        // and new objects are likely to land on the filled memory.
        guards.push_back(std::malloc(16));
    }
    for (void *block : poisoned)
        std::free(block);
    {
        // The block makes the cache go before FT_Done_Library, which would otherwise destroy the
        // faces and glyphs under it.
        VyFTCache cache(library);
        VyFTFaceHandle *handle = cache.faceHandle(
                database()->findFaceByPostScriptName(database()->faces(), "LiberationSans", Qt::CaseSensitive, false),
                true);
        QVERIFY(handle);
        // Mark the cached image, look up others, then find the mark again.
        VyFTGlyphImageRef first = handle->glyphImage(36, 0x8A, 640, 0, 72, 72);
        QVERIFY(first.isValid());
        // The mark is written into the cached glyph itself. A glyph loaded afresh would carry its
        // real advance, so finding 0x7ead later proves that the stored one came back.
        first.glyph->advance.x = 0x7ead;
        first.release();
        // Looks up 23 other glyphs, 37 to 59, with the same settings. Each reference is released
        // at once.
        for (FT_UInt glyph = 37; glyph < 60; ++glyph)
            handle->glyphImage(glyph, 0x8A, 640, 0, 72, 72).release();
        VyFTGlyphImageRef again = handle->glyphImage(36, 0x8A, 640, 0, 72, 72);
        QVERIFY(again.isValid());
        QCOMPARE(again.glyph->advance.x, FT_Pos(0x7ead));
        again.release();
    }
    for (void *block : guards)
        std::free(block);
    FT_Done_Library(library);
}

void TestGlyphs::paintingKeepsRenderedGlyphs()
{
    VyFTGlyphBitmapCache *cache = VyFTLibrary::instance()->glyphBitmapCache();
    QVERIFY(cache);
    // Other tests paint through the same cache, so the counts below hold only from an empty one.
    cache->clear();
    VyFTFaceHandle *handle = handleByPostScriptName("LiberationSerif");
    const Run run(handle, "abca", 16);
    // Each call paints on a new white image, so two results can be compared as a whole and differ
    // only through the run's painting.
    auto painted = [&](const QColor &p_colour, const QTransform &p_transform) {
        QImage image(80, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        run.run->paint(VyFTLibrary::instance()->glyphColorTable(), &painter, QPointF(4, 4), p_colour, p_transform,
                       false, false, false);
        return image;
    };
    const QImage first = painted(Qt::black, QTransform());
    // Three glyphs, one bitmap each.
    QCOMPARE(cache->count(), 3);
    QCOMPARE(painted(Qt::black, QTransform()), first);
    QCOMPARE(cache->count(), 3);
    // Another colour or transform renders anew, in that colour.
    const QImage red = painted(Qt::red, QTransform());
    // The black bitmaps are kept beside the red ones: 3 + 3 = 6. The scaled black ones below bring
    // it to 9.
    QCOMPARE(cache->count(), 6);
    int reddish = 0;
    for (int y = 0; y < red.height(); ++y) {
        for (int x = 0; x < red.width(); ++x) {
            const QColor c = red.pixelColor(x, y);
            QVERIFY(c.green() == c.blue());
            // Red on white leaves the red channel full and lowers green and blue alike, so a clear
            // gap marks a glyph pixel. Bitmaps reused from the black run would be grey and add
            // nothing to the count.
            reddish += c.red() > c.green() + 100 ? 1 : 0;
        }
    }
    QVERIFY(reddish > 20);
    painted(Qt::black, QTransform::fromScale(1.5, 1.5));
    QCOMPARE(cache->count(), 9);
}

// Generates main(), which creates the application object and runs the slots. The .moc file is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestGlyphs)
#include "tst_vyftglyphs.moc"
