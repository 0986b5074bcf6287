// Saved files carry subsets of the fonts made from font programs: only the
// glyphs the content shows, found wherever the content shows them, drawing
// and reading back as the whole font did; the open document keeps the whole
// font, and a subset read back gets the whole program again for new text.
#include "EngineTestUtil.h"
#include "VyPeerProgram.h"
#include "VyTestPdfWriter.h"

#include "fpdf_edit.h"
#include "fpdf_text.h"
#include "fpdfview.h"
#include "vypdf_text.h"

#include <QDirIterator>
#include <QFile>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using W = VyTestPdfWriter;

// An absolute path, so on a machine without this face initTestCase reads nothing and skips the
// tests.
const char *const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The key is 27 bytes: eleven of name and bar, then sixteen equal ones. It is passed with its
// length, never as a C string. The same bytes go as /VYPDF_FontID into the hand-written files of
// glyphsFoundWhereverShown, so a change here changes both sides together.
const QByteArray kKey = QByteArray("DejaVuSans|") + QByteArray(16, '\x2a');

// A file that cannot be opened reads as empty, so callers need only test isEmpty().
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray emptyPage()
{
    W pdf;
    pdf.addPage("/MediaBox [0 0 300 200]");
    return pdf.build();
}

// With keyed false the key is null and its length 0, the one difference between the reference
// files and the subset ones. The caller closes the handle it gets.
FPDF_FONT loadFont(FPDF_DOCUMENT doc, const QByteArray &program, bool cid, bool keyed)
{
    return FPDFText_LoadFont(doc, reinterpret_cast<const unsigned char *>(program.constData()),
                             unsigned(program.size()), FPDF_FONT_TRUETYPE, cid ? 1 : 0,
                             keyed ? reinterpret_cast<const unsigned char *>(kKey.constData()) : nullptr,
                             keyed ? kKey.size() : 0);
}

// The text object belongs to this function until it is inserted, and to the page afterwards. A
// refused text is therefore destroyed here and false returned before the page is touched, which
// subsetTakesNewCharactersAfterReopening relies on.
bool writeLine(FPDF_DOCUMENT doc, FPDF_PAGE page, FPDF_FONT font, double y, const QString &text)
{
    FPDF_PAGEOBJECT t = FPDFPageObj_CreateTextObj(doc, font, 18);
    // QString::utf16() is terminated by a zero, as the wide string must be, and points into text,
    // which outlives the call.
    const FPDF_WIDESTRING segments[] = {reinterpret_cast<FPDF_WIDESTRING>(text.utf16())};
    if (!t || VyPDFTextObj_SetSegments(t, 1, segments, nullptr) != 1) {
        FPDFPageObj_Destroy(t);
        return false;
    }
    // No scaling, only a move: the baseline starts at x 10 and the given y. The content must be
    // generated after the insertion, or the new object would not be in the page's saved content
    // stream.
    FPDFPageObj_Transform(t, 1, 0, 0, 1, 10, y);
    FPDFPage_InsertObject(page, t, -1);
    return FPDFPage_GenerateContent(page, 1);
}

// The lines written into one page in one font, saved.
QByteArray savedLines(const QByteArray &program, bool cid, bool keyed, const QStringList &lines)
{
    OpenPage p(emptyPage());
    FPDF_FONT font = loadFont(p.doc, program, cid, keyed);
    for (int i = 0; i < lines.size(); ++i)
        writeLine(p.doc, p.page, font, 150 - 40 * i, lines.at(i));
    FPDFFont_Close(font);
    return saveBytes(p.doc, 0);
}

QString writeTemp(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    W::writeFile(path, bytes);
    return path;
}

// Pixels are compared as the bytes of the PNG file, which works because both sides come from the
// same tool at the same resolution. The image's name is made from the PDF's (whole.pdf gives
// whole.pdf.png), so two files in one directory do not overwrite each other. A failed run gives an
// empty array, which the caller has to rule out before comparing.
QByteArray mutoolPixels(const QTemporaryDir &dir, const QString &pdf)
{
    const QString png = pdf + ".png";
    const VyPeerRun run = runPeer(QStringLiteral("mutool"), {"draw", "-q", "-r", "96", "-o", png, pdf, "1"});
    return run.exitCode == 0 ? readFile(png) : QByteArray();
}

QByteArray pdftotext(const QString &pdf)
{
    return runPeer(QStringLiteral("pdftotext"), {"-layout", pdf, "-"}).output;
}

// The lines of pdffonts naming DejaVu Sans.
QStringList pdffontsLines(const QString &pdf)
{
    // The filter drops the table's heading and other fonts, so a count of one means a single
    // DejaVu font in the file.
    const VyPeerRun run = runPeer(QStringLiteral("pdffonts"), {pdf});
    return QString::fromUtf8(run.output).split('\n').filter(QStringLiteral("DejaVu"));
}

// Tests that compare through outside programs skip when one of the four is missing, rather than
// fail.
bool peersPresent()
{
    for (const char *p : {"mutool", "pdftotext", "pdffonts", "qpdf"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(p)).isEmpty())
            return false;
    }
    return true;
}

// Matches a name with a subset tag, six capitals and a plus as in ABCDEF+DejaVuSans, followed by
// three yes columns: embedded, subset, and with a Unicode map. A whole font has no tag and does
// not match.
const QRegularExpression kSubsetLine(QStringLiteral("^[A-Z]{6}\\+DejaVu.*\\byes\\s+yes\\s+yes\\b"));

} // namespace

class TestEngineFontSubset : public QObject
{
    Q_OBJECT

    QByteArray m_program;

private slots:
    void initTestCase()
    {
        FPDF_InitLibrary();
        // Read once and shared by the tests, which only read it. A skip in initTestCase skips
        // every test function of the class, so they need not check for an empty program.
        m_program = readFile(QString::fromLatin1(kDejaVu));
        if (m_program.isEmpty())
            QSKIP("DejaVu Sans is not installed");
    }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }
    void savedFileCarriesSubset_data();
    void savedFileCarriesSubset();
    void subsetTakesNewCharactersAfterReopening();
    void glyphsFoundWhereverShown_data();
    void glyphsFoundWhereverShown();
    void damagedFilesSave();
};

void TestEngineFontSubset::savedFileCarriesSubset_data()
{
    QTest::addColumn<bool>("cid");
    QTest::newRow("CID-keyed") << true;
    QTest::newRow("simple") << false;
}

void TestEngineFontSubset::savedFileCarriesSubset()
{
    QFETCH(bool, cid);
    if (!peersPresent())
        QSKIP("mutool, poppler-utils or qpdf missing");
    // The second line goes beyond ASCII, so the mapping back to Unicode is tested as well as the
    // drawing.
    const QStringList lines = {QStringLiteral("Quillmark 2026"), QStringLiteral("gr\u00fc\u00dfe \u00e9t\u00e9")};
    // Without a font key the engine leaves the font whole: the file to
    // compare with.
    const QByteArray whole = savedLines(m_program, cid, false, lines);
    const QByteArray subset = savedLines(m_program, cid, true, lines);
    // Makes sure the reference holds the whole face; otherwise the comparisons below would set one
    // subset against another. The next limit rules out the whole face in the keyed file.
    QVERIFY(whole.size() > m_program.size());
    QVERIFY2(subset.size() < 40000, QByteArray::number(subset.size()));

    QTemporaryDir dir;
    const QString wholePath = writeTemp(dir, "whole.pdf", whole);
    const QString subsetPath = writeTemp(dir, "subset.pdf", subset);
    QByteArray report;
    QVERIFY2(qpdfCheckClean(subsetPath, &report), report);
    const QStringList fonts = pdffontsLines(subsetPath);
    QCOMPARE(fonts.size(), 1);
    QVERIFY2(kSubsetLine.match(fonts.first()).hasMatch(), qPrintable(fonts.first()));
    QCOMPARE(pdftotext(subsetPath), pdftotext(wholePath));
    // Equal outputs could both be empty or both be wrong, so the text itself is looked for too.
    QVERIFY(pdftotext(subsetPath).contains(lines.at(1).toUtf8()));
    const QByteArray drawn = mutoolPixels(dir, subsetPath);
    // mutoolPixels gives an empty array on failure, and two failures would compare equal.
    QVERIFY(!drawn.isEmpty());
    QCOMPARE(drawn, mutoolPixels(dir, wholePath));

    // The engine draws and reads it the same too.
    OpenPage a(whole), b(subset);
    QCOMPARE(renderPixels(b.page, 300, 200), renderPixels(a.page, 300, 200));
    FPDF_TEXTPAGE ta = FPDFText_LoadPage(a.page), tb = FPDFText_LoadPage(b.page);
    // The counts are compared first, so that the loop's index is valid in both text pages.
    QCOMPARE(FPDFText_CountChars(tb), FPDFText_CountChars(ta));
    for (int i = 0; i < FPDFText_CountChars(ta); ++i)
        QCOMPARE(FPDFText_GetUnicode(tb, i), FPDFText_GetUnicode(ta, i));
    FPDFText_ClosePage(ta);
    FPDFText_ClosePage(tb);
}

// Saves one word, reopens the file, and finds the cut-down font by its key. New text is first
// refused, then accepted once the whole program is restored, and the second save must match a file
// where both lines were written in one go.
void TestEngineFontSubset::subsetTakesNewCharactersAfterReopening()
{
    if (!peersPresent())
        QSKIP("mutool, poppler-utils or qpdf missing");
    const QString first = QStringLiteral("Hello");
    const QString later = QStringLiteral("Zebra \u03a9\u03bc\u03ad\u03b3\u03b1 %&");
    // Only the glyphs of this word are in the saved font, which is what makes the first attempt at
    // the later text fail.
    const QByteArray saved = savedLines(m_program, true, true, {first});
    QByteArray again;
    {
        OpenPage p(saved);
        FPDF_FONT found =
                VyPDFText_FindLoadedFont(p.doc, reinterpret_cast<const unsigned char *>(kKey.constData()), kKey.size());
        QVERIFY(found);
        QCOMPARE(VyPDFText_IsFontSubset(found), 1);
        // The subset lacks the new letters: not written, nothing written.
        QVERIFY(!writeLine(p.doc, p.page, found, 110, later));
        // The handle found before the restoring stays in use after it: the same font takes the new
        // text, and no second font is added.
        QCOMPARE(VyPDFText_RestoreFontProgram(p.doc, found,
                                              reinterpret_cast<const unsigned char *>(m_program.constData()),
                                              unsigned(m_program.size())),
                 1);
        QVERIFY(writeLine(p.doc, p.page, found, 110, later));
        FPDFFont_Close(found);
        again = saveBytes(p.doc, 0);
    }

    QVERIFY2(again.size() < 40000, QByteArray::number(again.size()));
    // The reference is unkeyed and so keeps the whole face, with the two lines at the same heights
    // as in the reopened file.
    const QByteArray whole = savedLines(m_program, true, false, {first, later});
    QTemporaryDir dir;
    const QString wholePath = writeTemp(dir, "whole.pdf", whole);
    const QString againPath = writeTemp(dir, "again.pdf", again);
    QVERIFY(qpdfCheckClean(againPath));
    // Still one font, a subset of both texts' glyphs.
    const QStringList fonts = pdffontsLines(againPath);
    QCOMPARE(fonts.size(), 1);
    QVERIFY2(kSubsetLine.match(fonts.first()).hasMatch(), qPrintable(fonts.first()));
    QCOMPARE(pdftotext(againPath), pdftotext(wholePath));
    QCOMPARE(mutoolPixels(dir, againPath), mutoolPixels(dir, wholePath));
}

void TestEngineFontSubset::glyphsFoundWhereverShown_data()
{
    QTest::addColumn<QByteArray>("place");
    // Whether the saved file should carry a subset. Only the font named in the form's default
    // resources is expected to stay whole, although its page shows the same text as the first row.
    QTest::addColumn<bool>("subset");
    QTest::newRow("page, Tj") << QByteArray("page") << true;
    QTest::newRow("page, TJ with kerning") << QByteArray("kerning") << true;
    QTest::newRow("literal string, octal escapes") << QByteArray("literal") << true;
    QTest::newRow("quote operators") << QByteArray("quotes") << true;
    QTest::newRow("font back after Q") << QByteArray("restore") << true;
    QTest::newRow("after an inline image") << QByteArray("inline") << true;
    QTest::newRow("after a damaged inline image") << QByteArray("damaged inline") << true;
    QTest::newRow("form drawn in the page's font") << QByteArray("inherit") << true;
    QTest::newRow("form in a form, own resources") << QByteArray("nested") << true;
    QTest::newRow("tiling pattern") << QByteArray("pattern") << true;
    QTest::newRow("annotation appearance") << QByteArray("annotation") << true;
    QTest::newRow("font of the form's resources") << QByteArray("acroform") << false;
}

void TestEngineFontSubset::glyphsFoundWhereverShown()
{
    QFETCH(QByteArray, place);
    QFETCH(bool, subset);
    // The glyphs of "Hi" and "!" as codes of an Identity-H font.
    const QRawFont raw(m_program, 20);
    // Identity-H takes two-byte codes as CIDs, and the identity CIDToGIDMap takes those as glyph
    // indexes, so the face's own indexes can be written straight into the content. The size given
    // to QRawFont does not affect them.
    const QVector<quint32> gids = raw.glyphIndexesForString(QStringLiteral("Hi!"));
    QCOMPARE(gids.size(), 3);
    // High byte first: a glyph index of 300, 0x012C, becomes the bytes 01 2C.
    auto code = [&](int i) { return QByteArray(1, char(gids[i] >> 8)) + char(gids[i] & 0xFF); };
    const QByteArray hi = W::hexString(code(0) + code(1));
    const QByteArray bang = W::hexString(code(2));

    W pdf;
    const int file = pdf.addStream(m_program, "/Length1 " + QByteArray::number(m_program.size()));
    const int descriptor = pdf.add("<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 "
                                   "1793 1232] /ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 "
                                   "/FontFile2 "
                                   + W::ref(file) + " >>");
    const int cidFont = pdf.add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << "
                                "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
                                + W::ref(descriptor) + " /CIDToGIDMap /Identity /DW 700 >>");
    // The key entry is what lets VyPDFText_FindLoadedFont find this hand-written font below.
    const QByteArray font = W::ref(pdf.add("<< /VYPDF_FontID " + W::hexString(kKey)
                                           + " /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H "
                                             "/DescendantFonts ["
                                           + W::ref(cidFont) + "] >>"));
    const QByteArray fonts = "/Font << /F1 " + font + " /F2 " + W::type1Font() + " >>";
    // This one sets no font and draws in whatever font is current, which the restore and inherit
    // cases need; the next sets /F1 itself.
    const QByteArray show = "BT 20 100 Td " + hi + " Tj ET\n";
    const QByteArray shown = "BT /F1 40 Tf 20 100 Td " + hi + " Tj ET\n";
    auto form = [&](const QByteArray &resources, const QByteArray &content) {
        return W::ref(pdf.addStream(content, "/Type /XObject /Subtype /Form /BBox [0 0 300 200] " + resources));
    };
    QByteArray resources = fonts;
    QByteArray content;
    if (place == "page" || place == "acroform") {
        content = shown + "BT /F1 40 Tf 150 100 Td " + bang + " Tj ET\n";
    } else if (place == "kerning") {
        // TJ numbers are thousandths of the font size and are subtracted: -400 at size 40 moves
        // the second glyph 16 units to the right.
        content = "BT /F1 40 Tf 20 100 Td [" + W::hexString(code(0)) + " -400 " + W::hexString(code(1)) + "] TJ ET\n";
    } else if (place == "literal") {
        // Three digits for each byte, so that a digit after an escape cannot be read as part of
        // it: 0x2B becomes \053. The cast to uchar keeps bytes above 127 from turning negative.
        QByteArray octal = "(";
        for (char c : code(0) + code(1))
            octal += '\\' + QByteArray::number(uchar(c), 8).rightJustified(3, '0');
        content = "BT /F1 40 Tf 20 100 Td " + octal + ") Tj ET\n";
    } else if (place == "quotes") {
        // Both operators move down a line by the leading of 45 before showing: the first text
        // lands at y 105, the second at 60. The numbers 2 and 1 before the second string set word
        // and character spacing.
        content = "BT /F1 40 Tf 45 TL 20 150 Td " + hi + " ' 2 1 " + bang + " \" ET\n";
    } else if (place == "restore") {
        // The inner Q drops /F2 and brings /F1 back, so the codes shown next belong to DejaVu. A
        // scan that did not save and restore the font with q and Q would credit them to the other
        // font.
        content = "q BT /F1 40 Tf ET q BT /F2 12 Tf ET Q " + show + "Q\n";
    } else if (place == "inline") {
        // The image's bytes read "EI" themselves.
        content = "q 40 0 0 40 200 20 cm BI /W 2 /H 1 /CS /G /BPC 8 ID EI EI Q\n" + shown;
    } else if (place == "damaged inline") {
        // The image cannot be read: its colour space is unknown.
        content = "q 40 0 0 40 200 20 cm BI /W 2 /H 1 /CS /Nonesuch /BPC 8 ID ab EI Q\n" + shown;
    } else if (place == "inherit") {
        // The form has neither resources nor a Tf of its own, so its font comes from the graphics
        // state at the Do, set by the page.
        resources += " /XObject << /X1 " + form(QByteArray(), show) + " >>";
        content = "BT /F1 40 Tf ET /X1 Do\n";
    } else if (place == "nested") {
        // The inner form knows the font as /G7 through its own resources, two levels below the
        // page, so the name has to be looked up there.
        const QByteArray inner =
                form("/Resources << /Font << /G7 " + font + " >> >>", "BT /G7 40 Tf 20 100 Td " + hi + " Tj ET\n");
        resources +=
                " /XObject << /X1 " + form("/Resources << /XObject << /X2 " + inner + " >> >>", "/X2 Do\n") + " >>";
        content = "/X1 Do\n";
    } else if (place == "pattern") {
        // The pattern cell is as large as the page, so filling the page's rectangle draws the text
        // once. The page's own content shows no text.
        const int pattern = pdf.addStream(shown, "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 "
                                                 "300 200] /XStep 300 /YStep 200 /Resources << "
                                                         + fonts + " >>");
        resources += " /Pattern << /P1 " + W::ref(pattern) + " >>";
        content = "/Pattern cs /P1 scn 0 0 300 200 re f\n";
    } else if (place == "annotation") {
        // The page's content only sets a colour, leaving the appearance as the one place that
        // shows the glyphs. The page is added here because the annotation needs its number, and so
        // the common addPage below leaves this case out.
        const QByteArray appearance = form("/Resources << " + fonts + " >>", shown);
        const int page = pdf.addPage("/MediaBox [0 0 300 200] /Resources << " + resources + " >>", QByteArray("0 g\n"));
        pdf.addAnnotation(page, "/Subtype /Square /Rect [0 0 300 200] /AP << /N " + appearance + " >>");
    }
    if (place == "acroform")
        pdf.setCatalogEntries("/AcroForm << /Fields [] /DR << /Font << /Helv " + font + " >> >> >>");
    if (place != "annotation")
        pdf.addPage("/MediaBox [0 0 300 200] /Resources << " + resources + " >>", content);
    const QByteArray original = pdf.build();

    OpenPage before(original);
    QVERIFY(before.page);
    // A file an earlier save left with the whole face: the face is found by
    // its key for an edit, and saving cuts it down.
    FPDF_FONT found = VyPDFText_FindLoadedFont(before.doc, reinterpret_cast<const unsigned char *>(kKey.constData()),
                                               kKey.size());
    QVERIFY(found);
    FPDFFont_Close(found);
    // FPDF_ANNOT is needed for the annotation case, whose text would otherwise be missing from
    // both renderings.
    const QByteArray expected = renderPixels(before.page, 300, 200, FPDF_ANNOT);
    // Something is drawn: the text shows.
    QVERIFY(expected.count('\xff') < expected.size() - 1000);
    const QByteArray saved = saveBytes(before.doc, 0);
    // One comparison serves both outcomes: a subset must bring the file under a quarter of the
    // font program's size, and the font that stays whole must not.
    QCOMPARE(saved.size() < m_program.size() / 4, subset);
    OpenPage after(saved);
    QVERIFY(after.page);
    QCOMPARE(renderPixels(after.page, 300, 200, FPDF_ANNOT), expected);
}

// Damaged files of the corpus saved with a line of new text: the scan of
// the shown glyphs meets what MuPDF refuses to read, and leaves nothing
// behind (the sanitizer run checks the leaks).
void TestEngineFontSubset::damagedFilesSave()
{
    QDirIterator it(QStringLiteral(VY_CORPUS_DIR), {QStringLiteral("*-fuzzed.pdf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int saved = 0;
    while (it.hasNext()) {
        const QByteArray bytes = readFile(it.next());
        OpenPage p(bytes);
        // Some damaged files give no page to write on; they are passed over and not counted.
        if (!p.page)
            continue;
        FPDF_FONT font = loadFont(p.doc, m_program, true, true);
        QVERIFY(font);
        // The result is not checked, since what matters here is the save that follows.
        writeLine(p.doc, p.page, font, 20, QStringLiteral("Hi"));
        FPDFFont_Close(font);
        bool ok = false;
        saveBytes(p.doc, 0, &ok);
        saved += ok ? 1 : 0;
    }
    // The count only tells whether there was anything to save; a single file refused by the save
    // does not fail the test.
    if (!saved)
        QSKIP("the corpus is absent");
}

// QRawFont needs a GUI application, so the guiless main will not do here.
QTEST_MAIN(TestEngineFontSubset)
#include "tst_engine_font_subset.moc"
