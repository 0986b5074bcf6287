// Fonts with font keys, standard-font names, what text objects tell about
// their font, and text objects written as segments and cut by ranges.
#include "EngineTestUtil.h"
#include "VyTestPdfWriter.h"

#include "fpdf_edit.h"
#include "fpdf_text.h"
#include "fpdfview.h"
#include "vypdf_font.h"

#include <QFile>
#include <QtTest>

namespace {

using W = VyTestPdfWriter;

// Tests that need this font skip, or leave out their last part, when the file is not there.
const char *const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A file that cannot be opened gives an empty array, which the callers take as "not installed".
QByteArray readFile(const char *path)
{
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a PDF with one page of 300 by 300 units. fonts is the inside of the /Font dictionary,
// such as "/F1 << ... >>"; with both arguments empty the page is a blank one for tests that insert
// their own objects.
QByteArray textPage(const QByteArray &fonts, const QByteArray &content)
{
    W pdf;
    pdf.addPage("/MediaBox [0 0 300 300] /Resources << /Font << " + fonts + " >> >>", content);
    return pdf.build();
}

// Asks for the size first, then for the name, and cuts off the closing NUL that the size includes.
// kind is handed on as it is: the tests use 0 for the name in the document and 1 for that of the
// program in use.
QByteArray baseName(FPDF_PAGEOBJECT o, int kind)
{
    const unsigned long n = VyPDFTextObj_GetFontBaseName(o, kind, nullptr, 0);
    QByteArray buf(int(n), '\0');
    VyPDFTextObj_GetFontBaseName(o, kind, buf.data(), n);
    return buf.left(int(n) - 1);
}

// The codes of a text object as "A b | c" (| a kerning entry), read back
// through a text page of a page holding only this object.
struct Codes
{
    // Returns the Unicode of each character of the page in text page order, without marks for
    // kerning entries. Each value goes into one QChar, so this suits characters of the BMP only.
    static QString of(FPDF_PAGE page)
    {
        FPDF_TEXTPAGE tp = FPDFText_LoadPage(page);
        QString s;
        for (int i = 0; i < FPDFText_CountChars(tp); ++i)
            s += QChar(FPDFText_GetUnicode(tp, i));
        FPDFText_ClosePage(tp);
        return s;
    }
};

} // namespace

// Most tests follow one path: load a font, make a text object, set its segments, insert it,
// generate the page content, then save or reload and read the result through a text page. An
// inserted object belongs to the page; one that was never inserted is destroyed by the test. Font
// handles are closed apart from the objects that use them.
class TestEngineTextObjects : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }
    void standardFontNames_data();
    void standardFontNames();
    void fontKeyIsWrittenFirstAndFound();
    void noKeyWithoutBytes();
    void loadFontRefusals();
    void fontQueries_data();
    void fontQueries();
    void standardFontObjects();
    void setSegments();
    void setSegmentsRefusesWhatTheFontCannotShow();
    void removeChars_data();
    void removeChars();
    void shiftThenRemoveKeepsTheRestInPlace();
};

// The index runs by family and then by style: Courier from 0, Helvetica from 4, Times from 8, then
// 12 for Symbol and 13 for ZapfDingbats. Within a family come regular, bold, bold italic and
// italic, so Arial,BoldItalic is 4 + 2 = 6 and CourierNewPS-ItalicMT is 0 + 3 = 3.
void TestEngineTextObjects::standardFontNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("index");
    // The lower-case spelling is accepted as well.
    QTest::newRow("arial") << QByteArray("arial") << 4;
    QTest::newRow("TimesNewRomanPSMT") << QByteArray("TimesNewRomanPSMT") << 8;
    QTest::newRow("Arial,BoldItalic") << QByteArray("Arial,BoldItalic") << 6;
    QTest::newRow("CourierNewPS-ItalicMT") << QByteArray("CourierNewPS-ItalicMT") << 3;
    QTest::newRow("ZapfDingbats") << QByteArray("ZapfDingbats") << 13;
    QTest::newRow("SymbolMT") << QByteArray("SymbolMT") << 12;
    QTest::newRow("Verdana") << QByteArray("Verdana") << -1;
    // The bare family name is no alias, although longer Times names are.
    QTest::newRow("Times") << QByteArray("Times") << -1;
}

void TestEngineTextObjects::standardFontNames()
{
    QFETCH(QByteArray, name);
    QFETCH(int, index);
    // The three lookups must agree on each name: an index of 0 or more goes with a 1 from the
    // other two, and -1 goes with 0.
    QCOMPARE(VyPDFFont_GetStandardFontIndex(name.constData()), index);
    QCOMPARE(VyPDFFont_IsStandardFontName(name.constData()), index >= 0 ? 1 : 0);
    const unsigned char *data = nullptr;
    // The size argument may be null when only the data pointer is wanted.
    QCOMPARE(VyPDFFont_GetStandardFontData(name.constData(), &data, nullptr), index >= 0 ? 1 : 0);
    QCOMPARE(VyPDFFont_GetStandardFontIndex(nullptr), -1);
    QCOMPARE(VyPDFFont_IsStandardFontName(nullptr), 0);
}

void TestEngineTextObjects::fontKeyIsWrittenFirstAndFound()
{
    const QByteArray program = readFile(kDejaVu);
    if (program.isEmpty())
        QSKIP("DejaVu Sans is not installed");
    // The key is 11 + 16 = 27 bytes and is passed with its length, so it does not depend on a
    // closing NUL.
    const QByteArray key = QByteArray("DejaVuSans|") + QByteArray(16, '\x7f');
    // Runs once for a simple font (0) and once for a CID font (1), since each is written with a
    // dictionary of its own kind.
    for (int cid = 0; cid <= 1; ++cid) {
        OpenPage p(textPage("", ""));
        FPDF_FONT font = FPDFText_LoadFont(p.doc, reinterpret_cast<const unsigned char *>(program.constData()),
                                           unsigned(program.size()), FPDF_FONT_TRUETYPE, cid,
                                           reinterpret_cast<const unsigned char *>(key.constData()), key.size());
        QVERIFY(font);
        // Not yet used by a page: not found.
        QVERIFY(!VyPDFText_FindLoadedFont(p.doc, reinterpret_cast<const unsigned char *>(key.constData()), key.size()));
        FPDF_PAGEOBJECT t = FPDFPageObj_CreateTextObj(p.doc, font, 12);
        const FPDF_WIDESTRING hello[] = {reinterpret_cast<FPDF_WIDESTRING>(u"Hell\u00f6")};
        QCOMPARE(VyPDFTextObj_SetSegments(t, 1, hello, nullptr), 1);
        FPDFPage_InsertObject(p.page, t, 0);
        // Puts the inserted object into the page content; the save below writes that content.
        QVERIFY(FPDFPage_GenerateContent(p.page, 1));
        // The whole program is embedded.
        size_t size = 0;
        QVERIFY(FPDFFont_GetFontData(font, nullptr, 0, &size));
        QCOMPARE(qint64(size), qint64(program.size()));
        // Saved and opened again, the font is found by its key, the key
        // being the first entry of its dictionary.
        const QByteArray saved = saveBytes(p.doc, 0);
        // The open document keeps the whole program.
        QVERIFY(FPDFFont_GetFontData(font, nullptr, 0, &size));
        QCOMPARE(qint64(size), qint64(program.size()));
        FPDFFont_Close(font);
        // A PDF string may be written in hex or in parentheses, so either form passes. The "<<"
        // directly before the name is what proves that the key comes first.
        QVERIFY(saved.contains("<</VYPDF_FontID<") || saved.contains("<</VYPDF_FontID("));
        OpenPage again(saved);
        FPDF_FONT found = VyPDFText_FindLoadedFont(again.doc, reinterpret_cast<const unsigned char *>(key.constData()),
                                                   key.size());
        QVERIFY(found);
        // The file carries a subset; the whole program goes back into it.
        size_t got = 0;
        QVERIFY(FPDFFont_GetFontData(found, nullptr, 0, &got));
        // Must come before the restore, which makes the embedded program whole again.
        QVERIFY(got < size);
        QCOMPARE(VyPDFText_IsFontSubset(found), 1);
        QCOMPARE(VyPDFText_RestoreFontProgram(again.doc, found,
                                              reinterpret_cast<const unsigned char *>(program.constData()),
                                              unsigned(program.size())),
                 1);
        QCOMPARE(VyPDFText_IsFontSubset(found), 0);
        // Equal sizes would not show equal bytes, so the restored program is read back and
        // compared in full.
        QByteArray data(int(size), '\0');
        QVERIFY(FPDFFont_GetFontData(found, reinterpret_cast<unsigned char *>(data.data()), size_t(data.size()), &got));
        QCOMPARE(data, program);
        // The handle that the lookup returned is closed here like one from FPDFText_LoadFont.
        FPDFFont_Close(found);
        // The text reads back in Unicode.
        QCOMPARE(Codes::of(again.page), QString::fromUtf16(u"Hell\u00f6"));
        // The first 26 of the 27 bytes do not match: a key is compared as a whole, not as a
        // prefix.
        QVERIFY(!VyPDFText_FindLoadedFont(again.doc, reinterpret_cast<const unsigned char *>(key.constData()),
                                          key.size() - 1));
    }
}

void TestEngineTextObjects::noKeyWithoutBytes()
{
    const QByteArray program = readFile(kDejaVu);
    if (program.isEmpty())
        QSKIP("DejaVu Sans is not installed");
    OpenPage p(textPage("", ""));
    const auto *data = reinterpret_cast<const unsigned char *>(program.constData());
    // A null pointer with a length of 5 and a real pointer with a length of 0 both mean "no key".
    // The fonts still load; only the key entry must be absent from the saved file.
    FPDF_FONT a = FPDFText_LoadFont(p.doc, data, unsigned(program.size()), FPDF_FONT_TRUETYPE, 0, nullptr, 5);
    FPDF_FONT b = FPDFText_LoadFont(p.doc, data, unsigned(program.size()), FPDF_FONT_TRUETYPE, 0,
                                    reinterpret_cast<const unsigned char *>("k"), 0);
    QVERIFY(a && b);
    FPDFPage_InsertObject(p.page, FPDFPageObj_CreateTextObj(p.doc, a, 10), 0);
    FPDFPage_InsertObject(p.page, FPDFPageObj_CreateTextObj(p.doc, b, 10), 0);
    FPDFPage_GenerateContent(p.page, 1);
    QVERIFY(!saveBytes(p.doc, 0).contains("VYPDF_FontID"));
    FPDFFont_Close(a);
    FPDFFont_Close(b);
}

// Each refusal is a null handle. The calls vary the bytes, the size, the font type, the document,
// the font name and the key in turn.
void TestEngineTextObjects::loadFontRefusals()
{
    OpenPage p(textPage("", ""));
    const unsigned char junk[] = "not a font";
    QVERIFY(!FPDFText_LoadFont(p.doc, junk, sizeof junk, FPDF_FONT_TRUETYPE, 0, nullptr, 0));
    QVERIFY(!FPDFText_LoadFont(p.doc, junk, 0, FPDF_FONT_TRUETYPE, 0, nullptr, 0));
    // 3 is neither FPDF_FONT_TYPE1 nor FPDF_FONT_TRUETYPE.
    QVERIFY(!FPDFText_LoadFont(p.doc, junk, sizeof junk, 3, 0, nullptr, 0));
    QVERIFY(!FPDFText_LoadFont(nullptr, junk, sizeof junk, FPDF_FONT_TYPE1, 0, nullptr, 0));
    QVERIFY(!FPDFText_LoadStandardFont(p.doc, "Verdana"));
    QVERIFY(!VyPDFText_FindLoadedFont(p.doc, nullptr, 3));
    QVERIFY(!VyPDFText_FindLoadedFont(nullptr, junk, 3));
    QVERIFY(!FPDFPageObj_CreateTextObj(p.doc, nullptr, 10));
    // There is no result to check; the test passes by returning from the call.
    FPDFFont_Close(nullptr);
}

// Each row is a font descriptor and what the queries must read from it. An italic font reports 64,
// the value of the Italic flag in a PDF font descriptor, and not 1.
void TestEngineTextObjects::fontQueries_data()
{
    QTest::addColumn<QByteArray>("descriptor");
    QTest::addColumn<int>("weight");
    QTest::addColumn<int>("italic");
    QTest::addColumn<QByteArray>("family");
    const QByteArray base = "/Type /FontDescriptor /FontName /Custom /FontBBox [0 0 1000 1000] ";
    QTest::newRow("FontWeight wins") << base + "/FontWeight 700 /StemV 100" << 700 << 0 << QByteArray();
    // A FontWeight of 0 counts as none, so the weight comes from StemV: below 140 it is five times
    // StemV, here 5 * 100 = 500.
    QTest::newRow("StemV below 140") << base + "/FontWeight 0 /StemV 100" << 500 << 0 << QByteArray();
    // From 140 on the weight is 4 * StemV + 140, here 4 * 200 + 140 = 940. Both formulas give 700
    // at 140, so there is no jump between them.
    QTest::newRow("StemV from 140") << base + "/StemV 200" << 940 << 0 << QByteArray();
    // The angle alone makes the font italic, as no /Flags entry is given; the weight is 5 * 80 =
    // 400.
    QTest::newRow("negative italic angle") << base + "/ItalicAngle -12 /StemV 80" << 400 << 64 << QByteArray();
    // 96 is 64 + 32, so the Italic bit is set. With neither FontWeight nor StemV the weight is 0.
    QTest::newRow("italic flag") << base + "/Flags 96" << 0 << 64 << QByteArray();
    QTest::newRow("family") << base + "/FontFamily (Custom Sans) /FontWeight 300" << 300 << 0
                            << QByteArray("Custom Sans");
}

void TestEngineTextObjects::fontQueries()
{
    QFETCH(QByteArray, descriptor);
    QFETCH(int, weight);
    QFETCH(int, italic);
    QFETCH(QByteArray, family);
    OpenPage p(
            textPage("/F1 << /Type /Font /Subtype /Type1 /BaseFont /Custom /FontDescriptor << " + descriptor + " >> >>",
                     W::text(10, 10, 12, "x")));
    FPDF_PAGEOBJECT t = FPDFPage_GetObject(p.page, 0);
    QCOMPARE(VyPDFTextObj_GetFontWeight(t), weight);
    QCOMPARE(VyPDFTextObj_IsFontItalic(t, 0), italic);
    const unsigned long n = VyPDFTextObj_GetFontFamilyName(t, 0, nullptr, 0);
    // The size includes the closing NUL, so a font without a family name gives 1, not 0.
    QCOMPARE(int(n), family.size() + 1);
    QByteArray buf(int(n), '\0');
    QCOMPARE(VyPDFTextObj_GetFontFamilyName(t, 0, buf.data(), n), n);
    QCOMPARE(buf.left(int(n) - 1), family);
    QCOMPARE(baseName(t, 0), QByteArray("Custom"));
    // Here 0 means that there is no name at all, unlike the size of 1 for an empty family name.
    QCOMPARE(VyPDFTextObj_GetFontPsName(t, 0, nullptr, 0), 0ul);
    QCOMPARE(VyPDFTextObj_IsStandardFont(t), 0);
    QCOMPARE(VyPDFTextObj_GetStandardFontIndex(t), -1);
}

// Being a standard font takes both the name and the font type: a Type 1 font named Arial,Bold has
// index 5, while a TrueType font named Arial has none, although that name is a known alias.
void TestEngineTextObjects::standardFontObjects()
{
    OpenPage p(textPage("/F1 " + W::type1Font("Arial,Bold")
                                + " /F2 << /Type /Font /Subtype /TrueType /BaseFont "
                                  "/Arial >>",
                        W::text(10, 10, 12, "x") + W::text(10, 50, 12, "y", "F2")));
    FPDF_PAGEOBJECT a = FPDFPage_GetObject(p.page, 0);
    FPDF_PAGEOBJECT b = FPDFPage_GetObject(p.page, 1);
    QCOMPARE(VyPDFTextObj_IsStandardFont(a), 1);
    QCOMPARE(VyPDFTextObj_GetStandardFontIndex(a), 5);
    QCOMPARE(VyPDFTextObj_IsStandardFont(b), 0); // TrueType
    QCOMPARE(VyPDFTextObj_GetStandardFontIndex(b), -1);
    // The program MuPDF stands in for it has a PostScript name of its own.
    QVERIFY(!baseName(a, 1).isEmpty());
    // More than 1 means at least one character before the closing NUL.
    QVERIFY(VyPDFTextObj_GetFontPsName(a, 1, nullptr, 0) > 1);
    // Null objects are answered with -1 for a weight and 0 for a name size.
    QCOMPARE(VyPDFTextObj_GetFontWeight(nullptr), -1);
    QCOMPARE(VyPDFTextObj_GetFontBaseName(nullptr, 0, nullptr, 0), 0ul);
    // A standard font loaded by an alias is written under its standard name.
    FPDF_FONT f = FPDFText_LoadStandardFont(p.doc, "TimesNewRomanPSMT");
    QVERIFY(f);
    FPDF_PAGEOBJECT t = FPDFPageObj_CreateTextObj(p.doc, f, 10);
    QCOMPARE(baseName(t, 0), QByteArray("Times-Roman"));
    QCOMPARE(VyPDFTextObj_GetStandardFontIndex(t), 8);
    // The object was never put on a page, so the test still owns it and destroys it before it
    // closes the font.
    FPDFPageObj_Destroy(t);
    FPDFFont_Close(f);
}

void TestEngineTextObjects::setSegments()
{
    OpenPage p(textPage("", ""));
    FPDF_PAGEOBJECT t = FPDFPageObj_NewTextObj(p.doc, "Helvetica", 10);
    const FPDF_WIDESTRING segs[] = {reinterpret_cast<FPDF_WIDESTRING>(u"Ab"), reinterpret_cast<FPDF_WIDESTRING>(u"c")};
    // The entry stands between segment 0 and segment 1, so two segments need one value. Kerning is
    // subtracted, in thousandths of the font size, so a negative value widens the gap.
    const float kern[] = {-250};
    QCOMPARE(VyPDFTextObj_SetSegments(t, 2, segs, kern), 1);
    // The kerning entry counts as an item: A, b, the entry, c.
    QCOMPARE(VyPDFTextObj_CountChars(t), 4);
    FPDFPageObj_Transform(t, 1, 0, 0, 1, 20, 100);
    FPDFPage_InsertObject(p.page, t, 0);
    QVERIFY(FPDFPage_GenerateContent(p.page, 1));
    const QByteArray saved = saveBytes(p.doc, 0);
    OpenPage again(saved);
    FPDF_TEXTPAGE tp = FPDFText_LoadPage(again.page);
    // The kerning of 250 thousandths opens a word gap.
    QCOMPARE(FPDFText_CountChars(tp), 4);
    // The text page has A, b, a space made for the gap, and c. The space takes the place that the
    // kerning entry has in the object, so c is number 3 in both.
    QCOMPARE(VyPDFText_GetCharIndexInObject(tp, 3), 3);
    double x = 0, y = 0;
    QVERIFY(FPDFText_GetCharOrigin(tp, 3, &x, &y));
    // The widths of A and b in Helvetica, 667 and 556, are 6.67 and 5.56 at size 10, and -250 adds
    // 2.5. With the shift of 20 the letter c starts at 34.73.
    QVERIFY(qAbs(x - (20 + (6.67 + 5.56) + 2.5)) < 0.01);
    FPDFText_ClosePage(tp);
    // Zero segments leave no text; a negative count is refused.
    FPDF_PAGEOBJECT u = FPDFPageObj_NewTextObj(p.doc, "Helvetica", 10);
    QCOMPARE(VyPDFTextObj_SetSegments(u, 0, nullptr, nullptr), 1);
    QCOMPARE(VyPDFTextObj_CountChars(u), 0);
    QCOMPARE(VyPDFTextObj_SetSegments(u, -1, segs, nullptr), 0);
    QCOMPARE(VyPDFTextObj_SetSegments(nullptr, 1, segs, nullptr), 0);
    FPDFPageObj_Destroy(u);
}

void TestEngineTextObjects::setSegmentsRefusesWhatTheFontCannotShow()
{
    OpenPage p(textPage("", ""));
    FPDF_PAGEOBJECT t = FPDFPageObj_NewTextObj(p.doc, "Helvetica", 10);
    const FPDF_WIDESTRING ok[] = {reinterpret_cast<FPDF_WIDESTRING>(u"ok")};
    // Gives the object a text of two characters, which the refused calls below must leave alone.
    QCOMPARE(VyPDFTextObj_SetSegments(t, 1, ok, nullptr), 1);
    // A Cyrillic letter and a character beyond the BMP (a surrogate pair,
    // taken as one character): WinAnsi has neither.
    const FPDF_WIDESTRING cyr[] = {reinterpret_cast<FPDF_WIDESTRING>(u"a\u0416")};
    const FPDF_WIDESTRING emoji[] = {reinterpret_cast<FPDF_WIDESTRING>(u"\U0001F600")};
    QCOMPARE(VyPDFTextObj_SetSegments(t, 1, cyr, nullptr), 0);
    QCOMPARE(VyPDFTextObj_SetSegments(t, 1, emoji, nullptr), 0);
    // Still the two characters of "ok": a refused call does not empty the object.
    QCOMPARE(VyPDFTextObj_CountChars(t), 2);
    FPDFPageObj_Destroy(t);
    const QByteArray program = readFile(kDejaVu);
    // Returns without a skip, because the Helvetica half of the test has already run.
    if (program.isEmpty())
        return;
    // A CID font made by the engine shows what its program maps.
    FPDF_FONT f = FPDFText_LoadFont(p.doc, reinterpret_cast<const unsigned char *>(program.constData()),
                                    unsigned(program.size()), FPDF_FONT_TRUETYPE, 1, nullptr, 0);
    FPDF_PAGEOBJECT c = FPDFPageObj_CreateTextObj(p.doc, f, 10);
    // The same string that Helvetica refused is accepted here, so the refusal depends on the font
    // and not on the characters.
    QCOMPARE(VyPDFTextObj_SetSegments(c, 1, cyr, nullptr), 1);
    QCOMPARE(VyPDFTextObj_CountChars(c), 2);
    FPDFPageObj_Destroy(c);
    FPDFFont_Close(f);
}

// Positions count characters and kerning entries alike, so in AKB the letter B is number 2. first
// and last are both included in the range, and the call writes back the range it worked on, which
// firstAfter and lastAfter check.
void TestEngineTextObjects::removeChars_data()
{
    QTest::addColumn<QString>("codes"); // K stands for a kerning entry
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("extendLeft");
    QTest::addColumn<bool>("extendRight");
    QTest::addColumn<bool>("countOnly");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("firstAfter");
    QTest::addColumn<int>("lastAfter");
    QTest::addColumn<QString>("left");

    // -3 to 99 is cut to 0 to 4, the whole text, so five items go and nothing is left.
    QTest::newRow("clamped") << "ABCDE" << -3 << 99 << false << false << false << 5 << 0 << 4 << "";
    // A range that holds only a kerning entry removes nothing and returns 0.
    QTest::newRow("lone kerning entry") << "AKB" << 1 << 1 << false << false << false << 0 << 1 << 1 << "AKB";
    // Extending takes in the kerning entry next to the range: 0 to 0 becomes 0 to 1, two items go,
    // and B is left without a gap before it.
    QTest::newRow("extend right") << "AKB" << 0 << 0 << false << true << false << 2 << 0 << 1 << "B";
    QTest::newRow("extend left") << "AKB" << 2 << 2 << true << false << false << 2 << 1 << 2 << "A";
    // The count and the range come back as for a real removal, but the text stays.
    QTest::newRow("count only") << "ABCDE" << 1 << 3 << false << false << true << 3 << 1 << 3 << "ABCDE";
    // A first behind last is an empty range: the result is 0 and both values stay as given, not
    // swapped.
    QTest::newRow("reversed") << "ABCDE" << 3 << 1 << false << false << false << 0 << 3 << 1 << "ABCDE";
    QTest::newRow("middle") << "ABCDE" << 1 << 2 << false << false << false << 2 << 1 << 2 << "ADE";
}

void TestEngineTextObjects::removeChars()
{
    QFETCH(QString, codes);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(bool, extendLeft);
    QFETCH(bool, extendRight);
    QFETCH(bool, countOnly);
    QFETCH(int, result);
    QFETCH(int, firstAfter);
    QFETCH(int, lastAfter);
    QFETCH(QString, left);
    OpenPage p(textPage("", ""));
    FPDF_PAGEOBJECT t = FPDFPageObj_NewTextObj(p.doc, "Helvetica", 10);
    // Each K ends a segment and becomes the kerning entry between two segments: AKB gives A and B,
    // while ABCDE stays one segment.
    const QStringList parts = codes.split('K');
    QVector<std::u16string> strings;
    for (const QString &s : parts)
        strings << s.toStdU16String();
    // Filled only once strings is complete: a short string keeps its characters inside the object,
    // so a growing vector would move them and leave earlier pointers dangling.
    QVector<FPDF_WIDESTRING> segs;
    for (const std::u16string &s : strings)
        segs << reinterpret_cast<FPDF_WIDESTRING>(s.c_str());
    // One value for each segment, although only those between two segments matter; a single
    // segment has no kerning entry.
    QVector<float> kern(parts.size(), -100);
    QCOMPARE(VyPDFTextObj_SetSegments(t, parts.size(), segs.constData(), kern.constData()), 1);
    FPDFPage_InsertObject(p.page, t, 0);
    FPDFPage_GenerateContent(p.page, 1);
    QVERIFY(!saveBytes(p.doc, 0).isEmpty());
    QCOMPARE(VyPDFTextObj_RemoveChars(t, &first, &last, extendLeft, extendRight, countOnly), result);
    QCOMPARE(first, firstAfter);
    QCOMPARE(last, lastAfter);
    QString after;
    FPDF_TEXTPAGE tp = nullptr;
    // The object is written out and read in again, so the checks below see what the page content
    // holds and not just the object in memory. The reload is why the object is fetched anew as now
    // instead of using t.
    FPDFPage_GenerateContent(p.page, 1);
    VyPDFPage_ReloadObjects(p.page);
    tp = FPDFText_LoadPage(p.page);
    // May be null when the whole text was removed; the loop below then does not run and the result
    // stays empty, as the "clamped" row expects.
    FPDF_PAGEOBJECT now = FPDFPage_GetObject(p.page, 0);
    for (int i = 0; i < FPDFText_CountChars(tp); ++i) {
        // Takes characters of type 0 only, so that one the text page adds for a gap does not turn
        // up among the letters.
        if (VyPDFText_GetCharType(tp, i) == 0)
            after += QChar(FPDFText_GetUnicode(tp, i));
    }
    int k = 0;
    QString withKerning;
    // Walks the items of the object and writes K wherever the next character belongs to a later
    // item. For AKB, A is item 0, B says it is item 2, so item 1 becomes K. k counts in both after
    // and the text page, which fits as long as no character was left out above.
    for (int i = 0; now && i < VyPDFTextObj_CountChars(now); ++i)
        withKerning += (k < after.size() && VyPDFText_GetCharIndexInObject(tp, k) == i) ? QString(after.at(k++)) : "K";
    FPDFText_ClosePage(tp);
    QCOMPARE(withKerning, left);
}

// Removing leading characters alone would let the rest slide back to the object's start. Shifting
// the object to the first character that stays, before the removal, keeps the rest where it was.
void TestEngineTextObjects::shiftThenRemoveKeepsTheRestInPlace()
{
    // The matrix doubles x and Tc adds 5 after each character, so the spacing alone puts 6 * 5 * 2
    // = 60 units before character 6. A shift that left out either would miss the place.
    OpenPage p(textPage("/F1 " + W::type1Font(), "BT /F1 10 Tf 2 0 0 1 30 40 Tm 5 Tc (ABCDEFGHIJ) Tj ET"));
    FPDF_PAGEOBJECT t = FPDFPage_GetObject(p.page, 0);
    FPDF_TEXTPAGE before = FPDFText_LoadPage(p.page);
    double x6 = 0, y6 = 0;
    FPDFText_GetCharOrigin(before, 6, &x6, &y6);
    FPDFText_ClosePage(before);
    QCOMPARE(VyPDFTextObj_ShiftToChar(t, 0), 1); // nothing moves
    // One past the last of the ten characters is accepted, and it must not move the object, or the
    // comparison with x6 at the end would fail.
    QCOMPARE(VyPDFTextObj_ShiftToChar(t, 10), 1);
    QCOMPARE(VyPDFTextObj_ShiftToChar(nullptr, 3), 0);
    // Has to come before the removal, while characters 0 to 5, whose advance it covers, are still
    // there.
    QCOMPARE(VyPDFTextObj_ShiftToChar(t, 6), 1);
    int first = 0, last = 5;
    QCOMPARE(VyPDFTextObj_RemoveChars(t, &first, &last, 0, 0, 0), 6);
    QVERIFY(FPDFPage_GenerateContent(p.page, 1));
    VyPDFPage_ReloadObjects(p.page);
    FPDF_TEXTPAGE after = FPDFText_LoadPage(p.page);
    // G was character 6, so it is first now, and its origin must equal the one measured before the
    // change.
    QCOMPARE(FPDFText_GetUnicode(after, 0), unsigned('G'));
    double x = 0, y = 0;
    FPDFText_GetCharOrigin(after, 0, &x, &y);
    QCOMPARE(x, x6);
    QCOMPARE(y, y6);
    FPDFText_ClosePage(after);
}

// The test class is declared in this source file, so its moc output is included right after the
// main function.
QTEST_APPLESS_MAIN(TestEngineTextObjects)
#include "tst_engine_textobjects.moc"
