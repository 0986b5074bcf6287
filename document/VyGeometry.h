/*
 * Offers free functions that work on Qt value types and can be called in any order, since none
 * depends on an earlier call. Distances are in the units of the points passed in, and angles are
 * in radians. The hit tests count a point exactly on the limit as a hit, but most refuse a zero or
 * negative size outright.
 */
#pragma once
// Stateless geometry and colour helpers for hit tests, distances and fitting.

#include <QColor>
#include <QLineF>
#include <QMarginsF>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QVector2D>

QColor lightenColor(const QColor &color, double offset, double factor);
double perceivedBrightness(const QColor &color);

double pointDistance(const QPointF &p, const QPointF &q);
// nearest, when given, receives the closest point of the segment, which is a if a and b coincide.
double distancePointToSegment(const QPointF &p, const QPointF &a, const QPointF &b, QPointF *nearest = nullptr);
bool projectsOntoSegment(const QPointF &p, const QPointF &a, const QPointF &b);
double distanceSegmentToSegment(const QPointF &a1, const QPointF &a2, const QPointF &b1, const QPointF &b2,
                                QPointF *nearestOnA = nullptr, QPointF *nearestOnB = nullptr);
// ha and hb widen the two segments; the test holds when the gap is at most their sum.
bool segmentsWithinDistance(const QPointF &a1, const QPointF &a2, double ha, const QPointF &b1, const QPointF &b2,
                            double hb);
bool segmentTouchesCircle(const QPointF &a, const QPointF &b, double h, const QPointF &c, double r);
bool pointNearSegment(const QPointF &p, const QPointF &a, const QPointF &b, double tolerance);
bool pointNearSegmentInterior(const QPointF &p, const QPointF &a, const QPointF &b, double width);
bool pointInEllipse(const QPointF &p, const QPointF &centre, double rx, double ry);
double distancePointToRect(const QPointF &p, const QRectF &rect);
QPointF quadraticBezierPoint(const QPointF &p0, const QPointF &p1, const QPointF &p2, double t);
// Angle in radians; a zero vector gives NaN, a cosine just beyond +-1 is clamped.
double angleBetweenVectors(const QVector2D &u, const QVector2D &w);
double periodicDistance(double a, double b);
// Zero counts as positive and gives 1.
int signOf(double x);

// Fit modes: 0 stretch, 1 fit inside, 2 fill, 3 average of 1 and 2, other: source unchanged.
QRectF fitRect(const QRectF &source, const QRectF &target, int mode, bool allowEnlarge);
QRect fitRectInt(const QRect &source, const QRect &target, int mode, bool allowEnlarge);
QMarginsF clampMarginsToSize(const QMarginsF &margins, const QSizeF &size);

// With decimals below 1 both values are rounded to whole numbers.
bool fuzzyEqual(double a, double b, int decimals);
bool fuzzyEqualF(float a, float b, int decimals);
