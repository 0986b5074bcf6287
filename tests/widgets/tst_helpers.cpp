/*
 * Checks free helper functions that format and parse numbers, join and split paths and mail
 * addresses, compare text, and find icon files by name. Where a slot has a partner ending in
 * _data, QtTest runs the partner first and then the slot once per row; QFETCH picks values by
 * column name, so names and types must agree in both. Several tests preset their output variables
 * to junk, so a helper that leaves one untouched fails the comparison. The last test works on real
 * image files in a temporary directory.
 */
#include "VyHelpers.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

// The class holds no state. Each slot builds its own data, so a single test can be run alone.
class TestHelpers : public QObject
{
    Q_OBJECT
private slots:
    void formatNumber_data();
    void formatNumber();
    void numberLists();
    void paths_data();
    void paths();
    void mailAddress_data();
    void mailAddress();
    void textOps();
    void trailingInteger_data();
    void trailingInteger();
    void iconFileNames_data();
    void iconFileNames();
    void loadIconVariants();
};

void TestHelpers::formatNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<char>("format");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("text");
    // Format 'h' keeps the full precision when there is a fraction and drops the decimals of a
    // whole number: 12.5 gives "12.50", 12.0 gives "12". Formats 'f' and 'e' keep their zeros.
    QTest::newRow("keeps decimals") << 12.5 << 'h' << 2 << "12.50";
    QTest::newRow("drops zero decimals") << 12.0 << 'h' << 2 << "12";
    QTest::newRow("no decimals") << 100.0 << 'h' << 0 << "100";
    QTest::newRow("negative") << -2.0 << 'h' << 3 << "-2";
    QTest::newRow("fixed passes through") << 2.0 << 'f' << 2 << "2.00";
    QTest::newRow("exponent") << 1500.0 << 'e' << 1 << "1.5e+03";
}

void TestHelpers::formatNumber()
{
    QFETCH(double, value);
    QFETCH(char, format);
    QFETCH(int, precision);
    QFETCH(QString, text);
    // The leading :: is needed, because inside the class the plain name finds this slot and not
    // the helper.
    QCOMPARE(::formatNumber(value, format, precision), text);
}

void TestHelpers::numberLists()
{
    // The separator goes before each number, the first one too. 3.0 is whole and loses its
    // decimals, while 1.5 gets all six.
    const QString text = formatNumberList({3.0f, 1.5f}, QLatin1Char('|'), 6);
    QCOMPARE(text, QStringLiteral("|3|1.500000"));
    // The 9 must be gone afterwards, which shows that parsing replaces the list and does not
    // append to it.
    QVector<float> list {9.0f};
    QVERIFY(parseNumberList(text, list, QLatin1Char('|')));
    QCOMPARE(list, (QVector<float> {3.0f, 1.5f}));
    // The leading separator is optional when parsing, and no empty first item comes from leaving
    // it out.
    QVERIFY(parseNumberList(QStringLiteral("3|1.5"), list, QLatin1Char('|')));
    QCOMPARE(list.size(), 2);
    // One bad item fails the whole text and empties the list, even though 3 was read before x.
    QVERIFY(!parseNumberList(QStringLiteral("|3|x|4"), list, QLatin1Char('|')));
    QVERIFY(list.isEmpty());
    QVector<double> dl {1.0};
    // Blank text counts as a valid empty list, not as an error.
    QVERIFY(parseNumberListD(QStringLiteral("   "), dl, QLatin1Char(';')));
    QVERIFY(dl.isEmpty());
    // A decimal comma is refused even when the separator is a semicolon.
    QVERIFY(!parseNumberListD(QStringLiteral("1,5;2"), dl, QLatin1Char(';')));
}

void TestHelpers::paths_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("joined");
    QTest::newRow("slash") << "/tmp/a"
                           << "doc"
                           << "pdf"
                           << "/tmp/a/doc.pdf";
    // The separator follows the style of the folder, so a backslash path is joined with a
    // backslash.
    QTest::newRow("backslash") << "C:\\docs"
                               << "doc"
                               << "pdf"
                               << "C:\\docs\\doc.pdf";
    QTest::newRow("ends with separator") << "/tmp/"
                                         << "doc"
                                         << "pdf"
                                         << "/tmp/doc.pdf";
    QTest::newRow("empty folder") << ""
                                  << "doc"
                                  << "pdf"
                                  << "doc.pdf";
    QTest::newRow("empty suffix") << "/tmp"
                                  << "doc"
                                  << ""
                                  << "/tmp/doc";
    // The split is made at the last dot, so "archive.tar.gz" gives back "archive.tar" and "gz".
    QTest::newRow("two extensions") << "/x"
                                    << "archive.tar"
                                    << "gz"
                                    << "/x/archive.tar.gz";
}

void TestHelpers::paths()
{
    QFETCH(QString, folder);
    QFETCH(QString, base);
    QFETCH(QString, suffix);
    QFETCH(QString, joined);
    QCOMPARE(joinPath(folder, base, suffix), joined);
    QString f = "junk", b = "junk", s = "junk";
    splitPath(joined, &f, &b, &s);
    QCOMPARE(b, base);
    QCOMPARE(s, suffix);
    // "/tmp/" and "/tmp" both join to "/tmp/doc.pdf", so the split cannot tell whether the folder
    // ended with a separator. The folder is compared only where it did not.
    if (!folder.endsWith('/'))
        QCOMPARE(f, folder);
    // The variables still hold the parts of the previous split, so this also shows that a null
    // path clears them.
    splitPath(QString(), &f, &b, &s);
    QVERIFY(f.isEmpty() && b.isEmpty() && s.isEmpty());
}

void TestHelpers::mailAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    // Spaces are trimmed around the name and also inside the angle brackets.
    QTest::newRow("name and address") << " Ann Lee  < ann@example.org > "
                                      << "ann@example.org"
                                      << "Ann Lee";
    // Without brackets the whole text is the address, and the name is set to empty.
    QTest::newRow("address only") << "ann@example.org"
                                  << "ann@example.org"
                                  << "";
    QTest::newRow("unclosed") << "Ann <ann@example.org"
                              << "ann@example.org"
                              << "Ann";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestHelpers::mailAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QFETCH(QString, name);
    QString a = "x", n = "y";
    splitMailAddress(text, &a, &n);
    QCOMPARE(a, address);
    QCOMPARE(n, name);
}

void TestHelpers::textOps()
{
    // A final line break ends the last line and does not start a third one.
    QCOMPARE(countLines(QStringLiteral("one\ntwo\n")), 2);
    QCOMPARE(countLines(QString()), 0);
    // The break after the last returned line is left out.
    QCOMPARE(firstLines(QStringLiteral("a\nb\nc\n"), 2), QStringLiteral("a\nb"));
    QCOMPARE(firstLines(QStringLiteral("a\nb"), 0), QString());
    // With 0 as the last argument letter case is ignored; with 1, as in the next check, it counts.
    QVERIFY(equalIgnoringSpaces(QStringLiteral("a b"), QStringLiteral("AB"), 0));
    QVERIFY(!equalIgnoringSpaces(QStringLiteral("a b"), QStringLiteral("AB"), 1));
    // Empty text is not equal to a lone space, although they differ only in spaces.
    QVERIFY(!equalIgnoringSpaces(QString(), QStringLiteral(" "), 0));
    QVERIFY(equalIgnoringSpaces(QStringLiteral("ab  "), QStringLiteral(" a b"), 1));
    // Only the space character is skipped here. A tab still makes the texts differ, whereas
    // removeWhitespace below drops tabs, line breaks and no-break spaces.
    QVERIFY(!equalIgnoringSpaces(QStringLiteral("ab"), QStringLiteral("a\tb"), 1));
    QVERIFY(!equalIgnoringSpaces(QStringLiteral("abc"), QStringLiteral("ab"), 1));
    QCOMPARE(removeWhitespace(QStringLiteral(" a\tb\nc\u00a0d ")), QStringLiteral("abcd"));
    QCOMPARE(joinStrings({}, QStringLiteral(", ")), QString());
    QCOMPARE(joinStrings({"a", "b"}, QStringLiteral(", ")), QStringLiteral("a, b"));
}

void TestHelpers::trailingInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("word and number") << "Page 12" << true << 12 << "Page ";
    // The minus sign belongs to the number, so the prefix is "x" and not "x-".
    QTest::newRow("negative") << "x-3" << true << -3 << "x";
    QTest::newRow("no digits") << "Page" << false << 0 << "";
    // The digits do not fit an int, so the call fails with 0, yet the prefix before them is still
    // returned. With no digits at all, as in the row above, the prefix stays empty.
    QTest::newRow("too large") << "n99999999999" << false << 0 << "n";
}

void TestHelpers::trailingInteger()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, number);
    QFETCH(QString, prefix);
    int n = 0;
    QString p;
    QCOMPARE(splitTrailingInteger(text, &n, &p), ok);
    QCOMPARE(n, number);
    QCOMPARE(p, prefix);
}

void TestHelpers::iconFileNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("state");
    // A width of -1 means that the name gives no size. Mode and state then fall back to Normal and
    // Off.
    QTest::newRow("bare") << "/i/close.png" << true << -1 << int(QIcon::Normal) << int(QIcon::Off);
    QTest::newRow("size") << "/i/close_24x24.png" << true << 24 << int(QIcon::Normal) << int(QIcon::Off);
    QTest::newRow("size and mode") << "/i/close_24x24_d.png" << true << 24 << int(QIcon::Disabled) << int(QIcon::Off);
    // The mode letter and the extension may be in either case, and a digit 1 after the letter
    // selects the On state.
    QTest::newRow("mode and state") << "/i/close_D1.PNG" << true << -1 << int(QIcon::Disabled) << int(QIcon::On);
    QTest::newRow("active") << "/i/close_a.png" << true << -1 << int(QIcon::Active) << int(QIcon::Off);
    QTest::newRow("word") << "/i/close_big.png" << false << 0 << 0 << 0;
    QTest::newRow("width only") << "/i/close_24.png" << false << 0 << 0 << 0;
    QTest::newRow("no height") << "/i/close_24x.png" << false << 0 << 0 << 0;
    QTest::newRow("other ext") << "/i/close.pngx" << false << 0 << 0 << 0;
    // Unlike the mode letter, the x between width and height must be lower case.
    QTest::newRow("capital X") << "/i/close_24X24.png" << false << 0 << 0 << 0;
}

void TestHelpers::iconFileNames()
{
    QFETCH(QString, file);
    QFETCH(bool, valid);
    int w = 0, h = 0;
    QIcon::Mode mode = QIcon::Normal;
    QIcon::State state = QIcon::Off;
    QCOMPARE(parseIconFileName(QStringLiteral("/i/close"), file, &w, &h, &mode, &state), valid);
    // Rows that are not valid carry zeros only as fillers, so the outputs are compared for valid
    // names alone.
    if (valid) {
        QTEST(w, "width");
        // The valid sizes in the table are square, so the height needs no column of its own.
        QCOMPARE(h, w);
        QTEST(int(mode), "mode");
        QTEST(int(state), "state");
    }
}

void TestHelpers::loadIconVariants()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A failed QVERIFY in here returns from the lambda only. The test is marked as failed but runs
    // on.
    auto writePng = [&](const QString &name, int size) {
        QImage img(size, size, QImage::Format_ARGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(dir.filePath(name)));
    };
    writePng(QStringLiteral("close_24x24.png"), 24);
    writePng(QStringLiteral("close_48x48.png"), 48);
    writePng(QStringLiteral("close_16x16.png"), 32); // wrong size still joins
    writePng(QStringLiteral("closed.png"), 20); // another icon
    // This has to come before loadIcon. It also makes the test fail if the warning never appears.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Warning: Icon size does not match"));
    // No close.svg exists in the directory; its name only tells which PNG variants to collect.
    const QIcon icon = loadIcon(dir.filePath(QStringLiteral("close.svg")));
    const QList<QSize> sizes = icon.availableSizes();
    QVERIFY(sizes.contains(QSize(24, 24)));
    QVERIFY(sizes.contains(QSize(48, 48)));
    // The icon lists the real 32 pixel size of the image, not the 16 from its file name.
    QVERIFY(sizes.contains(QSize(32, 32)));
    QVERIFY(!sizes.contains(QSize(20, 20)));
    QVERIFY(loadIcon(QString()).isNull());

    QFile svg(dir.filePath(QStringLiteral("only.svg")));
    QVERIFY(svg.open(QIODevice::WriteOnly));
    svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
              "<rect width='16' height='16' fill='blue'/></svg>");
    // Closing flushes the text to disk before loadIcon reads it.
    svg.close();
    const QIcon fromSvg = loadIcon(dir.filePath(QStringLiteral("only.svg")));
    QVERIFY(!fromSvg.pixmap(16, 16).isNull());
}

// The class is declared in a .cpp file, so its generated meta-object code is included below, after
// the declaration.
QTEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
