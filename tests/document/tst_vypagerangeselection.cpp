// Page selections: reading the text, the pages they yield for a document of a
// given size, qpdf's range form and the page limit.
#include "VyPageRangeSelection.h"

#include <QtTest>

// Turns selection texts into terms, resolves them for a given page count and checks the resulting
// intervals and the text for qpdf. A selection is parsed first; the parsed terms are then expanded
// by pagesFor() or written by toQPDFRange(), and both refuse a selection over the page limit.
// Intervals are pairs of zero-based pages, both ends included, and run backwards when the first is
// larger. describe() turns them back into one-based text, so expected values look like input. The
// metatype is declared for use with Qt's meta-type system.
Q_DECLARE_METATYPE(VyPageIntervals)

namespace {

// "1-3,5" style description of intervals in one-based page numbers, so that
// expected values read like the selections themselves.
QString describe(const VyPageIntervals &p_intervals)
{
    QStringList parts;
    // The pair (0, 2) becomes "1-3", (4, 4) becomes "5", and the reversed (4, 0) becomes "5-1".
    for (const VyPageInterval &interval : p_intervals)
        parts << (interval.first == interval.second
                          ? QString::number(interval.first + 1)
                          : QStringLiteral("%1-%2").arg(interval.first + 1).arg(interval.second + 1));
    return parts.join(QLatin1Char(','));
}

} // namespace

class TestPageRangeSelection : public QObject
{
    Q_OBJECT

private slots:
    void parseSelection_data();
    void parseSelection();
    void parseTerm_data();
    void parseTerm();
    void pages_data();
    void pages();
    void qpdfRange_data();
    void qpdfRange();
    void pageLimit_data();
    void pageLimit();
    void helpTexts();
};

void TestPageRangeSelection::parseSelection_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("terms");
    // A selection needs at least one term, so empty text is refused, and so are commas alone,
    // although empty parts between terms are skipped.
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("commas only") << ",,," << false << 0;
    QTest::newRow("empty part between") << "1,,3" << true << 2;
    QTest::newRow("trailing comma") << "1,3," << true << 2;
    // The middle part is made of a space only: invalid, the first term stays.
    QTest::newRow("blank part") << "1, ,3" << false << 1;
    // Reading ends at "x": the terms 1 and 2 stay in the selection and 4 is never reached.
    QTest::newRow("stops at first invalid") << "1,2,x,4" << false << 2;
    QTest::newRow("all valid") << "1-e,r1,2-6*3,1-7:2*3" << true << 4;
}

void TestPageRangeSelection::parseSelection()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, terms);
    VyPageRangeSelection selection;
    selection.append(VyPageRangeTerm()); // cleared by parse
    QCOMPARE(VyPageRangeSelection::parse(text, selection), ok);
    QCOMPARE(selection.size(), terms);
    // Holds after a failed parse too: the invalid part itself is not added.
    for (const VyPageRangeTerm &term : qAsConst(selection))
        QVERIFY(term.valid);
}

void TestPageRangeSelection::parseTerm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // start, startFromEnd, end, endFromEnd, step, count
    QTest::addColumn<QVector<int>>("fields");
    // A single page is a range whose start and end are equal; step and count default to 1.
    QTest::newRow("single page") << "7" << true << QVector<int> {7, 0, 7, 0, 1, 1};
    QTest::newRow("range") << "3-10" << true << QVector<int> {3, 0, 10, 0, 1, 1};
    QTest::newRow("spaces anywhere") << " 1 - 3 " << true << QVector<int> {1, 0, 3, 0, 1, 1};
    // White space is dropped before the numbers are read, so the two digits join to page 10.
    QTest::newRow("space inside a number") << "1 0" << true << QVector<int> {10, 0, 10, 0, 1, 1};
    QTest::newRow("tab and newline") << "2\t-\n4" << true << QVector<int> {2, 0, 4, 0, 1, 1};
    // "e" is stored as -1, since the page count is not known while parsing; it is resolved when
    // pages are asked for.
    QTest::newRow("e") << "e" << true << QVector<int> {-1, 0, -1, 0, 1, 1};
    QTest::newRow("re") << "re" << true << QVector<int> {-1, 1, -1, 1, 1, 1};
    QTest::newRow("from end") << "r1-r5" << true << QVector<int> {1, 1, 5, 1, 1, 1};
    // The step has to come before the count; the reverse order "1-7*3:2" is among the refused
    // texts below.
    QTest::newRow("step and count") << "1-7:2*3" << true << QVector<int> {1, 0, 7, 0, 2, 3};
    QTest::newRow("count only") << "4*10" << true << QVector<int> {4, 0, 4, 0, 1, 10};
    // Pages, steps and counts start at 1, letters are lower case, and a number too large for int
    // is refused. The text doubles as the row name.
    for (const char *bad : {"0", "5-", "-5", "r", "R5", "E", "1-2-3", "5:0", "5*", "1*2*3", "1-7*3:2", "r0", " ", "x",
                            "1:", "1:-2", "5*0", "99999999999"})
        QTest::newRow(bad) << bad << false << QVector<int>();
}

void TestPageRangeSelection::parseTerm()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QVector<int>, fields);
    const VyPageRangeTerm term = VyPageRangeTerm::parse(text);
    QCOMPARE(term.valid, valid);
    if (!valid)
        return;
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    QCOMPARE((QVector<int> {term.start, term.startFromEnd, term.end, term.endFromEnd, term.step, term.count}), fields);
}

void TestPageRangeSelection::pages_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<QString>("pages");
    QTest::newRow("beyond the end") << "3" << 2 << "";
    QTest::newRow("clamped at the end") << "2-5" << 3 << "2-3";
    // r5 would be page 3 + 1 - 5 = -1 and is raised to 1, leaving page 1 alone.
    QTest::newRow("r5-1 on 3 pages") << "r5-1" << 3 << "1";
    // A start beyond the last page drops the term, while an end beyond it, as in the next row, is
    // lowered to the last page.
    QTest::newRow("15-10 on 12 pages") << "15-10" << 12 << "";
    QTest::newRow("10-15 on 12 pages") << "10-15" << 12 << "10-12";
    QTest::newRow("15-10 on 20 pages") << "15-10" << 20 << "15-10";
    QTest::newRow("every 20th") << "1-100:20" << 50 << "1,21,41";
    // The step follows the direction of the range: 10, 6, 2, and the next value would be -2.
    QTest::newRow("step down") << "10-1:4" << 10 << "10,6,2";
    QTest::newRow("step on one page") << "5:3" << 10 << "5";
    QTest::newRow("count") << "1-3*2" << 10 << "1-3,1-3";
    QTest::newRow("e and re") << "e,re,r1" << 4 << "4,4,4";
    QTest::newRow("all reversed") << "e-1" << 5 << "5-1";
    // Repeated pages are kept and neither merged nor removed.
    QTest::newRow("repeat page") << "2,2,2" << 3 << "2,2,2";
    QTest::newRow("no pages") << "1-e" << 0 << "";
    QTest::newRow("negative count") << "1-e" << -3 << "";
}

void TestPageRangeSelection::pages()
{
    QFETCH(QString, text);
    QFETCH(int, pageCount);
    QFETCH(QString, pages);
    VyPageRangeSelection selection;
    QVERIFY(VyPageRangeSelection::parse(text, selection));
    VyPageIntervals intervals {{7, 7}}; // cleared first
    QVERIFY(VyPageRangeSelection::pagesFor(selection, pageCount, intervals));
    QCOMPARE(describe(intervals), pages);

    // The single-term form appends unless told not to.
    VyPageIntervals single {{0, 0}};
    VyPageRangeTerm::pageIntervals(selection.first(), pageCount, single, true);
    // With true the new intervals go behind the ones already there, so the first entry survives.
    QCOMPARE(single.first(), VyPageInterval(0, 0));
    VyPageRangeTerm::pageIntervals(selection.first(), pageCount, single, false);
    // With false the old entry is gone, and what is left must equal the beginning of the list for
    // the whole selection, since its first term is expanded first.
    QVERIFY(intervals.mid(0, single.size()) == single);
}

void TestPageRangeSelection::qpdfRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<QString>("range");
    // Counts are written out as repeated ranges, and steps, as in the next row, as single pages.
    QTest::newRow("repeated range") << "2-6*3" << 10 << "2-6,2-6,2-6";
    QTest::newRow("every second") << "1-7:2" << 10 << "1,3,5,7";
    QTest::newRow("reversed") << "e-1" << 10 << "10-1";
    QTest::newRow("from end") << "r1-r5" << 10 << "10-6";
    QTest::newRow("inner pages") << "2-r2" << 10 << "2-9";
    // Page 15 vanishes without leaving an empty part or a stray comma.
    QTest::newRow("out of range dropped") << "15,3" << 10 << "3";
    QTest::newRow("nothing left") << "15" << 10 << "";
    QTest::newRow("no pages") << "1-e" << 0 << "";
    QTest::newRow("single page doc") << "1-e" << 1 << "1";
}

void TestPageRangeSelection::qpdfRange()
{
    QFETCH(QString, text);
    QFETCH(int, pageCount);
    QFETCH(QString, range);
    VyPageRangeSelection selection;
    QVERIFY(VyPageRangeSelection::parse(text, selection));
    QCOMPARE(VyPageRangeSelection::toQPDFRange(selection, pageCount), range);
}

void TestPageRangeSelection::pageLimit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<qint64>("pages");
    // 10 pages times 2000000000 is more than 32 bits can hold, so the count has to be worked out
    // in 64 bits.
    QTest::newRow("huge count") << "1-e*2000000000" << 10 << qint64(20000000000);
    // Two terms of 2 x 50000 pages and one single page add up to 200001; the limit applies to the
    // sum of the terms.
    QTest::newRow("many terms") << "1-e*50000,1-e*50000,1" << 2 << qint64(200001);
    QTest::newRow("exactly the limit") << "1-e*10000" << 10 << qint64(100000);
    // One pass takes pages 1, 1001 and so on up to 99001, which is 100 pages, and 1000 passes give
    // 100000.
    QTest::newRow("step keeps it small") << "1-e:1000*1000" << 100000 << qint64(100000);
}

void TestPageRangeSelection::pageLimit()
{
    QFETCH(QString, text);
    QFETCH(int, pageCount);
    QFETCH(qint64, pages);
    VyPageRangeSelection selection;
    QVERIFY(VyPageRangeSelection::parse(text, selection));
    const bool over = pages > VyPageRangeSelection::MaxPages;
    // Counting may stop once the limit is passed, so a value just above it is enough for a huge
    // selection.
    QVERIFY(VyPageRangeSelection::pageCount(selection, pageCount) >= qMin(pages, VyPageRangeSelection::MaxPages + 1));
    QCOMPARE(VyPageRangeSelection::exceedsPageLimit(selection, pageCount), over);

    // Refused selections are never expanded: the calls return at once with
    // nothing, the allowed ones yield every page.
    VyPageIntervals intervals {{1, 1}};
    QCOMPARE(VyPageRangeSelection::pagesFor(selection, pageCount, intervals), !over);
    QCOMPARE(VyPageRangeSelection::toQPDFRange(selection, pageCount).isEmpty(), over);
    qint64 expanded = 0;
    for (const VyPageInterval &interval : qAsConst(intervals))
        expanded += qAbs(interval.second - interval.first) + 1;
    QCOMPARE(expanded, over ? 0 : pages);
    if (over) {
        QVERIFY(intervals.isEmpty());
        const VyPageRangeTerm &first = selection.first();
        // A single term is measured by itself: the first one may still expand although the
        // selection as a whole was refused.
        QCOMPARE(VyPageRangeTerm::pageIntervals(first, pageCount, intervals, false),
                 VyPageRangeTerm::pageCount(first, pageCount) <= VyPageRangeSelection::MaxPages);
    }
}

void TestPageRangeSelection::helpTexts()
{
    const QString help = VyPageRangeSelection::helpText();
    QVERIFY(help.startsWith(QStringLiteral("<strong>Format of page ranges:</strong><br/>"
                                           "start_page[-end_page][:step][*count][,...]<br/><br/>Examples:<table>")));
    QVERIFY(help.contains(QStringLiteral("<tr><td>2-6*3</td><td>Select pages between 2 and 6 and add them 3 times. "
                                         "Same as 2-6,2-6,2-6.</td></tr>")));
    // One row per example, so adding or removing an example changes this number.
    QCOMPARE(help.count(QStringLiteral("<tr>")), 14);
    QVERIFY(help.endsWith(QStringLiteral("</table>")));
    // Compared in full, so a change of wording has to be made here as well.
    QCOMPARE(VyPageRangeSelection::shortHelpText(),
             QStringLiteral("<strong>Range of pages to select.</strong><br/><br/>Examples:<table>"
                            "<tr><td>1,3,7</td><td>Select page 1,3 and 7.</td></tr>"
                            "<tr><td>3-10</td><td>Select pages between 3 and 10.</td></tr>"
                            "<tr><td>1-e</td><td>All pages.</td></tr></table>"));
}

QTEST_GUILESS_MAIN(TestPageRangeSelection)
#include "tst_vypagerangeselection.moc"
