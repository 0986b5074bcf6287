// The Qt-typed access to destinations, actions, bookmarks, links and named
// destinations, over documents made here.
#include "../common/VyTestPdfWriter.h"

#include "VyPDFEngineAccess.h"
#include "VyPDFLibrary.h"

#include "fpdfview.h"
#include "vypdf_nav.h"

#include <QtTest>
#include <cmath>
#include <limits>

// Builds small PDFs in memory, opens them with the engine and compares what the Qt-typed helpers
// return with records written by hand. document() makes the bytes, NavDoc opens them and hands out
// link and action handles of the first page, and dest() makes the expected record. Some tests
// write through the helpers and read the same open document back. The engine must be initialised
// before a document is opened, which initTestCase() does ahead of the other slots. The metatype
// declared here lets destination records travel through QTest data columns.
Q_DECLARE_METATYPE(VyPDFDestinationData)

namespace {

// Three letter-size pages, the first with one link annotation per entry
// text; the extra objects are 6, 7, ... and "%P0%" ... name the pages.
QByteArray document(const QVector<QByteArray> &links, const QByteArray &catalogExtra = QByteArray(),
                    const QVector<QByteArray> &extras = {})
{
    VyTestPdfWriter pdf;
    const QByteArray letter = "/MediaBox [0 0 612 792]";
    const int first = pdf.addPage(letter);
    pdf.addPage(letter);
    pdf.addPage(letter);
    // Added before the annotations, so the object numbers that tests write by hand, such as "6 0
    // R", do not depend on how many links there are.
    for (const QByteArray &e : extras)
        pdf.add(e);
    // The links share one rectangle, so tests tell them apart by their order on the page and not
    // by position.
    for (const QByteArray &l : links)
        pdf.addAnnotation(first, "/Subtype /Link /Rect [0 0 50 50] " + l);
    pdf.setCatalogEntries(catalogExtra);
    return pdf.build();
}

// A document opened from bytes with its first page and the links there;
// closed at the end of the scope.
class NavDoc
{
public:
    explicit NavDoc(const QByteArray &bytes)
        : doc(FPDF_LoadMemDocument64(bytes.constData(), size_t(bytes.size()), nullptr)),
          page(doc ? FPDF_LoadPage(doc, 0) : nullptr)
    { }
    ~NavDoc()
    {
        // The page belongs to the document and has to be closed before it.
        FPDF_ClosePage(page);
        FPDF_CloseDocument(doc);
    }
    // The destructor closes both handles, so a copy would close them a second time.
    NavDoc(const NavDoc &) = delete;
    NavDoc &operator=(const NavDoc &) = delete;

    // n counts from 0. The walk starts afresh on each call, so calls may come in any order; with
    // fewer than n + 1 links the result is null.
    FPDF_LINK linkAt(int n) const
    {
        // The engine's cursor: it must start at 0 and be passed back unchanged between the calls
        // of one walk.
        int pos = 0;
        FPDF_LINK link = nullptr;
        for (int i = 0; i <= n; ++i)
            if (!FPDFLink_Enumerate(page, &pos, &link))
                return nullptr;
        return link;
    }
    FPDF_ACTION action(int n = 0) const { return FPDFLink_GetAction(linkAt(n)); }

    // Declared before page because members are initialised in declaration order and page is loaded
    // from doc.
    FPDF_DOCUMENT const doc;
    FPDF_PAGE const page;
};

// Builds an expected record. It is valid when there is both a page and a view kind; otherwise the
// kind becomes 0 but the page index stays, so dest(3, 0, {}) is invalid and still says page 3.
VyPDFDestinationData dest(int page, int kind, std::initializer_list<std::pair<char, double>> values)
{
    VyPDFDestinationData d;
    d.valid = page >= 0 && kind != 0;
    d.pageIndex = page;
    d.viewKind = d.valid ? kind : 0;
    // A letter sets a value together with its "has" flag, which keeps a given 0 apart from a
    // missing value: {'t', 0} has a top, {} has none. Other letters are ignored.
    for (const auto &v : values) {
        switch (v.first) {
        case 'l':
            d.left = v.second;
            d.hasLeft = true;
            break;
        case 't':
            d.top = v.second;
            d.hasTop = true;
            break;
        case 'r':
            d.right = v.second;
            d.hasRight = true;
            break;
        case 'b':
            d.bottom = v.second;
            d.hasBottom = true;
            break;
        case 'z':
            d.zoom = v.second;
            d.hasZoom = true;
            break;
        }
    }
    return d;
}

} // namespace

// Documents are opened inside the slot that uses them, so changes made by one slot cannot reach
// another. Slots with a _data partner run once per row.
class TestNavEngineAccess : public QObject
{
    Q_OBJECT
private slots:
    // When this check fails QTest runs none of the other slots, so they may rely on an initialised
    // library.
    void initTestCase() { QVERIFY(VyPDFLibrary::instance()->initialize()); }

    void makeDestination_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<float>>("parameters");
        QTest::addColumn<VyPDFDestinationData>("expected");
        // Parameters are taken by position and the kind decides their meaning: kind 1 reads left,
        // top, zoom, and a list that ends early leaves the rest not given.
        QTest::newRow("xyz two values") << 2 << 1 << QList<float> {10, 20} << dest(2, 1, {{'l', 10}, {'t', 20}});
        // A zoom of 0 counts as not given, so the expected record is the same as in the row above.
        QTest::newRow("xyz zoom 0") << 2 << 1 << QList<float> {10, 20, 0} << dest(2, 1, {{'l', 10}, {'t', 20}});
        QTest::newRow("xyz zoom") << 0 << 1 << QList<float> {1, 2, 1.5f}
                                  << dest(0, 1, {{'l', 1}, {'t', 2}, {'z', 1.5}});
        // Without a page the kind is dropped as well: 1 goes in and 0 is expected.
        QTest::newRow("no page") << -1 << 1 << QList<float> {10, 20} << dest(-1, 0, {});
        QTest::newRow("no kind") << 3 << 0 << QList<float> {10} << dest(3, 0, {});
        // Kind 5 reads left, bottom, right, top in that order, so 2 is the bottom and 4 the top.
        // The fifth value is ignored.
        QTest::newRow("fitr") << 1 << 5 << QList<float> {1, 2, 3, 4, 5}
                              << dest(1, 5, {{'l', 1}, {'b', 2}, {'r', 3}, {'t', 4}});
        QTest::newRow("fith") << 1 << 3 << QList<float> {7, 8} << dest(1, 3, {{'t', 7}});
        QTest::newRow("fitbv") << 1 << 8 << QList<float> {7} << dest(1, 8, {{'l', 7}});
        QTest::newRow("fit ignores values") << 1 << 2 << QList<float> {7} << dest(1, 2, {});
    }
    void makeDestination()
    {
        QFETCH(int, page);
        QFETCH(int, kind);
        QFETCH(QList<float>, parameters);
        QFETCH(VyPDFDestinationData, expected);
        const VyPDFDestinationData d = makeDestinationData(page, kind, parameters);
        QVERIFY(d == expected);
        // Compared on its own as well because QCOMPARE prints both numbers on failure, where
        // QVERIFY shows just the expression.
        QCOMPARE(d.pageIndex, page);
    }

    void destinationEquality()
    {
        const VyPDFDestinationData a = dest(1, 1, {{'l', 5}});
        QVERIFY(a == dest(1, 1, {{'l', 5}}));
        QVERIFY(a != dest(1, 1, {{'l', 6}}));
        // A top given as 0 differs from a top that is not given, so the flags take part in the
        // comparison and not just the values.
        QVERIFY(a != dest(1, 1, {{'l', 5}, {'t', 0}}));
        QVERIFY(a != dest(2, 1, {{'l', 5}}));
        // A value that is not given does not count.
        VyPDFDestinationData b = a;
        b.top = 99;
        QVERIFY(a == b);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const VyPDFDestinationData n = dest(1, 1, {{'z', nan}});
        // A given NaN is unequal even to itself, as with plain doubles. A shortcut in the operator
        // for comparing an object with itself would break this.
        QVERIFY(!(n == n));
        QVERIFY(VyPDFDestinationData() == VyPDFDestinationData());
        QVERIFY(!VyPDFDestinationData().valid);
        // The default index is -1 because 0 would name the first page.
        QCOMPARE(VyPDFDestinationData().pageIndex, -1);
    }

    // Null parameters of the file come out as values that are not given.
    void readDestination_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<VyPDFDestinationData>("expected");
        QTest::newRow("xyz nulls") << QByteArray("/Dest [%P1% /XYZ null null null]") << dest(1, 1, {});
        // Left and top of 0 are real positions, while zoom 0 means the same as null in PDF and is
        // therefore missing from the record.
        QTest::newRow("xyz zeros") << QByteArray("/Dest [%P1% /XYZ 0 0 0]") << dest(1, 1, {{'l', 0}, {'t', 0}});
        QTest::newRow("xyz mixed") << QByteArray("/Dest [%P2% /XYZ 10 null 2]") << dest(2, 1, {{'l', 10}, {'z', 2}});
        // A null keeps its place in the array: 3 is still the right and 4 the top, and just the
        // bottom is missing.
        QTest::newRow("fitr with null") << QByteArray("/Dest [%P0% /FitR 1 null 3 4]")
                                        << dest(0, 5, {{'l', 1}, {'r', 3}, {'t', 4}});
        QTest::newRow("fith") << QByteArray("/Dest [%P2% /FitH 250]") << dest(2, 3, {{'t', 250}});
        // A mode that is not known gives kind 0 and an invalid record, but the page index 2 is
        // still reported.
        QTest::newRow("unknown mode") << QByteArray("/Dest [%P2% /Zoom 1]") << dest(2, 0, {});
        QTest::newRow("no page") << QByteArray("/Dest [null /Fit]") << VyPDFDestinationData();
        // The name is looked up in the name tree that readDestination() puts into the document,
        // where it leads to page 1 with /FitV 33: kind 4, left 33.
        QTest::newRow("named") << QByteArray("/Dest (there)") << dest(1, 4, {{'l', 33}});
        // This link has no /Dest of its own, so the destination has to come from its GoTo action.
        QTest::newRow("through action") << QByteArray("/A << /S /GoTo /D [%P0% /FitB] >>") << dest(0, 6, {});
        QTest::newRow("none") << QByteArray("/A << /S /URI /URI (x) >>") << VyPDFDestinationData();
        // Values no page has count as not given.
        QTest::newRow("absurd xyz") << QByteArray("/Dest [%P1% /XYZ 1e30 -2000000 1e30]") << dest(1, 1, {});
        // Just the absurd right value is dropped; its neighbours and the kind stay, so the record
        // remains valid.
        QTest::newRow("absurd fitr") << QByteArray("/Dest [%P0% /FitR 1 2 1e30 4]")
                                     << dest(0, 5, {{'l', 1}, {'b', 2}, {'t', 4}});
    }
    void readDestination()
    {
        QFETCH(QByteArray, entries);
        QFETCH(VyPDFDestinationData, expected);
        NavDoc d(document({entries}, "/Names << /Dests << /Names [(there) [%P1% /FitV 33]] >> >>"));
        QVERIFY(d.page);
        const VyPDFDestinationData got = linkDestinationData(d.doc, d.linkAt(0));
        QVERIFY2(got == expected, qPrintable(QStringLiteral("page %1 kind %2 valid %3")
                                                     .arg(got.pageIndex)
                                                     .arg(got.viewKind)
                                                     .arg(got.valid)));
        QCOMPARE(got.pageIndex, expected.pageIndex);
        // A null link gives the default record even with an open document.
        QVERIFY(linkDestinationData(d.doc, nullptr) == VyPDFDestinationData());
    }

    void namedDestinations()
    {
        // Names come from two places: the name tree under /Names and the older /Dests dictionary
        // of the catalog. The first link holds its name directly, the second through an action.
        NavDoc d(
                document({"/Dest /second", "/A << /S /GoTo /D (first) >>"},
                         "/Names << /Dests << /Names [(first) [%P1% /Fit] (\\376\\377\\000\\374) [%P2% /FitH 9]] >> >> "
                         "/Dests << /second [%P2% /XYZ 1 2 3] >>"));
        QVERIFY(d.page);
        // Two names from the tree and one from the dictionary. The tree comes first, so "second"
        // has index 2.
        QCOMPARE(namedDestinationCount(d.doc), 3);
        QCOMPARE(namedDestinationName(d.doc, 0), QStringLiteral("first"));
        // In the file this name is a UTF-16 string with a byte order mark, which must not show up
        // in the result.
        QCOMPARE(namedDestinationName(d.doc, 1), QStringLiteral("\u00fc"));
        QCOMPARE(namedDestinationName(d.doc, 2), QStringLiteral("second"));
        QCOMPARE(namedDestinationName(d.doc, 3), QString());
        QCOMPARE(namedDestinationName(d.doc, -1), QString());
        QVERIFY(namedDestinationData(d.doc, QStringLiteral("second")) == dest(2, 1, {{'l', 1}, {'t', 2}, {'z', 3}}));
        QVERIFY(namedDestinationData(d.doc, QStringLiteral("nope")) == VyPDFDestinationData());
        QCOMPARE(linkNamedDestination(d.linkAt(0)), QStringLiteral("second"));
        // The name belongs to the action of this link, so asking the link itself gives nothing;
        // the first link is the opposite case.
        QCOMPARE(linkNamedDestination(d.linkAt(1)), QString());
        QCOMPARE(actionNamedDestination(d.action(1)), QStringLiteral("first"));
        QCOMPARE(actionNamedDestination(d.action(0)), QString());
        QCOMPARE(namedDestinationCount(nullptr), 0);
    }

    // One walk gives the names in index order; entries without destination
    // are left out, a cyclic tree ends, and the visitor can stop the walk.
    void visitNamedDestinations()
    {
        // Object 6 lists itself among its kids, so a walk that does not remember its nodes would
        // never end. "gone" is null and "broken" is a number, so both are skipped, while "b" shows
        // that a dictionary with /D counts as a destination.
        NavDoc d(document(
                {}, "/Names << /Dests 6 0 R >> /Dests << /second [%P2% /XYZ 1 2 3] /broken 5 >>",
                {"<< /Kids [7 0 R 6 0 R] >>", "<< /Names [(a) [%P0% /Fit] (gone) null (b) << /D [%P1% /Fit] >>] >>"}));
        QVERIFY(d.page);
        QStringList names;
        visitNamedDestinationNames(d.doc, [&](const QString &name) {
            names << name;
            return true;
        });
        QCOMPARE(names, QStringList({"a", "b", "second"}));
        names.clear();
        visitNamedDestinationNames(d.doc, [&](const QString &name) {
            names << name;
            // False comes back with the second name, which has been delivered by then: "b" is in
            // the list and "second" is never reached.
            return names.size() < 2;
        });
        QCOMPARE(names, QStringList({"a", "b"}));
        visitNamedDestinationNames(nullptr, [&](const QString &) { return true; });
        // Without a visitor the engine function reports -1, which cannot be mistaken for a count.
        QCOMPARE(VyPDF_VisitNamedDests(d.doc, nullptr, nullptr), -1);
    }

    void actionTexts()
    {
        const QByteArray js = "app.alert('\xc3\xa9');";
        // The script stream starts with the three bytes of a UTF-8 mark, hence the + 3: 16 bytes
        // of script give a /Length of 19. The mark is not part of the expected script.
        NavDoc d(
                document({"/A << /S /URI /URI (https://example.org/a?b=c) >>", "/A << /S /Launch /F (sub/file.txt) >>",
                          "/A << /S /Named /N /LastPage >>", "/A << /S /JavaScript /JS 6 0 R >>",
                          "/A << /S /GoToR /F << /UF (\\376\\377\\000\\344\\000.\\000p\\000d\\000f) >> /D [0 /Fit] >>"},
                         QByteArray(),
                         {"<< /Length " + QByteArray::number(js.size() + 3) + " >>\nstream\n\xef\xbb\xbf" + js
                          + "\nendstream"}));
        QVERIFY(d.page);
        QCOMPARE(actionURIPath(d.doc, d.action(0)), QStringLiteral("https://example.org/a?b=c"));
        QCOMPARE(actionFilePath(d.action(1)), QStringLiteral("sub/file.txt"));
        QCOMPARE(namedActionName(d.action(2)), QStringLiteral("LastPage"));
        QCOMPARE(javaScriptActionScript(d.action(3)), QString::fromUtf8(js));
        // A GoToR action names a file too, here through /UF as UTF-16 text, and is read by the
        // same helper as Launch.
        QCOMPARE(actionFilePath(d.action(4)), QStringLiteral("\u00e4.pdf"));
        // Texts of other kinds are empty.
        QCOMPARE(actionFilePath(d.action(0)), QString());
        QCOMPARE(actionURIPath(d.doc, d.action(1)), QString());
        QCOMPARE(namedActionName(d.action(0)), QString());
        QCOMPARE(javaScriptActionScript(d.action(0)), QString());
        QCOMPARE(actionFilePath(nullptr), QString());
        QCOMPARE(actionURIPath(d.doc, nullptr), QString());
    }

    void bookmarks()
    {
        NavDoc d(document({}, "/Outlines 6 0 R",
                          {"<< /First 7 0 R /Last 7 0 R /Count 1 >>",
                           "<< /Title (Intro) /Parent 6 0 R /C [0 0.5 1] /Dest [%P1% /XYZ null 100 null] >>"}));
        QVERIFY(d.doc);
        // A null parent asks for the first item at the top level of the outline.
        FPDF_BOOKMARK bm = FPDFBookmark_GetFirstChild(d.doc, nullptr);
        QVERIFY(bm);
        QCOMPARE(bookmarkTitle(bm), QStringLiteral("Intro"));
        QCOMPARE(bookmarkColor(bm), QColor::fromRgbF(0, 0.5, 1));
        // Without a bookmark the colour falls back to black and not to an invalid QColor.
        QCOMPARE(bookmarkColor(nullptr), QColor(Qt::black));
        QVERIFY(bookmarkDestinationData(d.doc, bm) == dest(1, 1, {{'t', 100}}));
        // The destination is an explicit array, so there is no name to report.
        QCOMPARE(bookmarkNamedDestination(bm), QString());
        QCOMPARE(bookmarkTitle(nullptr), QString());
    }

    // The chain visits each action once, depth first in order.
    void chain_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("single") << QByteArray("/A 6 0 R") << QStringList {"a"};
        // Object 7 names itself as /Next; it must be listed once and the walk must end.
        QTest::newRow("next points back") << QByteArray("/A 7 0 R") << QStringList {"self"};
        // "top" leads to 9, which gives "a", then its own list "x" and "y". "y" points back to 9,
        // which has been visited, so the walk returns to the list of "top" and adds "b".
        QTest::newRow("depth first") << QByteArray("/A 8 0 R") << QStringList {"top", "a", "x", "y", "b"};
        QTest::newRow("loop through two") << QByteArray("/A 11 0 R") << QStringList {"p", "q"};
    }
    void chain()
    {
        QFETCH(QByteArray, entries);
        QFETCH(QStringList, names);
        NavDoc d(document({entries}, QByteArray(),
                          {"<< /S /Named /N /a >>", // 6
                           "<< /S /Named /N /self /Next 7 0 R >>", // 7
                           "<< /S /Named /N /top /Next [9 0 R << /S /Named /N /b >>] >>", // 8
                           "<< /S /Named /N /a /Next [<< /S /Named /N /x >> 10 0 R] >>", // 9
                           "<< /S /Named /N /y /Next 9 0 R >>", // 10
                           "<< /S /Named /N /p /Next << /S /Named /N /q /Next 11 0 R >> >>"})); // 11
        QVERIFY(d.page);
        // A made-up handle that actionChain() has to clear before filling the list. It must not be
        // read as an action, so the list has to be replaced and not appended to.
        QList<FPDF_ACTION> actions {reinterpret_cast<FPDF_ACTION>(quintptr(1))};
        actionChain(d.action(0), actions);
        QStringList got;
        for (FPDF_ACTION a : actions)
            got << namedActionName(a);
        QCOMPARE(got, names);
        // Without an action the list is still cleared, so no handles of an earlier chain remain.
        actionChain(nullptr, actions);
        QVERIFY(actions.isEmpty());
    }

    // Records written as destinations read back equal; a missing value is
    // written as null.
    void writeDestinations_data()
    {
        QTest::addColumn<VyPDFDestinationData>("record");
        QTest::newRow("fitr without bottom") << dest(1, 5, {{'l', 1}, {'r', 3}, {'t', 4}});
        QTest::newRow("xyz top only") << dest(2, 1, {{'t', 100}});
        QTest::newRow("xyz all") << dest(0, 1, {{'l', 5}, {'t', 6}, {'z', 1.5}});
        QTest::newRow("fitbv") << dest(2, 8, {{'l', 20}});
        QTest::newRow("fitb") << dest(1, 6, {});
    }
    void writeDestinations()
    {
        QFETCH(VyPDFDestinationData, record);
        // Both targets start out with something else, the link with a /Fit destination and the
        // bookmark with a URI action, so the writes have to replace what is there.
        NavDoc d(document({"/A << /S /GoTo /D [%P0% /Fit] >>"}, "/Outlines 6 0 R",
                          {"<< /First 7 0 R /Last 7 0 R >>", "<< /Title (x) /A << /S /URI /URI (u) >> >>"}));
        FPDF_BOOKMARK bm = FPDFBookmark_GetFirstChild(d.doc, nullptr);
        QVERIFY(d.page && bm);
        setActionDestination(d.doc, d.action(0), record);
        QVERIFY(readDestinationData(d.doc, FPDFAction_GetDest(d.doc, d.action(0))) == record);
        setBookmarkDestination(d.doc, bm, record);
        QVERIFY(bookmarkDestinationData(d.doc, bm) == record);
        // The URI action must be gone after the write; otherwise the bookmark would have two
        // targets.
        QVERIFY(!FPDFBookmark_GetAction(bm));
        // The array must keep four entries. Leaving out the missing bottom would move the right
        // value 3 into its place, and the record would read back wrongly.
        if (record.viewKind == 5) {
            unsigned int count = 0;
            float values[4];
            int has[4];
            QCOMPARE(VyPDFDest_GetViewEx(FPDFAction_GetDest(d.doc, d.action(0)), &count, values, has), 5);
            QCOMPARE(count, 4u);
            QCOMPARE(has[1], 0); // bottom is null in the array
        }
    }

    void writeBookmarkTitleAndColor()
    {
        NavDoc d(document({}, "/Outlines 6 0 R", {"<< /First 7 0 R /Last 7 0 R >>", "<< /Title (x) >>"}));
        FPDF_BOOKMARK bm = FPDFBookmark_GetFirstChild(d.doc, nullptr);
        QVERIFY(bm);
        // The dash lies outside Latin-1, so storing the title in that encoding would lose it.
        setBookmarkTitle(bm, QStringLiteral("\u00dcbersicht \u2013 1"));
        QCOMPARE(bookmarkTitle(bm), QStringLiteral("\u00dcbersicht \u2013 1"));
        setBookmarkColor(bm, QColor(255, 0, 0));
        QCOMPARE(bookmarkColor(bm), QColor(255, 0, 0));
        // Null bookmarks are ignored; the test passes when these calls simply return.
        setBookmarkTitle(nullptr, QStringLiteral("x"));
        setBookmarkColor(nullptr, Qt::red);
    }

    void actionTypeNames_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("longForm");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("name");
        // The empty flag matters for type 0 in the long form; the row for type 10 below shows it
        // ignored there.
        QTest::newRow("empty long") << 0 << true << true << "Empty action";
        QTest::newRow("unknown short") << 0 << false << false << "Unknown";
        QTest::newRow("goto long") << 1 << true << false << "Go to this document's destination";
        // The space at the end is part of the expected text.
        QTest::newRow("named short") << 10 << false << false << "Named ";
        QTest::newRow("named short ignores empty") << 10 << false << true << "Named ";
        QTest::newRow("3d view") << 18 << false << false << "Goto 3D View";
        QTest::newRow("transition long") << 17 << true << false << "Control document transition drawing during actions";
        // Types outside the table, 19 as well as -1, give an empty text and must not index past
        // it.
        QTest::newRow("beyond") << 19 << true << false << "";
        QTest::newRow("negative") << -1 << false << true << "";
    }
    void actionTypeNames()
    {
        QFETCH(int, type);
        QFETCH(bool, longForm);
        QFETCH(bool, empty);
        QFETCH(QString, name);
        QCOMPARE(VyPDFActionHelper::actionTypeName(type, longForm, empty), name);
    }

    void infoKeys()
    {
        // The position in this list is the index passed in, from 0 for "Title" to 7 for "ModDate";
        // the neighbours 8 and -1 give an empty key.
        const QStringList keys {"Title",   "Author",   "Subject",      "Keywords",
                                "Creator", "Producer", "CreationDate", "ModDate"};
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(documentInfoKey(i), keys[i]);
        QCOMPARE(documentInfoKey(8), QString());
        QCOMPARE(documentInfoKey(-1), QString());
    }

    void byteArrayBlocks_data()
    {
        QTest::addColumn<unsigned long>("position");
        QTest::addColumn<unsigned long>("size");
        QTest::addColumn<int>("result");
        QTest::newRow("tail") << 6ul << 4ul << 1;
        // 7 + 4 is 11, one more than the 10 bytes there are. The block is refused as a whole and
        // not cut short.
        QTest::newRow("past the end") << 7ul << 4ul << 0;
        QTest::newRow("start") << 0ul << 10ul << 1;
        QTest::newRow("at size") << 10ul << 1ul << 0;
        // 2 plus the largest unsigned long wraps around to 1, so a check that merely adds position
        // and size would let this through.
        QTest::newRow("wrapping size") << 2ul << ~0ul << 0; // would read far past the data
        QTest::newRow("empty block") << 4ul << 0ul << 1;
    }
    void byteArrayBlocks()
    {
        QFETCH(unsigned long, position);
        QFETCH(unsigned long, size);
        QFETCH(int, result);
        QByteArray data("0123456789");
        // Filled with dashes to show that a refused read has left the buffer untouched.
        QByteArray out(10, '-');
        QCOMPARE(byteArrayGetBlock(&data, position, reinterpret_cast<unsigned char *>(out.data()), size), result);
        if (result)
            QCOMPARE(out.left(int(size)), data.mid(int(position), int(size)));
        else
            QCOMPARE(out, QByteArray(10, '-'));
    }

    // A document read through the callback opens like one from memory.
    void byteArrayLoads()
    {
        // The engine fetches bytes through the callback while the document is open, so data has to
        // live, unchanged, until the document is closed.
        QByteArray data = document({});
        FPDF_FILEACCESS access {(unsigned long)data.size(), byteArrayGetBlock, &data};
        FPDF_DOCUMENT doc = FPDF_LoadCustomDocument(&access, nullptr);
        QVERIFY(doc);
        QCOMPARE(FPDF_GetPageCount(doc), 3);
        FPDF_CloseDocument(doc);
    }
};

QTEST_MAIN(TestNavEngineAccess)
#include "tst_nav_engine_access.moc"
