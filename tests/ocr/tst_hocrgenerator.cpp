// Text boxes from hOCR: where words land and at which size, one box per
// area or for the page, sizes averaged per paragraph, missing glyphs, and
// invisible text over a kept image.
#include "VyPDFTextEditsFromHOcrGenerator.h"
#include "VyOCRRun.h"

#include <VyFTFontMetrics.h>
#include <VyPDFTextFragWriter.h>

#include "../common/VyFontLayerTestUtil.h"
#include "../document/VyTextTestDocument.h"

#include <fpdf_edit.h>
#include <fpdf_pageobj.h>

#include <QtTest>

namespace {

using Groups = QVector<QVector<VyPDFTextEditsFromHOcrGenerator::PlacedRow>>;

// Every word box is 150 pixels wide and spans the rows 1150 to 1200, so p_left alone sets its
// place: 600 gives "bbox 600 1150 750 1200". p_extra adds properties such as x_fsize to the title.
QString word(const QString &p_text, int p_left, const QString &p_extra = QString())
{
    return QString("<span class='ocrx_word' title='bbox %1 1150 %2 1200%3'>%4</span>")
            .arg(p_left)
            .arg(p_left + 150)
            .arg(p_extra.isEmpty() ? QString() : "; " + p_extra, p_text);
}

// The default title has the baseline that a line needs to give a row, and no x_size. Tests replace
// the title to add a size or to leave the baseline out.
QString line(const QString &p_words, const QString &p_title = "bbox 0 1100 1000 1200; baseline 0 -18")
{
    return QString("<span class='ocr_line' title='%1'>%2</span>").arg(p_title, p_words);
}

// Areas, paragraphs and lines are wrapped by separate helpers here, so that a test can put several
// lines into one paragraph.
QString area(const QString &p_paragraphs)
{
    return "<div class='ocr_carea'>" + p_paragraphs + "</div>";
}

QString paragraph(const QString &p_lines)
{
    return "<p class='ocr_par'>" + p_lines + "</p>";
}

VyHOcrPage hocrPage(const QString &p_areas)
{
    const QList<VyHOcrPage> pages = VyHOcrBase::parse("<html><body><div class='ocr_page' title='bbox 0 0 1000 2000'>"
                                                      + p_areas + "</div></body></html>");
    // When parsing gives nothing, an empty page is returned instead of calling first() on an empty
    // list.
    return pages.isEmpty() ? VyHOcrPage() : pages.first();
}

// An image of 1000 × 2000 pixels at (50, 100), 250 × 500 points on the
// page, its own size 500 × 1000 points: 0.25 points a pixel, fonts at half.
struct Run
{
    explicit Run(const QString &p_areas) : hocr(hocrPage(p_areas)), doc({QByteArray()}) { }
    // Runs the generator in the order it needs: options, generate(), apply(), and only then the
    // groups that were written. When generate() refuses, the result is empty and ok stays false,
    // so tests check the number of groups before they call first().
    Groups apply(bool p_combineAll = false, bool p_average = false)
    {
        // The sizes are those in pixels, the image's own and the one on the page, in this order.
        // 250 / 1000 gives the 0.25 points a pixel used for positions, 250 / 500 the factor 0.5
        // used for font sizes.
        VyPDFTextEditsFromHOcrGenerator generator(doc.page(0).data(), &hocr, QPointF(50, 100), QSizeF(1000, 2000),
                                                  QSizeF(500, 1000), QSizeF(250, 500));
        generator.setCombineAll(p_combineAll);
        generator.setAverageFontSize(p_average);
        if (!generator.generate())
            return {};
        ok = generator.apply();
        return generator.writtenGroups();
    }
    VyHOcrPage hocr;
    VyTextTestDocument doc;
    bool ok = false;
};

} // namespace

class TestHOcrGenerator : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test and cleanupTestCase() once after the last, so
    // all tests share one font set.
    void initTestCase() { VyFontLayerTest::startOnLiberation(); }
    void cleanupTestCase() { VyFontLayerTest::stop(); }
    void placement();
    void sizes_data();
    void sizes();
    void oneBoxPerAreaOrForThePage();
    void missingGlyphTakesTheCaretWidth();
    void invalidInputWritesNothing();
    void invisibleText();
    void fontNameWeights_data();
    void fontNameWeights();
};

void TestHOcrGenerator::placement()
{
    Run run(area(paragraph(line(word("Hello", 400, "x_fsize 12") + word("World", 600, "x_fsize 12")))));
    const Groups groups = run.apply();
    QVERIFY(run.ok);
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first().size(), 1);
    const auto &row = groups.first().first();
    QCOMPARE(row.size(), 2);
    // The space between two words belongs to the word before it; the last word of a line gets
    // none.
    QCOMPARE(row.at(0).text, QString("Hello "));
    QCOMPARE(row.at(1).text, QString("World"));
    // 50 for the image's left edge plus 400 pixels × 0.25.
    QCOMPARE(row.at(0).x, 150.0);
    // (2000 - (1200 - 1 - 18)) × 0.25 + 100
    QCOMPARE(row.at(0).baseline, 304.75);
    // x_fsize 12 at half size.
    QCOMPARE(row.at(0).size, 6.0);
    QVERIFY(row.at(0).width > 0.0);
    // The box is on the page and reads as the words.
    VyPDFTextFragWriter().commitPage(run.doc.page(0).data());
    QVERIFY(run.doc.pageText(0).contains("Hello"));
    QVERIFY(run.doc.pageText(0).contains("World"));
}

void TestHOcrGenerator::sizes_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("lineTitle");
    QTest::addColumn<bool>("average");
    QTest::addColumn<double>("size");
    const QString box = "bbox 0 1100 1000 1200; baseline 0 -18";
    // The word's own size comes first: 20 × 0.5 = 10.
    QTest::newRow("x_fsize") << word("a", 0, "x_fsize 20") << box << false << 10.0;
    // Without x_fsize the line's x_size is used: 30 × 0.5 = 15.
    QTest::newRow("x_size of the line") << word("a", 0) << box + "; x_size 30" << false << 15.0;
    // A size of 0 counts as given, so the 30 of the line is not used; the result is the same 6 as
    // when nothing is known.
    QTest::newRow("x_fsize 0 does not fall back") << word("a", 0, "x_fsize 0") << box + "; x_size 30" << false << 6.0;
    QTest::newRow("nothing known") << word("a", 0) << box << false << 6.0;
    // The word without text is left out of the average: (10 + 14) / 2 = 12, halved to 6. With its
    // 40 the result would be about 10.67.
    QTest::newRow("average of 10 and 14")
            << word("a", 0, "x_fsize 10") + word("", 200, "x_fsize 40") + word("b", 400, "x_fsize 14") << box << true
            << 6.0;
    QTest::newRow("average without sizes") << word("a", 0) << box << true << 6.0;
    // (20 + 28) / 2 = 24, halved to 12. The other two averages come to 6, which is also the size
    // used when nothing is known, so only this row shows that averaging takes place.
    QTest::newRow("average of 20 and 28")
            << word("a", 0, "x_fsize 20") + word("b", 400, "x_fsize 28") << box << true << 12.0;
}

void TestHOcrGenerator::sizes()
{
    QFETCH(QString, words);
    QFETCH(QString, lineTitle);
    QFETCH(bool, average);
    QFETCH(double, size);
    // All words share one line and so one paragraph, the unit over which sizes are averaged; each
    // placed piece must then have the same size.
    Run run(area(paragraph(line(words, lineTitle))));
    const Groups groups = run.apply(false, average);
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first().size(), 1);
    for (const auto &placed : groups.first().first())
        QCOMPARE(placed.size, size);
}

void TestHOcrGenerator::oneBoxPerAreaOrForThePage()
{
    // Three areas with four lines, the last of which has no baseline and so must not appear in
    // either mode.
    const QString areas = area(paragraph(line(word("one", 0)))) + area(paragraph(line(word("two", 0))))
                          + area(paragraph(line(word("three", 0)) + line(word("lost", 0), "bbox 0 1100 1000 1200")));
    {
        // Each mode gets a Run of its own, because apply() writes to the document's page.
        Run run(areas);
        const Groups groups = run.apply(false);
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups.at(2).size(), 1); // the line without baseline gives no row
        QCOMPARE(run.doc.page(0)->privateData() != nullptr, true);
    }
    Run run(areas);
    const Groups groups = run.apply(true);
    QCOMPARE(groups.size(), 1);
    QStringList words;
    for (const auto &row : groups.first())
        words.append(row.first().text);
    // The rows keep the order of their areas. Each word is the last of its line, so no space
    // follows it.
    QCOMPARE(words, QStringList({"one", "two", "three"}));
}

void TestHOcrGenerator::missingGlyphTakesTheCaretWidth()
{
    // U+4E00 is in no face of the test's font set.
    Run run(area(paragraph(line(word(QString(QChar(0x4E00)) + "A", 0)))));
    const Groups groups = run.apply();
    QCOMPARE(groups.size(), 1);
    const auto &placed = groups.first().first().first();
    QCOMPARE(placed.firstGlyphs.size(), 2);
    // Glyph 0 is the index fonts reserve for a missing character. It keeps its place in the list,
    // so the "A" stays at index 1.
    QCOMPARE(placed.firstGlyphs.at(0), 0u);
    QVERIFY(placed.firstGlyphs.at(1) != 0u);
    QRectF caret;
    QPointF advance;
    // Measured with the face and size the word was placed with; any other would give a different
    // advance.
    QVERIFY(VyFTFontMetrics(placed.face, placed.size).caretShape(false, caret, advance));
    QVERIFY(advance.x() > 0.0);
    // The missing character takes the caret's advance; "A" its own.
    const double a = VyFTFontMetrics(placed.face, placed.size).glyphAdvance(placed.firstGlyphs.at(1), true).x();
    // QCOMPARE compares doubles with a small relative tolerance, so rounding in the sum does no
    // harm.
    QCOMPARE(placed.width, advance.x() + a);
}

void TestHOcrGenerator::invalidInputWritesNothing()
{
    VyTextTestDocument doc({QByteArray()});
    VyPDFTextEditsFromHOcrGenerator noPage(doc.page(0).data(), nullptr, QPointF(), QSizeF(10, 10), QSizeF(10, 10),
                                           QSizeF(10, 10));
    QVERIFY(!noPage.generate());
    const VyHOcrPage hocr = hocrPage(area(paragraph(line(word("a", 0)))));
    VyPDFTextEditsFromHOcrGenerator noSize(doc.page(0).data(), &hocr, QPointF(), QSizeF(0, 0), QSizeF(10, 10),
                                           QSizeF(10, 10));
    // An image of no pixels has no scale in points a pixel. apply() must fail as well when
    // generate() has failed before it.
    QVERIFY(!noSize.generate());
    QVERIFY(!noSize.apply());
}

void TestHOcrGenerator::invisibleText()
{
    // Both modes take the same path through applyText(), so only the last argument can make the
    // render mode differ.
    for (bool invisible : {false, true}) {
        VyTextTestDocument doc({QByteArray()});
        const VyHOcrPage hocr = hocrPage(area(paragraph(line(word("Hidden", 0)))));
        VyOCRRun::ImagePlacement placement {QPointF(0, 0), QSizeF(1000, 2000), QSizeF(500, 1000), QSizeF(250, 500)};
        QVERIFY(VyOCRRun::applyText(doc.page(0).data(), hocr, placement, VyOCRParameters(), invisible));
        // PDFium is called directly below, so the engine's lock is taken first; it is held to the
        // end of the loop body, through commitPage() and pageText() too.
        VyPDFEngineLocker locker;
        FPDF_PAGE page = doc.page(0)->handle();
        int texts = 0;
        for (int i = 0; i < FPDFPage_CountObjects(page); ++i) {
            FPDF_PAGEOBJECT object = FPDFPage_GetObject(page, i);
            if (FPDFPageObj_GetType(object) != FPDF_PAGEOBJ_TEXT)
                continue;
            ++texts;
            QCOMPARE(FPDFTextObj_GetTextRenderMode(object),
                     invisible ? FPDF_TEXTRENDERMODE_INVISIBLE : FPDF_TEXTRENDERMODE_FILL);
        }
        // Without this check a page with no text objects would pass, as the loop would have
        // compared nothing.
        QVERIFY(texts > 0);
        // Still text that a reader finds.
        VyPDFTextFragWriter().commitPage(doc.page(0).data());
        QVERIFY(doc.pageText(0).contains("Hidden"));
    }
}

void TestHOcrGenerator::fontNameWeights_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("weight");
    QTest::newRow("none") << "Foo" << 400;
    // The weight words are found as separate parts of the name: "Semi-Bold" gives 600 and
    // "Extra-Bold" 800, while in "FooExtraBold" only the bold counts, giving 700.
    QTest::newRow("semi bold") << "Foo-Semi-Bold" << 600;
    QTest::newRow("extra bold in one word") << "FooExtraBold" << 700;
    QTest::newRow("extra bold") << "Foo-Extra-Bold" << 800;
    // Two weight words in one name: the light one decides, with 300.
    QTest::newRow("light before bold") << "Foo-Light-Bold" << 300;
    QTest::newRow("black") << "Foo_Black" << 900;
    QTest::newRow("case counts") << "foo_bold" << 400;
}

void TestHOcrGenerator::fontNameWeights()
{
    QFETCH(QString, name);
    QFETCH(int, weight);
    QCOMPARE(VyPDFTextEditsFromHOcrGenerator::weightOfFontName(name), weight);
}

// Unlike the hOCR reading tests, these run with an application object, which this main function
// creates.
QTEST_MAIN(TestHOcrGenerator)
#include "tst_hocrgenerator.moc"
