// The text-edits generator base on hand-made characters: spaces and
// character spacing rebuilt from gaps, leading spaces, blank paragraphs and
// line spacing between rows, the box size and its rotation; and the face
// lookup of the reconstruction from page text.
#include "TextTestUtil.h"

#include "../document/VyTextTestDocument.h"
#include "VyPDFBaseTextEditsGenerator.h"
#include "VyPDFTextEditsFromFPDFTextReconstructor.h"
#include "VyPDFTextFragWriter.h"
#include "VyTextBlockFormat.h"

#include <fpdf_edit.h>

#include <QtTest>

using namespace VyTextTest;

namespace {

using Reconstructor = VyPDFTextEditsFromFPDFTextReconstructor;

// A generator that only writes what the test hands it.
class Generator : public VyPDFBaseTextEditsGenerator
{
public:
    using VyPDFBaseTextEditsGenerator::VyPDFBaseTextEditsGenerator;
    // Both steps only report success, because the tests build their rows by hand and call
    // writeTextEdits directly.
    bool generate() override { return true; }
    bool apply() override { return true; }
};

// A character 5 points wide and 7 high at size 10, with a space of 2.5.
VyTextEditRun character(double p_x, double p_y, quint32 p_code = 'A')
{
    // Origin and box position start out equal, with y as the baseline. The advance of 5 means a
    // character at x 100 ends at 105, so a neighbour placed there touches it and any further
    // distance counts as a gap.
    VyTextEditRun run;
    run.code = p_code;
    run.originX = run.x = p_x;
    run.originY = run.y = p_y;
    run.colour = Qt::black;
    run.face = face("LiberationSans");
    run.size = 10;
    // The height is the sum of the three vertical metrics, 9 + 2 + 0.5 = 11.5. Changing one of
    // them moves the row positions that rowDistances works out from 9 and 11.5.
    run.ascender = 9;
    run.descender = -2;
    run.height = 11.5;
    run.lineGap = 0.5;
    VyTextEditGlyph glyph;
    glyph.glyphIndex = 36;
    glyph.box = QRectF(0, 0, 5, 7);
    glyph.advance = 5;
    run.glyphs = {glyph};
    run.advance = 5;
    run.spaceBox = QRectF(0, 0, 0, 0);
    // This is the unit in which gaps are measured: a gap of 5 points after the character makes two
    // spaces. The tests repeat the 2.5 in their own arithmetic, so both must change together.
    run.spaceAdvance = 2.5;
    return run;
}

// Turns the runs into a string, one character for each run, so that inserted space runs can be
// compared as plain text. Each code becomes a single QChar, which is enough for the ASCII codes
// used here.
QString codes(const VyTextEditLine &p_line)
{
    QString s;
    for (const VyTextEditRun &run : p_line.runs)
        s += QChar(run.code);
    return s;
}

// The stored text of a page text document, laid out again.
struct StoredText
{
    // Loads the bytes the generator stored and lays them out, so the checks see what a later
    // reader of the page would get and not the generator's own working data.
    explicit StoredText(const VyPDFPagePrivateData::TextDocument *p_text)
    {
        document.fromByteArray(p_text->textData(), ContentLoaded);
        document.updateLayout(true);
    }
    QList<double> lineSpacings() const
    {
        QList<double> spacings;
        // Rounded to three decimals, so that a list of computed spacings can be compared exactly
        // with literals: a value a hair off 0.6 becomes 600 / 1000.0, the same double as 0.6.
        for (int i = 0; i < document.blockCount(); ++i)
            spacings.append(qRound(document.block(i)->blockFormat().lineSpacing() * 1000) / 1000.0);
        return spacings;
    }
    VyTextDocument document;
};

} // namespace

// Qt Test calls the private slots in the order of declaration and runs a slot ending in _data
// first to fill the table for its namesake. The slots share no members, so each builds its own
// page, lines and rows.
class TestTextEditsGenerator : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, and the cleanup slot once after the last, so the faces
    // looked up by the tests share one setup.
    void initTestCase() { start(); }
    void cleanupTestCase() { stop(); }
    void gapsBecomeSpacesAndSpacing_data();
    void gapsBecomeSpacesAndSpacing();
    void rowDistances_data();
    void rowDistances();
    void linesNearOneBaselineShareARow();
    void boxSizeAndRotation_data();
    void boxSizeAndRotation();
    void invalidGenerator();
    void nameCandidates_data();
    void nameCandidates();
    void faceLookup_data();
    void faceLookup();
};

void TestTextEditsGenerator::gapsBecomeSpacesAndSpacing_data()
{
    QTest::addColumn<double>("gap"); // in space advances of the first character
    QTest::addColumn<bool>("gapsAsSpacing");
    QTest::addColumn<QString>("codes");
    QTest::addColumn<double>("spacing"); // of the character before the second A
    // The gap is 2.6 × 2.5 = 6.5 points. It rounds to three spaces, which take 7.5, so the last
    // space carries the −1 point left over, written as a fraction of the size: −1 / 10 = −0.1.
    QTest::newRow("2.6 spaces") << 2.6 << true << "A   A" << -0.4 * 2.5 / 10;
    // Here 6 points round down to two spaces of 5 points in all, and the remaining 1 point becomes
    // a spacing of +0.1.
    QTest::newRow("2.4 spaces") << 2.4 << true << "A  A" << 0.4 * 2.5 / 10;
    // Less than half a space inserts none, so the first A itself carries the 0.75 points, as
    // 0.075.
    QTest::newRow("0.3 space") << 0.3 << true << "AA" << 0.3 * 2.5 / 10;
    // A gap of 0.0025 points is taken as none. Passed on, it would give a spacing of 0.00025, far
    // outside the tolerance of the check.
    QTest::newRow("touching") << 0.001 << true << "AA" << 0.0;
    // A negative gap never yields spaces; the first A gets a negative spacing of −0.1 that pulls
    // the second one back over it.
    QTest::newRow("overlapping") << -0.4 << true << "AA" << -0.4 * 2.5 / 10;
    // With the flag off, the gap still becomes three spaces but the −1 point left over is dropped,
    // so the second A ends up 1 point further right than it was placed.
    QTest::newRow("without spacing") << 2.6 << false << "A   A" << 0.0;
}

void TestTextEditsGenerator::gapsBecomeSpacesAndSpacing()
{
    QFETCH(double, gap);
    QFETCH(bool, gapsAsSpacing);
    QFETCH(QString, codes);
    QFETCH(double, spacing);
    VyTextTestDocument doc({QByteArray()});
    Generator generator(doc.page(0).data());
    QVERIFY(generator.isValid());
    VyTextEditLine line;
    line.face = face("LiberationSans");
    // The first character ends at 105, so the gap is counted from there; at 2.6 spaces the second
    // one starts at 111.5.
    line.runs = {character(100, 200), character(105 + gap * 2.5, 200)};
    VyTextEditBlock row;
    row.y = 200;
    // The row holds a pointer to the line, so writeTextEdits puts the space runs into this very
    // object. That is why the line can be inspected after the call, and why it must outlive the
    // rows.
    row.lines = {&line};
    QVector<VyTextEditBlock> rows {row};
    QVERIFY(generator.writeTextEdits(rows, 0, gapsAsSpacing, true));
    // The leading :: picks the helper function, since the fetched column of the same name hides it
    // here.
    QCOMPARE(::codes(line), codes);
    // The run before the last is the final inserted space, or the first A when no space was
    // inserted. Either way it is the one that carries the remainder.
    QVERIFY2(qAbs(line.runs.at(line.runs.size() - 2).spacing - spacing) < 1e-9,
             qPrintable(QString::number(line.runs.at(line.runs.size() - 2).spacing)));
    QCOMPARE(generator.generatedTextDocuments().size(), 1);
    StoredText stored(generator.generatedTextDocuments().first());
    QCOMPARE(stored.document.toPlainText(), codes);
    QCOMPARE(stored.document.blockCount(), 1); // one row, no "\n"
}

void TestTextEditsGenerator::rowDistances_data()
{
    // Zero means the second row follows directly at one line height; positive values move it down
    // the page, where y gets smaller.
    QTest::addColumn<double>("distance"); // of the next row's top below the expected one, in heights
    QTest::addColumn<bool>("adjustLineSpacing");
    QTest::addColumn<QStringList>("paragraphs");
    QTest::addColumn<QList<double>>("lineSpacings");
    // Row 1: top 109, line height 11.5; the second row's top lies below 97.5.
    QTest::newRow("1.6 heights") << 1.6 << true << QStringList {"A", "", "", "A"} << QList<double> {1.0, 1.0, 0.6, 1.0};
    // Less than half a height adds no blank paragraph. The first row takes up the distance
    // instead, with a line spacing of 1 + 0.4 = 1.4.
    QTest::newRow("0.4 heights") << 0.4 << true << QStringList {"A", "A"} << QList<double> {1.4, 1.0};
    QTest::newRow("adjacent") << 0.0 << true << QStringList {"A", "A"} << QList<double> {1.0, 1.0};
    // Two blank paragraphs are still made, but each keeps a spacing of 1.0. The tops then lie 3
    // heights apart instead of the 2.6 that the first table row keeps with 1 + 1 + 0.6.
    QTest::newRow("no adjusting") << 1.6 << false << QStringList {"A", "", "", "A"}
                                  << QList<double> {1.0, 1.0, 1.0, 1.0};
    // Tests the indent alone, as the rows are adjacent. An indent of 2.2 spaces gives three,
    // whereas a gap of 2.4 inside a row gives two: the two cases round differently.
    QTest::newRow("leading spaces") << 0.0 << true << QStringList {"A", "   A"} << QList<double> {1.0, 1.0};
}

void TestTextEditsGenerator::rowDistances()
{
    QFETCH(double, distance);
    QFETCH(bool, adjustLineSpacing);
    QFETCH(QStringList, paragraphs);
    QFETCH(QList<double>, lineSpacings);
    VyTextTestDocument doc({QByteArray()});
    Generator generator(doc.page(0).data());
    // The first row's top is 100 + 9 = 109, and one height lower is 97.5. For 1.6 heights the next
    // top is 97.5 − 18.4 = 79.1, and taking off the ascender of 9 puts the baseline at 70.1.
    const double nextTop = 97.5 - distance * 11.5;
    // The indent is read off the expected text, so a table row asks for one just by starting its
    // last paragraph with a space.
    const bool leading = paragraphs.last().startsWith(' ');
    VyTextEditLine first, second;
    first.face = second.face = face("LiberationSans");
    first.runs = {character(100, 100)};
    // 2.2 space advances right of the group's left edge: 3 leading spaces.
    second.runs = {character(leading ? 105.5 : 100, nextTop - 9)};
    VyTextEditBlock a, b;
    a.y = 100;
    a.lines = {&first};
    b.y = nextTop - 9;
    b.lines = {&second};
    QVector<VyTextEditBlock> rows {a, b};
    QVERIFY(generator.writeTextEdits(rows, 0, true, adjustLineSpacing));
    StoredText stored(generator.generatedTextDocuments().first());
    QCOMPARE(VyTextTest::paragraphs(stored.document), paragraphs);
    QCOMPARE(stored.lineSpacings(), lineSpacings);
    // Blank paragraphs are also inserted into the caller's vector: the two rows passed in become
    // four at 1.6 heights. A caller must not rely on its old row indexes after the call.
    QCOMPARE(rows.size(), paragraphs.size());
}

// Read from a page, a line joins the first row whose baseline lies within
// 2 points of its own: lines at y 100.0, 97.5 and 98.8 make two rows, the
// third line joining the first.
void TestTextEditsGenerator::linesNearOneBaselineShareARow()
{
    // The third line is within 2 points of both earlier baselines, 1.2 from the first and 1.3 from
    // the second, so the result depends on rows being tried in order.
    VyTextTestDocument doc({"BT /F1 12 Tf 50 100 Td (one) Tj ET BT /F1 12 Tf 120 97.5 Td (two) Tj ET "
                            "BT /F1 12 Tf 190 98.8 Td (three) Tj ET"});
    const auto page = doc.page(0);
    // One range covering the whole page, given by the indexes of its first and last character.
    Reconstructor reconstructor(page.data(), {{0, page->pageText()->charCount() - 1}});
    QVERIFY(reconstructor.generate());
    QVERIFY(reconstructor.apply());
    QCOMPARE(reconstructor.generatedDocuments().size(), 1);
    StoredText stored(reconstructor.generatedDocuments().first());
    const QStringList rows = VyTextTest::paragraphs(stored.document);
    QCOMPARE(rows.size(), 2);
    // The gap between the words turns into a number of spaces that depends on the font's widths,
    // so simplified() reduces them to one before comparing.
    QCOMPARE(rows.first().simplified(), QStringLiteral("one three"));
    QCOMPARE(rows.last().simplified(), QStringLiteral("two"));
}

void TestTextEditsGenerator::boxSizeAndRotation_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<QPointF>("direction"); // of the written text on the page
    QTest::newRow("0") << 0.0 << QPointF(1, 0);
    QTest::newRow("270: turned 90 counter-clockwise") << 270.0 << QPointF(0, 1);
    // The stored rotation is −330, the same as 30 degrees counter-clockwise, so the direction is
    // (cos 30, sin 30) = (0.866, 0.5).
    QTest::newRow("330") << 330.0 << QPointF(0.866, 0.5);
}

void TestTextEditsGenerator::boxSizeAndRotation()
{
    QFETCH(double, angle);
    QFETCH(QPointF, direction);
    VyTextTestDocument doc({QByteArray()});
    const auto page = doc.page(0);
    Generator generator(page.data());
    VyTextEditLine line;
    line.face = face("LiberationSans");
    line.runs = {character(100, 200), character(105, 200)};
    VyTextEditBlock row;
    row.y = 200;
    row.lines = {&line};
    QVector<VyTextEditBlock> rows {row};
    QVERIFY(generator.writeTextEdits(rows, angle, true, true));
    VyPDFPagePrivateData::TextDocument *text = generator.generatedTextDocuments().first();
    // The stored rotation has the opposite sign to the angle passed in and is not brought into the
    // range 0 to 360: 270 is kept as −270.
    QCOMPARE(text->rotation(), -angle);
    StoredText stored(text);
    // Sized to its content and laid out again first, because occupiedSizePt() is read from the
    // layout. The stored box must be exactly 1 point wider and higher than the text.
    stored.document.setSizeMode(VyTextDocument::FitContent);
    stored.document.updateLayout(true);
    QCOMPARE(text->size(), stored.document.occupiedSizePt() + QSizeF(1, 1));
    // The text runs in the group's direction when written and when written
    // again from the stored placement, as an edited box is.
    auto checkDirection = [&]() {
        // PDFium is not thread-safe, so the lock is held for the calls below and released when the
        // lambda returns.
        VyPDFEngineLocker locker;
        // Newly written text is appended to the page, so the last object is the one to look at.
        FPDF_PAGEOBJECT object = FPDFPage_GetObject(page->handle(), FPDFPage_CountObjects(page->handle()) - 1);
        QCOMPARE(FPDFPageObj_GetType(object), FPDF_PAGEOBJ_TEXT);
        FS_MATRIX m;
        QVERIFY(FPDFPageObj_GetMatrix(object, &m));
        // Dividing by the length takes out any scale in the matrix and leaves the cosine and sine
        // of the text's angle. A failed check leaves only the lambda, but the test is still
        // recorded as failed.
        const double length = std::hypot(m.a, m.b);
        QVERIFY2(qAbs(m.a / length - direction.x()) < 0.01 && qAbs(m.b / length - direction.y()) < 0.01,
                 qPrintable(QString("%1 %2").arg(m.a).arg(m.b)));
    };
    checkDirection();
    VyPDFTextFragWriter writer;
    // The objects carrying this id are removed before the document is written again, so the page
    // does not end up with both copies.
    writer.removeTextObjects(page.data(), text->id(), false);
    const auto place = text->placement(0, 400, 400, 0, VyPDFBasePrivateData::BaseTextDocument::BoxSize, QSizeF());
    // Position, rotation and size all come from the stored placement. The writer must report more
    // than zero, or the direction check after it would have no new object to look at.
    QVERIFY(writer.writeTextDocument(page.data(), text->id(), &stored.document, place.position, place.rotation, true,
                                     place.size, false, nullptr, false)
            > 0);
    checkDirection();
}

void TestTextEditsGenerator::invalidGenerator()
{
    Generator generator(nullptr);
    QVERIFY(!generator.isValid());
    // One default block without lines: the call has to fail because of the missing page, whatever
    // the rows hold.
    QVector<VyTextEditBlock> rows(1);
    QVERIFY(!generator.writeTextEdits(rows, 0, true, true));
    Reconstructor reconstructor(nullptr, {{0, 5}});
    // Without a page, generate() fails and leaves exactly one issue saying why. apply() still
    // succeeds, having nothing to write, so callers must look at the result of generate() to
    // notice the failure.
    QVERIFY(!reconstructor.generate());
    QCOMPARE(reconstructor.issues().size(), 1);
    QCOMPARE(reconstructor.issues().first().kind, int(VyTextEditsGenerationIssue::NothingToReconstruct));
    QVERIFY(reconstructor.apply());
    QVERIFY(reconstructor.generatedDocuments().isEmpty());
}

void TestTextEditsGenerator::nameCandidates_data()
{
    QTest::addColumn<QString>("programName");
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QStringList>("postScriptNames");
    QTest::addColumn<QStringList>("families");
    // Six capitals and a plus sign are a subset tag and are cut off. The family candidate also
    // loses the style after the hyphen.
    QTest::newRow("subset") << ""
                            << "ABCDEF+MyFont-Bold"
                            << "ABCDEF+MyFont-Bold" << QStringList {"MyFont-Bold"} << QStringList {"MyFont"};
    // A comma name is tried as it stands, then with a hyphen, then with the comma removed. The
    // order is part of the result, since the lists are compared element by element.
    QTest::newRow("comma style") << ""
                                 << "Arial,Bold"
                                 << "Arial,Bold" << QStringList {"Arial,Bold", "Arial-Bold", "ArialBold"}
                                 << QStringList {"Arial"};
    // The font program's own name comes before the base name. The hyphen form of the base name
    // equals it and is not listed twice, which leaves three entries instead of four.
    QTest::newRow("program first") << "MyFont-Italic"
                                   << "MyFont,Italic"
                                   << "" << QStringList {"MyFont-Italic", "MyFont,Italic", "MyFontItalic"}
                                   << QStringList();
    QTest::newRow("no prefix: lower case") << ""
                                           << "abcdef+X"
                                           << "" << QStringList {"abcdef+X"} << QStringList();
    // Five letters are one short of a subset tag, so the name stays whole.
    QTest::newRow("no prefix: short") << ""
                                      << "ABCDE+X"
                                      << "" << QStringList {"ABCDE+X"} << QStringList();
}

void TestTextEditsGenerator::nameCandidates()
{
    QFETCH(QString, programName);
    QFETCH(QString, baseName);
    QFETCH(QString, family);
    QFETCH(QStringList, postScriptNames);
    QFETCH(QStringList, families);
    Reconstructor::FontNames names;
    names.programPostScriptName = programName;
    // Both base names get the same value, so each table row also checks that duplicates are
    // dropped.
    names.baseName0 = names.baseName1 = baseName;
    names.family0 = family;
    QCOMPARE(Reconstructor::postScriptNameCandidates(names), postScriptNames);
    QCOMPARE(Reconstructor::familyCandidates(names), families);
}

void TestTextEditsGenerator::faceLookup_data()
{
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QString>("face"); // PostScript name, or "standard N"
    QTest::newRow("subset of an installed face") << "ABCDEF+LiberationSerif-Bold"
                                                 << "" << 700 << false << "LiberationSerif-Bold";
    QTest::newRow("loose name") << "Liberation Serif"
                                << "" << 400 << false << "LiberationSerif";
    // This name is resolved to a standard face, not to the installed sans serif face that the
    // Arial pass would give.
    QTest::newRow("standard name") << "Arial,Bold"
                                   << "" << 700 << false << "standard 5";
    QTest::newRow("family") << "NoSuchName"
                            << "DejaVu Serif" << 700 << false << "DejaVuSerif-Bold";
    QTest::newRow("family, any case") << "NoSuchName"
                                      << "dejavu serif" << 400 << false << "DejaVuSerif";
    // Neither name is known, so only weight and slant are left to choose among the faces of the
    // Arial pass.
    QTest::newRow("Arial pass: nearest weight and style")
            << "NoSuchName"
            << "NoSuchFamily" << 700 << true << "LiberationSans-BoldItalic";
    // A Times clone that is not installed falls to the serif stand-in.
    QTest::newRow("serif clone: Times stand-in") << "TACTGM+NimbusRomNo9L-Medi"
                                                 << "NimbusRomNo9L" << 700 << false << "LiberationSerif-Bold";
    QTest::newRow("sans serif name: Arial pass") << "NoSuchSansSerif"
                                                 << "" << 400 << false << "LiberationSans";
    // No weight in the font: its name tells it.
    QTest::newRow("weight from the name") << "EMMONL+Cambria-Bold"
                                          << "" << 0 << false << "LiberationSerif-Bold";
    QTest::newRow("typewriter: Courier stand-in") << "RRLDLB+CMTT9"
                                                  << "" << 370 << false << "LiberationMono";
}

void TestTextEditsGenerator::faceLookup()
{
    QFETCH(QString, baseName);
    QFETCH(QString, family);
    QFETCH(int, weight);
    QFETCH(bool, italic);
    QFETCH(QString, face);
    Reconstructor::FontNames names;
    names.baseName0 = baseName;
    names.family0 = family;
    names.weight = weight;
    names.italic = italic;
    const VyFTFontDBFace *found = Reconstructor::matchFace(database(), names);
    QVERIFY(found);
    // A standard face is compared by pointer, with its index taken from the text after the space:
    // "standard 5" gives 5. Other faces are compared by PostScript name.
    if (face.startsWith("standard "))
        QCOMPARE(found, database()->standardFace(face.section(' ', 1).toInt()));
    else
        QCOMPARE(found->postScriptName(), face);
    // Without any face: Helvetica by weight and slant.
    QCOMPARE(Reconstructor::fallbackStandardIndex(600, false), 5);
    // 550 is still regular here and 600 is bold, whereas a character format already counts a face
    // of weight 550 as bold. The indexes run regular, bold, bold italic, italic: 4, 5, 6, 7.
    QCOMPARE(Reconstructor::fallbackStandardIndex(550, false), 4);
    QCOMPARE(Reconstructor::fallbackStandardIndex(550, true), 7);
    QCOMPARE(Reconstructor::fallbackStandardIndex(800, true), 6);
    // ... and Times for a serif font.
    QCOMPARE(Reconstructor::fallbackStandardIndex(600, false, true), 9);
    // Times keeps the same order four places further on, so italic is 8 + 3 = 11.
    QCOMPARE(Reconstructor::fallbackStandardIndex(550, true, true), 11);
    // ... and Courier for a fixed-pitch one.
    QCOMPARE(Reconstructor::fallbackStandardIndex(700, false, true, true), 1);
    // Courier has the first four indexes, with italic at 3. The check before this one sets both
    // serif and fixed pitch and gets 1, so fixed pitch wins over serif.
    QCOMPARE(Reconstructor::fallbackStandardIndex(400, true, false, true), 3);
}

QTEST_MAIN(TestTextEditsGenerator)
#include "tst_texteditsgenerator.moc"
