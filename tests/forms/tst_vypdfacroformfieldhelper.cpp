// The AcroForm field helpers: widget lists and the field tree, hit
// testing, text readers and writers, and choice entries with their
// normalising, sorting and comparing.
#include "VyPDFAcroFormFieldHelper.h"
#include "VyPDFLibrary.h"
#include "VyTestPdfWriter.h"

#include <QtTest>

#include <memory>

namespace {

// Builds a small form in memory and checks the field helpers against it: listing widgets, building
// the field tree, hit testing, reading and writing texts, and handling choice entries. The
// document is made afresh before each test, because some tests write to it, and is closed again
// before the library shuts down. Tests that need a widget find it by page and point, so the
// rectangles in formDocument() and the points in the tests must stay in step.
struct DocCloser
{
    // Runs when the pointer is reset or destroyed, and unique_ptr skips it for null.
    void operator()(fpdf_document_t__ *d) const { FPDF_CloseDocument(d); }
};
using DocPtr = std::unique_ptr<fpdf_document_t__, DocCloser>;

// Three pages; a text field on page 1 (index 0), a radio group with two
// widgets on page 3 (index 2) listed before it in Fields, an unnamed widget
// and a nested field on page 2; a list box with options.
QByteArray formDocument()
{
    VyTestPdfWriter pdf;
    const int p1 = pdf.addPage("/MediaBox [0 0 200 200]");
    const int p2 = pdf.addPage("/MediaBox [0 0 200 200]");
    const int p3 = pdf.addPage("/MediaBox [0 0 200 200]");
    // Numbers are reserved first because group and widgets refer to each other, so neither side
    // could be written before the other has a number.
    const int group = pdf.reserve();
    const int r1 = pdf.reserve(), r2 = pdf.reserve();
    const int on = pdf.addStream("");
    // 49152 is 32768 + 16384, the radio flag and the flag that keeps one button on; without the
    // first the field would be a check box.
    pdf.set(group, "<< /FT /Btn /Ff 49152 /T (radios) /Kids [" + pdf.ref(r1) + ' ' + pdf.ref(r2) + "] >>");
    // The widgets have no name or type of their own and take both from the group. Their on-states
    // are a and b, and texts() reads the a of the first one as its export value.
    for (int r : {r1, r2})
        pdf.set(r, "<< /Type /Annot /Subtype /Widget /Parent " + pdf.ref(group) + " /Rect ["
                           + QByteArray::number(r == r1 ? 0 : 50) + " 0 40 40] /AP << /N << /" + (r == r1 ? "a" : "b")
                           + ' ' + pdf.ref(on) + " >> >> >>");
    // These widgets were written with set(), so they still have to be entered in the page's
    // annotation list.
    pdf.listAnnotation(p3, r1);
    pdf.listAnnotation(p3, r2);
    const int text =
            pdf.addAnnotation(p1, "/Subtype /Widget /FT /Tx /T (name) /Rect [10 10 110 30] /V (Ann) /TU (tip)");
    // Shares the strip from x = 100 to 110 with the field "name", which the overlap row of
    // widgetAt() relies on.
    const int overlap = pdf.addAnnotation(p1, "/Subtype /Widget /FT /Tx /T (second) /Rect [100 10 150 30]");
    // Without /T it counts as a widget but gives no named field.
    const int unnamed = pdf.addAnnotation(p2, "/Subtype /Widget /FT /Tx /Rect [0 0 10 10]");
    const int top = pdf.reserve(), mid = pdf.reserve();
    // Field and widget in one object at the end of a three-level branch, which gives the full name
    // order.address.street.
    const int street =
            pdf.addAnnotation(p2, "/Subtype /Widget /FT /Tx /T (street) /Rect [0 20 10 30] /Parent " + pdf.ref(mid));
    pdf.set(top, "<< /T (order) /Kids [" + pdf.ref(mid) + "] >>");
    pdf.set(mid, "<< /T (address) /Parent " + pdf.ref(top) + " /Kids [" + pdf.ref(street) + "] >>");
    // The first option is a plain string, the second a pair of export value and shown text. V
    // holds the shown text of the pair rather than its export value, and DV matches the plain
    // option.
    const int list = pdf.addAnnotation(p2, "/Subtype /Widget /FT /Ch /T (list) /Rect [0 50 50 100] /Opt [(plain) "
                                           "[(ex) (Shown)]] /V (Shown) /DV (plain)");
    // The radio group comes first here although its page is last, so a tree in Fields order could
    // not pass for one in page order.
    pdf.setCatalogEntries("/AcroForm << /Fields [" + pdf.ref(group) + ' ' + pdf.ref(text) + ' ' + pdf.ref(overlap) + ' '
                          + pdf.ref(unnamed) + ' ' + pdf.ref(top) + ' ' + pdf.ref(list) + "] >>");
    Q_UNUSED(p1);
    return pdf.build();
}

} // namespace

class TestVyPDFAcroFormFieldHelper : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(VyPDFLibrary::instance()->initialize()); }
    void cleanupTestCase() { VyPDFLibrary::instance()->shutdown(); }
    // Runs before each test function and, for widgetAt(), before each data row, so a renamed field
    // or changed value does not carry over.
    void init()
    {
        // Kept in a member because the engine goes on reading from these bytes while the document
        // is open. cleanup() has closed the previous document by now, so they may be replaced.
        m_bytes = formDocument();
        m_doc.reset(FPDF_LoadMemDocument64(m_bytes.constData(), size_t(m_bytes.size()), nullptr));
        QVERIFY(m_doc);
    }
    // Closed before the library shuts down.
    void cleanup() { m_doc.reset(); }

    void fieldTree();
    void widgetAt_data();
    void widgetAt();
    void texts();
    void choices();
    void normalizeAndSort();
    void compare();

private:
    // Declared before m_doc, so members are destroyed in the order document, then bytes.
    QByteArray m_bytes;
    DocPtr m_doc;
};

void TestVyPDFAcroFormFieldHelper::fieldTree()
{
    QList<VyPDFAcroFormWidgetEntry> widgets;
    VyPDFAcroFormFieldHelper::listWidgets(m_doc.get(), 3, widgets);
    // Two radio widgets, name, second, the unnamed one, street and list make seven.
    QCOMPARE(widgets.size(), 7);
    QCOMPARE(widgets.first().pageIndex, 0);
    QCOMPARE(widgets.last().pageIndex, 2);

    // The caller owns the nodes and deletes them at the end of the test.
    QList<VyPDFAcroFormFieldNode *> nodes;
    VyPDFAcroFormFieldHelper::collectFieldTree(m_doc.get(), 3, nodes);
    QStringList names;
    for (const VyPDFAcroFormFieldNode *n : qAsConst(nodes))
        names << n->fullName;
    // Page order; the unnamed widget is left out.
    QCOMPARE(names, QStringList({"name", "second", "order.address.street", "list", "radios"}));
    // The partial name is just the last part; the parents "order" and "address" show up in
    // fullName alone.
    QCOMPARE(nodes.at(2)->partialName, QStringLiteral("street"));
    QCOMPARE(nodes.at(0)->partialName, QStringLiteral("name"));
    // Both radio widgets belong to one node, so seven widgets, less the unnamed one, give five
    // nodes.
    QCOMPARE(nodes.last()->widgets.size(), 2);
    QCOMPARE(nodes.last()->pageIndex, qint64(2));
    qDeleteAll(nodes);
}

void TestVyPDFAcroFormFieldHelper::widgetAt_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QString>("name");
    // The point is the top left corner of [10 10 110 30], so the border belongs to the widget.
    QTest::newRow("edge") << 0 << QPointF(10, 30) << "name";
    // x = 105 lies in both 10..110 and 100..150; the field listed first on the page wins.
    QTest::newRow("overlap: first listed") << 0 << QPointF(105, 20) << "name";
    QTest::newRow("second only") << 0 << QPointF(140, 20) << "second";
    QTest::newRow("outside") << 0 << QPointF(5, 5) << QString();
    QTest::newRow("negative page") << -1 << QPointF(10, 30) << QString();
}

void TestVyPDFAcroFormFieldHelper::widgetAt()
{
    QFETCH(int, page);
    QFETCH(QPointF, point);
    QFETCH(QString, name);
    VYPDF_ANNOTDICT w = VyPDFAcroFormFieldHelper::widgetAt(m_doc.get(), page, point);
    // Rows without a hit pass null on to partialName(), which has to answer with an empty string.
    QCOMPARE(VyPDFAcroFormFieldHelper::partialName(w), name);
    QCOMPARE(w == nullptr, name.isEmpty());
}

void TestVyPDFAcroFormFieldHelper::texts()
{
    // The point (20, 20) lies in the rectangle of "name" and left of "second".
    VYPDF_ANNOTDICT text = VyPDFAcroFormFieldHelper::widgetAt(m_doc.get(), 0, QPointF(20, 20));
    QCOMPARE(VyPDFAcroFormFieldHelper::value(text), QStringLiteral("Ann"));
    QCOMPARE(VyPDFAcroFormFieldHelper::alternateName(text), QStringLiteral("tip"));
    // The field was written without a mapping name, and a missing entry reads as an empty string.
    QCOMPARE(VyPDFAcroFormFieldHelper::mappingName(text), QString());
    QCOMPARE(VyPDFAcroFormFieldHelper::value(nullptr), QString());
    QVERIFY(VyPDFAcroFormFieldHelper::setValue(text, QStringLiteral("Bob")));
    QCOMPARE(VyPDFAcroFormFieldHelper::value(text), QStringLiteral("Bob"));
    QVERIFY(VyPDFAcroFormFieldHelper::setMappingName(m_doc.get(), text, QStringLiteral("map")));
    QCOMPARE(VyPDFAcroFormFieldHelper::mappingName(text), QStringLiteral("map"));
    // "second" is already the name of the other field on page 1, so the writer succeeds but adds a
    // number to keep names distinct.
    QVERIFY(VyPDFAcroFormFieldHelper::setPartialName(m_doc.get(), text, QStringLiteral("second")));
    QCOMPARE(VyPDFAcroFormFieldHelper::partialName(text), QStringLiteral("second1"));
    // Writers report what the engine did: a text field has no captions.
    QVERIFY(!VyPDFAcroFormFieldHelper::setCaption(text, 0, QStringLiteral("x")));
    QVERIFY(!VyPDFAcroFormFieldHelper::setValue(nullptr, QStringLiteral("x")));

    // The first radio widget spans 0 to 40 in both directions, so this point finds the one with
    // on-state a.
    VYPDF_ANNOTDICT radio = VyPDFAcroFormFieldHelper::widgetAt(m_doc.get(), 2, QPointF(20, 20));
    QCOMPARE(VyPDFAcroFormFieldHelper::exportValue(m_doc.get(), radio, false), QStringLiteral("a"));
    QCOMPARE(VyPDFAcroFormFieldHelper::exportValue(nullptr, radio, false), QString());
    // Off is the reserved name of the unchecked state and cannot serve as an on-state. The read
    // that follows shows that a refused write changes nothing.
    QVERIFY(!VyPDFAcroFormFieldHelper::setExportValue(m_doc.get(), radio, QStringLiteral("Off"), false));
    QCOMPARE(VyPDFAcroFormFieldHelper::exportValue(m_doc.get(), radio, false), QStringLiteral("a"));
    // PDF names are case sensitive, so "off" is an ordinary name and is accepted.
    QVERIFY(VyPDFAcroFormFieldHelper::setExportValue(m_doc.get(), radio, QStringLiteral("off"), false));
    QCOMPARE(VyPDFAcroFormFieldHelper::exportValue(m_doc.get(), radio, false), QStringLiteral("off"));
    QVERIFY(!VyPDFAcroFormFieldHelper::setExportValue(m_doc.get(), radio, QStringLiteral("x"), true)); // no Opt
}

void TestVyPDFAcroFormFieldHelper::choices()
{
    VYPDF_ANNOTDICT list = VyPDFAcroFormFieldHelper::widgetAt(m_doc.get(), 1, QPointF(10, 60));
    QList<VyPDFChoiceEntry> entries = VyPDFAcroFormFieldHelper::choiceEntries(list);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).text, QStringLiteral("plain"));
    QCOMPARE(entries.at(0).value, QString()); // a plain option has no export value
    // DV is (plain), which matches this option's text.
    QVERIFY(entries.at(0).isDefault);
    QCOMPARE(entries.at(1).value, QStringLiteral("ex"));
    QVERIFY(!entries.at(1).isSelected); // V names the export value, not the text
    // Written back: the plain option stays plain; an entry without text is
    // not written, and the indices count the options written.
    entries.insert(0, VyPDFChoiceEntry(false, true, QString(), QStringLiteral("lost")));
    // The insert moved the pair from index 1 to 2. Once the entry without text is skipped it is
    // option 1 again, so a selection written with index 2 would miss it.
    entries[2].isSelected = true;
    VyPDFAcroFormFieldHelper::setChoiceEntries(list, entries, true, true, true);
    const QList<VyPDFChoiceEntry> back = VyPDFAcroFormFieldHelper::choiceEntries(list);
    QCOMPARE(back.size(), 2);
    QCOMPARE(back.at(0).text, QStringLiteral("plain"));
    QCOMPARE(back.at(0).value, QString());
    QVERIFY(back.at(0).isDefault);
    // The skipped entry was marked as selected at index 0; its mark must not pass to the plain
    // option, which now has that index.
    QVERIFY(!back.at(0).isSelected);
    QVERIFY(back.at(1).isSelected);
    QCOMPARE(VyPDFAcroFormFieldHelper::choiceEntries(nullptr).size(), 0);
}

void TestVyPDFAcroFormFieldHelper::normalizeAndSort()
{
    QList<VyPDFChoiceEntry> entries;
    // The constructor takes the default flag first, then the selected flag: entries 1 and 2 are
    // defaults, entries 2 and 4 are selected.
    for (int i = 0; i < 5; ++i)
        entries << VyPDFChoiceEntry(i == 1 || i == 2, i == 2 || i == 4, QString::number(i), QString());
    VyPDFAcroFormFieldHelper::normalizeSingleChoice(entries);
    // The first marked entry of each kind stays: 1 of the defaults 1 and 2, and 2 of the selected
    // 2 and 4. The two flags are settled independently.
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(entries.at(i).isSelected, i == 2);
        QCOMPARE(entries.at(i).isDefault, i == 1);
    }
    QList<VyPDFChoiceEntry> sorted {VyPDFChoiceEntry(false, false, "a", "1"), VyPDFChoiceEntry(false, false, "B", "2"),
                                    VyPDFChoiceEntry(false, true, "a", "3")};
    // Upper case sorts before lower case, so "B" comes ahead of "a", and the two entries with the
    // text "a" stay in the order 1, 3.
    VyPDFAcroFormFieldHelper::sortChoiceEntries(sorted);
    QCOMPARE(sorted.at(0).text, QStringLiteral("B"));
    QCOMPARE(sorted.at(1).value, QStringLiteral("1"));
    QCOMPARE(sorted.at(2).value, QStringLiteral("3"));
}

void TestVyPDFAcroFormFieldHelper::compare()
{
    const QList<VyPDFChoiceEntry> a {VyPDFChoiceEntry(true, false, "x", "1")};
    QList<VyPDFChoiceEntry> b = a;
    QVERIFY(VyPDFAcroFormFieldHelper::sameEntryTexts(a, b));
    QVERIFY(VyPDFAcroFormFieldHelper::sameEntryTexts({}, {}));
    // Writing through b detaches it from the list it shares with a, so a keeps the value "1".
    b[0].value = "2";
    QVERIFY(!VyPDFAcroFormFieldHelper::sameEntryTexts(a, b));
    // The texts differ by now, but this comparison looks at the selected flags alone.
    QVERIFY(VyPDFAcroFormFieldHelper::sameSelectedFlags(a, b));
    b[0].isDefault = false;
    QVERIFY(!VyPDFAcroFormFieldHelper::sameDefaultFlags(a, b));
    // Lists of different length never count as the same, here one entry against none.
    QVERIFY(!VyPDFAcroFormFieldHelper::sameSelectedFlags(a, {}));
}

// No widgets are used, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestVyPDFAcroFormFieldHelper)
#include "tst_vypdfacroformfieldhelper.moc"
