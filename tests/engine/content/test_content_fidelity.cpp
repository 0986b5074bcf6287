// Regeneration moves nothing: a page parsed into objects, every object
// marked changed and the page regenerated (with its forms) must draw
// exactly as before, pixel for pixel, also after saving and opening again.
// Each row is a small page built around one way regeneration can go
// wrong.
#include "ContentTestUtil.h"
#include "VyPeerProgram.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
const int kPageSize = 200;
const int kPixels = 400; // drawn at twice the page size

// A CID font written vertically; its glyphs come from the renderer's
// stand-in for a font that is not embedded.
QByteArray verticalFont()
{
    return "<< /Type /Font /Subtype /Type0 /BaseFont /VyTest /Encoding /Identity-V /DescendantFonts [<< /Type /Font "
           "/Subtype /CIDFontType2 /BaseFont /VyTest /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
           "/Supplement 0 >> /FontDescriptor << /Type /FontDescriptor /FontName /VyTest /Flags 4 /FontBBox [0 -200 "
           "1000 800] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >> /DW 600 /W2 [36 [-900 "
           "250 700]] >>] >>";
}

// A page of kPageSize points with one content stream and resources in
// which "%N%" stands for the number of the N-th further object.
QByteArray page(const QByteArray &content, QByteArray resources,
                const QList<QPair<QByteArray, QByteArray>> &objects = {})
{
    VyTestPdfWriter pdf;
    for (int i = 0; i < objects.size(); ++i) {
        QByteArray dict = objects.at(i).first;
        for (int k = 0; k < i; ++k)
            dict.replace('%' + QByteArray::number(k) + '%', QByteArray::number(3 + k));
        const int num = objects.at(i).second.isNull() ? pdf.add(dict) : pdf.addStream(objects.at(i).second, dict);
        resources.replace('%' + QByteArray::number(i) + '%', QByteArray::number(num));
    }
    pdf.addPage("/MediaBox [0 0 200 200] /Resources " + resources, content);
    return pdf.build();
}

} // namespace

class TestContentFidelity : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }
    void regenerationMovesNothing_data();
    void regenerationMovesNothing();
    void sharedStreamsKeepTheirOtherUsers_data();
    void sharedStreamsKeepTheirOtherUsers();
    void pendingFormClipAsPeersDraw();
};

void TestContentFidelity::regenerationMovesNothing_data()
{
    QTest::addColumn<QByteArray>("pdf");

    // A pattern inside a form lies in the form's space, which its Matrix
    // makes; moving the Matrix into the form's objects would shift it.
    QTest::newRow("form matrix with a pattern inside") << page(
            "q 1 0 0 1 20 20 cm /Fm0 Do Q", "<< /XObject << /Fm0 %1% 0 R >> >>",
            {{"/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
              "/Resources << >>",
              "0 0 1 rg 0 0 5 5 re f 1 0 0 rg 5 5 5 5 re f"},
             {"/Type /XObject /Subtype /Form /BBox [0 0 90 90] /Matrix [1.5 0 0 1.2 7 3] /Resources << /Pattern << "
              "/P0 %0% 0 R >> >>",
              "/Pattern cs /P0 scn 0 0 90 90 re f 0 1 0 rg 40 40 10 10 re f"}});

    // A soft mask lies in the space in force where the graphics state
    // that names it was set, not in the object's own.
    const QList<QPair<QByteArray, QByteArray>> mask = {
            {"/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Group << /S /Transparency /CS /DeviceGray >> "
             "/Resources << >>",
             "1 g 0 0 100 200 re f 0.5 g 100 0 50 200 re f"},
            {"/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
             QByteArray::fromHex("ff000000ff000000ffffff00")}};
    QTest::newRow("soft mask set before the image's matrix")
            << page("q /GS0 gs 160 0 0 160 20 20 cm /Im0 Do Q",
                    "<< /ExtGState << /GS0 << /SMask << /S /Luminosity /G %0% 0 R >> >> >> /XObject << /Im0 %1% 0 R "
                    ">> >>",
                    mask);
    QTest::newRow("soft mask set before a path's matrix")
            << page("q /GS0 gs 2 0 0 1.5 5 5 cm 0 0 1 rg 0 0 90 120 re f Q q 0.5 0 0 0.5 0 0 cm /GS0 gs 1 0 0 rg "
                    "0 300 400 80 re f Q",
                    "<< /ExtGState << /GS0 << /SMask << /S /Luminosity /G %0% 0 R >> >> >> >>", mask);
    QTest::newRow("soft mask under text")
            << page("q 2 0 0 2 0 0 cm /GS0 gs BT /F1 40 Tf 5 30 Td (MW) Tj ET Q",
                    "<< /Font << /F1 %1% 0 R >> /ExtGState << /GS0 << /SMask << /S /Luminosity /G %0% 0 R >> >> >> >>",
                    {mask.at(0), {kHelvetica, QByteArray()}});

    // The line width of outlined text is in the space where it is drawn.
    QTest::newRow("stroked text under a scaled matrix")
            << page("q 3 0 0 2 0 0 cm 0.7 w 1 0 0 RG BT /F1 16 Tf 1 Tr 5 20 Td (Hi) Tj 2 Tr 0 40 Td (Hi) Tj ET Q",
                    "<< /Font << /F1 %0% 0 R >> >>", {{kHelvetica, QByteArray()}});

    // Horizontal scaling narrows vertical glyphs, but not the offset that
    // places them on the writing line.
    QTest::newRow("horizontal scaling with a vertical font")
            << page("BT /F1 30 Tf 60 Tz 100 190 Td <00240025002600270028> Tj 150 Tz 50 0 Td <0024002500260027> Tj "
                    "ET",
                    "<< /Font << /F1 %0% 0 R >> >>", {{verticalFont(), QByteArray()}});

    // Long chains of small moves: every text object starts exactly where
    // the renderer's pen stood, not where a sum of rounded widths puts it.
    QByteArray chain = "BT /F1 0.37 Tf 3 150 Td 0.013 Tc";
    for (int i = 0; i < 3000; ++i)
        chain += " (il) Tj";
    chain += " /F1 14 Tf (X) Tj 0 -20 Td";
    for (int i = 0; i < 600; ++i)
        chain += " [(i) -3.7 (l) 2.1] TJ";
    chain += " (X) Tj 0.01 0 Td";
    for (int i = 0; i < 2000; ++i)
        chain += " 0.0123 0.0007 Td (.) Tj";
    chain += " (X) Tj ET";
    QTest::newRow("long chains of small text moves")
            << page(chain, "<< /Font << /F1 %0% 0 R >> >>", {{kHelvetica, QByteArray()}});

    // Fonts: text keeps the font the renderer used, wherever it comes from.
    const QByteArray text = "BT /F1 24 Tf 10 100 Td (Quill) Tj ET";
    {
        VyTestPdfWriter pdf;
        const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
        pdf.setPagesEntries("/Resources << /Font << /F1 " + VyTestPdfWriter::ref(font) + " >> >>");
        pdf.addPage("/MediaBox [0 0 200 200]", text);
        QTest::newRow("font inherited from the page tree") << pdf.build();
    }
    QTest::newRow("null font resource") << page(text, "<< /Font << /F1 null >> >>");
    QTest::newRow("font resource that cannot be parsed") << page(
            text, "<< /Font << /F1 %0% 0 R >> >>", {{"<< /Type /Font /Subtype /Type1 /BaseFont [", QByteArray()}});
    QTest::newRow("font missing from the resources")
            << page(text, "<< /Font << /F2 %0% 0 R >> >>", {{kHelvetica, QByteArray()}});
    QTest::newRow("Tf without a name") << page("BT 24 Tf 10 100 Td (Quill) Tj ET /F1 24 Tf 0 0 1 rg 0 0 20 20 re f",
                                               "<< /Font << /F1 %0% 0 R >> >>", {{kHelvetica, QByteArray()}});
    QTest::newRow("text without any font") << page("BT 10 100 Td (Quill) Tj ET 0 0 1 rg 0 0 20 20 re f", "<< >>");

    // Objects write only the state that differs from the object before:
    // what a form inherits from its caller comes back only with "Q", and
    // clipping, marked content and the text state change between objects.
    QTest::newRow("form objects inheriting colour, width and alpha after their own")
            << page("0 1 0 rg 0 0 1 RG 6 w /GA gs /Fm0 Do",
                    "<< /ExtGState << /GA << /ca 0.5 >> >> /XObject << /Fm0 %0% 0 R >> >>",
                    {{"/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /ExtGState << /GB << /ca 0.8 "
                      "/BM /Multiply >> >> >>",
                      "q 1 0 0 rg 3 w 10 10 40 40 re B Q 60 60 40 40 re B q /GB gs 110 10 40 40 re f Q "
                      "110 110 40 40 re f q 2 J 1 1 0 RG 10 150 m 90 190 l S Q 20 150 m 100 190 l S"}});
    QTest::newRow("clipping and marked content between objects of one state")
            << page("0.5 g q 0 0 100 100 re W n 10 10 50 50 re f 1 0 0 rg 20 20 50 50 re f Q 30 30 50 50 re f "
                    "/Span BMC 2 w 0 0 1 RG 40 40 50 50 re S EMC 50 50 20 20 re S q 60 60 90 90 re W n 0.5 g "
                    "55 55 80 80 re f Q 0.5 g 150 150 30 30 re f",
                    "<< >>");
    // An object that shares its state with the object before it still
    // needs that state written when something else starts a new group
    // for it (its clipping, its marked content, a "Q"): the group's "Q"
    // took back the state the object before set.
    const QByteArray states = "<< /GA << /ca 0.5 /CA 0.5 >> /GB << /BM /Multiply >> /GD << /D [[6 3] 0] >> "
                              "/GM << /SMask << /S /Luminosity /G %0% 0 R >> >> >>";
    const QByteArray shading = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function << "
                               "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
    const QByteArray stateResources = "<< /ExtGState " + states + " /Shading << /Sh0 " + shading
                                      + " >> /ColorSpace << /CS0 [/CalRGB << /WhitePoint [0.9505 1 1.089] >>] >> >>";
    const QList<QPair<QByteArray, QByteArray>> maskForm = {mask.at(0)};
    // Each state, set by the first drawing, and a second drawing that
    // shares it.
    const struct
    {
        const char *name;
        QByteArray content, again;
    } sharedStates[] = {
            {"alpha", "/GA gs 0 0 1 rg 10 10 90 90 re f", "60 60 90 90 re f"},
            {"blend mode", "0 0 1 rg 0 0 200 200 re f /GB gs 1 1 0 rg 10 10 90 90 re f", "60 60 90 90 re f"},
            {"soft mask", "/GM gs 0 0 1 rg 10 10 90 90 re f", "60 60 90 90 re f"},
            {"line state", "/GD gs 4 w 2 J 1 j 0 0 1 RG 10 10 m 100 100 l S", "30 10 m 150 170 l S"},
            {"colour space", "/CS0 cs 0.2 0.6 0.9 scn /CS0 CS 0.9 0.1 0.2 SCN 3 w 10 10 90 90 re B",
             "60 60 90 90 re B"},
            {"alpha with a shading", "/GA gs 0 0 1 rg 10 10 90 90 re f", "/Sh0 sh"},
    };
    for (const auto &s : sharedStates) {
        const QByteArray row = QByteArray(s.name) + ", object after ";
        QTest::newRow(row + "a clip change")
                << page(s.content + " q 40 40 150 150 re W n " + s.again + " Q", stateResources, maskForm);
        QTest::newRow(row + "q/Q") << page("q 40 40 150 150 re W n " + s.content + " Q " + s.again, stateResources,
                                           maskForm);
        QTest::newRow(row + "marked content")
                << page(s.content + " /Span BMC " + s.again + " EMC", stateResources, maskForm);
        QTest::newRow(row + "a clip change inside a form")
                << page("/Fm0 Do", "<< /XObject << /Fm0 %1% 0 R >> >>",
                        {mask.at(0),
                         {"/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources " + stateResources,
                          s.content + " q 40 40 150 150 re W n " + s.again + " Q"}});
        QTest::newRow(row + "a form") << page(
                s.content + " /Fm0 Do",
                stateResources.left(stateResources.size() - 2) + "/XObject << /Fm0 %1% 0 R >> >>",
                {mask.at(0),
                 {"/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << >>",
                  "q 40 40 150 150 re W n 1 0 0 rg 60 60 90 90 re f Q 20 120 40 40 re f"}});
    }
    // A form whose content ends with a path that is not painted: the
    // renderer keeps the path and its clipping past the form's end, and
    // the next painting on the page takes them over (the blue square
    // also fills what the form left, and clips to both, which cuts the
    // red page fill after it).
    const QByteArray clipped = "0 0 1 rg 50 50 100 100 re f 1 0 0 rg 0 0 200 200 re f";
    const struct
    {
        const char *name;
        QByteArray dict, content, after;
    } openEnds[] = {
            {"bare W at the end of a form", QByteArray(), "0 1 0 rg 5 5 30 30 re f 10 10 20 20 re W", clipped},
            {"bare W* at the end of a form with a Matrix", "/Matrix [2 0 0 2 10 10]",
             "0 1 0 rg 0 0 10 10 re f 60 60 m 140 60 l 100 140 l h 80 80 m 120 80 l 100 120 l h W*", clipped},
            {"bare W after q/Q at the end of a form", QByteArray(),
             "q 0 1 0 rg 5 5 30 30 re f Q 160 10 m 190 10 l 175 40 l W", clipped},
            {"unpainted path at the end of a form", QByteArray(), "0 1 0 rg 5 5 30 30 re f 150 10 40 40 re",
             "0 0 1 rg 50 50 100 100 re f"},
    };
    for (const auto &e : openEnds) {
        const QList<QPair<QByteArray, QByteArray>> form = {
                {"/Type /XObject /Subtype /Form /BBox [0 0 200 200] " + e.dict, e.content}};
        QTest::newRow(e.name) << page("/Fm0 Do " + e.after, "<< /XObject << /Fm0 %0% 0 R >> >>", form);
        // Under a page matrix every object is written in a "q" of its own:
        // the clip the painting after the form takes over still holds for
        // what follows it, up to the page's own "Q".
        QTest::newRow(QByteArray(e.name) + ", under a page matrix") << page(
                "q 1 0 0 1 3 4 cm /Fm0 Do " + e.after + " 0 1 1 rg 20 150 160 40 re f Q 1 0 1 rg 150 10 40 40 re f",
                "<< /XObject << /Fm0 %0% 0 R >> >>", form);
    }
    // Drawn twice, each use leaves its clip to what follows it.
    QTest::newRow("bare W at the end of a form drawn twice")
            << page("/Fm0 Do 0 0 1 rg 50 50 40 40 re f 1 0 0 rg 0 0 200 200 re f "
                    "/Fm0 Do 0 1 1 rg 120 50 40 40 re f 1 0 1 rg 0 0 200 200 re f",
                    "<< /XObject << /Fm0 %0% 0 R >> >>",
                    {{"/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << >>",
                      "0 1 0 rg 5 5 30 30 re f 10 10 180 180 re W"}});
    // Numbers, names and operators in every spelling the lexer accepts:
    // the parser's own reading of the common ones must agree with it.
    QTest::newRow("numbers and names in every spelling")
            << page("q 2. 0 0 2.0 -.5 .25 cm 0 .5 1 rg 5 5 40.5 -.0 re f Q 0 0 1 rg 10 60 m 090 60 l --5 +50 l h f "
                    "% a comment 1 0 0 rg 0 0 200 200 re f\n1 0 0 rg 120 120 m 1.20 150 l 190 190 l 120 190 l f "
                    "0.5 g 123456789.5 -123456789.5 m 1234567890 2 m 50 150 30 30 re f /Re#64 BMC 0 1 0 rg 150 20 20 "
                    "20 re f EMC 0 0.0000001 1 rg 150 60.25\t20\r20 re\nf",
                    "<< >>");
    // Operators take their numbers from the first one on; extra numbers
    // are ignored and missing ones read 0, as the renderer reads them.
    QTest::newRow("operators with more or fewer numbers than they take")
            << page("0.1 0 0 1 rg 10 10 50 50 re f 0.5 0.5 RG 3 4 w 60 60 m 150 150 l S 0 1 0 0.5 k 20 100 40 40 7 re "
                    "f 1 0 0 1 rg 100 20 m 190 20 l 190 90 5 l f /CS0 cs 0.9 0.1 0.1 0.7 sc 120 120 30 30 re f "
                    "BT /F1 20 Tf 3 Tc 5 Tw 2 0 Tr 10 180 Td (A b) Tj 4 1 0 0 TL T* (C) Tj ET",
                    "<< /ColorSpace << /CS0 /DeviceRGB >> /Font << /F1 %0% 0 R >> >>", {{kHelvetica, QByteArray()}});
    QTest::newRow("text state carried between text objects")
            << page("BT /F1 20 Tf 2 Tc 10 10 Td (Ab) Tj 0 30 Td (Cd) Tj 4 Tc 0 30 Td (Ef) Tj 1 Tr 0 30 Td (Gh) Tj ET "
                    "q 2 0 0 2 0 0 cm BT /F1 10 Tf 2 Tr 5 70 Td (Ij) Tj ET Q BT 10 170 Td (Kl) Tj ET "
                    "BT /F2 18 Tf 100 10 Td [(a\\\\b) -50 (\\(c\\)) 80 <0a0d>] TJ ET",
                    "<< /Font << /F1 %0% 0 R /F2 %0% 0 R >> >>", {{kHelvetica, QByteArray()}});
    // A TJ array holding what no such array holds (an operator, a name, an
    // array) draws nothing of it, and what follows draws on; "Tw" or "Tc"
    // in it still set their spacing.
    const char *const brokenArrays[] = {"[(Ti) -20 (tle) ET (more)] TJ", "[(Ti) /N (tle)] TJ", "[(Ti) [(x)] (tle)] TJ",
                                        "[(Ti) 9 Tw (tle)] TJ", "[(Ti) 3 Tc] TJ"};
    for (const char *broken : brokenArrays)
        QTest::newRow(QByteArray("text array holding ") + broken)
                << page(QByteArray("BT /F1 20 Tf 10 150 Td ") + broken + " 0 -40 Td (a b c) Tj ET",
                        "<< /Font << /F1 %0% 0 R >> >>", {{kHelvetica, QByteArray()}});
}

void TestContentFidelity::regenerationMovesNothing()
{
    QFETCH(QByteArray, pdf);
    DocPtr doc = openPdf(pdf);
    QVERIFY(doc);
    QByteArray before;
    {
        PagePtr page(FPDF_LoadPage(doc.get(), 0));
        QVERIFY(page);
        before = renderPixels(page.get(), kPixels, kPixels);
        // Something is drawn: the fixture is not blank.
        QVERIFY(differingPixels(before, QByteArray(before.size(), '\xff')) > 0);
        QVERIFY(FPDFPage_CountObjects(page.get()) > 0);
        QVERIFY(regenerateAll(page.get()));
    }
    PagePtr again(FPDF_LoadPage(doc.get(), 0));
    const QByteArray after = renderPixels(again.get(), kPixels, kPixels);
    QVERIFY2(after == before, qPrintable(QStringLiteral("%1 pixels moved").arg(differingPixels(before, after))));

    bool ok = false;
    DocPtr saved = openPdf(saveBytes(doc.get(), FPDF_NO_INCREMENTAL, &ok));
    QVERIFY(ok && saved);
    PagePtr reopened(FPDF_LoadPage(saved.get(), 0));
    QVERIFY(renderPixels(reopened.get(), kPixels, kPixels) == before);
}

void TestContentFidelity::sharedStreamsKeepTheirOtherUsers_data()
{
    // Two pages, each with its own resources naming a half transparent
    // graphics state GS0; the stream S draws a blue square through it.
    // Regenerating the first page (with its forms) adds names to the
    // resources the writer sees: the second page must not change. In a
    // batch of rewrites both pages are regenerated, the first one first.
    QTest::addColumn<QByteArray>("pdf");
    QTest::addColumn<bool>("batch");
    const QByteArray square = "/GS0 gs 0 0 1 rg 20 20 100 100 re f 1 0 0 rg 60 60 100 100 re f";
    const QByteArray res = "<< /ExtGState << /GS0 << /ca 0.5 >> >> /XObject << /S %S% >> >>";
    auto build = [&](const QByteArray &streamDict, const QByteArray &first, const QByteArray &second) {
        VyTestPdfWriter pdf;
        const int stream = pdf.addStream(square, streamDict);
        auto expand = [&](QByteArray text) { return text.replace("%S%", VyTestPdfWriter::ref(stream)); };
        for (const QByteArray &contents : {first, second}) {
            const int content = contents == "S" ? stream : pdf.addStream(expand(contents));
            pdf.addPage("/MediaBox [0 0 200 200] /Resources " + expand(res) + " /Contents "
                        + VyTestPdfWriter::ref(content));
        }
        return pdf.build();
    };
    const QByteArray form = "/Type /XObject /Subtype /Form /BBox [0 0 200 200]";
    for (bool batch : {false, true}) {
        const QByteArray suffix = batch ? ", batch" : "";
        QTest::newRow("page content that is also a form" + suffix) << build(form, "S", "/S Do") << batch;
        QTest::newRow("content stream of two pages" + suffix) << build(QByteArray(), "S", "S") << batch;
        QTest::newRow("form without resources of its own" + suffix) << build(form, "/S Do", "/S Do") << batch;
    }
}

void TestContentFidelity::sharedStreamsKeepTheirOtherUsers()
{
    QFETCH(QByteArray, pdf);
    QFETCH(bool, batch);
    DocPtr doc = openPdf(pdf);
    QVERIFY(doc);
    QByteArray before[2];
    for (int i = 0; i < 2; ++i) {
        PagePtr page(FPDF_LoadPage(doc.get(), i));
        before[i] = renderPixels(page.get(), kPixels, kPixels);
    }
    if (batch)
        VyPDFDoc_BeginContentBatch(doc.get());
    for (int i = 0; i < (batch ? 2 : 1); ++i) {
        PagePtr page(FPDF_LoadPage(doc.get(), i));
        QVERIFY(FPDFPage_CountObjects(page.get()) > 0);
        QVERIFY(regenerateAll(page.get()));
    }
    if (batch)
        VyPDFDoc_EndContentBatch(doc.get());
    bool ok = false;
    DocPtr saved = openPdf(saveBytes(doc.get(), FPDF_NO_INCREMENTAL, &ok));
    QVERIFY(ok && saved);
    for (FPDF_DOCUMENT d : {doc.get(), saved.get()})
        for (int i = 0; i < 2; ++i) {
            PagePtr page(FPDF_LoadPage(d, i));
            const QByteArray after = renderPixels(page.get(), kPixels, kPixels);
            QVERIFY2(after == before[i], qPrintable(QStringLiteral("page %1: %2 pixels changed")
                                                            .arg(i + 1)
                                                            .arg(differingPixels(before[i], after))));
        }
}

void TestContentFidelity::pendingFormClipAsPeersDraw()
{
    // A page under a matrix draws a form whose content ends with "re W":
    // the black bar with white text after it lies outside that clip and is
    // hidden. Edited and saved, the page draws in mutool and poppler as the
    // original does.
    if (QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QSKIP("mutool or pdftoppm is not installed");
    const QByteArray original =
            page("q 1 0 0 1 0 10 cm /Fm0 Do 0 0 1 rg 20 20 160 60 re f 0 g 0 120 200 40 re f "
                 "BT /F1 20 Tf 1 g 20 130 Td (Hidden title) Tj ET Q",
                 "<< /XObject << /Fm0 %0% 0 R >> /Font << /F1 %1% 0 R >> >>",
                 {{"/Type /XObject /Subtype /Form /BBox [0 0 200 200]", "0 1 0 rg 10 10 50 50 re f 0 0 200 100 re W"},
                  {kHelvetica, QByteArray()}});
    DocPtr doc = openPdf(original);
    QVERIFY(doc);
    {
        PagePtr p(FPDF_LoadPage(doc.get(), 0));
        QVERIFY(regenerateAll(p.get()));
    }
    bool ok = false;
    const QByteArray saved = saveBytes(doc.get(), FPDF_NO_INCREMENTAL, &ok);
    QVERIFY(ok);
    QTemporaryDir dir;
    auto draw = [&](const QByteArray &bytes, const QString &name, bool poppler) {
        const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
        const QString base = dir.filePath(name);
        if (!VyTestPdfWriter::writeFile(pdf, bytes))
            return QImage();
        if (poppler)
            runPeer(QStringLiteral("pdftoppm"), {"-r", "72", "-png", "-singlefile", pdf, base});
        else
            runPeer(QStringLiteral("mutool"), {"draw", "-q", "-r", "72", "-o", base + ".png", pdf});
        return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    };
    for (bool poppler : {false, true}) {
        const QImage before = draw(original, QStringLiteral("original"), poppler);
        const QImage after = draw(saved, QStringLiteral("saved"), poppler);
        QVERIFY(!before.isNull() && !after.isNull());
        // The bar is hidden in the original.
        QCOMPARE(qGray(before.pixel(100, 200 - 140)), 255);
        QVERIFY2(after == before, poppler ? "pdftoppm" : "mutool");
    }
}

QTEST_GUILESS_MAIN(TestContentFidelity)
#include "test_content_fidelity.moc"
