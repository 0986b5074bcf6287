// The page-object functions: inserting at positions and into form XObjects,
// cloning and removing, marks, dash arrays and image objects.
#include "ContentTestUtil.h"

#include <QtTest>

namespace {

// Helvetica is one of the 14 standard PDF fonts, so the dictionary does without a font file or
// widths.
const QByteArray kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// A page that places a form XObject holding a text and a rectangle.
QByteArray formPdf()
{
    VyTestPdfWriter b;
    int font = b.add(kFont);
    // The order of the operators fixes the indices the tests use: the text is object 0 of the form
    // and the rectangle object 1. The /Matrix doubles everything, which makes it visible whether a
    // matrix read from a form object includes it.
    int form = b.addStream(
            "BT /F1 10 Tf 1 1 Td (Hi) Tj ET 0 0 5 5 re f",
            "/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Matrix [2 0 0 2 0 0] /Resources << /Font << /F1 "
                    + QByteArray::number(font) + " 0 R >> >>");
    // The form is drawn by content stream 0 and a plain rectangle by stream 1, so a test can tell
    // which of the page's streams were rewritten.
    addContentPage(b, {"q 1 0 0 1 50 50 cm /Fm0 Do Q", "0 0 1 1 re f"},
                   "<< /XObject << /Fm0 " + QByteArray::number(form) + " 0 R >> >>");
    return b.build();
}

// Image XObjects: a 1-bit 2x1 image, an 8-bit gray one with two filters in
// its dictionary, and an inline image.
QByteArray imagePdf()
{
    VyTestPdfWriter b;
    // The hex data is the single byte 80, bits 1 and 0: a white pixel, then a black one. The '>'
    // ends the data for the filter.
    int mono = b.addStream("80>", "/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 1 "
                                  "/ColorSpace /DeviceGray /Filter /ASCIIHexDecode");
    // The tests use this image for its filter list and its place on the page; its one byte of data
    // is not decoded by them.
    int two = b.addStream("x", "/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                               "/ColorSpace /DeviceGray /Filter [/FlateDecode /DCTDecode]");
    // This gives five objects in a fixed order: Im0 at x = 0 and again at x = 20, Im1, the inline
    // image and a rectangle. The tests fetch them by these indices, 0 to 4.
    addContentPage(b,
                   {"q 10 0 0 10 0 0 cm /Im0 Do Q q 10 0 0 10 20 0 cm /Im0 Do Q q 5 0 0 5 0 30 cm /Im1 Do Q "
                    "q 4 0 0 4 40 40 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI Q 0 0 1 1 re f"},
                   "<< /XObject << /Im0 " + QByteArray::number(mono) + " 0 R /Im1 " + QByteArray::number(two)
                           + " 0 R >> >>");
    return b.build();
}

FS_MATRIX matrixOf(FPDF_PAGEOBJECT o)
{
    // Zeroed first because the result of the call is not checked: a matrix that is not filled in
    // then compares as zeros and not as leftover memory.
    FS_MATRIX m {};
    FPDFPageObj_GetMatrix(o, &m);
    return m;
}

} // namespace

class TestContentObjects : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    void insertPositions_data();
    void insertPositions();
    void refusedInsertionsDestroy();
    void formObjects();
    void formsFollowRegenerateFlag();
    void marks();
    void dashArray();
    void images();
    void replacedImageKeepsItsStream();
    void pathProperties();
    void pathBoundsGrowWithItsPoints();
    void pathPointsAcrossInlineLimit_data();
    void pathPointsAcrossInlineLimit();
    void sharedStatesCopiedOnEdit_data();
    void sharedStatesCopiedOnEdit();
    void deviceColorsAsSet_data();
    void deviceColorsAsSet();
    void movePage_data();
    void movePage();
    void realNumbers_data();
    void realNumbers();
    void longStreamWrittenWhole();
};

void TestContentObjects::insertPositions_data()
{
    // The column "stream" is the stream the object belongs to right after insertion, before
    // content is generated. -1 means it has none yet and gets one when the content is written.
    QTest::addColumn<QStringList>("streams");
    QTest::addColumn<int>("index"); // -1: FPDFPage_InsertObject
    QTest::addColumn<int>("createNewStream");
    QTest::addColumn<int>("stream");
    QTest::newRow("empty page, no new stream asked") << QStringList {""} << -1 << 0 << -1;
    QTest::newRow("empty page, new stream asked") << QStringList {""} << -1 << 1 << -1;
    // The object joins the stream of the last object on the page, here stream 2. On the empty
    // pages above there is no such object, so the result is -1 whether or not a new stream is
    // asked for.
    QTest::newRow("appended after stream 2") << QStringList {"0 0 1 1 re f", "", "2 2 1 1 re f"} << -1 << 0 << 2;
    QTest::newRow("appended, new stream asked") << QStringList {"0 0 1 1 re f", "", "2 2 1 1 re f"} << -1 << 1 << -1;
    // Placed before an existing object, the new one takes that object's stream, even though a new
    // stream is asked for. Stream 0 is empty, so the object at index 0 lives in stream 1.
    QTest::newRow("before an object of stream 1") << QStringList {"", "0 0 1 1 re f"} << 0 << 1 << 1;
    QTest::newRow("at the end by index") << QStringList {"0 0 1 1 re f"} << 1 << 0 << 0;
}

void TestContentObjects::insertPositions()
{
    QFETCH(QStringList, streams);
    QFETCH(int, index);
    QFETCH(int, createNewStream);
    QFETCH(int, stream);
    VyTestPdfWriter b;
    QList<QByteArray> s;
    for (const QString &t : streams)
        s << t.toLatin1();
    addContentPage(b, s);
    DocPtr doc = openPdf(b.build());
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(page);
    // The count before insertion is also the index an appended object must end up with.
    int before = FPDFPage_CountObjects(page.get());
    FPDF_PAGEOBJECT o = FPDFPageObj_CreateNewRect(5, 5, 2, 2);
    // Either call hands the rectangle over to the page, so the test keeps the pointer for queries
    // but does not destroy it.
    if (index < 0)
        FPDFPage_InsertObject(page.get(), o, createNewStream);
    else
        VyPDFPage_InsertObjectAt(page.get(), o, index, createNewStream);
    QCOMPARE(FPDFPage_CountObjects(page.get()), before + 1);
    QCOMPARE(VyPDFPageObj_GetContentStream(o), stream);
    QCOMPARE(streamSet(o), QList<int> {stream});
    QCOMPARE(VyPDFPage_GetObjectIndex(page.get(), o), index < 0 ? before : index);
    QVERIFY(FPDFPage_GenerateContent(page.get(), 1));
    // Writing the content settles the open case: an object that had -1 must now belong to a real
    // stream.
    QVERIFY(VyPDFPageObj_GetContentStream(o) >= 0);
}

void TestContentObjects::refusedInsertionsDestroy()
{
    // Under AddressSanitizer a refused object that was not destroyed is a
    // reported leak; one destroyed twice is a reported error.
    VyTestPdfWriter b;
    addContentPage(b, {"0 0 1 1 re f 2 2 1 1 re f"});
    addContentPage(b, {"0 0 1 1 re f"});
    DocPtr doc = openPdf(b.build());
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    PagePtr other(FPDF_LoadPage(doc.get(), 1));
    QVERIFY(page && other);
    // The page holds two objects, so 3 lies past the end and is refused, while 2 further down is
    // accepted as an append. No pointer to the rectangles is kept, because the function takes them
    // over even when it refuses.
    VyPDFPage_InsertObjectAt(page.get(), FPDFPageObj_CreateNewRect(0, 0, 1, 1), 3, 0); // past the end
    VyPDFPage_InsertObjectAt(page.get(), FPDFPageObj_CreateNewRect(0, 0, 1, 1), -1, 0);
    // The object to insert after comes from the other page, so it cannot be found on this one and
    // the insertion is refused. The null holder stands for the page itself.
    VyPDFPage_InsertObjectAfter(page.get(), nullptr, FPDFPageObj_CreateNewRect(0, 0, 1, 1),
                                FPDFPage_GetObject(other.get(), 0), 0);
    FPDFPage_InsertObject(nullptr, FPDFPageObj_CreateNewRect(0, 0, 1, 1), 0);
    QCOMPARE(FPDFPage_CountObjects(page.get()), 2);
    VyPDFPage_InsertObjectAt(page.get(), FPDFPageObj_CreateNewRect(0, 0, 1, 1), 2, 0); // equal to the count: appends
    QCOMPARE(FPDFPage_CountObjects(page.get()), 3);
    // A removed object belongs to the caller.
    FPDF_PAGEOBJECT first = FPDFPage_GetObject(page.get(), 0);
    VyPDFPageObj_SetDirty(first); // a changed object that leaves the page is forgotten by it
    QVERIFY(FPDFPage_RemoveObject(page.get(), first));
    // The object is no longer on the page, so a second removal reports 0. It still exists at this
    // point; the test has to destroy it.
    QCOMPARE(FPDFPage_RemoveObject(page.get(), first), 0);
    FPDFPageObj_Destroy(first);
    // The removed object was marked as changed and is destroyed by now. Generating the content
    // would touch freed memory if the page still kept it among its changed objects.
    QVERIFY(FPDFPage_GenerateContent(page.get(), 1));
    QCOMPARE(FPDFPage_CountObjects(page.get()), 2);
    QCOMPARE(VyPDFPageObj_Clone(FPDFPage_GetObject(page.get(), 0)), nullptr); // not a text object
}

void TestContentObjects::formObjects()
{
    DocPtr doc = openPdf(formPdf());
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(page);
    // Copies of both page streams, taken before the form is edited, for the check that writing the
    // form leaves the page's content as it was.
    QByteArray stream0 = streamData(page.get(), 0), stream1 = streamData(page.get(), 1);
    FPDF_PAGEOBJECT form = FPDFPage_GetObject(page.get(), 0);
    QCOMPARE(FPDFPageObj_GetType(form), FPDF_PAGEOBJ_FORM);
    QCOMPARE(FPDFFormObj_CountObjects(form), 2);
    VYPDF_OBJECTHOLDER holder = VyPDFFormObj_GetHolder(form);
    QVERIFY(holder);
    FPDF_PAGEOBJECT text = FPDFFormObj_GetObject(form, 0);
    FPDF_PAGEOBJECT rect = FPDFFormObj_GetObject(form, 1);
    QCOMPARE(FPDFPageObj_GetType(text), FPDF_PAGEOBJ_TEXT);
    QCOMPARE(streamSet(text), QList<int> {0});
    const FS_MATRIX textMatrix = matrixOf(text);
    QCOMPARE(textMatrix.a, 2.f); // the form's Matrix is part of its objects

    // A clone belongs to no page or form until it is inserted, so its stream set is empty. That
    // differs from the set {-1} it has after insertion, which means placed but not yet written.
    FPDF_PAGEOBJECT clone = VyPDFPageObj_Clone(text);
    QVERIFY(clone);
    QCOMPARE(streamSet(clone), QList<int>());
    FPDFPageObj_Transform(clone, 1, 0, 0, 1, 0, 10);
    VyPDFPage_InsertObjectAfter(page.get(), holder, clone, text, 0);
    QCOMPARE(FPDFFormObj_CountObjects(form), 3);
    QCOMPARE(VyPDFPageObj_GetContentStream(clone), -1);
    QCOMPARE(streamSet(clone), QList<int> {-1});

    // An object can be removed only through the holder it lives in. With a null holder the page's
    // own list is searched, the rectangle is not there, and it stays in the form.
    QCOMPARE(VyPDFPage_RemoveObjectFrom(page.get(), nullptr, rect), 0); // lives in the form
    QCOMPARE(VyPDFPage_RemoveObjectFrom(page.get(), holder, rect), 1);
    FPDFPageObj_Destroy(rect);
    QCOMPARE(FPDFFormObj_CountObjects(form), 2);

    // Writes the content of this one form. The clone moves from stream -1 to 0, the form's single
    // stream.
    QCOMPARE(VyPDFPage_GenerateHolderContent(page.get(), holder, 1), 1);
    QCOMPARE(VyPDFPageObj_GetContentStream(clone), 0);
    // The page's own streams are untouched.
    QCOMPARE(streamData(page.get(), 0), stream0);
    QCOMPARE(streamData(page.get(), 1), stream1);

    // Read back: two texts where they were, no rectangle.
    VyPDFPage_ReloadObjects(page.get());
    // Reloading builds the objects anew from the written streams, so the form and its texts are
    // fetched again and the older pointers are not used any more.
    form = FPDFPage_GetObject(page.get(), 0);
    QCOMPARE(FPDFFormObj_CountObjects(form), 2);
    FPDF_PAGEOBJECT t0 = FPDFFormObj_GetObject(form, 0), t1 = FPDFFormObj_GetObject(form, 1);
    QCOMPARE(FPDFPageObj_GetType(t0), FPDF_PAGEOBJ_TEXT);
    QCOMPARE(FPDFPageObj_GetType(t1), FPDF_PAGEOBJ_TEXT);
    QCOMPARE(matrixText(matrixOf(t0)), matrixText(textMatrix));
    // The clone was shifted by 10 after its matrix was complete, so the 10 is added to f as it
    // stands and is not doubled by the form's scale of 2.
    FS_MATRIX moved = textMatrix;
    moved.f += 10;
    QCOMPARE(matrixText(matrixOf(t1)), matrixText(moved));
}

void TestContentObjects::formsFollowRegenerateFlag()
{
    DocPtr doc = openPdf(formPdf());
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(page);
    QByteArray stream0 = streamData(page.get(), 0);
    FPDF_PAGEOBJECT form = FPDFPage_GetObject(page.get(), 0);
    FPDF_PAGEOBJECT rect = FPDFFormObj_GetObject(form, 1);
    // The colour is changed on an object inside the form; the page object that places the form is
    // not changed itself. The two calls below show what the flag does in that state.
    QVERIFY(FPDFPageObj_SetFillColor(rect, 0, 0, 255, 255));
    // Without regenerating forms, the clean form object keeps its stream.
    QVERIFY(FPDFPage_GenerateContent(page.get(), 0));
    QCOMPARE(streamData(page.get(), 0), stream0);
    // With it, the form object's stream and the form's content are rewritten.
    QVERIFY(FPDFPage_GenerateContent(page.get(), 1));
    QVERIFY(streamData(page.get(), 0) != stream0);
    QVERIFY(streamData(page.get(), 0).contains("/Fm0 Do Q\n"));
    // The colour is read back from objects parsed again, which proves that it reached the form's
    // stream and not just the object in memory.
    VyPDFPage_ReloadObjects(page.get());
    form = FPDFPage_GetObject(page.get(), 0);
    unsigned r, g, bl, a;
    QVERIFY(FPDFPageObj_GetFillColor(FPDFFormObj_GetObject(form, 1), &r, &g, &bl, &a));
    QCOMPARE(bl, 255u);
    QCOMPARE(r, 0u);
}

void TestContentObjects::marks()
{
    VyTestPdfWriter b;
    // Two nested marks share the name Span, and the outer one alone carries MCID. The lookup by
    // name has to return the outer one, index 0, or the MCID check below fails.
    addContentPage(b, {"/Span <</MCID 3>> BDC /Span BMC 0 0 1 1 re f EMC EMC"});
    DocPtr doc = openPdf(b.build());
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    FPDF_PAGEOBJECT o = FPDFPage_GetObject(page.get(), 0);
    QCOMPARE(FPDFPageObj_CountMarks(o), 2);
    FPDF_PAGEOBJECTMARK first = VyPDFPageObj_GetMarkByName(o, "Span");
    QCOMPARE(first, FPDFPageObj_GetMark(o, 0));
    int v = 0;
    QVERIFY(FPDFPageObjMark_GetParamIntValue(first, "MCID", &v));
    QCOMPARE(v, 3);
    QCOMPARE(VyPDFPageObj_GetMarkByName(o, "Nope"), nullptr);
    QCOMPARE(VyPDFPageObj_GetMarkByName(nullptr, "Span"), nullptr);

    FPDF_PAGEOBJECTMARK added = FPDFPageObj_AddMark(o, "VyTag");
    QVERIFY(FPDFPageObjMark_SetIntParam(doc.get(), o, added, "Id", 42));
    // A null buffer of size 0 asks for the length alone. It is in bytes: five letters and a
    // terminator at two bytes each make 12.
    unsigned long len = 0;
    QVERIFY(FPDFPageObjMark_GetName(added, nullptr, 0, &len));
    QCOMPARE(len, 12ul); // "VyTag" in UTF-16LE with terminator
    QVERIFY(FPDFPage_GenerateContent(page.get(), 1));
    QByteArray out = streamData(page.get(), 0);
    // Marks are written from the outermost in, the added one last, and the object's own q comes
    // inside them. Three marks are open, so three EMC must follow the object.
    QVERIFY2(out.contains("/Span <</MCID 3>> BDC\n/Span BMC\n/VyTag <</Id 42>> BDC\nq\n"), out.constData());
    QVERIFY(out.contains("EMC\nEMC\nEMC\nQ\n"));
    VyPDFPage_ReloadObjects(page.get());
    o = FPDFPage_GetObject(page.get(), 0);
    QVERIFY(FPDFPageObjMark_GetParamIntValue(VyPDFPageObj_GetMarkByName(o, "VyTag"), "Id", &v));
    QCOMPARE(v, 42);
}

void TestContentObjects::dashArray()
{
    FPDF_PAGEOBJECT p = FPDFPageObj_CreateNewPath(0, 0);
    const float dash[] = {3, 1};
    QVERIFY(FPDFPageObj_SetDashArray(p, dash, 2, 0.5f));
    QCOMPARE(FPDFPageObj_GetDashCount(p), 2);
    float out[2] = {};
    QVERIFY(FPDFPageObj_GetDashArray(p, out, 2));
    QCOMPARE(out[1], 1.f);
    QVERIFY(FPDFPageObj_SetDashArray(p, nullptr, 0, 0)); // count 0 clears
    QCOMPARE(FPDFPageObj_GetDashCount(p), 0);
    QCOMPARE(FPDFPageObj_SetDashArray(nullptr, dash, 2, 0), 0);
    QCOMPARE(FPDFPageObj_SetDashArray(p, dash, size_t(-1), 0), 0); // a negative count
    // The path was not inserted into a page, so it still belongs to the test.
    FPDFPageObj_Destroy(p);
}

void TestContentObjects::images()
{
    DocPtr doc = openPdf(imagePdf());
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(page);
    QCOMPARE(FPDFPage_CountObjects(page.get()), 5);
    FPDF_PAGEOBJECT a = FPDFPage_GetObject(page.get(), 0), b = FPDFPage_GetObject(page.get(), 1);
    FPDF_PAGEOBJECT two = FPDFPage_GetObject(page.get(), 2), inl = FPDFPage_GetObject(page.get(), 3);
    FPDF_PAGEOBJECT path = FPDFPage_GetObject(page.get(), 4);
    QCOMPARE(VyPDFImageObj_IsSameImage(a, b), 1);
    QCOMPARE(VyPDFImageObj_IsSameImage(a, two), 0);
    QCOMPARE(VyPDFImageObj_IsSameImage(a, path), 0);
    QCOMPARE(VyPDFImageObj_HasFilter(a, "ASCIIHexDecode"), 1);
    // The image names both filters in an array, yet the answer is 0 for each: a filter counts when
    // it is the image's single one, as for a.
    QCOMPARE(VyPDFImageObj_HasFilter(two, "FlateDecode"), 0);
    QCOMPARE(VyPDFImageObj_HasFilter(two, "DCTDecode"), 0);
    // The result tells three cases apart: 0 for an inline image, which has no object of its own, a
    // positive number for an image XObject, and -1 for an object that is not an image.
    QCOMPARE(VyPDFImageObj_GetStreamObjNum(inl), 0);
    QVERIFY(VyPDFImageObj_GetStreamObjNum(a) > 0);
    QCOMPARE(VyPDFImageObj_GetStreamObjNum(path), -1);
    QCOMPARE(VyPDFImageObj_GetSMaskObjNum(a), -1);
    QCOMPARE(VyPDFImageObj_ResetPageCaches(nullptr, 0, path), 0);
    FPDF_PAGE pages[] = {page.get()};
    QCOMPARE(VyPDFImageObj_ResetPageCaches(pages, 1, a), 1);

    double m[6];
    QVERIFY(FPDFImageObj_GetMatrix(b, &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]));
    QCOMPARE(m[0], 10.0);
    QCOMPARE(m[4], 20.0);

    // The 1-bit image comes as an 8-bit bitmap, with no mask.
    FPDF_BITMAP bmp = nullptr, mask = reinterpret_cast<FPDF_BITMAP>(1);
    // The outputs start with values the function would not give, 1 for the mask pointer and -1
    // here. The null and the 0 checked below therefore prove that it writes them even when there
    // is no mask and no interpolation.
    int interpolate = -1;
    QCOMPARE(VyPDFImageObj_GetBitmaps(page.get(), a, &bmp, &mask, &interpolate), 1);
    QVERIFY(bmp);
    QCOMPARE(FPDFBitmap_GetFormat(bmp), FPDFBitmap_Gray);
    QCOMPARE(FPDFBitmap_GetWidth(bmp), 2);
    const unsigned char *px = static_cast<const unsigned char *>(FPDFBitmap_GetBuffer(bmp));
    QCOMPARE(int(px[0]), 255);
    QCOMPARE(int(px[1]), 0);
    QCOMPARE(mask, nullptr);
    QCOMPARE(interpolate, 0);
    FPDFBitmap_Destroy(bmp);
    QCOMPARE(VyPDFImageObj_GetBitmaps(page.get(), path, &bmp, nullptr, nullptr), 0);
}

void TestContentObjects::replacedImageKeepsItsStream()
{
    DocPtr doc = openPdf(imagePdf());
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(page);
    FPDF_PAGEOBJECT a = FPDFPage_GetObject(page.get(), 0);
    FPDF_PAGEOBJECT b = FPDFPage_GetObject(page.get(), 1);
    const int oldNum = VyPDFImageObj_GetStreamObjNum(a);
    // The other placement has decoded the old pixels already.
    FPDF_BITMAP bmp = FPDFImageObj_GetBitmap(b);
    QVERIFY(bmp);
    QCOMPARE(FPDFBitmap_GetFormat(bmp), FPDFBitmap_Gray);
    FPDFBitmap_Destroy(bmp);
    // The third argument asks for an alpha channel. The fill colour is 0xAARRGGBB, so 0x80FF0000
    // is red at about half opacity.
    bmp = FPDFBitmap_Create(2, 2, 1);
    FPDFBitmap_FillRect(bmp, 0, 0, 2, 2, 0x80FF0000);
    FPDF_PAGE pages[] = {page.get()};
    QVERIFY(FPDFImageObj_SetBitmap(pages, 1, a, bmp));
    FPDFBitmap_Destroy(bmp);
    // The new pixels go into the image's existing stream object, so its number stays the same.
    // This is why b, which was not passed to the call, must show them too.
    QCOMPARE(VyPDFImageObj_GetStreamObjNum(a), oldNum);
    QCOMPARE(VyPDFImageObj_IsSameImage(a, b), 1);
    QVERIFY(!VyPDFImageObj_HasFilter(a, "ASCIIHexDecode"));
    // Both placements show the new pixels (in colour, the alpha apart in a
    // mask once read from the stream), the old decoding is gone.
    for (FPDF_PAGEOBJECT o : {a, b}) {
        bmp = FPDFImageObj_GetBitmap(o);
        QVERIFY(bmp);
        QVERIFY(FPDFBitmap_GetFormat(bmp) == FPDFBitmap_BGRA || FPDFBitmap_GetFormat(bmp) == FPDFBitmap_BGR);
        // Byte 2 is red in both accepted layouts, as blue comes first. The value 255 shows that
        // the colour is not multiplied by its alpha of 128, and that the old gray pixels are gone.
        QCOMPARE(int(static_cast<unsigned char *>(FPDFBitmap_GetBuffer(bmp))[2]), 255);
        FPDFBitmap_Destroy(bmp);
    }
    // Marking b as changed makes the page rewrite its content, which must still name the shared
    // image for both placements.
    VyPDFPageObj_SetDirty(b);
    QVERIFY(FPDFPage_GenerateContent(page.get(), 1));
    const QByteArray out = streamData(page.get(), 0);
    QVERIFY2(out.count("/Im0 Do Q\n") == 2, out.constData()); // both still draw the one stream
    QVERIFY(out.contains("BI /W 1 /H 1")); // the inline image survives
    // An inline image has no stream of its own to overwrite: it becomes one.
    FPDF_PAGEOBJECT inl = FPDFPage_GetObject(page.get(), 3);
    bmp = FPDFBitmap_Create(1, 1, 0);
    FPDFBitmap_FillRect(bmp, 0, 0, 1, 1, 0xFF00FF00);
    QVERIFY(FPDFImageObj_SetBitmap(pages, 1, inl, bmp));
    FPDFBitmap_Destroy(bmp);
    // The inline image gets an object of its own. Its number must differ from oldNum, or the two
    // placements of Im0 would have been overwritten.
    QVERIFY(VyPDFImageObj_GetStreamObjNum(inl) > 0);
    QVERIFY(VyPDFImageObj_GetStreamObjNum(inl) != oldNum);
}

// Bounds kept up point by point (a stroked path, straight runs, points
// before and after a move) are those of the whole path; under a matrix too.
void TestContentObjects::pathBoundsGrowWithItsPoints()
{
    FPDF_PAGEOBJECT p = FPDFPageObj_CreateNewPath(10, 10);
    QVERIFY(FPDFPath_SetDrawMode(p, FPDF_FILLMODE_NONE, 1));
    QVERIFY(FPDFPageObj_SetStrokeWidth(p, 4));
    QVERIFY(FPDFPath_LineTo(p, 30, 10)); // a flat run first
    QVERIFY(FPDFPath_LineTo(p, 30, -5));
    QVERIFY(FPDFPath_MoveTo(p, -20, 40));
    QVERIFY(FPDFPath_LineTo(p, 25, 41));
    float l, b, r, t;
    QVERIFY(FPDFPageObj_GetBounds(p, &l, &b, &r, &t));
    // The points span -20 to 30 in x and -5 to 41 in y. Half the stroke width of 4 is added on
    // each side, which gives -22, -7, 32 and 43.
    QCOMPARE(QList<float>({l, b, r, t}), QList<float>({-22, -7, 32, 43}));
    FPDFPageObj_Transform(p, 2, 0, 0, 1, 0, 0);
    QVERIFY(FPDFPath_LineTo(p, 40, 0));
    QVERIFY(FPDFPageObj_GetBounds(p, &l, &b, &r, &t));
    // The point added after the transform is given in the path's own coordinates, and the stroke
    // is scaled along with it: the right edge is (40 + 2) * 2 = 84 and the left one -22 * 2 = -44.
    // The y range is not scaled.
    QCOMPARE(QList<float>({l, b, r, t}), QList<float>({-44, -7, 84, 43}));
    FPDFPageObj_Destroy(p);
}

void TestContentObjects::pathProperties()
{
    FPDF_PAGEOBJECT p = FPDFPageObj_CreateNewPath(0, 0);
    QVERIFY(FPDFPath_LineTo(p, 10, 0));
    QVERIFY(FPDFPath_BezierTo(p, 10, 5, 5, 10, 0, 10));
    QVERIFY(FPDFPath_Close(p));
    QVERIFY(FPDFPath_SetDrawMode(p, FPDF_FILLMODE_ALTERNATE, 1));
    QVERIFY(FPDFPageObj_SetStrokeColor(p, 0, 255, 0, 128));
    QVERIFY(FPDFPageObj_SetStrokeWidth(p, 2));
    QVERIFY(FPDFPageObj_SetLineCap(p, FPDF_LINECAP_ROUND));
    QVERIFY(FPDFPageObj_SetLineJoin(p, FPDF_LINEJOIN_BEVEL));
    // 7 is not one of the three join styles, so it is refused and the bevel set before must stay.
    // The "2 j" in the written content confirms it.
    QCOMPARE(FPDFPageObj_SetLineJoin(p, 7), 0);
    FPDFPageObj_Transform(p, 1, 0, 0, 1, 5, 5);
    float l, bt, r, t;
    // The outline spans 0 to 10 both ways and 5 to 15 after the shift. The stroke of width 2 adds
    // 1 on each side, hence 4 on the left and 16 at the top.
    QVERIFY(FPDFPageObj_GetBounds(p, &l, &bt, &r, &t));
    QCOMPARE(l, 4.f); // half the stroke width around the outline
    QCOMPARE(t, 16.f);
    unsigned R, G, B, A;
    QVERIFY(FPDFPageObj_GetStrokeColor(p, &R, &G, &B, &A));
    QCOMPARE(G, 255u);
    QCOMPARE(A, 128u);

    VyTestPdfWriter b;
    addContentPage(b, {""});
    DocPtr doc = openPdf(b.build());
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    FPDFPage_InsertObject(page.get(), p, 0);
    QVERIFY(FPDFPage_GenerateContent(page.get(), 1));
    // The object had no known stream when it was inserted into an empty page, so the stream to
    // look into is asked for after the content has been generated.
    QByteArray out = streamData(page.get(), VyPDFPageObj_GetContentStream(p));
    // The alpha of 128 has no operator of its own and goes through a graphics state, the gs entry.
    // The shift is written as a cm in an inner q, so the path keeps its own coordinates. B* fills
    // by the even-odd rule and strokes.
    QVERIFY2(out.contains("q\n0 1 0 RG 2 w 1 J 2 j /FXE2 gs q 1 0 0 1 5 5 cm 0 0 m 10 0 l 10 5 5 10 0 10 c h B* Q\n"),
             out.constData());
}

void TestContentObjects::pathPointsAcrossInlineLimit_data()
{
    // A path keeps its first few points inside itself and moves to memory
    // of its own past them: counts on both sides of that limit.
    QTest::addColumn<int>("points");
    QTest::newRow("one") << 1;
    QTest::newRow("five") << 5;
    QTest::newRow("six") << 6;
    QTest::newRow("eleven") << 11;
    QTest::newRow("forty") << 40;
}

void TestContentObjects::pathPointsAcrossInlineLimit()
{
    // Three paths: n points, three points (read into the list the first
    // one left behind) and n points again.
    QFETCH(int, points);
    // Builds a path of n points at x = dx, dx + 1 and so on, with y cycling through 0, 1 and 2.
    // For n = 1 the loop adds nothing and the path is a lone move.
    auto pathText = [](int n, int dx) {
        QByteArray t = QByteArray::number(dx) + " 0 m";
        for (int i = 1; i < n; ++i)
            t += " " + QByteArray::number(dx + i) + " " + QByteArray::number(i % 3) + " l";
        return t + " S\n";
    };
    VyTestPdfWriter b;
    addContentPage(b, {pathText(points, 0) + pathText(3, 100) + pathText(points, 200)});
    DocPtr doc = openPdf(b.build());
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(page);
    QCOMPARE(FPDFPage_CountObjects(page.get()), 3);
    auto right = [](FPDF_PAGEOBJECT o) {
        float l = 0, bt = 0, r = 0, t = 0;
        FPDFPageObj_GetBounds(o, &l, &bt, &r, &t);
        return r;
    };
    const int want[] = {points, 3, points};
    // The right edge of a path is the x of its last point: dx + n - 1, so 100 + 2 = 102 for the
    // middle one.
    const float widths[] = {float(points - 1), 102.f, float(200 + points - 1)};
    for (int i = 0; i < 3; ++i) {
        FPDF_PAGEOBJECT o = FPDFPage_GetObject(page.get(), i);
        QCOMPARE(FPDFPath_CountSegments(o), want[i]);
        QVERIFY(qAbs(right(o) - widths[i]) <= 0.5f); // the stroke's half width
    }

    // Growing the first path past its room leaves the others alone.
    FPDF_PAGEOBJECT first = FPDFPage_GetObject(page.get(), 0);
    // Six more points are added to a path that came from the page. With one or five points to
    // start with, this growth is what carries the path to seven or eleven points.
    for (int i = 0; i < 6; ++i)
        QVERIFY(FPDFPath_LineTo(first, 50 + i, 0));
    QCOMPARE(FPDFPath_CountSegments(first), points + 6);
    QCOMPARE(FPDFPath_CountSegments(FPDFPage_GetObject(page.get(), 1)), 3);

    QVERIFY(regenerateAll(page.get()));
    // A second page handle parses the written content afresh, so these counts come from the stream
    // and not from the objects edited above.
    PagePtr again(FPDF_LoadPage(doc.get(), 0));
    QCOMPARE(FPDFPage_CountObjects(again.get()), 3);
    QCOMPARE(FPDFPath_CountSegments(FPDFPage_GetObject(again.get(), 0)), points + 6);
    QCOMPARE(FPDFPath_CountSegments(FPDFPage_GetObject(again.get(), 1)), 3);
    QCOMPARE(FPDFPath_CountSegments(FPDFPage_GetObject(again.get(), 2)), points);
    QVERIFY(qAbs(right(FPDFPage_GetObject(again.get(), 2)) - widths[2]) <= 0.5f);
}

void TestContentObjects::sharedStatesCopiedOnEdit_data()
{
    QTest::addColumn<QByteArray>("content");
    // The rows differ in how two objects come to be drawn in equal states: set once, set again by
    // a later operator, under a common clip, or brought back by Q. The expected results are the
    // same for all of them.
    QTest::newRow("one colour set once") << QByteArray("0.5 g 0 0 1 1 re f 2 2 1 1 re f");
    QTest::newRow("the same colour set twice") << QByteArray("0.5 g 0 0 1 1 re f 1 g 0.5 g 2 2 1 1 re f");
    QTest::newRow("under one clip") << QByteArray("0 0 9 9 re W n 0.5 g 0 0 1 1 re f 2 2 1 1 re f");
    QTest::newRow("restored by Q") << QByteArray("0.5 g q 0 0 1 1 re f Q 2 2 1 1 re f");
}

void TestContentObjects::sharedStatesCopiedOnEdit()
{
    // Objects drawn in the same state share it; an edit of one object
    // changes that object alone, before and after the content is written.
    QFETCH(QByteArray, content);
    VyTestPdfWriter b;
    addContentPage(b, {content});
    DocPtr doc = openPdf(b.build());
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(page);
    QCOMPARE(FPDFPage_CountObjects(page.get()), 2);
    // The object is fetched by index on each call, so the check also works after the page has been
    // reloaded. The one value gray stands for both green and blue.
    auto check = [&](int index, unsigned red, unsigned gray, float width) {
        FPDF_PAGEOBJECT o = FPDFPage_GetObject(page.get(), index);
        unsigned r = 0, g = 0, bl = 0, a = 0;
        float w = 0;
        return FPDFPageObj_GetFillColor(o, &r, &g, &bl, &a) && r == red && g == gray && bl == gray && a == 255
               && FPDFPageObj_GetStrokeWidth(o, &w) && w == width;
    };
    // 0.5 g is 127.5 on the 0 to 255 scale and reads back as 128; the stroke width is the PDF
    // default of 1.
    QVERIFY(check(0, 128, 128, 1));
    QVERIFY(check(1, 128, 128, 1));
    FPDF_PAGEOBJECT first = FPDFPage_GetObject(page.get(), 0);
    // Fill colour, stroke width and mark are edited on the first object alone. The second must
    // keep its own values for all three, and keep them through writing and reloading.
    QVERIFY(FPDFPageObj_SetFillColor(first, 255, 0, 0, 255));
    QVERIFY(FPDFPageObj_SetStrokeWidth(first, 3));
    QVERIFY(FPDFPageObj_AddMark(first, "Span"));
    QVERIFY(check(0, 255, 0, 3));
    QVERIFY(check(1, 128, 128, 1));
    QCOMPARE(FPDFPageObj_CountMarks(FPDFPage_GetObject(page.get(), 1)), 0);
    QVERIFY(regenerateAll(page.get()));
    VyPDFPage_ReloadObjects(page.get());
    QCOMPARE(FPDFPage_CountObjects(page.get()), 2);
    QVERIFY(check(0, 255, 0, 3));
    QVERIFY(check(1, 128, 128, 1));
    QCOMPARE(FPDFPageObj_CountMarks(FPDFPage_GetObject(page.get(), 0)), 1);
    QCOMPARE(FPDFPageObj_CountMarks(FPDFPage_GetObject(page.get(), 1)), 0);
}

void TestContentObjects::deviceColorsAsSet_data()
{
    // Each object's fill and stroke as "r g b" (0..255), and the colour
    // operators the rewritten content sets them with, in order (the first
    // object sets its stroke too: the stream's base spells black in RGB).
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("fills");
    QTest::addColumn<QStringList>("strokes");
    QTest::addColumn<QStringList>("written");
    const QString black = "0 0 0", red = "255 0 0", blue = "0 0 255", gray = "128 128 128", white = "255 255 255";
    // The first object writes its fill and its stroke, and the later ones only what differs from
    // the object before. Four objects with alternating fills and one stroke colour therefore give
    // five operators.
    QTest::newRow("two fills in turn") << QByteArray(
            "1 0 0 rg 0 0 1 1 re f 0 0 1 rg 0 0 1 1 re f 1 0 0 rg 0 0 1 1 re f 0 0 1 rg 0 0 1 1 re f")
                                       << QStringList {red, blue, red, blue} << QStringList {black, black, black, black}
                                       << QStringList {"1 0 0 rg", "0 G", "0 0 1 rg", "1 0 0 rg", "0 0 1 rg"};
    // The same fill set over different strokes keeps each stroke.
    QTest::newRow("one fill over strokes in turn")
            << QByteArray("0.5 g 0 0 1 1 re B 1 0 0 RG 0.5 g 0 0 1 1 re B 0 G 0.5 g 0 0 1 1 re B "
                          "1 0 0 RG 0.5 g 0 0 1 1 re B")
            << QStringList {gray, gray, gray, gray} << QStringList {black, red, black, red}
            << QStringList {"0.5 g", "0 G", "1 0 0 RG", "0 G", "1 0 0 RG"};
    // Red is set before the q, but nothing is drawn in it until after the Q. The written operators
    // therefore start with blue, and red appears with the second object.
    QTest::newRow("fills restored by Q") << QByteArray(
            "1 0 0 rg q 0 0 1 rg 0 0 1 1 re f Q 0 0 1 1 re f 0 0 1 rg 0 0 1 1 re f")
                                         << QStringList {blue, red, blue} << QStringList {black, black, black}
                                         << QStringList {"0 0 1 rg", "0 G", "1 0 0 rg", "0 0 1 rg"};
    // White in three spaces: each object keeps the space it was set in.
    QTest::newRow("one colour in three spaces")
            << QByteArray("1 g 0 0 1 1 re f 1 1 1 rg 0 0 1 1 re f 0 0 0 0 k 0 0 1 1 re f 1 g 0 0 1 1 re f")
            << QStringList {white, white, white, white} << QStringList {black, black, black, black}
            << QStringList {"1 g", "0 G", "1 1 1 rg", "0 0 0 0 k", "1 g"};
}

void TestContentObjects::deviceColorsAsSet()
{
    // Objects drawn in colours set again and again share the colour states
    // their operators made: each object still has the colours in force
    // where it was drawn, and the rewritten content sets them again.
    QFETCH(QByteArray, content);
    QFETCH(QStringList, fills);
    QFETCH(QStringList, strokes);
    QFETCH(QStringList, written);
    VyTestPdfWriter b;
    addContentPage(b, {content});
    DocPtr doc = openPdf(b.build());
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(page);
    auto colors = [&](bool fill) {
        QStringList out;
        for (int k = 0; k < FPDFPage_CountObjects(page.get()); ++k) {
            FPDF_PAGEOBJECT o = FPDFPage_GetObject(page.get(), k);
            unsigned r = 0, g = 0, bl = 0, a = 0;
            const bool got = fill ? FPDFPageObj_GetFillColor(o, &r, &g, &bl, &a)
                                  : FPDFPageObj_GetStrokeColor(o, &r, &g, &bl, &a);
            // A colour that cannot be read is listed as "none", so it shows up in the comparison
            // and the entries of later objects keep their places.
            out << (got ? QString("%1 %2 %3").arg(r).arg(g).arg(bl) : QString("none"));
        }
        return out;
    };
    QCOMPARE(colors(true), fills);
    QCOMPARE(colors(false), strokes);
    QVERIFY(regenerateAll(page.get()));
    // The operators after the base state the stream opens with.
    const QString text = QString::fromLatin1(streamData(page.get(), 0));
    QStringList set;
    // Matches numbers followed by a colour operator. The word boundary keeps "g" from matching in
    // "gs", and the search starts at the first "gs" to skip the colours of the base state.
    const QRegularExpression op(QStringLiteral("(?:[-\\d.]+ )+(?:rg|RG|g|G|k|K)\\b"));
    for (auto it = op.globalMatch(text.mid(text.indexOf("gs"))); it.hasNext();)
        set << it.next().captured(0);
    QCOMPARE(set, written);
    VyPDFPage_ReloadObjects(page.get());
    QCOMPARE(colors(true), fills);
    QCOMPARE(colors(false), strokes);
}

void TestContentObjects::movePage_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("order"); // contents of pages 0, 1, 2 afterwards
    // The target is a position among the pages as they are before the move, so 3 means after the
    // last of three pages. Moving page 0 to 1 or page 1 to 1 changes nothing but still counts as
    // success.
    QTest::newRow("first to the end") << 0 << 3 << 1 << "bca";
    QTest::newRow("last to the front") << 2 << 0 << 1 << "cab";
    QTest::newRow("first before the second: no change") << 0 << 1 << 1 << "abc";
    QTest::newRow("onto itself: no change") << 1 << 1 << 1 << "abc";
    QTest::newRow("target past the end") << 0 << 4 << 0 << "abc";
    QTest::newRow("negative page") << -1 << 0 << 0 << "abc";
}

void TestContentObjects::movePage()
{
    QFETCH(int, from);
    QFETCH(int, target);
    QFETCH(int, result);
    QFETCH(QString, order);
    VyTestPdfWriter b;
    // Rotation and resources are set on the page tree node, and the pages below are added with no
    // resources of their own. A moved page must still show the rotation.
    b.setPagesEntries(" /Rotate 90 /Resources << /ExtGState << /G0 << /CA 0.5 >> >> >>");
    for (const char *c : {"%a", "%b", "%c"})
        addContentPage(b, {QByteArray(c)}, QByteArray());
    DocPtr doc = openPdf(b.build());
    QVERIFY(doc);
    QCOMPARE(VyPDFPage_MovePage(doc.get(), from, target), result);
    QCOMPARE(FPDF_GetPageCount(doc.get()), 3);
    QString got;
    for (int i = 0; i < 3; ++i) {
        PagePtr page(FPDF_LoadPage(doc.get(), i));
        QVERIFY(page);
        // The content of a page is a PDF comment such as "%a", which draws nothing and serves as a
        // label; mid(1) drops the percent sign.
        got += QString::fromLatin1(streamData(page.get(), 0).mid(1));
        // Every page still shows what it inherited, the moved one as its own.
        QCOMPARE(FPDFPage_GetRotation(page.get()), 1);
    }
    QCOMPARE(got, order);
    QCOMPARE(VyPDFPage_MovePage(nullptr, 0, 1), 0);
}

void TestContentObjects::realNumbers_data()
{
    // Each spelling is the x of a rectangle, read back as the left of its
    // bounds (the float nearest to it, bit for bit) and written again with
    // as few digits as read back as that float. Short ones take the
    // parser's and the writer's own ways, long ones MuPDF's reader and the
    // standard library's writer.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<float>("value");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("tenth") << QByteArray("0.1") << 0.1f << QByteArray("0.1");
    QTest::newRow("nine tenths") << QByteArray("0.9") << 0.9f << QByteArray("0.9");
    QTest::newRow("A4 width") << QByteArray("595.28") << 595.28f << QByteArray("595.28");
    QTest::newRow("A4 height, negative") << QByteArray("-841.89") << -841.89f << QByteArray("-841.89");
    QTest::newRow("three decimals") << QByteArray("612.345") << 612.345f << QByteArray("612.345");
    QTest::newRow("zeros after the point") << QByteArray("-1.004") << -1.004f << QByteArray("-1.004");
    QTest::newRow("negative") << QByteArray("-0.7") << -0.7f << QByteArray("-0.7");
    QTest::newRow("no integer part") << QByteArray(".5") << 0.5f << QByteArray("0.5");
    QTest::newRow("negative, no integer part") << QByteArray("-.25") << -0.25f << QByteArray("-0.25");
    QTest::newRow("no fraction") << QByteArray("12.") << 12.f << QByteArray("12");
    QTest::newRow("seven digits") << QByteArray("3.141593") << 3.141593f << QByteArray("3.141593");
    QTest::newRow("seven digits, large") << QByteArray("9999999.") << 9999999.f << QByteArray("9999999");
    QTest::newRow("ten after the point") << QByteArray("0.0000000003") << 0.0000000003f << QByteArray("0.0000000003");
    QTest::newRow("leading zeros") << QByteArray("007.5") << 7.5f << QByteArray("7.5");
    QTest::newRow("trailing zeros") << QByteArray("1.2500000") << 1.25f << QByteArray("1.25");
    QTest::newRow("eight digits") << QByteArray("0.12345678") << 0.12345678f << QByteArray("0.12345678");
    QTest::newRow("eleven after the point")
            << QByteArray("0.00000000001") << 0.00000000001f << QByteArray("0.00000000001");
    QTest::newRow("more digits than a float") << QByteArray("3.14159265") << 3.14159265f << QByteArray("3.1415927");
    // The two rows sit on either side of a limit: 1677721.5 is 16777215 tenths, one below 2^24,
    // while 2000000.5 is 20000005 tenths, above it. Both values are exact as floats.
    QTest::newRow("below 2^24 tenths") << QByteArray("1677721.5") << 1677721.5f << QByteArray("1677721.5");
    QTest::newRow("above 2^24 tenths") << QByteArray("2000000.5") << 2000000.5f << QByteArray("2000000.5");
    // 0.30000001 and 0.3 round to the same float, so the shorter spelling is the one written.
    QTest::newRow("nearest float is shorter") << QByteArray("0.30000001") << 0.3f << QByteArray("0.3");
}

void TestContentObjects::realNumbers()
{
    QFETCH(QByteArray, text);
    QFETCH(float, value);
    QFETCH(QByteArray, written);
    VyTestPdfWriter b;
    // The rectangle is filled and not stroked, so no stroke width is added to its bounds and the
    // left edge is exactly the number under test.
    addContentPage(b, {text + " 1 5 5 re f"});
    DocPtr doc = openPdf(b.build());
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(page);
    float x = 1, bottom, right, top;
    QVERIFY(FPDFPageObj_GetBounds(FPDFPage_GetObject(page.get(), 0), &x, &bottom, &right, &top));
    uint32_t got = 0, want = 0;
    // The bits are compared as integers because QCOMPARE on floats accepts values that are merely
    // close, and an error in the last bit would pass.
    std::memcpy(&got, &x, sizeof got);
    std::memcpy(&want, &value, sizeof want);
    QCOMPARE(got, want);
    QVERIFY(regenerateAll(page.get()));
    const QByteArray out = streamData(page.get(), 0);
    // The leading blank keeps the end of a longer number from matching, as "0.5" would inside
    // "10.5".
    QVERIFY2(out.contains(" " + written + " 1 5 5 re"), out.constData());
}

void TestContentObjects::longStreamWrittenWhole()
{
    // The written content moves into the stream in blocks: a stream much
    // longer than one keeps every object, in order, once regenerated.
    QByteArray content;
    const int count = 10000;
    // Neighbouring objects differ in gray (i % 7), so a colour operator is needed for each one.
    // The x, i + 0.5, is unique and shows the place of an object in the order.
    for (int i = 0; i < count; ++i)
        content += QByteArray::number(i % 7) + " g " + QByteArray::number(i) + ".5 0 1 1 re f\n";
    VyTestPdfWriter b;
    addContentPage(b, {content});
    DocPtr doc = openPdf(b.build());
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    QVERIFY(page);
    QVERIFY(regenerateAll(page.get()));
    const QByteArray out = streamData(page.get(), 0);
    // Makes sure that the output is long enough for the test to mean something: more than 131072
    // bytes.
    QVERIFY(out.size() > 128 * 1024);
    QCOMPARE(out.count(" re f"), count);
    QVERIFY(out.contains(" 0.5 0 1 1 re f"));
    // The last object has i = 9999, and 9999 % 7 is 3. Finding it right before the closing Q shows
    // that the end of the stream was not cut off.
    QVERIFY(out.contains("\n3 g 9999.5 0 1 1 re f\nQ\n"));
    PagePtr again(FPDF_LoadPage(doc.get(), 0));
    QCOMPARE(FPDFPage_CountObjects(again.get()), count);
}

QTEST_GUILESS_MAIN(TestContentObjects)
#include "test_content_objects.moc"
