// Annotation appearances: the generator's content byte for byte, first-time
// generation and in-place regeneration, content supplied by the program,
// drawing with FPDF_ANNOT and page objects in appearances.
#include "AnnotTestUtil.h"
#include "DrawingCompareUtil.h"
#include "VyInkBounds.h"

#include "fpdf_edit.h"
#include "fpdf_pageobj.h"
#include "vypdf_engine.h"

#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <cstdio>

namespace {

// The first annotation's generated normal appearance.
QByteArray generated(const QByteArray &entries)
{
    // The annotation is the document's only one, so index 0 is the one described by entries.
    AnnotDoc d({entries});
    // The question is also the trigger: asking for the generated appearance makes it when there is
    // none yet. The marker text returned on failure can match no expected content, so a refusal
    // shows up plainly in the comparison.
    if (!VyPDFAnnotDict_HasGeneratedAP(d.doc(), d.annot(0)))
        return "<not generated>";
    return apOf(d.annot(0));
}

// The gray level at (x, y) of the page drawn at 72 dpi, y up from the
// page's bottom (200 x 200 pages).
int grayAt(FPDF_PAGE page, int x, int y, int flags = FPDF_ANNOT)
{
    // An alpha argument of 0 gives the BGRx layout, four bytes per pixel with the last one unused.
    // A new bitmap has no defined background, so it is painted white before the page is drawn over
    // it.
    FPDF_BITMAP bmp = FPDFBitmap_Create(200, 200, 0);
    FPDFBitmap_FillRect(bmp, 0, 0, 200, 200, 0xFFFFFFFF);
    FPDF_RenderPageBitmap(bmp, page, 0, 0, 200, 200, 0, flags);
    // Bitmap rows run from the top while y counts from the bottom, so y 0 is row 199. For (30, 30)
    // the pixel is in row 169, 120 bytes into it.
    const auto *px = static_cast<const unsigned char *>(FPDFBitmap_GetBuffer(bmp))
                     + (199 - y) * FPDFBitmap_GetStride(bmp) + x * 4;
    // The mean of the three colour bytes does not depend on their order. It has to be taken before
    // the bitmap is destroyed, because px points into the bitmap's own buffer.
    const int gray = (px[0] + px[1] + px[2]) / 3;
    FPDFBitmap_Destroy(bmp);
    return gray;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, between initTestCase and
// cleanupTestCase, and runs a test once per row of its _data slot. The tests build their own
// documents, so none relies on what another one left behind; only the library's initialization is
// shared.
class TestEngineAnnotAppearance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    void content_data();
    void content();
    void numbersIgnoreLocale();
    void noteIcons_data();
    void noteIcons();
    void nothingToDraw_data();
    void nothingToDraw();
    void firstTimeGeneration();
    void regeneration();
    void drawnWhole_data();
    void drawnWhole();
    void continuedInk_data();
    void continuedInk();
    void continuedInkKeepsForeignAppearance();
    void suppliedContent();
    void drawing();
    void pageObjects();
    void freeTextDrawnAsMutoolDraws_data();
    void freeTextDrawnAsMutoolDraws();
    void freeTextCallout();
    void freeTextBeyondItsFontsEncoding();
    void standardFontOncePerDocument();
    void fallbackFontShownNowhere();
};

// ---- Content ----------------------------------------------------------------------

void TestEngineAnnotAppearance::content_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<QByteArray>("content");
    // Line endings scale with the line width: 3 times the width long and 1.5 times to each side.
    // Width 2 gives the points 6 -3 and 6 3 around the tip at 0 0. The final s closes and strokes
    // without filling, as there is no IC.
    QTest::newRow("closed arrow") << QByteArray("/Subtype /Line /Rect [0 0 100 10] /L [0 0 100 0] "
                                                "/LE [/ClosedArrow /None] /BS << /W 2 >>")
                                  << QByteArray(
                                             "/GS gs 0 0 0 RG\n2 w  0 J 0 j 0 0 m 100 0 l  S 6 -3 m 0 0 l 6 3 l s\n");
    // A positive LL puts the line below L when L runs left to right. The leaders start LLO away,
    // at -2, and end at -(2 + 10 + 3) = -15, while the line itself lies at -(2 + 10) = -12.
    QTest::newRow("leader lines") << QByteArray("/Subtype /Line /Rect [0 0 100 10] /L [0 0 100 0] /LL 10 /LLO 2 "
                                                "/LLE 3 /BS << /W 1 >>")
                                  << QByteArray(
                                             "/GS gs 0 0 0 RG\n1 w  0 J 0 j 0 -2 m 0 -15 l  S\n100 -2 m 100 -15 l  S\n"
                                             "0 -12 m 100 -12 l  S ");
    // A negative LL turns the offset and the extension round with it although LLO and LLE stay
    // positive: 2, 15 and 12 instead of -2, -15 and -12. Without BS or Border the width is 1.
    QTest::newRow("leader lines other side")
            << QByteArray("/Subtype /Line /Rect [0 0 100 10] /L [0 0 100 0] /LL -10 /LLO 2 /LLE 3")
            << QByteArray("/GS gs 0 0 0 RG\n1 w  0 J 0 j 0 2 m 0 15 l  S\n100 2 m 100 15 l  S\n0 12 m 100 12 l  S ");
    // The third number of Border is the width and the array after it the dashes. IC becomes the
    // fill colour, written before the stroke colour from C. The square ending is 3 units wide
    // around the start point, hence 1.5 each way, and LE names no second ending, so 10 0 stays
    // bare.
    QTest::newRow("line colours and dashes")
            << QByteArray("/Subtype /Line /Rect [0 0 10 10] /L [0 0 10 0] /C [0 0 1] /IC [1 0 0] /LE [/Square] "
                          "/Border [0 0 1 [3 2]]")
            << QByteArray("/GS gs 1 0 0 rg\n0 0 1 RG\n1 w [3 2 ] 0 d\n 0 J 0 j 0 0 m 10 0 l  S "
                          "-1.5 1.5 m 1.5 1.5 l 1.5 -1.5 l -1.5 -1.5 l b\n");
    // The zigzag moves 2 units along the quadrilateral per step, swinging between 0.5 and 2.5
    // above its lower edge. Only one step fits into 3 units, so the path ends at 2 and not at 3.
    QTest::newRow("squiggly 3 units") << QByteArray("/Subtype /Squiggly /QuadPoints [0 10 3 10 0 0 3 0]")
                                      << QByteArray("/GS gs 0 0 0 RG\n1 w 0 0.5 m 2 2.5 l S\n");
    // Less than one whole step fits into 1.9 units: the path is a bare move and a stroke that
    // paints nothing, yet the appearance still counts as generated.
    QTest::newRow("squiggly 1.9 units") << QByteArray("/Subtype /Squiggly /QuadPoints [0 10 1.9 10 0 0 1.9 0]")
                                        << QByteArray("/GS gs 0 0 0 RG\n1 w 0 0.5 m S\n");
    // Numbers have six significant digits as with %g, so 1234567 comes out as 1.23457e+06. The
    // first point is written twice, as a move and as a line to the same place; with round caps a
    // stroke of a single point then still shows as a dot.
    QTest::newRow("numbers") << QByteArray("/Subtype /Ink /InkList [[1234567 5 0.5 6]] /BS << /W 0.1 >>")
                             << QByteArray(
                                        "/GS gs 0 0 0 RG\n0.1 w 1 J 1 j 1.23457e+06 5 m 1.23457e+06 5 l 0.5 6 l S\n");
    // QuadPoints list the upper pair and then the lower pair, so joining them as stored would
    // cross the shape. The outline takes the third, fourth, second and first point instead. Yellow
    // is the colour when C is missing.
    QTest::newRow("highlight rotated") << QByteArray("/Subtype /Highlight /QuadPoints [0 10 10 20 10 0 20 10]")
                                       << QByteArray("/GS gs 1 1 0 rg\n10 0 m 20 10 l 10 20 l 0 10 l h f\n");
    // Missing quadrilaterals do not prevent generation: what remains is the colour alone. One
    // component in C selects gray, three RGB and four CMYK, as the rows around this one show.
    QTest::newRow("highlight without quads")
            << QByteArray("/Subtype /Highlight /C [0.5]") << QByteArray("/GS gs 0.5 g\n");
    // The line lies half its width of 1 above the lower edge, so that it stays inside the
    // quadrilateral.
    QTest::newRow("underline") << QByteArray("/Subtype /Underline /QuadPoints [0 10 20 10 0 0 20 0] /C [1 0 0]")
                               << QByteArray("/GS gs 1 0 0 RG\n1 w 0 0.5 m 20 0.5 l S\n");
    // The line runs halfway between the lower edge at 0 and the upper edge at 10. The four
    // components of C are written with K.
    QTest::newRow("strike out cmyk") << QByteArray("/Subtype /StrikeOut /QuadPoints [0 10 20 10 0 0 20 0] /C [0 0 0 1]")
                                     << QByteArray("/GS gs 0 0 0 1 K\n1 w 0 5 m 20 5 l S\n");
    // The path is drawn half the width inside Rect so that the stroke does not cross it: width 2
    // moves the corner from 10 to 11 and takes 2 off each side, 40 x 20 becoming 38 x 18.
    QTest::newRow("square") << QByteArray("/Subtype /Square /Rect [10 10 50 30] /BS << /W 2 >> /IC [1]")
                            << QByteArray("/GS gs 1 g\n0 0 0 RG\n2 w 11 11 38 18 re b\n");
    // With width 0 nothing is inset and the path ends in f alone, though the stroke colour is
    // still set. The curves' control points lie 0.5523 of the radius from the axes: 10 + 5.523 =
    // 15.523 across and 5 + 2.7615 = 7.7615 up.
    QTest::newRow("circle") << QByteArray("/Subtype /Circle /Rect [0 0 20 10] /BS << /W 0 >> /IC [1 0 0]")
                            << QByteArray("/GS gs 1 0 0 rg\n0 0 0 RG\n10 10 m\n15.523 10 20 7.7615 20 5 c\n"
                                          "20 2.2385 15.523 0 10 0 c\n4.477 0 0 2.2385 0 5 c\n"
                                          "0 7.7615 4.477 10 10 10 c\nf\n");
    // Width 0 leaves the fill: the outline ends in f, without a stroke. Without IC as well there
    // would be nothing to draw, which nothingToDraw covers.
    QTest::newRow("polygon filled only") << QByteArray("/Subtype /Polygon /Vertices [0 0 10 0 10 10] /BS << /W 0 >> "
                                                       "/IC [1 0 0]")
                                         << QByteArray("/GS gs 1 0 0 rg\n0 0 0 RG\n 0 J 0 j 0 0 m 10 0 l 10 10 l f\n");
    // Butt is a bar across the end of the line, 1.5 units to either side for width 1. None as the
    // first ending leaves the start bare.
    QTest::newRow("polyline with butt") << QByteArray("/Subtype /PolyLine /Vertices [0 0 10 0] /LE [/None /Butt]")
                                        << QByteArray("/GS gs 0 0 0 RG\n1 w  0 J 0 j 0 0 m 10 0 l  S\n"
                                                      "10 -1.5 m 10 1.5 l  S\n");
}

void TestEngineAnnotAppearance::content()
{
    QFETCH(QByteArray, entries);
    QFETCH(QByteArray, content);
    QCOMPARE(generated(entries), content);
}

// The content has to use decimal points even while the process formats numbers with a comma, since
// a comma is no part of a number in a content stream.
void TestEngineAnnotAppearance::numbersIgnoreLocale()
{
    // A locale whose numbers have a decimal comma, made for this test.
    QTemporaryDir dir;
    // The source defines only LC_NUMERIC. That makes localedef warn about the other categories,
    // and -c has it write the locale in spite of the warnings.
    QFile source(dir.filePath("comma.src"));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write("LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n");
    source.close();
    QProcess make;
    make.start(QStringLiteral("localedef"),
               {"-c", "-i", source.fileName(), "-f", "ANSI_X3.4-1968", dir.filePath("comma")});
    // This is false both when the program could not be started and when it runs longer than 20
    // seconds; either way there is no locale to test with.
    if (!make.waitForFinished(20000))
        QSKIP("localedef is not available");
    // The C library looks for locales in LOCPATH, so the variable has to be set before setlocale
    // is asked for the new name.
    qputenv("LOCPATH", dir.path().toLocal8Bit());
    // The name is copied into a string because the next setlocale call may overwrite the buffer it
    // returns a pointer to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const bool loaded = std::setlocale(LC_NUMERIC, "comma") != nullptr;
    // The probe shows that the comma is really in force while the content is made. Without it, a
    // locale that changed nothing would let the test pass without testing anything.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%g", 0.5);
    const QByteArray content = generated("/Subtype /Ink /InkList [[0.5 1.25 2 3]] /BS << /W 0.5 >>");
    // The locale and LOCPATH are put back before the first check below. QSKIP and a failing
    // QCOMPARE return from the function at once and would otherwise leave the comma in force for
    // the tests that follow.
    std::setlocale(LC_NUMERIC, previous.c_str());
    qunsetenv("LOCPATH");
    if (!loaded)
        QSKIP("the locale made here does not load");
    QCOMPARE(QByteArray(probe), QByteArray("0,5"));
    QCOMPARE(content, QByteArray("/GS gs 0 0 0 RG\n0.5 w 1 J 1 j 0.5 1.25 m 0.5 1.25 l 2 3 l S\n"));
}

// Names are matched exactly, case included: /key is as unknown as /Foo, and both get the note
// icon, as does an annotation without a name.
void TestEngineAnnotAppearance::noteIcons_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("drawingStart");
    const QByteArray note = "1 J 1 j 4 M 17.5 0.5 m 2.5 0.5 l 2.5 16 l";
    QTest::newRow("no name") << QByteArray() << note;
    QTest::newRow("unknown name") << QByteArray("/Name /Foo") << note;
    QTest::newRow("lower case") << QByteArray("/Name /key") << note;
    QTest::newRow("comment") << QByteArray("/Name /Comment") << QByteArray("1 J 0 j 4 M 1.596 19.637 m");
    QTest::newRow("check") << QByteArray("/Name /Check") << QByteArray("1 J 1 j 4 M 0.789 6.875 m");
    QTest::newRow("cross hairs") << QByteArray("/Name /CrossHairs /C [0 1 0]") << QByteArray("1 J 1 j 4 M 10 19.5 m");
    // For these icons only the first operator is compared, so the rows show that each name gives a
    // drawing but do not pin its shape.
    for (const char *n : {"Circle", "Cross", "Help", "Insert", "Key", "NewParagraph", "Paragraph", "RightArrow",
                          "RightPointer", "Star", "UpArrow", "UpLeftArrow"})
        QTest::newRow(n) << QByteArray("/Name /") + n << QByteArray("1 J");
}

void TestEngineAnnotAppearance::noteIcons()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, drawingStart);
    // Rect is 40 units wide on purpose, wider than the icon, so that the change to 20 x 20 can be
    // seen.
    AnnotDoc d({"/Subtype /Text /Rect [100 680 140 700] " + name});
    VYPDF_ANNOTDICT a = d.annot(0);
    QVERIFY(VyPDFAnnotDict_HasGeneratedAP(d.doc(), a));
    const QByteArray ap = apOf(a);
    const QByteArray fill = name.contains("/C [0 1 0]") ? "0 1 0 rg\n" : "1 1 0 rg\n";
    // The icon's coordinates start at 0 0; the matrix moves them to the lower left corner of Rect.
    // The q is paired with the Q checked below, so the shift ends with the icon.
    const QByteArray start = "/GS gs " + fill + "0 0 0 RG\n1 w\nq 1 0 0 1 100 680 cm " + drawingStart;
    QVERIFY2(ap.startsWith(start), ap.constData());
    QVERIFY(ap.endsWith("\nQ"));
    // Cross hairs fill a second shape, for which the fill colour is set again. It has to be the
    // annotation's C there too, not the default yellow.
    if (name.contains("CrossHairs"))
        QVERIFY(ap.contains("B 0 1 0 rg\n 0 j 9 5 m"));
    // A 20 x 20 Rect at the lower left corner, the same after regenerating.
    QCOMPARE(rectOf(a), QStringLiteral("100 680 120 700"));
    // Regenerating twice would reveal a Rect that shrinks or drifts by a step on each pass.
    // Content and Rect have to be the same as after the first generation.
    QVERIFY(VyPDFAnnotDict_UpdateGeneratedAP(d.doc(), a));
    QVERIFY(VyPDFAnnotDict_UpdateGeneratedAP(d.doc(), a));
    QCOMPARE(rectOf(a), QStringLiteral("100 680 120 700"));
    QCOMPARE(apOf(a), ap);
}

// Each row fails for one reason: no width and no fill, too few numbers for a shape (three make
// only one point), no strokes, the Hidden flag (F 2), or a subtype the generator makes nothing for
// here.
void TestEngineAnnotAppearance::nothingToDraw_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::newRow("line of width 0") << QByteArray("/Subtype /Line /Rect [0 0 9 9] /L [0 0 10 0] /BS << /W 0 >>");
    QTest::newRow("line without L") << QByteArray("/Subtype /Line /Rect [0 0 9 9] /L [0 0 10]");
    QTest::newRow("polyline of width 0") << QByteArray("/Subtype /PolyLine /Vertices [0 0 10 0] /Border [0 0 0]");
    QTest::newRow("polygon neither") << QByteArray("/Subtype /Polygon /Vertices [0 0 10 0] /Border [0 0 0]");
    QTest::newRow("polygon of one point") << QByteArray("/Subtype /Polygon /Vertices [0 0 10]");
    QTest::newRow("ink of width 0") << QByteArray("/Subtype /Ink /InkList [[0 0 1 1]] /BS << /W 0 >>");
    QTest::newRow("ink without strokes") << QByteArray("/Subtype /Ink /InkList []");
    QTest::newRow("hidden square") << QByteArray("/Subtype /Square /Rect [0 0 9 9] /F 2");
    QTest::newRow("stamp") << QByteArray("/Subtype /Stamp /Rect [0 0 9 9]");
    QTest::newRow("widget") << QByteArray("/Subtype /Widget /Rect [0 0 9 9]");
}

void TestEngineAnnotAppearance::nothingToDraw()
{
    QFETCH(QByteArray, entries);
    AnnotDoc d({entries});
    VYPDF_ANNOTDICT a = d.annot(0);
    // Being asked must leave no trace: an empty AP or a marker without content would make the
    // annotation look as if it had an appearance. An explicit update is refused as well and adds
    // nothing either.
    QVERIFY(!VyPDFAnnotDict_HasGeneratedAP(d.doc(), a));
    QVERIFY(!VyPDFAnnotDict_HasKey(a, "AP"));
    QVERIFY(!VyPDFAnnotDict_HasKey(a, "VYPDF_HasGeneratedAP"));
    QVERIFY(!VyPDFAnnotDict_UpdateGeneratedAP(d.doc(), a));
    QVERIFY(!VyPDFAnnotDict_HasKey(a, "AP"));
}

// ---- Generation and regeneration ------------------------------------------------------

void TestEngineAnnotAppearance::firstTimeGeneration()
{
    // The Rect of the underline, [0 0 1 1], deliberately misses its quadrilateral, so the BBox
    // checked at the end can only come from QuadPoints.
    AnnotDoc d({"/Subtype /Square /Rect [10 10 50 50] /CA 0.5",
                "/Subtype /Popup /Rect [0 0 150 120] "
                "/T (Ann) /Contents (A note that wraps)",
                "/Subtype /Underline /QuadPoints [0 110 40 110 0 100 40 100] /Rect [0 0 1 1]"});
    VYPDF_ANNOTDICT square = d.annot(0);
    // This call makes the appearance; the marker read next is stored in the annotation's
    // dictionary and is what tells generated content from supplied content later.
    QVERIFY(VyPDFAnnotDict_HasGeneratedAP(d.doc(), square));
    int marker = 0;
    QVERIFY(VyPDFAnnotDict_GetBoolean(square, "VYPDF_HasGeneratedAP", &marker));
    QCOMPARE(marker, 1);
    // The entries of the form are not visible through the annotation functions used here, so they
    // are looked up in the saved file. They are compared as text: the writer leaves out the zero
    // before the point, hence .5.
    const QByteArray saved = saveBytes(d.doc(), 0);
    const QByteArray stream = savedObject(saved, normalStreamNumber(saved, d.numbers[0]));
    for (const char *entry : {"/FormType 1", "/Type/XObject", "/Subtype/Form", "/Matrix[1 0 0 1 0 0]",
                              "/BBox[10 10 50 50]", "/CA .5", "/ca .5", "/AIS false", "/BM/Normal"})
        QVERIFY2(stream.contains(entry), stream.constData());

    // A pop-up's appearance is made once: yellow with its texts.
    VYPDF_ANNOTDICT popup = d.annot(1);
    QVERIFY(VyPDFAnnotDict_HasGeneratedAP(d.doc(), popup));
    QVERIFY(apOf(popup).startsWith("/GS gs\n1 1 0 rg\n0 0 0 RG\n1 w\n0.5 0.5 149 119 re b\nBT\n"));
    QVERIFY(apOf(popup).contains("(Ann) Tj"));
    // Unlike the other generated kinds here, a pop-up refuses an update even though its appearance
    // is marked as generated, so later edits to its texts do not show through this call.
    QVERIFY(!VyPDFAnnotDict_UpdateGeneratedAP(d.doc(), popup));

    // Text markups take the bounds of their quadrilaterals as BBox.
    QVERIFY(VyPDFAnnotDict_HasGeneratedAP(d.doc(), d.annot(2)));
    const QByteArray saved2 = saveBytes(d.doc(), 0);
    QVERIFY(savedObject(saved2, normalStreamNumber(saved2, d.numbers[2])).contains("/BBox[0 100 40 110]"));
}

void TestEngineAnnotAppearance::drawnWhole_data()
{
    // An annotation whose Rect is empty, too small or elsewhere, and a
    // Rect that holds what it draws (for the text markups exactly the
    // bounds of their quadrilaterals, which their BBox is).
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<QByteArray>("rect");
    QTest::addColumn<QByteArray>("holding");
    const QByteArray page = "[0 0 200 200]";
    // The entries leave out Rect because drawnWhole appends it, once wrong and once holding the
    // drawing.
    const QByteArray line =
            "/Subtype /Line /L [20 100 180 120] /LE [/OpenArrow /ClosedArrow] /BS << /W 3 >> /C [1 0 0]";
    QTest::newRow("line, empty Rect") << line << QByteArray("[0 0 0 0]") << page;
    QTest::newRow("line, Rect without its endings and width") << line << QByteArray("[20 100 180 120]") << page;
    // The leader lines reach LL + LLE = 40 units below the line, down to y 20, far outside a Rect
    // that covers only 55 to 65.
    QTest::newRow("line with leader lines, Rect too small")
            << QByteArray("/Subtype /Line /L [40 60 160 60] /LL 30 /LLE 10 /BS << /W 2 >>")
            << QByteArray("[40 55 160 65]") << page;
    QTest::newRow("polyline, Rect elsewhere")
            << QByteArray("/Subtype /PolyLine /Vertices [20 20 100 180 180 20] /LE [/Circle /Square] "
                          "/BS << /W 4 >> /C [0 0 1]")
            << QByteArray("[150 150 160 160]") << page;
    QTest::newRow("polygon, empty Rect") << QByteArray(
            "/Subtype /Polygon /Vertices [30 30 100 170 170 30] /IC [0 1 0] /BS << /W 2 >>")
                                         << QByteArray("[0 0 0 0]") << page;
    // The two quadrilaterals cover 20 to 180 by 100 to 120 and 40 to 120 by 60 to 80. Their common
    // bounds are quadBox below.
    const QByteArray quads = " /QuadPoints [20 120 180 120 20 100 180 100 40 80 120 80 40 60 120 60]";
    const QByteArray quadBox = "[20 60 180 120]";
    QTest::newRow("highlight, empty Rect")
            << QByteArray("/Subtype /Highlight /C [1 0.5 0]" + quads) << QByteArray("[0 0 0 0]") << quadBox;
    QTest::newRow("underline, Rect elsewhere")
            << QByteArray("/Subtype /Underline /C [0 0 1]" + quads) << QByteArray("[0 0 10 10]") << quadBox;
    // This Rect is the first quadrilateral alone, so the second one would be lost if the drawing
    // were cut to Rect.
    QTest::newRow("squiggly, Rect too small")
            << QByteArray("/Subtype /Squiggly /C [1 0 0]" + quads) << QByteArray("[20 100 180 120]") << quadBox;
    QTest::newRow("strike out, Rect upside down and too small")
            << QByteArray("/Subtype /StrikeOut" + quads) << QByteArray("[180 120 20 100]") << quadBox;
    QTest::newRow("ink, empty Rect") << QByteArray("/Subtype /Ink /InkList [[20 20 100 180 180 20]] /BS << /W 3 >>")
                                     << QByteArray("[0 0 0 0]") << page;
}

void TestEngineAnnotAppearance::drawnWhole()
{
    // A generated appearance is drawn whole and in place whatever the
    // Rect: the same pixels as with a Rect that holds it; the Rect it
    // gets holds it, so generating again leaves it as it is.
    QFETCH(QByteArray, entries);
    QFETCH(QByteArray, rect);
    QFETCH(QByteArray, holding);
    AnnotDoc wrong({entries + " /Rect " + rect});
    AnnotDoc right({entries + " /Rect " + holding});
    // Drawing with FPDF_ANNOT generates the missing appearance, so neither document has to be
    // asked for it beforehand.
    const QByteArray expected = renderPixels(right.page.page, 200, 200, FPDF_ANNOT);
    // A blank page would match another blank page, so the expected picture must first be shown to
    // hold something other than white.
    QVERIFY(expected != QByteArray(expected.size(), '\xff'));
    QCOMPARE(renderPixels(wrong.page.page, 200, 200, FPDF_ANNOT), expected);
    // Read after the first drawing, so this is the Rect that generation has set and no longer the
    // wrong one from the row.
    const QString afterFirst = rectOf(wrong.annot(0));
    QVERIFY(VyPDFAnnotDict_UpdateGeneratedAP(wrong.doc(), wrong.annot(0)));
    // Ink is left out: its Rect is not required to stay the same when generated again. The pixels
    // must still match, which the next check covers.
    if (!entries.contains("/Ink"))
        QCOMPARE(rectOf(wrong.annot(0)), afterFirst);
    QCOMPARE(renderPixels(wrong.page.page, 200, 200, FPDF_ANNOT), expected);
}

void TestEngineAnnotAppearance::regeneration()
{
    AnnotDoc d({"/Subtype /Square /Rect [10 10 50 50]", "/Subtype /Circle /Rect [10 10 50 50]"});
    VYPDF_ANNOTDICT square = d.annot(0);
    QVERIFY(VyPDFAnnotDict_HasGeneratedAP(d.doc(), square));
    // The object number tells whether a later update rewrites this stream or adds another one.
    const int before = normalStreamNumber(saveBytes(d.doc(), 0), d.numbers[0]);
    QVERIFY(before > 0);
    // An edit shows after regeneration, in the same stream.
    QVERIFY(VyPDFAnnotDict_SetColorAlways(square, 1, 0, 0, 255, 255));
    QVERIFY(VyPDFAnnotDict_UpdateGeneratedAP(d.doc(), square));
    // The fill operator shows that the colour set above is the interior one: 0, 0, 255 becomes 0 0
    // 1 rg, ahead of the stroke colour.
    QVERIFY(apOf(square).startsWith("/GS gs 0 0 1 rg\n"));
    QCOMPARE(normalStreamNumber(saveBytes(d.doc(), 0), d.numbers[0]), before);

    // Content from elsewhere stays until it is marked, then it is rewritten
    // in place.
    VYPDF_ANNOTDICT circle = d.annot(1);
    QVERIFY(VyPDFAnnotDict_SetAP(d.doc(), circle, 0, Wide("0 0 1 rg 10 10 40 40 re f")));
    // The circle was given its content before anyone asked for a generated one, so it carries no
    // marker. The question is answered with no, and neither it nor the update may touch the
    // supplied content.
    QVERIFY(!VyPDFAnnotDict_HasGeneratedAP(d.doc(), circle));
    QVERIFY(!VyPDFAnnotDict_UpdateGeneratedAP(d.doc(), circle));
    QCOMPARE(apOf(circle), QByteArray("0 0 1 rg 10 10 40 40 re f"));
    const int foreign = normalStreamNumber(saveBytes(d.doc(), 0), d.numbers[1]);
    // Marking gives up the supplied content: from here on an update may overwrite it, in the same
    // stream object.
    QVERIFY(VyPDFAnnotDict_MarkGeneratedAP(d.doc(), circle));
    QVERIFY(VyPDFAnnotDict_UpdateGeneratedAP(d.doc(), circle));
    // The circle starts at its top: Rect is centred on x 30, and half the width of 1 off the upper
    // edge at 50 gives 49.5.
    QVERIFY(apOf(circle).startsWith("/GS gs 0 0 0 RG\n1 w 30 49.5 m\n"));
    QCOMPARE(normalStreamNumber(saveBytes(d.doc(), 0), d.numbers[1]), foreign);

    // Dropping the appearance keeps the marker; the next look makes it anew
    // in a new stream.
    QVERIFY(VyPDFAnnotDict_RemoveAP(circle));
    QVERIFY(VyPDFAnnotDict_HasKey(circle, "VYPDF_HasGeneratedAP"));
    // The marker alone is enough for the update to generate again, although the appearance is
    // gone.
    QVERIFY(VyPDFAnnotDict_UpdateGeneratedAP(d.doc(), circle));
    const int renewed = normalStreamNumber(saveBytes(d.doc(), 0), d.numbers[1]);
    QVERIFY(renewed > 0 && renewed != foreign);
    // The annotation would be accepted by itself; without its document the update has to be
    // refused.
    QVERIFY(!VyPDFAnnotDict_UpdateGeneratedAP(nullptr, circle));
}

void TestEngineAnnotAppearance::continuedInk_data()
{
    QTest::addColumn<QByteArray>("style");
    QTest::addColumn<QByteArray>("strokes");
    // The points to add, as x and y in turn.
    QTest::addColumn<QVector<float>>("added");
    QTest::newRow("one point, solid") << QByteArray("/BS << /W 2 >> /C [1 0 0]") << QByteArray("[10 10]")
                                      << QVector<float> {30, 40};
    // The points push the bounds out to the left, downwards and, with 70, to the right. 20.25 has
    // an exact binary value, so the float passed in and the text written for the comparison are
    // the same number.
    QTest::newRow("growing left and down, dashed")
            << QByteArray("/BS << /W 1.5 /S /D /D [3 2] >> /CA 0.5") << QByteArray("[50 50 60 60]")
            << QVector<float> {40, 30, 20.25f, 10, 70, 5};
    // Only the last stroke is continued; the first one has to stay as it is.
    QTest::newRow("second stroke") << QByteArray("/BS << /W 3 >>") << QByteArray("[0 0 5 5] [100 100]")
                                   << QVector<float> {110, 90};
}

// Continuing a stroke gives the appearance, Rect and BBox that generating
// it afresh with every point gives, in the same stream.
void TestEngineAnnotAppearance::continuedInk()
{
    QFETCH(QByteArray, style);
    QFETCH(QByteArray, strokes);
    QFETCH(QVector<float>, added);
    AnnotDoc d({"/Subtype /Ink " + style + " /InkList [" + strokes + "]"});
    VYPDF_ANNOTDICT ink = d.annot(0);
    // The appearance has to exist before the first point is added, or there would be nothing to
    // continue and no stream number to compare with.
    QVERIFY(VyPDFAnnotDict_HasGeneratedAP(d.doc(), ink));
    const int stream = normalStreamNumber(saveBytes(d.doc(), 0), d.numbers[0]);
    // The closing bracket of the last stroke is cut off so that points can follow, and put back by
    // the ]] further down: [10 10] becomes [10 10 30 40 and then [[10 10 30 40]].
    QByteArray all = strokes.left(strokes.size() - 1);
    // Points go in one call at a time, so an error in growing the content or the bounds would add
    // up over the calls.
    for (int i = 0; i + 1 < added.size(); i += 2) {
        const FS_POINTF p {added[i], added[i + 1]};
        QVERIFY(VyPDFAnnotDict_ContinueInkStroke(ink, &p, 1));
        all += ' ' + QByteArray::number(added[i]) + ' ' + QByteArray::number(added[i + 1]);
    }
    AnnotDoc whole({"/Subtype /Ink " + style + " /InkList [" + all + "]]"});
    QVERIFY(VyPDFAnnotDict_HasGeneratedAP(whole.doc(), whole.annot(0)));
    QCOMPARE(apOf(ink), apOf(whole.annot(0)));
    QCOMPARE(rectOf(ink), rectOf(whole.annot(0)));
    const QByteArray saved = saveBytes(d.doc(), 0);
    QCOMPARE(normalStreamNumber(saved, d.numbers[0]), stream);
    const QByteArray wholeSaved = saveBytes(whole.doc(), 0);
    // Takes the text from /BBox up to, but without, its closing bracket, so only the four numbers
    // count and not the rest of two different objects.
    const auto bbox = [](const QByteArray &object) {
        const int at = object.indexOf("/BBox");
        return object.mid(at, object.indexOf(']', at) - at);
    };
    QCOMPARE(bbox(savedObject(saved, stream)),
             bbox(savedObject(wholeSaved, normalStreamNumber(wholeSaved, whole.numbers[0]))));
}

void TestEngineAnnotAppearance::continuedInkKeepsForeignAppearance()
{
    AnnotDoc d({"/Subtype /Ink /Rect [0 0 50 50] /InkList [[10 10 20 20]]", "/Subtype /Square /Rect [0 0 5 5]"});
    VYPDF_ANNOTDICT ink = d.annot(0);
    // Set before any generation, so the content is unmarked and belongs to the program.
    QVERIFY(VyPDFAnnotDict_SetAP(d.doc(), ink, 0, Wide("0 0 1 RG 10 10 m 20 20 l S")));
    const FS_POINTF p {30, 30};
    QVERIFY(VyPDFAnnotDict_ContinueInkStroke(ink, &p, 1));
    // The point is stored in InkList all the same; only the appearance is left alone, and so no
    // longer shows the whole stroke.
    QCOMPARE(VyPDFAnnotDict_GetInkStrokePointCount(ink, 0), size_t(3));
    QCOMPARE(apOf(ink), QByteArray("0 0 1 RG 10 10 m 20 20 l S"));
    // Only ink has strokes to continue, and a null array is refused even with a count of 1.
    QVERIFY(!VyPDFAnnotDict_ContinueInkStroke(d.annot(1), &p, 1));
    QVERIFY(!VyPDFAnnotDict_ContinueInkStroke(ink, nullptr, 1));
}

void TestEngineAnnotAppearance::suppliedContent()
{
    VyTestPdfWriter pdf;
    // One compressed stream serves as both the normal and the rollover appearance of the first
    // stamp. The modes are 0 for N, 1 for R and 2 for D.
    const int compressed = pdf.addStream("1 0 0 rg 0 0 5 5 re f", "/Type /XObject /Subtype /Form /BBox [0 0 5 5]",
                                         VyTestPdfWriter::Flate);
    // The third stamp's Rect has no width, which is what makes SetAP refuse it further down.
    OpenPage page(annotDocument({"/Subtype /Stamp /Rect [0 0 20 10] /CA 0.5 /AP << /N " + pdf.ref(compressed) + " /R "
                                         + pdf.ref(compressed) + " >>",
                                 "/Subtype /Stamp /Rect [0 0 20 10] /CA 1", "/Subtype /Stamp /Rect [5 0 5 10]"},
                                &pdf));
    VYPDF_ANNOTDICT a = VyPDFPage_GetAnnotDict(page.doc, 0, 0);
    VYPDF_ANNOTDICT b = VyPDFPage_GetAnnotDict(page.doc, 0, 1);
    // 3 is past the last mode and is refused before anything is stored.
    QVERIFY(!VyPDFAnnotDict_SetAP(page.doc, a, 3, Wide("x")));
    // Replacing the data of the compressed stream drops its filter.
    QVERIFY(VyPDFAnnotDict_SetAPContent(a, 1, Wide("0 0 1 rg 0 0 5 5 re f")));
    QCOMPARE(apOf(a, 1), QByteArray("0 0 1 rg 0 0 5 5 re f"));
    // A filter left in place would make readers try to inflate bytes that are now plain.
    QVERIFY(!savedObject(saveBytes(page.doc, 0), compressed).contains("/Filter"));
    // SetAPContent only replaces the data of an existing stream. The first stamp has no D and the
    // second no AP at all, so both calls fail instead of creating one.
    QVERIFY(!VyPDFAnnotDict_SetAPContent(a, 2, Wide("x")));
    QVERIFY(!VyPDFAnnotDict_SetAPContent(b, 0, Wide("x")));
    // Content is PDFDocEncoding text; anything else is no content stream.
    QVERIFY(!VyPDFAnnotDict_SetAPContent(a, 0, Wide(QString::fromUtf8("(日本) Tj"))));
    QVERIFY(!VyPDFAnnotDict_SetAP(page.doc, b, 0, Wide(QString::fromUtf8("(日本) Tj"))));
    // The refused text must not leave an empty stream behind.
    QCOMPARE(apOf(b), QByteArray());

    // New streams: an opacity graphics state only when CA is below 1.
    QVERIFY(VyPDFAnnotDict_SetAP(page.doc, a, 0, Wide("0 0 m")));
    // The letter is one byte, E9, in PDFDocEncoding and comes back as that same byte, not as
    // UTF-8.
    QVERIFY(VyPDFAnnotDict_SetAP(page.doc, b, 0, Wide(QString::fromLatin1("(\xe9) Tj"))));
    QCOMPARE(apOf(b), QByteArray("(\xe9) Tj"));
    const QByteArray saved = saveBytes(page.doc, 0);
    QVERIFY(saved.contains("/Resources<</ExtGState<</GS<</Type/ExtGState/CA .5/ca .5/AIS false/BM/Normal>>>>>>"));
    // The second stamp has CA 1, so of the two new streams only the first stamp's needs the
    // graphics state.
    QCOMPARE(saved.count("/GS<<"), 1);
    // Rect too small; removal by mode.
    QVERIFY(!VyPDFAnnotDict_SetAP(page.doc, VyPDFPage_GetAnnotDict(page.doc, 0, 2), 0, Wide("x")));
    QVERIFY(!VyPDFAnnotDict_SetAP(nullptr, a, 0, Wide("x")));
    // A missing mode reads as an empty string: 2 bytes, the UTF-16 terminator.
    QCOMPARE(VyPDFAnnotDict_GetAP(b, 1, nullptr, 0), 2ul);
    // Null content removes. For the rollover mode that one entry goes and N stays; for the normal
    // mode, below, the whole AP goes. Removal also works without a document, which setting content
    // does not.
    QVERIFY(VyPDFAnnotDict_SetAP(page.doc, a, 1, nullptr));
    QCOMPARE(apOf(a, 1), QByteArray());
    QCOMPARE(apOf(a, 0), QByteArray("0 0 m"));
    QVERIFY(VyPDFAnnotDict_SetAP(nullptr, a, 0, nullptr));
    QVERIFY(!VyPDFAnnotDict_HasKey(a, "AP"));
    // BBox of one mode exactly.
    const FS_RECTF box {1, 9, 19, 1};
    QVERIFY(VyPDFAnnotDict_SetAPBBox(b, 0, &box));
    // The second stamp has no down appearance, so there is no BBox to set and none is created.
    QVERIFY(!VyPDFAnnotDict_SetAPBBox(b, 2, &box));
    // The same operations through an annotation handle, which has to be closed again. Mode 2 has
    // no stream yet, and FPDFAnnot_SetAP adds one.
    FPDF_ANNOTATION ctx = FPDFPage_GetAnnot(page.page, 1);
    QVERIFY(VyPDFAnnot_SetAPBBox(ctx, 0, &box));
    QVERIFY(FPDFAnnot_SetAP(ctx, 2, Wide("1 g")));
    QCOMPARE(readText([&](void *buf, unsigned long n) {
                 return FPDFAnnot_GetAP(ctx, 2, static_cast<FPDF_WCHAR *>(buf), n);
             }),
             QStringLiteral("1 g"));
    FPDFPage_CloseAnnot(ctx);
}

// ---- Drawing ------------------------------------------------------------------------------

void TestEngineAnnotAppearance::drawing()
{
    VyTestPdfWriter pdf;
    // This appearance is solid black and sets no opacity of its own, so it shows whether CA of its
    // annotation is applied from outside.
    const int opaque = pdf.addStream("0 g 0 0 20 20 re f", "/Type /XObject /Subtype /Form /BBox [0 0 20 20]");
    OpenPage page(
            annotDocument({"/Subtype /Square /Rect [10 10 50 50] /IC [0 0 0] /CA 0.5",
                           "/Subtype /Square /Rect [100 100 120 120] /CA 0.5 /AP << /N " + pdf.ref(opaque) + " >>",
                           "/Subtype /Square /Rect [150 10 190 50] /IC [0 0 0] /F 2"},
                          &pdf));
    VYPDF_ANNOTDICT a = VyPDFPage_GetAnnotDict(page.doc, 0, 0);
    QVERIFY(!VyPDFAnnotDict_HasKey(a, "AP"));
    // Drawn without annotations the square neither shows nor gets an appearance, so a plain
    // drawing does not change the document.
    QCOMPARE(grayAt(page.page, 30, 30, 0), 255);
    QVERIFY(!VyPDFAnnotDict_HasKey(a, "AP"));
    // Drawing only the form fields leaves other annotations as they are.
    QCOMPARE(grayAt(page.page, 30, 30, VYPDF_RENDER_FORM_FIELDS), 255);
    QVERIFY(!VyPDFAnnotDict_HasKey(a, "AP"));
    // Drawing generates the missing appearance and keeps it; the opacity
    // applies once (its graphics state), not again over the appearance.
    QVERIFY(qAbs(grayAt(page.page, 30, 30) - 128) <= 2);
    QVERIFY(VyPDFAnnotDict_HasKey(a, "AP"));
    int marker = 0;
    QVERIFY(VyPDFAnnotDict_GetBoolean(a, "VYPDF_HasGeneratedAP", &marker));
    // A supplied appearance is drawn as it is: the annotation's CA of 0.5 is not applied to it, or
    // the black would come out as a middle gray.
    QCOMPARE(grayAt(page.page, 110, 110), 0);
    // A hidden annotation is not drawn, and drawing the page does not make an appearance for it
    // either.
    QCOMPARE(grayAt(page.page, 170, 30), 255);
    QVERIFY(!VyPDFAnnotDict_HasKey(VyPDFPage_GetAnnotDict(page.doc, 0, 2), "AP"));
}

void TestEngineAnnotAppearance::pageObjects()
{
    AnnotDoc d({"/Subtype /Ink /Rect [0 0 100 100]", "/Subtype /Square /Rect [0 0 100 100]"});
    FPDF_ANNOTATION ink = FPDFPage_GetAnnot(d.page.page, 0);
    FPDF_ANNOTATION square = FPDFPage_GetAnnot(d.page.page, 1);
    // The arguments are x, y, width and height, so the rectangle reaches from 10 to 40 and covers
    // the point (20, 20) looked at below.
    FPDF_PAGEOBJECT rect = FPDFPageObj_CreateNewRect(10, 10, 30, 30);
    FPDFPageObj_SetFillColor(rect, 0, 0, 0, 255);
    FPDFPath_SetDrawMode(rect, FPDF_FILLMODE_WINDING, 0);
    // A refused object stays with the caller, which is why the same rectangle can go to the ink
    // annotation next.
    QVERIFY(!FPDFAnnot_AppendObject(square, rect));
    QVERIFY(!FPDFAnnot_AppendObject(ink, nullptr));
    QVERIFY(FPDFAnnot_AppendObject(ink, rect));
    // The object is the annotation's now: appending it again is refused.
    QVERIFY(!FPDFAnnot_AppendObject(ink, rect));
    const QByteArray ap = apOf(d.annot(0));
    QVERIFY2(ap.contains("re") && ap.contains(" f"), ap.constData());
    FPDF_PAGEOBJECT second = FPDFPageObj_CreateNewRect(50, 50, 10, 10);
    FPDFPath_SetDrawMode(second, FPDF_FILLMODE_WINDING, 0);
    // A second object is added to the content the first one left, so the content has to grow
    // rather than be replaced.
    QVERIFY(FPDFAnnot_AppendObject(ink, second));
    QVERIFY(apOf(d.annot(0)).size() > ap.size());
    QCOMPARE(grayAt(d.page.page, 20, 20), 0);
    // Only the handles are closed. The two objects must not be destroyed here, as they passed to
    // the annotation when they were appended.
    FPDFPage_CloseAnnot(ink);
    FPDFPage_CloseAnnot(square);
}

// ---- FreeText ----------------------------------------------------------------------

void TestEngineAnnotAppearance::freeTextDrawnAsMutoolDraws_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::newRow("colour, fill, border, wrapped")
            << QByteArray("/Subtype /FreeText /Rect [10 100 190 180] /Contents (Hello free text that wraps over lines) "
                          "/DA (/Helv 14 Tf 1 0 0 rg) /C [1 1 0.6] /BS << /W 2 >>");
    // Without DA the font, size and colour all come from defaults, which have to agree with
    // MuPDF's as well.
    QTest::newRow("without DA") << QByteArray("/Subtype /FreeText /Rect [20 20 180 80] /Contents (Plain note)");
    // The doubled backslash leaves \r in the PDF string, which is its escape for a line break. Q 1
    // centres each line.
    QTest::newRow("times, centred, no border")
            << QByteArray("/Subtype /FreeText /Rect [20 20 180 120] /Contents (Centred\\rtwo lines) "
                          "/DA (/TiRo 12 Tf 0 0 1 rg) /Q 1 /Border [0 0 0]");
    QTest::newRow("turned a quarter") << QByteArray("/Subtype /FreeText /Rect [60 10 140 190] /Rotate 90 "
                                                    "/Contents (Upwards text) /DA (/Helv 12 Tf 0 g) /C [0.8 0.9 1]");
}

void TestEngineAnnotAppearance::freeTextDrawnAsMutoolDraws()
{
    // A comment without appearance is drawn from its entries the first
    // time the page is drawn, as MuPDF draws it.
    QFETCH(QByteArray, entries);
    if (QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty())
        QSKIP("mutool is not installed");
    // Both programs get the same bytes, without an appearance in them, so each draws the comment
    // from its entries.
    const QByteArray bytes = annotDocument({entries});
    const QImage mupdf = drawnByMutool(bytes);
    QVERIFY(!mupdf.isNull());
    OpenPage page(bytes);
    // This drawing generates the appearance, so the marker can only be looked for afterwards.
    const QImage ours = drawnByEngine(page.page, 200, 200);
    int marker = 0;
    QVERIFY(VyPDFAnnotDict_GetBoolean(VyPDFPage_GetAnnotDict(page.doc, 0, 0), "VYPDF_HasGeneratedAP", &marker));
    QVERIFY(marker);
    // Pixels can only be compared one by one when both pictures have the same size; the check for
    // ink after it keeps a blank picture from passing.
    QCOMPARE(mupdf.size(), ours.size());
    QVERIFY(!inkBounds(ours, ours.rect()).isEmpty());
    const int apart = pixelsApart(ours, mupdf);
    // A few pixels may differ at the edges of shapes and glyphs; text in another place or font
    // would exceed 10 by far.
    QVERIFY2(apart <= 10, qPrintable(QStringLiteral("%1 pixels apart").arg(apart)));
}

void TestEngineAnnotAppearance::freeTextCallout()
{
    // The callout runs from the point it shows to the box that RD leaves,
    // with its ending at that point; rich text stands in for Contents.
    const QByteArray ap =
            generated("/Subtype /FreeText /Rect [0 0 200 100] /RD [100 0 0 0] /CL [10 50 60 50 100 50] /LE /OpenArrow "
                      "/DA (/Helv 10 Tf 0 0 1 rg) /RC (<body><p>Rich &amp; plain</p></body>)");
    // The three points of CL are joined with a line of width 1 in the blue of DA.
    QVERIFY2(ap.contains("0 0 1 RG\n1 w\n10 50 m\n60 50 l\n100 50 l\nS\n"), ap.constData());
    // The arrow opens away from the point shown, along the first part of the callout: 3 units long
    // and 1.5 to each side for width 1, as with lines.
    QVERIFY2(ap.contains("13 51.5 m 10 50 l 13 48.5 l  S\n"), ap.constData());
    // RD takes 100 units off the left of Rect, so the text box begins at x 100.
    QVERIFY2(ap.contains("1 0 0 1 100 0 cm\n"), ap.constData());
    // There are no Contents, so the text can only come from RC, with its tags removed and &amp;
    // decoded.
    QVERIFY2(ap.contains("(Rich & plain) Tj"), ap.constData());
}

void TestEngineAnnotAppearance::freeTextBeyondItsFontsEncoding()
{
    // WinAnsiEncoding lacks the Polish letters: the fallback font shows
    // them beside Helvetica's, the saved file embeds the part of it the
    // text uses, and the text reads back whole.
    const QString text = QString::fromUtf8("\u0141\u00f3d\u017a, Gda\u0144sk");
    // FEFF marks the string as UTF-16, big end first. Each unit needs four digits, so d, which is
    // 64, is padded to 0064.
    QByteArray hex = "<FEFF";
    for (QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    AnnotDoc d({"/Subtype /FreeText /Rect [10 100 190 180] /Contents " + hex + "> /DA (/Helv 14 Tf 0 g)"});
    QVERIFY(VyPDFAnnotDict_HasGeneratedAP(d.doc(), d.annot(0)));
    const QByteArray ap = apOf(d.annot(0));
    // The text is split into runs by font. Fallback runs are written as hexadecimal codes, the
    // others as plain strings: the part between the two accented letters stays whole as (, Gda).
    QVERIFY2(ap.contains("/FALLBACK 14 Tf\n<"), ap.constData());
    QVERIFY2(ap.contains("/FONT 14 Tf\n(, Gda) Tj"), ap.constData());
    const QByteArray saved = saveBytes(d.doc(), 0);
    // The bound leaves room for the glyphs in use but not for a whole face.
    QVERIFY2(saved.size() < 40000, QByteArray::number(saved.size()));
    // The checks of the content and the size above need no other program, so they have run before
    // the test can be skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty())
        QSKIP("mutool or pdffonts is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath("polish.pdf");
    QVERIFY(VyTestPdfWriter::writeFile(path, saved));
    const VyPeerRun read = runPeer(QStringLiteral("mutool"), {"draw", "-q", "-F", "txt", path});
    QVERIFY2(QString::fromUtf8(read.output).contains(text), read.output.constData());
    const VyPeerRun fonts = runPeer(QStringLiteral("pdffonts"), {path});
    // Six capitals and a plus sign before the name mark a subset. The three yes columns of
    // pdffonts say that the font is embedded, is a subset and has a map to Unicode, which reading
    // the text back depends on.
    QVERIFY2(QRegularExpression(QStringLiteral("[A-Z]{6}\\+DejaVu.*\\byes\\s+yes\\s+yes\\b"))
                     .match(QString::fromUtf8(fonts.output))
                     .hasMatch(),
             fonts.output.constData());
}

void TestEngineAnnotAppearance::standardFontOncePerDocument()
{
    // The appearances showing text in one standard font name one font
    // dictionary of the document, which MuPDF reads once for all of them.
    AnnotDoc d({"/Subtype /FreeText /Rect [10 150 190 190] /Contents (one) /DA (/Helv 12 Tf 0 g)",
                "/Subtype /FreeText /Rect [10 100 190 140] /Contents (two) /DA (/Helv 10 Tf 0 g)",
                "/Subtype /FreeText /Rect [10 50 190 90] /Contents (three) /DA (/Cour 10 Tf 0 g)",
                "/Subtype /FreeText /Rect [10 10 190 40] /Contents (four) /DA (/Helv 8 Tf 1 0 0 rg)"});
    // All four are generated in the same open document, as only there can a later one pick up the
    // font an earlier one added.
    for (int i = 0; i < 4; ++i)
        QVERIFY(VyPDFAnnotDict_HasGeneratedAP(d.doc(), d.annot(i)));
    if (QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdffonts or pdftotext is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath("four.pdf");
    QVERIFY(VyTestPdfWriter::writeFile(path, saveBytes(d.doc(), 0)));
    const QStringList fonts = QString::fromUtf8(runPeer(QStringLiteral("pdffonts"), {path}).output).split('\n');
    // pdffonts lists a font dictionary once however often it is used, so a second one would give a
    // second line. The three Helvetica comments differ in size and colour, which must not split
    // them. The space in the pattern keeps out names that only begin with Helvetica.
    QCOMPARE(fonts.filter(QRegularExpression(QStringLiteral("^Helvetica "))).size(), 1);
    QCOMPARE(fonts.filter(QRegularExpression(QStringLiteral("^Courier "))).size(), 1);
    // The texts must still be readable from the shared fonts; the dash sends them to standard
    // output.
    const QString text = QString::fromUtf8(runPeer(QStringLiteral("pdftotext"), {path, "-"}).output);
    for (const char *shown : {"one", "two", "three", "four"})
        QVERIFY2(text.contains(QLatin1String(shown)), qPrintable(text));
}

void TestEngineAnnotAppearance::fallbackFontShownNowhere()
{
    // The only comment showing Greek letters is deleted: the fallback font
    // it added stays in the document, but the saved file does not carry
    // the whole face for it.
    AnnotDoc d({"/Subtype /FreeText /Rect [10 100 190 180] /Contents <FEFF03A903BC> /DA (/Helv 14 Tf 0 g)",
                "/Subtype /FreeText /Rect [10 10 190 90] /Contents (plain) /DA (/Helv 14 Tf 0 g)"});
    // The appearance has to be made first, since that is what adds the fallback font to the
    // document; deleting the comment before would leave nothing to test.
    QVERIFY(VyPDFAnnotDict_HasGeneratedAP(d.doc(), d.annot(0)));
    QVERIFY2(apOf(d.annot(0)).contains("/FALLBACK 14 Tf"), apOf(d.annot(0)).constData());
    QVERIFY(FPDFPage_RemoveAnnot(d.page.page, 0));
    const QByteArray saved = saveBytes(d.doc(), 0);
    QVERIFY2(saved.size() < 40000, QByteArray::number(saved.size()));
    // Opening the saved file again shows that leaving out the face has not damaged it, and that
    // only the plain comment is left.
    OpenPage again(saved);
    QVERIFY(again.page);
    QCOMPARE(FPDFPage_GetAnnotCount(again.page), 1);
}

// The guiless main starts a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestEngineAnnotAppearance)
#include "tst_engine_annot_appearance.moc"
