#include "VyPDFFrameOutline.h"

#include <QtMath>

namespace {

QPointF normalised(const QPointF &p_vector)
{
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
