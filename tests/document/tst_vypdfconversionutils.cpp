// PDF dates and the index conversions of handles and review states.
#include "VyPDFConversionUtils.h"

#include <QTest>

// Each tested function has a pair of slots: QtTest calls the one ending in _data to fill a table,
// then runs its partner once per row. The names and types given to addColumn must match those in
// QFETCH, or the row fails at run time.
class TestPDFConversionUtils : public QObject
{
    Q_OBJECT

private slots:
    void parseDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QDateTime>("expected");

        QTest::newRow("full with +01'00'") << "D:20230415103045+01'00'" << true
                                           << QDateTime(QDate(2023, 4, 15), QTime(10, 30, 45), Qt::OffsetFromUTC, 3600);
        // The sign covers the minutes as well as the hours: -(5 * 3600 + 30 * 60) = -19800
        // seconds.
        QTest::newRow("negative zone") << "D:20230415103045-05'30'" << true
                                       << QDateTime(QDate(2023, 4, 15), QTime(10, 30, 45), Qt::OffsetFromUTC, -19800);
        // Fields left out fall back to their lowest value, and without a zone the result is in
        // local time.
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
        // Seven digits give year 2023, month 04 and one digit over; the text still parses and the
        // day comes out as 1.
        QTest::newRow("lone day digit ignored")
                << "D:2023041" << true << QDateTime(QDate(2023, 4, 1), QTime(0, 0), Qt::LocalTime);
        // A field out of range fails the whole text instead of rolling over into the next month or
        // day. The null date in these rows is a filler, because parseDate() returns before
        // comparing it.
        QTest::newRow("month 13") << "D:20231301" << false << QDateTime();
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
        // Starts out valid on purpose: a failed parse must also reset the result, which the
        // isValid() check could not show with a null start value.
        QDateTime result = QDateTime::currentDateTime();
        QCOMPARE(parsePdfDateString(text, result), ok);
        QCOMPARE(result.isValid(), ok);
        if (!ok)
            return;
        QCOMPARE(result, expected);
        // QDateTime equality compares instants, so 10:30:45+01:00 would equal 09:30:45 UTC; the
        // offset has to be checked separately.
        QCOMPARE(result.offsetFromUtc(), expected.offsetFromUtc());
        // Equal offsets do not tell local time from a fixed zone, for example on a machine that
        // runs on UTC.
        QCOMPARE(result.timeSpec() == Qt::LocalTime, expected.timeSpec() == Qt::LocalTime);
    }

    void displayDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("full, zone kept as written") << "D:20240301101500+02'00'"
                                                    << "01.03.2024 10:15:00";
        QTest::newRow("year only") << "2024"
                                   << "01.01.2024 00:00:00";
        // February 2024 ends on the 29th, so the text is shown unchanged, not corrected to a
        // nearby day.
        QTest::newRow("no such day") << "D:20240231"
                                     << "D:20240231";
        QTest::newRow("no date") << "yesterday"
                                 << "yesterday";
        QTest::newRow("empty") << ""
                               << "";
    }

    // The fields as written, or the text itself; agrees with the parsed
    // date-time wherever that is valid.
    void displayDate()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(pdfDateDisplayText(text), shown);
        QDateTime parsed;
        // Texts that do not parse are left out here. A parsed date keeps its own offset, so
        // toString() prints 10:15:00 for the first row whatever the machine's zone.
        if (parsePdfDateString(text, parsed))
            QCOMPARE(parsed.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")), shown);
    }

    void writeDate_data()
    {
        QTest::addColumn<QDateTime>("dateTime");
        QTest::addColumn<bool>("forceZone");
        QTest::addColumn<QString>("expected");

        // 19800 seconds are 5 * 3600 + 30 * 60, hence +05'30'.
        QTest::newRow("UTC+05:30") << QDateTime(QDate(2024, 2, 29), QTime(14, 30, 0), Qt::OffsetFromUTC, 19800) << false
                                   << "D:20240229143000+05'30'";
        QTest::newRow("UTC without force")
                << QDateTime(QDate(2024, 2, 29), QTime(14, 30, 0), Qt::UTC) << false << "D:20240229143000Z00'00'";
        QTest::newRow("negative offset") << QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::OffsetFromUTC, -3600 * 8)
                                         << false << "D:20240102030405-08'00'";
        // Only local time loses its zone when none is forced, which also keeps the expected text
        // independent of the machine.
        QTest::newRow("local without force")
                << QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::LocalTime) << false << "D:20240102030405";
        QTest::newRow("invalid") << QDateTime() << true << QString();
        // Forcing a zone does not help a date that four year digits cannot express: the result is
        // empty, as for an invalid one.
        QTest::newRow("before year 1") << QDateTime(QDate(-5, 1, 1), QTime(0, 0), Qt::UTC) << true << QString();
    }

    void writeDate()
    {
        QFETCH(QDateTime, dateTime);
        QFETCH(bool, forceZone);
        QFETCH(QString, expected);
        QCOMPARE(dateTimeToPdfDateString(dateTime, forceZone), expected);
    }

    // The local offset differs between machines, so the length and the instant are compared
    // instead of a fixed text.
    void localTimeWithForcedZoneRoundTrips()
    {
        const QDateTime local(QDate(2024, 7, 1), QTime(12, 0, 0), Qt::LocalTime);
        const QString text = dateTimeToPdfDateString(local, true);
        // "D:" takes 2 characters, yyyyMMddhhmmss 14 and a zone such as +02'00' 7.
        QVERIFY(text.size() == 2 + 14 + 7);
        QDateTime back;
        QVERIFY(parsePdfDateString(text, back));
        QCOMPARE(back.toUTC(), local.toUTC());
    }

    void indexConversions()
    {
        // Opposite handles lie four apart on a ring of eight: 6 + 4 = 10, less 8 is 2. The value
        // -1 stands for no handle and is passed through.
        QCOMPARE(oppositeHandle(6), 2);
        QCOMPARE(oppositeHandle(0), 4);
        QCOMPARE(oppositeHandle(-1), -1);
        // Codes are numbered differently from handles: 9 leads to 3 and 10 to 4, while 8 between
        // them has no handle and gives -1.
        QCOMPARE(oppositeHandleOfCode(9), 3);
        QCOMPARE(oppositeHandleOfCode(10), 4);
        QCOMPARE(oppositeHandleOfCode(8), -1);
        QCOMPARE(oppositeHandleOfCode(-1), -1);
        QCOMPARE(oppositeHandleOfCode(5), 1);
        // Runs past both ends of the valid states 2 to 9. State 5, for example, has index 3 and
        // must come back as 5.
        for (int state = -1; state <= 11; ++state) {
            const int index = reviewStateIndex(state);
            QCOMPARE(index, state >= 2 && state <= 9 ? state - 2 : -1);
            if (index >= 0)
                QCOMPARE(reviewStateCode(index), state);
        }
        QCOMPARE(reviewStateCode(-1), -1);
        // Valid indexes are 0 to 7, so 8 is the first one past the end.
        QCOMPARE(reviewStateCode(8), -1);
    }

    void romanNumerals_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("1994") << 1994 << "MCMXCIV";
        QTest::newRow("4") << 4 << "IV";
        // Thousands are simply repeated, with no upper limit at 3999.
        QTest::newRow("4000") << 4000 << "MMMM";
        // Zero and negative numbers have no numeral and yield this marker, which must match letter
        // for letter.
        QTest::newRow("0") << 0 << "<NON_EXISTANT_ROMAN_NUMERAL>";
        QTest::newRow("negative") << -3 << "<NON_EXISTANT_ROMAN_NUMERAL>";
    }

    void romanNumerals()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        QCOMPARE(romanNumeral(n), text);
    }

    void trailingNulls()
    {
        // The explicit length matters: without it fromUtf16() would stop at the first null and
        // there would be nothing to trim.
        QCOMPARE(trimTrailingNulls(QString::fromUtf16(u"ab\0\0", 4)), QStringLiteral("ab"));
        // A null inside the text stays; trimming works from the end only.
        QCOMPARE(trimTrailingNulls(QString::fromUtf16(u"a\0b", 3)), QString::fromUtf16(u"a\0b", 3));
        QCOMPARE(trimTrailingNulls(QString::fromUtf16(u"\0", 1)), QString());
    }
};

// The .moc file has to be included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPDFConversionUtils)
#include "tst_vypdfconversionutils.moc"
