// Content-stream tracking, per-stream regeneration and the writers' output:
// pages built from hand-written content streams, parsed, edited and written
// back; the streams' bytes are compared exactly.
#include "ContentTestUtil.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

// Opening of a regenerated stream as the rows below expect it. The q here is closed by the last Q
// of the stream, while the "q\n" that follows in the rows is closed by the Q before it. The
// trailing space matters, because the next text is appended directly and the comparison in
// regenerate() is exact.
const char *kDefault = "q\n0 0 0 RG 0 0 0 rg 1 w 0 J 0 j\n/FXE1 gs ";

QList<QByteArray> toBytes(const QStringList &l)
{
    QList<QByteArray> out;
    for (const QString &s : l)
        out << s.toLatin1();
    return out;
}

// Joins the stream indexes into text such as "0,2", so that a data row can state the set as one
// string.
QString setText(FPDF_PAGEOBJECT o)
{
    QStringList parts;
    for (int i : streamSet(o))
        parts << QString::number(i);
    return parts.join(',');
}

} // namespace

class TestContentStreams : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    void tracking_data();
    void tracking();
    void regenerate_data();
    void regenerate();
    void manyChangedObjects();
    void writers_data();
    void writers();
    void sharedExtGState();
    void pageWithoutResources();
    void generateRefusesNonPage();
    void compressedStreams();
    void manyPointPaths();
};

void TestContentStreams::tracking_data()
{
    // "object" is the index of the object looked at, "set" the streams it depends on, and "stream"
    // the one stream it is counted to. "first" and "last" hold the CTM records of the page as
    // "stream:a b c d e f"; a stream without a record has no entry, so an empty list means the
    // whole page has none.
    QTest::addColumn<QStringList>("streams");
    QTest::addColumn<int>("object");
    QTest::addColumn<QString>("set");
    QTest::addColumn<int>("stream");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("last");
    const QString I = "1 0 0 1 0 0";
    // The rectangle is painted in stream 1, but the q and cm around it sit in stream 0 and the
    // closing Q in stream 2, so its set holds all three. Stream 1 has no q, Q or cm and hence no
    // record. The first record of stream 2 is the identity that Q restores, not the scale by 2 in
    // force where the stream begins.
    QTest::newRow("q cm / rect / Q over three streams")
            << QStringList {"q 2 0 0 2 0 0 cm", "0 0 10 10 re f", "Q"} << 0 << "0,1,2" << 1
            << QStringList {"0:" + I, "2:" + I} << QStringList {"0:2 0 0 2 0 0", "2:" + I};
    QTest::newRow("one stream") << QStringList {"q 1 0 0 1 5 5 cm 0 0 10 10 re f Q"} << 0 << "0" << 0
                                << QStringList {"0:" + I} << QStringList {"0:" + I};
    QTest::newRow("one stream without q, Q or cm")
            << QStringList {"0 0 10 10 re f"} << 0 << "0" << 0 << QStringList() << QStringList();
    // The painting operator decides the stream: S is in stream 1, so the path is counted there,
    // while its set also names stream 0, where the points were given.
    QTest::newRow("path built in one stream, painted in the next")
            << QStringList {"0 0 m 10 10 l", "S"} << 0 << "0,1" << 1 << QStringList() << QStringList();
    QTest::newRow("boundary with nothing open")
            << QStringList {"0 0 10 10 re f", "5 5 1 1 re f"} << 1 << "1" << 1 << QStringList() << QStringList();
    QTest::newRow("BT ET before the boundary")
            << QStringList {"BT ET 0 0 1 1 re f", "1 1 1 1 re f"} << 1 << "1" << 1 << QStringList() << QStringList();
    // Stream 1 adds nothing and stays out of the set, although the q opened in stream 0 is still
    // open across it.
    QTest::newRow("empty stream between nested streams")
            << QStringList {"q", "", "0 0 1 1 re f Q"} << 0 << "0,2" << 2 << QStringList {"0:" + I, "2:" + I}
            << QStringList {"0:" + I, "2:" + I};
    // Closing operators without an opening one must not push the nesting below zero. If they did,
    // the second rectangle would seem tied to stream 0, and its set would be "0,1" or worse
    // instead of "1". The stray Q leaves no CTM record either.
    QTest::newRow("unbalanced Q, ET and EMC leave no nesting")
            << QStringList {"Q ET EMC 0 0 1 1 re f", "1 1 1 1 re f"} << 1 << "1" << 1 << QStringList() << QStringList();
    QTest::newRow("marked content across the boundary")
            << QStringList {"/Span BMC", "0 0 1 1 re f EMC"} << 0 << "0,1" << 1 << QStringList() << QStringList();
    // No nesting is open at the boundary, yet the gray set in stream 0 after the Q still colours
    // the rectangle of stream 1. Inherited state therefore puts stream 0 in the set; without such
    // state, as in the "boundary with nothing open" row, it stays out.
    QTest::newRow("text state before the object counts") << QStringList {"q Q 0.5 g", "0 0 1 1 re f"} << 0 << "0,1" << 1
                                                         << QStringList {"0:" + I} << QStringList {"0:" + I};
    // A re with two operands, stray closing brackets, an unknown operator and a string without an
    // end must not stop the parser or disturb the count of objects. The q is left open, so the
    // last record keeps the translation by 5 5.
    QTest::newRow("truncated and malformed operators")
            << QStringList {"q 1 0 0 1 5 5 cm 1 2 re f ]] >> foo 0 0 1 1 re f (unterminated"} << 0 << "0" << 0
            << QStringList {"0:" + I} << QStringList {"0:1 0 0 1 5 5"};
}

void TestContentStreams::tracking()
{
    QFETCH(QStringList, streams);
    QFETCH(int, object);
    QFETCH(QString, set);
    QFETCH(int, stream);
    QFETCH(QStringList, first);
    QFETCH(QStringList, last);
    VyTestPdfWriter b;
    addContentPage(b, toBytes(streams));
    DocPtr doc = openPdf(b.build());
    QVERIFY(doc);
    // Declared after doc in each of these tests: locals are destroyed in reverse order, so the
    // page is released before the document it belongs to.
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(page);
    FPDF_PAGEOBJECT o = FPDFPage_GetObject(page.get(), object);
    QVERIFY(o);
    QCOMPARE(setText(o), set);
    QCOMPARE(VyPDFPageObj_GetContentStream(o), stream);
    QCOMPARE(ctmRecords(page.get(), true), first);
    QCOMPARE(ctmRecords(page.get(), false), last);
}

void TestContentStreams::regenerate_data()
{
    QTest::addColumn<QStringList>("streams");
    // One of "none", "dirty:n", "remove:n", "insert" and "insertAt:n", which regenerate() splits
    // at the colon. The number is the index of an object on the page, not of a stream.
    QTest::addColumn<QString>("action");
    // One entry per stream after the change: "=n" for the bytes of old
    // stream n, otherwise the exact new bytes.
    QTest::addColumn<QStringList>("expected");
    const QString d = kDefault;
    QTest::newRow("nothing changed") << QStringList {"0 0 1 1 re f", "2 2 1 1 re f"} << "none"
                                     << QStringList {"=0", "=1"};
    // Only the stream that holds the changed object is written again; its neighbours keep their
    // bytes. The two closing Q belong to the inner q and to the one in kDefault.
    QTest::newRow("edit in stream 1 of 3")
            << QStringList {"0 0 10 10 re f\n", "20 20 5 5 re f\n", "40 40 5 5 re f\n"} << "dirty:1"
            << QStringList {"=0", d + "q\n0 g 0 G 20 20 5 5 re f\nQ\nQ\n", "=2"};
    // An object tied to three streams cannot be rewritten in one of them alone, as the old q, cm
    // and Q would be left behind in the others. The three become a single stream, with the matrix
    // now written around the object itself.
    QTest::newRow("object spanning three streams")
            << QStringList {"q 2 0 0 2 0 0 cm", "0 0 10 10 re f", "Q"} << "dirty:0"
            << QStringList {d + "q\n0 g 0 G q 2 0 0 2 0 0 cm 0 0 10 10 re f Q\nQ\nQ\n"};
    // The old stream ends with its q and cm still open, so whatever follows would be moved by 10
    // 20. The new stream first undoes that with -10 -20, draws the rectangle at its own
    // coordinates, and at the end puts the translation back for anything after it.
    QTest::newRow("new stream wrapped in the last CTM")
            << QStringList {"q 1 0 0 1 10 20 cm 0 0 5 5 re f"} << "insert"
            << QStringList {"=0", "1 0 0 1 -10 -20 cm\n" + d + "q\n1 0 0 rg 1 2 3 4 re f\nQ\nQ\n1 0 0 1 10 20 cm\n"};
    // A matrix of zeros has no inverse, so the identity is written where the inverse would go. The
    // matrix in force is still restored at the end, and the object carries it in its own q and Q.
    QTest::newRow("singular first CTM")
            << QStringList {"0 0 0 0 0 0 cm", "q 0 0 1 1 re f Q"} << "dirty:0"
            << QStringList {"=0", "1 0 0 1 0 0 cm\n" + d
                                          + "q\n0 g 0 G q 0 0 0 0 0 0 cm 0 0 1 1 re f Q\nQ\nQ\n0 0 0 0 0 0 cm\n"};
    // Stream 1 has no CTM record of its own and takes the scale by 2 left by stream 0. It is
    // undone with 0.5, written around the object, and restored at the end, because the untouched
    // bytes of stream 2 still count on drawing under it.
    QTest::newRow("stream without q, Q or cm between recorded ones")
            << QStringList {"2 0 0 2 0 0 cm 0 0 1 1 re f", "5 5 1 1 re f", "q 9 9 1 1 re f Q"} << "dirty:1"
            << QStringList {"=0",
                            "0.5 0 0 0.5 0 0 cm\n" + d
                                    + "q\n0 g 0 G q 2 0 0 2 0 0 cm 5 5 1 1 re f Q\nQ\nQ\n2 0 0 2 0 0 cm\n",
                            "=2"};
    // A stream whose only object is gone is dropped, not left empty: four streams become three,
    // and the old stream 3 moves to index 2.
    QTest::newRow("removing the only object of stream 2 of 4")
            << QStringList {"q 0 0 1 1 re f Q", "q 2 0 1 1 re f Q", "q 4 0 1 1 re f Q", "q 6 0 1 1 re f Q"}
            << "remove:2" << QStringList {"=0", "=1", "=3"};
    // The new rectangle goes in front of object 1 and into that object's stream, so no stream is
    // added. Its red must not leak into the object after it, which is why 0 g follows.
    QTest::newRow("inserted before an object joins its stream")
            << QStringList {"0 0 1 1 re f", "q 2 0 1 1 re f Q"} << "insertAt:1"
            << QStringList {"=0", d + "q\n1 0 0 rg 1 2 3 4 re f\n0 g 0 G 2 0 1 1 re f\nQ\nQ\n"};
}

void TestContentStreams::regenerate()
{
    QFETCH(QStringList, streams);
    QFETCH(QString, action);
    QFETCH(QStringList, expected);
    VyTestPdfWriter b;
    addContentPage(b, toBytes(streams));
    DocPtr doc = openPdf(b.build());
    QVERIFY(doc);
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(page);
    // Copied before the edit, since the "=n" entries refer to the old bytes under their old
    // numbers, and generating may rewrite, drop or add streams.
    QList<QByteArray> before;
    for (int i = 0; i < VyPDFPage_CountContentStreams(page.get()); ++i)
        before << streamData(page.get(), i);
    QVERIFY(FPDFPage_CountObjects(page.get()) > 0);

    const QStringList parts = action.split(':');
    FPDF_PAGEOBJECT inserted = nullptr;
    if (parts[0] == "dirty") {
        VyPDFPageObj_SetDirty(FPDFPage_GetObject(page.get(), parts[1].toInt()));
    } else if (parts[0] == "remove") {
        FPDF_PAGEOBJECT o = FPDFPage_GetObject(page.get(), parts[1].toInt());
        QVERIFY(FPDFPage_RemoveObject(page.get(), o));
        // A removed object belongs to the caller and has to be destroyed here; an inserted one
        // passes to the page and is not.
        FPDFPageObj_Destroy(o);
    } else if (parts[0] == "insert" || parts[0] == "insertAt") {
        inserted = FPDFPageObj_CreateNewRect(1, 2, 3, 4);
        FPDFPageObj_SetFillColor(inserted, 255, 0, 0, 255);
        FPDFPath_SetDrawMode(inserted, FPDF_FILLMODE_WINDING, 0);
        if (parts[0] == "insert")
            FPDFPage_InsertObject(page.get(), inserted, 1);
        else
            VyPDFPage_InsertObjectAt(page.get(), inserted, parts[1].toInt(), 0);
    }
    QVERIFY(FPDFPage_GenerateContent(page.get(), 1));

    QCOMPARE(VyPDFPage_CountContentStreams(page.get()), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QByteArray want = expected[i].startsWith('=') ? before[expected[i].mid(1).toInt()] : expected[i].toLatin1();
        QCOMPARE(streamData(page.get(), i), want);
    }
    // After generating, a new object must have a real stream index and depend on that stream
    // alone; otherwise a later edit would rewrite the wrong streams.
    if (inserted) {
        int s = VyPDFPageObj_GetContentStream(inserted);
        QVERIFY(s >= 0);
        QCOMPARE(streamSet(inserted), QList<int> {s});
    }
    // What was written parses back to the same number of objects.
    int count = FPDFPage_CountObjects(page.get());
    VyPDFPage_ReloadObjects(page.get());
    QCOMPARE(FPDFPage_CountObjects(page.get()), count);
}

// Past a share of the page the holder stops listing changed objects and
// keeps only their flags: the streams written must be the same either way,
// and the next edit after a regeneration is listed again.
void TestContentStreams::manyChangedObjects()
{
    const int perStream = 100;
    QList<QByteArray> streams;
    for (int s = 0; s < 3; ++s) {
        QByteArray text;
        for (int i = 0; i < perStream; ++i)
            text += QByteArray::number(s * 200 + i) + " 0 1 1 re f\n";
        streams << text;
    }
    VyTestPdfWriter b;
    addContentPage(b, streams);
    DocPtr doc = openPdf(b.build());
    QVERIFY(doc);
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(page);
    QCOMPARE(FPDFPage_CountObjects(page.get()), 3 * perStream);
    QList<QByteArray> before;
    for (int i = 0; i < 3; ++i)
        before << streamData(page.get(), i);

    // Every object of stream 1 changed, then one of stream 0 (marked when
    // the list is no longer kept), then one of stream 1 removed.
    for (int i = perStream; i < 2 * perStream; ++i)
        VyPDFPageObj_SetDirty(FPDFPage_GetObject(page.get(), i));
    VyPDFPageObj_SetDirty(FPDFPage_GetObject(page.get(), 0));
    // Object 100 is the first of stream 1, with x = 200. It was marked changed in the loop above,
    // so the removal must win over the mark and keep it out of the written stream.
    FPDF_PAGEOBJECT removed = FPDFPage_GetObject(page.get(), perStream);
    QVERIFY(FPDFPage_RemoveObject(page.get(), removed));
    FPDFPageObj_Destroy(removed);
    QVERIFY(FPDFPage_GenerateContent(page.get(), 1));
    QCOMPARE(VyPDFPage_CountContentStreams(page.get()), 3);
    const QByteArray written0 = streamData(page.get(), 0);
    QVERIFY(written0 != before[0]);
    QCOMPARE(streamData(page.get(), 2), before[2]);
    const QByteArray written = streamData(page.get(), 1);
    QVERIFY(written != before[1]);
    QVERIFY(!written.contains("200 0 1 1 re f"));
    QVERIFY(written.contains("201 0 1 1 re f"));
    QVERIFY(written.contains("299 0 1 1 re f"));

    // One object of stream 2 changed afterwards: only its stream is written.
    VyPDFPageObj_SetDirty(FPDFPage_GetObject(page.get(), 3 * perStream - 2));
    QVERIFY(FPDFPage_GenerateContent(page.get(), 1));
    QCOMPARE(streamData(page.get(), 0), written0);
    QCOMPARE(streamData(page.get(), 1), written);
    QVERIFY(streamData(page.get(), 2) != before[2]);
    VyPDFPage_ReloadObjects(page.get());
    QCOMPARE(FPDFPage_CountObjects(page.get()), 3 * perStream - 1);
}

void TestContentStreams::writers_data()
{
    QTest::addColumn<QString>("resources");
    QTest::addColumn<QByteArray>("content");
    // A fragment that must occur in the regenerated stream, not the whole of it. Rows may
    // therefore leave out the common opening, or stop early as the calibrated colour row does
    // after "0 G ".
    QTest::addColumn<QByteArray>("expected");
    const QString font = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
    // Both colours are written even if the object uses one: the black stroke appears as 0 G beside
    // the red fill.
    QTest::newRow("rgb rectangle") << "<< >>" << QByteArray("1 0 0 rg 0 0 10 10 re f")
                                   << QByteArray("q\n1 0 0 rg 0 G 0 0 10 10 re f\nQ\n");
    QTest::newRow("cmyk fill, gray stroke") << "<< >>" << QByteArray("0 0 0 1 k 0.5 G 0 0 1 1 re B")
                                            << QByteArray("q\n0 0 0 1 k 0.5 G 0 0 1 1 re B\nQ\n");
    QTest::newRow("line state") << "<< >>" << QByteArray("2 w 1 J 2 j 0 0 m 5 5 l S")
                                << QByteArray("q\n0 g 0 G 2 w 1 J 2 j 0 0 m 5 5 l S\nQ\n");
    QTest::newRow("even-odd curve, closed") << "<< >>" << QByteArray("0 0 m 1 2 3 4 5 6 c h f*")
                                            << QByteArray("q\n0 g 0 G 0 0 m 1 2 3 4 5 6 c h f*\nQ\n");
    // The clip is written straight after the outer q, in place of the bare "q\n" of the other
    // rows, so that the Q at the end also lifts it.
    QTest::newRow("rectangular clip") << "<< >>" << QByteArray("0 0 50 50 re W n 1 1 5 5 re f")
                                      << QByteArray("q 0 0 50 50 re W n\n0 g 0 G 1 1 5 5 re f\nQ\n");
    QTest::newRow("calibrated colour space")
            << "<< /ColorSpace << /CS0 [/CalRGB << /WhitePoint [0.9505 1 1.089] >>] >> >>"
            << QByteArray("/CS0 cs 0.2 0.4 0.6 scn 0 0 1 1 re f") << QByteArray("q\n/CS0 cs 0.2 0.4 0.6 scn 0 G ");
    // The relative Td comes back as an absolute text matrix, 1 0 0 1 10 20 Tm, and the kerning of
    // -120 keeps the TJ array. Without kerning, as in the next row, a plain Tj is enough.
    QTest::newRow("kerned text") << font << QByteArray("BT /F1 12 Tf 10 20 Td [(A) -120 (B)] TJ ET")
                                 << QByteArray("BT 1 0 0 1 10 20 Tm /F1 12 Tf 0 Tc 0 Tw 0 Tr [ (A) -120 (B) ] TJ ET\n");
    QTest::newRow("text without kerning") << font << QByteArray("BT /F1 12 Tf 2 Tc (AB) Tj ET")
                                          << QByteArray("/F1 12 Tf 2 Tc 0 Tw 0 Tr (AB) Tj ET\n");
    QTest::newRow("render mode 7") << font << QByteArray("BT /F1 12 Tf 7 Tr (A) Tj ET")
                                   << QByteArray(" 7 Tr (A) Tj ET\n");
    QTest::newRow("Type3 font kept")
            << "<< /Font << /T3 << /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [0.001 0 0 0.001 0 0] "
               "/CharProcs << /a 99 0 R >> /Encoding << /Differences [65 /a] >> /FirstChar 65 /LastChar 65 /Widths "
               "[1000] >> >> >>"
            << QByteArray("BT /T3 10 Tf (A) Tj ET") << QByteArray("/T3 10 Tf 0 Tc 0 Tw 0 Tr (A) Tj ET\n");
    // The sh operator becomes an object with a matrix and a clip. The clip was set before the cm,
    // so it has to be written outside the inner q and cm, or it would be scaled by 2 as well.
    QTest::newRow("shading painted with sh")
            << "<< /Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceGray /Coords "
               "[0 0 1 0] /Function << /FunctionType 2 "
               "/Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >> >>"
            << QByteArray("q 0 0 50 50 re W n 2 0 0 2 0 0 cm /Sh0 sh Q")
            << QByteArray("q 0 0 50 50 re W n\n0 g 0 G q 2 0 0 2 0 0 cm /Sh0 sh Q\nQ\n");
    QTest::newRow("shading pattern fill")
            << "<< /Pattern << /P0 << /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 "
               "0] "
               "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >> >> >>"
            << QByteArray("/Pattern cs /P0 scn 0 0 9 9 re f")
            << QByteArray("q\n/Pattern cs /P0 scn 0 G 0 0 9 9 re f\nQ\n");
    // The alpha and rendering intent of /G0 end up in a new resource, FXE2, since FXE1 already
    // holds the default state; the old name is not used again.
    QTest::newRow("non-default state in a new ExtGState")
            << "<< /ExtGState << /G0 << /ca 0.5 /RI /Perceptual >> >> >>" << QByteArray("/G0 gs 0 0 1 1 re f")
            << QByteArray("q\n0 g 0 G /FXE2 gs 0 0 1 1 re f\nQ\n");
    // Render mode 7 adds the text to the clip, so the rectangle after it shows only inside the
    // glyph. The text is written in the clip part of that rectangle's state, enclosed in its own
    // marked content.
    QTest::newRow("clipping text kept") << font << QByteArray("BT /F1 12 Tf 7 Tr (A) Tj ET 0 0 9 9 re f")
                                        << QByteArray("q /VyPDF_TextClip BMC BT 1 0 0 1 0 0 Tm /F1 12 Tf 0 Tc 0 Tw "
                                                      "7 Tr (A) Tj ET EMC\n0 g 0 G 0 0 9 9 re f\nQ\n");
    // One 8-bit gray pixel is a single data byte, here one outside ASCII that must come back
    // unchanged. The space after \x80 also ends the C++ escape: without it the E of EI would be
    // read as a further hex digit.
    QTest::newRow("inline image kept")
            << "<< >>" << QByteArray("q 10 0 0 10 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI Q")
            << QByteArray("q\n0 g 0 G q 10 0 0 10 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI Q\nQ\n");
    // The BDC stands before the inner q and the EMC after its Q, so the two kinds of nesting do
    // not cross. A properties entry is referred to by name, while the direct dictionary of the
    // next row is written out in place, with its spacing normalised.
    QTest::newRow("marked content from the properties")
            << "<< /Properties << /oc1 << /Type /OCG /Name (L) >> >> >>" << QByteArray("/OC /oc1 BDC 0 0 1 1 re f EMC")
            << QByteArray("/OC /oc1 BDC\nq\n0 g 0 G 0 0 1 1 re f\nQ\nEMC\nQ\n");
    QTest::newRow("marked content with a direct dictionary")
            << "<< >>" << QByteArray("/Span <</ActualText (x)>> BDC 0 0 1 1 re f EMC")
            << QByteArray("/Span <</ActualText(x)>> BDC\n");
}

void TestContentStreams::writers()
{
    QFETCH(QString, resources);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);
    VyTestPdfWriter b;
    b.setStream(99, "0 0 1 1 re f"); // the glyph procedure Type3 fonts of the rows refer to
    addContentPage(b, {content}, resources.toLatin1());
    DocPtr doc = openPdf(b.build());
    QVERIFY(doc);
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(page);
    int n = FPDFPage_CountObjects(page.get());
    QVERIFY(n > 0);
    // With all objects marked, everything in stream 0 comes from the writers and no old bytes can
    // satisfy the search below.
    for (int i = 0; i < n; ++i)
        VyPDFPageObj_SetDirty(FPDFPage_GetObject(page.get(), i));
    QVERIFY(FPDFPage_GenerateContent(page.get(), 1));
    QByteArray out = streamData(page.get(), 0);
    QVERIFY2(out.contains(expected), out.constData());
    VyPDFPage_ReloadObjects(page.get());
    QCOMPARE(FPDFPage_CountObjects(page.get()), n);
}

void TestContentStreams::sharedExtGState()
{
    VyTestPdfWriter b;
    // Four lines in four states: dash 3 with phase 0, the same again, dash 3 with phase 1, and
    // solid.
    addContentPage(b, {"q [3] 0 d 0 0 1 1 re S Q q [3] 0 d 2 2 1 1 re S Q q [3] 1 d 4 4 1 1 re S Q q 0 0 1 1 re S Q"});
    DocPtr doc = openPdf(b.build());
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(page);
    QCOMPARE(FPDFPage_CountObjects(page.get()), 4);
    for (int i = 0; i < 4; ++i)
        VyPDFPageObj_SetDirty(FPDFPage_GetObject(page.get(), i));
    QVERIFY(FPDFPage_GenerateContent(page.get(), 1));
    const QString out = QString::fromLatin1(streamData(page.get(), 0));
    // Each object writes only the state that differs from the object
    // before: the two equal dashed states share one ExtGState, written
    // once; the third gets its own after the default one ("FXE1") comes
    // back, and the object in the default state writes the default alone.
    QStringList names;
    auto it = QRegularExpression("/(\\w+) gs ").globalMatch(out);
    while (it.hasNext())
        names << it.next().captured(1);
    // Expected order: FXE1 from the opening, a new state for the first line, nothing for the
    // second, FXE1 and another new state for the third, FXE1 for the fourth. The two new names are
    // not fixed, so they are compared with themselves; this line checks the total of five and the
    // places of FXE1.
    QCOMPARE(names, (QStringList {"FXE1", names[1], "FXE1", names[3], "FXE1"}));
    QVERIFY(names[1] != "FXE1"); // the default state has a resource of its own
    QVERIFY(names[3] != names[1]);
    // Read back, every object keeps its dash phase.
    VyPDFPage_ReloadObjects(page.get());
    QCOMPARE(FPDFPage_CountObjects(page.get()), 4);
    const float phases[] = {0, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
        // Starts at a value none of the rows expects, so a call that leaves it unset cannot pass.
        float phase = -1;
        QVERIFY(FPDFPageObj_GetDashPhase(FPDFPage_GetObject(page.get(), i), &phase));
        QCOMPARE(phase, phases[i]);
    }
}

void TestContentStreams::pageWithoutResources()
{
    VyTestPdfWriter b;
    addContentPage(b, {"0 0 1 1 re f"}, QByteArray());
    DocPtr doc = openPdf(b.build());
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(page);
    FPDF_PAGEOBJECT rect = FPDFPageObj_CreateNewRect(0, 0, 5, 5);
    // Alpha has no content operator of its own; it has to go through an ExtGState. The half
    // transparent fill thus forces a resource dictionary to be made for a page that had none.
    QVERIFY(FPDFPageObj_SetFillColor(rect, 0, 0, 255, 128));
    QVERIFY(FPDFPath_SetDrawMode(rect, FPDF_FILLMODE_WINDING, 0));
    FPDFPage_InsertObject(page.get(), rect, 1);
    QVERIFY(FPDFPage_GenerateContent(page.get(), 1));
    // Read back: the new resources name the ExtGState that holds the alpha.
    VyPDFPage_ReloadObjects(page.get());
    QCOMPARE(FPDFPage_CountObjects(page.get()), 2);
    unsigned r, g, bl, a;
    QVERIFY(FPDFPageObj_GetFillColor(FPDFPage_GetObject(page.get(), 1), &r, &g, &bl, &a));
    QCOMPARE(a, 128u);
    QCOMPARE(bl, 255u);
}

void TestContentStreams::generateRefusesNonPage()
{
    VyTestPdfWriter b;
    int page = addContentPage(b, {"0 0 1 1 re f"});
    Q_UNUSED(page);
    QByteArray bytes = b.build();
    // Drops the Type entry from the finished bytes. If the text were not found, the page would
    // stay an ordinary one and the refusals expected below would fail.
    bytes.replace("/Type /Page /Parent", "/Parent");
    DocPtr doc = openPdf(bytes);
    QVERIFY(doc);
    PagePtr p(FPDF_LoadPage(doc.get(), 0));
    if (!p)
        QSKIP("the document loader refuses a page without Type");
    // A refused page reports 0 for generating and -1 for its objects; the corpus test skips a page
    // on such a negative count.
    QCOMPARE(FPDFPage_GenerateContent(p.get(), 1), 0);
    QCOMPARE(FPDFPage_CountObjects(p.get()), -1);
    FPDF_PAGEOBJECT o = FPDFPageObj_CreateNewRect(0, 0, 1, 1);
    FPDFPage_InsertObject(p.get(), o, 0); // destroyed: no leak under the sanitizer
    QCOMPARE(FPDFPage_GenerateContent(nullptr, 1), 0);
}

void TestContentStreams::compressedStreams()
{
    // Compressed streams are parsed decoded: objects, their streams and the
    // data read back match the same page written uncompressed, and
    // regenerated streams replace the compressed ones as they replace raw
    // ones.
    const QList<QByteArray> streams = {"q 1 0 0 1 10 0 cm 0 0 1 1 re f", "2 2 1 1 re f Q 4 4 1 1 re f"};
    VyTestPdfWriter raw;
    addContentPage(raw, streams);
    VyTestPdfWriter flate;
    flate.addPage("/MediaBox [0 0 200 200] /Resources << >>", streams, VyTestPdfWriter::Flate);
    DocPtr rawDoc = openPdf(raw.build());
    DocPtr flateDoc = openPdf(flate.build());
    QVERIFY(rawDoc && flateDoc);
    PagePtr rawPage(FPDF_LoadPage(rawDoc.get(), 0));
    PagePtr page(FPDF_LoadPage(flateDoc.get(), 0));
    QCOMPARE(FPDFPage_CountObjects(page.get()), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(streamSet(FPDFPage_GetObject(page.get(), i)), streamSet(FPDFPage_GetObject(rawPage.get(), i)));
    QCOMPARE(streamData(page.get(), 0), streams[0]);
    QCOMPARE(streamData(page.get(), 1), streams[1]);
    QCOMPARE(ctmRecords(page.get(), true), ctmRecords(rawPage.get(), true));

    // The same object, the rectangle at 4 4 after the Q, is marked in both documents, so their
    // output can be compared byte for byte. The last check shows that stream 1 really was
    // rewritten; two untouched pages would match as well.
    VyPDFPageObj_SetDirty(FPDFPage_GetObject(page.get(), 2));
    VyPDFPageObj_SetDirty(FPDFPage_GetObject(rawPage.get(), 2));
    QVERIFY(FPDFPage_GenerateContent(page.get(), 0));
    QVERIFY(FPDFPage_GenerateContent(rawPage.get(), 0));
    QCOMPARE(streamData(page.get(), 0), streamData(rawPage.get(), 0));
    QCOMPARE(streamData(page.get(), 1), streamData(rawPage.get(), 1));
    QVERIFY(streamData(page.get(), 1) != streams[1]);
}

// Paths of many points are written again from the text they were last
// written as while their points are the same: two paths that differ in
// their last point alone, one moved, one grown by a point, each written
// with its own points.
void TestContentStreams::manyPointPaths()
{
    const int points = 6000;
    // Gives one move and 5999 lines, 6000 points in all. Point i lies at (i % 100, i % 7) except
    // the last, i = 5999, which gets x = 99 and y = p_last; the two paths therefore end in "99 3"
    // and "99 4" and agree everywhere else.
    auto path = [&](int p_last) {
        QByteArray text = "0 0 m";
        for (int i = 1; i < points; ++i)
            text += ' ' + QByteArray::number(i % 100) + ' ' + QByteArray::number(i == points - 1 ? p_last : i % 7)
                    + " l";
        return text + " S\n";
    };
    VyTestPdfWriter b;
    addContentPage(b, {path(3), path(4)});
    DocPtr doc = openPdf(b.build());
    QVERIFY(doc);
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(page);
    QCOMPARE(FPDFPage_CountObjects(page.get()), 2);
    FPDF_PAGEOBJECT first = FPDFPage_GetObject(page.get(), 0), second = FPDFPage_GetObject(page.get(), 1);
    const QByteArray end3 = " 99 3 l S", end4 = " 99 4 l S";

    VyPDFPageObj_SetDirty(first);
    QVERIFY(FPDFPage_GenerateContent(page.get(), 0));
    const QByteArray written = streamData(page.get(), 0);
    QVERIFY(written.contains(end3));
    // Written right after its near twin: if text were reused on the strength of the point count or
    // the leading points, the ending of the first path would turn up here.
    VyPDFPageObj_SetDirty(second);
    QVERIFY(FPDFPage_GenerateContent(page.get(), 0));
    QVERIFY(streamData(page.get(), 1).contains(end4));
    QVERIFY(!streamData(page.get(), 1).contains(end3));

    // Moved: the same points after the new matrix.
    float left = 0, bottom = 0, right = 0, top = 0;
    // The bounds must be taken before the matrix changes, as the last check compares them, shifted
    // by 50 and 20, with those of the path read back.
    QVERIFY(FPDFPageObj_GetBounds(first, &left, &bottom, &right, &top));
    const FS_MATRIX moved {1, 0, 0, 1, 50, 20};
    // Nothing is marked by hand from here on: SetMatrix, and LineTo further down, have to register
    // the change themselves, or the old stream would stay.
    QVERIFY(FPDFPageObj_SetMatrix(first, &moved));
    QVERIFY(FPDFPage_GenerateContent(page.get(), 0));
    const QByteArray movedText = streamData(page.get(), 0);
    const int cm = movedText.indexOf("1 0 0 1 50 20 cm ");
    QVERIFY(cm >= 0);
    const int from = written.indexOf("0 0 m"), to = written.indexOf(end3) + end3.size();
    QVERIFY(from >= 0);
    // 17 is the length of "1 0 0 1 50 20 cm " with its trailing space. The text after it must
    // equal the earlier path from "0 0 m" through the final S, which shows that the move changed
    // the matrix and not the points.
    QVERIFY(movedText.mid(cm + 17).startsWith(written.mid(from, to - from)));

    // Grown by a point: written with it.
    QVERIFY(FPDFPath_LineTo(second, 12, 34));
    QVERIFY(FPDFPage_GenerateContent(page.get(), 0));
    QVERIFY(streamData(page.get(), 1).contains(" 99 4 l 12 34 l S"));

    // Read again, each path draws where it was put, with its points.
    VyPDFPage_ReloadObjects(page.get());
    QCOMPARE(FPDFPage_CountObjects(page.get()), 2);
    first = FPDFPage_GetObject(page.get(), 0);
    second = FPDFPage_GetObject(page.get(), 1);
    // The opening move counts as a segment, so the total equals the number of points, plus one for
    // the path that was extended.
    QCOMPARE(FPDFPath_CountSegments(first), points);
    QCOMPARE(FPDFPath_CountSegments(second), points + 1);
    float l2 = 0, b2 = 0, r2 = 0, t2 = 0;
    QVERIFY(FPDFPageObj_GetBounds(first, &l2, &b2, &r2, &t2));
    QCOMPARE(QList<float>({l2, b2, r2, t2}), QList<float>({left + 50, bottom + 20, right + 50, top + 20}));
}

QTEST_GUILESS_MAIN(TestContentStreams)
#include "test_content_streams.moc"
