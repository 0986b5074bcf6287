/*
 * Computes distances, hit tests, colours, fitted rectangles and clamped margins purely from the
 * arguments, keeping no state. The segment functions rest on one projection of a point onto a
 * line: distancePointToSegment clamps it to the segment, and the segment distance and touch tests
 * build on that. The projection parameter is rounded to single precision, so tests at a segment's
 * ends are only as exact as a float. Both fitting functions go through one helper that keeps the
 * aspect ratio.
 */
#include "VyGeometry.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

QColor lightenColor(const QColor &color, double offset, double factor)
{
    const QColor::Spec spec = color.spec();
    QColor hsl = color.toHsl();
    const double l = std::clamp(hsl.lightnessF() * factor + offset, 0.0, 1.0);
    QColor result = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), l, 1.0);
    return result.convertTo(spec == QColor::Invalid ? QColor::Rgb : spec);
}

double perceivedBrightness(const QColor &color)
{
    const double r = color.redF(), g = color.greenF(), b = color.blueF();
    return std::sqrt(0.241 * r * r + 0.691 * g * g + 0.068 * b * b);
}

double pointDistance(const QPointF &p, const QPointF &q)
{
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

static double dot(const QPointF &u, const QPointF &w)
{
    return u.x() * w.x() + u.y() * w.y();
}

// Projection parameter of p on the line a-b, in single precision.
static float projectionParameter(const QPointF &p, const QPointF &a, const QPointF &b)
{
    // The callers rule out a == b first, because a zero length would make this 0/0. The result is
    // 0 at a and 1 at b.
    const QPointF d = b - a;
    return float(dot(p - a, d)) / float(dot(d, d));
}

double distancePointToSegment(const QPointF &p, const QPointF &a, const QPointF &b, QPointF *nearest)
{
    QPointF n = a;
    if (a != b) {
        float t = projectionParameter(p, a, b);
        // Negated so that a NaN parameter also falls back to a.
        if (!(t > 0.0f))
            t = 0.0f;
        else if (t > 1.0f)
            t = 1.0f;
        n = a + double(t) * (b - a);
    }
    if (nearest)
        *nearest = n;
    return pointDistance(p, n);
}

// Looks only at the position along the segment; a point far to its side passes too.
bool projectsOntoSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    if (a == b)
        return p == a;
    const float t = projectionParameter(p, a, b);
    return t >= 0.0f && t <= 1.0f;
}

double distanceSegmentToSegment(const QPointF &a1, const QPointF &a2, const QPointF &b1, const QPointF &b2,
                                QPointF *nearestOnA, QPointF *nearestOnB)
{
    QPointF na, nb;
    double result;
    if (a1 == a2) {
        na = a1;
        if (b1 == b2) {
            nb = b1;
            result = pointDistance(a1, b1);
        } else {
            result = distancePointToSegment(a1, b1, b2, &nb);
        }
    } else if (b1 == b2) {
        nb = b1;
        result = distancePointToSegment(b1, a1, a2, &na);
    } else {
        QPointF crossing;
        // intersects() also reports crossings of the lines beyond the segments' ends, hence both
        // projection tests.
        if (QLineF(a1, a2).intersects(QLineF(b1, b2), &crossing) != QLineF::NoIntersection
            && projectsOntoSegment(crossing, a1, a2) && projectsOntoSegment(crossing, b1, b2)) {
            na = nb = crossing;
            result = 0.0;
        } else {
            // Segments that do not cross are closest at an endpoint of one of them, so four
            // distances suffice. For (0,0)-(10,0) and (4,3)-(4,8) they are 5, about 6.7, 3 and 8:
            // the third wins with (4,0) and (4,3).
            QPointF p;
            result = distancePointToSegment(a1, b1, b2, &p);
            na = a1;
            nb = p;
            double d = distancePointToSegment(a2, b1, b2, &p);
            if (d < result) {
                result = d;
                na = a2;
                nb = p;
            }
            d = distancePointToSegment(b1, a1, a2, &p);
            if (d < result) {
                result = d;
                na = p;
                nb = b1;
            }
            d = distancePointToSegment(b2, a1, a2, &p);
            if (d < result) {
                result = d;
                na = p;
                nb = b2;
            }
        }
    }
    if (nearestOnA)
        *nearestOnA = na;
    if (nearestOnB)
        *nearestOnB = nb;
    return result;
}

bool segmentsWithinDistance(const QPointF &a1, const QPointF &a2, double ha, const QPointF &b1, const QPointF &b2,
                            double hb)
{
    return distanceSegmentToSegment(a1, a2, b1, b2) <= ha + hb;
}

bool segmentTouchesCircle(const QPointF &a, const QPointF &b, double h, const QPointF &c, double r)
{
    if (h <= 0.0 || r <= 0.0)
        return false;
    return h + r - distancePointToSegment(c, a, b) >= 0.0;
}

bool pointNearSegment(const QPointF &p, const QPointF &a, const QPointF &b, double tolerance)
{
    if (tolerance <= 0.0)
        return false;
    return distancePointToSegment(p, a, b) <= tolerance;
}

// Unlike pointNearSegment this takes nothing beyond the ends: with width 4 on (0,0)-(10,0), (5,2)
// is a hit and (-1,0) is not.
bool pointNearSegmentInterior(const QPointF &p, const QPointF &a, const QPointF &b, double width)
{
    if (width <= 0.0)
        return false;
    if (a == b)
        return p == a;
    const float t = projectionParameter(p, a, b);
    if (t < 0.0f || t > 1.0f)
        return false;
    return pointDistance(p, a + double(t) * (b - a)) <= width / 2.0;
}

bool pointInEllipse(const QPointF &p, const QPointF &centre, double rx, double ry)
{
    if (rx <= 0.0 || ry <= 0.0)
        return false;
    const double dx = p.x() - centre.x(), dy = p.y() - centre.y();
    return dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0;
}

double distancePointToRect(const QPointF &p, const QRectF &rect)
{
    const QRectF r = rect.normalized();
    const bool inX = p.x() >= r.left() && p.x() <= r.right();
    const bool inY = p.y() >= r.top() && p.y() <= r.bottom();
    if (inX && inY)
        return 0.0;
    if (inX)
        return std::min(std::abs(p.y() - r.top()), std::abs(p.y() - r.bottom()));
    if (inY)
        return std::min(std::abs(p.x() - r.left()), std::abs(p.x() - r.right()));
    // Diagonally outside, the nearest point is a corner: (13,14) lies 5 from a 10 x 10 rectangle
    // at the origin.
    const double cx = p.x() < r.left() ? r.left() : r.right();
    const double cy = p.y() < r.top() ? r.top() : r.bottom();
    return pointDistance(p, QPointF(cx, cy));
}

QPointF quadraticBezierPoint(const QPointF &p0, const QPointF &p1, const QPointF &p2, double t)
{
    const double u = 1.0 - t;
    return u * u * p0 + 2.0 * t * u * p1 + t * t * p2;
}

double angleBetweenVectors(const QVector2D &u, const QVector2D &w)
{
    const float c = QVector2D::dotProduct(u, w) / (u.length() * w.length());
    if (std::isnan(c))
        return std::nan("");
    return std::acos(std::clamp(double(c), -1.0, 1.0));
}

double periodicDistance(double a, double b)
{
    const double period = 6.283185307179586;
    auto reduce = [period](double x) { return x >= 0.0 ? std::fmod(x, period) : period - std::fmod(-x, period); };
    const double d = std::abs(reduce(a) - reduce(b));
    return std::min(d, period - d);
}

int signOf(double x)
{
    return x < 0.0 ? -1 : 1;
}

// Sizes by width first and switches to height if the result is too tall to fit inside, or too low
// to fill. A 200 x 100 source in a 100 x 100 target becomes 100 x 50 inside and 200 x 100 filling.
// Without allowEnlarge it never outgrows the source, so filling can leave gaps. The source's sides
// must not be zero.
static QRectF fitKeepingAspect(const QSizeF &s, const QRectF &target, bool fillTarget, bool allowEnlarge)
{
    const double w = target.width(), h = target.height();
    const double sw = s.width(), sh = s.height();
    double dw = (allowEnlarge || w < sw) ? w : sw;
    double dh = dw / sw * sh;
    const bool heightFirst = fillTarget ? dh <= h : dh > h;
    if (heightFirst) {
        dh = (allowEnlarge || h < sh) ? h : sh;
        dw = dh / sh * sw;
    }
    return QRectF(target.x() + w / 2.0 - dw / 2.0, target.y() + h / 2.0 - dh / 2.0, dw, dh);
}

QRectF fitRect(const QRectF &source, const QRectF &target, int mode, bool allowEnlarge)
{
    switch (mode) {
    case 0:
        return target;
    case 1:
    case 2:
        return fitKeepingAspect(source.size(), target, mode == 2, allowEnlarge);
    // Both rectangles have the source's proportions, so their average has them too.
    case 3: {
        const QRectF in = fitKeepingAspect(source.size(), target, false, allowEnlarge);
        const QRectF out = fitKeepingAspect(source.size(), target, true, allowEnlarge);
        return QRectF((in.x() + out.x()) / 2.0, (in.y() + out.y()) / 2.0, (in.width() + out.width()) / 2.0,
                      (in.height() + out.height()) / 2.0);
    }
    default:
        return source;
    }
}

QRect fitRectInt(const QRect &source, const QRect &target, int mode, bool allowEnlarge)
{
    return fitRect(QRectF(source), QRectF(target), mode, allowEnlarge).toRect();
}

QMarginsF clampMarginsToSize(const QMarginsF &margins, const QSizeF &size)
{
    const double w = size.width(), h = size.height();
    const double l = std::clamp(margins.left(), 0.0, std::max(w, 0.0));
    const double r = std::clamp(margins.right(), 0.0, std::max(w, 0.0));
    const double t = std::clamp(margins.top(), 0.0, std::max(h, 0.0));
    const double b = std::clamp(margins.bottom(), 0.0, std::max(h, 0.0));
    double left = l, right = w - r, top = t, bottom = h - b;
    // Margins that overlap meet halfway between their two edges: on a width of 100, left 80 and
    // right 60 put the edges at 80 and 40, so both move to 60 and the margins become 60 and 40.
    if (right < left)
        left = right = (left + right) / 2.0;
    if (bottom < top)
        top = bottom = (top + bottom) / 2.0;
    return QMarginsF(left, top, w - right, h - bottom);
}

// Compares rounded values, not a difference: with one decimal 0.151 and 0.249 are equal (both 2
// after scaling), but 0.149 and 0.151 are not.
bool fuzzyEqual(double a, double b, int decimals)
{
    if (decimals >= 1) {
        const double scale = std::pow(10.0, decimals);
        return qRound64(a * scale) == qRound64(b * scale);
    }
    return qRound64(a) == qRound64(b);
}

bool fuzzyEqualF(float a, float b, int decimals)
{
    if (decimals >= 1) {
        const float scale = std::pow(10.0f, float(decimals));
        return qRound64(a * scale) == qRound64(b * scale);
    }
    return qRound64(a) == qRound64(b);
}
