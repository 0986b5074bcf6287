/*
 * Checks the helpers that turn dates, lengths and index codes into other forms, and the store that
 * reads grouped texts from JSON. Most tests are pairs: a function ending in _data fills a table of
 * rows, and Qt Test runs the function of the same base name once for each row. The date and length
 * tests go both ways, so what the writing side produces must be readable by the parsing side. Rows
 * for bad input fix the failure results callers can rely on: false, an invalid date, an empty
 * string or -1. The text store tests write their own JSON into a temporary folder and share no
 * state.
 */
#include "VyPDFConversionUtils.h"
#include "VyTextsStore.h"

#include <QTemporaryDir>
#include <QTest>

class TestDocumentUtils : public QObject
{
    Q_OBJECT

private:
    // Ends the whole program on failure, because QVERIFY returns without a value and so cannot be
    // used in a function returning a string. A short write counts as failure too. The file closes
    // when the function returns, so the contents are on disk before the caller loads the path.
    QString writeFile(const QTemporaryDir &p_dir, const QString &p_name, const QByteArray &p_contents)
    {
        const QString path = p_dir.filePath(p_name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(p_contents) != p_contents.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void parseDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QDateTime>("expected");

        QTest::newRow("full with +01'00'") << "D:20230415103045+01'00'" << true
                                           << QDateTime(QDate(2023, 4, 15), QTime(10, 30, 45), Qt::OffsetFromUTC, 3600);
        // The sign covers hours and minutes together: -(5 * 3600 + 30 * 60) = -19800 seconds.
        QTest::newRow("negative zone") << "D:20230415103045-05'30'" << true
                                       << QDateTime(QDate(2023, 4, 15), QTime(10, 30, 45), Qt::OffsetFromUTC, -19800);
        // Missing time fields become zero, and a text without a zone is read as local time.
        QTest::newRow("date only, no prefix")
                << "20230415" << true << QDateTime(QDate(2023, 4, 15), QTime(0, 0), Qt::LocalTime);
        QTest::newRow("lower-case prefix, year only")
                << "d:1999" << true << QDateTime(QDate(1999, 1, 1), QTime(0, 0), Qt::LocalTime);
        QTest::newRow("zone letter alone")
                << "D:20230415103045Z" << true << QDateTime(QDate(2023, 4, 15), QTime(10, 30, 45), Qt::UTC);
        QTest::newRow("zone letter with 00'00'")
                << "D:20230415103045Z00'00'" << true << QDateTime(QDate(2023, 4, 15), QTime(10, 30, 45), Qt::UTC);
        QTest::newRow("hours only zone") << "D:20230415103045+02" << true
                                         << QDateTime(QDate(2023, 4, 15), QTime(10, 30, 45), Qt::OffsetFromUTC, 7200);
        QTest::newRow("lone day digit ignored")
                << "D:2023041" << true << QDateTime(QDate(2023, 4, 1), QTime(0, 0), Qt::LocalTime);
        QTest::newRow("month 13") << "D:20231301" << false << QDateTime();
        // Month and day are each within their own range here, so only a check against the calendar
        // rejects it.
        QTest::newRow("31 February") << "D:20230231" << false << QDateTime();
        QTest::newRow("hour 24") << "D:2023041524" << false << QDateTime();
        QTest::newRow("zone minutes 60") << "D:20230415103045+01'60'" << false << QDateTime();
        QTest::newRow("short year") << "D:123" << false << QDateTime();
        QTest::newRow("letters") << "D:abcd" << false << QDateTime();
        QTest::newRow("empty") << "" << false << QDateTime();
    }

    void parseDate()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QDateTime, expected);
        // Starts out valid, so that a failed parse passes only if it resets the result to an
        // invalid date instead of leaving it alone.
        QDateTime result = QDateTime::currentDateTime();
        QCOMPARE(parsePdfDateString(text, result), ok);
        QCOMPARE(result.isValid(), ok);
        if (!ok)
            return;
        QCOMPARE(result, expected);
        // QDateTime compares moments, so 10:30:45 at +01:00 equals 09:30:45 UTC. The offset needs
        // its own check to show that the zone of the text was kept.
        QCOMPARE(result.offsetFromUtc(), expected.offsetFromUtc());
        // A local time can happen to have the expected offset on some machines; this tells it from
        // a fixed one.
        QCOMPARE(result.timeSpec() == Qt::LocalTime, expected.timeSpec() == Qt::LocalTime);
    }

    void writeDate_data()
    {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<bool>("forceZone");
        QTest::addColumn<QString>("expected");

        QTest::newRow("UTC+05:30") << QDateTime(QDate(2024, 2, 29), QTime(14, 30, 0), Qt::OffsetFromUTC, 19800) << false
                                   << "D:20240229143000+05'30'";
        QTest::newRow("UTC without force")
                << QDateTime(QDate(2024, 2, 29), QTime(14, 30, 0), Qt::UTC) << false << "D:20240229143000Z00'00'";
        QTest::newRow("negative offset") << QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::OffsetFromUTC, -3600 * 8)
                                         << false << "D:20240102030405-08'00'";
        // No zone is written here, so the expected text is the same in whatever zone the test
        // runs.
        QTest::newRow("local without force")
                << QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::LocalTime) << false << "D:20240102030405";
        QTest::newRow("invalid") << QDateTime() << true << QString();
        // A valid date, unlike the row above, but its year is negative and the result is still
        // empty.
        QTest::newRow("before year 1") << QDateTime(QDate(-5, 1, 1), QTime(0, 0), Qt::UTC) << true << QString();
    }

    void writeDate()
    {
        QFETCH(QDateTime, dateTime);
        QFETCH(bool, forceZone);
        QFETCH(QString, expected);
        QCOMPARE(dateTimeToPdfDateString(dateTime, forceZone), expected);
    }

    void localTimeWithForcedZoneRoundTrips()
    {
        const QDateTime local(QDate(2024, 7, 1), QTime(12, 0, 0), Qt::LocalTime);
        const QString text = dateTimeToPdfDateString(local, true);
        // Prefix "D:", fourteen digits from year to second, and seven characters of zone such as
        // +02'00' or Z00'00'.
        QVERIFY(text.size() == 2 + 14 + 7);
        QDateTime back;
        QVERIFY(parsePdfDateString(text, back));
        QCOMPARE(back.toUTC(), local.toUTC());
    }

    void parseLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        // Units are table positions: 0 metre, 1 centimetre, 2 millimetre, 3 inch, 4 point, 5 pica;
        // -1 means the text was not understood.
        QTest::addColumn<int>("unit");

        QTest::newRow("comma and spaces") << " 12,5 mm " << 12.5 << 2;
        QTest::newRow("upper-case unit") << "10 MM" << 10.0 << 2;
        QTest::newRow("pica without space") << "3pica" << 3.0 << 5;
        QTest::newRow("metre") << "1.5 m" << 1.5 << 0;
        // "2cm" also ends in "m"; matching that first would leave "2c", which is no number.
        QTest::newRow("centimetre, longest name wins") << "2cm" << 2.0 << 1;
        QTest::newRow("points") << "-4 pt" << -4.0 << 4;
        QTest::newRow("inch") << "7in" << 7.0 << 3;
        // A readable number without a unit still gives 0.0, so callers must look at the unit
        // before using the value.
        QTest::newRow("number alone") << "12" << 0.0 << -1;
        QTest::newRow("no number") << "abc cm" << 0.0 << -1;
        QTest::newRow("unit alone") << "mm" << 0.0 << -1;
        QTest::newRow("empty") << "" << 0.0 << -1;
    }

    void parseLength()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(int, unit);
        const QPair<double, int> result = parseLengthWithUnit(text);
        QCOMPARE(result.first, value);
        QCOMPARE(result.second, unit);
    }

    void convertLengths_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<double>("expected");

        QTest::newRow("72 pt to in") << 72.0 << 4 << 3 << 1.0;
        QTest::newRow("1 pica to pt") << 1.0 << 5 << 4 << 12.0;
        QTest::newRow("1 in to mm") << 1.0 << 3 << 2 << 25.4;
        QTest::newRow("2 m to cm") << 2.0 << 0 << 1 << 200.0;
        QTest::newRow("same unit") << 3.25 << 2 << 2 << 3.25;
    }

    void convertLengths()
    {
        QFETCH(double, value);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(double, expected);
        QVERIFY(qAbs(convertLength(value, from, to) - expected) < 1e-9);
    }

    void unitTableIsConsistent()
    {
        // Every conversion there and back is the identity; names parse back.
        for (int from = 0; from < VyLengthUnitCount; ++from) {
            // The name of each unit must lead back to its own position, which fails if two units
            // share a name or one name hides another.
            QVERIFY(parseLengthWithUnit(QStringLiteral("1 ") + lengthUnitName(from)) == qMakePair(1.0, from));
            for (int to = 0; to < VyLengthUnitCount; ++to)
                QVERIFY(qAbs(convertLength(convertLength(1.0, from, to), to, from) - 1.0) < 1e-12);
        }
        QCOMPARE(lengthUnitName(5), QStringLiteral("pica"));
        QVERIFY(lengthUnitName(6).isEmpty());
        QVERIFY(lengthUnitName(-1).isEmpty());
    }

    void indexConversions()
    {
        // Handles 0 to 7 run in a circle and the opposite is four steps on: 6 + 4 = 10, which
        // wraps to 2.
        QCOMPARE(oppositeHandle(6), 2);
        QCOMPARE(oppositeHandle(0), 4);
        QCOMPARE(oppositeHandle(-1), -1);
        // Codes are numbered differently from handles: 9 gives 3 and 10 gives 4, while 8 between
        // them has no opposite.
        QCOMPARE(oppositeHandleOfCode(9), 3);
        QCOMPARE(oppositeHandleOfCode(10), 4);
        QCOMPARE(oppositeHandleOfCode(8), -1);
        QCOMPARE(oppositeHandleOfCode(-1), -1);
        QCOMPARE(oppositeHandleOfCode(5), 1);
        for (int state = -1; state <= 11; ++state) {
            const int index = reviewStateIndex(state);
            // States 2 to 9 map to 0 to 7, so 1 and 10 are the nearest values that must give -1.
            QCOMPARE(index, state >= 2 && state <= 9 ? state - 2 : -1);
            if (index >= 0)
                QCOMPARE(reviewStateCode(index), state);
        }
        QCOMPARE(reviewStateCode(-1), -1);
        QCOMPARE(reviewStateCode(8), -1);
    }

    void textsKeepOnlyStrings()
    {
        QTemporaryDir dir;
        // Only "x" is a string inside a group. The number, the deeper object, the top-level
        // string, the array and the empty group must all leave no trace in the table.
        const QString path = writeFile(dir, "texts.json",
                                       R"({"a": {"x": "text x", "y": 3, "z": {"n": "nested"}}, "b": "top string",)"
                                       R"( "c": [1, 2], "d": {}})");
        VyTextsStore store;
        QCOMPARE(store.language(), QStringLiteral("en"));
        QVERIFY(store.load(path));
        QCOMPARE(store.table().size(), 1);
        QCOMPARE(store.table().value("a").size(), 1);
        QCOMPARE(store.text("a", "x"), QStringLiteral("text x"));
        QVERIFY(!store.contains("a", "y"));
        QCOMPARE(store.text("b", "x", "fallback"), QStringLiteral("fallback"));
    }

    void textsSecondFileOverridesFirst()
    {
        QTemporaryDir dir;
        const QString first = writeFile(dir, "first.json", R"({"g": {"k": "first", "only1": "one"}})");
        // Not a raw string, since the escapes must become the two UTF-8 bytes of one letter.
        const QString second =
                writeFile(dir, "second.json", "{\"g\": {\"k\": \"zweite \xc3\xa4\", \"only2\": \"two\"}}");
        VyTextsStore store;
        QVERIFY(store.load(first));
        QVERIFY(store.load(second));
        // Loading merges key by key: the later file wins for "k", while keys found in just one
        // file survive.
        QCOMPARE(store.text("g", "k"), QString::fromUtf8("zweite \xc3\xa4"));
        QCOMPARE(store.text("g", "only1"), QStringLiteral("one"));
        QCOMPARE(store.text("g", "only2"), QStringLiteral("two"));
    }

    void textsBadFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("syntax error") << QByteArray(R"({"g": {"k": "v")");
        // Well-formed JSON, but refused because its top level is not an object.
        QTest::newRow("array") << QByteArray(R"([{"g": {"k": "v"}}])");
    }

    void textsBadFilesChangeNothing()
    {
        QFETCH(QByteArray, contents);
        QTemporaryDir dir;
        VyTextsStore store;
        // A good load comes first so that the failed ones have something they could damage.
        QVERIFY(store.load(writeFile(dir, "good.json", R"({"g": {"k": "kept"}})")));
        QVERIFY(!store.load(writeFile(dir, "bad.json", contents)));
        QVERIFY(!store.load(dir.filePath("missing.json")));
        QCOMPARE(store.table().size(), 1);
        QCOMPARE(store.text("g", "k"), QStringLiteral("kept"));
    }

    void trailingNulls()
    {
        // The explicit length keeps the nulls in the string; without it fromUtf16 would stop at
        // the first one.
        QCOMPARE(trimTrailingNulls(QString::fromUtf16(u"ab\0\0", 4)), QStringLiteral("ab"));
        // A null between other characters stays.
        QCOMPARE(trimTrailingNulls(QString::fromUtf16(u"a\0b", 3)), QString::fromUtf16(u"a\0b", 3));
        QCOMPARE(trimTrailingNulls(QString::fromUtf16(u"\0", 1)), QString());
    }
};

QTEST_GUILESS_MAIN(TestDocumentUtils)
#include "tst_vydocumentutils.moc"
