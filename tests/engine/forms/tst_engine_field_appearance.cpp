// The engine's own field appearances: the AcroForm's default appearance
// and private resources, font sizes in default appearances, the drawing
// primitives, stream geometry by rotation, state pruning and the styled
// contents of check boxes, push buttons and text fields.
#include "FieldTestUtil.h"
#include "DrawingCompareUtil.h"
#include "VyInkBounds.h"

#include "fpdf_edit.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Asks twice: a null buffer yields the length, the second call fills an array of that size. No
// byte is chopped here, unlike in roundedRect(), as the count covers the data alone. A length of 0
// skips the second call and returns an empty array.
QByteArray streamData(FPDF_DOCUMENT doc, int num)
{
    const unsigned long n = VyEngineTest_GetStreamData(doc, unsigned(num), nullptr, 0);
    QByteArray buf(int(n), '\0');
    if (n)
        VyEngineTest_GetStreamData(doc, unsigned(num), buf.data(), n);
    return buf;
}

// The data of the stream an entry path of a named object refers to.
QByteArray streamAt(const OpenFieldDoc &o, const QByteArray &name, const char *path)
{
    return streamData(o.doc(), refNumber(o.entry(name, path)));
}

// The count the engine returns includes a closing byte, which chop() takes off again. On an empty
// array chop() does nothing, so a count of 0 is fine as well.
QByteArray roundedRect(float l, float b, float r, float t, float radius, bool stroke, float width, bool fill,
                       bool shading)
{
    const unsigned long n =
            VyEngineTest_RoundedRectContent(l, b, r, t, radius, stroke, width, fill, shading, nullptr, 0);
    QByteArray buf(int(n), '\0');
    VyEngineTest_RoundedRectContent(l, b, r, t, radius, stroke, width, fill, shading, buf.data(), n);
    buf.chop(1);
    return buf;
}

// The numbers of an array or number printed by the engine, rounded to
// five places (stored reals carry float noise).
QVector<double> numbers(const QByteArray &text)
{
    QVector<double> out;
    for (const QByteArray &part : QByteArray(text).replace('[', ' ').replace(']', ' ').split(' '))
        if (!part.isEmpty())
            out << std::round(part.toDouble() * 1e5) / 1e5;
    return out;
}

} // namespace

// Most tests write a small document with FieldDoc, open it and have the engine make appearances,
// then read the resulting entries and streams back as text. There are two ways to trigger the
// making: VyPDFField_BuildAppearance for the styled look, whose last argument forces it on a
// widget not marked as generated, and drawing the page, which fills in what is absent. The later
// tests also save the document and let mutool or the poppler tools read it; they skip when those
// programs are not installed. Object 1 is the catalog in these documents, so paths to the AcroForm
// start there.
class TestEngineFieldAppearance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    void acroFormResources();
    void fontSize_data();
    void fontSize();
    void roundedRect_data();
    void roundedRect();
    void geometryByRotation_data();
    void geometryByRotation();
    void checkBoxStates_data();
    void checkBoxStates();
    void buildRules();
    void textContents_data();
    void textContents();
    void pushButtonCaptions();
    void formGenerator_data();
    void formGenerator();
    void missingAppearancesDrawn();
    void missingAppearancesAsMutoolDraws_data();
    void missingAppearancesAsMutoolDraws();
    void valuesBeyondTheFontsEncoding_data();
    void valuesBeyondTheFontsEncoding();
    void styledValueBeyondTheStockFont();
    void fallbackFaceOnceAsSubset_data();
    void fallbackFaceOnceAsSubset();
    void fallbackFaceOnceFromSessionToSession();
    void substituteOfAnEarlierVersionKept();
};

void TestEngineFieldAppearance::acroFormResources()
{
    // A DR that already has VyPDF_Fo_0 keeps it; the missing names come.
    FieldDoc d;
    // Courier stands under a name the engine would otherwise fill itself, so an overwritten entry
    // shows up as a changed reference.
    d.object("courier", "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    d.widget("tx", "/FT /Tx /T (tx) /Rect [0 0 100 20]");
    d.widget("own", "/FT /Tx /T (own) /Rect [0 30 100 50] /DA (/Helv 8 Tf 0 g)");
    d.field("tx");
    d.field("own");
    d.setAcroFormEntries("/DA (/Helv 11 Tf 1 0 0 rg) /DR << /Font << /VyPDF_Fo_0 %courier% >> >>");
    OpenFieldDoc o(d);
    // The widget is neither marked nor forced, so the call is made for its effect on the AcroForm:
    // the resources are completed even when the widget itself stays as it is.
    QCOMPARE(VyPDFField_BuildAppearance(o.doc(), o.widget("tx"), 0), 1);
    // The AcroForm may be an object of its own or a dictionary inside the catalog. refNumber()
    // gives 0 for the second case, and the DA is then read by a path from the catalog.
    const int form = refNumber(OpenFieldDoc::entryOf(o.doc(), 1, "AcroForm"));
    const QByteArray da = form ? OpenFieldDoc::entryOf(o.doc(), form, "DA") : o.entryOf(o.doc(), 1, "AcroForm/DA");
    // The form's DA stays what it was.
    QCOMPARE(da, QByteArray("(/Helv 11 Tf 1 0 0 rg)"));
    QCOMPARE(OpenFieldDoc::entryOf(o.doc(), 1, "AcroForm/DR/Font/VyPDF_Fo_0"), d.ref("courier"));
    QCOMPARE(OpenFieldDoc::entryOf(o.doc(), 1, "AcroForm/DR/Font/VyPDF_Fo_PB/BaseFont"), QByteArray("/Helvetica-Bold"));
    QCOMPARE(OpenFieldDoc::entryOf(o.doc(), 1, "AcroForm/DR/Shading/VyPDF_Sh_RB_D/Coords"),
             QByteArray("[.5 .5 .5 .3 .7 0]"));
    // Compared as rounded numbers, since the colour parts are fractions such as 0.745098 whose
    // printed digits would make a text comparison brittle.
    QCOMPARE(numbers(OpenFieldDoc::entryOf(o.doc(), 1, "AcroForm/DR/Shading/VyPDF_Sh_PB_N/Function/C0")),
             QVector<double>({0.7451, 0.79608, 0.84706}));
    // Neither field's DA was touched: one takes the form's, the other keeps
    // its own.
    QCOMPARE(o.entry("tx", "DA"), QByteArray("<none>"));
    QCOMPARE(o.entry("own", "DA"), QByteArray("(/Helv 8 Tf 0 g)"));
    // The field has no DA, so the 11 comes from the form's "/Helv 11 Tf".
    QCOMPARE(VyPDFField_GetFontSize(o.doc(), o.widget("tx")), 11.0f);
}

void TestEngineFieldAppearance::fontSize_data()
{
    // fieldDA goes into the widget's dictionary as it stands, size is what gets set, read is the
    // size reported before that, and written is the whole DA afterwards with a real newline at its
    // end.
    QTest::addColumn<QByteArray>("fieldDA");
    QTest::addColumn<float>("size");
    QTest::addColumn<float>("read");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("helv gray") << QByteArray("/DA (/Helv 10 Tf 0 g)") << 9.5f << 10.0f
                               << QByteArray("/Helv 9.5 Tf 0 g\n");
    // The colour stands before the font in the source and after it in the result: the DA is put
    // together anew from font, size and colour, not patched in place.
    QTest::newRow("red kept") << QByteArray("/DA (1 0 0 rg /Cour 12 Tf)") << 8.0f << 12.0f
                              << QByteArray("/Cour 8 Tf 1 0 0 rg\n");
    // Without a colour operator the DA gets the default text colour, here and in the rows below
    // that expect the same three numbers.
    QTest::newRow("no colour") << QByteArray("/DA (/F1 7 Tf)") << 7.0f << 7.0f
                               << QByteArray("/F1 7 Tf 0.176471 0.2 0.258824 rg\n");
    QTest::newRow("negative size written as 0")
            << QByteArray("/DA (/F1 7 Tf 0 g)") << -3.0f << 7.0f << QByteArray("/F1 0 Tf 0 g\n");
    // Of two settings the later one counts: font B at size 6 and the blue. Nothing of "/A 5 Tf 0
    // g" survives the rewrite.
    QTest::newRow("last Tf and colour") << QByteArray("/DA (/A 5 Tf 0 g /B 6 Tf 0 0 1 rg)") << 4.0f << 6.0f
                                        << QByteArray("/B 4 Tf 0 0 1 rg\n");
    QTest::newRow("negative DA size reads 0")
            << QByteArray("/DA (/F1 -4 Tf)") << 12.0f << 0.0f << QByteArray("/F1 12 Tf 0.176471 0.2 0.258824 rg\n");
    // With no DA on field or form the size reads as 0, and writing one falls back to the font name
    // VyPDF_Fo_0.
    QTest::newRow("no DA anywhere") << QByteArray() << 12.0f << 0.0f
                                    << QByteArray("/VyPDF_Fo_0 12 Tf 0.176471 0.2 0.258824 rg\n");
}

void TestEngineFieldAppearance::fontSize()
{
    QFETCH(QByteArray, fieldDA);
    QFETCH(float, size);
    QFETCH(float, read);
    QFETCH(QByteArray, written);
    FieldDoc d;
    d.widget("tx", "/FT /Tx /T (tx) /Rect [0 0 100 20] " + fieldDA);
    d.field("tx");
    OpenFieldDoc o(d);
    // Has to come before the size is set, which rewrites the DA this reads.
    QCOMPARE(VyPDFField_GetFontSize(o.doc(), o.widget("tx")), read);
    QCOMPARE(VyPDFField_SetFontSize(o.doc(), o.widget("tx"), size), 1);
    const unsigned long n = VyEngineTest_GetObjectText(o.doc(), unsigned(o.num("tx")), "DA", nullptr, 0);
    QVERIFY(n > 0);
    // The engine prints a newline inside a string as a backslash and an n, so the expected text is
    // converted the same way before comparing.
    QCOMPARE(o.entry("tx", "DA"), "(" + QByteArray(written).replace("\n", "\\n") + ")");

    // A check box kid's size goes on its group; its own DA goes.
    FieldDoc g;
    // The kid has neither FT nor T and takes both from its parent, which makes the group the
    // field.
    g.object("grp", "<< /FT /Btn /T (g) /Kids [%k%] >>");
    g.widget("k", "/Parent %grp% /Rect [0 0 10 10] /DA (/Helv 3 Tf)");
    g.field("grp");
    OpenFieldDoc og(g);
    QCOMPARE(VyPDFField_SetFontSize(og.doc(), og.widget("k"), 9), 1);
    QCOMPARE(og.entry("k", "DA"), QByteArray("<none>"));
    // The font name Helv comes from the kid's former DA, as the group had none, and the size 3 is
    // replaced by 9. The kid named no colour, so the default one is written.
    QCOMPARE(og.entry("grp", "DA"), QByteArray("(/Helv 9 Tf 0.176471 0.2 0.258824 rg\\n)"));
}

void TestEngineFieldAppearance::roundedRect_data()
{
    QTest::addColumn<bool>("stroke");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<bool>("shading");
    QTest::addColumn<QByteArray>("content");
    // 12 x 8, radius 10: radius 4 (half the height) ...
    QTest::newRow("filled") << false << true << false
                            << QByteArray("q \n1 g\n8 8 m 10 8 12 6 12 4 c 12 4 l 12 2 10 0 8 0 c 4 0 l 2 0 0 2 0 4 c "
                                          "0 4 l 0 6 2 8 4 8 c h f \nQ \n");
    // ... or 3.5 stroked at width 1, inside the edge.
    QTest::newRow("stroked") << true << false << false
                             << QByteArray("q \n0 G\n1  w \n8 7.5 m 9.75 7.5 11.5 5.75 11.5 4 c 11.5 4 l 11.5 2.25 "
                                           "9.75 0.5 8 0.5 c 4 0.5 l 2.25 0.5 0.5 2.25 0.5 4 c 0.5 4 l 0.5 5.75 2.25 "
                                           "7.5 4 7.5 c h S \nQ \n");
    // The outline becomes a clip (W n) and the matrix stretches a unit square to 12 x 8 for the
    // shading. The inner q and Q keep clip and matrix from reaching what is drawn later.
    QTest::newRow("shaded") << false << true << true
                            << QByteArray("q \nq \n8 8 m 10 8 12 6 12 4 c 12 4 l 12 2 10 0 8 0 c 4 0 l 2 0 0 2 0 4 c 0 "
                                          "4 l 0 6 2 8 4 8 c h  W n \n12 0 0 8 0 0 cm\n/Sh sh \nQ \nQ \n");
    QTest::newRow("nothing") << false << false << false << QByteArray();
}

void TestEngineFieldAppearance::roundedRect()
{
    QFETCH(bool, stroke);
    QFETCH(bool, fill);
    QFETCH(bool, shading);
    QFETCH(QByteArray, content);
    // The leading :: picks the helper at file level; inside the class the plain name means this
    // test method. Width 1 is passed in every row, but moves the path only when stroking.
    QCOMPARE(::roundedRect(0, 0, 12, 8, 10, stroke, 1, fill, shading), content);
    // Stroke and fill end their path with c, h and B.
    QVERIFY(::roundedRect(0, 0, 12, 8, 2, true, 1, true, false).contains(" c h B \n"));
}

void TestEngineFieldAppearance::geometryByRotation_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QByteArray>("bbox");
    QTest::addColumn<QByteArray>("matrix");
    QTest::newRow("0") << 0 << QByteArray("[0 0 100 20]") << QByteArray("[1 0 0 1 0 0]");
    // The box takes the swapped sides, and the matrix sends (x, y) to (100 - y, x). The box's far
    // corner (20, 100) thus lands on (0, 20) and its origin on (100, 0), which keeps the drawing
    // within 100 x 20.
    QTest::newRow("90") << 90 << QByteArray("[0 0 20 100]") << QByteArray("[0 1 -1 0 100 0]");
    QTest::newRow("180") << 180 << QByteArray("[0 0 100 20]") << QByteArray("[-1 0 0 -1 100 20]");
    // Here (x, y) goes to (y, 20 - x): the far corner (20, 100) lands on (100, 0).
    QTest::newRow("270") << 270 << QByteArray("[0 0 20 100]") << QByteArray("[0 -1 1 0 0 20]");
    // A negative angle is not turned into 270 but drawn as if there were no rotation.
    QTest::newRow("-90") << -90 << QByteArray("[0 0 100 20]") << QByteArray("[1 0 0 1 0 0]");
}

void TestEngineFieldAppearance::geometryByRotation()
{
    QFETCH(int, rotation);
    QFETCH(QByteArray, bbox);
    QFETCH(QByteArray, matrix);
    FieldDoc d;
    // The rectangle starts at 10, 10 on purpose: the expected boxes start at 0, so only its size
    // may enter the stream, not its position.
    d.widget("tx",
             "/FT /Tx /T (tx) /Rect [10 10 110 30] /VYPDF_UIStyle 1 /MK << /R " + QByteArray::number(rotation) + " >>");
    d.field("tx");
    OpenFieldDoc o(d);
    QCOMPARE(VyPDFField_BuildAppearance(o.doc(), o.widget("tx"), 1), 1);
    QCOMPARE(o.entry("tx", "AP/N/BBox"), bbox);
    QCOMPARE(o.entry("tx", "AP/N/Matrix"), matrix);
    // The stream's resources have to point at the font held in the form's DR, not bring one of
    // their own.
    QCOMPARE(o.entry("tx", "AP/N/Resources/Font/VyPDF_Fo_0"),
             OpenFieldDoc::entryOf(o.doc(), 1, "AcroForm/DR/Font/VyPDF_Fo_0"));
}

void TestEngineFieldAppearance::checkBoxStates_data()
{
    QTest::addColumn<QByteArray>("stray");
    QTest::addColumn<QByteArray>("onState");
    QTest::addColumn<QByteArray>("gone");
    // "Yes" is the first key other than Off: a stray "Zeta" goes ...
    QTest::newRow("zeta") << QByteArray("Zeta") << QByteArray("Yes") << QByteArray("Zeta");
    // ... a stray "Maybe" sorts first and becomes the on-state.
    QTest::newRow("maybe") << QByteArray("Maybe") << QByteArray("Maybe") << QByteArray("Yes");
}

void TestEngineFieldAppearance::checkBoxStates()
{
    QFETCH(QByteArray, stray);
    QFETCH(QByteArray, onState);
    QFETCH(QByteArray, gone);
    FieldDoc d;
    // Each state gets a stream of its own, so that an object number tells which state was kept and
    // which one was removed.
    d.stream("s2");
    d.stream("s3");
    d.object("grp", "<< /FT /Btn /T (g) /Kids [%k%] /VYPDF_UIStyle 1 >>");
    // The widget carries the mark of a generated appearance, which is why the build below works on
    // it without being forced.
    d.widget("k", "/Parent %grp% /Rect [0 0 40 20] /VYPDF_HasGeneratedAP true /AP << /N << /Yes %stream% /Off %s2% /"
                          + stray + " %s3% >> >> /AS /Off");
    d.field("grp");
    OpenFieldDoc o(d);
    VYPDF_ANNOTDICT k = o.widget("k");
    QVERIFY(k);
    // The references are taken before the build, because afterwards the dropped state can no
    // longer be looked up.
    const QByteArray yesRef = entryOfHandle(o.doc(), k, "AP/N/Yes");
    const QByteArray offRef = entryOfHandle(o.doc(), k, "AP/N/Off");
    const QByteArray strayRef = entryOfHandle(o.doc(), k, "AP/N/" + stray);
    QCOMPARE(VyPDFField_BuildAppearance(o.doc(), k, 0), 1);
    QCOMPARE(entryOfHandle(o.doc(), k, "AP/N/" + gone), QByteArray("<none>"));
    QCOMPARE(entryOfHandle(o.doc(), k, "AP/N/Off"), offRef);
    // The surviving states keep their stream objects; only the contents are written anew.
    QCOMPARE(entryOfHandle(o.doc(), k, "AP/N/" + onState), onState == "Yes" ? yesRef : strayRef);
    const int goneNum = refNumber(gone == "Yes" ? yesRef : strayRef);
    // Dropping the key is not enough: the stream it pointed to has to leave the document too, or
    // saved files would carry it along.
    QVERIFY(!VyEngineTest_HasObject(o.doc(), unsigned(goneNum)));
    // The source had only normal looks. The rollover and pressed ones are made for the kept
    // states.
    QVERIFY(entryOfHandle(o.doc(), k, "AP/R/" + onState) != "<none>");
    QVERIFY(entryOfHandle(o.doc(), k, "AP/D/Off") != "<none>");
    QCOMPARE(numbers(entryOfHandle(o.doc(), k, "Border")), QVector<double>({2, 2, 0.66}));
    // The checked state draws the mark; both draw the square's shading.
    const QByteArray on = streamData(o.doc(), refNumber(entryOfHandle(o.doc(), k, "AP/N/" + onState)));
    // Both streams are read after the build, through references that did not change, so any
    // difference between them was drawn by it.
    const QByteArray off = streamData(o.doc(), refNumber(entryOfHandle(o.doc(), k, "AP/N/Off")));
    QVERIFY(on.contains("4.734 59.094 m"));
    QVERIFY(!off.contains("4.734 59.094 m"));
    QVERIFY(off.contains("/VyPDF_Sh_CB_N sh"));
}

void TestEngineFieldAppearance::buildRules()
{
    FieldDoc d;
    d.object("grp", "<< /FT /Btn /T (g) /Kids [%plain% %third% %fresh%] /VYPDF_UIStyle 0 >>");
    // Both states share one stream, and the group's UIStyle is 0: this is the plain look, which
    // leaves streams alone.
    d.widget("plain", "/Parent %grp% /Rect [0 0 20 20] /AP << /N << /On %stream% /Off %stream% >> >>");
    // x and y are empty dictionaries that only take up positions 0 and 1, so that the kid stands
    // at position 2.
    d.object("grp2", "<< /FT /Btn /T (h) /Kids [%x% %y% %kid%] /VYPDF_UIStyle 1 >>");
    d.widget("third", "/Parent %grp% /Rect [0 0 20 20]");
    d.widget("fresh", "/Parent %grp% /Rect [0 0 20 20]");
    d.widget("kid", "/Parent %grp2% /Rect [0 30 20 50]");
    d.object("x", "<< >>");
    d.object("y", "<< >>");
    d.widget("own", "/FT /Btn /T (own) /VYPDF_UIStyle 1 /Rect [0 60 20 80]");
    d.field("grp");
    d.field("grp2");
    d.field("own");
    OpenFieldDoc o(d);
    // Unforced on an unmarked widget: only the form's DA and resources.
    QCOMPARE(VyPDFField_BuildAppearance(o.doc(), o.widget("fresh"), 0), 1);
    QCOMPARE(o.entry("fresh", "MK"), QByteArray("<none>"));
    QVERIFY(OpenFieldDoc::entryOf(o.doc(), 1, "AcroForm/DR/Font/VyPDF_Fo_0") != "<none>");
    // Forced, plain look: BS with S, MK colours, no stream; marked.
    QCOMPARE(VyPDFField_BuildAppearance(o.doc(), o.widget("plain"), 1), 1);
    QCOMPARE(o.entry("plain", "BS/S"), QByteArray("/S"));
    QCOMPARE(numbers(o.entry("plain", "BS/W")), QVector<double>({0.66}));
    QCOMPARE(numbers(o.entry("plain", "MK/BC")), QVector<double>({0.31765, 0.36078, 0.46667}));
    QCOMPARE(numbers(o.entry("plain", "MK/BG")), QVector<double>({1, 1, 1}));
    // The forced build changed the border and colour entries but kept the reference to the
    // existing stream. The mark is set all the same, which the next line checks.
    QCOMPARE(o.entry("plain", "AP/N/On"), d.ref("stream"));
    QCOMPARE(VyPDFField_HasGeneratedAP(o.doc(), o.widget("plain")), 1);
    // Styled kid at position 2 without an on-state: "2".
    QCOMPARE(VyPDFField_BuildAppearance(o.doc(), o.widget("kid"), 1), 1);
    QVERIFY(o.entry("kid", "AP/N/2") != "<none>");
    QVERIFY(o.entry("kid", "AP/N/Off") != "<none>");
    // A styled check box that is its own field: 0, border written.
    QCOMPARE(VyPDFField_BuildAppearance(o.doc(), o.widget("own"), 1), 0);
    QCOMPARE(numbers(o.entry("own", "Border")), QVector<double>({2, 2, 0.66}));
    // Without a document the call gives 0 even though the widget handle is valid.
    QCOMPARE(VyPDFField_BuildAppearance(nullptr, o.widget("own"), 1), 0);
}

void TestEngineFieldAppearance::textContents_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<int>("dividers");
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<QByteArray>("hidden");
    // 16777216 is 2^24, the comb flag. Four cells need three dividers. The styled look shows each
    // character with a Tj of its own, hence "(a) Tj" and not "(abcd) Tj".
    QTest::newRow("comb of 4") << QByteArray("/Ff 16777216 /MaxLen 4 /V (abcd)") << 3 << QByteArray("(a) Tj")
                               << QByteArray();
    // 16785408 is 16777216 + 8192, comb and password together. The password flag wins: no
    // dividers, and stars in place of the characters.
    QTest::newRow("comb with password") << QByteArray("/Ff 16785408 /MaxLen 4 /V (abcd)") << 0 << QByteArray("(*) Tj")
                                        << QByteArray("(a) Tj");
    QTest::newRow("comb without MaxLen") << QByteArray("/Ff 16777216 /V (ab)") << 0 << QByteArray("(a) Tj")
                                         << QByteArray();
    // 2147483647 is the largest 32-bit int. Taken at its word it would mean some two billion
    // dividers; the row expects none, with the value still drawn.
    QTest::newRow("crafted MaxLen") << QByteArray("/Ff 16777216 /MaxLen 2147483647 /V (ab)") << 0
                                    << QByteArray("(b) Tj") << QByteArray();
    // The test puts its own Rect in front of these entries, so the dictionary holds two and the
    // row relies on the later one counting. A field without area gets an empty text section.
    QTest::newRow("zero rect") << QByteArray("/V (ab) /Rect [5 5 5 5]") << 0 << QByteArray("/Tx BMC EMC")
                               << QByteArray("Tj");
    // The value is a)b. Drawn character by character, the bracket needs its backslash, or it would
    // end the string early and break the stream.
    QTest::newRow("escaped") << QByteArray("/V (a\\)b)") << 0 << QByteArray("(\\)) Tj") << QByteArray();
}

void TestEngineFieldAppearance::textContents()
{
    QFETCH(QByteArray, entries);
    QFETCH(int, dividers);
    QFETCH(QByteArray, shown);
    QFETCH(QByteArray, hidden);
    FieldDoc d;
    d.widget("tx", "/FT /Tx /T (tx) /Rect [0 0 100 20] /VYPDF_UIStyle 1 " + entries);
    d.field("tx");
    OpenFieldDoc o(d);
    QCOMPARE(VyPDFField_BuildAppearance(o.doc(), o.widget("tx"), 1), 1);
    const QByteArray content = streamAt(o, "tx", "AP/N");
    // Counts the line ends of the dividers: 3 for the comb of four, 0 in the other rows.
    QCOMPARE(content.count(" l S\n"), dividers);
    QVERIFY2(content.contains(shown), content.constData());
    // Rows without a hidden text must skip this, since contains() finds an empty string in any
    // content and the check would fail.
    if (!hidden.isEmpty())
        QVERIFY(!content.contains(hidden));
    if (dividers)
        QVERIFY(content.contains("q\n0.66 w\n0.317647 0.360784 0.466667 RG\n 0 J 0 j\n"));
}

void TestEngineFieldAppearance::pushButtonCaptions()
{
    FieldDoc d;
    // 65536 is 2^16, the push button flag. The MK holds a normal and a rollover caption but none
    // for the pressed state, and X is a key that is not one of the three looks N, R and D.
    d.widget("pb", "/FT /Btn /Ff 65536 /T (pb) /Rect [0 0 100 30] /VYPDF_UIStyle 1 /MK << /CA (Go) /RC (Over) >> "
                   "/AP << /N %n% /X %x% >>");
    d.stream("n");
    d.stream("x");
    d.field("pb");
    OpenFieldDoc o(d);
    QCOMPARE(VyPDFField_BuildAppearance(o.doc(), o.widget("pb"), 1), 1);
    QCOMPARE(o.entry("pb", "AP/X"), QByteArray("<none>"));
    QCOMPARE(o.entry("pb", "AP/N"), d.ref("n")); // the stream is reused
    // As with check box states, the object behind a dropped key is removed along with it.
    QVERIFY(!VyEngineTest_HasObject(o.doc(), unsigned(d.num("x"))));
    // Captions are drawn letter by letter, so the first letter tells them apart: G of "Go", O of
    // "Over".
    QVERIFY(streamAt(o, "pb", "AP/N").contains("(G) Tj"));
    QVERIFY(streamAt(o, "pb", "AP/R").contains("(O) Tj"));
    // With no caption of its own the pressed look shows the rollover caption.
    QVERIFY(streamAt(o, "pb", "AP/D").contains("(O) Tj"));
    QVERIFY(streamAt(o, "pb", "AP/D").contains("/VyPDF_Sh_PB_D sh"));
    QCOMPARE(numbers(o.entry("pb", "MK/BG")), QVector<double>({0.84706, 0.87843, 0.90588}));
    QCOMPARE(o.entry("pb", "AP/N/Resources/Shading/VyPDF_Sh_PB_N"),
             OpenFieldDoc::entryOf(o.doc(), 1, "AcroForm/DR/Shading/VyPDF_Sh_PB_N"));
}

// ---- The generator of text, combo and list widgets at drawing time ---------

namespace {

// Draws the first page once (the annotation pass generates what is
// missing).
void drawPage(FPDF_DOCUMENT doc)
{
    // Called for its side effect on the document; the pixels are never looked at, so the bitmap
    // can be small and needs no background. FPDF_ANNOT is essential: without it the annotation
    // pass does not run and no appearance is made.
    FPDF_PAGE page = FPDF_LoadPage(doc, 0);
    FPDF_BITMAP bitmap = FPDFBitmap_Create(50, 50, 0);
    FPDF_RenderPageBitmap(bitmap, page, 0, 0, 50, 50, 0, FPDF_ANNOT);
    FPDFBitmap_Destroy(bitmap);
    FPDF_ClosePage(page);
}

} // namespace

void TestEngineFieldAppearance::formGenerator_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<QByteArray>("contains");
    QTest::addColumn<QByteArray>("lacks");
    // The border colour most of the expected contents repeat as "0 0 0 RG" or "0 0 0 rg".
    const QByteArray black = "/MK << /BC [0 0 0] >> ";
    // The dash array is taken over in full, with all four lengths, and not cut down to one dash
    // and one gap.
    QTest::newRow("dash pattern") << black + "/BS << /S /D /D [2 1 4 1] >>" << QByteArray("1 w [2 1 4 1 ] 0 d\n")
                                  << QByteArray();
    // Without a D array the dash is 3 on and 0 as written. The line runs at half its width inside
    // the edge: 0.5 on the left, 20 - 0.5 = 19.5 at the top.
    QTest::newRow("dashed default") << black + "/BS << /S /D >>"
                                    << QByteArray("1 w [3 0 ] 0 d\n0.5 0.5 m\n0.5 19.5 l\n") << QByteArray();
    QTest::newRow("rounded border") << black + "/Border [5 5 2]"
                                    << QByteArray("0 0 0 RG\n2 w 94 19 m 96.5 19 99 16.5 99 14 c 99 6 l ")
                                    << QByteArray("f*");
    // Without radii the border is not stroked but filled: the whole box and an inner one smaller
    // by 2 on each side, 96 x 16, where the even-odd rule of f* leaves the middle open.
    QTest::newRow("square border") << black + "/Border [0 0 2]"
                                   << QByteArray("0 0 0 rg\n0 0 100 20 re\n2 2 96 16 re\nf*\n") << QByteArray(" c h ");
    // A single number is the horizontal radius only. The width falls back to 1 and the vertical
    // radius to 0, so the curve starts at 99.5 - 3 = 96.5 and ends at the height it began, 19.5.
    QTest::newRow("one radius") << black + "/Border [3]" << QByteArray("1 w 96.5 19.5 m 98 19.5 99.5 19.5 99.5 19.5 c")
                                << QByteArray();
    // Inside the border of 1 there are 98 units for four cells, 24.5 each. The lines stand at 1 +
    // 24.5 = 25.5, then 50 and 74.5.
    QTest::newRow("comb of 4") << black + "/Ff 16777216 /MaxLen 4 /V (abcd)"
                               << QByteArray("q\n1 w\n0 0 0 RG\n 0 J 0 j\n25.5 1 m\n25.5 19 l S\n50 1 m\n50 19 l "
                                             "S\n74.5 1 m\n74.5 19 l S\nQ\n")
                               << QByteArray();
    // One cell has no inner line, but the section that sets up the line style is written
    // nonetheless.
    QTest::newRow("comb of 1") << black + "/Ff 16777216 /MaxLen 1 /V (a)"
                               << QByteArray("q\n1 w\n0 0 0 RG\n 0 J 0 j\nQ\n") << QByteArray(" m\n");
    // Unlike the styled look, this generator writes the value as one string, so the password shows
    // as four stars in a single Tj.
    QTest::newRow("comb with password") << black + "/Ff 16785408 /MaxLen 4 /V (abcd)" << QByteArray("(****) Tj")
                                        << QByteArray(" J 0 j");
    QTest::newRow("comb without MaxLen") << black + "/Ff 16777216 /V (ab)" << QByteArray("(ab) Tj")
                                         << QByteArray(" J 0 j");
    QTest::newRow("selected list item") << black + "/FT /Ch /Opt [(a) (b)] /I [1]"
                                        << QByteArray("q\n0.192157 0.266667 0.439216 rg\n") << QByteArray();
    // 131072 is 2^17, the combo flag. The button is 13 wide and ends at the inner edge of the
    // border, 86 + 13 = 99, with a height of 20 - 2 = 18.
    QTest::newRow("combo button") << black + "/FT /Ch /Ff 131072 /Opt [(a)] /V (a)"
                                  << QByteArray("0.862745 0.862745 0.862745 rg\n86 1 13 18 re f\n") << QByteArray();
}

void TestEngineFieldAppearance::formGenerator()
{
    QFETCH(QByteArray, entries);
    QFETCH(QByteArray, contains);
    QFETCH(QByteArray, lacks);
    FieldDoc d;
    d.object("helv", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    QByteArray widget = "/T (w) /Rect [0 0 100 20] /DA (/Helv 10 Tf 0 g) " + entries;
    // Only the choice rows bring their own FT. The others are made text fields here, so that no
    // dictionary has two field types.
    if (!entries.contains("/FT"))
        widget = "/FT /Tx " + widget;
    d.widget("w", widget);
    d.field("w");
    // NeedAppearances selects the generator under test; without it the form-fill generator would
    // draw the field and the expected contents would not fit.
    d.setAcroFormEntries("/NeedAppearances true /DR << /Font << /Helv %helv% >> >>");
    OpenFieldDoc o(d);
    drawPage(o.doc());
    const QByteArray content = streamAt(o, "w", "AP/N");
    QVERIFY2(content.contains(contains), content.constData());
    if (!lacks.isEmpty())
        QVERIFY2(!content.contains(lacks), content.constData());
    QCOMPARE(o.entry("w", "AP/N/Subtype"), QByteArray("/Form"));
    // The stream refers to the font object of the form's DR, so no second Helvetica enters the
    // document.
    QCOMPARE(o.entry("w", "AP/N/Resources/Font/Helv"), d.ref("helv"));
}

void TestEngineFieldAppearance::missingAppearancesDrawn()
{
    // Drawing the page gives every widget without appearance one, marked
    // as the engine's: this generator's for a text field when the form
    // asks for appearances, else the form-fill generator's (a push button
    // too); an appearance already there stays. A missing DR font is made
    // as Helvetica.
    for (const char *form : {"/DR << /Font << >> >>", "/NeedAppearances true /DR << /Font << >> >>"}) {
        FieldDoc d;
        // Helv is named in the DA but the form's Font dictionary is empty, so a font has to be
        // found before the text can be drawn.
        d.widget("plain", "/FT /Tx /T (a) /Rect [0 0 100 20] /DA (/Helv 10 Tf 0 g) /V (x)");
        d.widget("shown", "/FT /Tx /T (b) /Rect [0 30 100 50] /DA (/Helv 10 Tf 0 g) /V (x) /AP << /N %stream% >>");
        d.widget("button", "/FT /Btn /Ff 65536 /T (c) /Rect [0 60 100 80] /DA (/Helv 10 Tf 0 g) /MK << /CA (Go) >>");
        // Flag 2 means hidden. Such a widget isn't drawn, so nothing is generated for it either.
        d.widget("hidden", "/FT /Tx /T (d) /F 2 /Rect [0 90 100 110] /DA (/Helv 10 Tf 0 g) /V (x)");
        d.field("plain");
        d.field("shown");
        d.field("button");
        d.field("hidden");
        d.setAcroFormEntries(form);
        OpenFieldDoc o(d);
        // Makes sure the mark checked after drawing was not there from the start.
        QVERIFY(!VyPDFField_HasGeneratedAP(o.doc(), o.widget("plain")));
        drawPage(o.doc());
        const bool asked = QByteArray(form).contains("NeedAppearances");
        QVERIFY(streamAt(o, "plain", "AP/N").contains("(x) Tj"));
        QVERIFY(VyPDFField_HasGeneratedAP(o.doc(), o.widget("plain")));
        // Same reference as before and no mark: an appearance the file brought along is neither
        // replaced nor claimed.
        QCOMPARE(o.entry("shown", "AP/N"), d.ref("stream"));
        QVERIFY(!VyPDFField_HasGeneratedAP(o.doc(), o.widget("shown")));
        QVERIFY(streamAt(o, "button", "AP/N").contains("(Go) Tj"));
        QVERIFY(VyPDFField_HasGeneratedAP(o.doc(), o.widget("button")));
        QCOMPARE(o.entry("hidden", "AP"), QByteArray("<none>"));
        // The substitute Helvetica is looked for in the form's DR only when the form asked for
        // appearances, as that is the generator which enters it there.
        if (asked)
            QCOMPARE(OpenFieldDoc::entryOf(o.doc(), 1, "AcroForm/DR/Font/Helv/BaseFont"), QByteArray("/Helvetica"));
    }
}

namespace {

// A document of one printed widget of its own field, the AcroForm holding
// form's entries.
// A form's default resources holding Helvetica as Helv.
const QByteArray kHelveticaResources =
        "/DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> "
        ">>";

// Returns the bytes and not an open document, so that the engine and mutool can be given exactly
// the same file. Flag 4 marks the widget as printed.
QByteArray oneWidgetDocument(const QByteArray &widget, const QByteArray &form)
{
    FieldDoc d;
    d.widget("w", "/F 4 " + widget);
    d.field("w");
    d.setAcroFormEntries(form);
    return d.build();
}

} // namespace

void TestEngineFieldAppearance::missingAppearancesAsMutoolDraws_data()
{
    QTest::addColumn<QByteArray>("widget");
    QTest::addColumn<QByteArray>("form");
    const QByteArray mk = "/MK << /BC [0 0 1] /BG [0.9 0.9 0.9] >>";
    const QByteArray fonts =
            "/DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
            "/WinAnsiEncoding >> /ZaDb << /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >> >> >>";
    // The fields of an XFA form show what their AcroForm part holds.
    for (const char *asked : {"", " /NeedAppearances true", " /XFA [(template) (<template/>)]"}) {
        const QByteArray form = fonts + asked;
        // Six kinds of field run under three forms, 18 rows in all. The tag keeps their names
        // distinct.
        const QByteArray tag = !*asked ? "" : QByteArray(asked).contains("XFA") ? " (XFA)" : " (asked)";
        QTest::newRow("text" + tag)
                << "/FT /Tx /T (f) /Rect [10 60 190 85] /DA (/Helv 12 Tf 0 0 0 rg) /V (Typed value) " + mk << form;
        QTest::newRow("combo" + tag) << "/FT /Ch /Ff 131072 /T (f) /Rect [10 60 190 85] /DA (/Helv 12 Tf 0 g) "
                                        "/Opt [(One) (Two)] /V (Two) "
                                                + mk
                                     << form;
        QTest::newRow("list" + tag) << "/FT /Ch /T (f) /Rect [10 60 190 115] /DA (/Helv 10 Tf 0 g) "
                                       "/Opt [(Alpha) (Beta) (Gamma)] "
                                               + mk
                                    << form;
        // The box is switched on by V and AS but has no appearance to match. In ZapfDingbats the
        // caption 4 is a check mark, and the l of the radio button below is a filled circle.
        QTest::newRow("check" + tag) << QByteArray("/FT /Btn /T (f) /Rect [10 60 30 80] /DA (/ZaDb 12 Tf 0 g) /V /Yes "
                                                   "/AS /Yes /MK << /BC [0 0 0] /CA (4) >>")
                                     << form;
        QTest::newRow("radio" + tag) << QByteArray(
                "/FT /Btn /Ff 32768 /T (f) /Rect [10 60 30 80] /DA (/ZaDb 12 Tf 0 g) "
                "/V /On /AS /On /MK << /BC [0 0 0] /CA (l) >>")
                                     << form;
        QTest::newRow("push button" + tag)
                << QByteArray("/FT /Btn /Ff 65536 /T (f) /Rect [10 60 190 85] /DA (/Helv 12 "
                              "Tf 0 g) /MK << /BC [0 0 0] /BG [0.75 0.75 0.75] /CA (Press) >>")
                << form;
    }
}

void TestEngineFieldAppearance::missingAppearancesAsMutoolDraws()
{
    QFETCH(QByteArray, widget);
    QFETCH(QByteArray, form);
    if (QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty())
        QSKIP("mutool is not installed");
    const QByteArray bytes = oneWidgetDocument(widget, form);
    const QImage mupdf = drawnByMutool(bytes);
    QVERIFY(!mupdf.isNull());
    QImage ours;
    {
        // The page has to be closed before the DocPtr leaves this block and closes the document.
        // The image is a copy and outlives both.
        DocPtr doc(openPdf(bytes));
        FPDF_PAGE page = FPDF_LoadPage(doc.get(), 0);
        // The page is 200 x 200 points, so one pixel stands for one point and the image has the
        // size of mutool's.
        ours = drawnByEngine(page, 200, 200);
        FPDF_ClosePage(page);
    }
    QCOMPARE(mupdf.size(), ours.size());
    int inked = 0;
    // The number of differing pixels is only logged. What can fail the test is the position of the
    // ink, which may be off by one at most.
    const int apart = pixelsApart(ours, mupdf, &inked);
    // The looks differ in detail (our combo box shows its button, glyphs
    // of check marks differ): the ink lies where MuPDF puts it.
    QVERIFY(!inkBounds(ours, ours.rect()).isEmpty());
    qInfo("%d of %d inked pixels further apart than anti-aliasing", apart, inked);
    QVERIFY2(boundsOffset(inkBounds(ours, ours.rect()), inkBounds(mupdf, mupdf.rect())) <= 1,
             qPrintable(boxText(inkBounds(ours, ours.rect())) + " / " + boxText(inkBounds(mupdf, mupdf.rect()))));
}

void TestEngineFieldAppearance::valuesBeyondTheFontsEncoding_data()
{
    QTest::addColumn<QByteArray>("widget");
    QTest::addColumn<QByteArray>("form");
    // FEFF marks the string as UTF-16. WinAnsiEncoding has a code for 00F3 but none for 0141, 017A
    // and 0144, so one value mixes characters from the DA font with others that need the fallback.
    const QByteArray value = "/V <FEFF0141"
                             "00F3"
                             "0064"
                             "017A"
                             "002C"
                             "0020"
                             "0047"
                             "0064"
                             "0061"
                             "0144"
                             "0073"
                             "006B>";
    for (const char *asked : {"", " /NeedAppearances true"}) {
        const QByteArray tag = *asked ? " (asked)" : "";
        QTest::newRow("text" + tag) << "/FT /Tx /T (f) /Rect [10 60 190 85] /DA (/Helv 12 Tf 0 g) " + value
                                    << kHelveticaResources + asked;
        // The option list repeats the value. It is shorter than that of the text rows, which is
        // why the test expects a different text for choice fields.
        QTest::newRow("combo" + tag) << QByteArray("/FT /Ch /Ff 131072 /T (f) /Rect [10 60 190 85] /DA (/Helv 12 Tf 0 "
                                                   "g) /Opt [<FEFF01410064017A>] /V <FEFF01410064017A>")
                                     << kHelveticaResources + asked;
        // The DR knows only Helv, so here the named font itself has to be replaced as well as the
        // characters it lacks.
        QTest::newRow("DA font missing from DR" + tag)
                << "/FT /Tx /T (f) /Rect [10 60 190 85] /DA (/Cour 12 Tf 0 g) " + value << kHelveticaResources + asked;
    }
}

// The saved document's text as mutool reads it.
QString savedText(FPDF_DOCUMENT doc)
{
    // The directory is deleted when the function returns, so mutool has to finish reading before
    // that. If the file can't be written the result is empty, and the callers' contains() checks
    // fail.
    QTemporaryDir dir;
    const QString path = dir.filePath("field.pdf");
    if (!VyTestPdfWriter::writeFile(path, saveBytes(doc, 0)))
        return QString();
    return QString::fromUtf8(runPeer(QStringLiteral("mutool"), {"draw", "-q", "-F", "txt", path}).output);
}

void TestEngineFieldAppearance::valuesBeyondTheFontsEncoding()
{
    // Every character of the value is drawn and reads back from the saved
    // file: what the DA font cannot encode comes from the fallback face.
    QFETCH(QByteArray, widget);
    QFETCH(QByteArray, form);
    if (QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty())
        QSKIP("mutool is not installed");
    DocPtr doc(openPdf(oneWidgetDocument(widget, form)));
    // Drawing comes before saving because it creates the appearance. Saved first, the file would
    // hold the value but no stream to read it from.
    drawPage(doc.get());
    const QString text = savedText(doc.get());
    const QString expected =
            QString::fromUtf8(widget.contains("/FT /Ch") ? "\u0141d\u017a" : "\u0141\u00f3d\u017a, Gda\u0144sk");
    QVERIFY2(text.contains(expected), qPrintable(text));
}

void TestEngineFieldAppearance::styledValueBeyondTheStockFont()
{
    // A value typed into a field of the styled look: the characters the
    // stock font cannot encode come from the form's substitute font.
    if (QStandardPaths::findExecutable(QStringLiteral("mutool")).isEmpty())
        QSKIP("mutool is not installed");
    // An empty FieldDoc gives a page without form or fields. The field and the form resources it
    // needs both come from the calls below.
    DocPtr doc(openPdf(FieldDoc().build()));
    VYPDF_ANNOTDICT field = VyPDFField_Create(doc.get(), 0, VyPDFFieldType_TextField);
    QVERIFY(field);
    // The order is left, top, right, bottom: 180 wide and 25 high, with the top at 85.
    const FS_RECTF rect {10, 85, 190, 60};
    QCOMPARE(VyPDFField_SetRect(field, &rect), 1);
    const QString value = QString::fromUtf8("\u0141\u00f3d\u017a, Gda\u0144sk");
    // The length is in bytes without a terminator: 12 characters of two bytes each make 24.
    QCOMPARE(VyPDFField_SetValue(field, value.utf16(), static_cast<unsigned long>(value.size() * 2)), 1);
    QCOMPARE(VyPDFField_BuildAppearance(doc.get(), field, 1), 1);
    const QString text = savedText(doc.get());
    QVERIFY2(text.contains(value), qPrintable(text));
}

namespace {

// Whether pdffonts lists DejaVu Sans once in the file, embedded as a subset
// with a ToUnicode map.
bool hasOneFallbackSubset(const QString &path)
{
    // pdffonts prints one line per font, so the number of lines naming the face is the number of
    // copies in the file.
    const QStringList faces =
            QString::fromUtf8(runPeer(QStringLiteral("pdffonts"), {path}).output).split('\n').filter("DejaVu");
    // The size is checked first, as at(0) needs a line to read. A subset's name starts with six
    // capitals and a plus sign; the three yes columns say embedded, subset and with a ToUnicode
    // map.
    const bool one = faces.size() == 1
                     && QRegularExpression(QStringLiteral("^[A-Z]{6}\\+DejaVu.*\\byes\\s+yes\\s+yes\\b"))
                                .match(faces.at(0))
                                .hasMatch();
    if (!one)
        qWarning("%s", qPrintable(faces.join('\n')));
    return one;
}

} // namespace

void TestEngineFieldAppearance::fallbackFaceOnceAsSubset_data()
{
    QTest::addColumn<QByteArray>("widget");
    QTest::addColumn<QByteArray>("form");
    const QByteArray field = "/FT /Tx /T (f) /Rect [10 150 190 175] /DA (/Helv 12 Tf 0 g) ";
    QTest::newRow("form-fill generator") << field << kHelveticaResources;
    // poppler makes its own appearance for the field then.
    QTest::newRow("asked for by the form") << field << kHelveticaResources + " /NeedAppearances true";
    // The form has no entries at all here, so the Helv of the DA is defined nowhere.
    QTest::newRow("styled look") << field + "/VYPDF_UIStyle 1" << QByteArray();
}

void TestEngineFieldAppearance::fallbackFaceOnceAsSubset()
{
    // A field and a comment showing characters the standard fonts cannot
    // encode share the document's one fallback font, which the saved file
    // carries as a subset: far smaller than the face, reading and drawing
    // as the whole face did.
    QFETCH(QByteArray, widget);
    QFETCH(QByteArray, form);
    for (const char *peer : {"mutool", "pdffonts", "pdftotext", "pdftoppm"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(peer)).isEmpty())
            QSKIP("a peer program is not installed");
    const QString text = QString::fromUtf8("\u0141\u00f3d\u017a \u03a9\u03bc\u03ad\u03b3\u03b1");
    // Builds a PDF hex string in UTF-16 with four digits a character: d is 0x64 and has to become
    // 0064, or the digits after it would shift.
    QByteArray hex = "<FEFF";
    for (QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    hex += '>';
    FieldDoc d;
    d.widget("w", "/F 4 " + widget + " /V " + hex);
    d.field("w");
    d.annotation("note", "/Subtype /FreeText /F 4 /Rect [10 40 190 120] /DA (/Helv 14 Tf 0 g) /Contents " + hex);
    d.setAcroFormEntries(form);
    OpenFieldDoc o(d);
    // The styled look is not made by drawing but built on request. In the other rows the drawing
    // below makes the field's appearance, and the comment's in every row.
    if (widget.contains("VYPDF_UIStyle"))
        QCOMPARE(VyPDFField_BuildAppearance(o.doc(), o.widget("w"), 1), 1);
    drawPage(o.doc());
    QVERIFY(o.entry("w", "AP/N") != "<none>");
    // widget() finds the comment too, since it searches the page's annotations by object number
    // whatever their kind.
    QVERIFY(VyPDFAnnotDict_HasGeneratedAP(o.doc(), o.widget("note")));
    const QByteArray saved = saveBytes(o.doc(), 0);
    // The face is 740 KB.
    QVERIFY2(saved.size() < 60000, QByteArray::number(saved.size()));
    QTemporaryDir dir;
    const QString path = dir.filePath("both.pdf");
    QVERIFY(VyTestPdfWriter::writeFile(path, saved));
    QVERIFY(hasOneFallbackSubset(path));
    // poppler then replaces the field's stream by its own, which lacks these characters. Only the
    // comment counts for it: one find in the text, and no comparison of the field's area.
    const bool popplerOwnField = form.contains("NeedAppearances");
    const QString mutoolText =
            QString::fromUtf8(runPeer(QStringLiteral("mutool"), {"draw", "-q", "-F", "txt", path}).output);
    // Once for the field and once for the comment.
    QVERIFY2(mutoolText.count(text) == 2, qPrintable(mutoolText));
    const QString popplerText = QString::fromUtf8(runPeer(QStringLiteral("pdftotext"), {path, "-"}).output);
    QVERIFY2(popplerText.count(text) == (popplerOwnField ? 1 : 2), qPrintable(popplerText));
    // Both drawings show the text of comment and field alike.
    const QString prefix = dir.filePath("poppler");
    // At 72 dpi a pixel is a point, the scale at which mutool's image can be compared with it.
    QCOMPARE(runPeer(QStringLiteral("pdftoppm"), {"-r", "72", "-png", "-singlefile", path, prefix}).exitCode, 0);
    const QImage poppler = QImage(prefix + ".png").convertToFormat(QImage::Format_RGB32);
    const QImage mupdf = drawnByMutool(saved);
    QVERIFY(!poppler.isNull() && !mupdf.isNull());
    // Image rows count down from the top. The comment's box from 40 to 120 covers rows 80 to 160,
    // the field's from 150 to 175 rows 25 to 50. Both areas lie a little inside, so that borders
    // don't count as ink.
    for (const QRect &area : {QRect(16, 88, 168, 68), QRect(12, 27, 176, 21)}) {
        const QRect a = inkBounds(mupdf, area), b = inkBounds(poppler, area);
        // Two blank areas would agree perfectly, so the text has to be there first.
        QVERIFY2(a.width() > 40, qPrintable(boxText(a)));
        // Only the field's area starts above row 50.
        if (popplerOwnField && area.top() < 50)
            continue;
        QVERIFY2(boundsOffset(a, b) <= 2, qPrintable(boxText(a) + " / " + boxText(b)));
    }
}

void TestEngineFieldAppearance::fallbackFaceOnceFromSessionToSession()
{
    // A file saved with the fallback font's subset, opened again and given
    // new such characters: the subset gets the whole face back, and the
    // next save carries one fallback font again, for old and new text.
    for (const char *peer : {"mutool", "pdffonts"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(peer)).isEmpty())
            QSKIP("a peer program is not installed");
    // The field and the comment use different characters, so the first save's subset has to cover
    // both but has none of the letters added later.
    FieldDoc d;
    d.widget("w", "/F 4 /FT /Tx /T (f) /Rect [10 150 190 175] /DA (/Helv 12 Tf 0 g) /VYPDF_UIStyle 1 "
                  "/V <FEFF014100F30064017A>");
    d.field("w");
    d.annotation("note", "/Subtype /FreeText /F 4 /Rect [10 40 190 120] /DA (/Helv 14 Tf 0 g) "
                         "/Contents <FEFF03A903BC03AD03B303B1>");
    QByteArray first;
    {
        // The block closes the first session, so that the second one knows nothing but the saved
        // bytes.
        OpenFieldDoc o(d);
        QCOMPARE(VyPDFField_BuildAppearance(o.doc(), o.widget("w"), 1), 1);
        drawPage(o.doc());
        first = saveBytes(o.doc(), 0);
    }
    DocPtr doc(openPdf(first));
    drawPage(doc.get()); // the subset is loaded for drawing
    // The widget was named before the comment and is therefore first in the page's Annots.
    VYPDF_ANNOTDICT field = VyPDFPage_GetAnnotDict(doc.get(), 0, 0);
    // Keeps the old characters and adds two Cyrillic ones that the saved subset has no glyphs for.
    const QString value = QString::fromUtf8("\u0141\u00f3d\u017a \u0416\u0448");
    QCOMPARE(VyPDFField_SetValue(field, value.utf16(), static_cast<unsigned long>(value.size() * 2)), 1);
    QCOMPARE(VyPDFField_BuildAppearance(doc.get(), field, 1), 1);
    const QByteArray saved = saveBytes(doc.get(), 0);
    QVERIFY2(saved.size() < 40000, QByteArray::number(saved.size()));
    QTemporaryDir dir;
    const QString path = dir.filePath("again.pdf");
    QVERIFY(VyTestPdfWriter::writeFile(path, saved));
    QVERIFY(hasOneFallbackSubset(path));
    // The open document draws the new letters as the saved file shows them.
    FPDF_PAGE page = FPDF_LoadPage(doc.get(), 0);
    // Drawn after the save, so it also shows that writing a subset to the file leaves the open
    // document able to draw with the font.
    const QImage ours = drawnByEngine(page, 200, 200);
    FPDF_ClosePage(page);
    const QImage mupdf = drawnByMutool(saved);
    const QRect shown(18, 33, 160, 9); // inside the border
    QVERIFY2(boundsOffset(inkBounds(ours, shown), inkBounds(mupdf, shown)) <= 2,
             qPrintable(boxText(inkBounds(ours, shown)) + " / " + boxText(inkBounds(mupdf, shown))));
    // Saves the same document once more and looks for both texts: the new value and the comment
    // from the first session, whose stream still uses the codes given out then.
    const QString text = savedText(doc.get());
    QVERIFY2(text.contains(value) && text.contains(QString::fromUtf8("\u03a9\u03bc\u03ad\u03b3\u03b1")),
             qPrintable(text));
}

void TestEngineFieldAppearance::substituteOfAnEarlierVersionKept()
{
    // A form saved by an earlier version holds the face whole in its DR as
    // the substitute font: new appearances use it, adding no second font.
    QFile face(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    if (!face.open(QIODevice::ReadOnly))
        QSKIP("DejaVu Sans is not installed");
    FieldDoc d;
    // Length1 is the size of the font program in bytes; size() still gives it after readAll(),
    // which moves only the read position.
    d.stream("program", face.readAll(), "/Length1 " + QByteArray::number(face.size()));
    d.object("descriptor", "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [-1021 -463 1793 1232] "
                           "/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 %program% >>");
    d.object("cid", "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) "
                    "/Ordering (Identity) /Supplement 0 >> /FontDescriptor %descriptor% /CIDToGIDMap /Identity "
                    "/DW 600 >>");
    // With Identity-H here and the Identity map in the CID font, the codes in a stream are glyph
    // numbers of the face. That works only as long as the face is held whole and unchanged.
    d.object("sub", "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /Identity-H /DescendantFonts "
                    "[%cid%] >>");
    d.widget("w", "/F 4 /FT /Tx /T (f) /Rect [10 150 190 175] /DA (/Helv 12 Tf 0 g) /V <FEFF03A903BC>");
    d.field("w");
    // The name VyPDF_Fo_Sub is what identifies the font as the form's substitute. Neither
    // character of the value has a code in Helv's WinAnsiEncoding.
    d.setAcroFormEntries("/DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
                         "/WinAnsiEncoding >> /VyPDF_Fo_Sub %sub% >> >>");
    OpenFieldDoc o(d);
    drawPage(o.doc());
    // The appearance has to use the very object the form brought along, not a copy or a new font
    // under the same name.
    QCOMPARE(o.entry("w", "AP/N/Resources/Font/VyPDF_Fo_Sub"), d.ref("sub"));
    QVERIFY2(streamAt(o, "w", "AP/N").contains("/VyPDF_Fo_Sub 12 Tf"), streamAt(o, "w", "AP/N").constData());
    // Skipping only here lets the checks above count on machines without pdffonts.
    if (QStandardPaths::findExecutable(QStringLiteral("pdffonts")).isEmpty())
        QSKIP("pdffonts is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath("earlier.pdf");
    QVERIFY(VyTestPdfWriter::writeFile(path, saveBytes(o.doc(), 0)));
    const QStringList faces =
            QString::fromUtf8(runPeer(QStringLiteral("pdffonts"), {path}).output).split('\n').filter("DejaVu");
    // Exactly one line: the old font is still in the file and no second one was added. Whether it
    // was saved whole or as a subset is left open.
    QVERIFY2(faces.size() == 1, qPrintable(faces.join('\n')));
}

// No GUI application is started; drawing goes to bitmaps and images in memory, so the tests need
// no display.
QTEST_GUILESS_MAIN(TestEngineFieldAppearance)
#include "tst_engine_field_appearance.moc"
