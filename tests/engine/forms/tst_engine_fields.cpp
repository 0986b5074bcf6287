// The form-field functions on small documents made here: kinds and
// listing, removal, flags, names, geometry, look, values, groups of check
// boxes and radios, field actions, choice options, creation, and crafted
// field trees.
#include "FieldTestUtil.h"

#include "fpdf_edit.h"

#include <QtTest>

namespace {

// UTF-16LE bytes of a text for the setters.
QByteArray u16(const QString &s)
{
    // The setters take a byte count, not a character count, so callers pass the size of this
    // array. They also keep it in a named variable, because constData is valid only while the
    // array lives.
    return utf16(s);
}

// readText supplies the buffer and its length, and the lambda binds the widget to the C getter. A
// kid without a T of its own answers with its group's name, as listing checks.
QString partialName(VYPDF_ANNOTDICT w)
{
    return readText([&](void *b, unsigned long n) { return VyPDFField_GetPartialName(w, b, n); });
}

// Joins the T entries from the root field down to the widget with points, so a kid without T gets
// the bare name of its group.
QString fullName(VYPDF_ANNOTDICT w)
{
    return readText([&](void *b, unsigned long n) { return VyPDFField_GetFullName(w, b, n); });
}

// The on-state is the appearance key other than Off. When a group uses Opt, the key is a position
// such as "0" instead of a readable name.
QString onState(VYPDF_ANNOTDICT w)
{
    return readText([&](void *b, unsigned long n) { return VyPDFField_GetOnStateName(w, b, n); });
}

// A radio group "grp" (two kids k1 with on-state a and k2 with b, k1 on)
// and a text field "tx", both on the page.
void radioAndText(FieldDoc &d, const QByteArray &groupExtra = QByteArray(), const QByteArray &kidExtra = QByteArray())
{
    // A %name% mark becomes a reference to the object of that name. Ff 49152 is 32768 (radio) plus
    // 16384 (no toggle to off). V and DV differ on purpose, so a test can tell the selected kid k1
    // from the default kid k2.
    d.object("grp", "<< /FT /Btn /Ff 49152 /T (grp) /Kids [%k1% %k2%] /V /a /DV /b " + groupExtra + " >>");
    // kidExtra reaches k1 alone; k2 stays plain. FT, Ff and T are missing from both kids, so these
    // must be found through Parent.
    d.widget("k1", "/Parent %grp% /Rect [0 0 20 20] /AP << /N << /a %stream% /Off %stream% >> >> /AS /a " + kidExtra);
    d.widget("k2", "/Parent %grp% /Rect [30 0 50 20] /AP << /N << /b %stream% /Off %stream% >> >> /AS /Off");
    d.widget("tx", "/FT /Tx /T (tx) /Rect [0 50 100 70] /V (text)");
    // Registers the root fields in this order. Listing follows it, so grp's kids come before tx.
    d.field("grp");
    d.field("tx");
}

} // namespace

// QtTest runs the private slots in the order they are declared, and a slot with a _data partner
// runs once for each row of that partner. Test functions build their own documents and share
// nothing but the library set-up, so a new one can go anywhere in the list.
class TestEngineFields : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test; the library must be up before a document is opened.
    // cleanupTestCase is its counterpart after the last test.
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    void kinds_data();
    void kinds();
    void listing();
    void formType_data();
    void formType();
    void remove();
    void flags_data();
    void flags();
    void names();
    void rotation_data();
    void rotation();
    void rect();
    void lookAndCaptions();
    void valuesAndQuadding();
    void onStatesAndExportValues();
    void splitAndMove();
    void selectedAndDefault();
    void normalize();
    void actions();
    void choices();
    void choiceEntries();
    void create();
    void createLeavesTheFormAsItWas_data();
    void createLeavesTheFormAsItWas();
    void crafted_data();
    void crafted();
};

// ---- Kinds, listing, form type ----------------------------------------------

void TestEngineFields::kinds_data()
{
    QTest::addColumn<QByteArray>("entries");
    QTest::addColumn<int>("kind");
    // Bit 65536 marks a push button, 32768 a radio button and 131072 a combo box. A button or
    // choice field with none of these bits is a check box or a list.
    QTest::newRow("push") << QByteArray("/FT /Btn /Ff 65536") << 1;
    QTest::newRow("check") << QByteArray("/FT /Btn") << 2;
    QTest::newRow("radio") << QByteArray("/FT /Btn /Ff 32768") << 3;
    QTest::newRow("combo") << QByteArray("/FT /Ch /Ff 131072") << 4;
    QTest::newRow("list") << QByteArray("/FT /Ch") << 5;
    QTest::newRow("text") << QByteArray("/FT /Tx") << 6;
    QTest::newRow("signature") << QByteArray("/FT /Sig") << 7;
    // Without a usable FT the kind is 0, whatever Ff says. The next two rows give the same answer
    // for an FT of the wrong object type and for an unknown name.
    QTest::newRow("no FT") << QByteArray("/Ff 65536") << 0;
    QTest::newRow("FT as string") << QByteArray("/FT (Btn)") << 0;
    QTest::newRow("other FT") << QByteArray("/FT /Xx") << 0;
    // As an integer, 65536 would make this a push button (1). Written as a real it is read as 0,
    // which leaves a check box (2).
    QTest::newRow("real Ff counts as 0") << QByteArray("/FT /Btn /Ff 65536.0") << 2;
    QTest::newRow("Ff as name") << QByteArray("/FT /Btn /Ff /X") << 2;
}

void TestEngineFields::kinds()
{
    QFETCH(QByteArray, entries);
    QFETCH(int, kind);
    FieldDoc d;
    d.widget("w", "/T (w) /Rect [0 0 10 10] " + entries);
    d.field("w");
    OpenFieldDoc o(d);
    QCOMPARE(VyPDFField_GetType(o.widget("w")), kind);
    // Being a widget does not depend on the kind: the rows with kind 0 must pass this too.
    QCOMPARE(VyPDFField_IsWidget(o.widget("w")), 1);
    // A null handle gets the answer for "no kind" and does not crash.
    QCOMPARE(VyPDFField_GetType(nullptr), 0);
}

void TestEngineFields::listing()
{
    FieldDoc d;
    radioAndText(d);
    // A widget without Type: listed by its page, not by the form.
    d.object("untyped", "<< /Subtype /Widget /FT /Tx /T (untyped) /Rect [0 0 5 5] >>");
    // Four widget dictionaries now hang off the form, but the one without Type must not raise the
    // count of three.
    d.field("untyped");
    OpenFieldDoc o(d);
    QCOMPARE(VyPDFField_GetAllWidgets(o.doc(), nullptr, 0), 3);
    VYPDF_ANNOTDICT two[2] = {nullptr, nullptr};
    // The return value is the full count even when the buffer is smaller, so a caller can ask with
    // null first, allocate, and call again. Just the two entries that fit are written.
    QCOMPARE(VyPDFField_GetAllWidgets(o.doc(), two, 2), 3);
    QCOMPARE(handleNumber(two[0]), o.num("k1"));
    QCOMPARE(handleNumber(two[1]), o.num("k2"));
    QCOMPARE(VyPDFPage_GetWidgets(o.doc(), 0, nullptr, 0), 3);
    // The document has one page, so 3 lies past the end. A page index out of range gives an empty
    // list, as does a negative one.
    QCOMPARE(VyPDFPage_GetWidgets(o.doc(), 3, nullptr, 0), 0);
    QCOMPARE(VyPDFPage_GetWidgets(o.doc(), -1, nullptr, 0), 0);
    // k2 has no T, so both its full and its partial name come from the group.
    QCOMPARE(fullName(two[1]), QStringLiteral("grp"));
    QCOMPARE(partialName(two[1]), QStringLiteral("grp"));
    QCOMPARE(VyPDFField_IsWidget(two[0]), 1);

    // Nested names join with points; an empty T is left out.
    FieldDoc nested;
    // The chain is order, then an empty T, then street. Joining blindly would give
    // "order..street"; the empty part must bring no point of its own.
    nested.object("top", "<< /T (order) /Kids [%mid%] >>");
    nested.object("mid", "<< /T () /Parent %top% /Kids [%w%] >>");
    nested.widget("w", "/Parent %mid% /T (street) /FT /Tx /Rect [0 0 1 1]");
    nested.field("top");
    OpenFieldDoc n(nested);
    QCOMPARE(fullName(n.widget("w")), QStringLiteral("order.street"));
}

void TestEngineFields::formType_data()
{
    QTest::addColumn<QByteArray>("catalog");
    QTest::addColumn<int>("type");
    // 0 is no form, 1 a plain form, 2 full XFA and 3 XFA foreground. The last two both carry an
    // XFA entry; NeedsRendering true makes the difference.
    QTest::newRow("none") << QByteArray() << 0;
    QTest::newRow("acroform") << QByteArray("/AcroForm << /Fields [] >>") << 1;
    QTest::newRow("xfa foreground") << QByteArray("/AcroForm << /Fields [] /XFA [(x) (y)] >>") << 3;
    QTest::newRow("full xfa") << QByteArray("/NeedsRendering true /AcroForm << /Fields [] /XFA (x) >>") << 2;
}

void TestEngineFields::formType()
{
    QFETCH(QByteArray, catalog);
    QFETCH(int, type);
    FieldDoc d;
    d.widget("w", "/FT /Tx /T (w) /Rect [0 0 10 10]");
    // The widget is on the page but is not registered with d.field, since each row brings its own
    // form dictionary or none at all.
    d.setCatalogEntries(catalog);
    OpenFieldDoc o(d);
    QCOMPARE(FPDF_GetFormType(o.doc()), type);
    QCOMPARE(FPDF_GetFormType(nullptr), 0);
    // Takes in both XFA kinds, 2 and 3.
    if (type >= 2) {
        // XFA forms: nothing listed, nothing written, nothing created.
        QCOMPARE(VyPDFPage_GetWidgets(o.doc(), 0, nullptr, 0), 0);
        QCOMPARE(VyPDFField_GetType(o.widget("w")), 0);
        // The setter must fail although the widget is a valid text field. The MaxLen check below
        // confirms that the refusal came before anything was written.
        QCOMPARE(VyPDFField_SetMaxLen(o.widget("w"), 3), 0);
        QVERIFY(!VyPDFField_Create(o.doc(), 0, 6));
        QCOMPARE(o.entry("w", "MaxLen"), QByteArray("<none>"));
    }
}

void TestEngineFields::remove()
{
    // The only kid of a group takes the group with it.
    FieldDoc single;
    single.object("grp", "<< /FT /Btn /T (grp) /Kids [%k1%] >>");
    single.widget("k1", "/Parent %grp% /Rect [0 0 10 10]");
    single.widget("tx", "/FT /Tx /T (tx) /Rect [0 20 10 30]");
    single.field("grp");
    single.field("tx");
    {
        // The block ends the open document before the next one is built. Handles belong to their
        // document and must not be used past it.
        OpenFieldDoc o(single);
        // Kept in a variable so that the same handle can be tried again after the removal.
        VYPDF_ANNOTDICT k1 = o.widget("k1");
        QCOMPARE(VyPDFField_Remove(o.doc(), 0, k1), 1);
        // Of the two widgets only tx remains, in the form's tree and in the page's annotation list
        // alike. Removal has to update both places.
        QCOMPARE(VyPDFField_GetAllWidgets(o.doc(), nullptr, 0), 1);
        QCOMPARE(VyPDFPage_GetAnnotDictCount(o.doc(), 0), 1);
        // The emptied group must be deleted, not merely unlinked from Fields.
        QVERIFY(!VyEngineTest_HasObject(o.doc(), unsigned(o.num("grp"))));
        QCOMPARE(VyPDFField_GetType(k1), 0); // the handle is refused now
        const QByteArray saved = saveBytes(o.doc(), 0);
        // The saved file is searched as well, because an object gone from memory could still be
        // written out.
        QVERIFY(savedObject(saved, o.num("grp")).isEmpty());
    }
    // One of two kids leaves the group.
    FieldDoc two;
    radioAndText(two);
    {
        OpenFieldDoc o(two);
        QCOMPARE(VyPDFField_Remove(o.doc(), 0, o.widget("k2")), 1);
        // The group survives with k1 in its Kids, so the array has to shrink without disturbing
        // the remaining reference.
        QCOMPARE(o.entry("grp", "Kids"), "[" + two.ref("k1") + "]");
        QCOMPARE(VyPDFField_GetAllWidgets(o.doc(), nullptr, 0), 2);
    }
    // A page that does not hold the widget: refused, nothing changes.
    FieldDoc wrongPage;
    radioAndText(wrongPage);
    {
        OpenFieldDoc o(wrongPage);
        // Adds a second page, so index 1 is a real page that lacks the widget. This is a different
        // refusal from the one for index -1, which names no page.
        FPDF_PAGE added = FPDFPage_New(o.doc(), 1, 100, 100);
        QVERIFY(added != nullptr);
        // Closing gives back the page handle; the page itself stays in the document.
        FPDF_ClosePage(added);
        QCOMPARE(VyPDFField_Remove(o.doc(), 1, o.widget("k2")), 0);
        QCOMPARE(VyPDFField_Remove(o.doc(), -1, o.widget("k2")), 0);
        // Kids and the page's annotations are both compared, since a removal that failed halfway
        // could have changed one of them.
        QCOMPARE(o.entry("grp", "Kids"), "[" + wrongPage.ref("k1") + " " + wrongPage.ref("k2") + "]");
        QCOMPARE(VyPDFPage_GetAnnotDictCount(o.doc(), 0), 3);
    }
}

// ---- Properties --------------------------------------------------------------

void TestEngineFields::flags_data()
{
    // target is the widget the setter is called on, and holder is the object whose Ff is compared
    // afterwards. They differ for k1, because a kid's flags belong to its group.
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("family");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("holder");
    QTest::addColumn<QByteArray>("ff");
    // ReadOnly on a radio kid lands on the group; the kid's Ff goes.
    QTest::newRow("read-only on kid") << QByteArray("k1") << QByteArray("common") << 0 << true << QByteArray("grp")
                                      << QByteArray("49157");
    // The result starts from the group's Ff: 49152 + 4096 = 53248. The common flag in the row
    // above starts from the kid's own Ff instead: 49156 + 1 = 49157. Keep the two apart when
    // touching either setter.
    QTest::newRow("multiline on kid") << QByteArray("k1") << QByteArray("multiline") << 0 << true << QByteArray("grp")
                                      << QByteArray("53248");
    // This family accepts index 0 and refuses 1, so the group's Ff stays at 49152.
    QTest::newRow("multiline index 1") << QByteArray("k1") << QByteArray("multiline") << 1 << false << QByteArray("grp")
                                       << QByteArray("49152");
    // The multiline setter does not ask for a text field: on a push button it adds its bit, 65536
    // + 4096 = 69632.
    QTest::newRow("multiline on push button")
            << QByteArray("pb") << QByteArray("multiline") << 0 << true << QByteArray("pb") << QByteArray("69632");
    // tx has no Ff, so the sum starts at 0 and the result is the bare bit for index 5, 16777216,
    // which is 1 shifted left by 24.
    QTest::newRow("text flag on text") << QByteArray("tx") << QByteArray("text") << 5 << true << QByteArray("tx")
                                       << QByteArray("16777216");
    // Text flags need a text field. k1 is a radio button, so the call is refused.
    QTest::newRow("text flag on kid") << QByteArray("k1") << QByteArray("text") << 0 << false << QByteArray("grp")
                                      << QByteArray("49152");
    // An index outside the family is refused, and the refusal must not leave a new Ff behind on a
    // field that had none.
    QTest::newRow("common index 3") << QByteArray("tx") << QByteArray("common") << 3 << false << QByteArray("tx")
                                    << QByteArray("<none>");
    QTest::newRow("negative index") << QByteArray("tx") << QByteArray("common") << -1 << false << QByteArray("tx")
                                    << QByteArray("<none>");
    // This row clears a bit: 49152 - 16384 = 32768. The kid's 49156 would have given 32772, so the
    // group's value is the one used.
    QTest::newRow("no toggle off") << QByteArray("k1") << QByteArray("radio") << 0 << true << QByteArray("grp")
                                   << QByteArray("32768");
}

void TestEngineFields::flags()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, family);
    QFETCH(int, index);
    QFETCH(bool, ok);
    QFETCH(QByteArray, holder);
    QFETCH(QByteArray, ff);
    FieldDoc d;
    // Gives k1 an Ff that differs from its group's by 4, so the expected sums show which of the
    // two a setter started from.
    radioAndText(d, QByteArray(), "/Ff 49156");
    d.widget("pb", "/FT /Btn /Ff 65536 /T (pb) /Rect [0 80 40 100]");
    d.field("pb");
    OpenFieldDoc o(d);
    VYPDF_ANNOTDICT w = o.widget(target);
    // The last branch serves the "radio" rows. It passes 0 to switch the flag off and does not use
    // index.
    int result = 0;
    if (family == "common")
        result = VyPDFField_SetCommonFlag(w, index, 1);
    else if (family == "text")
        result = VyPDFField_SetTextFlag(w, index, 1);
    else if (family == "multiline")
        result = VyPDFField_SetMultilineFlag(w, index, 1);
    else
        result = VyPDFField_SetNoToggleToOff(w, 0);
    QCOMPARE(result == 1, ok);
    // Read from the holder instead of the target, so a flag written to the wrong object shows up
    // here.
    QCOMPARE(o.entry(holder, "Ff"), ff);
    // A refused call writes nothing: the kid keeps its own Ff.
    if (target == "k1")
        QCOMPARE(o.entry("k1", "Ff"), ok ? QByteArray("<none>") : QByteArray("49156"));
    // Reads the flag back through the widget it was set on, which for k1 means finding it on the
    // group. The radio row is left out, since it cleared its flag and the check below expects 1.
    if (ok && family != "radio") {
        // Starts at -1, which is no flag value, so a getter that reports success without writing
        // is caught.
        int value = -1;
        if (family == "common")
            QVERIFY(VyPDFField_GetCommonFlag(w, index, &value));
        else if (family == "text")
            QVERIFY(VyPDFField_GetTextFlag(w, index, &value));
        else
            QVERIFY(VyPDFField_GetMultilineFlag(w, index, &value));
        QCOMPARE(value, 1);
    }
}

void TestEngineFields::names()
{
    FieldDoc d;
    d.widget("a", "/FT /Tx /T (Name) /Rect [0 0 10 10]");
    d.widget("b", "/FT /Tx /T (Other) /Rect [0 20 10 30] /TU (tip)");
    d.widget("c", "/FT /Tx /T (Name1) /Rect [0 40 10 50]");
    d.field("a");
    d.field("b");
    d.field("c");
    OpenFieldDoc o(d);
    VYPDF_ANNOTDICT b = o.widget("b");
    // To a sibling's name: the next free counter (Name1 is taken too).
    QByteArray name = u16(QStringLiteral("Name"));
    // Name and Name1 belong to a and c, so the counter runs on to Name2. The call still reports
    // success: a clash changes the name instead of failing.
    QCOMPARE(VyPDFField_Rename(o.doc(), b, name.constData(), name.size()), 1);
    QCOMPARE(partialName(b), QStringLiteral("Name2"));
    // To its current name: nothing written.
    name = u16(QStringLiteral("Name2"));
    // The field's own name must not count as a clash, or each repeated call would push the counter
    // further.
    QCOMPARE(VyPDFField_Rename(o.doc(), b, name.constData(), name.size()), 1);
    QCOMPARE(o.entry("b", "T"), QByteArray("(Name2)"));
    // Outside PDFDocEncoding: UTF-16BE with byte-order mark.
    name = u16(QStringLiteral("Ω"));
    // U+03A9 becomes the bytes 03 A9 after the mark FE FF, and the string is written in
    // hexadecimal.
    QCOMPARE(VyPDFField_Rename(o.doc(), b, name.constData(), name.size()), 1);
    QCOMPARE(o.entry("b", "T"), QByteArray("<FEFF03A9>"));
    // A null text is refused; it is not taken as a wish to clear the name.
    QCOMPARE(VyPDFField_Rename(o.doc(), b, nullptr, 0), 0);

    // Tooltip and mapping name.
    QCOMPARE(VyPDFField_HasTooltip(b), 1);
    QCOMPARE(readText([&](void *buf, unsigned long n) { return VyPDFField_GetTooltip(b, buf, n); }),
             QStringLiteral("tip"));
    QCOMPARE(VyPDFField_HasMappingName(b), 0);
    // An absent mapping name gives length 0. An empty text would give 2, the size of its UTF-16
    // terminator, so callers can tell the two apart.
    QCOMPARE(VyPDFField_GetMappingName(b, nullptr, 0), 0ul);
    const QByteArray map = u16(QStringLiteral("export"));
    QCOMPARE(VyPDFField_SetMappingName(o.doc(), b, map.constData(), map.size()), 1);
    QCOMPARE(o.entry("b", "TM"), QByteArray("(export)"));
    QCOMPARE(VyPDFField_RemoveTooltip(o.doc(), b), 1);
    // Removing what is already gone counts as success, so callers need not ask first.
    QCOMPARE(VyPDFField_RemoveTooltip(o.doc(), b), 1);
    QCOMPARE(o.entry("b", "TU"), QByteArray("<none>"));
    QCOMPARE(VyPDFField_SetTooltip(o.doc(), b, nullptr, 0), 0);
}

void TestEngineFields::rotation_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("read");
    QTest::addColumn<int>("set");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("written");
    // The angle is taken modulo 360: 450 - 360 = 90.
    QTest::newRow("450") << QByteArray() << 0 << 450 << true << QByteArray("90");
    // Negative angles are refused rather than wrapped to 270, and no entry is made.
    QTest::newRow("-90") << QByteArray() << 0 << -90 << false << QByteArray("<none>");
    // A negative angle already in the file reads as 0. It does not stand in the way of writing a
    // new one.
    QTest::newRow("stored -90") << QByteArray("/MK << /R -90 >>") << 0 << 180 << true << QByteArray("180");
    // Angles go down to the nearest quarter turn. Reading: 280 / 90 is 3 whole turns, so 270.
    // Writing: 359 also gives 3, so 270 is stored.
    QTest::newRow("stored 280") << QByteArray("/MK << /R 280 >>") << 270 << 359 << true << QByteArray("270");
    // 720 is two full turns and reads as 0. Setting 0 writes the entry out instead of dropping it.
    QTest::newRow("stored 720") << QByteArray("/MK << /R 720 >>") << 0 << 0 << true << QByteArray("0");
}

void TestEngineFields::rotation()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, read);
    QFETCH(int, set);
    QFETCH(bool, ok);
    QFETCH(QByteArray, written);
    FieldDoc d;
    d.widget("w", "/FT /Tx /T (w) /Rect [0 0 10 10] " + stored);
    d.field("w");
    OpenFieldDoc o(d);
    QCOMPARE(VyPDFField_GetRotation(o.widget("w")), read);
    QCOMPARE(VyPDFField_SetRotation(o.widget("w"), set) == 1, ok);
    if (ok || stored.isEmpty())
        QCOMPARE(o.entry("w", "MK/R"), written);
}

void TestEngineFields::rect()
{
    FieldDoc d;
    d.widget("three", "/FT /Tx /T (a) /Rect [1 2 3]");
    d.widget("none", "/FT /Tx /T (b)");
    d.widget("turned", "/FT /Tx /T (c) /Rect [50 60 10 20]");
    d.field("three");
    d.field("none");
    d.field("turned");
    OpenFieldDoc o(d);
    // Filled with nines so that the zeros expected next can only come from the getter.
    FS_RECTF r {9, 9, 9, 9};
    // A Rect with three numbers counts as present but unusable: success with an all-zero
    // rectangle. A missing Rect, two lines down, is a failure.
    QCOMPARE(VyPDFField_GetRect(o.widget("three"), &r), 1);
    QCOMPARE(rectText(r), QStringLiteral("0 0 0 0"));
    QCOMPARE(VyPDFField_GetRect(o.widget("none"), &r), 0);
    QCOMPARE(VyPDFField_GetRect(o.widget("turned"), &r), 1);
    QCOMPARE(rectText(r), QStringLiteral("50 60 10 20")); // not normalised
    // FS_RECTF holds left, top, right, bottom, while the file wants left, bottom, right, top. So
    // {1, 8, 5, 2} is written as [1 2 5 8].
    const FS_RECTF n {1, 8, 5, 2};
    QCOMPARE(VyPDFField_SetRect(o.widget("none"), &n), 1);
    QCOMPARE(o.entry("none", "Rect"), QByteArray("[1 2 5 8]"));
}

void TestEngineFields::lookAndCaptions()
{
    FieldDoc d;
    // The captions go on k1 itself, so the test can see which setter removes them.
    radioAndText(d, QByteArray(), "/MK << /CA (8) /RC (r) >>");
    d.widget("pb", "/FT /Btn /Ff 65536 /T (pb) /Rect [0 80 40 100] /MK << /CA (Go) >>");
    d.field("pb");
    OpenFieldDoc o(d);
    VYPDF_ANNOTDICT k1 = o.widget("k1"), pb = o.widget("pb");
    // -1 means that the group has no style key.
    QCOMPARE(VyPDFField_GetUIStyle(k1), -1);
    QCOMPARE(VyPDFField_GetCheckStyle(k1), -1); // no style key
    // Without the style key the answer is -1 rather than 0, which sets this case apart from a
    // refused value.
    QCOMPARE(VyPDFField_SetCheckStyle(k1, 1), -1);
    QCOMPARE(VyPDFField_SetUIStyle(k1, -1), 1); // the current value
    // 2 is not an accepted style. The call changes nothing, so the setters below still start from
    // a group without a key.
    QCOMPARE(VyPDFField_SetUIStyle(k1, 2), 0);
    QCOMPARE(VyPDFField_SetUIStyle(pb, 0), 1);
    QCOMPARE(o.entry("pb", "MK/CA"), QByteArray("(Go)")); // push buttons keep captions
    // Must come before the check-style calls that follow, since those need the key this one
    // writes.
    QCOMPARE(VyPDFField_SetUIStyle(k1, 0), 1);
    // The key goes on the group and so holds for its kids together, while the captions are removed
    // from the widget.
    QCOMPARE(o.entry("grp", "VYPDF_UIStyle"), QByteArray("0"));
    QCOMPARE(o.entry("k1", "MK/CA"), QByteArray("<none>")); // plain check boxes and radios lose them
    QCOMPARE(o.entry("k1", "MK/RC"), QByteArray("<none>"));
    QCOMPARE(VyPDFField_GetCheckStyle(k1), 0);
    // A check style is stored as a caption character: style 3 becomes (8), and the getter maps it
    // back to 3.
    QCOMPARE(VyPDFField_SetCheckStyle(k1, 3), 1);
    QCOMPARE(o.entry("k1", "MK/CA"), QByteArray("(8)"));
    QCOMPARE(VyPDFField_GetCheckStyle(k1), 3);
    // 9 is accepted but leaves no caption entry behind.
    QCOMPARE(VyPDFField_SetCheckStyle(k1, 9), 1);
    QCOMPARE(o.entry("k1", "MK/CA"), QByteArray("<none>"));
    // With the key in place a bad style now gives 0, not the -1 seen earlier.
    QCOMPARE(VyPDFField_SetCheckStyle(k1, -1), 0);

    // Captions: buttons only, kinds 0 to 2.
    const QByteArray text = u16(QStringLiteral("Press"));
    // Kind 2 is written to MK/AC. Kind 0 is MK/CA, as the last check reads the "Go" set at the
    // start.
    QCOMPARE(VyPDFField_SetCaption(pb, 2, text.constData(), text.size()), 1);
    QCOMPARE(o.entry("pb", "MK/AC"), QByteArray("(Press)"));
    QCOMPARE(VyPDFField_HasCaption(pb, 2), 1);
    QCOMPARE(VyPDFField_HasCaption(pb, 1), 0);
    QCOMPARE(VyPDFField_SetCaption(pb, 3, text.constData(), text.size()), 0);
    // The text field is refused for its type; the caption kind 0 is a valid one.
    QCOMPARE(VyPDFField_SetCaption(o.widget("tx"), 0, text.constData(), text.size()), 0);
    // pb has no caption of kind 1, and removing an absent caption succeeds.
    QCOMPARE(VyPDFField_RemoveCaption(pb, 1), 1);
    // The other captions were written and removed around it, and the normal one must be untouched.
    QCOMPARE(readText([&](void *b, unsigned long n) { return VyPDFField_GetCaption(pb, 0, b, n); }),
             QStringLiteral("Go"));
}

void TestEngineFields::valuesAndQuadding()
{
    FieldDoc d;
    d.object("value", "(old)");
    // V refers to a separate string object, so the test can tell a change to that object from a
    // change to the entry.
    d.widget("tx", "/FT /Tx /T (tx) /Rect [0 0 10 10] /V %value% /MaxLen 7");
    // The parent's Q of 2 is valid and the kid's 5 is not, which gives each level its own
    // recognisable number.
    d.object("par", "<< /FT /Tx /T (par) /Kids [%kid%] /Q 2 >>");
    d.widget("kid", "/Parent %par% /Rect [0 20 10 30] /Q 5");
    d.widget("pb", "/FT /Btn /Ff 65536 /T (pb) /Rect [0 80 40 100]");
    d.field("tx");
    d.field("par");
    d.field("pb");
    OpenFieldDoc o(d);
    VYPDF_ANNOTDICT tx = o.widget("tx");
    int max = -1;
    QCOMPARE(VyPDFField_GetMaxLen(tx, &max), 1);
    QCOMPARE(max, 7);
    // A negative length is raised to 0 and accepted, unlike a negative rotation.
    QCOMPARE(VyPDFField_SetMaxLen(tx, -5), 1);
    QCOMPARE(o.entry("tx", "MaxLen"), QByteArray("0"));
    // MaxLen belongs to text fields, so a push button refuses it.
    QCOMPARE(VyPDFField_SetMaxLen(o.widget("pb"), 5), 0);

    // An indirect string value keeps its object.
    const QByteArray text = u16(QStringLiteral("new"));
    QCOMPARE(VyPDFField_SetValue(tx, text.constData(), text.size()), 1);
    // V must still be the same reference. Replacing it by a direct string would cut off anything
    // else that refers to the object.
    QCOMPARE(o.entry("tx", "V"), d.ref("value"));
    // An empty path asks for the object itself, not for one of its entries.
    QCOMPARE(o.entry("value", ""), QByteArray("(new)"));
    QCOMPARE(readText([&](void *b, unsigned long n) { return VyPDFField_GetValue(tx, b, n); }), QStringLiteral("new"));
    // Two bytes are the UTF-16 terminator alone. This getter does not tell an absent default from
    // an empty one.
    QCOMPARE(VyPDFField_GetDefaultValue(tx, nullptr, 0), 2ul); // absent: the empty text

    // Quadding: kids read the inherited value when theirs is out of range;
    // writing goes to the field; push buttons default to centred.
    QCOMPARE(VyPDFField_GetQuadding(o.widget("kid")), 0);
    QCOMPARE(VyPDFField_GetQuadding(o.widget("pb")), 1);
    // 7 is accepted but stored as 0.
    QCOMPARE(VyPDFField_SetQuadding(o.widget("kid"), 7), 1);
    QCOMPARE(o.entry("par", "Q"), QByteArray("0"));
    // The kid's entry has to go, since it would otherwise hide the value just written to the
    // field.
    QCOMPARE(o.entry("kid", "Q"), QByteArray("<none>"));
    QCOMPARE(VyPDFField_SetQuadding(o.widget("kid"), 2), 1);
    QCOMPARE(VyPDFField_GetQuadding(o.widget("kid")), 2);
}

// ---- Groups --------------------------------------------------------------------

void TestEngineFields::onStatesAndExportValues()
{
    // Three check-box kids Yes, No and Maybe; b stores Off before No, which
    // must not matter (on-states are read in ascending byte order).
    FieldDoc d;
    // V names No, the state of the second kid, so that b is on when the conversions below rename
    // the states.
    d.object("grp", "<< /FT /Btn /T (grp) /Kids [%a% %b% %c%] /V /No >>");
    d.widget("a", "/Parent %grp% /Rect [0 0 10 10] /AP << /N << /Yes %stream% /Off %stream% >> >> /AS /Off");
    d.widget("b", "/Parent %grp% /Rect [20 0 30 10] /AP << /N << /Off %stream% /No %stream% >> >> /AS /No");
    // c also has a pressed appearance D. Its keys have to be renamed together with those of N.
    d.widget("c", "/Parent %grp% /Rect [40 0 50 10] /AP << /N << /Maybe %stream% /Off %stream% >> /D << /Maybe "
                  "%stream% >> >> /AS /Off");
    d.field("grp");
    OpenFieldDoc o(d);
    VYPDF_ANNOTDICT a = o.widget("a"), b = o.widget("b"), c = o.widget("c");
    QCOMPARE(onState(b), QStringLiteral("No"));
    QCOMPARE(VyPDFField_HasOptExportValues(a), 0);
    QByteArray v = u16(QStringLiteral("x"));
    // Export values live in Opt, so there is nothing to set until the group uses it.
    QCOMPARE(VyPDFField_SetExportValue(o.doc(), a, v.constData(), v.size()), 0);

    // Yes/No/Maybe -> positions with Opt, and back.
    QCOMPARE(VyPDFField_SetUseExportValues(o.doc(), a, 1), 1);
    QCOMPARE(o.entry("grp", "Opt"), QByteArray("[(Yes)(No)(Maybe)]"));
    QCOMPARE(onState(a), QStringLiteral("0"));
    QCOMPARE(onState(c), QStringLiteral("2"));
    // The key changed from Maybe to 2, but the stream behind it is the same object.
    QCOMPARE(o.entry("c", "AP/D/2"), d.ref("stream"));
    // V was No, b's state, and b is at position 1. V and AS must change with the appearance keys,
    // or the group would lose its selection.
    QCOMPARE(o.entry("grp", "V"), QByteArray("/1"));
    QCOMPARE(o.entry("b", "AS"), QByteArray("/1"));
    QCOMPARE(VyPDFField_HasOptExportValues(a), 1);
    QCOMPARE(readText([&](void *buf, unsigned long n) { return VyPDFField_GetExportValue(o.doc(), c, buf, n); }),
             QStringLiteral("Maybe"));
    v = u16(QStringLiteral("Renamed"));
    // While Opt is in use the state names are positions, and a free name would break the link to
    // the Opt entries.
    QCOMPARE(VyPDFField_RenameOnState(o.doc(), a, v.constData(), v.size()), 0); // Opt in use
    QCOMPARE(VyPDFField_SetUseExportValues(o.doc(), a, 1), 1); // already so
    // Going back takes the names from Opt before Opt is deleted. Any kid of the group will do for
    // the call; here it is b instead of a.
    QCOMPARE(VyPDFField_SetUseExportValues(o.doc(), b, 0), 1);
    QCOMPARE(o.entry("grp", "Opt"), QByteArray("<none>"));
    QCOMPARE(onState(a), QStringLiteral("Yes"));
    QCOMPARE(onState(b), QStringLiteral("No"));
    QCOMPARE(onState(c), QStringLiteral("Maybe"));
    QCOMPARE(o.entry("grp", "V"), QByteArray("/No"));

    // Renaming the on-state: AS, V and DV follow; Off and empty refused.
    QCOMPARE(VyPDFField_RenameOnState(o.doc(), b, v.constData(), v.size()), 1);
    QCOMPARE(o.entry("grp", "V"), QByteArray("/Renamed"));
    QCOMPARE(o.entry("b", "AS"), QByteArray("/Renamed"));
    v = u16(QStringLiteral("Off"));
    QCOMPARE(VyPDFField_RenameOnState(o.doc(), b, v.constData(), v.size()), 0);
    // The pointer is valid, but the length 0 makes the name empty.
    QCOMPARE(VyPDFField_RenameOnState(o.doc(), b, v.constData(), 0), 0);
}

void TestEngineFields::splitAndMove()
{
    FieldDoc d;
    // The value belongs to a and the default to b, so a split has to send the two to different
    // groups.
    d.object("grp", "<< /FT /Btn /T (RadioButtonGroup) /Kids [%a% %b%] /V /A /DV /B >>");
    d.widget("a", "/Parent %grp% /Rect [0 0 10 10] /AP << /N << /A %stream% /Off %stream% >> >> /AS /A");
    d.widget("b", "/Parent %grp% /Rect [20 0 30 10] /AP << /N << /B %stream% /Off %stream% >> >> /AS /Off");
    // V says Off although c's AS is on. The check after the move shows that V decides.
    d.object("other", "<< /FT /Btn /T (other) /Kids [%c%] /V /Off >>");
    d.widget("c", "/Parent %other% /Rect [40 0 50 10] /AP << /N << /C %stream% /Off %stream% >> >> /AS /C");
    d.widget("tx", "/FT /Tx /T (tx) /Rect [0 50 10 60]");
    d.field("grp");
    d.field("tx");
    d.field("other");
    OpenFieldDoc o(d);
    VYPDF_ANNOTDICT a = o.widget("a"), b = o.widget("b"), c = o.widget("c");

    // Moving a kid of a two-kid group is refused.
    QCOMPARE(VyPDFField_MoveToGroup(o.doc(), a, c), 0);

    // Splitting b off: a new group after the old one, named with a counter.
    QCOMPARE(VyPDFField_SplitFromGroup(o.doc(), b), 1);
    // The new group has no name in the test document, so its object number is taken from b's
    // Parent.
    const int newGroup = refNumber(o.entry("b", "Parent"));
    QVERIFY(newGroup > 0 && newGroup != o.num("grp"));
    QCOMPARE(OpenFieldDoc::entryOf(o.doc(), newGroup, "T"), QByteArray("(RadioButtonGroup1)"));
    QCOMPARE(OpenFieldDoc::entryOf(o.doc(), newGroup, "Kids"), "[" + d.ref("b") + "]");
    // A was selected and stays with the old group, so the new one starts with nothing selected.
    // The default was B, so it goes along with b and the old group's DV becomes Off.
    QCOMPARE(OpenFieldDoc::entryOf(o.doc(), newGroup, "V"), QByteArray("/Off"));
    QCOMPARE(OpenFieldDoc::entryOf(o.doc(), newGroup, "DV"), QByteArray("/B"));
    QCOMPARE(o.entry("grp", "Kids"), "[" + d.ref("a") + "]");
    QCOMPARE(o.entry("grp", "V"), QByteArray("/A"));
    QCOMPARE(o.entry("grp", "DV"), QByteArray("/Off"));
    VYPDF_ANNOTDICT all[4] = {};
    // Splitting moves a widget between fields; the count of four does not change.
    QCOMPARE(VyPDFField_GetAllWidgets(o.doc(), all, 4), 4);
    QCOMPARE(handleNumber(all[3]), o.num("b")); // the new group comes last
    // Splitting the only kid changes nothing.
    QCOMPARE(VyPDFField_SplitFromGroup(o.doc(), b), 1);
    QCOMPARE(refNumber(o.entry("b", "Parent")), newGroup);

    // Moving the only kid b into other's group deletes its group.
    QCOMPARE(VyPDFField_MoveToGroup(o.doc(), b, c), 1);
    QCOMPARE(o.entry("other", "Kids"), "[" + d.ref("c") + " " + d.ref("b") + "]");
    QCOMPARE(refNumber(o.entry("b", "Parent")), o.num("other"));
    // A group left without kids must not stay in the form as an empty field.
    QVERIFY(!VyEngineTest_HasObject(o.doc(), unsigned(newGroup)));
    QCOMPARE(VyPDFField_GetAllWidgets(o.doc(), nullptr, 0), 4);
    // other's V is Off and b comes in Off: nothing is selected.
    QCOMPARE(o.entry("other", "V"), QByteArray("/Off"));
    QCOMPARE(o.entry("b", "AS"), QByteArray("/Off"));
    int count = 0;
    QCOMPARE(VyPDFField_GetKidCount(b, &count), 1);
    QCOMPARE(count, 2);
    // Kid positions count from 0 within the group, so with two kids 1 is the last and 2 gives
    // null.
    QCOMPARE(handleNumber(VyPDFField_GetKid(b, 1)), o.num("b"));
    QVERIFY(!VyPDFField_GetKid(b, 2));
    int position = -1;
    QCOMPARE(VyPDFField_GetKidPosition(o.doc(), b, &position), 1);
    QCOMPARE(position, 1);
}

void TestEngineFields::selectedAndDefault()
{
    FieldDoc d;
    radioAndText(d);
    OpenFieldDoc o(d);
    VYPDF_ANNOTDICT k1 = o.widget("k1"), k2 = o.widget("k2");
    // Asked through k2, which is off: any kid can be used to reach the group, and V /a leads to
    // k1.
    QCOMPARE(handleNumber(VyPDFField_GetSelectedWidget(k2)), o.num("k1"));
    QCOMPARE(handleNumber(VyPDFField_GetDefaultWidget(k1)), o.num("k2"));
    // The second argument only picks the group, and the third is the kid to select. V, the old
    // kid's AS and the new kid's AS must change together.
    QCOMPARE(VyPDFField_SetSelectedWidget(o.doc(), k1, k2), 1);
    QCOMPARE(o.entry("grp", "V"), QByteArray("/b"));
    QCOMPARE(o.entry("k1", "AS"), QByteArray("/Off"));
    QCOMPARE(o.entry("k2", "AS"), QByteArray("/b"));
    // Null as the kid clears the selection and is not an error.
    QCOMPARE(VyPDFField_SetSelectedWidget(o.doc(), k1, nullptr), 1);
    QCOMPARE(o.entry("grp", "V"), QByteArray("/Off"));
    QCOMPARE(o.entry("k2", "AS"), QByteArray("/Off"));
    QVERIFY(!VyPDFField_GetSelectedWidget(k1));
    // Off in V: nothing is selected even when a kid's AS is on.
    QCOMPARE(VyPDFField_SetDefaultWidget(o.doc(), k1, nullptr), 1);
    QCOMPARE(o.entry("grp", "DV"), QByteArray("/Off"));
    // tx is a valid widget but not a kid of this group, so it cannot be selected here.
    QCOMPARE(VyPDFField_SetSelectedWidget(o.doc(), k1, o.widget("tx")), 0);
}

void TestEngineFields::normalize()
{
    FieldDoc d;
    // Field and widget are one dictionary here. Normalising has to part them into a field and a
    // kid.
    d.widget("cb", "/FT /Btn /Ff 0 /T (cb) /V /Yes /Rect [0 0 10 10] /AP << /N << /Yes %stream% >> >> /AS /Yes");
    d.object("top", "<< /T (top) /Kids [%inner%] >>");
    d.widget("inner", "/Parent %top% /FT /Btn /T (inner) /Rect [0 20 10 30]");
    d.field("cb");
    d.field("top");
    OpenFieldDoc o(d);
    VyPDFField_NormalizeCheckFields(o.doc());
    // The field made by the call is found through the widget's new Parent entry.
    const int field = refNumber(o.entry("cb", "Parent"));
    QVERIFY(field > 0);
    QCOMPARE(OpenFieldDoc::entryOf(o.doc(), field, "T"), QByteArray("(cb)"));
    QCOMPARE(OpenFieldDoc::entryOf(o.doc(), field, "V"), QByteArray("/Yes"));
    QCOMPARE(OpenFieldDoc::entryOf(o.doc(), field, "Kids"), "[" + d.ref("cb") + "]");
    // Name and type moved up to the field. A T left on the widget would count as a second part of
    // the full name.
    QCOMPARE(o.entry("cb", "T"), QByteArray("<none>"));
    QCOMPARE(o.entry("cb", "FT"), QByteArray("<none>"));
    // One in a hierarchy keeps its place; the new field points to the old
    // parent.
    const int innerField = refNumber(o.entry("inner", "Parent"));
    QCOMPARE(OpenFieldDoc::entryOf(o.doc(), innerField, "Parent"), d.ref("top"));
    // The new field takes inner's place in the old parent's Kids, so the parent no longer refers
    // to the widget directly.
    QCOMPARE(o.entry("top", "Kids"), "[" + QByteArray::number(innerField) + " 0 R]");
    // The extra level must not show in the name.
    QCOMPARE(fullName(o.widget("inner")), QStringLiteral("top.inner"));
    // The widget has no FT any more, so its kind now comes from the new parent.
    QCOMPARE(VyPDFField_GetType(o.widget("cb")), 2);
}

// ---- Actions ---------------------------------------------------------------------

void TestEngineFields::actions()
{
    FieldDoc d;
    // The group gets an action of another type than the kid's, so an answer taken from the wrong
    // level can be recognised.
    d.object("grp", "<< /FT /Btn /T (g) /Kids [%k%] /A << /S /JavaScript /JS (x) >> >>");
    d.widget("k", "/Parent %grp% /Rect [0 0 10 10] /A << /S /URI /URI (http://a) >> /AA << /Fo << /S /JavaScript "
                  "/JS (f) >> >>");
    d.field("grp");
    OpenFieldDoc o(d);
    VYPDF_ANNOTDICT k = o.widget("k");
    // 3 is PDFium's number for a URI action, the kid's own; the group's is JavaScript.
    QCOMPARE(FPDFAction_GetType(VyPDFField_GetAction(k)), 3ul);
    QVERIFY(VyPDFField_GetAAction(k, VYPDF_AACTION_GET_FOCUS));
    QVERIFY(!VyPDFField_GetAAction(k, VYPDF_AACTION_LOSE_FOCUS));
    // 21 names no additional action, and the answer is null.
    QVERIFY(!VyPDFField_GetAAction(k, 21));
    // Disabling moves the action aside; twice moves nothing more.
    QCOMPARE(VyPDFField_DisableAction(k), 1);
    QVERIFY(!VyPDFField_GetAction(k));
    QCOMPARE(o.entry("k", "VY_PDF_BKP_A/S"), QByteArray("/URI"));
    // With no A left there is nothing to move, and the backup from the first call must not be
    // overwritten or lost.
    QCOMPARE(VyPDFField_DisableAction(k), 1);
    QCOMPARE(o.entry("k", "VY_PDF_BKP_A/S"), QByteArray("/URI"));
    QCOMPARE(VyPDFField_RemoveActionBackup(k), 1);
    QCOMPARE(o.entry("k", "VY_PDF_BKP_A"), QByteArray("<none>"));
    QCOMPARE(VyPDFField_DisableAAction(k, VYPDF_AACTION_GET_FOCUS), 1);
    // An additional action is set aside inside AA, under its own key with the backup prefix.
    QCOMPARE(o.entry("k", "AA/VY_PDF_BKP_Fo/JS"), QByteArray("(f)"));
    // The widget has no such action; disabling it succeeds all the same.
    QCOMPARE(VyPDFField_DisableAAction(k, VYPDF_AACTION_BUTTON_UP), 1);
    QCOMPARE(VyPDFField_RemoveAActionBackup(k, VYPDF_AACTION_GET_FOCUS), 1);
    // Creating replaces; removing the last additional action removes AA.
    QCOMPARE(VyPDFField_CreateAction(k), 1);
    // A new action is an empty shell with just its Type. The additional action created next has
    // not even that.
    QCOMPARE(o.entry("k", "A"), QByteArray("<</Type/Action>>"));
    QCOMPARE(VyPDFField_CreateAAction(k, VYPDF_AACTION_CALCULATE), 1);
    QCOMPARE(o.entry("k", "AA/C"), QByteArray("<<>>"));
    // The Fo backup was removed above, so C is the last entry and AA goes with it.
    QCOMPARE(VyPDFField_RemoveAAction(k, VYPDF_AACTION_CALCULATE), 1);
    QCOMPARE(o.entry("k", "AA"), QByteArray("<none>"));
    // AA no longer exists, and removing from it is still a success.
    QCOMPARE(VyPDFField_RemoveAAction(k, VYPDF_AACTION_CALCULATE), 1);
    QCOMPARE(VyPDFField_RemoveAction(k), 1);
    QVERIFY(!VyPDFField_GetAction(k)); // the group's own action is not seen
}

// ---- Choices -----------------------------------------------------------------------

void TestEngineFields::choices()
{
    FieldDoc d;
    d.widget("list", "/FT /Ch /Ff 2097152 /T (list) /Rect [0 0 50 50] /Opt [[(ea) (A)] (B) [(ec) (C)] (D)] /V (B) "
                     "/I [0]");
    d.widget("combo", "/FT /Ch /Ff 131072 /T (combo) /Rect [0 60 50 80] /Opt [(x) (y) (z)] /I [2 5] /V (z)");
    d.field("list");
    d.field("combo");
    OpenFieldDoc o(d);
    VYPDF_ANNOTDICT list = o.widget("list"), combo = o.widget("combo");
    QCOMPARE(VyPDFField_CountOptions(list), 4);
    QCOMPARE(readText([&](void *b, unsigned long n) { return VyPDFField_GetOptionText(list, 0, b, n); }),
             QStringLiteral("A"));
    QCOMPARE(readText([&](void *b, unsigned long n) { return VyPDFField_GetOptionValue(list, 0, b, n); }),
             QStringLiteral("ea"));
    QCOMPARE(VyPDFField_GetOptionValue(list, 1, nullptr, 0), 2ul); // plain item: no export value
    // An index past the end gives the empty text, 2 bytes, while a negative one gives 0.
    QCOMPARE(VyPDFField_GetOptionText(list, 9, nullptr, 0), 2ul);
    QCOMPARE(VyPDFField_GetOptionText(list, -1, nullptr, 0), 0ul);
    // V names B while I names A: read from V.
    QCOMPARE(VyPDFField_IsSelectionFromValue(list), 1);
    QCOMPARE(VyPDFField_IsOptionSelected(list, 1, 1), 1);
    QCOMPARE(VyPDFField_IsOptionSelected(list, 0, 0), 1);
    // Combo (no MultiSelect): only the first I entry counts.
    QCOMPARE(VyPDFField_IsOptionSelected(combo, 2, 0), 1);
    QCOMPARE(VyPDFField_IsOptionSelected(combo, 5, 0), 0);
    // Every index of I must be named by V: 5 is not.
    QCOMPARE(VyPDFField_IsSelectionFromValue(combo), 1);

    // Selecting 3 and 1 writes I [1 3] and V in that order.
    const int picks[] = {3, 1};
    QCOMPARE(VyPDFField_SetSelectedOptions(list, 2, picks), 1);
    QCOMPARE(o.entry("list", "I"), QByteArray("[1 3]"));
    QCOMPARE(o.entry("list", "V"), QByteArray("[(B)(D)]"));
    QCOMPARE(VyPDFField_IsSelectionFromValue(list), 0);
    const int one[] = {2};
    QCOMPARE(VyPDFField_SetSelectedOptions(list, 1, one), 1);
    // A single choice is stored as a plain string, not an array, and uses the export value ec
    // instead of the text C.
    QCOMPARE(o.entry("list", "V"), QByteArray("(ec)"));
    QCOMPARE(o.entry("list", "I"), QByteArray("[2]"));
    // Zero options clear the selection by removing both entries. A null list is fine here because
    // nothing is read from it.
    QCOMPARE(VyPDFField_SetSelectedOptions(list, 0, nullptr), 1);
    QCOMPARE(o.entry("list", "I"), QByteArray("<none>"));
    QCOMPARE(o.entry("list", "V"), QByteArray("<none>"));
    // A count of one with no list is refused.
    QCOMPARE(VyPDFField_SetSelectedOptions(list, 1, nullptr), 0);
    QCOMPARE(VyPDFField_SetDefaultOptions(list, 2, picks), 1);
    QCOMPARE(o.entry("list", "DV"), QByteArray("[(B)(D)]"));
    QCOMPARE(VyPDFField_IsOptionDefault(list, 3), 1);

    // Append and remove.
    const QByteArray text = u16(QStringLiteral("E")), value = u16(QStringLiteral("ee"));
    // With a value the item becomes the pair [(ee)(E)], value first; without one it is the plain
    // string (E). A missing text is refused.
    QCOMPARE(VyPDFField_AppendOption(list, text.constData(), text.size(), value.constData(), value.size()), 1);
    QCOMPARE(VyPDFField_AppendOption(list, text.constData(), text.size(), nullptr, 0), 1);
    QCOMPARE(VyPDFField_AppendOption(list, nullptr, 0, nullptr, 0), 0);
    QCOMPARE(o.entry("list", "Opt/4"), QByteArray("[(ee)(E)]"));
    QCOMPARE(o.entry("list", "Opt/5"), QByteArray("(E)"));
    QCOMPARE(VyPDFField_RemoveOptions(list), 1);
    QCOMPARE(VyPDFField_CountOptions(list), 0);
    // The other choice field must keep its options.
    QCOMPARE(VyPDFField_CountOptions(o.widget("combo")), 3);
}

void TestEngineFields::choiceEntries()
{
    // Odd Opt entries read without harm.
    FieldDoc d;
    // The items are an empty array, an array with one string, a number, a name, and an array with
    // three strings. V also mixes a string with a number, and there is no I.
    d.widget("odd", "/FT /Ch /T (odd) /Rect [0 0 10 10] /Opt [[] [(only)] 12 /Name [(a) (b) (c)]] /V [(only) 3]");
    d.field("odd");
    OpenFieldDoc o(d);
    VYPDF_ANNOTDICT w = o.widget("odd");
    // Unusable items are still counted, so that positions stay those of the file.
    QCOMPARE(VyPDFField_CountOptions(w), 5);
    QCOMPARE(VyPDFField_GetOptionText(w, 0, nullptr, 0), 2ul);
    // The lone string is the export value, so the text, which would be the second element, is
    // empty.
    QCOMPARE(VyPDFField_GetOptionText(w, 1, nullptr, 0), 2ul);
    QCOMPARE(readText([&](void *b, unsigned long n) { return VyPDFField_GetOptionValue(w, 1, b, n); }),
             QStringLiteral("only"));
    // A name is read as text without its slash.
    QCOMPARE(readText([&](void *b, unsigned long n) { return VyPDFField_GetOptionText(w, 3, b, n); }),
             QStringLiteral("Name"));
    // In a longer array the second element is the text, and the third is ignored.
    QCOMPARE(readText([&](void *b, unsigned long n) { return VyPDFField_GetOptionText(w, 4, b, n); }),
             QStringLiteral("b"));
    // V's (only) matches the export value of item 1; the number beside it does no harm.
    QCOMPARE(VyPDFField_IsOptionSelected(w, 1, 1), 1);
    QCOMPARE(VyPDFField_IsSelectionFromValue(w), 1);
    const int picks[] = {0, 2, 4};
    QCOMPARE(VyPDFField_SetSelectedOptions(w, 3, picks), 1);
    // Items 0 and 2 drop out, which leaves one choice. V is therefore a single string, the export
    // value a of item 4.
    QCOMPARE(o.entry("odd", "V"), QByteArray("(a)")); // items without texts are left out
    QCOMPARE(o.entry("odd", "I"), QByteArray("[4]"));
}

// ---- Creation ------------------------------------------------------------------------

void TestEngineFields::create()
{
    DocPtr doc(FPDF_CreateNewDocument());
    // The page handle is not needed, since fields are created by page index.
    FPDF_ClosePage(FPDFPage_New(doc.get(), 0, 300, 300));
    FPDF_DOCUMENT d = doc.get();
    QVERIFY(!VyPDFField_Create(d, 0, 0));
    QCOMPARE(FPDF_GetFormType(d), 0); // kind 0 is refused before the set-up
    QVERIFY(!VyPDFField_Create(d, 0, 7));
    // Kind 7 is refused as well, but by then the form exists. The difference from kind 0 shows
    // only in the form type.
    QCOMPARE(FPDF_GetFormType(d), 1); // other kinds after it
    QVERIFY(!VyPDFField_Create(d, 5, 6)); // no such page

    QStringList names;
    for (int i = 0; i < 3; ++i)
        names << partialName(VyPDFField_Create(d, 0, 6));
    // The first field takes the bare name, and later ones get the lowest counter still free.
    QCOMPARE(names, QStringList({"TextField", "TextField1", "TextField2"}));

    VYPDF_ANNOTDICT first = VyPDFField_Create(d, 0, 2);
    VYPDF_ANNOTDICT second = VyPDFField_Create(d, 0, 2);
    QCOMPARE(partialName(second), QStringLiteral("CheckBoxGroup1"));
    // The group names differ but the on-states may be equal, because a state has to be unique only
    // within its group.
    QCOMPARE(onState(first), QStringLiteral("CheckBox1"));
    QCOMPARE(onState(second), QStringLiteral("CheckBox1"));
    const int group = refNumber(entryOfHandle(d, second, "Parent"));
    QCOMPARE(OpenFieldDoc::entryOf(d, group, "V"), QByteArray("/Off"));
    QCOMPARE(OpenFieldDoc::entryOf(d, group, "DV"), QByteArray("/Off"));
    // Value, default and style belong to the group; AS, H, MK and AP in the checks below belong to
    // the widget.
    QCOMPARE(OpenFieldDoc::entryOf(d, group, "VYPDF_UIStyle"), QByteArray("1"));
    QCOMPARE(entryOfHandle(d, second, "AS"), QByteArray("/Off"));
    QCOMPARE(entryOfHandle(d, second, "H"), QByteArray("/P"));
    QCOMPARE(entryOfHandle(d, second, "MK/CA"), QByteArray("()"));
    // Both states need an appearance from the start, or the box could not be drawn when it is
    // switched.
    QVERIFY(entryOfHandle(d, second, "AP/N/Off") != "<none>");
    QVERIFY(entryOfHandle(d, second, "AP/D/CheckBox1") != "<none>");
    QCOMPARE(entryOfHandle(d, second, "VYPDF_HasGeneratedAP"), QByteArray("true"));
    QCOMPARE(VyPDFField_HasGeneratedAP(d, second), 1);

    const struct
    {
        int kind;
        const char *ff;
        // Expected Q: 1 (centred) for push buttons and 0 for the other kinds. Ff 49152 for radio
        // is 32768 + 16384.
        const char *q;
    } kinds[] = {{1, "65536", "1"}, {3, "49152", "0"}, {4, "131072", "0"}, {5, "0", "0"}};
    for (const auto &k : kinds) {
        VYPDF_ANNOTDICT w = VyPDFField_Create(d, 0, k.kind);
        QVERIFY(w);
        QCOMPARE(VyPDFField_GetType(w), k.kind);
        // Radio buttons come as a group with a kid, so the field entries are on the parent. The
        // other kinds in this table are field and widget in one.
        const int holder = k.kind == 3 ? refNumber(entryOfHandle(d, w, "Parent")) : handleNumber(w);
        QCOMPARE(OpenFieldDoc::entryOf(d, holder, "Ff"), QByteArray(k.ff));
        QCOMPARE(OpenFieldDoc::entryOf(d, holder, "Q"), QByteArray(k.q));
    }
    const QByteArray saved = saveBytes(d, 0);
    DocPtr reopened(loadBytes(saved));
    // Three text fields, two check boxes and the four kinds of the loop make nine. The refused
    // calls must not have left a widget behind.
    QCOMPARE(VyPDFField_GetAllWidgets(reopened.get(), nullptr, 0), 9);
    QCOMPARE(FPDF_GetFormType(reopened.get()), 1);
}

void TestEngineFields::createLeavesTheFormAsItWas_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name"); // the new field's
    // TextField and TextField1 exist already, so a new text field takes the next counter. The
    // other kinds meet no clash and get the bare name.
    QTest::newRow("text field") << 6 << QStringLiteral("TextField2");
    QTest::newRow("check box") << 2 << QStringLiteral("CheckBoxGroup");
    QTest::newRow("push button") << 1 << QStringLiteral("PushButton");
    QTest::newRow("combo box") << 4 << QStringLiteral("ComboBox");
}

void TestEngineFields::createLeavesTheFormAsItWas()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    // A form of its own: DA and DR set, two text fields taking the look of
    // the form's DA, one of them named as a new field would be.
    FieldDoc d;
    d.object("helv", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    d.widget("first", "/FT /Tx /T (TextField) /Rect [0 0 100 20] /F 4");
    d.widget("second", "/FT /Tx /T (TextField1) /Rect [0 30 100 50] /F 4");
    d.field("first");
    d.field("second");
    // Set on the form, not on the fields, so both text fields depend on it for their look. The
    // size 0 in DA means automatic.
    d.setAcroFormEntries("/DA (/Helv 0 Tf 0 0 1 rg) /DR << /Font << /Helv %helv% >> >>");
    OpenFieldDoc o(d);
    VYPDF_ANNOTDICT w = VyPDFField_Create(o.doc(), 0, kind);
    QVERIFY(w);
    // A new check box has its name on the group; the other kinds here carry it on the widget.
    const int holder = kind == 2 ? refNumber(entryOfHandle(o.doc(), w, "Parent")) : handleNumber(w);
    QCOMPARE(OpenFieldDoc::entryOf(o.doc(), holder, "T"), "(" + name.toLatin1() + ")");
    // Printed, as the fields around it.
    QCOMPARE(entryOfHandle(o.doc(), w, "F"), QByteArray("4"));
    // Building the appearance comes before the checks, so they cover what it does to the form as
    // well.
    QCOMPARE(VyPDFField_BuildAppearance(o.doc(), w, 0), 1);
    // Object 1 is the catalog here, and the path leads through its AcroForm entry.
    QCOMPARE(OpenFieldDoc::entryOf(o.doc(), 1, "AcroForm/DA"), QByteArray("(/Helv 0 Tf 0 0 1 rg)"));
    QCOMPARE(OpenFieldDoc::entryOf(o.doc(), 1, "AcroForm/DR/Font/Helv"), d.ref("helv"));
    // The fields must go on taking DA from the form. An entry of their own would fix their look
    // and cut them off from it.
    QCOMPARE(o.entry("first", "DA"), QByteArray("<none>"));
    QCOMPARE(o.entry("second", "DA"), QByteArray("<none>"));
    // 0 comes from the form's DA, which shows that reading through the form still works after the
    // creation.
    QCOMPARE(VyPDFField_GetFontSize(o.doc(), o.widget("first")), 0.0f);
}

// ---- Crafted trees ---------------------------------------------------------------------

void TestEngineFields::crafted_data()
{
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<QByteArray>("widget");
    // grp and w are each other's parent, so a climb that waits for a root would not end.
    QTest::newRow("parent cycle") << QByteArray("<< /FT /Btn /Parent %w% /Kids [%w%] >>")
                                  << QByteArray("/Parent %grp% /Rect [0 0 10 10]");
    // The group lists itself before and after the widget, which traps a walk down the tree instead
    // of one up.
    QTest::newRow("kids cycle") << QByteArray("<< /FT /Btn /T (g) /Kids [%grp% %w% %grp%] >>")
                                << QByteArray("/Parent %grp% /Rect [0 0 10 10]");
    // Wrong object types in place of a loop: a name where T should be a string, and a real with a
    // fraction for Ff.
    QTest::newRow("T as name, real Ff") << QByteArray("<< /FT /Tx /T /name /Ff 4096.5 /Kids [%w%] >>")
                                        << QByteArray("/Parent %grp% /Rect [0 0 10 10]");
    // The group lists w, but w names itself as parent, so going down and going up give different
    // trees.
    QTest::newRow("self parent") << QByteArray("<< /FT /Btn /T (g) /Kids [%w%] >>")
                                 << QByteArray("/Parent %w% /Rect [0 0 10 10]");
    // Numbers where an array and a dictionary are expected. w still points to the group, which
    // does not list it.
    QTest::newRow("kids not array") << QByteArray("<< /FT /Btn /T (g) /Kids 5 >>")
                                    << QByteArray("/Parent %grp% /Rect [0 0 10 10] /AP 7");
}

void TestEngineFields::crafted()
{
    QFETCH(QByteArray, group);
    QFETCH(QByteArray, widget);
    FieldDoc d;
    d.object("grp", group);
    d.widget("w", widget);
    d.field("grp");
    OpenFieldDoc o(d);
    VYPDF_ANNOTDICT w = o.widget("w");
    // Every function ends; what they answer matters less than ending.
    VyPDFField_GetAllWidgets(o.doc(), nullptr, 0);
    VyPDFField_GetType(w);
    fullName(w);
    partialName(w);
    onState(w);
    int v = 0;
    VyPDFField_GetCommonFlag(w, 0, &v);
    VyPDFField_SetCommonFlag(w, 1, 1);
    VyPDFField_SetMultilineFlag(w, 0, 1);
    VyPDFField_SetQuadding(w, 1);
    VyPDFField_GetKidCount(w, &v);
    VyPDFField_SplitFromGroup(o.doc(), w);
    VyPDFField_SetUseExportValues(o.doc(), w, 1);
    VyPDFField_NormalizeCheckFields(o.doc());
    VyPDFField_BuildAppearance(o.doc(), w, 1);
    // Has to be the last call on w, because a successful removal makes the handle unusable.
    VyPDFField_Remove(o.doc(), 0, w);
    // Saving walks the objects once more, so a loop or a broken reference left by the calls above
    // would show here.
    QVERIFY(!saveBytes(o.doc(), 0).isEmpty());
}

// The guiless main starts without a display. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEngineFields)
#include "tst_engine_fields.moc"
