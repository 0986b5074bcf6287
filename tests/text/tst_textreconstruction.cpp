// Page text rebuilt as the program's own text boxes, on a test-made page:
// an embedded, subset-named Liberation Serif with kerning and character
// spacing, Helvetica and Courier in two columns at several sizes, and a
// caption turned by 30 degrees. Rebuilt and saved, the page draws the same
// at 100 dpi in mutool and pdftotext reads the same words; the issues of
// analysis only, own text and generated characters; a word blackened
// inside a text box. With the corpus, a small real-world file rebuilt reads
// and draws the same too.
#include "TextTestUtil.h"

#include "../common/VyPeerProgram.h"
#include "../document/VyTextTestDocument.h"
#include "VyPDFTextFragWriter.h"
#include "VyPDFTextLayout.h"
#include "VyTextCursor.h"

#include <fpdf_edit.h>
#include <vypdf_text.h>

#include <QImage>
#include <QtTest>

using namespace VyTextTest;

namespace {

using W = VyTestPdfWriter;

const char *const SerifFile = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";

// A /Widths array for codes 32 to 126 from an installed face's advances,
// scaled; empty without the face.
QByteArray widthsOf(const QString &p_postScriptName, double p_scale = 1.0)
{
    VyFTFaceHandle *handle = face(p_postScriptName);
    FT_Face ft = handle ? handle->ftFace() : nullptr;
    if (!ft)
        return QByteArray();
    QByteArray widths = "[";
    for (uint code = 32; code <= 126; ++code) {
        QVector<VyFTGlyphInfo> glyphs;
        handle->mapToGlyphs({code}, glyphs, nullptr);
        long x = 0, y = 0;
        if (!glyphs.isEmpty() && glyphs.first().glyphIndex > 0)
            handle->unscaledAdvance(FT_UInt(glyphs.first().glyphIndex), x, y);
        widths += QByteArray::number(qRound(x * 1000.0 * p_scale / ft->units_per_EM)) + ' ';
    }
    return widths + "]";
}

// The page: Liberation Serif (F1, embedded), Helvetica (F2), Courier (F3).
QByteArray testPage()
{
    QFile file(QString::fromLatin1(SerifFile));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray program = file.readAll();
    const QByteArray widths = widthsOf("LiberationSerif");
    if (widths.isEmpty())
        return QByteArray();

    W pdf;
    const int fontFile = pdf.addStream(program, "/Length1 " + QByteArray::number(program.size()));
    const int descriptor = pdf.add("<< /Type /FontDescriptor /FontName /ABCDEF+LiberationSerif /Flags 34 "
                                   "/FontBBox [-543 -303 1278 981] /ItalicAngle 0 /Ascent 891 /Descent -216 "
                                   "/CapHeight 662 /StemV 80 /FontFile2 "
                                   + W::ref(fontFile) + " >>");
    const QByteArray serifFont = "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+LiberationSerif /FirstChar 32 "
                                 "/LastChar 126 /Widths "
                                 + widths + " /Encoding /WinAnsiEncoding /FontDescriptor " + W::ref(descriptor) + " >>";
    const QByteArray content = "BT /F3 16 Tf 40 740 Td (Two columns of text) Tj ET\n"
                               "BT /F1 12 Tf 40 700 Td [(Wave) 90 (ring) -30 ( tides)] TJ ET\n"
                               "BT /F1 12 Tf 40 685 Td 0.6 Tc (spaced out line) Tj ET\n"
                               "BT /F1 12 Tf 40 670 Td (under the moon) Tj ET\n"
                               "BT /F1 12 Tf 40 640 Td (after a blank line) Tj ET\n"
                               "BT /F2 10 Tf 320 700 Td (Right column words) Tj ET\n"
                               "BT /F2 10 Tf 320 685 Td (in plain Helvetica) Tj ET\n"
                               "BT 0.8 0 0 rg /F2 14 Tf 320 660 Td (Red and larger) Tj ET\n"
                               "BT /F2 11 Tf 0.866025 0.5 -0.5 0.866025 120 420 Tm (A turned caption) Tj ET\n";
    pdf.addPage("/MediaBox [0 0 612 792] /Resources << /Font << /F1 " + serifFont + " /F2 " + W::type1Font("Helvetica")
                        + " /F3 " + W::type1Font("Courier") + " >> >>",
                content);
    return pdf.build();
}

QStringList words(const QString &p_file)
{
    const VyPeerRun run = runPeer("pdftotext", {"-layout", p_file, "-"});
    return QString::fromUtf8(run.output).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
}

QImage draw(const QString &p_file, const QString &p_out)
{
    const VyPeerRun run = runPeer("mutool", {"draw", "-q", "-r", "100", "-o", p_out, p_file, "1"});
    return run.exitCode == 0 ? QImage(p_out).convertToFormat(QImage::Format_Grayscale8) : QImage();
}

// Dark pixels of a that have no dark pixel within 1 px in b.
int unmatchedDarkPixels(const QImage &p_a, const QImage &p_b)
{
    int unmatched = 0;
    for (int y = 0; y < p_a.height(); ++y) {
        const uchar *row = p_a.constScanLine(y);
        for (int x = 0; x < p_a.width(); ++x) {
            if (row[x] >= 128)
                continue;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy) {
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const int u = x + dx, v = y + dy;
                    found = u >= 0 && v >= 0 && u < p_b.width() && v < p_b.height() && p_b.constScanLine(v)[u] < 128;
                }
            }
            unmatched += found ? 0 : 1;
        }
    }
    return unmatched;
}

// Saved rebuilt, a file reads the same words in pdftotext and draws the
// same dark pixels, within 1 px, in mutool at 100 dpi.
void compareWithOriginal(const QString &p_original, const QString &p_rebuilt)
{
    QByteArray check;
    QVERIFY2(qpdfCheckClean(p_rebuilt, &check), check.constData());
    QCOMPARE(words(p_rebuilt), words(p_original));
    QTemporaryDir pictures;
    const QImage before = draw(p_original, pictures.filePath("a.png"));
    const QImage after = draw(p_rebuilt, pictures.filePath("b.png"));
    QVERIFY(!before.isNull() && before.size() == after.size());
    const int missing = unmatchedDarkPixels(before, after);
    const int extra = unmatchedDarkPixels(after, before);
    QVERIFY2(missing == 0 && extra == 0, qPrintable(QString("%1 missing, %2 extra").arg(missing).arg(extra)));
}

bool peersMissing()
{
    for (const char *program : {"pdftotext", "qpdf", "mutool"}) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            return true;
    }
    return false;
}

int objectCount(VyPDFPage *p_page)
{
    VyPDFEngineLocker locker;
    return FPDFPage_CountObjects(p_page->handle());
}

} // namespace

class TestTextReconstruction : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        start();
        VyPDFTextLayout::install();
    }
    void cleanupTestCase() { stop(); }
    void rebuiltPageLooksAndReadsTheSame();
    void rebuiltCorpusPageLooksAndReadsTheSame();
    void standInFaceKeepsTheSpaces();
    void standInFaceKeepsTheWords_data();
    void standInFaceKeepsTheWords();
    void rightToLeftWordsStayInTheirOrder();
    void issues_data();
    void issues();
    void blackenedWordLeavesABox_data();
    void blackenedWordLeavesABox();
    void typingKeepsTheLinesAndSpacing_data();
    void typingKeepsTheLinesAndSpacing();
};

void TestTextReconstruction::rebuiltPageLooksAndReadsTheSame()
{
    if (peersMissing())
        QSKIP("a peer program is missing");
    const QByteArray bytes = testPage();
    QVERIFY(!bytes.isEmpty());
    VyTextTestDocument doc;
    doc.open(bytes);
    const QString original = doc.path();
    const auto page = doc.page(0);
    page->selectAllText();

    const VyTextEditsGenerationReport analysis = doc.document()->generateTextEditsFromSelection(true);
    QCOMPARE(analysis.code, 1);
    QVERIFY(analysis.documents.isEmpty());
    // The subset's key keeps its prefix.
    QCOMPARE(analysis.substitutedFonts.value("ABCDEF+LiberationSerif (LiberationSerif)"),
             QString("Liberation Serif Regular"));
    QVERIFY(page->pageText()->hasSelection());

    const VyTextEditsGenerationReport report = doc.document()->generateTextEditsFromSelection(false);
    QCOMPARE(report.code, 1);
    QCOMPARE(report.documents.size(), 2); // the level text and the caption
    QVERIFY(!page->pageText()->hasSelection());
    const QString rebuilt = doc.saveCopy("rebuilt.pdf");
    QVERIFY(!rebuilt.isEmpty());
    compareWithOriginal(original, rebuilt);
}

// A small real-world file: every character of its page rebuilt.
void TestTextReconstruction::rebuiltCorpusPageLooksAndReadsTheSame()
{
    QFile file(QStringLiteral(VY_CORPUS_DIR "/pdfium/hello_world.pdf"));
    if (!file.open(QIODevice::ReadOnly))
        QSKIP("the corpus is absent");
    if (peersMissing())
        QSKIP("a peer program is missing");
    VyTextTestDocument doc;
    doc.open(file.readAll());
    doc.page(0)->selectAllText();
    const VyTextEditsGenerationReport report = doc.document()->generateTextEditsFromSelection(false);
    QVERIFY(report.code != 0);
    QVERIFY(!report.documents.isEmpty());
    const QString rebuilt = doc.saveCopy("rebuilt.pdf");
    QVERIFY(!rebuilt.isEmpty());
    compareWithOriginal(doc.path(), rebuilt);
}

// Helvetica Bold drawn with widths a quarter narrower than its own (as
// when a document's font is not installed and a wider face stands in),
// the words set apart by TJ gaps of a quarter em as typesetters write
// them: measured with the stand-in's wider glyphs the gaps shrink below
// half a space, yet the rebuilt box holds the spaces.
void TestTextReconstruction::standInFaceKeepsTheSpaces()
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is missing");
    const QByteArray widths = widthsOf("LiberationSans-Bold", 0.75);
    QVERIFY(!widths.isEmpty());
    W pdf;
    pdf.addPage("/MediaBox [0 0 612 792] /Resources "
                        + W::fontResources(
                                {W::type1Font("Helvetica-Bold", "/FirstChar 32 /LastChar 126 /Widths " + widths)}),
                "BT /F1 18 Tf 40 700 Td [(Just-in-T)18(ime)-250(T)74(ype)-250(Specialization)] TJ ET\n");
    VyTextTestDocument doc;
    doc.open(pdf.build());
    const QString original = doc.path();
    QCOMPARE(words(original), QStringList({"Just-in-Time", "Type", "Specialization"}));
    doc.page(0)->selectAllText();
    const VyTextEditsGenerationReport report = doc.document()->generateTextEditsFromSelection(false);
    QVERIFY(report.code != 0);
    QCOMPARE(report.documents.size(), 1);
    // The box holds the spaces: the page's own text and a saved copy read
    // the words apart.
    const QString shown = doc.pageText(0).simplified();
    QVERIFY2(shown.contains("Just-in-Time Type Specialization"), qPrintable(shown));
    const QString rebuilt = doc.saveCopy("stand-in.pdf");
    QVERIFY(!rebuilt.isEmpty());
    QCOMPARE(words(rebuilt).join(' '), words(original).join(' '));
}

// Words the page reads stay whole, and apart, once rebuilt and saved,
// whatever the stand-in face does to the gaps: a font that is not
// installed stands in by its name (a bold one by a bold face, a typewriter
// one by a fixed-pitch face: with the wrong face the gaps between its
// narrower characters read as spaces, "Theor y", "f or"); a face narrower
// than the font's widths leaves gaps inside words; letter spacing is no
// word break; a gap the page reads as a space stays one where the
// stand-in's space is wider; a word split by a line-end hyphen goes on at
// the start of the next row, behind no leading space; a word written
// vertically is not drawn over itself; a raised word ending stays with
// its word; lines drawn over each other, or gathered into one row from
// two places, stay apart. The first character of the last word keeps its
// place.
void TestTextReconstruction::standInFaceKeepsTheWords_data()
{
    QTest::addColumn<QByteArray>("baseFont");
    QTest::addColumn<QString>("widthsFace");
    QTest::addColumn<double>("widthScale");
    QTest::addColumn<int>("spaceWidth"); // -1: the face's
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("cmap"); // a CID font's encoding (a simple font without)
    QTest::addColumn<bool>("placeKept"); // the last word starts where it did
    auto line = [](const QByteArray &p_text) { return "BT /F1 11 Tf 40 700 Td " + W::literal(p_text) + " Tj ET\n"; };
    QTest::newRow("bold by name") << QByteArray("EMMONL+Cambria-Bold") << "LiberationSerif-Bold" << 1.0 << -1
                                  << line("Theory proposed for the external control of perceived relevance")
                                  << QByteArray() << true;
    QTest::newRow("typewriter") << QByteArray("RRLDLB+CMTT9") << "LiberationMono" << 1.0 << -1
                                << line("for (var i = 2; i < 100; ++i) if (!primes[i]) continue;") << QByteArray()
                                << true;
    QTest::newRow("wider widths") << QByteArray("FAAAAJ+FedraSerifAStdMedium") << "LiberationSerif" << 1.3 << -1
                                  << line("Our some text some text. We some text") << QByteArray() << true;
    QTest::newRow("letter spaced") << QByteArray("ABCDEF+LiberationSans") << "LiberationSans" << 1.0 << -1
                                   << QByteArray("BT /F1 20 Tf 40 700 Td 5 Tc (CORRECT SPACING) Tj ET\n")
                                   << QByteArray() << true;
    QTest::newRow("narrow space") << QByteArray("ABCDEF+LiberationSerif") << "LiberationSerif" << 1.0 << 120
                                  << QByteArray("BT /F1 10 Tf 40 700 Td [(one)-100(two)-100(three)] TJ ET\n")
                                  << QByteArray() << true;
    QTest::newRow("line-end hyphen") << QByteArray("ABCDEF+LiberationSerif") << "LiberationSerif" << 1.0 << -1
                                     << QByteArray(
                                                "BT /F1 10 Tf 40 700 Td (Tablet splits are treated as initi-) Tj ET\n"
                                                "BT /F1 10 Tf 41.2 688 Td (ated by the server, and) Tj ET\n"
                                                "BT /F1 10 Tf 40 676 Td (finished by it.) Tj ET\n")
                                     << QByteArray() << true;
    // Vertical writing: each character set below the one before.
    QTest::newRow("vertical") << QByteArray("Helvetica") << "LiberationSans" << 1.0 << -1
                              << QByteArray("BT /F1 12 Tf 40 700 Td <00480065006c006c006f0020> Tj "
                                            "<0057006f0072006c00640021> Tj ET\n")
                              << QByteArray("UniGB-UTF16-V") << true;
    // A raised ending of a number.
    QTest::newRow("superscript") << QByteArray("ABCDEF+LiberationSerif") << "LiberationSerif" << 1.0 << -1
                                 << QByteArray("BT /F1 11 Tf 40 700 Td (between the 240) Tj 4 Ts (th) Tj 0 Ts "
                                               "( and the 260) Tj 4 Ts (th) Tj 0 Ts ( character) Tj ET\n")
                                 << QByteArray() << true;
    // One row gathered from two places, another line drawn between them.
    QTest::newRow("row from two places")
            << QByteArray("ABCDEF+LiberationSans") << "LiberationSans" << 1.0 << -1
            << QByteArray("BT /F1 12 Tf 40 700 Td (Hello) Tj ET BT /F1 12 Tf 100 650 Td (Goodbye) Tj ET "
                          "BT /F1 12 Tf 68.68 700 Td (world) Tj ET\n")
            << QByteArray() << true;
    // Lines drawn over each other, another one drawn between them: the row
    // takes them one after the other.
    QTest::newRow("drawn over each other")
            << QByteArray("ABCDEF+LiberationSans") << "LiberationSans" << 1.0 << -1
            << QByteArray("BT /F1 12 Tf 40 700 Td (Hello, world!) Tj ET BT /F1 12 Tf 40 650 Td (Goodbye) Tj ET "
                          "BT /F1 12 Tf 40 700 Td (Greetings, all!) Tj ET\n")
            << QByteArray() << false;
}

void TestTextReconstruction::standInFaceKeepsTheWords()
{
    QFETCH(QByteArray, baseFont);
    QFETCH(QString, widthsFace);
    QFETCH(double, widthScale);
    QFETCH(int, spaceWidth);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, cmap);
    QFETCH(bool, placeKept);
    QByteArray widths = widthsOf(widthsFace, widthScale);
    QVERIFY(!widths.isEmpty());
    if (spaceWidth >= 0)
        widths = "[" + QByteArray::number(spaceWidth) + widths.mid(widths.indexOf(' '));
    W pdf;
    const int descriptor = pdf.add("<< /Type /FontDescriptor /FontName /" + baseFont
                                   + " /Flags 32 /FontBBox [-500 -300 1300 1000] /ItalicAngle 0 /Ascent 891 "
                                     "/Descent -216 /CapHeight 662 /StemV 0 >>");
    QByteArray font = "<< /Type /Font /Subtype /TrueType /BaseFont /" + baseFont
                      + " /FirstChar 32 /LastChar 126 /Widths " + widths
                      + " /Encoding /WinAnsiEncoding /FontDescriptor " + W::ref(descriptor) + " >>";
    if (!cmap.isEmpty()) {
        const int cidFont = pdf.add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + baseFont
                                    + " /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 4 >> "
                                      "/DW 1000 /DW2 [0 -1000] /FontDescriptor "
                                    + W::ref(descriptor) + " >>");
        font = "<< /Type /Font /Subtype /Type0 /BaseFont /" + baseFont + " /Encoding /" + cmap + " /DescendantFonts ["
               + W::ref(cidFont) + "] >>";
    }
    pdf.addPage("/MediaBox [0 0 612 792] /Resources " + W::fontResources({font}), content);
    VyTextTestDocument doc;
    doc.open(pdf.build());
    const QStringList original = pageWords(doc.pageText(0));
    QVERIFY(!original.isEmpty());
    // Where the last word starts.
    auto lastWordStart = [](VyTextTestDocument &p_doc, const QString &p_word) {
        const int index = p_doc.pageText(0).lastIndexOf(p_word);
        double x = 0, y = 0;
        VyPDFEngineLocker locker;
        return index >= 0 && FPDFText_GetCharOrigin(p_doc.text(0)->textPage(), index, &x, &y) ? QPointF(x, y)
                                                                                              : QPointF(-1, -1);
    };
    const QPointF before = lastWordStart(doc, original.last());
    doc.page(0)->selectAllText();
    const VyTextEditsGenerationReport report = doc.document()->generateTextEditsFromSelection(false);
    QVERIFY(report.code != 0);
    QCOMPARE(report.documents.size(), 1);
    const QString rebuilt = doc.saveCopy("stand-in-words.pdf");
    QVERIFY(!rebuilt.isEmpty());
    QFile file(rebuilt);
    QVERIFY(file.open(QIODevice::ReadOnly));
    VyTextTestDocument reopened;
    reopened.open(file.readAll());
    // The same words; rows may come in another order.
    QStringList rebuiltWords = pageWords(reopened.pageText(0)), originalWords = original;
    rebuiltWords.sort();
    originalWords.sort();
    QCOMPARE(rebuiltWords, originalWords);

    QVERIFY2(!placeKept || (lastWordStart(reopened, original.last()) - before).manhattanLength() < 0.5,
             qPrintable(QString("%1 moved").arg(original.last())));
}

// Hebrew drawn left to right, as a page shows it, in one object and
// letter by letter: the page text reads it from the right, the rebuilt box
// draws it as the page did, and reading it again gives the same words.
void TestTextReconstruction::rightToLeftWordsStayInTheirOrder()
{
    W pdf;
    const int descriptor = pdf.add("<< /Type /FontDescriptor /FontName /ABCDEF+LiberationSans /Flags 32 "
                                   "/FontBBox [-200 -300 1200 1000] /ItalicAngle 0 /Ascent 905 /Descent -212 "
                                   "/CapHeight 716 /StemV 0 >>");
    QList<QPair<int, QString>> letters;
    for (int i = 0; i < 6; ++i)
        letters.append({0x41 + i, QString(QChar(0x5D0 + i))});
    letters.append({0x20, QStringLiteral(" ")});
    const QByteArray font = "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+LiberationSans /FirstChar 32 "
                            "/LastChar 70 /Widths [278"
                            + QByteArray(" 0").repeated(32)
                            + " 600 600 600 600 600 600] /Encoding << /Differences [65 /afii57664 /afii57665 "
                              "/afii57666 /afii57667 /afii57668 /afii57669] >> /FontDescriptor "
                            + W::ref(descriptor) + " /ToUnicode " + W::ref(pdf.addStream(W::toUnicodeMap(letters)))
                            + " >>";
    pdf.addPage("/MediaBox [0 0 612 792] /Resources " + W::fontResources({font}),
                "BT /F1 12 Tf 40 700 Td (FED CBA) Tj ET "
                "BT /F1 12 Tf 40 650 Td (C) Tj 7.2 0 Td (B) Tj 7.2 0 Td (A) Tj 10.536 0 Td (F) Tj 7.2 0 Td (E) Tj "
                "7.2 0 Td (D) Tj ET");
    VyTextTestDocument doc;
    doc.open(pdf.build());
    const QStringList original = pageWords(doc.pageText(0));
    const QString hebrew = QString::fromUtf8("\u05D0\u05D1\u05D2 \u05D3\u05D4\u05D5 \u05D3\u05D4\u05D5 "
                                             "\u05D0\u05D1\u05D2");
    QCOMPARE(original.join(QLatin1Char(' ')), hebrew);
    doc.page(0)->selectAllText();
    const VyTextEditsGenerationReport report = doc.document()->generateTextEditsFromSelection(false);
    QVERIFY(report.code != 0);
    QVERIFY(!report.documents.isEmpty());
    const QString rebuilt = doc.saveCopy("right-to-left.pdf");
    QVERIFY(!rebuilt.isEmpty());
    QFile file(rebuilt);
    QVERIFY(file.open(QIODevice::ReadOnly));
    VyTextTestDocument reopened;
    reopened.open(file.readAll());
    QCOMPARE(pageWords(reopened.pageText(0)).join(QLatin1Char(' ')), hebrew);
}

void TestTextReconstruction::issues_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("generatedOnly"); // select only the generated characters
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<int>>("kinds");
    QTest::newRow("plain") << W::text(50, 300, 12, "Hello") << false << 1 << QList<int>();
    QTest::newRow("generated characters only")
            << W::text(50, 300, 12, "Hello") + W::text(50, 280, 12, "World") << true << 2 << QList<int> {0};
    // Text the engine leaves out of the text page does not disturb the rest.
    QTest::newRow("singular matrix") << QByteArray("BT /F1 12 Tf 0 0 0 0 50 300 Tm (Flat) Tj ET "
                                                   "BT /F1 12 Tf 50 250 Td (Fine) Tj ET")
                                     << false << 1 << QList<int>();
    QTest::newRow("zero size") << QByteArray("BT /F1 0 Tf 50 300 Td (None) Tj ET BT /F1 12 Tf 50 250 Td (Fine) Tj ET")
                               << false << 1 << QList<int>();
}

void TestTextReconstruction::issues()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, generatedOnly);
    QFETCH(int, code);
    QFETCH(QList<int>, kinds);
    VyTextTestDocument doc({content});
    const auto page = doc.page(0);
    VyPDFPageText *text = page->pageText();
    if (generatedOnly) {
        VyPDFEngineLocker locker;
        for (int i = 0; i < text->charCount(); ++i) {
            if (VyPDFText_GetCharType(text->textPage(), i) == VYPDF_CHAR_GENERATED) {
                text->setSelection(i, i, false);
                break;
            }
        }
    } else {
        page->selectAllText();
    }
    QVERIFY(text->hasSelection());
    const int objects = objectCount(page.data());
    const VyTextEditsGenerationReport report = page->convertSelectedTextToEdits(false);
    QCOMPARE(report.code, code);
    QList<int> found;
    for (const VyTextEditsGenerationIssue &issue : report.issues)
        found.append(issue.kind);
    QCOMPARE(found, kinds);
    if (generatedOnly) {
        QCOMPARE(objectCount(page.data()), objects);
        return;
    }
    // Rebuilt once, the page holds only the program's own text: a second
    // run takes nothing and says so.
    QVERIFY(!report.documents.isEmpty());
    page->selectAllText();
    const int rebuiltObjects = objectCount(page.data());
    const VyTextEditsGenerationReport again = page->convertSelectedTextToEdits(false);
    QVERIFY(again.containsOnly(VyTextEditsGenerationIssue::OnlyOwnContent));
    QVERIFY(again.documents.isEmpty());
    QCOMPARE(objectCount(page.data()), rebuiltObjects);
}

// The text of a page's text box as stored in its private data.
QString storedBoxText(VyPDFPage *p_page)
{
    VyPDFPagePrivateData *data = p_page->privateData();
    auto *item = data ? dynamic_cast<VyPDFPagePrivateData::TextDocumentsItem *>(
                         data->item(VyPDFPagePrivateData::TextDocumentsItem::Id))
                      : nullptr;
    QString text;
    for (const VyPDFPagePrivateData::TextDocument *box :
         item ? item->textDocuments() : QList<VyPDFPagePrivateData::TextDocument *>()) {
        VyTextDocument document;
        document.fromByteArray(box->textData(), ContentLoaded);
        text += document.toPlainText() + '\n';
    }
    return text;
}

// Puts the last character of each of the page's first p_objects text
// objects into an object of its own just after it.
void splitTrailingSpaces(VyPDFPage *p_page, int p_objects)
{
    VyPDFEngineLocker locker;
    FPDF_PAGE handle = p_page->handle();
    QList<FPDF_PAGEOBJECT> texts;
    for (int i = 0; i < FPDFPage_CountObjects(handle) && texts.size() < p_objects; ++i) {
        if (FPDFPageObj_GetType(FPDFPage_GetObject(handle, i)) == FPDF_PAGEOBJ_TEXT)
            texts << FPDFPage_GetObject(handle, i);
    }
    for (FPDF_PAGEOBJECT object : qAsConst(texts)) {
        const int last = VyPDFTextObj_CountChars(object) - 1;
        FPDF_PAGEOBJECT space = VyPDFPageObj_Clone(object);
        QVERIFY(space && last > 0);
        VyPDFPage_InsertObjectAfter(handle, nullptr, space, object, 0);
        VyPDFTextObj_ShiftToChar(space, last);
        int first = 0, end = last - 1;
        VyPDFTextObj_RemoveChars(space, &first, &end, 0, 0, 0);
        first = end = last;
        VyPDFTextObj_RemoveChars(object, &first, &end, 0, 0, 0);
    }
    FPDFPage_GenerateContent(handle, 1);
    p_page->reloadText();
}

// A word of a text box, blackened: it leaves the page, the box's stored
// text and the saved file; the rest of the box stays. The box is rebuilt
// from page text, or placed and written as the text box tool writes it.
void TestTextReconstruction::blackenedWordLeavesABox_data()
{
    QTest::addColumn<bool>("rebuilt");
    QTest::addColumn<bool>("spacesApart");
    QTest::newRow("rebuilt") << true << false;
    QTest::newRow("placed") << false << false;
    // The spaces after "keep" and "secret" carry a spacing of their own and
    // stand in text objects of their own, as earlier versions wrote them.
    QTest::newRow("placed, spaces apart") << false << true;
}

void TestTextReconstruction::blackenedWordLeavesABox()
{
    QFETCH(bool, rebuilt);
    QFETCH(bool, spacesApart);
    VyTextTestDocument doc(
            {rebuilt ? W::text(50, 300, 12, "keep secret words") + W::text(50, 280, 12, "second line") : QByteArray()});
    const auto page = doc.page(0);
    if (rebuilt) {
        page->selectAllText();
        QVERIFY(doc.document()->generateTextEditsFromSelection(false).code != 0);
    } else {
        auto *item = dynamic_cast<VyPDFPagePrivateData::TextDocumentsItem *>(
                page->privateData()->item(VyPDFPagePrivateData::TextDocumentsItem::Id));
        QVERIFY(item);
        VyPDFPagePrivateData::TextDocument *box = item->createTextDocument();
        box->setPosition(QPointF(50, 312));
        box->setSize(QSizeF(200, 40));
        box->setDocumentSize(QSizeF(200, 40));
        VyTextDocument text;
        text.setPlainText(QStringLiteral("keep secret words\nsecond line"));
        text.setCharFormatAll(format("LiberationSans", 12));
        if (spacesApart) {
            text.setCharacterSpacing(-0.02, 4, 4);
            text.setCharacterSpacing(-0.02, 11, 11);
        }
        box->setTextData(text.toByteArray());
        const auto place = box->placement(0, 400, 400, 0, VyPDFBasePrivateData::BaseTextDocument::BoxSize, QSizeF());
        VyPDFTextFragWriter writer;
        QVERIFY(writer.writeTextDocument(page.data(), box->id(), &text, place.position, place.rotation, true,
                                         place.size, false, nullptr, false)
                > 0);
        writer.commitPage(page.data());
        if (spacesApart)
            splitTrailingSpaces(page.data(), 2);
    }
    QVERIFY(storedBoxText(page.data()).contains(QStringLiteral("keep secret words")));
    const QString shown = doc.pageText(0);
    const int first = shown.indexOf(QStringLiteral("secret"));
    QVERIFY2(first >= 0, qPrintable(shown));
    doc.text(0)->setSelection(first, first + 5, false);
    QString reason;
    QVERIFY2(doc.document()->blackenSelectedText(&reason), qPrintable(reason));
    QVERIFY2(!doc.pageText(0).contains(QStringLiteral("secret")), qPrintable(doc.pageText(0)));
    QVERIFY(doc.pageText(0).contains(QStringLiteral("keep")));
    QVERIFY(doc.pageText(0).contains(QStringLiteral("words")));
    QVERIFY(!storedBoxText(page.data()).contains(QStringLiteral("secret")));
    QVERIFY(storedBoxText(page.data()).contains(QStringLiteral("second line")));
    // A black quad covers where the word was.
    const QImage image = page->render(1.0, 0, nullptr, false, false, false, nullptr);
    const QColor ink = image.pixelColor(qRound(50 + 5.5 * 6), 400 - 303);
    QVERIFY2(ink.red() < 40 && ink.green() < 40 && ink.blue() < 40, qPrintable(ink.name()));

    const QString saved = doc.saveCopy(QStringLiteral("blackened-box.pdf"));
    QVERIFY(!saved.isEmpty());
    if (QStandardPaths::findExecutable("pdftotext").isEmpty() || QStandardPaths::findExecutable("qpdf").isEmpty())
        QSKIP("pdftotext or qpdf is missing");
    const QString extracted = QString::fromUtf8(runPeer("pdftotext", {saved, "-"}).output);
    QVERIFY2(!extracted.contains(QStringLiteral("secret")) && extracted.contains(QStringLiteral("words")),
             qPrintable(extracted));
    QByteArray check;
    QVERIFY2(qpdfCheckClean(saved, &check), check.constData());
    QVERIFY(!runPeer("qpdf", {"--qdf", "--object-streams=disable", saved, "-"}).output.contains("secret"));
    // Opened again, the box's stored text lacks it.
    VyTextTestDocument again;
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    again.open(file.readAll());
    const QString stored = storedBoxText(again.page(0).data());
    QVERIFY2(stored.contains(QStringLiteral("keep")) && !stored.contains(QStringLiteral("secret")), qPrintable(stored));
}

namespace {

// The word boxes pdftotext reads for a word in a file: xMin and xMax.
QList<QPair<double, double>> wordBoxes(const QString &p_file, const QString &p_word)
{
    const VyPeerRun run = runPeer("pdftotext", {"-bbox", p_file, "-"});
    const QRegularExpression word("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>"
                                  + QRegularExpression::escape(p_word) + "</word>");
    QList<QPair<double, double>> boxes;
    for (auto it = word.globalMatch(QString::fromUtf8(run.output)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        boxes.append({m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return boxes;
}

double spacingAt(const VyTextDocument &p_document, int p_position)
{
    const VyTextPositionInfo at = p_document.locate(p_position, true, true, false, false, false);
    return at.fragment ? at.fragment->charFormat().characterSpacing() : -1.0;
}

} // namespace

// Typing into a rebuilt box: the first row drawn plainly, the two below
// letter-spaced, which the box keeps by character spacing. Letters typed
// into a word, after a space or over a selected word take no spacing: the
// box keeps its lines and width, and the new word, saved, is as wide as the
// same word of the plain row.
void TestTextReconstruction::typingKeepsTheLinesAndSpacing_data()
{
    QTest::addColumn<QString>("after"); // the caret goes after this text
    QTest::addColumn<int>("replaced"); // characters selected from there
    QTest::addColumn<QString>("typed");
    QTest::newRow("into a word") << "the quarter" << 0 << "ly";
    QTest::newRow("after a space") << "in " << 0 << "the ";
    QTest::newRow("over a word") << "the quarterly " << 6 << "plan";
}

void TestTextReconstruction::typingKeepsTheLinesAndSpacing()
{
    QFETCH(QString, after);
    QFETCH(int, replaced);
    QFETCH(QString, typed);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QSKIP("pdftotext is missing");
    VyTextTestDocument doc({"BT /F1 12 Tf 40 300 Td 14 TL (We plan the delivery of goods) Tj "
                            "0.4 Tc T* (the quarterly report) Tj T* (in spring.) Tj ET"});
    const auto page = doc.page(0);
    page->selectAllText();
    const VyTextEditsGenerationReport report = page->convertSelectedTextToEdits(false);
    QCOMPARE(report.documents.size(), 1);
    VyPDFPagePrivateData::TextDocument *box = report.documents.first().first;

    VyTextDocument text;
    text.fromByteArray(box->textData(), ContentLoaded);
    text.setSizeMode(VyTextDocument::FixedSize);
    text.setSizePt(box->size());
    text.updateLayout(false);
    auto lineCount = [&text]() {
        int lines = 0;
        for (int i = 0; i < text.blockCount(); ++i)
            lines += text.block(i)->lines().size();
        return lines;
    };
    const int lines = lineCount();
    QCOMPARE(lines, 3);
    const QString plain = text.toPlainText();
    const int at = plain.indexOf(after) + after.size();
    QVERIFY(at >= after.size());
    // The rows below the first are spaced as the page drew them.
    QVERIFY(spacingAt(text, at - 1) > 0.02);

    VyTextCursor cursor(&text);
    cursor.setPosition(at, false);
    cursor.setPosition(at + replaced, true);
    cursor.insertText(typed);
    text.updateLayout(false);
    QCOMPARE(text.toPlainText(), plain.left(at) + typed + plain.mid(at + replaced));
    for (int i = at; i < at + typed.size(); ++i)
        QCOMPARE(spacingAt(text, i), 0.0);
    QCOMPARE(lineCount(), lines);
    QVERIFY(text.occupiedSizePt().width() <= box->size().width());

    if (replaced == 0)
        return;
    box->setTextData(text.toByteArray());
    {
        VyPDFEngineLocker locker;
        VyPDFTextFragWriter writer;
        writer.removeTextObjects(page.data(), box->id(), false);
        writer.writeTextDocument(page.data(), box->id(), &text, box->position(), box->rotation(), true, box->size(),
                                 false, nullptr, false);
        writer.commitPage(page.data());
    }
    const QString saved = doc.saveCopy("typed.pdf");
    QVERIFY(!saved.isEmpty());
    const QList<QPair<double, double>> boxes = wordBoxes(saved, typed);
    QCOMPARE(boxes.size(), 2);
    QVERIFY2(qAbs((boxes.at(1).second - boxes.at(1).first) - (boxes.at(0).second - boxes.at(0).first)) < 0.1,
             qPrintable(QString("%1 .. %2, %3 .. %4")
                                .arg(boxes.at(0).first)
                                .arg(boxes.at(0).second)
                                .arg(boxes.at(1).first)
                                .arg(boxes.at(1).second)));
}

QTEST_MAIN(TestTextReconstruction)
#include "tst_textreconstruction.moc"
