#include "VyGeometry.h"
#include "VyHelpers.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

class TestHelpers : public QObject
{
    Q_OBJECT
private slots:
    void fitRectModes_data();
    void fitRectModes();
    void segmentDistances();
    void shapeHits_data();
    void shapeHits();
    void periodicDistanceWraps();
    void marginsAndSigns();
    void fuzzyEqualRounding_data();
    void fuzzyEqualRounding();
    void colours();

    void formatNumber_data();
    void formatNumber();
    void numberLists();
    void romanNumerals_data();
    void romanNumerals();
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
    void keySequences();
};

void TestHelpers::fitRectModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("enlarge");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("inside enlarged") << 1 << true << QRectF(0, 50, 200, 100);
    QTest::newRow("inside kept size") << 1 << false << QRectF(50, 75, 100, 50);
    QTest::newRow("fill enlarged") << 2 << true << QRectF(-100, 0, 400, 200);
    QTest::newRow("average") << 3 << true << QRectF(-50, 25, 300, 150);
    QTest::newRow("stretch") << 0 << false << QRectF(0, 0, 200, 200);
    QTest::newRow("unknown mode") << 9 << true << QRectF(5, 5, 100, 50);
}

void TestHelpers::fitRectModes()
{
    QFETCH(int, mode);
    QFETCH(bool, enlarge);
    QFETCH(QRectF, expected);
    QCOMPARE(fitRect(QRectF(5, 5, 100, 50), QRectF(0, 0, 200, 200), mode, enlarge), expected);
    QCOMPARE(fitRectInt(QRect(5, 5, 100, 50), QRect(0, 0, 200, 200), mode, enlarge), expected.toRect());
}

void TestHelpers::segmentDistances()
{
    QPointF na, nb;
    // crossing segments
    QCOMPARE(distanceSegmentToSegment({0, 0}, {10, 10}, {0, 10}, {10, 0}, &na, &nb), 0.0);
    QCOMPARE(na, QPointF(5, 5));
    QCOMPARE(nb, QPointF(5, 5));
    // parallel segments: first candidate (a1 to b) wins on equal distances
    QCOMPARE(distanceSegmentToSegment({0, 0}, {10, 0}, {0, 3}, {10, 3}, &na, &nb), 3.0);
    QCOMPARE(na, QPointF(0, 0));
    QCOMPARE(nb, QPointF(0, 3));
    // degenerate segments
    QCOMPARE(distanceSegmentToSegment({0, 0}, {0, 0}, {3, 4}, {3, 4}, &na, &nb), 5.0);
    QCOMPARE(distanceSegmentToSegment({5, 5}, {5, 5}, {0, 0}, {10, 0}, &na, &nb), 5.0);
    QCOMPARE(nb, QPointF(5, 0));
    QPointF n;
    QCOMPARE(distancePointToSegment({-5, 3}, {0, 0}, {10, 0}, &n), std::hypot(5.0, 3.0));
    QCOMPARE(n, QPointF(0, 0));
    QVERIFY(segmentsWithinDistance({0, 0}, {10, 0}, 1, {0, 3}, {10, 3}, 2));
    QVERIFY(!segmentsWithinDistance({0, 0}, {10, 0}, 1, {0, 3}, {10, 3}, 1.5));
}

void TestHelpers::shapeHits_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QPointF>("p");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("hit");
    // kind 0 ellipse at (0,0) radii size,size/2; 1 circle radius size touching segment
    // (0,0)-(10,0) with half width 1; 2 near segment with tolerance size;
    // 3 interior of segment with width size
    QTest::newRow("ellipse on axis") << 0 << QPointF(10, 0) << 10.0 << true;
    QTest::newRow("ellipse outside") << 0 << QPointF(0, 6) << 10.0 << false;
    QTest::newRow("ellipse zero radius") << 0 << QPointF(0, 0) << 0.0 << false;
    QTest::newRow("circle touches") << 1 << QPointF(5, 3) << 2.0 << true;
    QTest::newRow("circle zero radius") << 1 << QPointF(5, 0) << 0.0 << false;
    QTest::newRow("near segment") << 2 << QPointF(12, 0) << 2.0 << true;
    QTest::newRow("zero tolerance") << 2 << QPointF(5, 0) << 0.0 << false;
    QTest::newRow("interior beyond end") << 3 << QPointF(11, 0) << 4.0 << false;
    QTest::newRow("interior inside") << 3 << QPointF(5, 1.5) << 4.0 << true;
}

void TestHelpers::shapeHits()
{
    QFETCH(int, kind);
    QFETCH(QPointF, p);
    QFETCH(double, size);
    QFETCH(bool, hit);
    const QPointF a(0, 0), b(10, 0);
    bool result = false;
    switch (kind) {
    case 0:
        result = pointInEllipse(p, {0, 0}, size, size / 2);
        break;
    case 1:
        result = segmentTouchesCircle(a, b, 1.0, p, size);
        break;
    case 2:
        result = pointNearSegment(p, a, b, size);
        break;
    case 3:
        result = pointNearSegmentInterior(p, a, b, size);
        break;
    }
    QCOMPARE(result, hit);
}

void TestHelpers::periodicDistanceWraps()
{
    QVERIFY(std::abs(periodicDistance(0.1, 6.2) - 0.18318) < 1e-4);
    QVERIFY(periodicDistance(1.0, 1.0 + 6.283185307179586) < 1e-12);
    QVERIFY(periodicDistance(-0.1, 0.1) - 0.2 < 1e-12);
    QVERIFY(std::abs(angleBetweenVectors({1, 0}, {0, 1}) - M_PI / 2) < 1e-6);
    QVERIFY(std::abs(angleBetweenVectors({1, 1}, {2, 2})) < 1e-3);
    QVERIFY(std::isnan(angleBetweenVectors({0, 0}, {1, 0})));
}

void TestHelpers::marginsAndSigns()
{
    QCOMPARE(clampMarginsToSize(QMarginsF(60, 0, 60, 0), QSizeF(100, 50)), QMarginsF(50, 0, 50, 0));
    QCOMPARE(clampMarginsToSize(QMarginsF(-5, 10, 20, 200), QSizeF(100, 50)), QMarginsF(0, 5, 20, 45));
    QCOMPARE(signOf(0), 1);
    QCOMPARE(signOf(-0.5), -1);
    QCOMPARE(distancePointToRect({5, 5}, QRectF(0, 0, 10, 10)), 0.0);
    QCOMPARE(distancePointToRect({5, 13}, QRectF(0, 0, 10, 10)), 3.0);
    QCOMPARE(distancePointToRect({13, 14}, QRectF(0, 0, 10, 10)), 5.0);
    QCOMPARE(quadraticBezierPoint({0, 0}, {10, 10}, {20, 0}, 0.5), QPointF(10, 5));
}

void TestHelpers::fuzzyEqualRounding_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("equal");
    QTest::newRow("two decimals") << 1.234 << 1.2349 << 2 << true;
    QTest::newRow("minus half rounds up") << -0.5 << 0.0 << 0 << true;
    QTest::newRow("half rounds up") << 0.5 << 0.0 << 0 << false;
    QTest::newRow("different") << 1.24 << 1.25 << 2 << false;
}

void TestHelpers::fuzzyEqualRounding()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(int, decimals);
    QFETCH(bool, equal);
    QCOMPARE(fuzzyEqual(a, b, decimals), equal);
    QCOMPARE(fuzzyEqualF(float(a), float(b), decimals), equal);
}

void TestHelpers::colours()
{
    const QColor half(100, 50, 20, 128);
    const QColor light = lightenColor(half, 0.2, 1.0);
    QCOMPARE(light.alpha(), 255);
    QCOMPARE(light.spec(), QColor::Rgb);
    QVERIFY(light.lightnessF() > half.lightnessF());
    QCOMPARE(lightenColor(Qt::black, 2.0, 1.0), QColor(Qt::white));
    QCOMPARE(lightenColor(QColor::fromHsv(10, 100, 100), 0, 1).spec(), QColor::Hsv);
    QVERIFY(std::abs(perceivedBrightness(Qt::white) - 1.0) < 1e-9);
    QCOMPARE(perceivedBrightness(Qt::black), 0.0);
}

void TestHelpers::formatNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<char>("format");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("text");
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
    QCOMPARE(::formatNumber(value, format, precision), text);
}

void TestHelpers::numberLists()
{
    const QString text = formatNumberList({3.0f, 1.5f}, QLatin1Char('|'), 6);
    QCOMPARE(text, QStringLiteral("|3|1.500000"));
    QVector<float> list {9.0f};
    QVERIFY(parseNumberList(text, list, QLatin1Char('|')));
    QCOMPARE(list, (QVector<float> {3.0f, 1.5f}));
    QVERIFY(parseNumberList(QStringLiteral("3|1.5"), list, QLatin1Char('|')));
    QCOMPARE(list.size(), 2);
    QVERIFY(!parseNumberList(QStringLiteral("|3|x|4"), list, QLatin1Char('|')));
    QVERIFY(list.isEmpty());
    QVector<double> dl {1.0};
    QVERIFY(parseNumberListD(QStringLiteral("   "), dl, QLatin1Char(';')));
    QVERIFY(dl.isEmpty());
    QVERIFY(!parseNumberListD(QStringLiteral("1,5;2"), dl, QLatin1Char(';')));
}

void TestHelpers::romanNumerals_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("text");
    QTest::newRow("1994") << 1994 << "MCMXCIV";
    QTest::newRow("4") << 4 << "IV";
    QTest::newRow("4000") << 4000 << "MMMM";
    QTest::newRow("0") << 0 << "<NON_EXISTANT_ROMAN_NUMERAL>";
    QTest::newRow("negative") << -3 << "<NON_EXISTANT_ROMAN_NUMERAL>";
}

void TestHelpers::romanNumerals()
{
    QFETCH(int, n);
    QFETCH(QString, text);
    QCOMPARE(romanNumeral(n), text);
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
    if (!folder.endsWith('/'))
        QCOMPARE(f, folder);
    splitPath(QString(), &f, &b, &s);
    QVERIFY(f.isEmpty() && b.isEmpty() && s.isEmpty());
}

void TestHelpers::mailAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::newRow("name and address") << " Ann Lee  < ann@example.org > "
                                      << "ann@example.org"
                                      << "Ann Lee";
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
    QCOMPARE(countLines(QStringLiteral("one\ntwo\n")), 2);
    QCOMPARE(countLines(QString()), 0);
    QCOMPARE(firstLines(QStringLiteral("a\nb\nc\n"), 2), QStringLiteral("a\nb"));
    QCOMPARE(firstLines(QStringLiteral("a\nb"), 0), QString());
    QVERIFY(equalIgnoringSpaces(QStringLiteral("a b"), QStringLiteral("AB"), 0));
    QVERIFY(!equalIgnoringSpaces(QStringLiteral("a b"), QStringLiteral("AB"), 1));
    QVERIFY(!equalIgnoringSpaces(QString(), QStringLiteral(" "), 0));
    QVERIFY(equalIgnoringSpaces(QStringLiteral("ab  "), QStringLiteral(" a b"), 1));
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
    QTest::newRow("negative") << "x-3" << true << -3 << "x";
    QTest::newRow("no digits") << "Page" << false << 0 << "";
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
    QTest::newRow("bare") << "/i/close.png" << true << -1 << int(QIcon::Normal) << int(QIcon::Off);
    QTest::newRow("size") << "/i/close_24x24.png" << true << 24 << int(QIcon::Normal) << int(QIcon::Off);
    QTest::newRow("size and mode") << "/i/close_24x24_d.png" << true << 24 << int(QIcon::Disabled) << int(QIcon::Off);
    QTest::newRow("mode and state") << "/i/close_D1.PNG" << true << -1 << int(QIcon::Disabled) << int(QIcon::On);
    QTest::newRow("active") << "/i/close_a.png" << true << -1 << int(QIcon::Active) << int(QIcon::Off);
    QTest::newRow("word") << "/i/close_big.png" << false << 0 << 0 << 0;
    QTest::newRow("width only") << "/i/close_24.png" << false << 0 << 0 << 0;
    QTest::newRow("no height") << "/i/close_24x.png" << false << 0 << 0 << 0;
    QTest::newRow("other ext") << "/i/close.pngx" << false << 0 << 0 << 0;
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
    if (valid) {
        QTEST(w, "width");
        QCOMPARE(h, w);
        QTEST(int(mode), "mode");
        QTEST(int(state), "state");
    }
}

void TestHelpers::loadIconVariants()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto writePng = [&](const QString &name, int size) {
        QImage img(size, size, QImage::Format_ARGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(dir.filePath(name)));
    };
    writePng(QStringLiteral("close_24x24.png"), 24);
    writePng(QStringLiteral("close_48x48.png"), 48);
    writePng(QStringLiteral("close_16x16.png"), 32); // wrong size still joins
    writePng(QStringLiteral("closed.png"), 20); // another icon
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Warning: Icon size does not match"));
    const QIcon icon = loadIcon(dir.filePath(QStringLiteral("close.svg")));
    const QList<QSize> sizes = icon.availableSizes();
    QVERIFY(sizes.contains(QSize(24, 24)));
    QVERIFY(sizes.contains(QSize(48, 48)));
    QVERIFY(sizes.contains(QSize(32, 32)));
    QVERIFY(!sizes.contains(QSize(20, 20)));
    QVERIFY(loadIcon(QString()).isNull());

    QFile svg(dir.filePath(QStringLiteral("only.svg")));
    QVERIFY(svg.open(QIODevice::WriteOnly));
    svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
              "<rect width='16' height='16' fill='blue'/></svg>");
    svg.close();
    const QIcon fromSvg = loadIcon(dir.filePath(QStringLiteral("only.svg")));
    QVERIFY(!fromSvg.pixmap(16, 16).isNull());
}

void TestHelpers::keySequences()
{
    QKeyEvent shiftOnly(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QVERIFY(keySequencesForKeyEvent(&shiftOnly).isEmpty());
    QKeyEvent ctrlS(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(keySequencesForKeyEvent(&ctrlS), QList<QKeySequence> {QKeySequence("Ctrl+S")});
    QKeyEvent shiftExclam(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, "!");
    const QList<QKeySequence> list = keySequencesForKeyEvent(&shiftExclam);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0), QKeySequence("Shift+1"));
    QCOMPARE(list.at(1), QKeySequence("Shift+!"));
}

QTEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
