// Reading actions, destinations, named destinations, links and outline
// items from small documents made here.
#include "EngineTestUtil.h"
#include "NavTestDoc.h"
#include "VyPeerProgram.h"

#include "fpdfview.h"
#include "vypdf_nav.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Asks for the size in bytes first, then fetches the text. A size of 0 means there is no such text
// and gives a marker, which keeps it apart from an empty text, whose size still counts the
// terminator.
QString utf16(unsigned long (*fn)(FPDF_ACTION, void *, unsigned long), FPDF_ACTION a)
{
    const unsigned long n = fn(a, nullptr, 0);
    if (n == 0)
        return QStringLiteral("<none>");
    QByteArray buf(int(n), '\0');
    // The second call has to report the same size as the first, or callers could not rely on the
    // buffer they made.
    if (fn(a, buf.data(), n) != n)
        return QStringLiteral("<size changed>");
    return fromUtf16Buffer(buf);
}

// The counterpart of utf16() for texts of single bytes. It checks that the terminator was written
// and returns the text without it, so an empty text is an empty array and a missing one the
// marker.
QByteArray bytes8(FPDF_ACTION a, unsigned long (*fn)(FPDF_ACTION, void *, unsigned long))
{
    const unsigned long n = fn(a, nullptr, 0);
    if (n == 0)
        return "<none>";
    QByteArray buf(int(n), '\0');
    fn(a, buf.data(), n);
    if (!buf.endsWith('\0'))
        return "<no terminator>";
    return buf.left(buf.size() - 1);
}

// Gives FPDFAction_GetFilePath the exact function type that bytes8() takes.
unsigned long filePath(FPDF_ACTION a, void *b, unsigned long n)
{
    return FPDFAction_GetFilePath(a, b, n);
}

// FPDFAction_GetURIPath also needs the document, for its base URI, but the function type of
// bytes8() has no parameter for it. A test has to set this to its open document before it passes
// uriPath.
FPDF_DOCUMENT g_uriDoc = nullptr;
unsigned long uriPath(FPDF_ACTION a, void *b, unsigned long n)
{
    return FPDFAction_GetURIPath(g_uriDoc, a, b, n);
}

// The targets MuPDF gives the links of the first page ("#page=2&view=Fit"),
// one a line; "<no mutool>" when mutool cannot be run.
QByteArray mutoolLinkTargets(const QByteArray &pdf)
{
    // The directory and both files are deleted when this goes out of scope, so mutool has to
    // finish before the function returns.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("links.pdf"));
    const QString script = dir.filePath(QStringLiteral("links.js"));
    QFile js(script);
    if (!VyTestPdfWriter::writeFile(file, pdf) || !js.open(QIODevice::WriteOnly))
        return "<no file>";
    js.write("var links = new Document(scriptArgs[0]).loadPage(0).getLinks();\n"
             "for (var i = 0; i < links.length; ++i) print(links[i].uri);\n");
    // Closing writes out what is still buffered; mutool could otherwise read an incomplete script.
    js.close();
    const VyPeerRun run = runPeer(QStringLiteral("mutool"), {QStringLiteral("run"), script, file});
    // Any exit code other than 0 is reported as a missing mutool. Trimming takes off the last line
    // break, so one target compares equal to a plain string and no links give an empty array.
    return run.exitCode == 0 ? run.output.trimmed() : QByteArray("<no mutool>");
}

} // namespace

// The tests of reading come first, followed by those that change a document and read it back. All
// of them open small documents built in memory, where page references are written as %P0% to %P2%.
class TestEngineNav : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    void actionType_data()
    {
        // The type column is what FPDFAction_GetType reports, and raw is the finer number of
        // VyPDFAction_GetRawType. Several kinds that share type 0 can be told apart by raw alone.
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("raw");
        QTest::newRow("goto") << QByteArray("<< /S /GoTo /D [%P1% /Fit] >>") << 1 << 1;
        QTest::newRow("gotor") << QByteArray("<< /Type /Action /S /GoToR /F (a.pdf) /D [0 /Fit] >>") << 2 << 2;
        QTest::newRow("uri") << QByteArray("<< /S /URI /URI (http://x.org) >>") << 3 << 6;
        QTest::newRow("launch") << QByteArray("<< /S /Launch /F (a.txt) >>") << 4 << 4;
        QTest::newRow("named") << QByteArray("<< /S /Named /N /NextPage >>") << 5 << 10;
        QTest::newRow("resetform") << QByteArray("<< /S /ResetForm >>") << 6 << 12;
        QTest::newRow("submitform") << QByteArray("<< /S /SubmitForm /F (http://x.org) >>") << 7 << 11;
        QTest::newRow("javascript") << QByteArray("<< /S /JavaScript /JS (1) >>") << 8 << 14;
        // From here on the type is 0. The next rows are known kinds with a raw number of their
        // own, and the last four are not valid actions and give 0 for both.
        QTest::newRow("embedded goto") << QByteArray("<< /S /GoToE >>") << 0 << 3;
        QTest::newRow("hide") << QByteArray("<< /S /Hide /T (a) >>") << 0 << 9;
        QTest::newRow("thread") << QByteArray("<< /S /Thread >>") << 0 << 5;
        QTest::newRow("3d view") << QByteArray("<< /S /GoTo3DView >>") << 0 << 18;
        // A Type entry other than Action rules the dictionary out even though its S is valid. The
        // rows above show that leaving Type out is accepted.
        QTest::newRow("annot type") << QByteArray("<< /Type /Annot /S /URI /URI (x) >>") << 0 << 0;
        QTest::newRow("unknown S") << QByteArray("<< /S /Teleport >>") << 0 << 0;
        // S has to be a name; the same text as a string is not recognised.
        QTest::newRow("S not a name") << QByteArray("<< /S (GoTo) >>") << 0 << 0;
        QTest::newRow("no S") << QByteArray("<< /Type /Action >>") << 0 << 0;
    }
    void actionType()
    {
        QFETCH(QByteArray, action);
        QFETCH(int, type);
        QFETCH(int, raw);
        NavDoc d(navDocument({navLink("/A " + action)}));
        QVERIFY(d.page);
        FPDF_ACTION a = d.action();
        // Even a dictionary with an unusable S gives a handle. The kind is judged when it is asked
        // for, not when the link is read.
        QVERIFY(a);
        QCOMPARE(int(FPDFAction_GetType(a)), type);
        QCOMPARE(VyPDFAction_GetRawType(a), raw);
    }

    void nullHandles()
    {
        // Null handles are accepted by all of these calls and give the value for "nothing": 0, a
        // null handle or, for a page index, -1.
        QCOMPARE(int(FPDFAction_GetType(nullptr)), 0);
        QCOMPARE(VyPDFAction_CountNext(nullptr), 0);
        QVERIFY(!VyPDFAction_GetNext(nullptr, 0));
        QCOMPARE(FPDFDest_GetDestPageIndex(nullptr, nullptr), -1);
        // Starts at 7 so that the check below proves the call sets the count to 0 even without a
        // destination.
        unsigned int count = 7;
        QCOMPARE(VyPDFDest_GetViewEx(nullptr, &count, nullptr, nullptr), 0);
        QCOMPARE(count, 0u);
        QVERIFY(!FPDFLink_GetLinkAtPoint(nullptr, 1, 1));
        QCOMPARE(VyPDFLink_GetDestKind(nullptr), 0);
        QCOMPARE(VyPDFLink_GetNamedDest(nullptr, nullptr, 0), 0ul);
        QVERIFY(!FPDFBookmark_GetFirstChild(nullptr, nullptr));
    }

    // Destination arrays: the fit mode, the parameters the mode uses and
    // which of them are numbers (null and zero stay apart).
    void destinationView_data()
    {
        // The values and has columns are as long as the count the engine should report, which is
        // the smaller of what the array holds and what the mode uses.
        QTest::addColumn<QByteArray>("dest");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QVector<float>>("values");
        QTest::addColumn<QVector<int>>("has");
        // The next three rows differ only in null against number. Both give the value 0, so has is
        // the only way to tell "keep the current position" from the coordinate 0.
        QTest::newRow("xyz all null") << QByteArray("[%P1% /XYZ null null null]") << 1 << 1 << QVector<float> {0, 0, 0}
                                      << QVector<int> {0, 0, 0};
        QTest::newRow("xyz zeros") << QByteArray("[%P1% /XYZ 0 0 0]") << 1 << 1 << QVector<float> {0, 0, 0}
                                   << QVector<int> {1, 1, 1};
        QTest::newRow("xyz mixed") << QByteArray("[%P2% /XYZ 10 null 2]") << 2 << 1 << QVector<float> {10, 0, 2}
                                   << QVector<int> {1, 0, 1};
        // XYZ can take three parameters, but only one is stored, so the count is 1 and the rest is
        // not filled up.
        QTest::newRow("xyz short") << QByteArray("[%P0% /XYZ 5]") << 0 << 1 << QVector<float> {5} << QVector<int> {1};
        QTest::newRow("fitr three") << QByteArray("[%P0% /FitR 1 2 3]") << 0 << 5 << QVector<float> {1, 2, 3}
                                    << QVector<int> {1, 1, 1};
        // The string in third place is not a number: it keeps its position with value 0 and has 0,
        // so the 4 after it stays the fourth value.
        QTest::newRow("fitr four") << QByteArray("[%P0% /FitR 1 2.5 (x) 4]") << 0 << 5 << QVector<float> {1, 2.5f, 0, 4}
                                   << QVector<int> {1, 1, 0, 1};
        QTest::newRow("fit extra") << QByteArray("[%P0% /Fit 1 2]") << 0 << 2 << QVector<float> {} << QVector<int> {};
        // FitH uses one parameter, so 700 is read and the 9 is ignored.
        QTest::newRow("fith") << QByteArray("[%P0% /FitH 700 9]") << 0 << 3 << QVector<float> {700} << QVector<int> {1};
        QTest::newRow("fitv null") << QByteArray("[%P0% /FitV null]") << 0 << 4 << QVector<float> {0}
                                   << QVector<int> {0};
        QTest::newRow("fitb") << QByteArray("[%P0% /FitB]") << 0 << 6 << QVector<float> {} << QVector<int> {};
        QTest::newRow("fitbh") << QByteArray("[%P0% /FitBH 3]") << 0 << 7 << QVector<float> {3} << QVector<int> {1};
        QTest::newRow("fitbv missing") << QByteArray("[%P0% /FitBV]") << 0 << 8 << QVector<float> {} << QVector<int> {};
        // An unknown mode gives 0 and no values, although two numbers follow it.
        QTest::newRow("unknown mode") << QByteArray("[%P0% /Zoom 1 2]") << 0 << 0 << QVector<float> {}
                                      << QVector<int> {};
        QTest::newRow("page number") << QByteArray("[2 /Fit]") << 2 << 2 << QVector<float> {} << QVector<int> {};
        // A page given as a number is returned as stored, even though the document has only three
        // pages. Callers have to check the range themselves.
        QTest::newRow("page number beyond") << QByteArray("[7 /Fit]") << 7 << 2 << QVector<float> {} << QVector<int> {};
        // A page dictionary written directly in the array is not one of the document's pages, so
        // there is no index for it. The mode is still read.
        QTest::newRow("direct page dict")
                << QByteArray("[<< /Type /Page >> /Fit]") << -1 << 2 << QVector<float> {} << QVector<int> {};
        QTest::newRow("no page") << QByteArray("[null /Fit]") << -1 << 2 << QVector<float> {} << QVector<int> {};
    }
    void destinationView()
    {
        QFETCH(QByteArray, dest);
        QFETCH(int, page);
        QFETCH(int, mode);
        QFETCH(QVector<float>, values);
        QFETCH(QVector<int>, has);
        NavDoc d(navDocument({navLink("/Dest " + dest)}));
        QVERIFY(d.page);
        FPDF_DEST dst = FPDFLink_GetDest(d.doc, d.linkAt(0));
        QVERIFY(dst);
        QCOMPARE(VyPDFLink_GetDestKind(d.linkAt(0)), int(VYPDF_DEST_EXPLICIT));
        QCOMPARE(FPDFDest_GetDestPageIndex(d.doc, dst), page);
        // The start values cannot come from a correct result, so they show both that the count was
        // written and which array elements were left alone.
        unsigned int count = 99;
        float v[4] = {-1, -1, -1, -1};
        int h[4] = {-1, -1, -1, -1};
        QCOMPARE(VyPDFDest_GetViewEx(dst, &count, v, h), mode);
        QCOMPARE(int(count), values.size());
        for (int i = 0; i < values.size(); ++i) {
            QCOMPARE(v[i], values[i]);
            QCOMPARE(h[i], has[i]);
        }
        for (int i = values.size(); i < 4; ++i)
            QCOMPARE(h[i], -1); // untouched beyond the count
    }

    void locationInPage()
    {
        // The first link has a null x, a y of 700 and a zoom of 0. The null must clear its flag,
        // while the zoom of 0 counts as present.
        NavDoc d(navDocument({navLink("/Dest [%P0% /XYZ null 700 0]"), navLink("/Dest [%P0% /Fit]")}));
        FPDF_BOOL hx = -1, hy = -1, hz = -1;
        float x = -1, y = -1, z = -1;
        QVERIFY(FPDFDest_GetLocationInPage(FPDFLink_GetDest(d.doc, d.linkAt(0)), &hx, &hy, &hz, &x, &y, &z));
        QCOMPARE(hx, 0);
        QCOMPARE(hy, 1);
        QCOMPARE(hz, 1);
        QCOMPARE(y, 700.0f);
        QCOMPARE(z, 0.0f);
        // Fit has no position, so the call fails for the second link.
        QVERIFY(!FPDFDest_GetLocationInPage(FPDFLink_GetDest(d.doc, d.linkAt(1)), &hx, &hy, &hz, &x, &y, &z));
        unsigned long n = 9;
        float p[4];
        // FPDFDest_GetView returns the mode, 1 for XYZ, and replaces the 9 in n by the number of
        // parameters.
        QCOMPARE(FPDFDest_GetView(FPDFLink_GetDest(d.doc, d.linkAt(0)), &n, p), 1ul);
        QCOMPARE(n, 3ul);
        QCOMPARE(p[1], 700.0f);
    }

    // Named destinations: the name tree (with kids and dictionary values)
    // comes before the catalog's Dests dictionary.
    void namedDestinations()
    {
        // Object 6 is the first extra object and the root of the name tree; its kids 7 and 8
        // follow. The name "old" exists only in the catalog's dictionary.
        const QByteArray catalog = "/Names << /Dests 6 0 R >> /Dests << /old [%P2% /FitH 10] >>";
        // The tree has two leaves with two names each. The value of beta is a dictionary with the
        // array under D, gamma has a number in place of a destination, and the last name is
        // written as UTF-16 with a byte order mark.
        const QVector<QByteArray> extras = {
                "<< /Kids [7 0 R 8 0 R] >>",
                "<< /Limits [(alpha) (beta)] /Names [(alpha) [%P1% /XYZ null null null] (beta) << /D [%P2% /Fit] >>] "
                ">>",
                "<< /Limits [(gamma) (gamma)] /Names [(gamma) 42 (\\376\\377\\000K\\000\\344) [%P0% /Fit]] >>",
        };
        NavDoc d(navDocument({navLink("/Dest (beta)"), navLink("/Dest /old"), navLink("/Dest (missing)"),
                              navLink("/A << /S /GoTo /D (alpha) >>")},
                             catalog, extras));
        QVERIFY(d.page);
        // Four names in the tree, gamma included, and one in the dictionary.
        QCOMPARE(FPDF_CountNamedDests(d.doc), FPDF_DWORD(5));

        struct Entry
        {
            const char *name;
            int page;
        };
        // gamma's value is not a destination: no handle for it.
        const Entry expected[] = {{"alpha", 1}, {"beta", 2}, {nullptr, -1}, {"K\u00e4", 0}, {"old", 2}};
        // The indexes run through the tree in order and then through the dictionary. Gamma keeps
        // its index 2 although it gives no handle, so a caller has to expect gaps.
        for (int i = 0; i < 5; ++i) {
            long len = 0;
            FPDF_DEST dest = FPDF_GetNamedDest(d.doc, i, nullptr, &len);
            // For gamma only the missing handle is checked; the steps below need a valid one.
            if (!expected[i].name) {
                QVERIFY(!dest);
                continue;
            }
            QVERIFY(dest);
            QCOMPARE(FPDFDest_GetDestPageIndex(d.doc, dest), expected[i].page);
            QByteArray buf(int(len), '\0');
            // With one byte too few the handle is still returned, and the size is set to -1 to say
            // that the name was not copied.
            long small = len - 1;
            QVERIFY(FPDF_GetNamedDest(d.doc, i, buf.data(), &small));
            QCOMPARE(small, -1L);
            long size = len;
            // The exact size is enough. The handle is the same as the one returned without a
            // buffer, and the size is unchanged.
            QCOMPARE(FPDF_GetNamedDest(d.doc, i, buf.data(), &size), dest);
            QCOMPARE(size, len);
            QCOMPARE(fromUtf16Buffer(buf), QString::fromUtf8(expected[i].name));
        }
        long len = 0;
        // Valid indexes run from 0 to 4, so the index equal to the count fails as well as a
        // negative one.
        QVERIFY(!FPDF_GetNamedDest(d.doc, 5, nullptr, &len));
        QVERIFY(!FPDF_GetNamedDest(d.doc, -1, nullptr, &len));

        QCOMPARE(FPDFDest_GetDestPageIndex(d.doc, FPDF_GetNamedDestByName(d.doc, "beta")), 2);
        QCOMPARE(FPDFDest_GetDestPageIndex(d.doc, FPDF_GetNamedDestByName(d.doc, "old")), 2);
        QVERIFY(!FPDF_GetNamedDestByName(d.doc, "missing"));
        // Gamma is in the tree, but its value is not a destination, so the lookup by name fails
        // just as it does for a name that is missing.
        QVERIFY(!FPDF_GetNamedDestByName(d.doc, "gamma"));

        // Links and actions naming a destination.
        QCOMPARE(VyPDFLink_GetDestKind(d.linkAt(0)), int(VYPDF_DEST_NAMED));
        QCOMPARE(FPDFDest_GetDestPageIndex(d.doc, FPDFLink_GetDest(d.doc, d.linkAt(0))), 2);
        QCOMPARE(FPDFDest_GetDestPageIndex(d.doc, FPDFLink_GetDest(d.doc, d.linkAt(1))), 2);
        // The link names a destination that does not exist, which gives a null handle, not a link
        // to some default page.
        QVERIFY(!FPDFLink_GetDest(d.doc, d.linkAt(2)));
        // A name can only be resolved in a document, so without one the same link that worked
        // above gives nothing.
        QVERIFY(!FPDFLink_GetDest(nullptr, d.linkAt(0)));
        QByteArray buf(int(VyPDFLink_GetNamedDest(d.linkAt(1), nullptr, 0)), '\0');
        // Three characters and the terminator at two bytes each make 8.
        QCOMPARE(buf.size(), 8);
        VyPDFLink_GetNamedDest(d.linkAt(1), buf.data(), buf.size());
        QCOMPARE(fromUtf16Buffer(buf), QStringLiteral("old"));
        // The kind tells where the destination comes from: this link has no Dest of its own, so it
        // is reported as an action. The action itself is then asked for its kind and name.
        QCOMPARE(VyPDFLink_GetDestKind(d.linkAt(3)), int(VYPDF_DEST_ACTION));
        QCOMPARE(FPDFDest_GetDestPageIndex(d.doc, FPDFLink_GetDest(d.doc, d.linkAt(3))), 1);
        FPDF_ACTION goTo = d.action(3);
        QCOMPARE(VyPDFAction_GetDestKind(goTo), int(VYPDF_DEST_NAMED));
        QCOMPARE(utf16(VyPDFAction_GetNamedDest, goTo), QStringLiteral("alpha"));
        QCOMPARE(FPDFDest_GetDestPageIndex(d.doc, FPDFAction_GetDest(d.doc, goTo)), 1);
    }

    void linkDestKind_data()
    {
        // The kinds are 0 for none, 1 for explicit, 2 for named and 3 for an action.
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        // The escaped parentheses belong to the name, so the backslashes must be gone when it is
        // read.
        QTest::newRow("string dest") << QByteArray("/Dest (chap\\(1\\))") << 2 << QStringLiteral("chap(1)");
        // With both entries present, Dest decides the kind and the action is not considered.
        QTest::newRow("name dest wins over action")
                << QByteArray("/Dest /intro /A << /S /URI /URI (x) >>") << 2 << QStringLiteral("intro");
        QTest::newRow("array dest") << QByteArray("/Dest [0 /Fit]") << 1 << QString();
        // Whatever is stored under Dest and is neither a string nor a name counts as explicit, so
        // this kind alone does not promise a usable array.
        QTest::newRow("number dest") << QByteArray("/Dest 3") << 1 << QString();
        QTest::newRow("action") << QByteArray("/A << /S /URI /URI (x) >>") << 3 << QString();
        QTest::newRow("action not a dict") << QByteArray("/A 5") << 0 << QString();
        QTest::newRow("nothing") << QByteArray() << 0 << QString();
    }
    void linkDestKind()
    {
        QFETCH(QByteArray, entries);
        QFETCH(int, kind);
        QFETCH(QString, name);
        NavDoc d(navDocument({navLink(entries)}));
        FPDF_LINK l = d.linkAt(0);
        QVERIFY(l);
        QCOMPARE(VyPDFLink_GetDestKind(l), kind);
        const unsigned long n = VyPDFLink_GetNamedDest(l, nullptr, 0);
        // A null string in the row means the link has no name, and then the size has to be 0.
        if (name.isNull()) {
            QCOMPARE(n, 0ul);
        } else {
            QByteArray buf(int(n), '\0');
            QCOMPARE(VyPDFLink_GetNamedDest(l, buf.data(), 2), n); // too small: nothing copied
            QCOMPARE(buf, QByteArray(int(n), '\0'));
            VyPDFLink_GetNamedDest(l, buf.data(), n);
            QCOMPARE(fromUtf16Buffer(buf), name);
        }
    }

    // Hit testing takes the topmost link; enumeration skips other
    // annotations.
    void linksOnPage()
    {
        // The second link's corners are given in reverse order. The text annotation lies between
        // the two links and covers them both, so it would show up in hit tests and in the
        // enumeration if it were not skipped.
        NavDoc d(navDocument({navLink("/Dest [%P1% /Fit]", "[10 10 110 60]"),
                              "<< /Type /Annot /Subtype /Text /Rect [0 0 500 500] >>",
                              navLink("/Dest [%P2% /Fit]", "[150 70 50 20]")}));
        QVERIFY(d.page);
        FPDF_LINK first = d.linkAt(0);
        FPDF_LINK second = d.linkAt(1);
        QVERIFY(first && second && first != second);
        QVERIFY(!d.linkAt(2));

        QCOMPARE(FPDFLink_GetLinkAtPoint(d.page, 20, 15), first);
        QCOMPARE(FPDFLink_GetLinkZOrderAtPoint(d.page, 20, 15), 0);
        QCOMPARE(FPDFLink_GetLinkAtPoint(d.page, 60, 30), second); // overlap: the later one is on top
        // The z-order counts links only: this link is the third annotation of the page but has
        // z-order 1.
        QCOMPARE(FPDFLink_GetLinkZOrderAtPoint(d.page, 60, 30), 1);
        QCOMPARE(FPDFLink_GetLinkAtPoint(d.page, 150, 70), second); // edges count
        // This point lies within the text annotation alone, which must not count as a link.
        QVERIFY(!FPDFLink_GetLinkAtPoint(d.page, 300, 300));
        QCOMPARE(FPDFLink_GetLinkZOrderAtPoint(d.page, 300, 300), -1);

        // The stored corners 150 70 50 20 come back in order, with the smaller values as left and
        // bottom.
        FS_RECTF r {};
        QVERIFY(FPDFLink_GetAnnotRect(second, &r));
        QCOMPARE(r.left, 50.0f);
        QCOMPARE(r.bottom, 20.0f);
        QCOMPARE(r.right, 150.0f);
        QCOMPARE(r.top, 70.0f);

        // The position is the index of the annotation to look at next. It is 1 after the first
        // link and 3 after the second, which has index 2.
        int pos = 0;
        FPDF_LINK l = nullptr;
        QVERIFY(FPDFLink_Enumerate(d.page, &pos, &l));
        QCOMPARE(pos, 1);
        QVERIFY(FPDFLink_Enumerate(d.page, &pos, &l));
        QCOMPARE(pos, 3); // the text annotation at 1 is skipped
        // At the end the call fails and also clears the handle, so the last link is not left in it
        // by mistake.
        QVERIFY(!FPDFLink_Enumerate(d.page, &pos, &l));
        QVERIFY(!l);
        // A negative position is refused and not taken as the start.
        pos = -1;
        QVERIFY(!FPDFLink_Enumerate(d.page, &pos, &l));
        QVERIFY(!FPDFLink_Enumerate(d.page, nullptr, &l));
    }

    // The text an action carries, by kind.
    void actionTexts_data()
    {
        // Each action is asked for all four texts. One of them is expected to exist for its kind;
        // the other three give the marker for "none".
        QTest::addColumn<QByteArray>("catalog");
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QByteArray>("uri");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("named");
        QTest::addColumn<QString>("script");
        const QByteArray none = "<none>";
        const QByteArray base = "/URI << /Base (http://example.org/docs/) >>";
        QTest::newRow("uri") << QByteArray() << QByteArray("<< /S /URI /URI (https://a.org/?q=1) >>")
                             << QByteArray("https://a.org/?q=1") << none << none << QStringLiteral("<none>");
        // The base ends in docs/ and the relative page.html is added to it.
        QTest::newRow("relative uri with base")
                << base << QByteArray("<< /S /URI /URI (page.html) >>")
                << QByteArray("http://example.org/docs/page.html") << none << none << QStringLiteral("<none>");
        // An address with a scheme of its own is complete, so the base is not put in front.
        QTest::newRow("absolute uri with base")
                << base << QByteArray("<< /S /URI /URI (mailto:a@b.c) >>") << QByteArray("mailto:a@b.c") << none << none
                << QStringLiteral("<none>");
        // The action is a URI action without an address, so the text is empty but present, unlike
        // for the other kinds.
        QTest::newRow("uri missing") << QByteArray() << QByteArray("<< /S /URI >>") << QByteArray() << none << none
                                     << QStringLiteral("<none>");
        QTest::newRow("launch string") << QByteArray() << QByteArray("<< /S /Launch /F (docs/read me.txt) >>") << none
                                       << QByteArray("docs/read me.txt") << none << QStringLiteral("<none>");
        // The file specification has two names. The Unicode one under UF wins over F, and its
        // character E9 is returned in UTF-8 as C3 A9.
        QTest::newRow("launch file spec") << QByteArray()
                                          << QByteArray("<< /S /Launch /F << /Type /Filespec /F (old.txt) "
                                                        "/UF (\\376\\377\\000n\\000\\351\\000w) >> >>")
                                          << none << QByteArray("n\xc3\xa9w") << none << QStringLiteral("<none>");
        // Without an F of its own the action takes the file from the Win dictionary.
        QTest::newRow("launch win") << QByteArray() << QByteArray("<< /S /Launch /Win << /F (run.exe) >> >>") << none
                                    << QByteArray("run.exe") << none << QStringLiteral("<none>");
        QTest::newRow("gotor") << QByteArray() << QByteArray("<< /S /GoToR /F (other.pdf) /D [0 /Fit] >>") << none
                               << QByteArray("other.pdf") << none << QStringLiteral("<none>");
        QTest::newRow("named") << QByteArray() << QByteArray("<< /S /Named /N /PrevPage >>") << none << none
                               << QByteArray("PrevPage") << QStringLiteral("<none>");
        QTest::newRow("javascript string")
                << QByteArray() << QByteArray("<< /S /JavaScript /JS (app.alert\\(\"hi\"\\);) >>") << none << none
                << none << QStringLiteral("app.alert(\"hi\");");
        // Object 6 is the stream that actionTexts() adds to every document; this is the row that
        // refers to it.
        QTest::newRow("javascript stream") << QByteArray() << QByteArray("<< /S /JavaScript /JS 6 0 R >>") << none
                                           << none << none << QStringLiteral("var x = 1;");
        // A JavaScript action without JS has an empty script, not a missing one.
        QTest::newRow("javascript empty") << QByteArray() << QByteArray("<< /S /JavaScript >>") << none << none << none
                                          << QString(QLatin1String(""));
    }
    void actionTexts()
    {
        QFETCH(QByteArray, catalog);
        QFETCH(QByteArray, action);
        QFETCH(QByteArray, uri);
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, named);
        QFETCH(QString, script);
        const QByteArray js = "var x = 1;";
        NavDoc d(navDocument({navLink("/A " + action)}, catalog,
                             {"<< /Length " + QByteArray::number(js.size()) + " >>\nstream\n" + js + "\nendstream"}));
        FPDF_ACTION a = d.action();
        QVERIFY(a);
        // uriPath() reads this variable, so it has to be set before the first call below.
        g_uriDoc = d.doc;
        QCOMPARE(bytes8(a, uriPath), uri);
        QCOMPARE(bytes8(a, filePath), file);
        QCOMPARE(bytes8(a, VyPDFAction_GetNamedAction), named);
        QCOMPARE(utf16(VyPDFAction_GetJavaScript, a), script);
    }

    // Follow-up actions under "Next".
    void nextActions_data()
    {
        // The text is placed inside the link's go-to action. Object 6 is a JavaScript action and
        // object 7 a stream whose dictionary is one.
        QTest::addColumn<QByteArray>("next");
        QTest::addColumn<QVector<int>>("types"); // FPDFAction_GetType of each, -1 for no action
        QTest::newRow("none") << QByteArray() << QVector<int> {};
        // Null or a number under Next is no action and counts as no follow-up at all, which
        // differs from a bad element within an array.
        QTest::newRow("null") << QByteArray("/Next null") << QVector<int> {};
        QTest::newRow("number") << QByteArray("/Next 3") << QVector<int> {};
        QTest::newRow("dictionary") << QByteArray("/Next << /S /Named /N /NextPage >>") << QVector<int> {5};
        QTest::newRow("reference") << QByteArray("/Next 6 0 R") << QVector<int> {8};
        // The number 5 in the array is counted and keeps its place, but gives no handle. The
        // indexes of the actions after it therefore match their positions in the array.
        QTest::newRow("array") << QByteArray("/Next [<< /S /URI /URI (x) >> 7 0 R 5 6 0 R]")
                               << QVector<int> {3, 8, -1, 8};
    }
    void nextActions()
    {
        QFETCH(QByteArray, next);
        QFETCH(QVector<int>, types);
        const QByteArray js = "1;";
        NavDoc d(navDocument({navLink("/A << /S /GoTo /D [%P1% /Fit] " + next + " >>")}, QByteArray(),
                             {"<< /S /JavaScript /JS (2;) >>",
                              // A stream whose dictionary is an action.
                              "<< /Length 2 /S /JavaScript /JS (3;) >>\nstream\n" + js + "\nendstream"}));
        FPDF_ACTION a = d.action();
        QVERIFY(a);
        QCOMPARE(VyPDFAction_CountNext(a), types.size());
        for (int i = 0; i < types.size(); ++i) {
            FPDF_ACTION n = VyPDFAction_GetNext(a, i);
            if (types[i] < 0)
                QVERIFY(!n);
            else
                QCOMPARE(int(FPDFAction_GetType(n)), types[i]);
        }
        // The index equal to the count and a negative one give no action.
        QVERIFY(!VyPDFAction_GetNext(a, types.size()));
        QVERIFY(!VyPDFAction_GetNext(a, -1));
    }

    void destinationOfGoToKinds()
    {
        // The four links are a complete go-to, a go-to without D, a URI action with a D that does
        // not belong there and a remote go-to.
        NavDoc d(navDocument({navLink("/A << /S /GoTo /D [%P2% /XYZ 1 2 3] >>"), navLink("/A << /S /GoTo >>"),
                              navLink("/A << /S /URI /URI (x) /D [%P2% /Fit] >>"),
                              navLink("/A << /S /GoToR /F (x.pdf) /D [4 /Fit] >>")}));
        QCOMPARE(VyPDFAction_GetDestKind(d.action(0)), int(VYPDF_DEST_EXPLICIT));
        QCOMPARE(FPDFDest_GetDestPageIndex(d.doc, FPDFAction_GetDest(d.doc, d.action(0))), 2);
        QCOMPARE(VyPDFAction_GetDestKind(d.action(1)), int(VYPDF_DEST_NONE));
        // A go-to without D is still a go-to, but it has neither a kind nor a destination.
        QVERIFY(!FPDFAction_GetDest(d.doc, d.action(1)));
        QCOMPARE(VyPDFAction_GetDestKind(d.action(2)), int(VYPDF_DEST_NONE)); // not a go-to
        QVERIFY(!FPDFAction_GetDest(d.doc, d.action(2)));
        // The destination is an explicit array, so there is no name and the size is 0, not that of
        // an empty text.
        QCOMPARE(VyPDFAction_GetNamedDest(d.action(0), nullptr, 0), 0ul);
        // Remote go-to: the page number is kept as stored.
        QCOMPARE(FPDFDest_GetDestPageIndex(d.doc, FPDFAction_GetDest(d.doc, d.action(3))), 4);
        // A link without Dest takes its go-to action's destination.
        QCOMPARE(FPDFDest_GetDestPageIndex(d.doc, FPDFLink_GetDest(d.doc, d.linkAt(0))), 2);
        // The link has no Dest and its action is not a go-to, so the stray D of the action is not
        // used here either.
        QVERIFY(!FPDFLink_GetDest(d.doc, d.linkAt(2)));
    }

    void outline()
    {
        // The first extra object, number 6, is the outline root, with the items One as 7 and Two
        // as 8. The name n1 leads to the third page.
        const QByteArray catalog = "/Outlines 6 0 R /Names << /Dests << /Names [(n1) [%P2% /Fit]] >> >>";
        // Two data errors are put in on purpose: One has a Count but no children, and the Next of
        // Two refers to Two itself.
        const QVector<QByteArray> extras = {
                "<< /Type /Outlines /First 7 0 R /Last 8 0 R /Count 2 >>",
                "<< /Title (\\376\\377\\000O\\000n\\000e) /Parent 6 0 R /Next 8 0 R /Dest (n1) /C [1 0.5 0] "
                "/Count -3 >>",
                "<< /Title (Two) /Parent 6 0 R /Prev 7 0 R /Next 8 0 R /A << /S /GoTo /D [%P1% /FitH 5] >> >>",
        };
        NavDoc d(navDocument({}, catalog, extras));
        QVERIFY(d.doc);
        // A null parent stands for the outline root, so this is the first item of the top level.
        FPDF_BOOKMARK one = FPDFBookmark_GetFirstChild(d.doc, nullptr);
        QVERIFY(one);
        FPDF_BOOKMARK two = FPDFBookmark_GetNextSibling(d.doc, one);
        QVERIFY(two);
        QVERIFY(!FPDFBookmark_GetNextSibling(d.doc, two)); // Next points back to itself
        QVERIFY(!FPDFBookmark_GetFirstChild(d.doc, one));

        QByteArray buf(int(FPDFBookmark_GetTitle(one, nullptr, 0)), '\0');
        FPDFBookmark_GetTitle(one, buf.data(), buf.size());
        QCOMPARE(fromUtf16Buffer(buf), QStringLiteral("One"));
        // The Count is returned as stored, even though there are no children to count. A missing
        // one, as for Two, reads as 0.
        QCOMPARE(FPDFBookmark_GetCount(one), -3);
        QCOMPARE(FPDFBookmark_GetCount(two), 0);

        QCOMPARE(VyPDFBookmark_GetDestKind(one), int(VYPDF_DEST_NAMED));
        QCOMPARE(VyPDFBookmark_GetDestKind(two), int(VYPDF_DEST_ACTION));
        // One is resolved through the name tree and Two through its go-to action, both by the same
        // call.
        QCOMPARE(FPDFDest_GetDestPageIndex(d.doc, FPDFBookmark_GetDest(d.doc, one)), 2);
        QCOMPARE(FPDFDest_GetDestPageIndex(d.doc, FPDFBookmark_GetDest(d.doc, two)), 1);
        // One has only a Dest, and no action is made up for it.
        QVERIFY(!FPDFBookmark_GetAction(one));
        QCOMPARE(int(FPDFAction_GetType(FPDFBookmark_GetAction(two))), 1);
        QCOMPARE(VyPDFBookmark_GetNamedDest(two, nullptr, 0), 0ul);
        // Two characters and the terminator at two bytes each make 6.
        QCOMPARE(VyPDFBookmark_GetNamedDest(one, nullptr, 0), 6ul);

        // The start values lie outside the range of a colour, so a component that was not written
        // would be noticed.
        float r = -1, g = -1, b = -1;
        QCOMPARE(VyPDFBookmark_GetColor(one, &r, &g, &b), 1);
        QCOMPARE(r, 1.0f);
        QCOMPARE(g, 0.5f);
        QCOMPARE(b, 0.0f);
        QCOMPARE(VyPDFBookmark_GetColor(two, &r, &g, &b), 1); // no C: black
        QCOMPARE(r + g + b, 0.0f);
        // All three components have to be asked for; with one null pointer the call is refused.
        QCOMPARE(VyPDFBookmark_GetColor(two, &r, nullptr, &b), 0);
    }
    // The destination writer, through go-to actions and outline items.
    void writeExplicitDest_data()
    {
        // The columns has and values are what is passed in. The columns readPage and readHas are
        // what must be found after saving and loading again.
        QTest::addColumn<int>("pageIndex");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("count");
        QTest::addColumn<QVector<int>>("has");
        QTest::addColumn<QVector<float>>("values");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("readPage"); // page of the written destination, -1 none
        QTest::addColumn<QVector<int>>("readHas");
        // The second value is marked as absent, so null is written and the 20 passed for it is
        // dropped.
        QTest::newRow("xyz with null") << 1 << 1 << 3 << QVector<int> {1, 0, 1} << QVector<float> {10, 20, 2} << 1 << 1
                                       << QVector<int> {1, 0, 1};
        // FitH uses one value. The two further ones are accepted but not written, so one parameter
        // is read back.
        QTest::newRow("fith count 3") << 2 << 3 << 3 << QVector<int> {1, 1, 1} << QVector<float> {5, 6, 7} << 1 << 2
                                      << QVector<int> {1};
        QTest::newRow("fitr bottom null") << 0 << 5 << 4 << QVector<int> {1, 0, 1, 1} << QVector<float> {1, 2, 3, 4}
                                          << 1 << 0 << QVector<int> {1, 0, 1, 1};
        QTest::newRow("fit") << 0 << 2 << 0 << QVector<int> {0} << QVector<float> {0} << 1 << 0 << QVector<int> {};
        // An empty list is passed as a null pointer. That is refused even for Fit, which uses no
        // values, so a caller always has to pass an array.
        QTest::newRow("fit without values")
                << 0 << 2 << 0 << QVector<int> {0} << QVector<float> {} << 0 << -1 << QVector<int> {};
        // There is no page with index 7 to refer to, so the number itself is written and read back
        // as 7.
        QTest::newRow("page beyond as number")
                << 7 << 6 << 0 << QVector<int> {0} << QVector<float> {0} << 1 << 7 << QVector<int> {};
        QTest::newRow("negative page") << -1 << 2 << 0 << QVector<int> {0} << QVector<float> {0} << 0 << -1
                                       << QVector<int> {};
        // XYZ needs all three entries. Absent ones have to be marked in has and cannot be left off
        // the end.
        QTest::newRow("xyz too few") << 0 << 1 << 2 << QVector<int> {1, 1} << QVector<float> {1, 2} << 0 << -1
                                     << QVector<int> {};
        // The modes run from 1 to 8, so 9 and, in the next row, 0 are refused.
        QTest::newRow("mode 9") << 0 << 9 << 4 << QVector<int> {1, 1, 1, 1} << QVector<float> {1, 1, 1, 1} << 0 << -1
                                << QVector<int> {};
        QTest::newRow("mode 0") << 0 << 0 << 0 << QVector<int> {0} << QVector<float> {0} << 0 << -1 << QVector<int> {};
    }
    void writeExplicitDest()
    {
        QFETCH(int, pageIndex);
        QFETCH(int, mode);
        QFETCH(int, count);
        QFETCH(QVector<int>, has);
        QFETCH(QVector<float>, values);
        QFETCH(int, result);
        QFETCH(int, readPage);
        QFETCH(QVector<int>, readHas);
        // The outline has one item, object 6, with a URI action. This lets the test see whether
        // writing a destination removes the action and whether a refusal leaves it.
        const QByteArray outline = "/Outlines << /First 6 0 R /Last 6 0 R >>";
        NavDoc d(navDocument({navLink("/A << /S /GoTo /D (old) >>")}, outline,
                             {"<< /Title (B) /A << /S /URI /URI (x) >> >>"}));
        FPDF_ACTION a = d.action();
        FPDF_BOOKMARK bm = FPDFBookmark_GetFirstChild(d.doc, nullptr);
        QVERIFY(a && bm);
        const int *h = has.constData();
        const float *v = values.isEmpty() ? nullptr : values.constData();
        // The action and the bookmark get the same arguments and have to accept or refuse them
        // alike.
        QCOMPARE(VyPDFAction_SetExplicitDest(d.doc, a, pageIndex, mode, count, h, v), result);
        QCOMPARE(VyPDFBookmark_SetExplicitDest(d.doc, bm, pageIndex, mode, count, h, v), result);
        if (!result) {
            // A refused destination keeps the old targets.
            QCOMPARE(VyPDFAction_GetDestKind(a), int(VYPDF_DEST_NAMED));
            QCOMPARE(VyPDFBookmark_GetDestKind(bm), int(VYPDF_DEST_ACTION));
            // Type 3 is the URI action the bookmark started with.
            QCOMPARE(int(FPDFAction_GetType(FPDFBookmark_GetAction(bm))), 3);
            return;
        }
        // The bookmark's action is gone and both now hold the array.
        QVERIFY(!FPDFBookmark_GetAction(bm));
        // The kind would be reported as an action if the destination had been put into one;
        // explicit shows that it is in the bookmark's own Dest.
        QCOMPARE(VyPDFBookmark_GetDestKind(bm), int(VYPDF_DEST_EXPLICIT));
        QCOMPARE(VyPDFAction_GetDestKind(a), int(VYPDF_DEST_EXPLICIT));

        // Read back after a save and reload: the arrays are real entries.
        const QByteArray saved = saveBytes(d.doc, 0);
        NavDoc r(saved);
        QVERIFY(r.doc);
        FPDF_DEST fromAction = FPDFAction_GetDest(r.doc, r.action());
        FPDF_DEST fromBookmark = FPDFBookmark_GetDest(r.doc, FPDFBookmark_GetFirstChild(r.doc, nullptr));
        // Both were written from the same arguments, so the same expectations hold for the two.
        for (FPDF_DEST dest : {fromAction, fromBookmark}) {
            QVERIFY(dest);
            QCOMPARE(FPDFDest_GetDestPageIndex(r.doc, dest), readPage);
            unsigned int n = 0;
            float got[4];
            int gotHas[4];
            QCOMPARE(VyPDFDest_GetViewEx(dest, &n, got, gotHas), mode);
            QCOMPARE(int(n), readHas.size());
            for (int i = 0; i < readHas.size(); ++i) {
                QCOMPARE(gotHas[i], readHas[i]);
                // A value marked as absent was stored as null, so the number passed for it is lost
                // and is not compared.
                if (readHas[i])
                    QCOMPARE(got[i], values[i]);
            }
        }
    }

    // A named destination is written as the place that holds it keys it:
    // the name tree by strings, the catalog's old Dests dictionary by
    // names. A name where the tree holds the string is a destination
    // MuPDF does not find (nor, the other way round, a string where the
    // dictionary holds the name).
    void writeNamedDestAsItsHolderKeysIt_data()
    {
        // The written column is the exact PDF text expected for the name. An empty mutoolTarget
        // means that the name leads nowhere.
        QTest::addColumn<QByteArray>("catalog");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("mutoolTarget");
        const QByteArray tree = "/Names << /Dests << /Names [(nine) [%P1% /Fit]] >> >>";
        const QByteArray dictionary = "/Dests << /old [%P2% /FitH 10] >>";
        // MuPDF counts pages from 1, so the page with index 1 appears as page 2.
        QTest::newRow("name tree") << tree << QByteArray("nine") << QByteArray("(nine)")
                                   << QByteArray("#page=2&view=Fit");
        // MuPDF measures from the top of the page: with a height of 792 the stored 10 becomes 782.
        QTest::newRow("dests dictionary")
                << dictionary << QByteArray("old") << QByteArray("/old") << QByteArray("#page=3&view=FitH,782");
        // A name that neither place holds is written as a string.
        QTest::newRow("unknown") << tree << QByteArray("gone") << QByteArray("(gone)") << QByteArray();
        // The document has a dictionary, but the name is not in it, so this is a string too. The
        // space and the slash can stand in a string as they are.
        QTest::newRow("not in the dictionary")
                << dictionary << QByteArray("a b/c") << QByteArray("(a b/c)") << QByteArray();
    }
    void writeNamedDestAsItsHolderKeysIt()
    {
        QFETCH(QByteArray, catalog);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, mutoolTarget);
        // Runs once with the name in the link's own Dest and once in the D of a go-to action, as
        // both have to follow the same rule.
        for (const bool asAction : {false, true}) {
            NavDoc d(navDocument({navLink(asAction ? "/A << /S /GoTo /D [%P0% /Fit] >>" : "/Dest [%P0% /Fit]")},
                                 catalog));
            FPDF_LINK link = d.linkAt(0);
            if (asAction)
                QCOMPARE(VyPDFAction_SetNamedDest(d.action(0), name.constData(), name.size()), 1);
            else
                QCOMPARE(VyPDFBookmark_SetNamedDest(reinterpret_cast<FPDF_BOOKMARK>(link), name.constData(),
                                                    name.size()),
                         1);
            QCOMPARE(VyPDFLink_GetDestKind(link), asAction ? int(VYPDF_DEST_ACTION) : int(VYPDF_DEST_NAMED));
            // Read back the same whether written as name or string.
            QCOMPARE(FPDFLink_GetDest(d.doc, link) != nullptr, !mutoolTarget.isEmpty());
            const QByteArray saved = saveBytes(d.doc, 0);
            // There is no space between key and value, as the engine saves them: the text looked
            // for is "/Dest(nine)" or "/D/old".
            const QByteArray entry = (asAction ? "/D" : "/Dest") + written;
            QVERIFY2(saved.contains(entry), saved.constData());
            // The engine reads either form, so its own reading cannot show a wrong one. MuPDF
            // serves as the second opinion.
            const QByteArray targets = mutoolLinkTargets(saved);
            if (targets == "<no mutool>")
                QSKIP("mutool is not installed");
            QCOMPARE(targets, mutoolTarget);
        }
    }
    // A remote go-to's name belongs to the other file: always a string.
    void writeRemoteNamedDestAsString()
    {
        // This document's own dictionary holds "old", so a local go-to would get the name form, as
        // the test above shows. The remote one must not look there.
        NavDoc d(navDocument({navLink("/A << /S /GoToR /F (other.pdf) /D [0 /Fit] >>")},
                             "/Dests << /old [%P2% /Fit] >>"));
        QCOMPARE(VyPDFAction_SetNamedDest(d.action(0), "old", 3), 1);
        QCOMPARE(utf16(VyPDFAction_GetNamedDest, d.action(0)), QStringLiteral("old"));
        QVERIFY(saveBytes(d.doc, 0).contains("/D(old)"));
    }

    void writeDestOnlyForGoTo()
    {
        // The first action is no go-to and has to refuse destinations. The second is an embedded
        // go-to, which accepts them although its public type is 0.
        NavDoc d(navDocument({navLink("/A << /S /URI /URI (x) >>"), navLink("/A << /S /GoToE >>")}));
        // Fit needs no values, but the writer refuses null arrays, so these make sure that a
        // refusal below has the reason being tested.
        const int has[1] = {0};
        const float values[1] = {0};
        QCOMPARE(VyPDFAction_SetExplicitDest(d.doc, d.action(0), 0, 2, 0, has, values), 0);
        // This action would accept the destination, so only the null document can be the cause of
        // the refusal.
        QCOMPARE(VyPDFAction_SetExplicitDest(nullptr, d.action(1), 0, 2, 0, has, values), 0);
        QCOMPARE(VyPDFAction_SetNamedDest(d.action(0), "n", 1), 0);
        QCOMPARE(VyPDFAction_ClearDest(d.action(0)), 0);
        QCOMPARE(VyPDFAction_SetExplicitDest(d.doc, d.action(1), 0, 2, 0, has, values), 1);
        QCOMPARE(VyPDFAction_SetNamedDest(d.action(1), "chap 1", 6), 1);
        QCOMPARE(VyPDFAction_ClearDest(d.action(1)), 1);
        // Once the first action has been turned into a go-to, the calls it refused above succeed.
        QCOMPARE(VyPDFAction_SetGoTo(d.action(0)), 1);
        QCOMPARE(VyPDFAction_SetNamedDest(d.action(0), "chap 1", 6), 1);
        QCOMPARE(VyPDFAction_GetDestKind(d.action(0)), int(VYPDF_DEST_NAMED));
        QCOMPARE(utf16(VyPDFAction_GetNamedDest, d.action(0)), QStringLiteral("chap 1"));
        QCOMPARE(VyPDFAction_ClearDest(d.action(0)), 1);
        QCOMPARE(VyPDFAction_GetDestKind(d.action(0)), int(VYPDF_DEST_NONE));
    }

    void appendNext()
    {
        // The three actions have no Next, a reference to a single action and a number that is not
        // an action.
        NavDoc d(navDocument({navLink("/A << /S /GoTo /D [0 /Fit] >>"),
                              navLink("/A << /S /GoTo /D [0 /Fit] /Next 6 0 R >>"),
                              navLink("/A << /S /GoTo /Next 5 >>")},
                             QByteArray(), {"<< /S /Named /N /NextPage >>"}));
        FPDF_ACTION none = d.action(0), single = d.action(1), other = d.action(2);
        // The return value is the index of the new follow-up, which is 0 for the first one.
        QCOMPARE(VyPDFAction_AppendNext(none), 0);
        QCOMPARE(VyPDFAction_CountNext(none), 1);
        // The single follow-up becomes the first element of a list and the new one gets index 1;
        // the next call then adds to that list and returns 2.
        QCOMPARE(VyPDFAction_AppendNext(single), 1);
        QCOMPARE(VyPDFAction_CountNext(single), 2);
        QCOMPARE(VyPDFAction_AppendNext(single), 2);
        QCOMPARE(VyPDFAction_CountNext(single), 3);
        // The number under Next does not count as a follow-up, so the new action gets index 0 and
        // not 1.
        QCOMPARE(VyPDFAction_AppendNext(other), 0);
        // Index 0 is a valid result, so failure is reported as -1.
        QCOMPARE(VyPDFAction_AppendNext(nullptr), -1);
        // The former single follow-up stays the same object, first.
        QCOMPARE(bytes8(VyPDFAction_GetNext(single, 0), VyPDFAction_GetNamedAction), QByteArray("NextPage"));
        // New follow-ups are empty actions.
        FPDF_ACTION fresh = VyPDFAction_GetNext(single, 2);
        QVERIFY(fresh);
        QCOMPARE(VyPDFAction_GetRawType(fresh), 0);
        QCOMPARE(VyPDFAction_SetURI(fresh, "https://n.org", 13), 1);
        // The action is fetched again, which shows that the URI was written to the one in the
        // chain and not to a copy.
        QCOMPARE(int(FPDFAction_GetType(VyPDFAction_GetNext(single, 2))), 3);
    }

    // Converters clear the action, chain included, and write their entries.
    void converters()
    {
        NavDoc d(navDocument({navLink("/A << /S /GoTo /D [0 /Fit] /Next << /S /Named /N /NextPage >> /Extra 1 >>")}));
        FPDF_ACTION a = d.action();
        g_uriDoc = d.doc;
        // The byte E1 followed by "x" is not valid UTF-8. It is encoded as the single byte it is
        // and not refused. The length of 13 counts bytes.
        QCOMPARE(VyPDFAction_SetURI(a, "http://\xe1x.org", 13), 1);
        QCOMPARE(int(FPDFAction_GetType(a)), 3);
        // The old Next is gone: a converter starts from an empty action, so a caller that wants to
        // keep the chain has to add it again.
        QCOMPARE(VyPDFAction_CountNext(a), 0);
        QCOMPARE(bytes8(a, uriPath), QByteArray("http://%E1x.org")); // percent-encoded
        // The same letter as valid UTF-8 has two bytes, and each is encoded on its own.
        const QByteArray utf8 = QStringLiteral("https://x.org/\u00e9").toUtf8();
        QCOMPARE(VyPDFAction_SetURI(a, utf8.constData(), utf8.size()), 1);
        QCOMPARE(bytes8(a, uriPath), QByteArray("https://x.org/%C3%A9"));

        // File names go in and come out as UTF-8 and are not percent-encoded like addresses.
        const QByteArray path = QStringLiteral("d\u00e9j\u00e0/vu.txt").toUtf8();
        QCOMPARE(VyPDFAction_SetLaunch(a, path.constData(), path.size()), 1);
        QCOMPARE(int(FPDFAction_GetType(a)), 4);
        QCOMPARE(bytes8(a, filePath), path);
        QCOMPARE(VyPDFAction_SetGoToR(a, "other.pdf", 9), 1);
        QCOMPARE(int(FPDFAction_GetType(a)), 2);
        QCOMPARE(bytes8(a, filePath), QByteArray("other.pdf"));
        QCOMPARE(VyPDFAction_SetNamed(a, "FirstPage", 9), 1);
        QCOMPARE(bytes8(a, VyPDFAction_GetNamedAction), QByteArray("FirstPage"));
        const QString script = QStringLiteral("app.alert(\"\u00fc\");");
        // The length is in bytes, so it is twice the number of UTF-16 units.
        QCOMPARE(VyPDFAction_SetJavaScript(a, script.utf16(), script.size() * 2), 1);
        QCOMPARE(utf16(VyPDFAction_GetJavaScript, a), script);
        QCOMPARE(VyPDFAction_SetGoTo(a), 1);
        QCOMPARE(int(FPDFAction_GetType(a)), 1);
        // A new go-to has no destination until one of the destination writers is called.
        QCOMPARE(VyPDFAction_GetDestKind(a), int(VYPDF_DEST_NONE));
        // These four share one signature and are checked together; SetGoTo takes no text and has
        // its own line.
        for (auto set : {VyPDFAction_SetURI, VyPDFAction_SetLaunch, VyPDFAction_SetGoToR, VyPDFAction_SetNamed})
            QCOMPARE(set(nullptr, "x", 1), 0);
        QCOMPARE(VyPDFAction_SetGoTo(nullptr), 0);
    }

    void copyFrom()
    {
        // Both actions have a chain, so the test can tell whether the target keeps its own, takes
        // the source's or ends up without one. The source's file is a reference, which has to work
        // from the target as well.
        NavDoc d(navDocument({navLink("/A << /S /URI /URI (u) /Next << /S /Named /N /NextPage >> >>"),
                              navLink("/A << /S /Launch /F 6 0 R /Next << /S /Named /N /PrevPage >> >>")},
                             QByteArray(), {"<< /Type /Filespec /F (f.txt) >>"}));
        FPDF_ACTION target = d.action(0), source = d.action(1);
        QCOMPARE(VyPDFAction_CopyFrom(target, source), 1);
        QCOMPARE(int(FPDFAction_GetType(target)), 4);
        QCOMPARE(bytes8(target, filePath), QByteArray("f.txt"));
        // The target has lost its old follow-up and has not been given the source's.
        QCOMPARE(VyPDFAction_CountNext(target), 0);
        QCOMPARE(VyPDFAction_CountNext(source), 1); // the source keeps its chain
        // Copying an action onto itself succeeds and must leave it intact. Clearing the target
        // before reading the source would empty it here.
        QCOMPARE(VyPDFAction_CopyFrom(source, source), 1);
        QCOMPARE(int(FPDFAction_GetType(source)), 4);
        QCOMPARE(VyPDFAction_CopyFrom(target, nullptr), 0);
    }

    void bookmarkTitleAndColor()
    {
        NavDoc d(navDocument({}, "/Outlines << /First 6 0 R /Last 6 0 R >>", {"<< /Title (old) >>"}));
        FPDF_BOOKMARK bm = FPDFBookmark_GetFirstChild(d.doc, nullptr);
        QVERIFY(bm);
        const QString title = QStringLiteral("Kapitel \u00c4");
        // Titles are passed as UTF-16 with the length in bytes, hence twice the number of units.
        VyPDFBookmark_SetTitle(bm, title.utf16(), title.size() * 2);
        QByteArray buf(int(FPDFBookmark_GetTitle(bm, nullptr, 0)), '\0');
        FPDFBookmark_GetTitle(bm, buf.data(), buf.size());
        QCOMPARE(fromUtf16Buffer(buf), title);
        VyPDFBookmark_SetTitle(bm, nullptr, 0);
        // A null title leaves an empty text, whose size of 2 is just the terminator.
        QCOMPARE(FPDFBookmark_GetTitle(bm, nullptr, 0), 2ul);
        // These three values are exact in binary and short in decimal, so writing them as text and
        // reading them again does not round them.
        VyPDFBookmark_SetColor(bm, 0.25f, 0.5f, 1);
        float r = 0, g = 0, b = 0;
        QCOMPARE(VyPDFBookmark_GetColor(bm, &r, &g, &b), 1);
        QCOMPARE(r, 0.25f);
        QCOMPARE(g, 0.5f);
        QCOMPARE(b, 1.0f);
    }
};

// Adds a main function with a console application object, which is enough for running mutool as a
// child process.
QTEST_GUILESS_MAIN(TestEngineNav)
#include "tst_engine_nav.moc"
