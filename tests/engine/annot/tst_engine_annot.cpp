// The annotation dictionary API on small documents made here: creating,
// finding and removing, text entries, colours, Rect and QuadPoints, the
// border, ink, lines, vertices, links between annotations and malformed
// entries.
#include "AnnotTestUtil.h"

#include "vypdf_testing.h"

#include <limits>

#include <QtTest>

// Exercises the annotation dictionary functions of the PDF engine with Qt Test. A slot ending in
// _data fills a table, and the slot of the same name runs once for each row; the other slots run
// once. The tests write a small PDF in memory, open it, fetch handles by page and annotation
// index, and compare what setters and getters answer. Where a getter would hide what was stored,
// the document is saved and its bytes are searched. The tests share no state except the library,
// which must be initialised before the first document opens.
class TestEngineAnnot : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before the first test and cleanupTestCase() after the last. The documents
    // are locals of the test functions, so they are gone before the library is destroyed.
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    // Qt Test finds these slots by name through the meta-object. A new test has to be declared
    // here to run, and its table function must carry the same name with _data added.
    void create_data();
    void create();
    void remove_data();
    void remove();
    void removedHandleIsRefused();
    void pageLookups();
    void textEntries_data();
    void textEntries();
    void textStorage();
    void colors();
    void border_data();
    void border();
    void borderArray();
    void rectAndQuadPoints();
    void ink();
    void lines();
    void vertices();
    void links_data();
    void links();
    void writingLinks();
    void malformed_data();
    void malformed();
};

// ---- Creating, finding, removing ------------------------------------------

void TestEngineAnnot::create_data()
{
    // The two flags are independent. Link, popup and widget can be created although the support
    // query says no, while caret, file attachment and sound are the other way round, so neither
    // answer may be derived from the other.
    QTest::addColumn<int>("subtype");
    QTest::addColumn<bool>("created");
    QTest::addColumn<bool>("supported");
    QTest::newRow("text") << FPDF_ANNOT_TEXT << true << true;
    QTest::newRow("link") << FPDF_ANNOT_LINK << true << false;
    QTest::newRow("line") << FPDF_ANNOT_LINE << true << true;
    QTest::newRow("stamp") << FPDF_ANNOT_STAMP << true << true;
    QTest::newRow("caret") << FPDF_ANNOT_CARET << false << true;
    QTest::newRow("ink") << FPDF_ANNOT_INK << true << true;
    QTest::newRow("popup") << FPDF_ANNOT_POPUP << true << false;
    QTest::newRow("file attachment") << FPDF_ANNOT_FILEATTACHMENT << false << true;
    QTest::newRow("sound") << FPDF_ANNOT_SOUND << false << true;
    QTest::newRow("widget") << FPDF_ANNOT_WIDGET << true << false;
    QTest::newRow("unknown") << FPDF_ANNOT_UNKNOWN << false << false;
    QTest::newRow("beyond") << 28 << false << false;
}

void TestEngineAnnot::create()
{
    QFETCH(int, subtype);
    QFETCH(bool, created);
    QFETCH(bool, supported);
    QCOMPARE(bool(FPDFAnnot_IsSupportedSubtype(subtype)), supported);

    AnnotDoc d({});
    // The same subtype is made twice, first through the document and page index, then through the
    // loaded page. Both calls append to the same annotation list, so the order here fixes the
    // indexes checked below: 0 for the dictionary, 1 for the annotation.
    VYPDF_ANNOTDICT dict = VyPDFPage_CreateAnnotDict(d.doc(), 0, subtype);
    FPDF_ANNOTATION annot = FPDFPage_CreateAnnot(d.page.page, subtype);
    QCOMPARE(dict != nullptr, created);
    QCOMPARE(annot != nullptr, created);
    // A refused subtype has to leave the page as it was, hence the count of 0 and not just a null
    // handle.
    QCOMPARE(VyPDFPage_GetAnnotDictCount(d.doc(), 0), created ? 2 : 0);
    if (created) {
        QCOMPARE(VyPDFAnnotDict_GetSubtype(dict), subtype);
        QCOMPARE(FPDFAnnot_GetSubtype(annot), subtype);
        QCOMPARE(VyPDFPage_GetAnnotDictIndex(d.doc(), 0, dict), 0);
        QCOMPARE(FPDFPage_GetAnnotIndex(d.page.page, annot), 1);
        QVERIFY(VyPDFAnnotDict_IsTextEqual(dict, "Type", Wide("Annot")));
        // Both are indirect objects that Annots refers to.
        const QRegularExpression refs(QStringLiteral("/Annots\\s*\\[\\s*\\d+ 0 R\\s*\\d+ 0 R\\s*\\]"));
        // The pattern wants exactly two references between the brackets, as in "/Annots[5 0 R 6 0
        // R]". An annotation written directly into the array would put "<<" there and fail the
        // match.
        QVERIFY(refs.match(QString::fromLatin1(saveBytes(d.doc(), 0))).hasMatch());
    }
    // An FPDF_ANNOTATION is owned by the caller and has to be closed. The dictionary handle has no
    // such call in these tests.
    FPDFPage_CloseAnnot(annot);
}

void TestEngineAnnot::remove_data()
{
    // The number selects the branch of the switch in remove(). The checks after the switch are
    // shared, so the four ways of removing must leave the same result.
    QTest::addColumn<int>("how");
    QTest::newRow("by index") << 0;
    QTest::newRow("by page and index") << 1;
    QTest::newRow("by dictionary") << 2;
    QTest::newRow("by context") << 3;
}

void TestEngineAnnot::remove()
{
    QFETCH(int, how);
    // Three different subtypes make the shift visible: once the middle one is removed, index 1
    // must report Ink, which was at index 2 before.
    AnnotDoc d({"/Subtype /Square /Rect [0 0 10 10]", "/Subtype /Circle /Rect [0 0 10 10]",
                "/Subtype /Ink /Rect [0 0 10 10]"});
    // The object number is kept from the time of writing, so the object can be looked for after
    // its handle has become useless.
    const int num = d.numbers[1];
    // Both handles are fetched before the switch because cases 2 and 3 remove through them, and
    // after the removal index 1 belongs to another annotation.
    VYPDF_ANNOTDICT dict = d.annot(1);
    FPDF_ANNOTATION annot = FPDFPage_GetAnnot(d.page.page, 1);
    QVERIFY(dict && annot);
    QVERIFY(VyEngineTest_HasObject(d.doc(), num));
    bool removed = false;
    switch (how) {
    case 0:
        removed = FPDFPage_RemoveAnnot(d.page.page, 1);
        break;
    case 1:
        removed = VyPDFPage_RemoveAnnotDictAt(d.doc(), 0, 1);
        break;
    case 2:
        removed = VyPDFPage_RemoveAnnotDict(d.doc(), 0, dict);
        break;
    default:
        removed = VyPDFPage_RemoveAnnotation(d.page.page, annot);
        break;
    }
    QVERIFY(removed);
    QCOMPARE(VyPDFPage_GetAnnotDictCount(d.doc(), 0), 2);
    QCOMPARE(VyPDFAnnotDict_GetSubtype(d.annot(1)), FPDF_ANNOT_INK);
    // The number is gone, also from the saved file.
    QVERIFY(!VyEngineTest_HasObject(d.doc(), num));
    const QByteArray saved = saveBytes(d.doc(), 0);
    QVERIFY(savedObject(saved, num).isEmpty());
    QVERIFY(!savedObject(saved, d.numbers[0]).isEmpty());
    // Opening the saved bytes again shows that the removal survives a round trip and that the
    // page's list still agrees with the objects in the file.
    OpenPage reopened(saved);
    QCOMPARE(VyPDFPage_GetAnnotDictCount(reopened.doc, 0), 2);
    FPDFPage_CloseAnnot(annot);
}

void TestEngineAnnot::removedHandleIsRefused()
{
    AnnotDoc d({"/Subtype /Text /Rect [0 0 20 20] /Contents (x) /IRT 5 0 R"});
    VYPDF_ANNOTDICT dict = d.annot(0);
    FPDF_ANNOTATION annot = FPDFPage_GetAnnot(d.page.page, 0);
    // This second annotation is made while the first still exists. It serves as a valid source for
    // a reply to a removed target, and the last check uses it to show that a removal leaves the
    // handles of other annotations working.
    VYPDF_ANNOTDICT other = VyPDFPage_CreateAnnotDict(d.doc(), 0, FPDF_ANNOT_TEXT);
    QVERIFY(VyPDFPage_RemoveAnnotDict(d.doc(), 0, dict));
    // Every function refuses the handles of the removed annotation.
    QCOMPARE(VyPDFAnnotDict_GetSubtype(dict), 0);
    QCOMPARE(textOf(dict, "Contents"), QStringLiteral("<refused>"));
    const QByteArray t = utf16("y");
    // The setters get arguments that would otherwise be acceptable, a whole UTF-16 unit here and a
    // proper rectangle below, so that a refusal can be put down to the handle.
    QVERIFY(!VyPDFAnnotDict_SetContents(dict, t.constData(), t.size()));
    const FS_RECTF rect {0, 1, 1, 0};
    QVERIFY(!VyPDFAnnotDict_SetRect(dict, &rect));
    QVERIFY(!VyPDFAnnotDict_HasGeneratedAP(d.doc(), dict));
    QVERIFY(!VyPDFAnnotDict_SetInReplyTo(d.doc(), other, dict));
    QVERIFY(!VyPDFPage_RemoveAnnotDict(d.doc(), 0, dict));
    // This handle was not the one used for the removal, yet it belongs to the same annotation and
    // must be refused as well. Its subtype reads as 0, like that of the dictionary handle.
    QCOMPARE(FPDFAnnot_GetSubtype(annot), 0);
    FS_RECTF r;
    QVERIFY(!FPDFAnnot_GetRect(annot, &r));
    FPDFPage_CloseAnnot(annot);
    // Handles the engine never gave out are refused too.
    int dummy = 0;
    QCOMPARE(VyPDFAnnotDict_GetSubtype(reinterpret_cast<VYPDF_ANNOTDICT>(&dummy)), 0);
    QCOMPARE(VyPDFAnnotDict_GetSubtype(other), FPDF_ANNOT_TEXT);
}

void TestEngineAnnot::pageLookups()
{
    AnnotDoc d({"/Subtype /Square /Rect [0 0 1 1]"});
    // The document has one page with one annotation, so page 0 and index 0 are the valid pair and
    // these calls step just outside it. Failure has a different form by function: a count gives 0,
    // an index search gives -1, the others give null or false.
    QCOMPARE(VyPDFPage_GetAnnotDictCount(d.doc(), 5), 0);
    QCOMPARE(VyPDFPage_GetAnnotDictCount(nullptr, 0), 0);
    QCOMPARE(VyPDFPage_GetAnnotDictIndex(d.doc(), 5, d.annot(0)), -1);
    QCOMPARE(VyPDFPage_GetAnnotDictIndex(d.doc(), -1, d.annot(0)), -1);
    QVERIFY(!VyPDFPage_GetAnnotDict(d.doc(), 0, 1));
    QVERIFY(!VyPDFPage_GetAnnotDict(d.doc(), 0, -1));
    QVERIFY(!VyPDFPage_RemoveAnnotDictAt(d.doc(), 0, 1));
    QVERIFY(!VyPDFPage_CreateAnnotDict(d.doc(), 1, FPDF_ANNOT_TEXT));
    // Counted after the refused removal and the refused creation, so that a call which reported
    // failure but still changed the list would show.
    QCOMPARE(FPDFPage_GetAnnotCount(d.page.page), 1);
    QVERIFY(!FPDFPage_GetAnnot(d.page.page, 1));
    QVERIFY(!VyPDFAnnotDict_AsLink(d.annot(0)));
    VYPDF_ANNOTDICT link = VyPDFPage_CreateAnnotDict(d.doc(), 0, FPDF_ANNOT_LINK);
    // The link handle and the dictionary handle are different types for one object. The casts to
    // void pointers allow their addresses to be compared.
    QCOMPARE(reinterpret_cast<void *>(VyPDFAnnotDict_AsLink(link)), reinterpret_cast<void *>(link));
}

// ---- Text entries ------------------------------------------------------------

void TestEngineAnnot::textEntries_data()
{
    QTest::addColumn<QByteArray>("entries");
    // In the expected texts an empty string means that the getter answered but found no usable
    // text, while "<refused>" means that it returned 0 because the subtype does not offer this
    // entry. Mixing the two up would make a row pass for the wrong reason.
    QTest::addColumn<QString>("contents");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("created");
    QTest::addColumn<QString>("richText");
    QTest::newRow("text without keys") << QByteArray("/Subtype /Text") << ""
                                       << ""
                                       << ""
                                       << "";
    QTest::newRow("text with keys") << QByteArray("/Subtype /Text /Contents (a) /T (b) /CreationDate (D:2020) /RC (c)")
                                    << "a"
                                    << "b"
                                    << "D:2020"
                                    << "c";
    QTest::newRow("link has no author") << QByteArray("/Subtype /Link /T (b) /Contents (a)") << "a"
                                        << "<refused>"
                                        << "<refused>"
                                        << "<refused>";
    // The creation date is present in the dictionary and still refused, so the answer depends on
    // the subtype and not on whether the key exists. Rich text is offered for a popup but absent
    // here, which gives the empty text.
    QTest::newRow("popup has an author") << QByteArray("/Subtype /Popup /T (b) /CreationDate (x)") << ""
                                         << "b"
                                         << "<refused>"
                                         << "";
    // The hex string starts with the byte order mark FEFF. The two units after it, 65E5 and 672C,
    // are the two expected characters.
    QTest::newRow("utf-16") << QByteArray("/Subtype /Ink /Contents <FEFF65E5672C>") << QString::fromUtf8("日本") << ""
                            << ""
                            << "";
    // A name is read as text without its slash, so /Hello gives "Hello". The number in the next
    // row is not converted and reads as empty.
    QTest::newRow("name value") << QByteArray("/Subtype /Square /Contents /Hello") << "Hello"
                                << ""
                                << ""
                                << "";
    QTest::newRow("number value") << QByteArray("/Subtype /Square /Contents 5") << ""
                                  << ""
                                  << ""
                                  << "";
    QTest::newRow("rich text stream") << QByteArray("/Subtype /FreeText /RC %RC%") << ""
                                      << ""
                                      << ""
                                      << "<body>rich</body>";
}

void TestEngineAnnot::textEntries()
{
    QFETCH(QByteArray, entries);
    QFETCH(QString, contents);
    QFETCH(QString, author);
    QFETCH(QString, created);
    QFETCH(QString, richText);
    VyTestPdfWriter pdf;
    // The stream goes into the same writer that annotDocument() then uses for the page, because
    // the reference is valid only inside one file. It is compressed, so the getter must decode it
    // to return the text. Rows without the placeholder are unchanged by the replacement.
    entries.replace("%RC%", pdf.ref(pdf.addStream("<body>rich</body>", "", VyTestPdfWriter::Flate)));
    OpenPage page(annotDocument({entries}, &pdf));
    VYPDF_ANNOTDICT a = VyPDFPage_GetAnnotDict(page.doc, 0, 0);
    // The four getters take the same arguments, so one generic lambda can serve them. readText()
    // calls the getter twice, first without a buffer for the size and then with one, and reports a
    // size that differs between the calls.
    auto read = [&](auto fn) { return readText([&](void *b, unsigned long n) { return fn(a, b, n); }); };
    QCOMPARE(read(VyPDFAnnotDict_GetContents), contents);
    QCOMPARE(read(VyPDFAnnotDict_GetAuthor), author);
    QCOMPARE(read(VyPDFAnnotDict_GetCreationDate), created);
    QCOMPARE(read(VyPDFAnnotDict_GetRichText), richText);
    QCOMPARE(bool(VyPDFAnnotDict_HasRichText(a)), richText != "<refused>" && !richText.isEmpty());
    // An absent entry is the empty text: 2 bytes, a lone terminator.
    char buf[4] = {1, 1, 1, 1};
    // The buffer was filled with ones, so the zeros checked next must have been written by the
    // getter.
    QCOMPARE(VyPDFAnnotDict_GetText(a, "Absent", buf, sizeof buf), 2ul);
    QCOMPARE(buf[0], '\0');
    QCOMPARE(buf[1], '\0');
    // With room for one byte the getter still returns 2. The result is the size needed, not the
    // size written, so a caller has to compare it with its buffer before using the text.
    QCOMPARE(VyPDFAnnotDict_GetText(a, "Absent", buf, 1), 2ul);
}

void TestEngineAnnot::textStorage()
{
    // The link is here as a subtype that has neither an author nor an icon name, for the refusals
    // further down.
    AnnotDoc d({"/Subtype /Text /Rect [0 0 20 20]", "/Subtype /Link /Rect [0 0 1 1]"});
    VYPDF_ANNOTDICT a = d.annot(0);
    // An odd byte length drops the last byte.
    const QByteArray text = utf16("Caf\u00e9 \u20ac");
    // The text has six UTF-16 units, so 12 bytes, and 13 are passed. The extra byte is the
    // terminator that QByteArray keeps behind its data, so reading it stays inside the buffer.
    QVERIFY(VyPDFAnnotDict_SetContents(a, text.constData(), text.size() + 1));
    QCOMPARE(textOf(a, "Contents"), QString::fromUtf8("Café €"));
    const QByteArray cjk = utf16(QString::fromUtf8("日本"));
    QVERIFY(VyPDFAnnotDict_SetSubject(a, cjk.constData(), cjk.size()));
    QCOMPARE(textOf(a, "Subj"), QString::fromUtf8("日本"));
    QVERIFY(!VyPDFAnnotDict_SetAuthor(d.annot(1), cjk.constData(), cjk.size()));
    // The refusal must also leave the dictionary alone: a key T written before the subtype check
    // would be found here.
    QVERIFY(!VyPDFAnnotDict_HasKey(d.annot(1), "T"));
    // PDFDocEncoding where it can be, UTF-16BE with a byte order mark
    // otherwise.
    const QByteArray saved = saveBytes(d.doc(), 0);
    const QByteArray body = savedObject(saved, d.numbers[0]);
    // In PDFDocEncoding the accented letter is E9, octal 351, and the euro sign is A0, octal 240.
    // The writer may escape these bytes or store them raw, so both forms pass.
    QVERIFY2(body.contains("(Caf\\351 \\240)") || body.contains("Caf\xe9 \xa0"), body.constData());
    QVERIFY2(body.toLower().contains("<feff65e5672c>") || body.contains("\xfe\xff"), body.constData());
    // Icon names: Text annotations only, 8-bit, 1 for none.
    char name[16] = {};
    // The lengths include the terminator: 1 for no name, 4 for "Key". The link gives 0, which
    // separates a refusal from an empty name.
    QCOMPARE(VyPDFAnnotDict_GetIconName(a, name, sizeof name), 1ul);
    QVERIFY(VyPDFAnnotDict_SetIconName(a, "Key"));
    QCOMPARE(VyPDFAnnotDict_GetIconName(a, name, sizeof name), 4ul);
    QCOMPARE(QByteArray(name), QByteArray("Key"));
    QVERIFY(!VyPDFAnnotDict_SetIconName(d.annot(1), "Key"));
    QCOMPARE(VyPDFAnnotDict_GetIconName(d.annot(1), name, sizeof name), 0ul);
    QVERIFY(VyPDFAnnotDict_SetFlags(a, 58));
    QCOMPARE(VyPDFAnnotDict_GetValueType(a, "F"), FPDF_OBJECT_NUMBER);
}

// ---- Colours -------------------------------------------------------------------

void TestEngineAnnot::colors()
{
    // The number of components decides how a colour array is read: three are RGB, one is grey and
    // four are CMYK. The second annotation has an array of two, which is none of these, and the
    // last has no array.
    AnnotDoc d({"/Subtype /Square /Rect [0 0 10 10] /C [1 0 0] /CA 0.5",
                "/Subtype /Square /Rect [0 0 10 10] /C [0.5 0.25] /IC [0.5]",
                "/Subtype /Square /Rect [0 0 10 10] /C [0 1 1 0.5]", "/Subtype /Square /Rect [0 0 10 10]"});
    unsigned r = 7, g = 7, b = 7, alpha = 7;
    QVERIFY(VyPDFAnnotDict_GetColor(d.annot(0), 0, &r, &g, &b, &alpha));
    // The second argument picks the array, 0 for C and 1 for IC. Alpha comes from CA: 0.5 times
    // 255 is 127.5, cut to 127 and not rounded up.
    QCOMPARE(QList<unsigned>({r, g, b, alpha}), QList<unsigned>({255, 0, 0, 127}));
    QVERIFY(VyPDFAnnotDict_GetColor(d.annot(1), 0, &r, &g, &b, &alpha));
    // An array of two components still counts as a colour and reads as black, and a missing CA
    // gives full opacity, 255.
    QCOMPARE(QList<unsigned>({r, g, b, alpha}), QList<unsigned>({0, 0, 0, 255}));
    QVERIFY(VyPDFAnnotDict_GetColor(d.annot(1), 1, &r, &g, &b, &alpha));
    QCOMPARE(QList<unsigned>({r, g, b}), QList<unsigned>({127, 127, 127}));
    QVERIFY(VyPDFAnnotDict_GetColor(d.annot(2), 0, &r, &g, &b, &alpha));
    // Full magenta and yellow take away green and blue, and half black leaves half of the red: 0.5
    // times 255 is 127.5, cut to 127.
    QCOMPARE(QList<unsigned>({r, g, b}), QList<unsigned>({127, 0, 0}));
    // No colour array: false, with A written first and R, G, B untouched.
    r = g = b = alpha = 7;
    QVERIFY(!VyPDFAnnotDict_GetColor(d.annot(3), 1, &r, &g, &b, &alpha));
    QCOMPARE(QList<unsigned>({r, g, b, alpha}), QList<unsigned>({7, 7, 7, 255}));
    QVERIFY(!VyPDFAnnotDict_GetColor(d.annot(3), 0, &r, &g, nullptr, &alpha));

    VYPDF_ANNOTDICT a = d.annot(3);
    // Components run from 0 to 255, so 256 is refused and not wrapped to 0.
    QVERIFY(!VyPDFAnnotDict_SetColor(a, 0, 256, 0, 0, 255));
    // An alpha of 51 is 0.2 of 255. It is stored for the whole annotation and not for the interior
    // colour alone, which is why GetOpacity() finds it further down.
    QVERIFY(VyPDFAnnotDict_SetColor(a, 1, 0, 0, 255, 51));
    QVERIFY(VyPDFAnnotDict_GetColor(a, 1, &r, &g, &b, &alpha));
    QCOMPARE(QList<unsigned>({r, g, b, alpha}), QList<unsigned>({0, 0, 255, 51}));
    // Once there is a normal appearance SetColor refuses and writes nothing.
    QVERIFY(VyPDFAnnotDict_SetAP(d.doc(), a, 0, Wide("0 0 m")));
    QVERIFY(!VyPDFAnnotDict_SetColor(a, 0, 255, 0, 0, 255));
    QVERIFY(!VyPDFAnnotDict_HasKey(a, "C"));
    // The refused call asked for alpha 255. Reading 51 here shows that it did not change the
    // opacity before giving up.
    QVERIFY(VyPDFAnnotDict_GetOpacity(a, &alpha));
    QCOMPARE(alpha, 51u);
    // This variant writes in spite of the appearance, and its alpha replaces the 51 set together
    // with the interior colour.
    QVERIFY(VyPDFAnnotDict_SetColorAlways(a, 0, 255, 0, 0, 255));
    QVERIFY(VyPDFAnnotDict_GetColor(a, 0, &r, &g, &b, &alpha));
    QCOMPARE(QList<unsigned>({r, g, b, alpha}), QList<unsigned>({255, 0, 0, 255}));
    QVERIFY(VyPDFAnnotDict_RemoveInteriorColor(a));
    QVERIFY(!VyPDFAnnotDict_HasKey(a, "IC"));
    QVERIFY(!VyPDFAnnotDict_SetOpacity(a, 256));
    // Zero is a valid opacity and has to be stored, since a missing entry would read as 255.
    QVERIFY(VyPDFAnnotDict_SetOpacity(a, 0));
    QVERIFY(VyPDFAnnotDict_GetOpacity(a, &alpha));
    QCOMPARE(alpha, 0u);
}

// ---- Border -----------------------------------------------------------------------

void TestEngineAnnot::border_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<float>("width");
    QTest::addColumn<int>("style");
    QTest::addColumn<QList<float>>("dashes");
    // This is the result of the dash getter and not a test for dashes. It can be true with an
    // empty list, as in the rows where a dashed style has no array or the fourth Border entry is
    // not an array.
    QTest::addColumn<bool>("dashesRead");
    QTest::newRow("none") << QByteArray() << 0.0f << 0 << QList<float>() << false;
    QTest::newRow("border width") << QByteArray("/Border [0 0 1]") << 1.0f << 0 << QList<float>() << false;
    // The third number is the width. A dash array in fourth place is enough to make the style
    // dashed, with no style name given.
    QTest::newRow("border dashed") << QByteArray("/Border [0 0 1 [3 2]]") << 1.0f << 1 << QList<float> {3, 2} << true;
    QTest::newRow("border fourth not array") << QByteArray("/Border [0 0 1 5]") << 1.0f << 0 << QList<float>() << true;
    // Once BS exists it decides alone: its missing width reads as 0 and does not fall back to the
    // 4 in Border.
    QTest::newRow("bs without width") << QByteArray("/BS << /S /S >> /Border [0 0 4]") << 0.0f << 0 << QList<float>()
                                      << false;
    QTest::newRow("bs dashed without array")
            << QByteArray("/BS << /W 2 /S /D >>") << 2.0f << 1 << QList<float>() << true;
    QTest::newRow("bs dashed") << QByteArray("/BS << /W 3 /S /D /D [1 2 3] >>") << 3.0f << 1 << QList<float> {1, 2, 3}
                               << true;
    // Dashes count only with the dashed style, so the D array is ignored here. A bevelled border
    // is reported with the same code 0 as a solid one.
    QTest::newRow("bs beveled") << QByteArray("/BS << /W 3 /S /B /D [1 2] >>") << 3.0f << 0 << QList<float>() << false;
}

void TestEngineAnnot::border()
{
    QFETCH(QByteArray, entries);
    QFETCH(float, width);
    QFETCH(int, style);
    QFETCH(QList<float>, dashes);
    QFETCH(bool, dashesRead);
    AnnotDoc d({"/Subtype /Square /Rect [0 0 10 10] " + entries});
    VYPDF_ANNOTDICT a = d.annot(0);
    QCOMPARE(VyPDFAnnotDict_GetBorderWidth(a), width);
    QCOMPARE(VyPDFAnnotDict_GetBorderStyle(a), style);
    QCOMPARE(VyPDFAnnotDict_CountBorderDashes(a), int(dashes.size()));
    // Eight places are more than any row needs, and -1 is no value a row expects. After the loop
    // the place behind the last dash must still hold -1: with three dashes that is out[3], which
    // shows that the getter wrote no further.
    float out[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    QCOMPARE(bool(VyPDFAnnotDict_GetBorderDashes(a, out)), dashesRead);
    for (int i = 0; i < dashes.size(); ++i)
        QCOMPARE(out[i], dashes[i]);
    QCOMPARE(out[dashes.size()], -1.0f);

    // Writing: BS made when missing; a solid style keeps an older D.
    QVERIFY(!VyPDFAnnotDict_SetBorderWidth(a, -1));
    QVERIFY(VyPDFAnnotDict_SetBorderWidth(a, 2.5f));
    QCOMPARE(VyPDFAnnotDict_GetBorderWidth(a), 2.5f);
    const float newDashes[] = {4, 1};
    // A dashed style needs at least one dash, so a count of 0 is refused even with a valid
    // pointer. The solid style below accepts a count of 0 and a null pointer.
    QVERIFY(!VyPDFAnnotDict_SetBorderStyle(a, 1, 0, newDashes));
    QVERIFY(VyPDFAnnotDict_SetBorderStyle(a, 1, 2, newDashes));
    QCOMPARE(VyPDFAnnotDict_GetBorderStyle(a), 1);
    QCOMPARE(VyPDFAnnotDict_CountBorderDashes(a), 2);
    QVERIFY(VyPDFAnnotDict_SetBorderStyle(a, 0, 0, nullptr));
    QCOMPARE(VyPDFAnnotDict_GetBorderStyle(a), 0);
    QCOMPARE(VyPDFAnnotDict_CountBorderDashes(a), 0);
    // The getters hide the kept array because they go by the style, so the file itself has to be
    // searched for it.
    QVERIFY(saveBytes(d.doc(), 0).contains("/D[4 1]"));
}

void TestEngineAnnot::borderArray()
{
    AnnotDoc d({"/Subtype /Link /Rect [0 0 10 10]", "/Subtype /Square /Rect [0 0 10 10] /BS << /W 2 >>"});
    VYPDF_ANNOTDICT link = d.annot(0);
    VYPDF_ANNOTDICT square = d.annot(1);
    // NaN is tried beside -1 because it compares false with everything: a check written as "less
    // than zero" would let it through.
    for (float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        QVERIFY(!VyPDFAnnotDict_SetBorder(link, bad, 0, 0));
        QVERIFY(!VyPDFAnnotDict_SetBorder(link, 0, 0, bad));
    }
    // This has to run before the first accepted call. It shows that none of the refused ones had
    // already created the array.
    QVERIFY(!saveBytes(d.doc(), 0).contains("/Border"));
    QVERIFY(!VyPDFAnnotDict_SetBorder(nullptr, 0, 0, 0));
    QVERIFY(VyPDFAnnotDict_SetBorder(link, 0, 0, 0));
    QCOMPARE(VyPDFAnnotDict_GetBorderWidth(link), 0.0f);
    QVERIFY(saveBytes(d.doc(), 0).contains("/Border[0 0 0]"));
    // A border style still decides over the array.
    QVERIFY(VyPDFAnnotDict_SetBorder(square, 1, 1, 5));
    QCOMPARE(VyPDFAnnotDict_GetBorderWidth(square), 2.0f);
}

// ---- Rect and QuadPoints ------------------------------------------------------------

void TestEngineAnnot::rectAndQuadPoints()
{
    AnnotDoc d({"/Subtype /Square /Rect [10 10 50 50]", "/Subtype /Highlight /Rect [0 0 100 100]",
                "/Subtype /Square /Rect [1 2 3]"});
    VYPDF_ANNOTDICT sq = d.annot(0);
    VYPDF_ANNOTDICT hl = d.annot(1);
    // A Rect with three numbers does not make the getter fail. It answers with an empty rectangle,
    // so callers cannot tell this case from a Rect of zeros.
    QCOMPARE(rectOf(d.annot(2)), QStringLiteral("0 0 0 0"));
    // From here on the square has an appearance made for its first Rect, 10 10 50 50. The BBox
    // checks below depend on this, so the call must stay ahead of the first SetRect().
    QVERIFY(VyPDFAnnotDict_HasGeneratedAP(d.doc(), sq));
    // A smaller Rect leaves the appearance BBox; a larger one moves it.
    FS_RECTF smaller {20, 40, 40, 20};
    QVERIFY(VyPDFAnnotDict_SetRect(sq, &smaller));
    // FS_RECTF is initialised as left, top, right, bottom, but rectText() prints left, bottom,
    // right, top. So {20, 40, 40, 20} reads as 20 20 40 40.
    QCOMPARE(rectOf(sq), QStringLiteral("20 20 40 40"));
    // The document is saved twice, once to find the number of the appearance stream and once to
    // read that object. This relies on both saves using the same object numbers.
    QVERIFY(savedObject(saveBytes(d.doc(), 0), normalStreamNumber(saveBytes(d.doc(), 0), d.numbers[0]))
                    .contains("/BBox[10 10 50 50]"));
    FS_RECTF larger {0, 60, 60, 0};
    QVERIFY(VyPDFAnnotDict_SetRect(sq, &larger));
    QVERIFY(savedObject(saveBytes(d.doc(), 0), normalStreamNumber(saveBytes(d.doc(), 0), d.numbers[0]))
                    .contains("/BBox[0 0 60 60]"));
    // Stored normalised, whichever corners are given.
    FS_RECTF reversed {30, 0, 0, 30};
    QVERIFY(VyPDFAnnotDict_SetRect(sq, &reversed));
    QCOMPARE(rectOf(sq), QStringLiteral("0 0 30 30"));
    QVERIFY(VyPDFAnnotDict_ClearRect(sq));
    QCOMPARE(rectOf(sq), QStringLiteral("0 0 0 0"));

    const FS_QUADPOINTSF quads[] = {{0, 10, 20, 10, 0, 0, 20, 0}, {0, 30, 40, 30, 0, 20, 40, 20}};
    // Quad points are refused on a square without creating the key, and an empty list is refused
    // even on a highlight.
    QVERIFY(!VyPDFAnnotDict_SetQuadPoints(sq, 1, quads));
    QVERIFY(!VyPDFAnnotDict_HasKey(sq, "QuadPoints"));
    QVERIFY(!VyPDFAnnotDict_SetQuadPoints(hl, 0, quads));
    QVERIFY(VyPDFAnnotDict_SetQuadPoints(hl, 2, quads));
    QCOMPARE(VyPDFAnnotDict_CountQuadPoints(hl), 2);
    FS_QUADPOINTSF q {};
    QVERIFY(VyPDFAnnotDict_GetQuadPoints(hl, 1, &q));
    // The values of a quad are four x and y pairs, so the second one starts with (0, 30) and (40,
    // 30). That gives 40 for x2 and 30 for y1.
    QCOMPARE(q.x2, 40.0f);
    QCOMPARE(q.y1, 30.0f);
    QVERIFY(!VyPDFAnnotDict_GetQuadPoints(hl, 2, &q));
    QVERIFY(!VyPDFAnnotDict_GetQuadPoints(hl, -1, &q));
    QCOMPARE(VyPDFAnnotDict_CountQuadPoints(sq), 0);
}

// ---- Ink ---------------------------------------------------------------------------------

void TestEngineAnnot::ink()
{
    AnnotDoc d({"/Subtype /Ink /Rect [0 0 1 1] /BS << /W 2 >>", "/Subtype /Square /Rect [0 0 1 1]",
                "/Subtype /Ink /InkList [[1 2 3 4 5] 7] /Rect [0 0 1 1]"});
    VYPDF_ANNOTDICT a = d.annot(0);
    const FS_POINTF stroke[] = {{10, 20}, {30, 5}};
    QCOMPARE(VyPDFAnnotDict_CountInkStrokes(a), 0);
    // A successful call returns the index of the new stroke, so 0 is a success and failure has to
    // be -1. Empty strokes, null points and other subtypes are refused.
    QCOMPARE(VyPDFAnnotDict_AddInkStroke(a, stroke, 0), -1);
    QCOMPARE(VyPDFAnnotDict_AddInkStroke(a, nullptr, 2), -1);
    QCOMPARE(VyPDFAnnotDict_AddInkStroke(d.annot(1), stroke, 2), -1);
    QCOMPARE(VyPDFAnnotDict_AddInkStroke(a, stroke, 2), 0);
    QVERIFY(VyPDFAnnotDict_UpdateInkRect(a));
    // The points span 10 to 30 and 5 to 20. Here the box is widened by half the width of 2, so by
    // 1 on each side: 9 4 31 21.
    QCOMPARE(rectOf(a), QStringLiteral("9 4 31 21"));

    // The generator sets Rect from the points widened by the width: a
    // second regeneration keeps the first one's Rect.
    QVERIFY(VyPDFAnnotDict_UpdateGeneratedAP(d.doc(), a));
    const QString first = rectOf(a);
    // The generator widens by the full width: 10 - 2 = 8, 5 - 2 = 3, 30 + 2 = 32 and 20 + 2 = 22.
    // If it started from the old Rect instead of the points, the box would grow with each run.
    QCOMPARE(first, QStringLiteral("8 3 32 22"));
    QVERIFY(VyPDFAnnotDict_UpdateGeneratedAP(d.doc(), a));
    QCOMPARE(rectOf(a), first);

    QCOMPARE(VyPDFAnnotDict_AddInkStroke(a, stroke, 1), 1);
    QVERIFY(!VyPDFAnnotDict_AppendInkStrokePoints(a, 2, stroke, 1));
    QVERIFY(!VyPDFAnnotDict_AppendInkStrokePoints(a, -1, stroke, 1));
    QVERIFY(VyPDFAnnotDict_AppendInkStrokePoints(a, 1, stroke, 2));
    QCOMPARE(VyPDFAnnotDict_GetInkStrokePointCount(a, 1), size_t(3));
    FS_POINTF moved[] = {{1, 1}, {2, 2}, {3, 3}};
    // This call takes no count. It overwrites as many points as the stroke already has, so the
    // array passed must hold at least that many, here 1 + 2 = 3.
    QVERIFY(VyPDFAnnotDict_SetInkStrokeArray(a, 1, moved));
    FS_POINTF out[3] = {};
    // The getter takes no buffer size either. The caller must ask for the point count first and
    // provide that much room.
    QVERIFY(VyPDFAnnotDict_GetInkStroke(a, 1, out));
    QCOMPARE(out[2].x, 3.0f);
    QCOMPARE(VyPDFAnnotDict_GetInkStrokePointCount(a, 1), size_t(3));
    QVERIFY(VyPDFAnnotDict_ClearInkList(a));
    QCOMPARE(VyPDFAnnotDict_CountInkStrokes(a), 0);
    // Clearing empties the list but keeps the key, unlike RemoveInteriorColor(), which drops its
    // entry.
    QVERIFY(VyPDFAnnotDict_HasKey(a, "InkList"));

    // Five numbers are two whole points; a stroke that is no array has none.
    VYPDF_ANNOTDICT odd = d.annot(2);
    // The numbers 1 2 3 4 5 give the points (1, 2) and (3, 4), and the 5 is left out. The second
    // point therefore has y = 4.
    QCOMPARE(VyPDFAnnotDict_GetInkStrokePointCount(odd, 0), size_t(2));
    QVERIFY(VyPDFAnnotDict_GetInkStroke(odd, 0, out));
    QCOMPARE(out[1].y, 4.0f);
    QCOMPARE(VyPDFAnnotDict_GetInkStrokePointCount(odd, 1), size_t(0));
    QVERIFY(!VyPDFAnnotDict_GetInkStroke(odd, 1, out));
    QVERIFY(!VyPDFAnnotDict_ClearInkList(d.annot(1)));
}

// ---- Lines and vertices -------------------------------------------------------------------

void TestEngineAnnot::lines()
{
    AnnotDoc d({"/Subtype /Line /Rect [0 0 1 1] /L [1 2 3 4 5 6]", "/Subtype /Line /Rect [0 0 1 1] /LE [/Foo]",
                "/Subtype /Line /Rect [0 0 1 1] /LE [/Slash]",
                "/Subtype /Line /Rect [5 6 7 8] /L [0 0 10 0] /BS << /W 0 >>", "/Subtype /Polygon /Rect [0 0 1 1]"});
    VYPDF_ANNOTDICT a = d.annot(0);
    const FS_POINTF start {10, 20}, end {30, 40};
    QVERIFY(VyPDFAnnotDict_SetLine(a, &start, &end));
    // The old array had six numbers. The whole entry is replaced, so no 5 6 remains behind the new
    // coordinates.
    QVERIFY(saveBytes(d.doc(), 0).contains("/L[10 20 30 40]"));
    FS_POINTF s {}, e {};
    QVERIFY(VyPDFAnnotDict_GetLine(a, &s, &e));
    QCOMPARE(e.y, 40.0f);
    QVERIFY(!VyPDFAnnotDict_GetLine(d.annot(1), &s, &e));
    QVERIFY(!VyPDFAnnotDict_SetLine(d.annot(4), &start, &end));

    QVERIFY(VyPDFAnnotDict_SetLineEndings(a, 4, 7));
    QVERIFY(saveBytes(d.doc(), 0).contains("/LE[/OpenArrow/RClosedArrow]"));
    // Codes outside the table are refused and write nothing.
    QVERIFY(!VyPDFAnnotDict_SetLineEndings(a, 10, 0));
    QVERIFY(!VyPDFAnnotDict_SetLineEndings(a, 0, -1));
    int s1 = -5, s2 = -5;
    QVERIFY(VyPDFAnnotDict_GetLineEndings(a, &s1, &s2));
    QCOMPARE(QList<int>({s1, s2}), QList<int>({4, 7}));
    QVERIFY(VyPDFAnnotDict_GetLineEndings(d.annot(1), &s1, &s2));
    // An unknown name and a missing second entry both read as 0, and the call still succeeds. In
    // the next case /Slash gives 9 and its missing partner gives 0.
    QCOMPARE(QList<int>({s1, s2}), QList<int>({0, 0}));
    QVERIFY(VyPDFAnnotDict_GetLineEndings(d.annot(2), &s1, &s2));
    QCOMPARE(QList<int>({s1, s2}), QList<int>({9, 0}));
    QVERIFY(!VyPDFAnnotDict_GetLineEndings(d.annot(2), nullptr, &s2));
    // The two setters do not overlap: a line is refused by the one for polygons and polylines, and
    // a polygon is accepted.
    QVERIFY(!VyPDFAnnotDict_SetPolyLineEndings(a, 1, 1));
    QVERIFY(VyPDFAnnotDict_SetPolyLineEndings(d.annot(4), 1, 2));

    // A zero width draws nothing: false, Rect unchanged.
    QVERIFY(!VyPDFAnnotDict_UpdateLineAppearance(d.doc(), d.annot(3)));
    QCOMPARE(rectOf(d.annot(3)), QStringLiteral("5 6 7 8"));
    // Otherwise Rect holds what is drawn, widened for the stroke.
    QVERIFY(VyPDFAnnotDict_SetBorderWidth(a, 2));
    QVERIFY(VyPDFAnnotDict_UpdateLineAppearance(d.doc(), a));
    FS_RECTF r {};
    QVERIFY(VyPDFAnnotDict_GetRect(a, &r));
    // Written as [min x - b, min y - b, max x + b, max y + b], b = 1.06 w.
    QCOMPARE(rectText(r), QStringLiteral("7.87868 17.8787 38.4853 48.4853"));
    QVERIFY(!VyPDFAnnotDict_UpdateLineAppearance(nullptr, a));
    QVERIFY(!VyPDFAnnotDict_UpdatePolyAppearance(d.doc(), a));
}

void TestEngineAnnot::vertices()
{
    AnnotDoc d({"/Subtype /PolyLine /Rect [0 0 1 1] /Vertices [1 2 3 4 5]",
                "/Subtype /Polygon /Rect [0 0 1 1] /Vertices [1 2 3 4 5 6]", "/Subtype /Polygon /Rect [0 0 1 1]"});
    const FS_POINTF p {9, 9};
    // Five numbers make two vertices, so index 2 is refused although a fifth number exists. The
    // polygon below has six numbers, and there index 2 is its last vertex.
    QVERIFY(!VyPDFAnnotDict_SetVertex(d.annot(0), 2, &p));
    QVERIFY(VyPDFAnnotDict_SetVertex(d.annot(1), 2, &p));
    QVERIFY(!VyPDFAnnotDict_SetVertex(d.annot(1), -1, &p));
    QCOMPARE(VyPDFAnnotDict_CountVertices(d.annot(0)), size_t(2));
    FS_POINTF out[3] = {};
    QVERIFY(VyPDFAnnotDict_GetVertices(d.annot(1), out));
    QCOMPARE(out[2].x, 9.0f);
    QVERIFY(!VyPDFAnnotDict_GetVertices(d.annot(1), nullptr));
    QVERIFY(!VyPDFAnnotDict_GetVertices(d.annot(2), out));
    // Like the call for ink strokes, this one overwrites existing vertices and takes no count.
    // Without a Vertices entry there is nothing to overwrite, so it fails, and AddVertex() has to
    // create the array first.
    QVERIFY(!VyPDFAnnotDict_SetVerticesArray(d.annot(2), out));
    QVERIFY(VyPDFAnnotDict_AddVertex(d.annot(2), &p));
    QVERIFY(VyPDFAnnotDict_AddVertex(d.annot(2), &p));
    // The same point was added twice and both copies count; equal neighbours are not merged.
    QCOMPARE(VyPDFAnnotDict_CountVertices(d.annot(2)), size_t(2));
    const FS_POINTF moved[] = {{1, 1}, {2, 2}};
    QVERIFY(VyPDFAnnotDict_SetVerticesArray(d.annot(2), moved));
    QVERIFY(VyPDFAnnotDict_GetVertices(d.annot(2), out));
    QCOMPARE(out[1].y, 2.0f);
    QCOMPARE(VyPDFAnnotDict_CountVertices(d.annot(2)), size_t(2));
}

// ---- Replies, groups, pop-ups, review states -------------------------------------------------

void TestEngineAnnot::links_data()
{
    // The first annotation is tested; %1 refers to the second.
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("reply");
    QTest::addColumn<bool>("group");
    QTest::addColumn<bool>("reviewState");
    // Here -1 stands for no known model, 0 for Marked and 1 for Review. In the state column -1
    // likewise means that no known state was found.
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("state");
    const QByteArray text = "/Subtype /Text /Rect [0 0 1 1] ";
    const QByteArray target = "/Subtype /Square /Rect [0 0 1 1]";
    QTest::newRow("reply") << text + "/IRT %1 /RT /R" << target << true << false << false << -1 << -1;
    QTest::newRow("reply RT as string") << text + "/IRT %1 /RT (R)" << target << true << false << false << -1 << -1;
    // A missing RT is not taken as a reply: the type has to be written out before an annotation
    // counts as a reply or a group member.
    QTest::newRow("no RT") << text + "/IRT %1" << target << false << false << false << -1 << -1;
    QTest::newRow("group") << text + "/IRT %1 /RT /Group" << target << false << true << false << -1 << -1;
    // The target must be an indirect object. A dictionary written in place is not accepted, even
    // with the right Type.
    QTest::newRow("IRT direct") << text + "/IRT << /Type /Annot /Subtype /Square >> /RT /R" << target << false << false
                                << false << -1 << -1;
    QTest::newRow("IRT not an annotation")
            << text + "/IRT %1 /RT /R" << QByteArray("/Subtype /Square") << false << false << false << -1 << -1;
    QTest::newRow("accepted") << text + "/IRT %1 /State (Accepted) /StateModel (Review)" << target << false << false
                              << true << 1 << 3;
    QTest::newRow("review unmarked") << text + "/IRT %1 /State (Unmarked) /StateModel (Review)" << target << false
                                     << false << true << 1 << 9;
    // The state is looked up within its model. Accepted does not belong to Marked, so the state is
    // -1 while the annotation still counts as a review state.
    QTest::newRow("marked accepted") << text + "/IRT %1 /State (Accepted) /StateModel (Marked)" << target << false
                                     << false << true << 0 << -1;
    QTest::newRow("marked") << text + "/IRT %1 /State (Marked) /StateModel (Marked)" << target << false << false << true
                            << 0 << 1;
    // State and StateModel must be strings, and names are not accepted. This differs from RT,
    // which is read in either form.
    QTest::newRow("state as names") << text + "/IRT %1 /State /Accepted /StateModel /Review" << target << false << false
                                    << false << -1 << -1;
    QTest::newRow("other model") << text + "/IRT %1 /State (x) /StateModel (Other)" << target << false << false << true
                                 << -1 << -1;
    QTest::newRow("square state") << QByteArray("/Subtype /Square /IRT %1 /State (Accepted) /StateModel (Review)")
                                  << target << false << false << false << -1 << -1;
}

void TestEngineAnnot::links()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, reply);
    QFETCH(bool, group);
    QFETCH(bool, reviewState);
    QFETCH(int, model);
    QFETCH(int, state);
    VyTestPdfWriter pdf;
    const int page = pdf.addPage("/MediaBox [0 0 200 200]");
    // The number is reserved so that the first annotation can refer to an object whose body is set
    // later. The target is never added to the page, which leaves the tested annotation at index 0.
    const int targetNum = pdf.reserve();
    pdf.addAnnotation(page, first.replace("%1", pdf.ref(targetNum)));
    // "IRT not an annotation" writes a dictionary without Type Annot.
    if (second.startsWith("/Subtype /Square /Rect"))
        pdf.set(targetNum, "<< /Type /Annot " + second + " >>");
    else
        pdf.set(targetNum, "<< " + second + " >>");
    OpenPage p(pdf.build());
    VYPDF_ANNOTDICT a = VyPDFPage_GetAnnotDict(p.doc, 0, 0);
    QCOMPARE(bool(VyPDFAnnotDict_IsReply(a)), reply);
    QCOMPARE(bool(VyPDFAnnotDict_IsGroupMember(a)), group);
    QCOMPARE(bool(VyPDFAnnotDict_IsReviewState(a)), reviewState);
    QCOMPARE(VyPDFAnnotDict_GetStateModel(a), model);
    QCOMPARE(VyPDFAnnotDict_GetState(a), state);
    // The lookups must agree with the predicates. For instance, a group member has an IRT entry
    // too, but GetInReplyTo() gives null for it and GetGroupHead() finds the target.
    QCOMPARE(VyPDFAnnotDict_GetInReplyTo(a) != nullptr, reply);
    QCOMPARE(VyPDFAnnotDict_GetGroupHead(a) != nullptr, group);
    QCOMPARE(VyPDFAnnotDict_GetStateTarget(a) != nullptr, reviewState);
    if (VYPDF_ANNOTDICT target = VyPDFAnnotDict_GetInReplyTo(a))
        QCOMPARE(VyPDFAnnotDict_GetSubtype(target), FPDF_ANNOT_SQUARE);
}

void TestEngineAnnot::writingLinks()
{
    AnnotDoc d({"/Subtype /Square /Rect [0 0 10 10]", "/Subtype /Text /Rect [0 0 1 1]", "/Subtype /Popup",
                "/Subtype /Link /Rect [0 0 1 1]"});
    VYPDF_ANNOTDICT square = d.annot(0), note = d.annot(1), popup = d.annot(2), link = d.annot(3);
    QVERIFY(!VyPDFAnnotDict_SetInReplyTo(d.doc(), popup, square));
    QVERIFY(!VyPDFAnnotDict_SetInReplyTo(d.doc(), link, square));
    QVERIFY(VyPDFAnnotDict_SetInReplyTo(d.doc(), note, square));
    QVERIFY(VyPDFAnnotDict_IsReply(note));
    // The link must be stored as a reference: links() shows that a dictionary written in place
    // would not be recognised when read back.
    QCOMPARE(VyPDFAnnotDict_GetValueType(note, "IRT"), FPDF_OBJECT_REFERENCE);
    // A state target drops RT; with State and StateModel it is a review
    // state.
    QVERIFY(!VyPDFAnnotDict_SetState(note, 9));
    QVERIFY(!VyPDFAnnotDict_HasKey(note, "State"));
    QVERIFY(VyPDFAnnotDict_SetStateTarget(d.doc(), note, square));
    // Without RT the note stops being a reply to the square, although its IRT entry stays in use
    // for the state.
    QVERIFY(!VyPDFAnnotDict_HasKey(note, "RT"));
    QVERIFY(VyPDFAnnotDict_SetState(note, 4));
    QVERIFY(VyPDFAnnotDict_IsReviewState(note));
    QCOMPARE(VyPDFAnnotDict_GetState(note), 4);
    QCOMPARE(readText([&](void *b, unsigned long n) { return VyPDFAnnotDict_GetStateText(note, b, n); }),
             QStringLiteral("Rejected"));
    QVERIFY(!VyPDFAnnotDict_SetState(square, 1));

    QVERIFY(!VyPDFAnnotDict_SetPopup(d.doc(), note, square));
    QVERIFY(VyPDFAnnotDict_SetPopup(d.doc(), square, popup));
    QVERIFY(VyPDFAnnotDict_HasPopup(square));
    // The two directions are separate entries. Setting the pop-up of the square does not make the
    // square the parent of the pop-up, so a caller has to set both.
    QVERIFY(!VyPDFAnnotDict_HasParent(popup));
    QVERIFY(!VyPDFAnnotDict_SetParent(d.doc(), popup, link));
    QVERIFY(VyPDFAnnotDict_SetParent(d.doc(), popup, square));
    QCOMPARE(reinterpret_cast<void *>(VyPDFAnnotDict_GetParent(popup)), reinterpret_cast<void *>(square));
    QCOMPARE(reinterpret_cast<void *>(VyPDFAnnotDict_GetPopup(square)), reinterpret_cast<void *>(popup));
    QCOMPARE(VyPDFAnnotDict_GetOpen(popup), 0);
    QVERIFY(VyPDFAnnotDict_SetOpen(popup, 1));
    QCOMPARE(VyPDFAnnotDict_GetOpen(popup), 1);
    QVERIFY(!VyPDFAnnotDict_SetOpen(square, 1));
    // The general lookup by key must find the same object as GetParent().
    QCOMPARE(reinterpret_cast<void *>(VyPDFAnnotDict_GetLinkedAnnot(popup, "Parent")),
             reinterpret_cast<void *>(square));
    QVERIFY(!VyPDFAnnotDict_HasLinkedAnnot(popup, "Popup"));
    // Another document's annotation cannot be linked.
    AnnotDoc other({"/Subtype /Square /Rect [0 0 1 1]"});
    // An object number has meaning only within its own document. Written here, the reference would
    // point at whatever object has that number in this file.
    QVERIFY(!VyPDFAnnotDict_SetInReplyTo(d.doc(), note, other.annot(0)));
}

// ---- Malformed entries -------------------------------------------------------------------------

void TestEngineAnnot::malformed_data()
{
    QTest::addColumn<QList<QByteArray>>("annots");
    // The rows carry no expected values. malformed() checks that the calls return and that the
    // appearance stays small, so a new kind of damage needs just a new row.
    QTest::newRow("short rect") << QList<QByteArray> {"/Subtype /Square /Rect [1 2 3] /C [1]"};
    QTest::newRow("rect of names") << QList<QByteArray> {"/Subtype /Text /Rect [/a /b /c /d]"};
    QTest::newRow("odd quad points") << QList<QByteArray> {"/Subtype /Highlight /QuadPoints [1 2 3 4 5 6 7 8 9]"};
    QTest::newRow("quad points of strings") << QList<QByteArray> {"/Subtype /StrikeOut /QuadPoints [(a) (b)]"};
    // The quad is 1e30 units wide. A wavy line drawn in steps of ordinary size would never reach
    // the end, so the size limit in malformed() matters most for this row.
    QTest::newRow("huge squiggly") << QList<QByteArray> {"/Subtype /Squiggly /QuadPoints [0 1 1e30 1 0 0 1e30 0]"};
    QTest::newRow("non-numeric ink list")
            << QList<QByteArray> {"/Subtype /Ink /InkList [[/a (b) 1] 5 [2]] /Rect [0 0 1 1]"};
    QTest::newRow("ink list not an array") << QList<QByteArray> {"/Subtype /Ink /InkList 7"};
    QTest::newRow("vertices of strings") << QList<QByteArray> {"/Subtype /Polygon /Vertices [(a) 1 2 /b] /IC [1]"};
    QTest::newRow("endings of numbers") << QList<QByteArray> {"/Subtype /PolyLine /Vertices [0 0 1 1] /LE [1 2 3]"};
    QTest::newRow("line of strings") << QList<QByteArray> {"/Subtype /Line /L [(a) (b) (c) (d)] /LE /x /LL (y)"};
    QTest::newRow("negative width") << QList<QByteArray> {"/Subtype /Circle /Rect [0 0 9 9] /BS << /W -3 >>"};
    QTest::newRow("AP N not a stream") << QList<QByteArray> {"/Subtype /Square /Rect [0 0 9 9] /AP << /N 5 >>"};
    QTest::newRow("AP of states without AS")
            << QList<QByteArray> {"/Subtype /Widget /Rect [0 0 9 9] /AP << /N << /On 5 >> >>"};
    QTest::newRow("colour of names") << QList<QByteArray> {"/Subtype /Square /Rect [0 0 9 9] /C [/a /b /c]"};
    // The two annotations answer each other, so code that followed IRT until it ended would not
    // stop. The next rows do the same through Parent and Popup, and with one annotation that
    // refers to itself.
    QTest::newRow("IRT loop") << QList<QByteArray> {"/Subtype /Text /Rect [0 0 1 1] /IRT %A1% /RT /R /State (x)",
                                                    "/Subtype /Text /Rect [0 0 1 1] /IRT %A0% /RT /R"};
    QTest::newRow("popup loop") << QList<QByteArray> {"/Subtype /Popup /Parent %A1% /Popup %A0%",
                                                      "/Subtype /Square /Popup %A1% /Parent %A0%"};
    QTest::newRow("self reference") << QList<QByteArray> {"/Subtype /Text /IRT %A0% /RT /R /Popup %A0% /Parent %A0%"};
}

void TestEngineAnnot::malformed()
{
    QFETCH(QList<QByteArray>, annots);
    VyTestPdfWriter pdf;
    // The annotations are added in one call because the rows with loops refer forwards as well as
    // backwards.
    pdf.addAnnotations(pdf.addPage("/MediaBox [0 0 200 200]"), annots);
    OpenPage p(pdf.build());
    QVERIFY(p.page);
    for (int i = 0; i < annots.size(); ++i) {
        VYPDF_ANNOTDICT a = VyPDFPage_GetAnnotDict(p.doc, 0, i);
        QVERIFY(a);
        // Every reader answers; none follows a chain.
        rectOf(a);
        // The results are dropped on purpose, since no particular answer is right for damaged
        // input. A crash or an endless loop is what would fail the test here.
        textOf(a, "Contents");
        VyPDFAnnotDict_IsReply(a);
        VyPDFAnnotDict_GetInReplyTo(a);
        VyPDFAnnotDict_GetPopup(a);
        VyPDFAnnotDict_GetParent(a);
        VyPDFAnnotDict_GetState(a);
        VyPDFAnnotDict_CountQuadPoints(a);
        VyPDFAnnotDict_CountInkStrokes(a);
        // Stroke 0 is asked for even when the annotation has no strokes or is not an ink
        // annotation.
        VyPDFAnnotDict_GetInkStrokePointCount(a, 0);
        VyPDFAnnotDict_CountVertices(a);
        int s = 0, e = 0;
        VyPDFAnnotDict_GetLineEndings(a, &s, &e);
        VyPDFAnnotDict_GetPolyLineEndings(a, &s, &e);
        unsigned r, g, b, alpha;
        VyPDFAnnotDict_GetColor(a, 0, &r, &g, &b, &alpha);
        apOf(a);
        VyPDFAnnotDict_HasGeneratedAP(p.doc, a);
        // The generators run on every row whatever its subtype, after the readers have seen the
        // entries untouched. The appearance is read again afterwards, because its content may be
        // new.
        VyPDFAnnotDict_UpdateGeneratedAP(p.doc, a);
        VyPDFAnnotDict_UpdateLineAppearance(p.doc, a);
        VyPDFAnnotDict_UpdatePolyAppearance(p.doc, a);
        VyPDFAnnotDict_UpdateInkRect(a);
        // The limit of 4 MiB catches generated content that grows with the size of the
        // coordinates.
        QVERIFY(apOf(a).size() < 4 * 1024 * 1024);
    }
    // Drawing them generates what can be drawn and never hangs.
    FPDF_BITMAP bmp = FPDFBitmap_Create(100, 100, 1);
    // Without the FPDF_ANNOT flag the page would be drawn without its annotations and the test
    // would miss their drawing code.
    FPDF_RenderPageBitmap(bmp, p.page, 0, 0, 100, 100, 0, FPDF_ANNOT);
    FPDFBitmap_Destroy(bmp);
    // Saving comes last, so that it covers whatever the generators and the drawing have changed in
    // the document.
    QVERIFY(!saveBytes(p.doc, 0).isEmpty());
}

// The tests need no application object or event loop, so the variant without one is enough. The
// moc file is included below because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_APPLESS_MAIN(TestEngineAnnot)
#include "tst_engine_annot.moc"
