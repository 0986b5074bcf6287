/*
 * Computes stamp outlines as plain polygons and converts them to and from their stored form.
 * buildLayers derives the offsets of up to three parallel outlines and calls buildOutline for
 * each; that places the vertices on a circle, stretches them to the box, shifts the edges, rounds
 * the corners through roundCorner and closes the path, in this order. shapeFromLayer and
 * layerFromShape carry a finished outline between painting and template, scaling points and pen
 * width by the same factor. Nothing is kept between calls.
 */
#include "VyStampShape.h"

#include "VyGeometry.h"

#include <QVector2D>

#include <algorithm>
#include <cmath>

namespace {

const double DegreesToRadians = 0.017453292519943295;

// The unit vector of a float vector; the zero vector for a zero one.
QVector2D unit(const QVector2D &p_vector)
{
    const float length = p_vector.length();
    return length > 0.0f ? p_vector / length : QVector2D();
}

QPointF toPoint(const QVector2D &p_vector)
{
    return QPointF(double(p_vector.x()), double(p_vector.y()));
}

// The crossing of the infinite lines a1-a2 and b1-b2; false when parallel.
bool intersect(const QPointF &p_a1, const QPointF &p_a2, const QPointF &p_b1, const QPointF &p_b2, QPointF *p_out)
{
    // QLineF also reports crossings beyond the ends of the segments, and these are accepted: an
    // edge moved outwards meets its neighbour only past its old end.
    QPointF crossing;
    if (QLineF(p_a1, p_a2).intersects(QLineF(p_b1, p_b2), &crossing) == QLineF::NoIntersection)
        return false;
    *p_out = crossing;
    return true;
}

} // namespace

QPen VyStampShape::outlinePen(bool p_visible, double p_width, const QColor &p_color)
{
    // A hidden stroke needs the transparent colour as well as width 0, because Qt paints a pen of
    // width 0 as a line one pixel wide.
    QPen pen(QBrush(p_visible ? p_color : QColor(Qt::transparent), Qt::SolidPattern), p_visible ? p_width : 0.0,
             Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    return pen;
}

VyStampShapeLayer VyStampShape::buildOutline(const QSizeF &p_size, int p_pointCount, double p_rotationPhase,
                                             int p_cornerPointCount, double p_cornerStrength, bool p_stroke,
                                             double p_strokeWidth, const QColor &p_strokeColor, bool p_fill,
                                             const QColor &p_fillColor, double p_offset)
{
    VyStampShapeLayer layer;
    // Two points or fewer enclose no area, and their zero extent in one direction would make the
    // stretching below divide by zero.
    if (p_pointCount <= 2)
        return layer;
    const bool strokeVisible = p_stroke && p_strokeWidth > 0 && p_strokeColor.alpha() > 0;
    const bool fillVisible = p_fill && p_fillColor.alpha() > 0;
    // An outline with neither stroke nor fill stays an empty layer, which callers recognise by its
    // empty path.
    if (!strokeVisible && !fillVisible)
        return layer;

    const double step = (360.0 / p_pointCount) * DegreesToRadians;
    const double phase = p_rotationPhase * DegreesToRadians;
    QVector<QPointF> vertices(p_pointCount);
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < p_pointCount; ++i) {
        const double angle = i * step + phase;
        // The sine is negated because y points down; this makes the vertices run counter-clockwise
        // on screen, which the edge normals below rely on.
        vertices[i] = QPointF(std::cos(angle), -std::sin(angle));
        if (i == 0) {
            minX = maxX = vertices[i].x();
            minY = maxY = vertices[i].y();
        }
        minX = std::min(minX, vertices[i].x());
        maxX = std::max(maxX, vertices[i].x());
        minY = std::min(minY, vertices[i].y());
        maxY = std::max(maxY, vertices[i].y());
    }
    // A stroke is painted half to each side of its line, so the polygon is pulled in by half the
    // stroke width to keep the straight edges of the stroke within the box.
    const double inset = strokeVisible ? p_strokeWidth : 0.0;
    const double width = p_size.width() - inset, height = p_size.height() - inset, margin = inset * 0.5;
    // Stretches the polygon's own extent, not the full circle, to the box. Four points at phase 45
    // in a 100 x 50 box with stroke 2 become the rectangle from (1, 1) to (99, 49).
    for (QPointF &v : vertices)
        v = QPointF((v.x() - minX) / (maxX - minX) * width + margin, (v.y() - minY) / (maxY - minY) * height + margin);

    if (p_offset != 0) {
        const float offset = float(p_offset);
        QVector<QVector2D> normals(p_pointCount);
        for (int i = 0; i < p_pointCount; ++i) {
            // Edge i runs from vertex i to the next one. Turning its direction to (-dy, dx) makes
            // the normal point outwards: from (1, 0) to (0, -1) the direction is (-1, -1) and the
            // normal (1, -1), up and to the right.
            const QVector2D d(vertices[(i + 1) % p_pointCount] - vertices[i]);
            normals[i] = unit(QVector2D(-d.y(), d.x()));
        }
        QVector<QPointF> moved(p_pointCount);
        for (int i = 0; i < p_pointCount; ++i) {
            // A vertex belongs to the edge before it and the edge after it. Both are shifted along
            // their normals, and their crossing is the new vertex, so every edge moves by the same
            // distance whatever the angle. Parallel edges have no single crossing; there the
            // vertex moves along the mean of the two normals.
            const int previous = (i + p_pointCount - 1) % p_pointCount, next = (i + 1) % p_pointCount;
            const QPointF shiftA = toPoint(normals[i] * offset), shiftB = toPoint(normals[previous] * offset);
            QPointF crossing;
            if (intersect(vertices[i] + shiftA, vertices[next] + shiftA, vertices[previous] + shiftB,
                          vertices[i] + shiftB, &crossing))
                moved[i] = crossing;
            else
                moved[i] = vertices[i] + toPoint(unit((normals[previous] + normals[i]) * 0.5f) * offset);
        }
        // Replaced only after the loop, since each step still reads the unmoved neighbours.
        vertices = moved;
    }

    // Rounding follows the offset, so the curves are fitted to the edges in their final place.
    // Each corner becomes p_cornerPointCount points, so a square with 8 per corner ends up with
    // 32.
    if (p_cornerPointCount >= 2 && p_cornerStrength > 0) {
        QVector<QPointF> rounded;
        rounded.reserve(p_pointCount * p_cornerPointCount);
        for (int i = 0; i < p_pointCount; ++i)
            rounded += roundCorner(vertices[(i + p_pointCount - 1) % p_pointCount], vertices[i],
                                   vertices[(i + 1) % p_pointCount], p_cornerPointCount, p_cornerStrength);
        vertices = rounded;
    }

    layer.path.moveTo(vertices.first());
    for (int i = 1; i < vertices.size(); ++i)
        layer.path.lineTo(vertices[i]);
    // Closing adds a line back to the first vertex when the path does not end there;
    // shapeFromLayer depends on that extra element.
    layer.path.closeSubpath();
    layer.pen = outlinePen(strokeVisible, p_strokeWidth, p_strokeColor);
    layer.brush = QBrush(fillVisible ? p_fillColor : QColor(Qt::transparent), Qt::SolidPattern);
    return layer;
}

QVector<QPointF> VyStampShape::roundCorner(const QPointF &p_previous, const QPointF &p_corner, const QPointF &p_next,
                                           int p_cornerPointCount, double p_cornerStrength)
{
    if (p_cornerPointCount < 2 || p_cornerStrength <= 0)
        return {p_corner};
    const float k = float(std::min(p_cornerStrength, 1.0));
    // Vectors from the corner to the middle of each adjoining edge. No curve reaches beyond these
    // middles, so the curves of neighbouring corners cannot overlap.
    const QVector2D a((p_previous + p_corner) * 0.5 - p_corner), b((p_next + p_corner) * 0.5 - p_corner);
    const float la = a.length(), lb = b.length();
    // The reach is measured on the longer half edge and cut off at each edge's middle. With half
    // edges of 50 and 20, strength 0.3 gives 15 on both, while strength 0.5 gives 25 on the long
    // one and 20 on the short one.
    const float r = std::max(la, lb) * k;
    const QPointF p1 = p_corner + toPoint(unit(a) * std::min(la, r));
    const QPointF p2 = p_corner + toPoint(unit(b) * std::min(lb, r));
    QVector<QPointF> points(p_cornerPointCount);
    // The parameter runs from 0 to 1 with both ends included, so two points cut the corner off
    // straight. A single point would divide by zero, which the check at the top prevents.
    for (int j = 0; j < p_cornerPointCount; ++j)
        points[j] = quadraticBezierPoint(p1, p_corner, p2, double(j) / (p_cornerPointCount - 1));
    return points;
}

VyStampShapeLayers VyStampShape::buildLayers(const QSizeF &p_size, int p_pointCount, double p_rotationPhase,
                                             int p_cornerPointCount, double p_cornerStrength, bool p_stroke,
                                             double p_strokeWidth, const QColor &p_strokeColor, bool p_fill,
                                             const QColor &p_fillColor, bool p_outerLine, double p_outerLineDistance,
                                             double p_outerLineWidth, bool p_innerLine, double p_innerLineDistance,
                                             double p_innerLineWidth)
{
    VyStampShapeLayers layers;
    // A 200 x 100 box with stroke 4 gives a unit of (100 - 4) / 8 = 12. The stroke width counts
    // even when p_stroke is false, so switching the stroke off does not move the extra lines.
    const double unitLength = (std::min(p_size.width(), p_size.height()) - p_strokeWidth) * 0.125;
    const double outerWidth = p_outerLine ? unitLength * p_outerLineWidth : 0.0;
    const double innerWidth = p_innerLine ? unitLength * p_innerLineWidth : 0.0;
    double offset = 0.0;
    if (p_outerLine) {
        layers.outerLine = buildOutline(p_size, p_pointCount, p_rotationPhase, p_cornerPointCount, p_cornerStrength,
                                        true, outerWidth, p_strokeColor, false, Qt::transparent, 0.0);
        // The outer line takes the edge of the box and the shape moves inwards to make room. With
        // unit 12, distance 1 and width factor 0.5 the line covers 0 to 6 and the offset is -18,
        // so the shape's stroke begins at 18 and the gap is 12.
        offset = -(unitLength * p_outerLineDistance + outerWidth);
    }
    layers.shape = buildOutline(p_size, p_pointCount, p_rotationPhase, p_cornerPointCount, p_cornerStrength, p_stroke,
                                p_strokeWidth, p_strokeColor, p_fill, p_fillColor, offset);
    // Starts from the shape's offset and goes further in by its stroke and the gap: with the
    // numbers above, -18 - (4 + 12) = -34.
    if (p_innerLine)
        layers.innerLine = buildOutline(p_size, p_pointCount, p_rotationPhase, p_cornerPointCount, p_cornerStrength,
                                        true, innerWidth, p_strokeColor, false, Qt::transparent,
                                        offset - (p_strokeWidth + unitLength * p_innerLineDistance));
    return layers;
}

VyPDFStampTemplateShape VyStampShape::shapeFromLayer(const VyStampShapeLayer &p_layer, double p_scale)
{
    VyPDFStampTemplateShape shape;
    const QColor penColor = p_layer.pen.color();
    // Mirrors outlinePen: a hidden stroke comes back as not stroked, with a transparent colour, as
    // the original colour is not in the pen.
    shape.stroke = p_layer.pen.widthF() > 0 && penColor.alpha() > 0;
    shape.strokeColor = penColor;
    shape.strokeWidth = p_layer.pen.widthF() * p_scale;
    shape.fill = p_layer.brush.color().alpha() > 0;
    shape.fillColor = p_layer.brush.color();
    for (int i = 0; i < p_layer.path.elementCount(); ++i) {
        const QPainterPath::Element element = p_layer.path.elementAt(i);
        // The start point is not stored here, as the closing line ends on it. A triangle v0, v1,
        // v2 is stored as v1, v2, v0: three points, none of them twice.
        if (element.isMoveTo()) {
            shape.polygons.append(QVector<QPointF>());
        } else if (element.isLineTo()) {
            if (shape.polygons.isEmpty())
                shape.polygons.append(QVector<QPointF>());
            shape.polygons.last().append(QPointF(element) * p_scale);
        }
    }
    return shape;
}

VyStampShapeLayer VyStampShape::layerFromShape(const VyPDFStampTemplateShape &p_shape, double p_scale)
{
    VyStampShapeLayer layer;
    const bool strokeVisible = p_shape.stroke && p_shape.strokeWidth > 0 && p_shape.strokeColor.alpha() > 0;
    layer.pen = outlinePen(strokeVisible, p_shape.strokeWidth * p_scale, p_shape.strokeColor);
    const bool fillVisible = p_shape.fill && p_shape.fillColor.alpha() > 0;
    layer.brush = QBrush(fillVisible ? p_shape.fillColor : QColor(Qt::transparent), Qt::SolidPattern);
    // Each polygon becomes a closed subpath of its own. After a round trip the outline is the same
    // but starts one vertex later.
    for (const QVector<QPointF> &polygon : p_shape.polygons) {
        if (polygon.isEmpty())
            continue;
        layer.path.moveTo(polygon.first() * p_scale);
        for (int i = 1; i < polygon.size(); ++i)
            layer.path.lineTo(polygon[i] * p_scale);
        layer.path.closeSubpath();
    }
    return layer;
}
