// Editing the outline: inserting, deleting and moving items with every
// Count kept right, opening and closing, styles and targets.
#include "EngineTestUtil.h"
#include "OutlineTestDoc.h"

#include "fpdf_save.h"
#include "vypdf_nav.h"
#include "vypdf_testing.h"

#include <QtTest>

namespace {

// Operations name items by title, so the titles within one test outline have to be distinct. The
// word "-" becomes a null handle, which the edit functions take as "no parent" (top level) or "no
// sibling" (append).
FPDF_BOOKMARK byTitle(FPDF_DOCUMENT doc, const QByteArray &title)
{
    return title == "-" ? nullptr : findBookmark(doc, QString::fromUtf8(title));
}

// The length goes over in bytes: QString counts UTF-16 units, two bytes each, so "A" is passed as
// 2. With a sibling, after 1 places the new item behind it and 0 in front of it.
FPDF_BOOKMARK insert(FPDF_DOCUMENT doc, const QString &title, FPDF_BOOKMARK parent, FPDF_BOOKMARK sibling, int after)
{
    return VyPDFBookmark_Insert(doc, title.utf16(), title.size() * 2, parent, sibling, after);
}

// A one-page document whose outline has one item with these entries.
QByteArray oneItemOutline(const QByteArray &entries)
{
    VyTestPdfWriter pdf;
    pdf.addPage("/MediaBox [0 0 612 792]");
    // Root and item refer to each other, so the root's number is reserved first and its content
    // set once the item's number is known.
    const int root = pdf.reserve();
    const int item = pdf.add("<< /Parent " + VyTestPdfWriter::ref(root) + ' ' + entries + " >>");
    pdf.set(root, "<< /Type /Outlines /First " + VyTestPdfWriter::ref(item) + " /Last " + VyTestPdfWriter::ref(item)
                          + " /Count 1 >>");
    pdf.setCatalogEntries("/Outlines " + VyTestPdfWriter::ref(root));
    return pdf.build();
}

// Runs "insert T parent sibling after", "delete T", "move T parent sibling
// after" or "open T flag" ("-" for no parent or sibling); the result as
// int (handles as 1 or 0).
int runOperation(FPDF_DOCUMENT doc, const QByteArray &operation)
{
    // Splitting at single spaces keeps empty words, which is how "insert  - - 1" passes an empty
    // title; a title with a space in it cannot be written. Each operation needs all its words,
    // since they are read by index without a check.
    const QList<QByteArray> w = operation.split(' ');
    if (w[0] == "insert")
        return insert(doc, QString::fromUtf8(w[1]), byTitle(doc, w[2]), byTitle(doc, w[3]), w[4].toInt()) ? 1 : 0;
    if (w[0] == "delete")
        return VyPDFBookmark_Delete(doc, byTitle(doc, w[1]));
    if (w[0] == "move")
        return VyPDFBookmark_Move(doc, byTitle(doc, w[1]), byTitle(doc, w[2]), byTitle(doc, w[3]), w[4].toInt());
    if (w[0] == "open") {
        // The 1 below only fills the result column. What the call did shows in the outline and the
        // counts that editTree compares afterwards.
        VyPDFBookmark_SetOpen(doc, byTitle(doc, w[1]), w[2].toInt());
        return 1;
    }
    // No row expects -1, so a misspelled operation fails its row.
    return -1;
}

// The URI of a URI action without its terminator; empty for none.
QByteArray actionUri(FPDF_DOCUMENT doc, FPDF_ACTION action)
{
    // The first call passes no buffer and gets the size in bytes with the terminator, or 0 when
    // the action has no URI. For "u" that is 2, and chopping one byte leaves "u".
    QByteArray uri(int(FPDFAction_GetURIPath(doc, action, nullptr, 0)), '\0');
    if (uri.isEmpty())
        return uri;
    FPDFAction_GetURIPath(doc, action, uri.data(), uri.size());
    uri.chop(1);
    return uri;
}

} // namespace

// Each test builds its own document in memory, edits it through bookmark handles and reads the
// result back, so the tests share no state and can run singly. The handles belong to their
// document and must not be used after its DocPtr is gone.
class TestEngineOutline : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before the first test and cleanupTestCase after the last, so the library
    // is up for every document the tests open.
    void initTestCase() { FPDF_InitLibrary(); }
    void cleanupTestCase() { FPDF_DestroyLibrary(); }

    // Each operation on an outline: its result, the outline after it
    // (also after a save and reload), and every Count equal to a recount.
    void editTree_data()
    {
        // In the outline notation a comma separates siblings, parentheses hold children and a
        // leading minus marks a closed item: "A(-B(C)),D" is A with the closed child B, which
        // holds C, followed by D.
        QTest::addColumn<QByteArray>("outline");
        QTest::addColumn<QByteArray>("operation");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("after");

        QTest::newRow("first item creates the root") << QByteArray() << QByteArray("insert A - - 1") << 1 << "A";
        // Without a sibling the after flag has no effect; this row and the next expect the same
        // order for 1 and 0.
        QTest::newRow("no sibling appends, after 1")
                << QByteArray("A,B") << QByteArray("insert C - - 1") << 1 << "A,B,C";
        QTest::newRow("no sibling appends, after 0")
                << QByteArray("A,B") << QByteArray("insert C - - 0") << 1 << "A,B,C";
        QTest::newRow("after a sibling") << QByteArray("A,B") << QByteArray("insert C - A 1") << 1 << "A,C,B";
        QTest::newRow("before the first") << QByteArray("A,B") << QByteArray("insert C - A 0") << 1 << "C,A,B";
        QTest::newRow("into an empty item") << QByteArray("A,B") << QByteArray("insert C A - 1") << 1 << "A(C),B";
        // Every ancestor is open, so the new item is visible all the way up: C goes from 1 to 2, B
        // from 2 to 3, A from 3 to 4 and the root from 4 to 5.
        QTest::newRow("deep, counts up the tree")
                << QByteArray("A(B(C(D)))") << QByteArray("insert E C D 1") << 1 << "A(B(C(D,E)))";
        // A closed item stores its Count as a negative number and hides its children from the
        // levels above. B goes from -1 to -2, while A stays at 1 and the root at 3.
        QTest::newRow("below a closed item")
                << QByteArray("A(-B(C)),D") << QByteArray("insert E B - 1") << 1 << "A(-B(C,E)),D";
        // B is a child of A, but the null parent asks for the top level. The two do not agree, so
        // nothing is inserted.
        QTest::newRow("sibling of another parent")
                << QByteArray("A(B),C") << QByteArray("insert X - B 1") << 0 << "A(B),C";
        QTest::newRow("empty title") << QByteArray("A") << QByteArray("insert  - - 1") << 0 << "A";

        QTest::newRow("delete the only child") << QByteArray("A(B),C") << QByteArray("delete B") << 1 << "A,C";
        QTest::newRow("delete a nested item")
                << QByteArray("A(B(C,D),E)") << QByteArray("delete C") << 1 << "A(B(D),E)";
        // The children go with their item: C and D disappear together with B, and the root's Count
        // falls from 5 to 2.
        QTest::newRow("delete with children") << QByteArray("A(B(C,D)),E") << QByteArray("delete B") << 1 << "A,E";
        // Here the root's Last has to step back to B, and B must lose its Next.
        QTest::newRow("delete the last") << QByteArray("A,B,C") << QByteArray("delete C") << 1 << "A,B";

        QTest::newRow("move to the end") << QByteArray("A,B,C") << QByteArray("move A - - 1") << 1 << "B,C,A";
        // The item is already where it should go. That counts as success and leaves the order
        // alone, although the last item found at the target is the moved one itself.
        QTest::newRow("move the last to the end") << QByteArray("A,B,C") << QByteArray("move C - - 1") << 1 << "A,B,C";
        QTest::newRow("move into another item")
                << QByteArray("A(B),C,D") << QByteArray("move D A B 0") << 1 << "A(D,B),C";
        // C was hidden and becomes visible: A goes from -2 to -1 and the root from 2 to 3.
        QTest::newRow("move out of a closed item")
                << QByteArray("-A(B,C),D") << QByteArray("move C - D 1") << 1 << "-A(B),D,C";
        // C lies below A, so the move would cut the whole branch off the root and tie it into a
        // circle.
        QTest::newRow("move below itself") << QByteArray("A(B(C)),D") << QByteArray("move A C - 1") << 0 << "A(B(C)),D";
        // B is a child of A, not of the requested parent C, and it is also the item being moved.
        QTest::newRow("move next to a stranger")
                << QByteArray("A(B),C(D)") << QByteArray("move B C B 1") << 0 << "A(B),C(D)";
        QTest::newRow("move next to itself") << QByteArray("A,B") << QByteArray("move A - A 1") << 0 << "A,B";

        // Closing turns B's Count from 2 to -2 and takes its two children out of the levels above:
        // A goes from 3 to 1, the root from 5 to 3. The next row is the exact reverse.
        QTest::newRow("close") << QByteArray("A(B(C,D)),E") << QByteArray("open B 0") << 1 << "A(-B(C,D)),E";
        QTest::newRow("open") << QByteArray("A(-B(C,D)),E") << QByteArray("open B 1") << 1 << "A(B(C,D)),E";
        // An item without children has nothing to hide, so closing it must not leave a trace: the
        // outline still reads "A,B", without a minus.
        QTest::newRow("close an item without Count") << QByteArray("A,B") << QByteArray("open A 0") << 1 << "A,B";
    }
    void editTree()
    {
        QFETCH(QByteArray, outline);
        QFETCH(QByteArray, operation);
        QFETCH(int, result);
        QFETCH(QString, after);
        DocPtr doc = openPdf(outlineDocument(outline));
        QVERIFY(doc);
        // Refused operations run through the same comparisons as successful ones, which proves
        // that a refusal leaves the tree and its counts as they were.
        QCOMPARE(runOperation(doc.get(), operation), result);
        QCOMPARE(describeOutline(doc.get()), after);
        QString where;
        QVERIFY2(countsRight(doc.get(), &where), qPrintable(where));

        // The comparisons above see the objects in memory; these repeat them on what was written
        // to the file.
        DocPtr reloaded = openPdf(saveBytes(doc.get(), 0));
        QVERIFY(reloaded);
        QCOMPARE(describeOutline(reloaded.get()), after);
        QVERIFY2(countsRight(reloaded.get(), &where), qPrintable(where));
    }

    void firstInsertCreatesRoot()
    {
        DocPtr doc = openPdf(outlineDocument(QByteArray()));
        // A null outline description gives a document with no outline root at all, not one with an
        // empty root.
        QVERIFY(!VyEngineTest_OutlineRoot(doc.get()));
        FPDF_BOOKMARK a = insert(doc.get(), QStringLiteral("A"), nullptr, nullptr, 0);
        QVERIFY(a);
        FPDF_BOOKMARK root = VyEngineTest_OutlineRoot(doc.get());
        QVERIFY(root);
        QCOMPARE(FPDFBookmark_GetCount(root), 1);
        // The parent of a top-level item is reported as null, not as the root, which matches how a
        // null parent asks for the top level on insertion.
        QVERIFY(!VyPDFBookmark_GetParent(doc.get(), a));
        FPDF_BOOKMARK b = insert(doc.get(), QStringLiteral("B"), a, nullptr, 1);
        QCOMPARE(VyPDFBookmark_GetParent(doc.get(), b), a);
        // Latin-1 turns each byte into one character, so the binary parts of the file cannot upset
        // the search.
        QVERIFY(QString::fromLatin1(saveBytes(doc.get(), 0))
                        .contains(QRegularExpression(QStringLiteral("/Type\\s*/Outlines"))));
    }

    void nullArguments()
    {
        DocPtr doc = openPdf(outlineDocument("A"));
        FPDF_BOOKMARK a = findBookmark(doc.get(), QStringLiteral("A"));
        QVERIFY(!insert(nullptr, QStringLiteral("X"), nullptr, nullptr, 1));
        // The length of 2 is valid by itself, so it is the null title that has to be caught.
        QVERIFY(!VyPDFBookmark_Insert(doc.get(), nullptr, 2, nullptr, nullptr, 1));
        QCOMPARE(VyPDFBookmark_Delete(doc.get(), nullptr), 0);
        QCOMPARE(VyPDFBookmark_Delete(nullptr, a), 0);
        QCOMPARE(VyPDFBookmark_Move(doc.get(), nullptr, nullptr, nullptr, 1), 0);
        // A null item counts as open, unlike the other queries here, which answer null or 0.
        QCOMPARE(VyPDFBookmark_IsOpen(nullptr), 1);
        QVERIFY(!VyPDFBookmark_GetParent(doc.get(), nullptr));
        QCOMPARE(VyPDFBookmark_GetStyle(nullptr), 0);
        // The five functions share one signature, which lets a single loop go through them as
        // function pointers.
        for (auto f : {VyPDFBookmark_ClearTarget, VyPDFBookmark_UseAction, VyPDFBookmark_DisableAction,
                       VyPDFBookmark_RemoveActionBackup, VyPDFBookmark_RestoreActionBackup})
            QCOMPARE(f(nullptr), 0);
        // A deleted item is no longer in the tree: deleting it again fails.
        QCOMPARE(VyPDFBookmark_Delete(doc.get(), a), 1);
        QCOMPARE(VyPDFBookmark_Delete(doc.get(), a), 0);
        QCOMPARE(describeOutline(doc.get()), QString());
    }

    // Next and Parent leading in circles: edits end and keep what they can.
    void damagedOutline()
    {
        // The references below are written out as numbers: the page is object 3 and the next four
        // objects are 4 to 7. Another object added in between would shift them. A and B are each
        // other's Next, and B and C are each other's First.
        VyTestPdfWriter pdf;
        pdf.addPage("/MediaBox [0 0 612 792]"); // 3
        pdf.add("<< /Type /Outlines /First 5 0 R /Last 6 0 R /Count 2 >>"); // 4
        pdf.add("<< /Title (A) /Parent 4 0 R /Next 6 0 R >>");
        pdf.add("<< /Title (B) /Parent 4 0 R /Prev 5 0 R /Next 5 0 R /First 7 0 R /Last 7 0 R >>");
        pdf.add("<< /Title (C) /Parent 6 0 R /First 6 0 R /Last 6 0 R >>"); // 7
        pdf.setCatalogEntries("/Outlines 4 0 R");
        DocPtr doc = openPdf(pdf.build());
        FPDF_BOOKMARK c = findBookmark(doc.get(), QStringLiteral("C"));
        QVERIFY(c);
        // The root's Last is B, which does name the root as its parent, so appending works even
        // though B's Next leads back to A.
        QVERIFY(insert(doc.get(), QStringLiteral("X"), nullptr, nullptr, 1));
        QVERIFY(insert(doc.get(), QStringLiteral("Y"), c, nullptr, 1) == nullptr); // C's Last has another parent
        VyPDFBookmark_SetOpen(doc.get(), c, 0);
        // C is a child of B, so this would put B below itself; the check has to come to an end
        // although the links run in circles.
        QCOMPARE(VyPDFBookmark_Move(doc.get(), findBookmark(doc.get(), QStringLiteral("B")), c, nullptr, 1), 0);
    }

    void style()
    {
        DocPtr doc = openPdf(outlineDocument("A"));
        FPDF_BOOKMARK a = findBookmark(doc.get(), QStringLiteral("A"));
        QCOMPARE(VyPDFBookmark_GetStyle(a), 0);
        // Setting keeps only the two low bits, italic (1) and bold (2): 7 is stored as 3.
        VyPDFBookmark_SetStyle(a, 7);
        QCOMPARE(VyPDFBookmark_GetStyle(a), 3);
        VyPDFBookmark_SetStyle(a, 2);
        QCOMPARE(VyPDFBookmark_GetStyle(a), 2);

        DocPtr stored = openPdf(oneItemOutline("/Title (S) /F 7"));
        // Reading does not mask: a value already in the file comes back whole, here 7.
        QCOMPARE(VyPDFBookmark_GetStyle(findBookmark(stored.get(), QStringLiteral("S"))), 7);
    }

    // Targets: a destination, a named destination or an action, which can
    // be set aside and brought back.
    void targets()
    {
        // One item goes through all the steps below, and each step starts from the state the one
        // before it left, so their order matters.
        DocPtr doc = openPdf(oneItemOutline("/Title (T) /A << /S /URI /URI (https://x.org) >>"));
        FPDF_BOOKMARK t = findBookmark(doc.get(), QStringLiteral("T"));
        QCOMPARE(VyPDFBookmark_GetDestKind(t), int(VYPDF_DEST_ACTION));

        // UseAction replaces the URI action by an empty one of type Action.
        QCOMPARE(VyPDFBookmark_UseAction(t), 1);
        FPDF_ACTION a = FPDFBookmark_GetAction(t);
        QVERIFY(a);
        QCOMPARE(VyPDFAction_GetRawType(a), 0);
        // The call returns an unsigned long, and QCOMPARE needs both sides to be of the same type.
        QCOMPARE(FPDFAction_GetURIPath(doc.get(), a, nullptr, 0), 0ul);
        QVERIFY(QString::fromLatin1(saveBytes(doc.get(), 0))
                        .contains(QRegularExpression(QStringLiteral("/A\\s*<<\\s*/Type\\s*/Action\\s*>>"))));
        // This URI differs from the original one, so the later comparison with "u" shows which
        // action was brought back.
        QCOMPARE(VyPDFAction_SetURI(a, "u", 1), 1);

        // Disabled: set aside under the backup key, no target left.
        QCOMPARE(VyPDFBookmark_DisableAction(t), 1);
        QVERIFY(!FPDFBookmark_GetAction(t));
        QCOMPARE(VyPDFBookmark_GetDestKind(t), int(VYPDF_DEST_NONE));
        QVERIFY(saveBytes(doc.get(), 0).contains("/VY_PDF_BKP_A"));
        // With no action present, the call still succeeds and must leave the earlier backup in
        // place rather than overwrite it with nothing.
        QCOMPARE(VyPDFBookmark_DisableAction(t), 1); // nothing to set aside
        QVERIFY(saveBytes(doc.get(), 0).contains("/VY_PDF_BKP_A"));
        // Brought back over a new empty A, which it replaces.
        QCOMPARE(VyPDFBookmark_UseAction(t), 1);
        QCOMPARE(VyPDFBookmark_RestoreActionBackup(t), 1);
        QCOMPARE(actionUri(doc.get(), FPDFBookmark_GetAction(t)), QByteArray("u"));
        // Restoring uses the backup up, so a second call finds none and reports 0.
        QCOMPARE(VyPDFBookmark_RestoreActionBackup(t), 0); // no backup left
        // The restored action is set aside once more, so that there is a backup to remove.
        QCOMPARE(VyPDFBookmark_DisableAction(t), 1);
        QCOMPARE(VyPDFBookmark_RemoveActionBackup(t), 1);
        QVERIFY(!saveBytes(doc.get(), 0).contains("/VY_PDF_BKP_A"));
        QCOMPARE(VyPDFBookmark_RestoreActionBackup(t), 0);
        QVERIFY(!FPDFBookmark_GetAction(t));

        QCOMPARE(VyPDFBookmark_SetNamedDest(t, "chap 2", 6), 1);
        QCOMPARE(VyPDFBookmark_GetDestKind(t), int(VYPDF_DEST_NAMED));
        // Size first, then content, as with the URI; this buffer holds UTF-16 text, which
        // fromUtf16Buffer turns into a string.
        QByteArray name(int(VyPDFBookmark_GetNamedDest(t, nullptr, 0)), '\0');
        VyPDFBookmark_GetNamedDest(t, name.data(), name.size());
        QCOMPARE(fromUtf16Buffer(name), QStringLiteral("chap 2"));
        // An item has one target at a time: the new action takes the place of the named
        // destination, and the reported kind follows.
        QCOMPARE(VyPDFBookmark_UseAction(t), 1);
        QCOMPARE(VyPDFBookmark_GetDestKind(t), int(VYPDF_DEST_ACTION));
        QCOMPARE(VyPDFBookmark_ClearTarget(t), 1);
        QCOMPARE(VyPDFBookmark_GetDestKind(t), int(VYPDF_DEST_NONE));
    }

    // Many items at three levels keep every Count right.
    void manyItems()
    {
        DocPtr doc = openPdf(outlineDocument(QByteArray()));
        for (int i = 0; i < 8; ++i) {
            FPDF_BOOKMARK top = insert(doc.get(), QStringLiteral("T%1").arg(i), nullptr, nullptr, 1);
            for (int j = 0; j < 6; ++j) {
                FPDF_BOOKMARK mid = insert(doc.get(), QStringLiteral("M%1.%2").arg(i).arg(j), top, nullptr, 1);
                for (int k = 0; k < 5; ++k)
                    QVERIFY(insert(doc.get(), QStringLiteral("L%1.%2.%3").arg(i).arg(j).arg(k), mid, nullptr, 1));
                // Closed once its leaves are in, since an item without children has nothing to
                // close. This affects j = 1, 3 and 5, half of the six middle items.
                if (j % 2)
                    VyPDFBookmark_SetOpen(doc.get(), mid, 0);
            }
        }
        QString where;
        QVERIFY2(countsRight(doc.get(), &where), qPrintable(where));
        // Only visible items count: 8 tops, 48 middle items and the 5 leaves of the 3 open middle
        // items under each top (120) make 176. The other 120 leaves sit below closed items.
        QCOMPARE(FPDFBookmark_GetCount(VyEngineTest_OutlineRoot(doc.get())), 8 + 8 * 6 + 8 * 3 * 5);
    }
};

// The guiless main sets up a QCoreApplication, so the test needs no display. The moc output has to
// be included because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestEngineOutline)
#include "tst_engine_outline.moc"
