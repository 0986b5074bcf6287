// Importing pages into a document: the page selection, the slots and page
// indices afterwards, and whether form fields came.
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyTestPdfWriter.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Pages whose widths tell them apart (first + i wide), the first page
// carrying a text field when withField is set.
QString writePages(const QTemporaryDir &dir, const QString &name, int count, int first, bool withField = false)
{
    // The widths start at first, so the target (10, 11) and the source (100 to 104) share no width
    // and a mixed-up page shows at once.
    VyTestPdfWriter pdf;
    for (int i = 0; i < count; ++i)
        pdf.addPage("/MediaBox [0 0 " + QByteArray::number(first + i) + " 400]");
    if (withField) {
        // The 3 is the number of the first page's object, the kind of number addPage() returns; it
        // has to stay in step with the order in which objects are added.
        const int field = pdf.addAnnotation(3, "/Subtype /Widget /FT /Tx /T (name) /Rect [0 0 50 20] /P %P0%");
        // The widget doubles as the field itself, and listing it under /Fields is what makes it
        // part of the document's form.
        pdf.setCatalogEntries("/AcroForm << /Fields [" + VyTestPdfWriter::ref(field) + "] >>");
    }
    const QString path = dir.filePath(name);
    pdf.write(path);
    return path;
}

// Reads the page order back as a list of widths, rounded so that it can be compared exactly with
// the int lists of the test rows.
QVector<int> widths(VyPDFDocument &p_document)
{
    QVector<int> w;
    for (int i = 0; i < p_document.pageCount(); ++i) {
        double width = 0, height = 0;
        p_document.pageSize(i, width, height);
        w << qRound(width);
    }
    return w;
}

} // namespace

class TstVyPDFImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(VyPDFLibrary::instance()->initialize()); }
    void cleanupTestCase() { VyPDFLibrary::instance()->shutdown(); }

    void selections_data()
    {
        // "after" lists the whole target once the import is done: its own pages 10 and 11 with the
        // imported ones between them, since the pages go in at index 1.
        QTest::addColumn<bool>("useSelection");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QVector<int>>("after");
        QTest::newRow("all") << false << QString() << true << QVector<int> {10, 100, 101, 102, 103, 104, 11};
        QTest::newRow("1-3,5") << true << QStringLiteral("1-3,5") << true << QVector<int> {10, 100, 101, 102, 104, 11};
        // "e" is the last page, here 5, and a range may run downwards: 5, 4 gives 104, 103.
        QTest::newRow("e-4") << true << QStringLiteral("e-4") << true << QVector<int> {10, 104, 103, 11};
        // Page 7 of 5 yields no page and fails the import, while 4-9 in the next row is cut to 4-5
        // and succeeds.
        QTest::newRow("beyond the end") << true << QStringLiteral("7") << false << QVector<int> {10, 11};
        QTest::newRow("runs beyond the end")
                << true << QStringLiteral("4-9") << true << QVector<int> {10, 103, 104, 11};
        // A selection without terms succeeds with no pages; it is not taken as "all", which needs
        // useSelection to be false.
        QTest::newRow("empty selection") << true << QString() << true << QVector<int> {10, 11};
        // r1 is the last page (104), 1-5:2 takes pages 1, 3 and 5 (100, 102, 104), and 2*2 takes
        // page 2 twice (101, 101).
        QTest::newRow("from the end, steps, repeats") << true << QStringLiteral("r1,1-5:2,2*2") << true
                                                      << QVector<int> {10, 104, 100, 102, 104, 101, 101, 11};
        // Five pages a million times over would be 5,000,000 pages; the import refuses and leaves
        // the target as it was.
        QTest::newRow("beyond the page limit")
                << true << QStringLiteral("1-e*1000000") << false << QVector<int> {10, 11};
    }
    void selections()
    {
        QFETCH(bool, useSelection);
        QFETCH(QString, selection);
        QFETCH(bool, result);
        QFETCH(QVector<int>, after);
        QTemporaryDir dir;
        VyPDFDocument target(writePages(dir, QStringLiteral("t.pdf"), 2, 10), QString(), nullptr);
        VyPDFDocument source(writePages(dir, QStringLiteral("s.pdf"), 5, 100), QString(), nullptr);
        VyPageRangeSelection terms;
        // The result is not checked because parse() returns false for the empty text, which is
        // still a row here and has to reach importPages() as no terms.
        VyPageRangeSelection::parse(selection, terms);
        // The page after the index is loaded: it moves on with its slot.
        auto second = target.page(1, true).toStrongRef();
        // Both outs start with values no row expects, so the checks also show that importPages()
        // sets them when it fails.
        int count = -1;
        bool fields = true;
        QCOMPARE(target.importPages(&source, 1, useSelection, terms, count, fields), result);
        // The 2 are the target's own pages; a failed import must therefore report 0.
        QCOMPARE(count, after.size() - 2);
        QVERIFY(!fields);
        QCOMPARE(target.pageCount(), after.size());
        QCOMPARE(widths(target), after);
        // The loaded page moves from index 1 to the end: in the "1-3,5" row four pages go in
        // before it, so it becomes 5 of 6 pages.
        QCOMPARE(second->index(), after.size() - 1);
        QCOMPARE(target.page(after.size() - 1, false).toStrongRef(), second);
    }

    void refusals()
    {
        QTemporaryDir dir;
        VyPDFDocument target(writePages(dir, QStringLiteral("t.pdf"), 2, 10), QString(), nullptr);
        VyPDFDocument source(writePages(dir, QStringLiteral("s.pdf"), 2, 100), QString(), nullptr);
        VyPageRangeSelection none;
        int count = 0;
        bool fields = false;
        QVERIFY(!target.importPages(&target, 0, false, none, count, fields));
        QVERIFY(!target.importPages(nullptr, 0, false, none, count, fields));
        // With two pages the insertion index may be 0 to 2, where 2 appends; 3 and -1 lie just
        // outside.
        QVERIFY(!target.importPages(&source, 3, false, none, count, fields));
        QVERIFY(!target.importPages(&source, -1, false, none, count, fields));
        QCOMPARE(target.pageCount(), 2);
    }

    // Fields come with their pages, twice under unique names.
    void fields()
    {
        QTemporaryDir dir;
        VyPDFDocument target(writePages(dir, QStringLiteral("t.pdf"), 1, 10), QString(), nullptr);
        VyPDFDocument source(writePages(dir, QStringLiteral("s.pdf"), 2, 100, true), QString(), nullptr);
        VyPageRangeSelection second;
        QVERIFY(VyPageRangeSelection::parse(QStringLiteral("2"), second));
        int count = 0;
        // Starts as true so that importing page 2, which has no field, must clear it.
        bool fields = true;
        QVERIFY(target.importPages(&source, 1, true, second, count, fields));
        QVERIFY(!fields);
        VyPageRangeSelection first;
        QVERIFY(VyPageRangeSelection::parse(QStringLiteral("1"), first));
        QVERIFY(target.importPages(&source, 0, true, first, count, fields));
        QVERIFY(fields);
        QVERIFY(target.importPages(&source, 0, true, first, count, fields));
        QVERIFY(fields);
        // Page 2 went behind 10 first, then page 1 went to the front twice: 10, 101, then 100, 10,
        // 101, then 100, 100, 10, 101.
        QCOMPARE(widths(target), (QVector<int> {100, 100, 10, 101}));
    }

    void selectionSyntax_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        // The number of terms is checked after a refusal too: "1,x" keeps the term read before the
        // error, so a selection is usable only when parse() returned true.
        QTest::addColumn<int>("terms");
        QTest::newRow("numbers and ranges") << QStringLiteral("1, 3-5 ,e-2") << true << 3;
        // Empty parts between commas are passed over, but a text that yields no term at all is
        // refused, as the "nothing" row shows.
        QTest::newRow("empty parts") << QStringLiteral("1,,3,") << true << 2;
        QTest::newRow("zero") << QStringLiteral("0") << false << 0;
        QTest::newRow("open range") << QStringLiteral("5-") << false << 0;
        QTest::newRow("letters") << QStringLiteral("1,x") << false << 1;
        QTest::newRow("nothing") << QString() << false << 0;
    }
    void selectionSyntax()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(int, terms);
        VyPageRangeSelection selection;
        QCOMPARE(VyPageRangeSelection::parse(text, selection), valid);
        QCOMPARE(selection.size(), terms);
    }
};

QTEST_MAIN(TstVyPDFImport)
#include "tst_vypdfimport.moc"
