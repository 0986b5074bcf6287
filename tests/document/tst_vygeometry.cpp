// The geometry and colour helpers: hit tests, distances, fitting, rounding.
#include "VyGeometry.h"

#include <QtTest>

#include <cmath>

// Calls free geometry and colour functions with small shapes whose results can be worked out by
// hand, and compares values, nearest points and hits. Three slots take their rows from a _data
// partner; in shapeHits the kind column picks the function under test. Many rows sit exactly on a
// limit, so they fix whether touching counts. The slots share no state and need no application
// object, hence the appless main at the end.
class TestGeometry : public QObject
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
};

void TestGeometry::fitRectModes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("enlarge");
    QTest::addColumn<QRectF>("expected");
    // The source is 100 x 50 and the target 200 x 200, so the factors are 2 and 4. Mode 1 takes
    // the smaller: 200 x 100, centred at y = (200 - 100) / 2 = 50.
    QTest::newRow("inside enlarged") << 1 << true << QRectF(0, 50, 200, 100);
    // Without enlarging the factor stays at 1 and the rectangle is just centred.
    QTest::newRow("inside kept size") << 1 << false << QRectF(50, 75, 100, 50);
    QTest::newRow("fill enlarged") << 2 << true << QRectF(-100, 0, 400, 200);
    // The mean of 2 and 4 is 3, giving 300 x 150, which sticks out by 50 at the left and right.
    QTest::newRow("average") << 3 << true << QRectF(-50, 25, 300, 150);
    QTest::newRow("stretch") << 0 << false << QRectF(0, 0, 200, 200);
    // An unknown mode returns the source rectangle unmoved.
    QTest::newRow("unknown mode") << 9 << true << QRectF(5, 5, 100, 50);
}

void TestGeometry::fitRectModes()
{
    QFETCH(int, mode);
    QFETCH(bool, enlarge);
    QFETCH(QRectF, expected);
    QCOMPARE(fitRect(QRectF(5, 5, 100, 50), QRectF(0, 0, 200, 200), mode, enlarge), expected);
    // The expected values are whole numbers, so toRect() loses nothing and both forms can share
    // the rows.
    QCOMPARE(fitRectInt(QRect(5, 5, 100, 50), QRect(0, 0, 200, 200), mode, enlarge), expected.toRect());
}

void TestGeometry::segmentDistances()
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
    // The foot of the perpendicular would lie before the start, at x = -5, so the nearest point is
    // held at the end (0, 0).
    QCOMPARE(distancePointToSegment({-5, 3}, {0, 0}, {10, 0}, &n), std::hypot(5.0, 3.0));
    QCOMPARE(n, QPointF(0, 0));
    // The lines are 3 apart and the two distances add up: 1 + 2 just reaches, 1 + 1.5 does not.
    QVERIFY(segmentsWithinDistance({0, 0}, {10, 0}, 1, {0, 3}, {10, 3}, 2));
    QVERIFY(!segmentsWithinDistance({0, 0}, {10, 0}, 1, {0, 3}, {10, 3}, 1.5));
}

void TestGeometry::shapeHits_data()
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
    // A zero radius never hits, not even at the centre.
    QTest::newRow("ellipse zero radius") << 0 << QPointF(0, 0) << 0.0 << false;
    // The centre is 3 from the segment, equal to half width 1 plus radius 2, so touching counts as
    // a hit.
    QTest::newRow("circle touches") << 1 << QPointF(5, 3) << 2.0 << true;
    QTest::newRow("circle zero radius") << 1 << QPointF(5, 0) << 0.0 << false;
    QTest::newRow("near segment") << 2 << QPointF(12, 0) << 2.0 << true;
    QTest::newRow("zero tolerance") << 2 << QPointF(5, 0) << 0.0 << false;
    // The interior test stops at the ends of the segment, whereas the "near segment" row still
    // hits 2 beyond the end.
    QTest::newRow("interior beyond end") << 3 << QPointF(11, 0) << 4.0 << false;
    QTest::newRow("interior inside") << 3 << QPointF(5, 1.5) << 4.0 << true;
}

void TestGeometry::shapeHits()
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

void TestGeometry::periodicDistanceWraps()
{
    // The plain difference is 6.1; the way around the circle is 2 pi - 6.1, about 0.18318, and
    // shorter.
    QVERIFY(std::abs(periodicDistance(0.1, 6.2) - 0.18318) < 1e-4);
    QVERIFY(periodicDistance(1.0, 1.0 + 6.283185307179586) < 1e-12);
    QVERIFY(periodicDistance(-0.1, 0.1) - 0.2 < 1e-12);
    QVERIFY(std::abs(angleBetweenVectors({1, 0}, {0, 1}) - M_PI / 2) < 1e-6);
    QVERIFY(std::abs(angleBetweenVectors({1, 1}, {2, 2})) < 1e-3);
    QVERIFY(std::isnan(angleBetweenVectors({0, 0}, {1, 0})));
}

void TestGeometry::marginsAndSigns()
{
    QCOMPARE(clampMarginsToSize(QMarginsF(60, 0, 60, 0), QSizeF(100, 50)), QMarginsF(50, 0, 50, 0));
    // The negative left becomes 0. The bottom is held to the height, 200 to 50, and the 10 too
    // many in 10 + 50 are shared: 5 and 45.
    QCOMPARE(clampMarginsToSize(QMarginsF(-5, 10, 20, 200), QSizeF(100, 50)), QMarginsF(0, 5, 20, 45));
    // Zero counts as positive, so the result is never 0 here.
    QCOMPARE(signOf(0), 1);
    QCOMPARE(signOf(-0.5), -1);
    QCOMPARE(distancePointToRect({5, 5}, QRectF(0, 0, 10, 10)), 0.0);
    QCOMPARE(distancePointToRect({5, 13}, QRectF(0, 0, 10, 10)), 3.0);
    QCOMPARE(distancePointToRect({13, 14}, QRectF(0, 0, 10, 10)), 5.0);
    QCOMPARE(quadraticBezierPoint({0, 0}, {10, 10}, {20, 0}, 0.5), QPointF(10, 5));
}

void TestGeometry::fuzzyEqualRounding_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("equal");
    QTest::newRow("two decimals") << 1.234 << 1.2349 << 2 << true;
    // Halves go towards plus infinity: -0.5 becomes 0, while 0.5 in the next row becomes 1.
    // Rounding away from zero would fail here.
    QTest::newRow("minus half rounds up") << -0.5 << 0.0 << 0 << true;
    QTest::newRow("half rounds up") << 0.5 << 0.0 << 0 << false;
    QTest::newRow("different") << 1.24 << 1.25 << 2 << false;
}

void TestGeometry::fuzzyEqualRounding()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(int, decimals);
    QFETCH(bool, equal);
    QCOMPARE(fuzzyEqual(a, b, decimals), equal);
    QCOMPARE(fuzzyEqualF(float(a), float(b), decimals), equal);
}

void TestGeometry::colours()
{
    const QColor half(100, 50, 20, 128);
    const QColor light = lightenColor(half, 0.2, 1.0);
    QCOMPARE(light.alpha(), 255);
    QCOMPARE(light.spec(), QColor::Rgb);
    QVERIFY(light.lightnessF() > half.lightnessF());
    // The lightness is held at its maximum, so an overlarge amount ends in white.
    QCOMPARE(lightenColor(Qt::black, 2.0, 1.0), QColor(Qt::white));
    // The result keeps the colour model of its input.
    QCOMPARE(lightenColor(QColor::fromHsv(10, 100, 100), 0, 1).spec(), QColor::Hsv);
    QVERIFY(std::abs(perceivedBrightness(Qt::white) - 1.0) < 1e-9);
    QCOMPARE(perceivedBrightness(Qt::black), 0.0);
}

QTEST_APPLESS_MAIN(TestGeometry)
#include "tst_vygeometry.moc"
