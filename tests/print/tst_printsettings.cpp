// The print settings record: the range text read and written, the field's
// validator, the page list with subset and order, the paper orientation and
// the settings keys.

#include "PrintTestUtil.h"

#include "VyPDFDocument.h"
#include "VyPDFPage.h"
#include "VyPDFPrintSettings.h"

#include <QtTest>

using Ranges = QList<QPair<int, int>>;
// Ranges are read as one-based text but kept as zero-based pairs that include both ends: "3-5" is
// kept as (2, 4) and written back as 3-5. The table tests set up a record or validator from each
// row and compare what comes back, while settingsKeys() sends a whole record through the
// application's settings store and reads it into a second one. The alias is needed because the
// comma in the pair type would split the arguments of this macro.
Q_DECLARE_METATYPE(Ranges)

class TestPrintSettings : public QObject
{
    Q_OBJECT

private slots:
    void readRanges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pageCount");
        QTest::addColumn<Ranges>("ranges");
        // The text written back from the ranges, which need not be the text that was read.
        QTest::addColumn<QString>("canonical");
        const auto r = [](int a, int b) { return qMakePair(a, b); };
        QTest::newRow("list") << "1,3-5,7" << -1 << Ranges {r(0, 0), r(2, 4), r(6, 6)} << "1,3-5,7";
        // An end below the start is dropped, so only page 5 is left, not 3 to 5.
        QTest::newRow("descending") << "5-3" << -1 << Ranges {r(4, 4)} << "5";
        QTest::newRow("zero") << "0" << -1 << Ranges {r(0, 0)} << "1";
        QTest::newRow("leading dash") << "-4" << -1 << Ranges {r(3, 3)} << "4";
        QTest::newRow("double dash") << "2--5" << -1 << Ranges {r(1, 4)} << "2-5";
        // Only the first two numbers of an entry count; the -3 is ignored.
        QTest::newRow("two dashes") << "1-2-3" << -1 << Ranges {r(0, 1)} << "1-2";
        // A space ends the number, and without a comma no new entry begins, so 12 is lost.
        QTest::newRow("space, no comma") << "7 12" << -1 << Ranges {r(6, 6)} << "7";
        QTest::newRow("empty entry") << "7,,12" << -1 << Ranges {r(6, 6), r(11, 11)} << "7,12";
        QTest::newRow("limited") << "8-20" << 10 << Ranges {r(7, 9)} << "8-10";
        // A start beyond the last page is pulled back to it instead of being dropped, so one page
        // is left.
        QTest::newRow("beyond the end") << "15" << 10 << Ranges {r(9, 9)} << "10";
        QTest::newRow("unlimited") << "8-20" << -1 << Ranges {r(7, 19)} << "8-20";
        // Three rules at once: 3-1 keeps its start, the spaces around 7 do not matter, and the x
        // is skipped so that 9 is read.
        QTest::newRow("letters skipped") << "3-1, 7 ,x9" << -1 << Ranges {r(2, 2), r(6, 6), r(8, 8)} << "3,7,9";
        // The number does not fit an int and ends up as page 1, just as 0 does.
        QTest::newRow("too large") << "99999999999" << -1 << Ranges {r(0, 0)} << "1";
        // Empty text gives no ranges at all, unlike a new record, which starts with page 1.
        QTest::newRow("empty") << "" << -1 << Ranges {} << "";
    }

    void readRanges()
    {
        QFETCH(QString, text);
        QFETCH(int, pageCount);
        QFETCH(Ranges, ranges);
        QFETCH(QString, canonical);
        VyPDFPrintSettings settings;
        settings.setCustomPageRangesFromText(text, pageCount);
        QCOMPARE(settings.customPageRanges(), ranges);
        QCOMPARE(settings.customPageRangesText(), canonical);
    }

    void defaultRecord()
    {
        VyPDFPrintSettings settings;
        QCOMPARE(settings.customPageRangesText(), QStringLiteral("1"));
        // Fewer than one copy cannot be stored: 0 and -3 both become 1.
        settings.setCopyCount(0);
        QCOMPARE(settings.copyCount(), 1);
        settings.setCopyCount(-3);
        QCOMPARE(settings.copyCount(), 1);
        // The lowest bit cannot be switched off: 0 is stored as 1, and 2 as 2 + 1 = 3.
        settings.setContents(0);
        QCOMPARE(settings.contents(), 1);
        settings.setContents(2);
        QCOMPARE(settings.contents(), 3);
    }

    void validator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        // Acceptable and not merely intermediate, so the field may be left blank.
        QTest::newRow("empty") << "" << int(QValidator::Acceptable);
        QTest::newRow("separators") << "1, 3-5\t7\r\n" << int(QValidator::Acceptable);
        QTest::newRow("letter") << "1,a" << int(QValidator::Invalid);
        QTest::newRow("semicolon") << "1;2" << int(QValidator::Invalid);
    }

    void validator()
    {
        QFETCH(QString, text);
        QFETCH(int, state);
        VyCustomPageRangeValidator validator(nullptr, -1);
        int pos = 0;
        QCOMPARE(int(validator.validate(text, pos)), state);
    }

    void validatorFixup()
    {
        VyCustomPageRangeValidator unlimited(nullptr, -1);
        QString text = QStringLiteral("3-1, 7 ,x9");
        // Rewrites the text in place to what the record would write back. With a page limit the
        // ranges are cut as well, so 2-30 becomes 2-5 below.
        unlimited.fixup(text);
        QCOMPARE(text, QStringLiteral("3,7,9"));
        VyCustomPageRangeValidator limited(nullptr, 5);
        text = QStringLiteral("2-30");
        limited.fixup(text);
        QCOMPARE(text, QStringLiteral("2-5"));
    }

    void pageList_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("ranges");
        QTest::addColumn<int>("subset");
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<QList<int>>("pages"); // one-based page numbers
        QTest::newRow("all") << 0 << "" << 0 << false << QList<int> {1, 2, 3, 4, 5, 6};
        QTest::newRow("current") << 1 << "" << 0 << false << QList<int> {5};
        // Overlaps are not merged: pages 2 and 3 are listed once for each range that holds them.
        QTest::newRow("overlapping") << 2 << "1-3,2-4" << 0 << false << QList<int> {1, 2, 3, 2, 3, 4};
        // The finished list is turned round as a whole, so the pages of the second range come
        // first.
        QTest::newRow("overlapping reversed") << 2 << "1-3,2-4" << 0 << true << QList<int> {4, 3, 2, 3, 2, 1};
        QTest::newRow("beyond the document") << 2 << "5-9" << 0 << false << QList<int> {5, 6};
        // Odd and even go by page number, not by position in the list.
        QTest::newRow("odd of all") << 0 << "" << 1 << false << QList<int> {1, 3, 5};
        QTest::newRow("even of all") << 0 << "" << 2 << false << QList<int> {2, 4, 6};
        QTest::newRow("odd of 2-6") << 2 << "2-6" << 1 << false << QList<int> {3, 5};
        QTest::newRow("even of 2-6 reversed") << 2 << "2-6" << 2 << true << QList<int> {6, 4, 2};
        QTest::newRow("unknown type") << 7 << "" << 0 << false << QList<int> {};
    }

    void pageList()
    {
        QFETCH(int, type);
        QFETCH(QString, ranges);
        QFETCH(int, subset);
        QFETCH(bool, reversed);
        QFETCH(QList<int>, pages);
        VyPDFPrintSettings settings;
        settings.setPageRangeType(type);
        // No page count is given here, so cutting 5-9 down to pages 5 and 6 is left to pageList().
        settings.setCustomPageRangesFromText(ranges);
        settings.setPageRangeSubset(subset);
        settings.setPageOrderReversed(reversed);
        QList<int> expected;
        for (int page : pages)
            expected << page - 1;
        // Six pages, with index 4 as the current one, which is page 5 in the "current" row. The
        // result is zero-based, hence the shift above.
        QCOMPARE(settings.pageList(6, 4), expected);
    }

    void paperOrientation_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("pageIndex");
        QTest::addColumn<bool>("landscape");
        // Pages: portrait, landscape, square.
        QTest::newRow("auto, portrait page") << 0 << 0 << false;
        QTest::newRow("auto, landscape page") << 0 << 1 << true;
        QTest::newRow("auto, square page") << 0 << 2 << false;
        // The document has three pages; an index without a page falls back to portrait.
        QTest::newRow("auto, no page") << 0 << 9 << false;
        QTest::newRow("portrait") << 1 << 1 << false;
        QTest::newRow("landscape") << 2 << 0 << true;
        // A mode such as 5 is treated like 2: landscape, even for a portrait page.
        QTest::newRow("other mode") << 5 << 0 << true;
    }

    void paperOrientation()
    {
        QFETCH(int, mode);
        QFETCH(int, pageIndex);
        QFETCH(bool, landscape);
        // Declared before the document, so that the document is destroyed before the directory
        // removes its file.
        QTemporaryDir dir;
        VyTestPdfWriter pdf;
        for (const QRectF &box : {QRectF(0, 0, 200, 300), QRectF(0, 0, 300, 200), QRectF(0, 0, 250, 250)}) {
            VyTestPdfPage page;
            page.mediaBox = box;
            pdf.addPage(page);
        }
        const QString path = dir.filePath(QStringLiteral("orientation.pdf"));
        QVERIFY(pdf.write(path));
        VyPDFDocument document(path, QString(), nullptr);
        VyPDFPrintSettings settings;
        settings.setPageOrientationMode(mode);
        QCOMPARE(settings.isLandscape(&document, pageIndex), landscape);
    }

    // Every field goes to its key and comes back; the range text is read
    // with the page count.
    void settingsKeys()
    {
        VySettings *store = VyApplication::instance()->settings();
        VyPDFPrintSettings written;
        written.setPageRangeType(2);
        written.setCustomPageRangesFromText(QStringLiteral("2-9,12"));
        written.setPageRangeSubset(2);
        written.setPageOrderReversed(true);
        written.setPageOrientationMode(1);
        written.setContents(1);
        written.setAutoCenter(false);
        written.setAutoRotate(false);
        written.setArea(2);
        written.setMargins(QMarginsF(1.5, 2.5, 3.5, 4.5));
        written.setScaleMode(3);
        written.setUserScale(0.125);
        written.setCopyCount(7);
        written.setCopiesInterleaved(true);
        written.save();
        QCOMPARE(store->value(QStringLiteral("print/custom_page_ranges")).toString(), QStringLiteral("2-9,12"));
        // The key has to keep this spelling, or margins saved earlier would no longer be found.
        QCOMPARE(store->value(QStringLiteral("print/marging_top")).toDouble(), 2.5);

        VyPDFPrintSettings read;
        // With 10 pages the saved 12 is cut to 10. It stays an entry of its own although it now
        // touches 2-9.
        read.load(10);
        QCOMPARE(read.pageRangeType(), 2);
        QCOMPARE(read.customPageRangesText(), QStringLiteral("2-9,10"));
        QCOMPARE(read.pageRangeSubset(), 2);
        QVERIFY(read.pageOrderReversed());
        QCOMPARE(read.pageOrientationMode(), 1);
        QCOMPARE(read.contents(), 1);
        QVERIFY(!read.autoCenter());
        QVERIFY(!read.autoRotate());
        QCOMPARE(read.area(), 2);
        QCOMPARE(read.margins(), QMarginsF(1.5, 2.5, 3.5, 4.5));
        QCOMPARE(read.scaleMode(), 3);
        QCOMPARE(read.userScale(), 0.125);
        QCOMPARE(read.copyCount(), 7);
        QVERIFY(read.copiesInterleaved());
        // The store belongs to the application, so the values would otherwise outlast this test.
        store->restoreDefaults(-1);
    }
};

VY_PRINT_TEST_MAIN(TestPrintSettings)

#include "tst_printsettings.moc"
