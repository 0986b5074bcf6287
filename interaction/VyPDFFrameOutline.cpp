/*
 * Turns an origin, two axis directions and two lengths into the polygons that grips are placed on.
 * The two builders for turned boxes go through Frame, which derives the corners from unit axes,
 * while buildFrameHandlePolygon adds up its two side vectors directly. The order of the points is
 * part of the contract, because callers address grips by index.
 */
#include "VyPDFFrameOutline.h"

#include <QtMath>

namespace {

QPointF normalised(const QPointF &p_vector)
{
    // A zero vector stays zero, so a box without a direction collapses along that axis instead of
    // dividing by zero.
    const double length = qSqrt(QPointF::dotProduct(p_vector, p_vector));
    return length > 0.0 ? p_vector / length : QPointF();
}

// The box's corners and the middle of its near x edge.
struct Frame
{
    Frame(const QPointF &p_origin, const QPointF &p_xAxis, const QPointF &p_yAxis, double p_width, double p_height)
    {
        x = normalised(p_xAxis);
        y = normalised(p_yAxis);
        origin = p_origin;
        down = p_origin + y * p_height;
        far = down + x * p_width;
        across = p_origin + x * p_width;
        // With origin (100, 700), x (1, 0), y (0, -1), width 200 and height 50, down is (100,
        // 650), across (300, 700) and middle (200, 700); the rotate grip then lands on (200, 710).
        middle = (p_origin + across) / 2.0;
    }
    QPointF x, y, origin, down, far, across, middle;
};

} // namespace

QPolygonF buildRotatedFrameOutline(const QPointF &p_origin, const QPointF &p_xAxis, const QPointF &p_yAxis,
                                   double p_width, double p_height)
{
    const Frame f(p_origin, p_xAxis, p_yAxis, p_width, p_height);
    return QPolygonF({f.origin, f.down, f.far, f.across, f.middle, f.middle - f.y * 10.0, f.middle, f.origin});
}

QPolygonF buildRotatedFrameOutlineWithMidpoints(const QPointF &p_origin, const QPointF &p_xAxis, const QPointF &p_yAxis,
                                                double p_width, double p_height)
{
    const Frame f(p_origin, p_xAxis, p_yAxis, p_width, p_height);
    return QPolygonF({f.origin, (f.origin + f.down) / 2.0, f.down, (f.down + f.far) / 2.0, f.far,
                      (f.far + f.across) / 2.0, f.across, f.middle, f.middle - f.y * 10.0, f.middle, f.origin});
}

QPolygonF buildFrameHandlePolygon(const QPointF &p_origin, const QPointF &p_a, const QPointF &p_b, double p_aLength,
                                  double p_bLength)
{
    const QPointF u = normalised(p_a) * p_aLength;
    const QPointF v = normalised(p_b) * p_bLength;
    // Even indexes are corners and odd ones edge middles, so the grip opposite i is (i + 4) % 8.
    return QPolygonF({p_origin, p_origin + v / 2.0, p_origin + v, p_origin + v + u / 2.0, p_origin + u + v,
                      p_origin + u + v / 2.0, p_origin + u, p_origin + u / 2.0});
}
