// The text page: characters in reading order with generated spaces and
// line breaks, character types, geometry, the way back to text objects,
// and search.
#include "EngineTestUtil.h"
#include "TextWordsUtil.h"
#include "VyTestPdfWriter.h"

#include "fpdf_edit.h"
#include "fpdf_text.h"
#include "fpdfview.h"

#include <QTemporaryDir>
#include <QtMath>
#include <QtTest>

namespace {

using W = VyTestPdfWriter;

// A one-page document in Helvetica (F1) and Times (F2) with this content.
QByteArray page(const QByteArray &content, const QByteArray &extraResources = QByteArray(), int rotate = 0)
{
    // The document lives only in this function; what comes back is the finished file as bytes,
    // which the tests hand to TextPageHolder.
    W pdf;
    // extraResources lands inside the resource dictionary, next to /Font, so it must be whole name
    // and value pairs without a surrounding "<< >>".
    QByteArray res = "<< /Font << /F1 " + W::type1Font("Helvetica") + " /F2 " + W::type1Font("Times-Roman") + " >> "
                     + extraResources + " >>";
    // /Rotate is written only for a value other than 0; the default leaves the entry out
    // altogether.
    pdf.addPage("/MediaBox [0 0 400 400] /Resources " + res + (rotate ? " /Rotate " + QByteArray::number(rotate) : ""),
                content);
    return pdf.build();
}

// Keeps the open page and its text page together for one test. The order of the members matters:
// open is declared before text, so the page exists when FPDFText_LoadPage() runs, and the
// destructor body closes the text page before open is destroyed. The text handle may be null after
// construction, which some tests check first.
struct TextPageHolder
{
    explicit TextPageHolder(const QByteArray &bytes) : open(bytes), text(FPDFText_LoadPage(open.page)) { }
    ~TextPageHolder() { FPDFText_ClosePage(text); }
    OpenPage open;
    FPDF_TEXTPAGE text;
};

// Each character as its text with its type: "H0 i0  1 ..." style.
QString typed(FPDF_TEXTPAGE tp)
{
    // Each item is the character followed directly by its type number, then a space. A generated
    // space therefore shows as a blank and a 1, which gives the double blank in "b0  1 c0".
    QString out;
    for (int i = 0; i < FPDFText_CountChars(tp); ++i) {
        const unsigned u = FPDFText_GetUnicode(tp, i);
        // Control codes other than the line break show as a caret and their decimal value. Code 2
        // with type 3 becomes "^23", to be read as "^2" and then "3".
        const QString c = u == '\r' ? "\\r" : u == '\n' ? "\\n" : u < 32 ? QString("^%1").arg(u) : QString(QChar(u));
        out += c + QString::number(VyPDFText_GetCharType(tp, i)) + ' ';
    }
    // Only the separator after the last item has to go, but a blank at the very start of the text
    // would be cut off as well.
    return out.trimmed();
}

// Matches of a search, forwards or backwards, as "index+count" items.
QStringList matches(FPDF_TEXTPAGE tp, const QString &what, unsigned long flags, int start, bool forward)
{
    QStringList out;
    // utf16() gives a zero-terminated pointer into the string itself, so the string has to stay
    // alive and unchanged while the pointer is in use; the caller's reference sees to that here.
    FPDF_SCHHANDLE h = FPDFText_FindStart(tp, reinterpret_cast<FPDF_WIDESTRING>(what.utf16()), flags, start);
    // A null handle ends the loop at once, as FPDFText_FindNext() returns 0 for it, so a search
    // that could not start looks like one without matches.
    while (forward ? FPDFText_FindNext(h) : FPDFText_FindPrev(h)) {
        out << QString("%1+%2").arg(FPDFText_GetSchResultIndex(h)).arg(FPDFText_GetSchCount(h));
        // Stops at 21 matches, more than any row expects. A search that kept returning the same
        // place would then fail the comparison instead of hanging the test.
        if (out.size() > 20)
            break;
    }
    FPDFText_FindClose(h);
    return out;
}

} // namespace

// QtTest runs the private slots in the order of their declaration and pairs a slot with the one of
// the same name plus "_data", which fills its table of rows. A renamed test has to take its data
// slot along, or QFETCH finds no columns.
class TestEngineTextPage : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this once before the first test and cleanupTestCase() once after the last, so
    // the tests share one initialised library and must close their pages and documents before they
    // end.
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }
    void readingOrder_data();
    void readingOrder();
    void charactersLeadBackToTheirObjects();
    void formTextHasTheFormAsHolder();
    void rotatedText();
    void geometryOfOneCharacter();
    void failureValues();
    void colours_data();
    void colours();
    void search_data();
    void search();
    void searchBackwards();
    void brokenFontsAndCyclicProcedures();
    void wordsAsPdftotextGivesThem_data();
    void wordsAsPdftotextGivesThem();
};

// Each row gives a content stream, the text expected from it and the same characters in the
// notation of typed(). Type 0 is an ordinary character and type 1 a generated one.
void TestEngineTextPage::readingOrder_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("types");

    QTest::newRow("one line") << W::text(10, 300, 12, "Hello") << "Hello"
                              << "H0 e0 l0 l0 o0";
    // The second baseline lies 20 points lower. The break counts as two characters, so "c" has
    // index 4.
    QTest::newRow("two lines") << W::text(10, 300, 12, "ab") + W::text(10, 280, 12, "cd") << "ab\r\ncd"
                               << "a0 b0 \\r1 \\n1 c0 d0";
    // "ab" is 2 x 0.556 x 12 = 13.3 points wide and ends near x = 23.3, so about 36.7 points are
    // free before "cd" at 60. One space is generated, however wide the gap.
    QTest::newRow("gap between objects") << W::text(10, 300, 12, "ab") + W::text(60, 300, 12, "cd") << "ab cd"
                                         << "a0 b0  1 c0 d0";
    // "cd" comes first in the content stream but stands further right, so position on the line
    // decides the order, not the order of drawing.
    QTest::newRow("objects out of order on a line")
            << W::text(60, 300, 12, "cd") + W::text(10, 300, 12, "ab") << "ab cd"
            << "a0 b0  1 c0 d0";
    // Numbers in a TJ array are thousandths of the font size, and a negative one moves right: 800
    // / 1000 x 12 = 9.6 points. The space appears within a single text object.
    QTest::newRow("kerning gap is a space") << QByteArray("BT /F1 12 Tf 10 300 Td [(ab) -800 (cd)] TJ ET") << "ab cd"
                                            << "a0 b0  1 c0 d0";
    // Here the shift is only 30 / 1000 x 12 = 0.36 points, which is ordinary kerning and must not
    // split the word.
    QTest::newRow("small kerning is no space") << QByteArray("BT /F1 12 Tf 10 300 Td [(ab) -30 (cd)] TJ ET") << "abcd"
                                               << "a0 b0 c0 d0";
    // The hyphen turns into code 2 with type 3 and no line break is generated, so the word is one
    // run of 12 characters across both lines.
    QTest::newRow("line-end hyphen") << W::text(10, 300, 12, "infor-") + W::text(10, 280, 12, "mation")
                                     << "infor-mation"
                                     << "i0 n0 f0 o0 r0 ^23 m0 a0 t0 i0 o0 n0";
    // The counterpart of the row above: between digits the hyphen stays an ordinary character of
    // type 0, and the line break follows it.
    QTest::newRow("hyphen between digits stays")
            << W::text(10, 300, 12, "12-") + W::text(10, 280, 12, "34") << "12-\r\n34"
            << "10 20 -0 \\r1 \\n1 30 40";
    // The second copy is shifted by only 0.2 points, as when bold is imitated by drawing twice.
    // Its four characters must not appear again.
    QTest::newRow("simulated bold counts once")
            << W::text(10, 300, 12, "Bold") + W::text(10.2, 300, 12, "Bold") << "Bold"
            << "B0 o0 l0 d0";
    // Text rendering mode 3 neither fills nor strokes. Recognised text laid over a scanned page is
    // often drawn this way, so it has to be found like visible text.
    QTest::newRow("invisible text") << QByteArray("BT 3 Tr /F1 12 Tf 10 300 Td (ocr) Tj ET") << "ocr"
                                    << "o0 c0 r0";
    // Code 1 is one glyph but gives two characters, both of type 4. The character count is
    // therefore higher than the number of codes: four codes, five characters.
    QTest::newRow("ligature pieces") << QByteArray("BT /F3 12 Tf 10 300 Td <41014243> Tj ET") << "AfiBC"
                                     << "A0 f4 i4 B0 C0";
    // The name f_f_i is split at its underscores, so one code gives three characters of type 4.
    QTest::newRow("ligature named by its letters") << QByteArray("BT /F3 12 Tf 10 300 Td <410242> Tj ET") << "AffiB"
                                                   << "A0 f4 f4 i4 B0";
    // With no Unicode value to be had, the code itself serves as the character, here 200, and type
    // 2 marks it as such.
    QTest::newRow("code without Unicode") << QByteArray("BT /F3 12 Tf 10 300 Td <41C8> Tj ET")
                                          << QString("A") + QChar(200) << QString("A0 ") + QChar(200) + "2";
    // A page without content still has to give a valid text page, just one with no characters.
    QTest::newRow("empty page") << QByteArray() << ""
                                << "";
}

void TestEngineTextPage::readingOrder()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    QFETCH(QString, types);
    // F3: Helvetica whose code 1 is the fi ligature, code 2 the ffi
    // ligature named by its letters and code 200 a glyph name no Unicode
    // value is known for.
    const QByteArray f3 = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding "
                          "/BaseEncoding /WinAnsiEncoding /Differences [1 /fi /f_f_i 200 /g777] >> >>";
    W pdf;
    // The rows select the third font of this list as /F3 and the first as /F1, so the order of the
    // list must not change.
    pdf.addPage("/MediaBox [0 0 400 400] /Resources "
                        + W::fontResources({W::type1Font(), W::type1Font("Times-Roman"), f3}),
                content);
    TextPageHolder tp(pdf.build());
    QVERIFY(tp.text);
    // The types are compared character by character before the joined text, so a failure here
    // names the exact character. QCOMPARE leaves the function on a mismatch.
    QCOMPARE(typed(tp.text), types);
    QCOMPARE(textPageText(tp.text), text);
}

void TestEngineTextPage::charactersLeadBackToTheirObjects()
{
    // Two objects; the second is a TJ array whose kerning entry counts as a
    // code of its own.
    TextPageHolder tp(page(W::text(10, 300, 12, "ab") + "BT /F1 12 Tf 10 200 Td [(cd) -20 (e)] TJ ET"));
    QCOMPARE(typed(tp.text), QString("a0 b0 \\r1 \\n1 c0 d0 e0"));
    // Page objects are numbered in the order of the content stream, one for each text-showing
    // operator here.
    FPDF_PAGEOBJECT first = FPDFPage_GetObject(tp.open.page, 0);
    FPDF_PAGEOBJECT second = FPDFPage_GetObject(tp.open.page, 1);
    const QList<FPDF_PAGEOBJECT> objects {first, first, nullptr, nullptr, second, second, second};
    // In the second object "c" is code 0, "d" code 1, the kerning entry -20 code 2 and "e" code 3,
    // hence the jump from 1 to 3. The generated line break belongs to no object and gives -1.
    const QList<int> indices {0, 1, -1, -1, 0, 1, 3};
    for (int i = 0; i < objects.size(); ++i) {
        QCOMPARE(VyPDFText_GetCharTextObject(tp.text, i), objects.at(i));
        QCOMPARE(VyPDFText_GetCharIndexInObject(tp.text, i), indices.at(i));
        // For text placed directly on the page the holder is the page itself. Generated characters
        // have neither object nor holder.
        QCOMPARE(VyPDFText_GetCharObjectHolder(tp.text, i),
                 objects.at(i) ? reinterpret_cast<VYPDF_OBJECTHOLDER>(tp.open.page) : nullptr);
    }
    // Three letters and one kerning entry. A caller that walks the codes of an object must not
    // take this for its number of characters.
    QCOMPARE(VyPDFTextObj_CountChars(second), 4);
}

void TestEngineTextPage::formTextHasTheFormAsHolder()
{
    W pdf;
    // The form brings its own font resources and a /Matrix that moves its content 5 units to the
    // right. That shift has to turn up in the origin checked at the end.
    const int form = pdf.addStream("BT /F1 10 Tf 0 0 Td (in) Tj ET",
                                   "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [1 0 0 1 5 0] "
                                   "/Resources << /Font << /F1 "
                                           + W::type1Font() + " >> >>");
    // The form is drawn 200 points below "out", so a generated line break separates the two and
    // "i" gets index 5.
    pdf.addPage("/MediaBox [0 0 400 400] /Resources << /Font << /F1 " + W::type1Font() + " >> /XObject << /X1 "
                        + W::ref(form) + " >> >>",
                W::text(10, 300, 10, "out") + "q 1 0 0 1 100 100 cm /X1 Do Q");
    TextPageHolder tp(pdf.build());
    QCOMPARE(typed(tp.text), QString("o0 u0 t0 \\r1 \\n1 i0 n0"));
    FPDF_PAGEOBJECT formObj = FPDFPage_GetObject(tp.open.page, 1);
    QCOMPARE(FPDFPageObj_GetType(formObj), FPDF_PAGEOBJ_FORM);
    // An object inside a form has to be looked up in the form, not in the page, so the holder
    // reported must be the form's own handle.
    QCOMPARE(VyPDFText_GetCharObjectHolder(tp.text, 5), VyPDFFormObj_GetHolder(formObj));
    QCOMPARE(VyPDFText_GetCharTextObject(tp.text, 5), FPDFFormObj_GetObject(formObj, 0));
    // The origin is in page space: the form's matrix and the CTM applied.
    double x = 0, y = 0;
    QVERIFY(FPDFText_GetCharOrigin(tp.text, 5, &x, &y));
    // The text starts at 0 in the form; the form's matrix adds 5 and the page's cm adds 100, which
    // makes 105. Vertically only the 100 of the cm counts.
    QCOMPARE(x, 105.0);
    QCOMPARE(y, 100.0);
}

void TestEngineTextPage::rotatedText()
{
    // Text turned a quarter counter-clockwise: its angle turns it back.
    TextPageHolder tp(page("BT /F1 20 Tf 0 1 -1 0 200 100 Tm (AB) Tj ET"));
    QCOMPARE(FPDFText_CountChars(tp.text), 2);
    // The text runs a quarter turn counter-clockwise, and the angle reported is the rest of the
    // full circle: 2π - π/2 = 3π/2, about 4.712.
    QVERIFY(qAbs(FPDFText_GetCharAngle(tp.text, 0) - float(3 * M_PI / 2)) < 1e-4);
    FS_POINTF p[4];
    // The corners come as start-bottom, end-bottom and then the top ones. They follow the
    // direction of the text, so on turned text "bottom" need not mean a smaller y.
    QVERIFY(FPDFText_GetCharBox(tp.text, 1, &p[0], &p[1], &p[2], &p[3]));
    // Start-bottom to end-bottom runs up the page.
    QVERIFY(p[1].y > p[0].y);
    // The bottom edge runs along the vertical baseline, so both of its ends share one x.
    QVERIFY(qAbs(p[1].x - p[0].x) < 1e-3);
    double x = 0, y = 0;
    QVERIFY(FPDFText_GetCharOrigin(tp.text, 1, &x, &y));
    // The advance of "A" goes up the page: x stays 200 while y grows by 20 x 0.667 to 113.34.
    QCOMPARE(x, 200.0);
    QVERIFY(qAbs(y - (100 + 20 * 0.667)) < 0.01); // after the advance of A
}

void TestEngineTextPage::geometryOfOneCharacter()
{
    TextPageHolder tp(page(W::text(100, 200, 10, "Ag.")));
    FS_POINTF p[4];
    QVERIFY(FPDFText_GetCharBox(tp.text, 0, &p[0], &p[1], &p[2], &p[3]));
    // The tight box of A lies on the baseline within the em.
    QVERIFY(qAbs(p[0].y - 200) < 0.01);
    // A Helvetica capital is about 0.72 em high, some 7.2 points at size 10, which puts the top
    // near 207.2. The range leaves room for small differences between font programs.
    QVERIFY(p[2].y > 206 && p[2].y < 208);
    FS_RECTF loose;
    // Unlike the tight box, the loose box does not depend on the shape of the glyph: it is as high
    // as the font size, 10 points, and reaches below the baseline.
    QVERIFY(FPDFText_GetLooseCharBox(tp.text, 1, &loose));
    QVERIFY(loose.top > loose.bottom);
    QVERIFY(qAbs((loose.top - loose.bottom) - 10) < 0.01);
    QVERIFY(loose.bottom < 200);
    double advance = 0;
    QVERIFY(VyPDFText_GetCharAdvance(tp.text, 0, &advance));
    // The advance of "A" is 667 thousandths of the font size: 0.667 x 10 = 6.67 points.
    QVERIFY(qAbs(advance - 6.67) < 0.01);
    QCOMPARE(FPDFText_GetFontSize(tp.text, 0), 10.0);
    QCOMPARE(FPDFText_GetCharAngle(tp.text, 0), 0.0f);
    FS_MATRIX m;
    // The matrix is that of the whole text object. The full stop is drawn near x = 112.2, after
    // the advances of "A" and "g" (6.67 + 5.56), yet e is still 100, where the object starts.
    QVERIFY(FPDFText_GetMatrix(tp.text, 2, &m));
    QCOMPARE(m.e, 100.0f);
}

void TestEngineTextPage::failureValues()
{
    // One character on the page, so index 0 is valid and 1 is the first index past the end.
    TextPageHolder tp(page(W::text(10, 300, 12, "x")));
    FS_POINTF p;
    double d = 0;
    // A null text page gives -1, which keeps it apart from an empty page with its count of 0.
    QCOMPARE(FPDFText_CountChars(nullptr), -1);
    QCOMPARE(FPDFText_GetUnicode(tp.text, 1), 0u);
    QCOMPARE(FPDFText_GetUnicode(tp.text, -1), 0u);
    // 0 is a real type, so failure has to be -1. The same goes for the index in the object, where
    // -1 also stands for generated characters.
    QCOMPARE(VyPDFText_GetCharType(tp.text, 5), -1);
    QCOMPARE(VyPDFText_GetCharType(nullptr, 0), -1);
    QCOMPARE(VyPDFText_GetCharIndexInObject(tp.text, 1), -1);
    QVERIFY(!VyPDFText_GetCharTextObject(tp.text, 1));
    QVERIFY(!VyPDFText_GetCharObjectHolder(nullptr, 0));
    // A valid index does not help when there is nowhere to put the result; the call has to fail
    // instead of writing through the null pointer.
    QCOMPARE(VyPDFText_GetCharAdvance(tp.text, 0, nullptr), 0);
    QCOMPARE(VyPDFText_GetCharAdvance(tp.text, 3, &d), 0);
    // One missing corner of the four is enough to make the call fail.
    QCOMPARE(FPDFText_GetCharBox(tp.text, 0, &p, &p, &p, nullptr), 0);
    // An angle of 0 is that of upright text, so failure is reported as -1.
    QCOMPARE(FPDFText_GetCharAngle(tp.text, 2), -1.0f);
    QVERIFY(!FPDFText_LoadPage(nullptr));
    QVERIFY(!FPDFText_FindStart(nullptr, reinterpret_cast<FPDF_WIDESTRING>(u"x"), 0, 0));
    QCOMPARE(FPDFText_FindNext(nullptr), 0);
}

void TestEngineTextPage::colours_data()
{
    QTest::addColumn<QByteArray>("state");
    // The page holds "x", a generated space and "y", so only the indices 0 to 2 exist.
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<QString>("rgba"); // empty: the call fails
    QTest::newRow("rgb fill") << QByteArray("1 0 0 rg") << 0 << true << "255,0,0,255";
    // 0.5 x 255 = 127.5, which must come out rounded up to 128 in all three components.
    QTest::newRow("gray stroke") << QByteArray("0.5 G") << 0 << false << "128,128,128,255";
    // Without a colour operator the initial colour of the graphics state applies, which is opaque
    // black.
    QTest::newRow("default black") << QByteArray() << 0 << true << "0,0,0,255";
    QTest::newRow("cmyk fill") << QByteArray("0 0 0 1 k") << 0 << true << "0,0,0,255";
    // The space between the two letters belongs to no text object, so it has no colour of its own
    // even though both neighbours are red.
    QTest::newRow("generated space") << QByteArray("1 0 0 rg") << 1 << true << QString();
    QTest::newRow("out of range") << QByteArray() << 9 << true << QString();
}

void TestEngineTextPage::colours()
{
    QFETCH(QByteArray, state);
    QFETCH(int, index);
    QFETCH(bool, fill);
    QFETCH(QString, rgba);
    // The colour is set before the text and holds for both letters. The line breaks keep the
    // operators of the parts from running together.
    TextPageHolder tp(page(state + "\n" + W::text(10, 300, 12, "x") + "\n" + W::text(100, 300, 12, "y")));
    // The variables start at 7, a value no row expects, so a call that reports success without
    // writing them is noticed.
    unsigned r = 7, g = 7, b = 7, a = 7;
    const FPDF_BOOL ok = fill ? FPDFText_GetFillColor(tp.text, index, &r, &g, &b, &a)
                              : FPDFText_GetStrokeColor(tp.text, index, &r, &g, &b, &a);
    QCOMPARE(bool(ok), !rgba.isEmpty());
    if (ok)
        QCOMPARE(QString("%1,%2,%3,%4").arg(r).arg(g).arg(b).arg(a), rgba);
    // Every row also checks that a missing component makes the call fail, even at an index whose
    // colour can be read.
    QCOMPARE(FPDFText_GetFillColor(tp.text, 0, &r, &g, nullptr, &a), 0);
}

// Expected matches are written as matches() gives them, "index+count", counted in characters of
// the text page with generated ones included.
void TestEngineTextPage::search_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("start");
    QTest::addColumn<QStringList>("found");

    const QByteArray aaaa = W::text(10, 300, 12, "aaaa");
    // The search goes on behind the last match, so after 0+2 the next one starts at 2 and the
    // overlapping 1+2 is left out.
    QTest::newRow("aa in aaaa") << aaaa << "aa" << 0 << 0 << QStringList {"0+2", "2+2"};
    // With this flag the search moves on by a single character after a match, so overlapping
    // matches are found as well.
    QTest::newRow("consecutive") << aaaa << "aa" << FPDF_CONSECUTIVE << 0 << QStringList {"0+2", "1+2", "2+2"};
    // The match at 1 uses the characters 1 and 2. Only one "a" is left after it, too few for
    // another.
    QTest::newRow("from the middle") << aaaa << "aa" << 0 << 1 << QStringList {"1+2"};
    QTest::newRow("case ignored") << W::text(10, 300, 12, "Word word") << "WORD" << 0 << 0
                                  << QStringList {"0+4", "5+4"};
    QTest::newRow("match case") << W::text(10, 300, 12, "Word word") << "word" << FPDF_MATCHCASE << 0
                                << QStringList {"5+4"};
    // "catalog" starts at 4 with the same letters but goes on after them, so it does not count.
    // The last "cat" comes after 4 + 7 + 1 = 12 characters.
    QTest::newRow("whole words") << W::text(10, 300, 12, "cat catalog cat") << "cat" << FPDF_MATCHWHOLEWORD << 0
                                 << QStringList {"0+3", "12+3"};
    // The space in the search text matches the generated line break, which is two characters long.
    // The match therefore counts 3 + 2 + 5 = 10, one more than the nine characters searched for.
    QTest::newRow("words across a line break") << W::text(10, 300, 12, "one two") + W::text(10, 280, 12, "three")
                                               << "two three" << 0 << 0 << QStringList {"4+10"};
    QTest::newRow("missing") << aaaa << "b" << 0 << 0 << QStringList();
    QTest::newRow("no text") << QByteArray() << "a" << 0 << 0 << QStringList();
    // A start of -1 stands for the end of the text. It suits a backward search, while forwards
    // nothing lies ahead of it.
    QTest::newRow("from the end nothing forward") << aaaa << "a" << 0 << -1 << QStringList();
}

void TestEngineTextPage::search()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, what);
    QFETCH(int, flags);
    QFETCH(int, start);
    QFETCH(QStringList, found);
    TextPageHolder tp(page(content));
    QCOMPARE(matches(tp.text, what, flags, start, true), found);
}

void TestEngineTextPage::searchBackwards()
{
    TextPageHolder tp(page(W::text(10, 300, 12, "aaaa")));
    // Backwards from the end the same pairs are found as forwards, in reverse order.
    QCOMPARE(matches(tp.text, "aa", 0, -1, false), QStringList({"2+2", "0+2"}));
    // The pair 2+2 reaches to character 3, beyond the start at 2, so only 0+2 is left. With the
    // start at 3 it fits, as the next line checks.
    QCOMPARE(matches(tp.text, "aa", 0, 2, false), QStringList({"0+2"}));
    QCOMPARE(matches(tp.text, "aa", 0, 3, false), QStringList({"2+2", "0+2"}));
    // Forwards after a backward step continues behind the match.
    FPDF_SCHHANDLE h = FPDFText_FindStart(tp.text, reinterpret_cast<FPDF_WIDESTRING>(u"a"), 0, 3);
    // The character at the start index takes part in a backward search, so the first step finds
    // the "a" at 3 itself.
    QVERIFY(FPDFText_FindPrev(h));
    QCOMPARE(FPDFText_GetSchResultIndex(h), 3);
    QVERIFY(FPDFText_FindPrev(h));
    QCOMPARE(FPDFText_GetSchResultIndex(h), 2);
    QVERIFY(FPDFText_FindNext(h));
    QCOMPARE(FPDFText_GetSchResultIndex(h), 3);
    FPDFText_FindClose(h);
}

void TestEngineTextPage::brokenFontsAndCyclicProcedures()
{
    // A Type 3 font whose glyph procedure draws text in the same font, a
    // font reference to nothing, and a ToUnicode stream of garbage.
    W pdf;
    // The number is reserved first because the font and its glyph procedure refer to each other:
    // the font's own resources name it as /T3, so its number has to be known before its body is
    // written.
    const int t3 = pdf.reserve();
    const int proc = pdf.addStream("500 0 0 0 400 700 d1 BT /T3 1 Tf (A) Tj ET 0 0 400 700 re f");
    pdf.set(t3, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 700] /FontMatrix [0.001 0 0 0.001 0 0] "
                "/CharProcs << /a "
                        + W::ref(proc)
                        + " >> /Encoding << /Differences [65 /a] >> /FirstChar 65 "
                          "/LastChar 65 /Widths [500] /Resources << /Font << /T3 "
                        + W::ref(t3) + " >> >> >>");
    // Neither the array nor the hex string in it is ever closed, so the parser runs into the end
    // of the data in the middle of an entry.
    const int garbage = pdf.addStream("begincmap 1 beginbfrange <00> <FF> [<0041 endcmap");
    // /F9 refers to object 99, which this small file does not contain.
    pdf.addPage("/MediaBox [0 0 400 400] /Resources << /Font << /T3 " + W::ref(t3)
                        + " /F9 99 0 R /F4 << /Type "
                          "/Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode "
                        + W::ref(garbage) + " >> >> >>",
                "BT /T3 20 Tf 10 300 Td (AAA) Tj ET BT /F9 12 Tf 10 200 Td (xy) Tj ET BT /F4 12 Tf 10 100 Td "
                "(zz) Tj ET");
    TextPageHolder tp(pdf.build());
    QVERIFY(tp.text);
    // Only the three letters in the Type 3 font are certain. What the two other fonts yield is
    // left open; the text page merely has to load and neither crash nor recurse for ever.
    QVERIFY(FPDFText_CountChars(tp.text) >= 3);
    // The Type 3 glyph's box comes from its d1 operator.
    FS_POINTF p[4];
    QVERIFY(FPDFText_GetCharBox(tp.text, 0, &p[0], &p[1], &p[2], &p[3]));
    // The font matrix and the size 20 scale the glyph's 700 units to 700 x 0.001 x 20 = 14 points,
    // and its 400 units to 8. The 500 of /FontBBox would give 10 and a right edge at 20 instead of
    // 18.
    QVERIFY(qAbs(p[2].y - (300 + 14)) < 0.01);
    QVERIFY(qAbs(p[1].x - (10 + 8)) < 0.01);
}

// Helvetica whose codes show other letters: entries of an Encoding
// dictionary (Differences), maybe a ToUnicode stream of the writer.
QByteArray namedFont(W &pdf, const QByteArray &differences, const QByteArray &toUnicode = QByteArray())
{
    // The differences start with a code, and the names after it take that code and the ones
    // following: "65 /x /y" sets 65 and 66.
    QByteArray font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding "
                      "/BaseEncoding /WinAnsiEncoding /Differences ["
                      + differences + "] >>";
    // The test is for null, not for empty, so an empty but non-null map would still be written as
    // a stream. The stream is added to pdf, so the dictionary returned is valid only in that same
    // document.
    if (!toUnicode.isNull())
        font += " /ToUnicode " + W::ref(pdf.addStream(toUnicode));
    return font + " >>";
}

void TestEngineTextPage::wordsAsPdftotextGivesThem_data()
{
    // Rows hold whole files instead of content streams, as most need fonts, forms or catalog
    // entries of their own. The words are expected in reading order, joined by single spaces.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("words");

    const QByteArray box = "/MediaBox [0 0 400 400]";
    const QByteArray helvetica = "/F1 " + W::type1Font();
    {
        // Two groups, the second off in the default configuration; a form
        // in the hidden group and a membership dictionary over it.
        W pdf;
        const int on = pdf.add("<< /Type /OCG /Name (On) >>");
        const int off = pdf.add("<< /Type /OCG /Name (Off) >>");
        // With /AnyOn the content shows if at least one listed group is on. The only one listed is
        // off, so "member" has to disappear.
        const int md = pdf.add("<< /Type /OCMD /OCGs [" + W::ref(off) + "] /P /AnyOn >>");
        const int form = pdf.addStream("BT /F1 12 Tf 10 200 Td (inform) Tj ET",
                                       "/Type /XObject /Subtype /Form /BBox [0 0 400 400] /OC " + W::ref(off)
                                               + " /Resources << /Font << " + helvetica + " >> >>");
        pdf.setCatalogEntries("/OCProperties << /OCGs [" + W::ref(on) + " " + W::ref(off) + "] /D << /OFF ["
                              + W::ref(off) + "] >> >>");
        // BDC refers to the groups through the names under /Properties. The first EMC after
        // "nested" closes just the /Span, so hiding must follow the nesting and last until the
        // outer EMC.
        pdf.addPage(box + " /Resources << /Font << " + helvetica + " >> /XObject << /X1 " + W::ref(form)
                            + " >> /Properties << /On " + W::ref(on) + " /Off " + W::ref(off) + " /Md " + W::ref(md)
                            + " >> >>",
                    "/OC /On BDC " + W::text(10, 300, 12, "shown") + " EMC /OC /Off BDC " + W::text(10, 280, 12, "gone")
                            + " /Span << >> BDC " + W::text(10, 260, 12, "nested") + " EMC EMC /OC /Md BDC "
                            + W::text(10, 240, 12, "member") + " EMC /X1 Do " + W::text(10, 100, 12, "after"));
        QTest::newRow("optional content off") << pdf.build() << "shown after";
    }
    {
        // A text matrix that shrinks glyphs to a twentieth of a unit, and a
        // CTM that brings them back to 10 points.
        W pdf;
        // 200 x 0.05 x 1 gives letters of 10 points. The Td of -1.2 is scaled likewise, to 12
        // points down, so "keep all" is a line of its own.
        pdf.addPage(box + " /Resources << /Font << " + helvetica + " >> >>",
                    "q 200 0 0 200 10 300 cm BT /F1 1 Tf 0.05 0 0 0.05 0 0 Tm (Tiny letters) Tj 0 -1.2 Td "
                    "(keep all) Tj ET Q");
        QTest::newRow("very small scale") << pdf.build() << "Tiny letters keep all";
    }
    {
        // Letters placed one by one: close ones form a word; letters whose
        // font gives them no advance stand alone half an em apart.
        W pdf;
        // The widths cover code 0 alone, so "n", "e" and "t" have none. Steps of 10.87 at size
        // 19.79 are about 0.55 em.
        const QByteArray narrow = "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 0 /LastChar 0 "
                                  "/Widths [600] >>";
        pdf.addPage(box + " /Resources << /Font << " + helvetica + " /F2 " + narrow + " >> >>",
                    "BT /F1 12 Tf 10 300 Td (w) Tj 8.67 0 Td (o) Tj 6.67 0 Td (r) Tj 4 0 Td (d) Tj ET "
                    "BT /F2 19.79 Tf 10 200 Td (n) Tj 10.87 0 Td (e) Tj 10.87 0 Td (t) Tj ET");
        QTest::newRow("letters placed one by one") << pdf.build() << "word n e t";
    }
    {
        // "word" in 12-point Helvetica, each letter placed on its own with
        // these gaps (points) after the advance of the letter before: a
        // line whose letters all stand apart parts words only where a gap
        // is wider than its letter spacing.
        struct Spacing
        {
            const char *name;
            // Gaps after "w", "o" and "r", in this order; "d" ends the word and needs none.
            double gaps[3];
            const char *words;
        };
        // The same gap may or may not part a word: 4 points do so between letters that otherwise
        // touch, but not where 4 is the usual spacing and 8 the exception. Equal gaps of 6 points,
        // half the font size, part every letter.
        const Spacing spacings[] = {
                {"tracked letters", {3, 3, 3}, "word"},
                {"tracked letters, one gap wider", {2, 6, 2}, "wo rd"},
                {"tracked letters, the last gap wider", {4, 4, 8}, "wor d"},
                {"letters half an em apart", {6, 6, 6}, "w o r d"},
                {"one gap in a word", {0, 4, 0}, "wo rd"},
        };
        // The advances of "w", "o" and "r" at 12 points, for example 0.722 x 12 = 8.67.
        const double advances[3] = {8.67, 6.67, 4};
        for (const Spacing &sp : spacings) {
            QByteArray content = "BT /F1 12 Tf 10 300 Td (w) Tj";
            const char letters[] = "ord";
            // Td counts from the start of the previous letter, not from its end, so the advance is
            // added to the gap. For the gaps 2, 6, 2 the steps are 10.67, 12.67 and 6.
            for (int i = 0; i < 3; ++i)
                content += " " + QByteArray::number(advances[i] + sp.gaps[i]) + " 0 Td (" + letters[i] + ") Tj";
            W pdf;
            pdf.addPage(box + " /Resources << /Font << " + helvetica + " >> >>", content + " ET");
            QTest::newRow(sp.name) << pdf.build() << sp.words;
        }
    }
    {
        // Hebrew drawn in visual order (left to right on the page).
        W pdf;
        const QByteArray hebrew = namedFont(pdf, "65 /afii57664 /afii57665 /afii57666 /afii57667 /afii57668 /afii57669",
                                            W::toUnicodeMap({{0x41, QString(QChar(0x5D0))},
                                                             {0x42, QString(QChar(0x5D1))},
                                                             {0x43, QString(QChar(0x5D2))},
                                                             {0x44, QString(QChar(0x5D3))},
                                                             {0x45, QString(QChar(0x5D4))},
                                                             {0x46, QString(QChar(0x5D5))}}));
        // The codes A to F stand for six letters in alphabetical order. Drawn as "FED CBA", the
        // line starts at its right end, so it reads ABC, then DEF. The Latin line between the
        // Hebrew ones keeps its direction.
        pdf.addPage(box + " /Resources << /Font << " + helvetica + " /F2 " + hebrew + " >> >>",
                    "BT /F2 12 Tf 10 300 Td (FED CBA) Tj ET " + W::text(10, 280, 12, "abc def")
                            + " BT /F2 12 Tf 10 260 Td (CBA) Tj ET");
        QTest::newRow("right to left") << pdf.build()
                                       << QString::fromUtf8(
                                                  "\u05D0\u05D1\u05D2 \u05D3\u05D4\u05D5 abc def \u05D0\u05D1\u05D2");
    }
    {
        // Ligature glyphs named by their letters, without a ToUnicode map.
        W pdf;
        // The names take the codes 1 to 5, which the content stream uses as raw bytes between
        // ordinary letters: "o", code 1, "ce" must read "office".
        const QByteArray ligatures = namedFont(pdf, "1 /f_f_i /f_l /fi /T_h /ffl");
        pdf.addPage(box + " /Resources << /Font << /F2 " + ligatures + " >> >>",
                    "BT /F2 12 Tf 10 300 Td (o\001ce \002y \003t \004e wa\005e) Tj ET");
        QTest::newRow("ligature names") << pdf.build() << "office fly fit The waffle";
    }
    {
        // Cyrillic glyph names, once alone and once under a broken ToUnicode
        // map.
        W pdf;
        const QByteArray names = "65 /afii10017 /afii10018 /afii10019 /afii10066 /afii10067";
        const QByteArray plain = namedFont(pdf, names);
        const QByteArray useless = namedFont(pdf, names, "begincmap 1 beginbfrange <00> <FF> [<0041 endcmap");
        // The second line holds the same letters in reverse, so the expected words show which font
        // each came from. Both must be read by glyph name, the broken map notwithstanding.
        pdf.addPage(box + " /Resources << /Font << /F2 " + plain + " /F3 " + useless + " >> >>",
                    "BT /F2 12 Tf 10 300 Td (ABC DE) Tj ET BT /F3 12 Tf 10 280 Td (ED CBA) Tj ET");
        QTest::newRow("glyph names without ToUnicode")
                << pdf.build() << QString::fromUtf8("\u0410\u0411\u0412 \u0431\u0432 \u0432\u0431 \u0412\u0411\u0410");
    }
    // Simple fonts without ToUnicode or Differences whose embedded program
    // draws Cyrillic at the codes of "Privet mir" and names its glyphs: a
    // CFF program's built-in encoding (afii names), a TrueType program's
    // post table (uni names, a Macintosh cmap of those codes). Both are
    // DejaVu Sans glyphs cut down with fontTools.
    for (const char *program : {"cyrillic-builtin-encoding.cff", "cyrillic-at-latin-codes.ttf"})
        for (const char *flags : {"4", "32", "4 WinAnsi"}) {
            // The entry serves two purposes: its first two characters become the descriptor's
            // /Flags, and the ending "WinAnsi" adds a named encoding to the font.
            const QByteArray encoding = QByteArray(flags).endsWith("WinAnsi") ? " /Encoding /WinAnsiEncoding" : "";
            QFile f(QStringLiteral(VY_TEST_DATA_DIR "/engine/") + QLatin1String(program));
            // A failed check returns from this data function, so a missing font file also costs
            // all rows that would come after it.
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            const bool cff = QByteArray(program).endsWith(".cff");
            W pdf;
            // The two formats are embedded differently: a CFF program names its kind in /Subtype
            // and hangs on /FontFile3, a TrueType program gives its length in /Length1 and hangs
            // on /FontFile2.
            const int file = pdf.addStream(bytes, cff ? QByteArray("/Subtype /Type1C")
                                                      : "/Length1 " + QByteArray::number(bytes.size()));
            const int descriptor = pdf.add(
                    "<< /Type /FontDescriptor /FontName /CyrTest /Flags " + QByteArray(flags).left(2)
                    + " /FontBBox [0 -200 1000 800] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 "
                    + QByteArray(cff ? "/FontFile3 " : "/FontFile2 ") + W::ref(file) + " >>");
            QByteArray widths;
            // One width for each code from /FirstChar to /LastChar, 95 in all. The loop bounds and
            // these two entries have to change together.
            for (int c = 32; c <= 126; ++c)
                widths += " 600";
            const QByteArray font = "<< /Type /Font /Subtype " + QByteArray(cff ? "/Type1" : "/TrueType")
                                    + " /BaseFont /CyrTest /FirstChar 32 /LastChar 126 /Widths [" + widths
                                    + "] /FontDescriptor " + W::ref(descriptor) + encoding + " >>";
            pdf.addPage(box + " /Resources << /Font << /F2 " + font + " >> >>",
                        "BT /F2 20 Tf 10 300 Td (Privet mir) Tj ET");
            // wordsAsPdftotextGivesThem() looks at the start and the end of these row names to
            // decide whether to compare with pdftotext, so a new wording here has to be carried
            // over there.
            QTest::newRow(QByteArray(cff ? "glyph names of a CFF program" : "glyph names of a TrueType program")
                          + (encoding.isEmpty() ? QByteArray(", flags ") + flags : QByteArray(", standard encoding")))
                    << pdf.build() << QString::fromUtf8("\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440");
        }
}

void TestEngineTextPage::wordsAsPdftotextGivesThem()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, words);
    TextPageHolder tp(file);
    QVERIFY(tp.text);
    const QString text = textPageText(tp.text);
    const QStringList mine = wordsOf(text);
    QCOMPARE(mine.join(' '), words);
    // Character indices stay those of the text, generated spaces and line
    // breaks included, whatever order the characters were put in.
    QCOMPARE(text.size(), FPDFText_CountChars(tp.text));
    // One index stands for one UTF-16 unit of the text, which makes this comparison by position
    // possible.
    for (int i = 0; i < text.size(); ++i) {
        QCOMPARE(FPDFText_GetUnicode(tp.text, i), unsigned(text.at(i).unicode()));
        const bool generated = VyPDFText_GetCharType(tp.text, i) == 1;
        // Holds in both directions: a generated character has no place in an object, and a
        // character with any other type must have one.
        QCOMPARE(VyPDFText_GetCharIndexInObject(tp.text, i) < 0, generated);
    }
    // The directory is deleted with this object at the end of the function, so the file lasts for
    // the run of pdftotext.
    QTemporaryDir dir;
    const QString path = dir.filePath("words.pdf");
    QVERIFY(W::writeFile(path, file));
    bool ok = false;
    const QStringList reference = pdftotextWords(path, 1, &ok);
    // By now the engine's own words and indices have been checked, so a machine without pdftotext
    // loses only the comparison, though the row is reported as skipped.
    if (!ok)
        QSKIP("pdftotext is not available");
    // pdftotext reads a symbolic TrueType program's codes, and codes under
    // a named encoding, as the Latin letters of those codes, while the
    // glyphs drawn there are Cyrillic: this reads them by the names the
    // program gives the glyphs drawn.
    const QByteArray tag = QTest::currentDataTag();
    // Four of the six rows with embedded programs end here: the three TrueType ones and the CFF
    // one with a named encoding. The CFF rows with flags 4 and 32 are still compared.
    if (tag.startsWith("glyph names of a TrueType program") || tag.endsWith("standard encoding"))
        return;
    QCOMPARE(mine.join(' '), reference.join(' '));
}

// The main function made here creates no application object, so the tests cannot count on a
// running event loop.
QTEST_APPLESS_MAIN(TestEngineTextPage)
#include "tst_engine_textpage.moc"
