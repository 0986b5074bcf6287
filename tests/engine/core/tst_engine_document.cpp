// Documents: loading and its errors, passwords, page geometry read from
// page dictionaries, metadata, new documents and pages, saving, object
// deletion and the unreachable-object analysis, unsupported features.
#include "EngineTestUtil.h"
#include "VyTestPdfWriter.h"

#include "fpdf_doc.h"
#include "fpdf_edit.h"
#include "fpdf_ext.h"
#include "fpdf_save.h"
#include "fpdfview.h"
#include "vypdf_content.h"
#include "vypdf_engine.h"
#include "vypdf_testing.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

namespace {

// The directory macro is joined to the literal at compile time, so it must itself expand to a
// string literal. The name is read as Latin-1, which suits the plain ASCII fixture names used
// here.
QString dataFile(const char *name)
{
    return QStringLiteral(VY_TEST_DATA_DIR "/engine/") + QLatin1String(name);
}

// An unreadable file gives an empty array rather than an error. A missing fixture therefore shows
// up later, when the bytes fail to load or to match, and not at this call.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The engine reports unsupported features through a plain function, which has no test object to
// write to, so the types are gathered in this global. unsupportedFeatures() clears it before
// loading the document and again before loading the page, to tell the two groups apart.
QVector<int> g_unsupported;

// A document of pages: each entry is the inside of a page dictionary, with
// page-tree and catalog entries.
QByteArray pagesDocument(const QVector<QByteArray> &pages, const QByteArray &pagesEntries = QByteArray(),
                         const QByteArray &catalogEntries = QByteArray())
{
    // The writer gives the catalog number 1 and the page tree node number 2; tests in this file
    // rely on that when they write "2 0 R" by hand. Page tree entries reach the pages by
    // inheritance, which is how rows test inherited boxes, rotation and resources.
    VyTestPdfWriter pdf;
    for (const QByteArray &p : pages)
        pdf.addPage(p);
    pdf.setPagesEntries(pagesEntries);
    pdf.setCatalogEntries(catalogEntries);
    return pdf.build();
}

// Types are appended in the order they are reported, so the comparisons in unsupportedFeatures()
// check order and repeats as well as presence.
void recordUnsupported(UNSUPPORT_INFO *, int type)
{
    g_unsupported.append(type);
}

} // namespace

// The library is started once before the first test and shut down after the last one, and each
// test opens its own documents in between. Most build a small PDF in memory with VyTestPdfWriter,
// act on it through the public API, then query it by index, through a loaded page or after a save
// and reload. Encrypted files and object streams come from fixtures on disk. Functions ending in
// _data supply the rows for the test of the same name, which runs once for every row.
class TestEngineDocument : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    void pageGeometryByIndex_data();
    void pageGeometryByIndex();
    void pageQueriesRefuseBadArguments();
    void parentLoopEndsLookup();
    void pageLookupFollowsTreeEdits_data();
    void pageLookupFollowsTreeEdits();
    void pageTreeCountsWhatItHolds_data();
    void pageTreeCountsWhatItHolds();
    void deepPageTreeCountsMetOnLaterLookup_data();
    void deepPageTreeCountsMetOnLaterLookup();
    void userUnitScalesThePage();
    void materializeInheritedAttributes();

    void passwords_data();
    void passwords();
    void loadErrors_data();
    void loadErrors();
    void corruptedBytesNeverCrash();
    void pathsOutsideLatin1();
    void fileReadsAsMemory();
    void memoryDocumentOutlivesCallerBuffer();

    void metaText();
    void newDocumentAndPages();
    void pagesByIndexFollowTreeChanges();
    void rotationChanges();
    void saveFullAndIncremental_data();
    void saveFullAndIncremental();
    void saveReportsWriterFailure();
    void incrementalSaveNeedsSoundOriginal();
    void saveSurvivesUnparsableObjects_data();
    void saveSurvivesUnparsableObjects();

    void recordedDeletionStaysDeleted_data();
    void recordedDeletionStaysDeleted();
    void deletionWithoutRecording();
    void unreachableObjects();
    void unreachableChainAcrossPasses();

    void unsupportedFeatures_data();
    void unsupportedFeatures();
};

// Width and height are what the page measures after its turn, while the box stays in unturned page
// coordinates. Rotation is counted in quarter turns from 0 to 3.
void TestEngineDocument::pageGeometryByIndex_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("parent");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QRectF>("box"); // left, top, right, bottom as x, y, x2, y2

    // PDF has y growing upwards, so top is larger than bottom and the rectangle has a negative
    // height. It is never normalised; the test builds its own rectangles in the same way, so the
    // two compare equal corner by corner.
    auto box = [](double l, double t, double r, double b) { return QRectF(QPointF(l, t), QPointF(r, b)); };
    // With no box on the page or its parent, the size falls back to US Letter, 612 by 792 points.
    QTest::newRow("no media box anywhere")
            << QByteArray() << QByteArray() << 612.0 << 792.0 << 0 << box(0, 792, 612, 0);
    QTest::newRow("rotate 90 with crop box") << QByteArray("/MediaBox [0 0 300 300] /CropBox [0 0 200 100] /Rotate 90")
                                             << QByteArray() << 100.0 << 200.0 << 1 << box(0, 100, 200, 0);
    // The crop box spans 10 to 110 across and 20 to 220 up, so it is 100 by 200. Three quarter
    // turns swap the sides to 200 by 100, while the reported box keeps its offset.
    QTest::newRow("rotate 270 with offset crop box")
            << QByteArray("/MediaBox [0 0 400 300] /CropBox [10 20 110 220] /Rotate 270") << QByteArray() << 200.0
            << 100.0 << 3 << box(10, 220, 110, 20);
    // A negative angle is brought into range: -90 is the same turn as 270, so 3 is expected. The
    // next row goes the other way, where 450 is 360 plus 90 and gives 1.
    QTest::newRow("rotate -90") << QByteArray("/MediaBox [0 0 100 50] /Rotate -90") << QByteArray() << 50.0 << 100.0
                                << 3 << box(0, 50, 100, 0);
    QTest::newRow("rotate 450") << QByteArray("/MediaBox [0 0 100 50] /Rotate 450") << QByteArray() << 50.0 << 100.0
                                << 1 << box(0, 50, 100, 0);
    QTest::newRow("rotate 45 is no turn") << QByteArray("/MediaBox [0 0 100 50] /Rotate 45") << QByteArray() << 100.0
                                          << 50.0 << 0 << box(0, 50, 100, 0);
    QTest::newRow("rotate 180 inherited") << QByteArray("/MediaBox [0 0 100 50]") << QByteArray("/Rotate 180") << 100.0
                                          << 50.0 << 2 << box(0, 50, 100, 0);
    // Boxes that do not overlap leave an empty page of size zero. The media box is not used as a
    // fallback here.
    QTest::newRow("crop box outside media box") << QByteArray("/MediaBox [0 0 100 100] /CropBox [200 200 300 300]")
                                                << QByteArray() << 0.0 << 0.0 << 0 << box(0, 0, 0, 0);
    // The right edge is cut from 600 to the media box's 500, so the width is 500 - 10 = 490. The
    // top edge at 700 lies inside, so the height is 700 - 10 = 690.
    QTest::newRow("crop box clipped to media box") << QByteArray("/MediaBox [0 0 500 800] /CropBox [10 10 600 700]")
                                                   << QByteArray() << 490.0 << 690.0 << 0 << box(10, 700, 500, 10);
    // The crop box comes from the tree node and the media box from the page, yet they combine as
    // if both were on the page: 50 by 60, turned to 60 by 50.
    QTest::newRow("inherited crop box counts")
            << QByteArray("/MediaBox [0 0 100 100]") << QByteArray("/CropBox [0 0 50 60] /Rotate 90") << 60.0 << 50.0
            << 1 << box(0, 60, 50, 0);
    QTest::newRow("reversed corners normalised")
            << QByteArray("/MediaBox [300 200 0 0]") << QByteArray() << 300.0 << 200.0 << 0 << box(0, 200, 300, 0);
    // Three numbers do not make a rectangle, so the entry counts as absent and the Letter default
    // applies, not a partly read box.
    QTest::newRow("short box array is no box")
            << QByteArray("/MediaBox [0 0 300]") << QByteArray() << 612.0 << 792.0 << 0 << box(0, 792, 612, 0);
}

// The same page is asked through the separate index queries, the combined geometry query and a
// loaded page, and all must agree with the row. A change to how one route resolves boxes or
// rotation has to be made in the others too.
void TestEngineDocument::pageGeometryByIndex()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, parent);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, rotation);
    QFETCH(QRectF, box);

    // The second page has a box of its own, so a lookup that mixes up the pages, or carries values
    // over from the first, gives a different size.
    const QByteArray bytes = pagesDocument({page, "/MediaBox [0 0 10 20]"}, parent);
    FPDF_DOCUMENT doc = loadBytes(bytes);
    QVERIFY(doc);

    // Outputs start at -1, which no row expects, so a call that reports success without writing
    // its results still fails the comparison.
    double w = -1, h = -1;
    QVERIFY(FPDF_GetPageSizeByIndex(doc, 0, &w, &h));
    QCOMPARE(w, width);
    QCOMPARE(h, height);
    int rot = -1;
    QVERIFY(VyPDF_GetPageRotationByIndex(doc, 0, &rot));
    QCOMPARE(rot, rotation);
    double l = -1, t = -1, r = -1, b = -1;
    QVERIFY(VyPDF_GetPageBoxByIndex(doc, 0, &l, &t, &r, &b));
    QCOMPARE(QRectF(QPointF(l, t), QPointF(r, b)), box);
    VYPDF_PAGE_GEOMETRY all;
    QVERIFY(VyPDF_GetPageGeometryByIndex(doc, 0, &all));
    QCOMPARE(QSizeF(all.width, all.height), QSizeF(width, height));
    QCOMPARE(all.rotation, rotation);
    QCOMPARE(QRectF(QPointF(all.left, all.top), QPointF(all.right, all.bottom)), box);

    // A loaded page agrees with the dictionary-only answers.
    FPDF_PAGE p = FPDF_LoadPage(doc, 0);
    QVERIFY(p);
    QCOMPARE(double(FPDF_GetPageWidthF(p)), width);
    QCOMPARE(double(FPDF_GetPageHeightF(p)), height);
    QCOMPARE(FPDFPage_GetRotation(p), rotation);
    int out = -1;
    QVERIFY(VyPDFPage_GetRotationOut(p, &out));
    QCOMPARE(out, rotation);
    FS_RECTF rect;
    QVERIFY(FPDF_GetPageBoundingBox(p, &rect));
    QCOMPARE(QRectF(QPointF(rect.left, rect.top), QPointF(rect.right, rect.bottom)), box);
    FPDF_ClosePage(p);

    // The second page has its own box.
    if (parent.isEmpty()) {
        // Skipped when the row sets parent entries, because the second page inherits those as
        // well. With the parent's /CropBox [0 0 50 60] /Rotate 90, for example, the 10 by 20 page
        // would be reported as 20 by 10.
        QVERIFY(FPDF_GetPageSizeByIndex(doc, 1, &w, &h));
        QCOMPARE(QSizeF(w, h), QSizeF(10, 20));
    }
    FPDF_CloseDocument(doc);
}

// The document has a single page, so index 1 is the first one past the end. Bad indexes, a null
// document and null output pointers must each make the query return false without a crash.
void TestEngineDocument::pageQueriesRefuseBadArguments()
{
    FPDF_DOCUMENT doc = loadBytes(pagesDocument({"/MediaBox [0 0 10 20]"}));
    QVERIFY(doc);
    double w = 0, h = 0, l = 0, t = 0, r = 0, b = 0;
    int rot = 0;
    QVERIFY(!FPDF_GetPageSizeByIndex(doc, 1, &w, &h));
    QVERIFY(!FPDF_GetPageSizeByIndex(doc, -1, &w, &h));
    QVERIFY(!FPDF_GetPageSizeByIndex(doc, 0, nullptr, &h));
    QVERIFY(!FPDF_GetPageSizeByIndex(nullptr, 0, &w, &h));
    QVERIFY(!VyPDF_GetPageRotationByIndex(doc, 3, &rot));
    QVERIFY(!VyPDF_GetPageRotationByIndex(doc, 0, nullptr));
    QVERIFY(!VyPDF_GetPageBoxByIndex(doc, 0, &l, &t, &r, nullptr));
    QVERIFY(!VyPDF_GetPageBoxByIndex(nullptr, 0, &l, &t, &r, &b));
    VYPDF_PAGE_GEOMETRY all;
    QVERIFY(!VyPDF_GetPageGeometryByIndex(doc, 1, &all));
    QVERIFY(!VyPDF_GetPageGeometryByIndex(doc, 0, nullptr));
    QVERIFY(!VyPDFPage_GetRotationOut(nullptr, &rot));
    QVERIFY(!FPDF_LoadPage(doc, 1));
    // The whole flag string is pinned, including the order of the flags, so a change to the script
    // engine's start-up options has to be made here as well.
    QCOMPARE(QByteArray(VyPDF_GetV8Flags()), QByteArray("--no-expose-wasm --jitless"));
    FPDF_CloseDocument(doc);
}

void TestEngineDocument::parentLoopEndsLookup()
{
    // The page tree node names the page as its own Parent: the inherited
    // lookups stop at the first dictionary met twice.
    VyTestPdfWriter b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // Neither the page nor this node has a box or a rotation, so the lookup climbs from 3 to 2 and
    // back to 3. It has to stop there and use the defaults, 612 points wide and no turn.
    b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 3 0 R >>");
    // Takes number 3, the first free one after the two set above, which is the number that /Kids
    // and /Parent already name.
    b.add("<< /Type /Page /Parent 2 0 R >>");
    FPDF_DOCUMENT doc = loadBytes(b.build());
    QVERIFY(doc);
    double w = 0, h = 0;
    QVERIFY(FPDF_GetPageSizeByIndex(doc, 0, &w, &h));
    QCOMPARE(w, 612.0);
    int rot = -1;
    QVERIFY(VyPDF_GetPageRotationByIndex(doc, 0, &rot));
    QCOMPARE(rot, 0);
    FPDF_CloseDocument(doc);
}

void TestEngineDocument::pageLookupFollowsTreeEdits_data()
{
    QTest::addColumn<int>("fanout");
    // A fanout of 0 lists the pages directly in the root. The other row puts intermediate nodes
    // between the root and the pages, so edits must also keep nested counts right.
    QTest::newRow("flat tree") << 0;
    QTest::newRow("balanced tree, three kids a node") << 3;
}

void TestEngineDocument::pageLookupFollowsTreeEdits()
{
    // Pages are told apart by their width. After every edit each index must
    // name the page the edit put there, by index (size, geometry, loading)
    // and from a loaded page handle back to its place (rendering needs it).
    QFETCH(int, fanout);
    VyTestPdfWriter pdf;
    pdf.setPageTreeFanout(fanout);
    // This list is the expected page order. Each edit to the document is followed by the same edit
    // to the list, and check() compares the two; a new step has to change both.
    QVector<int> widths;
    for (int i = 0; i < 20; ++i) {
        widths << 100 + i;
        pdf.addPage("/MediaBox [0 0 " + QByteArray::number(100 + i) + " 50]");
    }
    // Declared ahead of the page handles. Locals are destroyed in reverse order, so the pages are
    // closed before their document.
    DocPtr doc = openPdf(pdf.build());
    QVERIFY(doc);
    // A page loaded before the edits, drawn after them.
    PagePtr kept(FPDF_LoadPage(doc.get(), 7));
    // Page 107 survives the whole sequence: the deletions below take 100, 119 and finally 109. Its
    // index changes on the way, for example from 7 to 6 after the first deletion.
    QVERIFY(kept);

    // Compares the page count, then every index by size query, geometry query and loading, and
    // lastly checks that the index just past the end is refused. The step name goes into the
    // failure messages, since the same lines run after each edit.
    const auto check = [&](const char *step) {
        QCOMPARE(FPDF_GetPageCount(doc.get()), widths.size());
        for (int i = 0; i < widths.size(); ++i) {
            double w = 0, h = 0;
            QVERIFY2(FPDF_GetPageSizeByIndex(doc.get(), i, &w, &h), step);
            QVERIFY2(int(w) == widths[i], qPrintable(QStringLiteral("%1: page %2 is %3 wide, not %4")
                                                             .arg(QLatin1String(step))
                                                             .arg(i)
                                                             .arg(w)
                                                             .arg(widths[i])));
            VYPDF_PAGE_GEOMETRY g;
            QVERIFY2(VyPDF_GetPageGeometryByIndex(doc.get(), i, &g) && int(g.width) == widths[i], step);
            PagePtr page(FPDF_LoadPage(doc.get(), i));
            QVERIFY2(page && int(FPDF_GetPageWidthF(page.get())) == widths[i], step);
        }
        QVERIFY2(!FPDF_LoadPage(doc.get(), widths.size()), step);
        // The kept page still renders (its MuPDF page is found from its
        // dictionary, wherever the page now is).
        BitmapPtr bmp(FPDFBitmap_Create(8, 8, 1));
        // The pixels are not compared. The point is that a handle opened before the edits can
        // still be drawn, and that its width is still 107 afterwards.
        FPDF_RenderPageBitmap(bmp.get(), kept.get(), 0, 0, 8, 8, 0, 0);
        QCOMPARE(int(FPDF_GetPageWidthF(kept.get())), 107);
    };
    check("opened");
    FPDFPage_Delete(doc.get(), 0);
    widths.removeAt(0);
    check("first page deleted");
    FPDFPage_Delete(doc.get(), widths.size() - 1);
    widths.removeLast();
    check("last page deleted");
    // This handle and the appended one below stay open for the rest of the test, so later moves
    // and deletions happen while new pages are in use.
    PagePtr inserted(FPDFPage_New(doc.get(), 5, 500, 50));
    QVERIFY(inserted);
    widths.insert(5, 500);
    check("page inserted in the middle");
    PagePtr appended(FPDFPage_New(doc.get(), widths.size(), 501, 50));
    QVERIFY(appended);
    widths.append(501);
    check("page appended");
    // The destination is counted before the page is taken out: the page goes in front of the one
    // now at index 12. Taking out index 2 shifts that page down to 11, hence the insertion at 11
    // in the list.
    QVERIFY(VyPDFPage_MovePage(doc.get(), 2, 12));
    widths.insert(11, widths.takeAt(2));
    check("page moved forward");
    QVERIFY(VyPDFPage_MovePage(doc.get(), widths.size() - 1, 0));
    widths.prepend(widths.takeLast());
    check("last page moved to the front");
    // By now the order begins 501, 101, 102, 104, 105, 500, 106, 107, 108, 109, so index 9 removes
    // page 109 and leaves the kept page alone.
    FPDFPage_Delete(doc.get(), 9);
    widths.removeAt(9);
    check("page deleted in the middle");
}

void TestEngineDocument::pageTreeCountsWhatItHolds_data()
{
    // Object 2 is the page tree; %A% and %B% stand for two sound pages
    // (100 and 200 points wide), %N% for a further tree node of the row's
    // own (nodeBody).
    QTest::addColumn<QByteArray>("tree");
    QTest::addColumn<QByteArray>("nodeBody");
    QTest::addColumn<QList<int>>("widths"); // of each listed page; 0: listed, cannot load

    // The stated count is far from the two kids listed. The engine must go by what the tree holds,
    // and must not size anything or loop by the stated number.
    QTest::newRow("count as written far off") << QByteArray("<< /Type /Pages /Kids [%A% %B%] /Count 1400000000 >>")
                                              << QByteArray() << QList<int> {100, 200};
    QTest::newRow("count too small") << QByteArray("<< /Type /Pages /Kids [%A% %B%] /Count 1 >>") << QByteArray()
                                     << QList<int> {100, 200};
    // The null entry and the reference to a missing object keep their places as pages. The count
    // stays 4 and the 200-point page stays at index 3, while indexes 1 and 2 fail to load.
    QTest::newRow("entries that cannot load") << QByteArray("<< /Type /Pages /Kids [%A% null 999 0 R %B%] /Count 4 >>")
                                              << QByteArray() << QList<int> {100, 0, 0, 200};
    // The node leads back to the root. That entry is left out of the pages instead of being
    // followed again, and the page listed after it is still found.
    QTest::newRow("node listing the root")
            << QByteArray("<< /Type /Pages /Kids [%A% %N%] /Count 3 >>")
            << QByteArray("<< /Type /Pages /Parent 2 0 R /Kids [2 0 R %B%] /Count 2 >>") << QList<int> {100, 200};
    // A tree node met a second time adds nothing, so its page appears once: 200, then 100.
    QTest::newRow("node listed twice") << QByteArray("<< /Type /Pages /Kids [%N% %N% %A%] /Count 3 >>")
                                       << QByteArray("<< /Type /Pages /Parent 2 0 R /Kids [%B%] /Count 7 >>")
                                       << QList<int> {200, 100};
    // Unlike a repeated node, a repeated page counts each time it is listed. The node holds two
    // entries although it states 1, which gives 200, 200, 100.
    QTest::newRow("node count wrong") << QByteArray("<< /Type /Pages /Kids [%N% %A%] /Count 2 >>")
                                      << QByteArray("<< /Type /Pages /Parent 2 0 R /Kids [%B% %B%] /Count 1 >>")
                                      << QList<int> {200, 200, 100};
}

void TestEngineDocument::pageTreeCountsWhatItHolds()
{
    QFETCH(QByteArray, tree);
    QFETCH(QByteArray, nodeBody);
    QFETCH(QList<int>, widths);
    VyTestPdfWriter pdf;
    // Reserved first so that the root's /Kids can name the node, and the node can name the pages,
    // before its body exists.
    const int node = pdf.reserve();
    const int a = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] >>");
    const int b = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 50] >>");
    // Takes the text by value because QByteArray::replace changes it in place; the row's own data
    // is left as it was.
    auto expand = [&](QByteArray text) {
        return text.replace("%A%", VyTestPdfWriter::ref(a))
                .replace("%B%", VyTestPdfWriter::ref(b))
                .replace("%N%", VyTestPdfWriter::ref(node));
    };
    pdf.set(2, expand(tree));
    // Rows without a node of their own still need a body for the reserved number, so it is written
    // as null.
    pdf.set(node, nodeBody.isEmpty() ? QByteArray("null") : expand(nodeBody));
    DocPtr doc(loadBytes(pdf.build()));
    QVERIFY(doc);
    QCOMPARE(FPDF_GetPageCount(doc.get()), widths.size());
    for (int i = 0; i < widths.size(); ++i) {
        PagePtr page(FPDF_LoadPage(doc.get(), i));
        if (!widths.at(i)) {
            QVERIFY(!page);
            // The error code is read straight after the failed load, before another engine call
            // can replace it.
            QCOMPARE(int(FPDF_GetLastError()), FPDF_ERR_PAGE);
            continue;
        }
        QVERIFY(page);
        QCOMPARE(FPDF_GetPageWidthF(page.get()), float(widths.at(i)));
    }
    QVERIFY(!FPDF_LoadPage(doc.get(), widths.size()));
    // What was found is what is saved.
    bool ok = false;
    // The count has to survive a full save and reload, entries that cannot load included, so
    // saving must not drop them or bring the wrong stated counts back.
    DocPtr again(loadBytes(saveBytes(doc.get(), FPDF_NO_INCREMENTAL, &ok)));
    QVERIFY(ok && again);
    QCOMPARE(FPDF_GetPageCount(again.get()), widths.size());
}

void TestEngineDocument::deepPageTreeCountsMetOnLaterLookup_data()
{
    // A long tree, whose counts are not all read when it opens: 300 pages
    // 100 points wide, then node %N1% holding node %N2%, which holds the
    // pages %B% and %C% (200 points wide). The root counts what the nodes
    // state.
    QTest::addColumn<QByteArray>("n1");
    QTest::addColumn<QByteArray>("n2");
    QTest::addColumn<int>("deepPages"); // the pages of 200 points the tree really holds
    QTest::addColumn<int>("pagesAfter"); // pages of 300 points listed after node %N1%

    // The inner node states 1 page and holds 2. The root therefore states 301 while the tree
    // really has 302 pages.
    QTest::newRow("deep count too small")
            << QByteArray("<< /Type /Pages /Parent 2 0 R /Kids [%N2%] /Count 1 >>")
            << QByteArray("<< /Type /Pages /Parent %N1% /Kids [%B% %C%] /Count 1 >>") << 2 << 0;
    QTest::newRow("deep count too large")
            << QByteArray("<< /Type /Pages /Parent 2 0 R /Kids [%N2%] /Count 5 >>")
            << QByteArray("<< /Type /Pages /Parent %N1% /Kids [%B% %C%] /Count 5 >>") << 2 << 0;
    // Here the total happens to be right, 300 + 2, and just the inner node lacks its count. The
    // missing entry must not be taken as zero pages.
    QTest::newRow("deep count missing") << QByteArray("<< /Type /Pages /Parent 2 0 R /Kids [%N2%] /Count 2 >>")
                                        << QByteArray("<< /Type /Pages /Parent %N1% /Kids [%B% %C%] >>") << 2 << 0;
    // The outer node states 4, but the second listing of the same inner node adds nothing, so the
    // true number is 2 and the root's 304 has to come down to 302.
    QTest::newRow("deep node listed twice")
            << QByteArray("<< /Type /Pages /Parent 2 0 R /Kids [%N2% %N2%] /Count 4 >>")
            << QByteArray("<< /Type /Pages /Parent %N1% /Kids [%B% %C%] /Count 2 >>") << 2 << 0;
    // The inner node lists the root again. That entry is no page, so one deep page remains and the
    // total is 301, not the stated 302.
    QTest::newRow("deep node listing the root")
            << QByteArray("<< /Type /Pages /Parent 2 0 R /Kids [%N2%] /Count 2 >>")
            << QByteArray("<< /Type /Pages /Parent %N1% /Kids [%B% 2 0 R] /Count 2 >>") << 1 << 0;
    // With pages after the deep node, a wrong count also shifts every index behind it. Here 304 is
    // stated and 305 is true, so the 300-point pages must start at index 302 instead of 301.
    QTest::newRow("deep count too small, pages after it")
            << QByteArray("<< /Type /Pages /Parent 2 0 R /Kids [%N2%] /Count 1 >>")
            << QByteArray("<< /Type /Pages /Parent %N1% /Kids [%B% %C%] /Count 1 >>") << 2 << 3;
    QTest::newRow("deep count too large, pages after it")
            << QByteArray("<< /Type /Pages /Parent 2 0 R /Kids [%N2%] /Count 3 >>")
            << QByteArray("<< /Type /Pages /Parent %N1% /Kids [%B% %C%] /Count 3 >>") << 2 << 3;
}

// Three separate copies of the same bytes are opened, as lookups on a document may correct its
// counts. The first is read page by page, the second saved untouched, the third edited straight
// after loading.
void TestEngineDocument::deepPageTreeCountsMetOnLaterLookup()
{
    QFETCH(QByteArray, n1);
    QFETCH(QByteArray, n2);
    QFETCH(int, deepPages);
    QFETCH(int, pagesAfter);
    const int flatPages = 300;
    VyTestPdfWriter pdf;
    // Both numbers are needed before the bodies are written: the outer node names the inner one in
    // /Kids, and the inner names the outer as /Parent.
    const int node1 = pdf.reserve();
    const int node2 = pdf.reserve();
    QByteArray kids;
    for (int i = 0; i < flatPages; ++i)
        kids += VyTestPdfWriter::ref(pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] >>")) + ' ';
    const QByteArray deepPage = "<< /Type /Page /Parent " + VyTestPdfWriter::ref(node2) + " /MediaBox [0 0 200 50] >>";
    const int b = pdf.add(deepPage);
    const int c = pdf.add(deepPage);
    auto expand = [&](QByteArray text) {
        return text.replace("%N1%", VyTestPdfWriter::ref(node1))
                .replace("%N2%", VyTestPdfWriter::ref(node2))
                .replace("%B%", VyTestPdfWriter::ref(b))
                .replace("%C%", VyTestPdfWriter::ref(c));
    };
    pdf.set(node1, expand(n1));
    pdf.set(node2, expand(n2));
    kids += VyTestPdfWriter::ref(node1);
    for (int i = 0; i < pagesAfter; ++i)
        kids += ' ' + VyTestPdfWriter::ref(pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 50] >>"));
    // The root repeats the outer node's claim, right or wrong, so the error cannot be seen from
    // the root alone. For a stated deep count of 1 and three pages after it, this is 300 + 3 + 1 =
    // 304.
    const int stated = flatPages + pagesAfter + QRegularExpression("/Count (\\d+)").match(n1).captured(1).toInt();
    pdf.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(stated) + " >>");
    const QByteArray bytes = pdf.build();
    // Built from the pages really present, not from the stated counts. With two deep pages and
    // three after them: indexes 0 to 299 are 100 wide, 300 and 301 are 200, and 302 to 304 are
    // 300.
    QList<int> widths;
    for (int i = 0; i < flatPages + deepPages + pagesAfter; ++i)
        widths << (i < flatPages ? 100 : i < flatPages + deepPages ? 200 : 300);

    // A pass that stops at the count: the lookup of the last page counted
    // meets the deep node and makes the counts true.
    DocPtr doc(loadBytes(bytes));
    QVERIFY(doc);
    QList<int> seen;
    // The page count is asked again on every pass because a lookup can correct it while the loop
    // runs. Kept in a variable, a stated 301 would end the loop one page short of the true 302.
    for (int i = 0; i < FPDF_GetPageCount(doc.get()); ++i) {
        PagePtr page(FPDF_LoadPage(doc.get(), i));
        seen << (page ? int(FPDF_GetPageWidthF(page.get())) : 0);
    }
    QCOMPARE(seen, widths);
    QVERIFY(!FPDF_LoadPage(doc.get(), widths.size()));

    // Saved or edited before any lookup reached it, the tree is made true
    // first.
    DocPtr saved(loadBytes(bytes));
    QVERIFY(saved);
    bool ok = false;
    DocPtr again(loadBytes(saveBytes(saved.get(), FPDF_NO_INCREMENTAL, &ok)));
    QVERIFY(ok && again);
    QCOMPARE(FPDF_GetPageCount(again.get()), widths.size());
    DocPtr edited(loadBytes(bytes));
    QVERIFY(edited);
    // Deleting the first page does not touch the deep node, yet the count afterwards must be the
    // true one less one, so the edit has to work on a corrected tree.
    FPDFPage_Delete(edited.get(), 0);
    QCOMPARE(FPDF_GetPageCount(edited.get()), widths.size() - 1);
    double w = 0, h = 0;
    // After the deletion the last page sits at size - 2; for 302 original pages that is index 300.
    // Its width shows that the indexes are right as well as the total.
    QVERIFY(FPDF_GetPageSizeByIndex(edited.get(), widths.size() - 2, &w, &h));
    QCOMPARE(w, double(widths.last()));
}

void TestEngineDocument::userUnitScalesThePage()
{
    // A letter page written in inches: 8.5 x 11 units of 72 points, a red
    // rectangle over its lower-left quarter.
    VyTestPdfWriter pdf;
    pdf.addPage("/MediaBox [0 0 8.5 11] /UserUnit 72", "1 0 0 rg 0 0 4.25 5.5 re f");
    DocPtr doc(loadBytes(pdf.build()));
    QVERIFY(doc);
    double w = 0, h = 0;
    QVERIFY(FPDF_GetPageSizeByIndex(doc.get(), 0, &w, &h));
    // 8.5 units of 72 points make 612 and 11 units make 792. The unit scales the reported size,
    // although the box itself is written in inches.
    QCOMPARE(w, 612.0);
    QCOMPARE(h, 792.0);
    PagePtr page(FPDF_LoadPage(doc.get(), 0));
    QCOMPARE(FPDF_GetPageWidthF(page.get()), 612.0f);
    QCOMPARE(FPDF_GetPageHeightF(page.get()), 792.0f);
    // Coordinates stay in user space units.
    double x = 0, y = 0;
    QVERIFY(FPDF_DeviceToPage(page.get(), 0, 0, 612, 792, 0, 306, 396, &x, &y));
    QCOMPARE(x, 4.25);
    QCOMPARE(y, 5.5);
    int dx = 0, dy = 0;
    // The page point (8.5, 0) is the lower right corner. Device y runs downwards, so it lands at
    // the bottom of the bitmap, (612, 792).
    QVERIFY(FPDF_PageToDevice(page.get(), 0, 0, 612, 792, 0, 8.5, 0, &dx, &dy));
    QCOMPARE(QPoint(dx, dy), QPoint(612, 792));
    // Drawn at 72 dpi the page is 612 x 792 pixels, red below and left of
    // the middle.
    BitmapPtr bmp(FPDFBitmap_Create(612, 792, 0));
    FPDFBitmap_FillRect(bmp.get(), 0, 0, 612, 792, 0xFFFFFFFF);
    FPDF_RenderPageBitmap(bmp.get(), page.get(), 0, 0, 612, 792, 0, 0);
    // Pixels are four bytes in the order blue, green, red, so index 2 is red. Rows are stepped by
    // the bitmap's own stride and not by width times 4, since a row may be padded. The thresholds
    // leave room for small colour differences.
    auto red = [&](int px, int py) {
        const auto *p = static_cast<const unsigned char *>(FPDFBitmap_GetBuffer(bmp.get()))
                        + py * FPDFBitmap_GetStride(bmp.get()) + px * 4;
        return p[2] > 200 && p[1] < 50 && p[0] < 50;
    };
    // The rectangle's inner corner lies at pixel (306, 396). Points (300, 400) and (310, 390) sit
    // a few pixels to either side of it, so a scale that is slightly off is caught; the other two
    // lie well inside and well outside.
    QVERIFY(red(100, 700));
    QVERIFY(red(300, 400));
    QVERIFY(!red(310, 390));
    QVERIFY(!red(500, 100));
}

void TestEngineDocument::materializeInheritedAttributes()
{
    // Two pages under a node that gives them boxes, rotation and resources.
    const QByteArray bytes = pagesDocument({QByteArray(), "/MediaBox [0 0 10 10] /Rotate 0 /Resources << /Own true >>"},
                                           "/MediaBox [0 0 300 200] /CropBox [10 20 210 120] /Rotate 90 /Resources << "
                                           "/Font << /F1 << /Shared true >> >> >>");
    FPDF_DOCUMENT doc = loadBytes(bytes);
    QVERIFY(doc);
    // The first page has no entries of its own and must receive all of them from the node. The
    // second has its own media box, rotation and resources, which must not be overwritten.
    QVERIFY(VyEngineTest_MaterializePage(doc, 0));
    QVERIFY(VyEngineTest_MaterializePage(doc, 1));
    // Index 2 is past the last page and must be refused.
    QVERIFY(!VyEngineTest_MaterializePage(doc, 2));
    // The answers do not change...
    double w = 0, h = 0;
    QVERIFY(FPDF_GetPageSizeByIndex(doc, 0, &w, &h));
    // The crop box is 200 by 100, and the quarter turn makes it 100 by 200. Copying the attributes
    // down must leave this answer unchanged.
    QCOMPARE(QSizeF(w, h), QSizeF(100, 200));
    bool ok = false;
    const QByteArray saved = saveBytes(doc, FPDF_NO_INCREMENTAL, &ok);
    QVERIFY(ok);
    FPDF_CloseDocument(doc);

    // ...and the first page now carries them itself, with its resources
    // as an indirect copy; the second page keeps what it had.
    QRegularExpression firstPage("<<(/Type/Page/Parent[^>]*?/MediaBox\\[0 0 300 200\\]/CropBox\\[10 20 210 120\\]"
                                 "/Rotate 90/Resources (\\d+) 0 R)>>");
    // Latin-1 maps each byte to one character, so binary parts of the file cannot upset the match.
    // The second capture is the number of the object that holds the copied resources. The pattern
    // depends on the writer's compact spacing and key order.
    const QRegularExpressionMatch m = firstPage.match(QString::fromLatin1(saved.constData(), saved.size()));
    QVERIFY2(m.hasMatch(), saved.constData());
    // Looks for the body of the captured object, which shows that the reference leads to a full
    // copy of the parent's fonts and not just to some object.
    const QByteArray copy = m.captured(2).toLatin1() + " 0 obj\n<</Font<</F1<</Shared true>>>>>>";
    QVERIFY2(saved.contains(copy), saved.constData());
    QVERIFY(saved.contains("/MediaBox[0 0 10 10]/Rotate 0/Resources<</Own true>>"));
    // The parent's resources are untouched.
    QVERIFY(saved.contains(
            "/MediaBox[0 0 300 200]/CropBox[10 20 210 120]/Rotate 90/Resources<</Font<</F1<</Shared true>>>>>>"));
}

// Rows that fail to open carry 0 for permissions and revision, because passwords() returns before
// comparing them.
void TestEngineDocument::passwords_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("error");
    QTest::addColumn<qulonglong>("permissions");
    QTest::addColumn<int>("revision");

    const QString aes = dataFile("encrypted_aes256.pdf");
    const QString rc4 = dataFile("encrypted_rc4_128.pdf");
    const QString empty = dataFile("encrypted_empty_user.pdf");
    // P values the fixtures were written with (printing and, for the
    // AES file, modifying refused).
    const qulonglong aesP = quint32(-3376), rc4P = quint32(-2056), emptyP = quint32(-2056);
    // A null QByteArray means that no password is passed at all: passwords() turns it into a null
    // pointer.
    QTest::newRow("aes no password") << aes << QByteArray() << false << FPDF_ERR_PASSWORD << 0ull << 0;
    QTest::newRow("aes wrong password") << aes << QByteArray("nope") << false << FPDF_ERR_PASSWORD << 0ull << 0;
    // Permissions are an unsigned 32-bit value widened to 64 bits. Going through quint32 first
    // avoids sign extension: -3376 becomes 4294963920. A user gets the rights stored in the file.
    QTest::newRow("aes user password") << aes << QByteArray("user") << true << FPDF_ERR_SUCCESS << aesP << 6;
    // The owner password lifts the restrictions, so all 32 bits are set whatever the file itself
    // states.
    QTest::newRow("aes owner password") << aes << QByteArray("owner") << true << FPDF_ERR_SUCCESS << 0xFFFFFFFFull << 6;
    // Differs from the right password in the case of one letter, so the comparison must be
    // case-sensitive.
    QTest::newRow("rc4 wrong password") << rc4 << QByteArray("User") << false << FPDF_ERR_PASSWORD << 0ull << 0;
    QTest::newRow("rc4 user password") << rc4 << QByteArray("user") << true << FPDF_ERR_SUCCESS << rc4P << 3;
    QTest::newRow("rc4 owner password") << rc4 << QByteArray("owner") << true << FPDF_ERR_SUCCESS << 0xFFFFFFFFull << 3;
    QTest::newRow("empty user password") << empty << QByteArray() << true << FPDF_ERR_SUCCESS << emptyP << 6;
    QTest::newRow("empty user, owner given")
            << empty << QByteArray("owner") << true << FPDF_ERR_SUCCESS << 0xFFFFFFFFull << 6;
}

void TestEngineDocument::passwords()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, password);
    QFETCH(bool, opens);
    QFETCH(int, error);
    QFETCH(qulonglong, permissions);
    QFETCH(int, revision);

    // isNull and not isEmpty decides here, which keeps "no password" distinct from an empty one.
    FPDF_DOCUMENT doc =
            FPDF_LoadDocument(QFile::encodeName(file).constData(), password.isNull() ? nullptr : password.constData());
    // Checked for successful loads too: a load that works must leave the last error at success,
    // even when the row before it failed.
    QCOMPARE(int(FPDF_GetLastError()), error);
    QCOMPARE(doc != nullptr, opens);
    if (!doc)
        return;
    QCOMPARE(qulonglong(FPDF_GetDocPermissions(doc)), permissions);
    QCOMPARE(FPDF_GetSecurityHandlerRevision(doc), revision);
    QCOMPARE(FPDF_GetPageCount(doc), 1);
    FPDF_CloseDocument(doc);

    // The same from memory.
    const QByteArray bytes = readFile(file);
    // Fixtures are opened a second time from a byte array, as loading from a path and loading from
    // memory enter the engine through different functions.
    doc = loadBytes(bytes, password.isNull() ? nullptr : password.constData());
    QVERIFY(doc);
    QCOMPARE(qulonglong(FPDF_GetDocPermissions(doc)), permissions);
    FPDF_CloseDocument(doc);
}

void TestEngineDocument::loadErrors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("pages");

    const QByteArray good = pagesDocument({"/MediaBox [0 0 10 10]", "/MediaBox [0 0 20 20]"});
    QByteArray badOffsets = good;
    {
        // Every xref offset points 7 bytes off.
        const int xref = badOffsets.lastIndexOf("xref\n0 ");
        QByteArray table = badOffsets.mid(xref);
        QByteArray shifted;
        for (const QByteArray &line : table.split('\n')) {
            if (line.size() == 18 && line.endsWith(" n ") && line != "0000000000 65535 f ")
                shifted += QByteArray::number(line.left(10).toLongLong() + 7).rightJustified(10, '0') + line.mid(10);
            else
                shifted += line;
            shifted += '\n';
        }
        badOffsets = badOffsets.left(xref) + shifted.left(shifted.size() - 1);
    }
    // Cutting before the table also removes the trailer and startxref behind it, so the catalog
    // has to be found by scanning the objects.
    QByteArray noXref = good.left(good.lastIndexOf("xref\n0 "));
    // Keeps the first two thirds of the file. Which objects survive depends on the writer's
    // layout, so the row states no page count.
    QByteArray truncated = good.left(good.size() * 2 / 3);

    QTest::newRow("intact") << good << true << FPDF_ERR_SUCCESS << 2;
    QTest::newRow("xref offsets wrong, repaired") << badOffsets << true << FPDF_ERR_SUCCESS << 2;
    QTest::newRow("xref missing, repaired") << noXref << true << FPDF_ERR_SUCCESS << 2;
    // A page count of -1 tells loadErrors() to accept a failed load as long as an error is set. If
    // the document does open, its pages are still walked and drawn.
    QTest::newRow("truncated") << truncated << true << FPDF_ERR_SUCCESS << -1;
    QTest::newRow("not a pdf") << QByteArray("hello, this is not a PDF file at all\n") << false << FPDF_ERR_FORMAT << 0;
    QTest::newRow("header only") << QByteArray("%PDF-1.7\n") << false << FPDF_ERR_FORMAT << 0;
    QTest::newRow("empty") << QByteArray() << false << FPDF_ERR_FORMAT << 0;
}

void TestEngineDocument::loadErrors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, opens);
    QFETCH(int, error);
    QFETCH(int, pages);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("t.pdf");
    QVERIFY(VyTestPdfWriter::writeFile(path, bytes));

    // The first pass loads from memory and the second from the temporary file, and both must give
    // the same outcome for the same bytes.
    for (int viaFile = 0; viaFile < 2; ++viaFile) {
        FPDF_DOCUMENT doc =
                viaFile ? FPDF_LoadDocument(QFile::encodeName(path).constData(), nullptr) : loadBytes(bytes);
        if (!opens) {
            QVERIFY(!doc);
            QCOMPARE(int(FPDF_GetLastError()), error);
            continue;
        }
        if (pages < 0) {
            // Damaged beyond the catalog: opening may fail, but cleanly.
            if (!doc) {
                QVERIFY(FPDF_GetLastError() != FPDF_ERR_SUCCESS);
                continue;
            }
        }
        QVERIFY(doc);
        QCOMPARE(int(FPDF_GetLastError()), error);
        if (pages >= 0)
            QCOMPARE(FPDF_GetPageCount(doc), pages);
        // Opening is not enough for damaged files: each page that loads is drawn with annotations,
        // so that objects read late are reached as well. Pages that do not load are passed over.
        for (int i = 0; i < FPDF_GetPageCount(doc); ++i) {
            FPDF_PAGE page = FPDF_LoadPage(doc, i);
            if (page) {
                FPDF_BITMAP bmp = FPDFBitmap_Create(20, 20, 1);
                FPDF_RenderPageBitmap(bmp, page, 0, 0, 20, 20, 0, FPDF_ANNOT);
                FPDFBitmap_Destroy(bmp);
                FPDF_ClosePage(page);
            }
        }
        FPDF_CloseDocument(doc);
    }
}

void TestEngineDocument::corruptedBytesNeverCrash()
{
    // A document using most of what the engine reads (inherited boxes,
    // annotations with appearances, a content stream), damaged in many
    // reproducible ways: every variant opens cleanly or fails with a code.
    VyTestPdfWriter b;
    // The numbers used in the references follow from the order of the calls below: 3 and 4 are the
    // pages, 5 the content stream, 6 the widget and 7 its appearance. Adding an object in between
    // would break those links.
    b.set(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] >> >>");
    b.set(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 100] /Rotate 90 >>");
    b.add("<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Annots [6 0 R] /CropBox [10 10 150 90] >>");
    b.add("<< /Type /Page /Parent 2 0 R /Contents [5 0 R 5 0 R] >>");
    b.addStream("q 1 0 0 rg 10 10 50 50 re f Q BT /F1 12 Tf (x) Tj ET");
    b.add("<< /Type /Annot /Subtype /Widget /FT /Btn /T (c) /AS /On /Rect [20 20 40 40] /AP << /N << /On 7 0 R >> >> "
          ">>");
    b.addStream("0 0 1 rg 0 0 20 20 re f", "/Type /XObject /Subtype /Form /BBox [0 0 20 20]");
    const QByteArray pristine = b.build();

    // A fixed seed repeats the same damage on each run, so a failing variant can be found again by
    // its number. The draws depend on the length of the data, so changing the document above or
    // the edits below changes the variants that follow.
    QRandomGenerator rng(20261217);
    for (int variant = 0; variant < 300; ++variant) {
        QByteArray bytes = pristine;
        const int edits = 1 + int(rng.bounded(8));
        for (int e = 0; e < edits; ++e) {
            // The position lies between 0 and size - 1, so the data must not be empty here. The
            // refill at the end of the loop body guarantees that.
            const int at = int(rng.bounded(bytes.size()));
            switch (rng.bounded(4)) {
            case 0:
                bytes[at] = char(rng.bounded(256));
                break;
            case 1:
                bytes.remove(at, 1 + int(rng.bounded(20)));
                break;
            case 2:
                // Copies 1 to 30 bytes from elsewhere in the file, which gives duplicated keys,
                // objects or table lines that are each well formed but stand in the wrong place.
                bytes.insert(at, bytes.mid(int(rng.bounded(bytes.size())), 1 + int(rng.bounded(30))));
                break;
            default:
                bytes.truncate(at);
                break;
            }
            // Truncating or removing can leave nothing. The first 10 bytes of the sound file are
            // put back, so that the next edit has a position to choose.
            if (bytes.isEmpty())
                bytes = pristine.left(10);
        }
        FPDF_DOCUMENT doc = loadBytes(bytes);
        if (!doc) {
            QVERIFY(FPDF_GetLastError() != FPDF_ERR_SUCCESS);
            continue;
        }
        for (int i = 0; i < FPDF_GetPageCount(doc); ++i) {
            double w = 0, h = 0;
            // The result is ignored on purpose: with damaged data either answer is fine, and the
            // query just has to return.
            FPDF_GetPageSizeByIndex(doc, i, &w, &h);
            FPDF_PAGE page = FPDF_LoadPage(doc, i);
            if (!page)
                continue;
            FPDF_BITMAP bmp = FPDFBitmap_Create(40, 40, 1);
            // The variant number also picks the rotation, so all four turns are met across the
            // run. The second drawing adds the printing flag to go through that path too.
            FPDF_RenderPageBitmap(bmp, page, 0, 0, 40, 40, variant % 4, FPDF_ANNOT);
            FPDF_RenderPageBitmap(bmp, page, 0, 0, 40, 40, variant % 4, FPDF_ANNOT | FPDF_PRINTING);
            FPDFBitmap_Destroy(bmp);
            FPDF_ClosePage(page);
        }
        MemoryWriter w;
        // Odd variants are saved incrementally and even ones with flags 0. The outcome is not
        // checked, as a damaged document may be impossible to save; what counts is that the call
        // comes back.
        FPDF_SaveAsCopy(doc, &w, variant % 2 ? FPDF_INCREMENTAL : 0);
        FPDF_CloseDocument(doc);
    }
}

void TestEngineDocument::pathsOutsideLatin1()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray bytes = pagesDocument({"/MediaBox [0 0 10 10]"});
    const QString greek = dir.filePath(QString::fromUtf8("Δοκιμή 文件.pdf"));
    QVERIFY(VyTestPdfWriter::writeFile(greek, bytes));
    FPDF_DOCUMENT doc = FPDF_LoadDocument(greek.toUtf8().constData(), nullptr);
    QVERIFY(doc);
    FPDF_CloseDocument(doc);

    // A Latin-1 encoded path to a file whose name is stored as UTF-8.
    const QString latin = dir.filePath(QString::fromUtf8("café.pdf"));
    QVERIFY(VyTestPdfWriter::writeFile(latin, bytes));
    // In Latin-1 the accented letter is the single byte 0xE9, which is not valid UTF-8 at that
    // place in the path. The loader has to recognise this and find the file by its UTF-8 name.
    doc = FPDF_LoadDocument(latin.toLatin1().constData(), nullptr);
    QVERIFY(doc);
    FPDF_CloseDocument(doc);

    // A missing file and a null path both give the file error, which separates them from a file
    // that is there but is not a PDF.
    QVERIFY(!FPDF_LoadDocument(dir.filePath("missing.pdf").toUtf8().constData(), nullptr));
    QCOMPARE(int(FPDF_GetLastError()), FPDF_ERR_FILE);
    QVERIFY(!FPDF_LoadDocument(nullptr, nullptr));
    QCOMPARE(int(FPDF_GetLastError()), FPDF_ERR_FILE);
}

void TestEngineDocument::fileReadsAsMemory()
{
    // Pages whose content streams (a few KiB each, of different lengths)
    // lie across the blocks the file is read in: every page found and read
    // from the file holds the bytes it holds read from memory.
    VyTestPdfWriter pdf;
    for (int i = 0; i < 40; ++i) {
        QByteArray content;
        // The number of rectangles grows from 100 on the first page to 100 + 37 * 39 = 1543 on the
        // last, so the streams start and end at irregular offsets.
        for (int k = 0; k < 100 + 37 * i; ++k)
            content += VyTestPdfWriter::fillRect(k % 50, i, 3, 3, 0, 0, (k % 10) / 10.0);
        pdf.addPage("/MediaBox [0 0 100 100]", content);
    }
    const QByteArray bytes = pdf.build();
    // Guards the test itself: with a much smaller file the reads might not cross from one block to
    // the next, and the comparison would prove little.
    QVERIFY(bytes.size() > 256 * 1024);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("blocks.pdf"));
    QVERIFY(VyTestPdfWriter::writeFile(path, bytes));
    FPDF_DOCUMENT fromFile = FPDF_LoadDocument(path.toUtf8().constData(), nullptr);
    FPDF_DOCUMENT fromMemory = FPDF_LoadMemDocument64(bytes.constData(), size_t(bytes.size()), nullptr);
    QVERIFY(fromFile && fromMemory);
    QCOMPARE(FPDF_GetPageCount(fromFile), 40);
    // Asks for the length with a null buffer first, then fills an array of that size. The page is
    // closed before returning, so each call loads it anew.
    const auto contentOf = [](FPDF_DOCUMENT doc, int index) {
        FPDF_PAGE page = FPDF_LoadPage(doc, index);
        QByteArray data(int(VyPDFPage_GetContentStreamData(page, 0, nullptr, 0)), '\0');
        VyPDFPage_GetContentStreamData(page, 0, data.data(), (unsigned long)data.size());
        FPDF_ClosePage(page);
        return data;
    };
    // Backwards, so that every page is a seek away from the one before.
    for (int i = 39; i >= 0; --i) {
        const QByteArray expected = contentOf(fromMemory, i);
        // Without this, two empty results would compare equal and the test would pass having read
        // nothing.
        QVERIFY(expected.size() > 1000);
        QCOMPARE(contentOf(fromFile, i), expected);
    }
    FPDF_CloseDocument(fromFile);
    FPDF_CloseDocument(fromMemory);
}

void TestEngineDocument::memoryDocumentOutlivesCallerBuffer()
{
    // Allocated on the heap so that the buffer can be destroyed while the document is still open.
    QByteArray *bytes =
            new QByteArray(pagesDocument({"/MediaBox [0 0 10 10] /Contents 99 0 R", "/MediaBox [0 0 30 30]"}));
    FPDF_DOCUMENT doc = FPDF_LoadMemDocument(bytes->constData(), bytes->size(), nullptr);
    // Overwritten before it is freed, so a document still reading the caller's memory would meet x
    // bytes and not a leftover copy that happens to be intact.
    bytes->fill('x');
    delete bytes;
    QVERIFY(doc);
    double w = 0, h = 0;
    QVERIFY(FPDF_GetPageSizeByIndex(doc, 1, &w, &h));
    QCOMPARE(w, 30.0);
    FPDF_CloseDocument(doc);

    // Read through the caller's block reader; a failing read is a file error.
    QByteArray source = pagesDocument({"/MediaBox [0 0 40 40]"});
    // Carries the state for the read callback. The callback is a lambda without captures, as it
    // must convert to a plain function pointer, so it reaches this struct through its param
    // argument.
    struct Reader
    {
        QByteArray *bytes;
        bool fail;
    } reader {&source, false};
    // Holds pointers to reader, which points to source; all three must live as long as the
    // document opened from them.
    FPDF_FILEACCESS access {static_cast<unsigned long>(source.size()),
                            [](void *param, unsigned long pos, unsigned char *buf, unsigned long size) -> int {
                                auto *r = static_cast<Reader *>(param);
                                // A request that runs past the end is refused with 0 and never
                                // served in part, so on success the buffer is completely filled.
                                if (r->fail || pos + size > unsigned(r->bytes->size()))
                                    return 0;
                                memcpy(buf, r->bytes->constData() + pos, size);
                                return 1;
                            },
                            &reader};
    doc = FPDF_LoadCustomDocument(&access, nullptr);
    QVERIFY(doc);
    QCOMPARE(FPDF_GetPageCount(doc), 1);
    FPDF_CloseDocument(doc);
    // The same access structure is used again, now with every read failing. The result must be the
    // file error and not the format error, since no content was seen to judge.
    reader.fail = true;
    QVERIFY(!FPDF_LoadCustomDocument(&access, nullptr));
    QCOMPARE(int(FPDF_GetLastError()), FPDF_ERR_FILE);
}

void TestEngineDocument::metaText()
{
    VyTestPdfWriter b;
    b.addPage();
    // "Ωmega" as UTF-16BE with BOM; Author in PDFDocEncoding with a bullet.
    const int info = b.add("<< /Title <FEFF03A9006D006500670061> /Author (Ann \x80 Lee) /Keywords () >>");
    b.setTrailerEntries("/Info " + VyTestPdfWriter::ref(info));
    FPDF_DOCUMENT doc = loadBytes(b.build());
    QVERIFY(doc);

    const unsigned long need = FPDF_GetMetaText(doc, "Title", nullptr, 0);
    // Five UTF-16 units at two bytes each plus a two-byte terminator make 12. Lengths are in
    // bytes, and the byte order mark is not part of them.
    QCOMPARE(need, 12ul);
    QByteArray small(4, '\x7f');
    // A buffer that is too small still gets the needed length as the answer and stays untouched,
    // which the filler bytes show.
    QCOMPARE(FPDF_GetMetaText(doc, "Title", small.data(), 4), 12ul);
    QCOMPARE(small, QByteArray(4, '\x7f'));
    QByteArray buf(int(need), '\0');
    QCOMPARE(FPDF_GetMetaText(doc, "Title", buf.data(), need), need);
    QCOMPARE(fromUtf16Buffer(buf), QString::fromUtf8("Ωmega"));

    buf = QByteArray(int(FPDF_GetMetaText(doc, "Author", nullptr, 0)), '\0');
    FPDF_GetMetaText(doc, "Author", buf.data(), buf.size());
    // Byte 0x80 is the bullet in PDFDocEncoding, so reading the string as Latin-1 would give the
    // wrong character.
    QCOMPARE(fromUtf16Buffer(buf), QString::fromUtf8("Ann • Lee"));
    // An empty value needs just the terminator, 2 bytes. A key missing from an existing Info
    // dictionary gives the same answer, so the length cannot tell the two apart.
    QCOMPARE(FPDF_GetMetaText(doc, "Keywords", nullptr, 0), 2ul);
    QCOMPARE(FPDF_GetMetaText(doc, "Subject", nullptr, 0), 2ul);
    QCOMPARE(FPDF_GetMetaText(doc, nullptr, nullptr, 0), 0ul);
    FPDF_CloseDocument(doc);

    doc = loadBytes(pagesDocument({QByteArray()}));
    // Without an Info dictionary the answer is 0 and not 2.
    QCOMPARE(FPDF_GetMetaText(doc, "Title", nullptr, 0), 0ul);
    FPDF_CloseDocument(doc);
}

void TestEngineDocument::newDocumentAndPages()
{
    FPDF_DOCUMENT doc = FPDF_CreateNewDocument();
    QVERIFY(doc);
    QCOMPARE(FPDF_GetPageCount(doc), 0);
    QByteArray buf(int(FPDF_GetMetaText(doc, "Creator", nullptr, 0)), '\0');
    FPDF_GetMetaText(doc, "Creator", buf.data(), buf.size());
    QCOMPARE(fromUtf16Buffer(buf), QStringLiteral("PDF Quillmark Pro"));
    buf = QByteArray(int(FPDF_GetMetaText(doc, "CreationDate", nullptr, 0)), '\0');
    FPDF_GetMetaText(doc, "CreationDate", buf.data(), buf.size());
    // Checks the form and not the value: the D: prefix and 14 digits, with no time zone after
    // them.
    QVERIFY2(QRegularExpression("^D:\\d{14}$").match(fromUtf16Buffer(buf)).hasMatch(),
             qPrintable(fromUtf16Buffer(buf)));

    // Pages go before the index, clamped to the page count.
    FPDF_PAGE a = FPDFPage_New(doc, 0, 100, 200);
    // Index 99 is clamped to the count, so this page goes to the end, while the next one goes to
    // the front. The order becomes c, a, b, with widths 50, 100, 300.
    FPDF_PAGE b = FPDFPage_New(doc, 99, 300, 400);
    FPDF_PAGE c = FPDFPage_New(doc, 0, 50, 60);
    QVERIFY(a && b && c);
    QCOMPARE(FPDF_GetPageCount(doc), 3);
    const double widths[] = {50, 100, 300};
    for (int i = 0; i < 3; ++i) {
        double w = 0, h = 0;
        QVERIFY(FPDF_GetPageSizeByIndex(doc, i, &w, &h));
        QCOMPARE(w, widths[i]);
    }
    QCOMPARE(FPDF_GetPageWidth(b), 300.0);

    // Removes the page behind handle a, the 100-point one now in the middle.
    FPDFPage_Delete(doc, 1);
    FPDFPage_Delete(doc, 7); // no such page: nothing happens
    QCOMPARE(FPDF_GetPageCount(doc), 2);
    // Handles of the deleted page stay usable until closed.
    QCOMPARE(FPDF_GetPageWidth(a), 100.0);
    FPDF_ClosePage(a);
    FPDF_ClosePage(b);

    bool ok = false;
    // Handle c is still open during the save and is closed afterwards, so an open page must not
    // get in the way of writing.
    const QByteArray saved = saveBytes(doc, 0, &ok);
    QVERIFY(ok);
    FPDF_ClosePage(c);
    FPDF_CloseDocument(doc);

    doc = loadBytes(saved);
    QVERIFY(doc);
    QCOMPARE(FPDF_GetPageCount(doc), 2);
    double w = 0, h = 0;
    QVERIFY(FPDF_GetPageSizeByIndex(doc, 1, &w, &h));
    // With the middle page gone, c and b remain, and index 1 is the 300 by 400 page.
    QCOMPARE(QSizeF(w, h), QSizeF(300, 400));
    FPDF_CloseDocument(doc);
}

void TestEngineDocument::pagesByIndexFollowTreeChanges()
{
    // Pages told apart by their width; every query by index after a change
    // of the tree answers for the page now at that index.
    VyTestPdfWriter pdf;
    for (int width : {10, 20, 30, 40, 50, 60})
        pdf.addPage(QByteArray("/MediaBox [0 0 ") + QByteArray::number(width) + " 100]");
    FPDF_DOCUMENT doc = loadBytes(pdf.build());
    QVERIFY(doc);
    // Reads the order through the size query: -1 marks an index that gave no answer, and a
    // trailing -2 appears if the index past the end is answered. Neither is in an expected list,
    // so both show up as a mismatch.
    auto widths = [doc]() {
        QList<int> out;
        for (int i = 0; i < FPDF_GetPageCount(doc); ++i) {
            double w = 0, h = 0;
            out << (FPDF_GetPageSizeByIndex(doc, i, &w, &h) ? int(w) : -1);
        }
        double w = 0, h = 0;
        if (FPDF_GetPageSizeByIndex(doc, FPDF_GetPageCount(doc), &w, &h))
            out << -2; // answered past the end
        return out;
    };
    QCOMPARE(widths(), QList<int>({10, 20, 30, 40, 50, 60}));
    // The destination is counted before the removal, so 6, the page count, means behind the last
    // page.
    QVERIFY(VyPDFPage_MovePage(doc, 0, 6));
    QCOMPARE(widths(), QList<int>({20, 30, 40, 50, 60, 10}));
    FPDFPage_Delete(doc, 2);
    QCOMPARE(widths(), QList<int>({20, 30, 50, 60, 10}));
    FPDF_PAGE added = FPDFPage_New(doc, 1, 99, 100);
    QVERIFY(added);
    QCOMPARE(widths(), QList<int>({20, 99, 30, 50, 60, 10}));
    FPDF_PAGE page = FPDF_LoadPage(doc, 4);
    QVERIFY(page);
    QCOMPARE(FPDF_GetPageWidth(page), 60.0);
    FPDF_ClosePage(page);
    FPDF_ClosePage(added);
    FPDF_CloseDocument(doc);
}

void TestEngineDocument::rotationChanges()
{
    // The page has no rotation of its own and inherits 90 from the tree node, so the first answer
    // is 1.
    FPDF_DOCUMENT doc = loadBytes(pagesDocument({"/MediaBox [0 0 100 50]"}, "/Rotate 90"));
    FPDF_PAGE page = FPDF_LoadPage(doc, 0);
    QCOMPARE(FPDFPage_GetRotation(page), 1);
    // Values are taken modulo 4, so -1 becomes 3 and 5 becomes 1. The final 0 must be stored on
    // the page itself, or the inherited 90 would show through again.
    const int turns[] = {2, -1, 5, 0};
    const int expect[] = {2, 3, 1, 0};
    for (int i = 0; i < 4; ++i) {
        FPDFPage_SetRotation(page, turns[i]);
        QCOMPARE(FPDFPage_GetRotation(page), expect[i]);
        int byIndex = -1;
        QVERIFY(VyPDF_GetPageRotationByIndex(doc, 0, &byIndex));
        QCOMPARE(byIndex, expect[i]);
    }
    FPDFPage_SetRotation(page, 1);
    // The open handle gives the new size without being loaded again: the 100 by 50 page, turned
    // once, is 50 wide.
    QCOMPARE(FPDF_GetPageWidth(page), 50.0);
    FPDF_ClosePage(page);
    FPDF_CloseDocument(doc);
}

void TestEngineDocument::saveFullAndIncremental_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("password");
    // True when the saved bytes must begin with the unchanged original, as an incremental save
    // appends to it. A full save rewrites the file and must not.
    QTest::addColumn<bool>("appended");
    QTest::newRow("full") << FPDF_NO_INCREMENTAL << QString() << QByteArray() << false;
    QTest::newRow("flags 0") << 0 << QString() << QByteArray() << false;
    QTest::newRow("incremental") << FPDF_INCREMENTAL << QString() << QByteArray() << true;
    // The text "file" is a marker and not a path: the test writes its own document to a temporary
    // file and opens it from there.
    QTest::newRow("incremental from file") << FPDF_INCREMENTAL << QString("file") << QByteArray() << true;
    QTest::newRow("encrypted incremental")
            << FPDF_INCREMENTAL << dataFile("encrypted_aes256.pdf") << QByteArray("user") << true;
    QTest::newRow("encrypted full keeps encryption")
            << FPDF_NO_INCREMENTAL << dataFile("encrypted_aes256.pdf") << QByteArray("user") << false;
    QTest::newRow("security removed") << FPDF_REMOVE_SECURITY << dataFile("encrypted_aes256.pdf") << QByteArray("user")
                                      << false;
}

void TestEngineDocument::saveFullAndIncremental()
{
    QFETCH(int, flags);
    QFETCH(QString, file);
    QFETCH(QByteArray, password);
    QFETCH(bool, appended);

    QTemporaryDir dir;
    QByteArray original = pagesDocument({"/MediaBox [0 0 100 50]", "/MediaBox [0 0 70 70]"});
    QString path = file;
    if (file == "file") {
        path = dir.filePath("in.pdf");
        QVERIFY(VyTestPdfWriter::writeFile(path, original));
    }
    FPDF_DOCUMENT doc = path.isEmpty() ? loadBytes(original)
                                       : FPDF_LoadDocument(QFile::encodeName(path).constData(),
                                                           password.isEmpty() ? nullptr : password.constData());
    QVERIFY(doc);
    QVERIFY(VyPDF_CanSaveIncrementally(doc));
    // For rows that open from disk, the prefix check needs the bytes of that file and not the
    // document built above.
    if (!path.isEmpty())
        original = readFile(path);
    FPDF_PAGE page = FPDF_LoadPage(doc, 0);
    FPDFPage_SetRotation(page, 1);
    FPDF_ClosePage(page);

    bool ok = false;
    const QByteArray first = saveBytes(doc, FPDF_DWORD(flags), &ok);
    QVERIFY(ok);
    QCOMPARE(first.startsWith(original), appended);
    // Saving again after a further change carries both changes.
    const int second = FPDF_GetPageCount(doc) > 1 ? 1 : 0;
    page = FPDF_LoadPage(doc, second);
    FPDFPage_SetRotation(page, second ? 3 : 1);
    FPDF_ClosePage(page);
    const QByteArray saved = saveBytes(doc, FPDF_DWORD(flags), &ok);
    QVERIFY(ok);
    // The second incremental save still has to start with the bytes first opened, even though the
    // document has been saved once in between.
    QCOMPARE(saved.startsWith(original), appended);
    FPDF_CloseDocument(doc);

    // Tells whether the result must refuse to open without a password. An encrypted file stays
    // encrypted through both kinds of save and opens freely only with the flag that removes
    // security.
    const bool encrypted = !password.isEmpty() && flags != FPDF_REMOVE_SECURITY;
    FPDF_DOCUMENT again = loadBytes(saved);
    QCOMPARE(again == nullptr, encrypted);
    if (encrypted) {
        QCOMPARE(int(FPDF_GetLastError()), FPDF_ERR_PASSWORD);
        again = loadBytes(saved, password.constData());
    }
    QVERIFY(again);
    int rot = -1;
    QVERIFY(VyPDF_GetPageRotationByIndex(again, 0, &rot));
    QCOMPARE(rot, 1);
    QCOMPARE(FPDF_GetPageCount(again), path.isEmpty() || file == "file" ? 2 : 1);
    if (FPDF_GetPageCount(again) > 1) {
        QVERIFY(VyPDF_GetPageRotationByIndex(again, 1, &rot));
        QCOMPARE(rot, 3);
    }
    FPDF_CloseDocument(again);
}

void TestEngineDocument::saveReportsWriterFailure()
{
    FPDF_DOCUMENT doc = loadBytes(pagesDocument({"/MediaBox [0 0 100 50]"}));
    for (FPDF_DWORD flags : {FPDF_DWORD(0), FPDF_DWORD(FPDF_INCREMENTAL)}) {
        MemoryWriter w;
        // Makes the writer turn down the data, which the save has to pass on as a failure, whether
        // full or incremental.
        w.refuse = true;
        QVERIFY(!FPDF_SaveAsCopy(doc, &w, flags));
    }
    MemoryWriter w;
    QVERIFY(!FPDF_SaveAsCopy(nullptr, &w, 0));
    QVERIFY(!FPDF_SaveAsCopy(doc, nullptr, 0));
    // The version is given as 14 for 1.4 and has to appear in the header of the output. This
    // writer is a new one that does not refuse.
    QVERIFY(FPDF_SaveWithVersion(doc, &w, 0, 14));
    QVERIFY(w.bytes.startsWith("%PDF-1.4"));
    FPDF_CloseDocument(doc);
}

void TestEngineDocument::incrementalSaveNeedsSoundOriginal()
{
    // A file whose cross-reference table had to be rebuilt, and a new
    // document, have no original an update could be appended to.
    QByteArray bytes = pagesDocument({"/MediaBox [0 0 100 50]"});
    const int at = bytes.lastIndexOf("startxref");
    QVERIFY(at > 0);
    // The table itself is still in the file, but startxref now gives offset 17, where it does not
    // lie. The engine has to rebuild the table, and the file counts as repaired.
    QByteArray broken = bytes.left(at) + "startxref\n17\n%%EOF\n";
    FPDF_DOCUMENT repaired = loadBytes(broken);
    QVERIFY(repaired);
    QVERIFY(!VyPDF_CanSaveIncrementally(repaired));
    bool ok = false;
    // Asking for an incremental save is not an error here. The save succeeds but writes a whole
    // new file, which is why the output must not begin with the broken bytes.
    QVERIFY(!saveBytes(repaired, FPDF_INCREMENTAL, &ok).startsWith(broken));
    QVERIFY(ok);
    FPDF_CloseDocument(repaired);
    FPDF_DOCUMENT fresh = FPDF_CreateNewDocument();
    QVERIFY(!VyPDF_CanSaveIncrementally(fresh));
    FPDF_CloseDocument(fresh);
    QVERIFY(!VyPDF_CanSaveIncrementally(nullptr));
}

void TestEngineDocument::saveSurvivesUnparsableObjects_data()
{
    QTest::addColumn<QByteArray>("broken"); // the object's body as written
    QTest::addColumn<bool>("referenced"); // the page's annotation list refers to it

    // With no reference to it, the broken object is not needed for opening or drawing the page and
    // is met when the full save goes through all objects.
    QTest::newRow("unterminated array") << QByteArray("<< /A [1 2") << false;
    QTest::newRow("unterminated array, referenced") << QByteArray("<< /A [1 2") << true;
    QTest::newRow("stray keyword, referenced") << QByteArray("<< /Subtype /Square /Rect [0 endobj") << true;
}

void TestEngineDocument::saveSurvivesUnparsableObjects()
{
    // The document opens, renders and takes edits although one object
    // cannot be parsed; a full save writes that object as null and
    // succeeds, the edit survives and the file is sound.
    QFETCH(QByteArray, broken);
    QFETCH(bool, referenced);
    VyTestPdfWriter pdf;
    // Added before the page so that its number is known when the annotation list is written.
    const int bad = pdf.add(broken);
    pdf.addPage("/MediaBox [0 0 100 50]" + (referenced ? " /Annots [" + VyTestPdfWriter::ref(bad) + "]" : QByteArray()),
                "0 0 1 rg 10 10 20 20 re f");
    FPDF_DOCUMENT doc = loadBytes(pdf.build());
    QVERIFY(doc);
    FPDF_PAGE page = FPDF_LoadPage(doc, 0);
    QVERIFY(page);
    // The edit gives the save something to carry over, so the reloaded file shows that the change
    // was kept despite the broken object.
    FPDFPage_SetRotation(page, 1);
    FPDF_ClosePage(page);

    bool ok = false;
    const QByteArray saved = saveBytes(doc, FPDF_NO_INCREMENTAL, &ok);
    FPDF_CloseDocument(doc);
    QVERIFY(ok);
    FPDF_DOCUMENT again = loadBytes(saved);
    QVERIFY(again);
    int rot = -1;
    QVERIFY(VyPDF_GetPageRotationByIndex(again, 0, &rot));
    QCOMPARE(rot, 1);
    FPDF_CloseDocument(again);

    // An independent check of the file's structure. It comes last, so the engine's own checks have
    // already run when the row is skipped for lack of the tool.
    const QString qpdf = QStandardPaths::findExecutable("qpdf");
    if (qpdf.isEmpty())
        QSKIP("qpdf is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath("saved.pdf");
    QVERIFY(VyTestPdfWriter::writeFile(path, saved));
    QProcess check;
    check.start(qpdf, {"--check", path});
    QVERIFY(check.waitForFinished(20000));
    // qpdf also exits with a non-zero code for mere warnings, so the file has to pass without any.
    // Its output becomes the failure message.
    QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput() + check.readAllStandardError());
}

void TestEngineDocument::recordedDeletionStaysDeleted_data()
{
    QTest::addColumn<int>("flags");
    QTest::newRow("full save") << FPDF_NO_INCREMENTAL;
    QTest::newRow("incremental save") << FPDF_INCREMENTAL;
}

void TestEngineDocument::recordedDeletionStaysDeleted()
{
    QFETCH(int, flags);
    VyTestPdfWriter b;
    const int annot = b.addAnnotation(b.addPage(), "/Subtype /Square /Rect [0 0 10 10]");
    FPDF_DOCUMENT doc = loadBytes(b.build());
    QVERIFY(doc);
    QVERIFY(VyEngineTest_HasObject(doc, annot));
    // The last argument asks for the deletion to be recorded. The annotation is still listed by
    // its page, so the object is removed although something refers to it.
    QCOMPARE(VyPDF_DeleteIndirectObject(doc, annot, 1), 1);
    QVERIFY(!VyEngineTest_HasObject(doc, annot));

    bool ok = false;
    const QByteArray saved = saveBytes(doc, FPDF_DWORD(flags), &ok);
    QVERIFY(ok);
    FPDF_CloseDocument(doc);
    doc = loadBytes(saved);
    QVERIFY(doc);
    // After an incremental save the old bytes of the object are still in the file, so this holds
    // only if the appended part marks the object as deleted.
    QVERIFY(!VyEngineTest_HasObject(doc, annot));
    QCOMPARE(FPDF_GetPageCount(doc), 1);
    FPDF_CloseDocument(doc);
}

void TestEngineDocument::deletionWithoutRecording()
{
    VyTestPdfWriter b;
    b.addPage();
    const int extra = b.add("<< /Kept true >>");
    FPDF_DOCUMENT doc = loadBytes(b.build());
    QVERIFY(VyEngineTest_HasObject(doc, extra));
    // With 0 as the last argument the deletion is not recorded; the loaded copy is dropped and the
    // file's own version still counts.
    QCOMPARE(VyPDF_DeleteIndirectObject(doc, extra, 0), 1);
    // Read again from the file.
    QVERIFY(VyEngineTest_HasObject(doc, extra));
    // Absent numbers: success, nothing recorded or changed.
    QCOMPARE(VyPDF_DeleteIndirectObject(doc, 4000, 1), 1);
    QCOMPARE(VyPDF_DeleteIndirectObject(doc, 0, 1), 1);
    // Returns 0 for a null document, whereas numbers that do not exist return 1.
    QCOMPARE(VyPDF_DeleteIndirectObject(nullptr, extra, 1), 0);
    QVERIFY(VyEngineTest_HasObject(doc, extra));
    QCOMPARE(FPDF_GetPageCount(doc), 1);
    FPDF_CloseDocument(doc);
}

void TestEngineDocument::unreachableObjects()
{
    FPDF_DOCUMENT doc = FPDF_LoadDocument(QFile::encodeName(dataFile("object_streams.pdf")).constData(), nullptr);
    QVERIFY(doc);
    // Object 7 refers to 8; nothing refers to 7. Objects 2..5 live in the
    // object stream 1; 9 is the cross-reference stream.
    QVERIFY(!VyEngineTest_IsObjectLoaded(doc, 8));
    // A null buffer asks just for the count; the second call fills an array of that size.
    const int n = VyPDF_FindUnreachableObjects(doc, nullptr, 0);
    QCOMPARE(n, 2);
    QVector<unsigned> found(n);
    QCOMPARE(VyPDF_FindUnreachableObjects(doc, found.data(), n), 2);
    // Object 8 is listed although 7 refers to it, since 7 itself cannot be reached. Numbers come
    // in ascending order, and the two structural streams, 1 and 9, are not reported.
    QCOMPARE(found, QVector<unsigned>({7, 8}));
    // The analysis leaves the set of parsed objects as it found it.
    QVERIFY(!VyEngineTest_IsObjectLoaded(doc, 8));
    QVERIFY(!VyEngineTest_IsObjectLoaded(doc, 7));
    // A null document gives -1, which keeps it apart from 0, the answer when nothing is
    // unreachable.
    QCOMPARE(VyPDF_FindUnreachableObjects(nullptr, nullptr, 0), -1);
    FPDF_CloseDocument(doc);
}

void TestEngineDocument::unreachableChainAcrossPasses()
{
    // 5 is referred to by nothing; 6 only by 5; 7 only by 6; 4 is used.
    VyTestPdfWriter b;
    // The page takes number 3, so the next object added is 4, the one named here as a graphics
    // state.
    b.addPage("/Resources << /ExtGState << /G 4 0 R >> >>");
    b.add("<< /Type /ExtGState >>");
    b.add("<< /Next 6 0 R >>");
    // The /Back entry closes a loop between 5 and 6. Counting references would keep both alive;
    // they are found only because nothing leads to them from the document itself.
    b.add("<< /Next 7 0 R /Back 5 0 R >>");
    b.add("<< /End true >>");
    FPDF_DOCUMENT doc = loadBytes(b.build());
    QVector<unsigned> found(VyPDF_FindUnreachableObjects(doc, nullptr, 0));
    VyPDF_FindUnreachableObjects(doc, found.data(), found.size());
    QCOMPARE(found, QVector<unsigned>({5, 6, 7}));
    FPDF_CloseDocument(doc);
}

void TestEngineDocument::unsupportedFeatures_data()
{
    QTest::addColumn<QByteArray>("catalogExtra");
    QTest::addColumn<QByteArray>("annots");
    QTest::addColumn<QVector<int>>("atLoad");
    QTest::addColumn<QVector<int>>("atPage");

    QTest::newRow("plain") << QByteArray() << QByteArray() << QVector<int>() << QVector<int>();
    QTest::newRow("xfa") << QByteArray("/AcroForm << /Fields [] /XFA [] >>") << QByteArray()
                         << QVector<int> {FPDF_UNSP_DOC_XFAFORM} << QVector<int>();
    // A portfolio ends the check before the XFA form is looked at.
    QTest::newRow("collection") << QByteArray("/Collection << >> /AcroForm << /XFA [] >>") << QByteArray()
                                << QVector<int> {FPDF_UNSP_DOC_PORTABLECOLLECTION} << QVector<int>();
    QTest::newRow("attachments") << QByteArray("/Names << /EmbeddedFiles << /Names [] >> >>") << QByteArray()
                                 << QVector<int> {FPDF_UNSP_DOC_ATTACHMENT} << QVector<int>();
    QTest::newRow("shared review") << QByteArray(
            "/Names << /JavaScript << /Names [(a) << >> (com.adobe.acrobat.SharedReview.Register) << >>] >> >>")
                                   << QByteArray() << QVector<int> {FPDF_UNSP_DOC_SHAREDREVIEW} << QVector<int>();
    // Ten annotations give six reports, in page order. The screen annotation marked /Img, both
    // widgets and the square must stay silent.
    QTest::newRow("annotations")
            << QByteArray()
            << QByteArray(
                       "<< /Subtype /3D >> << /Subtype /Sound >> << /Subtype /Screen >> << /Subtype /Screen /IT /Img "
                       ">> "
                       "<< /Subtype /FileAttachment >> << /Subtype /Widget /FT /Sig >> << /Subtype /Widget /FT /Tx >> "
                       "<< /Subtype /Movie >> << /Subtype /RichMedia >> << /Subtype /Square >>")
            << QVector<int>()
            // Signature fields are supported: listed, checked and signed.
            << QVector<int> {FPDF_UNSP_ANNOT_3DANNOT,    FPDF_UNSP_ANNOT_SOUND, FPDF_UNSP_ANNOT_SCREEN_MEDIA,
                             FPDF_UNSP_ANNOT_ATTACHMENT, FPDF_UNSP_ANNOT_MOVIE, FPDF_UNSP_ANNOT_SCREEN_RICHMEDIA};
}

void TestEngineDocument::unsupportedFeatures()
{
    QFETCH(QByteArray, catalogExtra);
    QFETCH(QByteArray, annots);
    QFETCH(QVector<int>, atLoad);
    QFETCH(QVector<int>, atPage);

    // The first field is the structure's version, and 1 is the accepted one. The next registration
    // uses 2 and must be refused; the reports checked below show that the first handler stays in
    // place after that.
    UNSUPPORT_INFO info {1, recordUnsupported};
    QVERIFY(FSDK_SetUnSpObjProcessHandler(&info));
    UNSUPPORT_INFO wrong {2, recordUnsupported};
    QVERIFY(!FSDK_SetUnSpObjProcessHandler(&wrong));
    g_unsupported.clear();
    FPDF_DOCUMENT doc = loadBytes(pagesDocument({"/Annots [" + annots + "]"}, QByteArray(), catalogExtra));
    QVERIFY(doc);
    QCOMPARE(g_unsupported, atLoad);
    // Cleared between the two steps, so that document-level reports are not mistaken for those
    // made when the page loads.
    g_unsupported.clear();
    FPDF_PAGE page = FPDF_LoadPage(doc, 0);
    QCOMPARE(g_unsupported, atPage);
    FPDF_ClosePage(page);
    FPDF_CloseDocument(doc);
    // The registered structure is a local variable, so the handler is taken out before the
    // function returns.
    FSDK_SetUnSpObjProcessHandler(nullptr);
}

QTEST_GUILESS_MAIN(TestEngineDocument)
#include "tst_engine_document.moc"
