// The field selection record: adding, kinds, and when two selections are
// the same.
#include "VyPDFFieldSelection.h"

#include <QtTest>

namespace {

// The number itself becomes the pointer value of the handle. Nothing stands behind it, so it may
// be stored and compared for identity but not dereferenced.
VYPDF_ANNOTDICT dict(quintptr n)
{
    return reinterpret_cast<VYPDF_ANNOTDICT>(n);
}

} // namespace

class TestVyPDFFieldSelection : public QObject
{
    Q_OBJECT
private slots:
    void addAndKinds()
    {
        VyPDFFieldSelection s;
        QVERIFY(!s.useFieldList());
        QVERIFY(s.add(dict(8), 1));
        QVERIFY(s.add(dict(16), 0));
        QVERIFY(!s.add(dict(8), 0)); // listed already: nothing changes
        QCOMPARE(s.count(), 2);
        // The kind is still 1, so the refused second add with kind 0 did not overwrite the first
        // entry.
        QCOMPARE(int(s.kindOf(dict(8))), 1);
        QCOMPARE(int(s.kindAt(1)), 0);
        // Index 5 lies past the two entries and yields kind 0, as does a dictionary that is not
        // listed. Since dict(16) is listed with kind 0, contains() is what tells the two cases
        // apart.
        QCOMPARE(int(s.kindAt(5)), 0);
        QCOMPARE(int(s.kindOf(dict(24))), 0);
        QVERIFY(s.contains(dict(16)));
    }
    void equality_data()
    {
        QTest::addColumn<bool>("useA");
        QTest::addColumn<bool>("excludeA");
        QTest::addColumn<int>("kindA");
        QTest::addColumn<bool>("useB");
        QTest::addColumn<bool>("excludeB");
        QTest::addColumn<int>("kindB");
        QTest::addColumn<bool>("equal");
        // With the field list off on both sides, the differing exclude flags and kinds do not
        // count.
        QTest::newRow("all fields, other members differ") << false << true << 1 << false << false << 0 << true;
        QTest::newRow("lists with other kinds") << true << false << 1 << true << false << 0 << false;
        QTest::newRow("lists alike") << true << true << 1 << true << true << 1 << true;
        QTest::newRow("exclude differs") << true << true << 1 << true << false << 1 << false;
        QTest::newRow("list against all") << true << false << 1 << false << false << 1 << false;
    }
    void equality()
    {
        QFETCH(bool, useA);
        QFETCH(bool, excludeA);
        QFETCH(int, kindA);
        QFETCH(bool, useB);
        QFETCH(bool, excludeB);
        QFETCH(int, kindB);
        QFETCH(bool, equal);
        VyPDFFieldSelection a, b;
        a.setUseFieldList(useA);
        a.setExclude(excludeA);
        a.add(dict(8), char(kindA));
        b.setUseFieldList(useB);
        b.setExclude(excludeB);
        b.add(dict(8), char(kindB));
        QCOMPARE(a == b, equal);
        // The copy starts out empty. In the first row equality ignores the entries, so the count
        // is compared as well to see that they came across.
        VyPDFFieldSelection copy;
        copy = a;
        QVERIFY(copy == a);
        QCOMPARE(copy.count(), a.count());
    }
};

QTEST_GUILESS_MAIN(TestVyPDFFieldSelection)
#include "tst_vypdffieldselection.moc"
