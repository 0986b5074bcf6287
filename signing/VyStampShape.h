#pragma once

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QSizeF>
#include <QVector>

// The stored form of one stamp shape: closed polygons in template
// coordinates (points, origin at the top left of the box, y downwards) with
// their stroke and fill.
struct VyPDFStampTemplateShape
{
    bool stroke = false;
    double strokeWidth = 0.0;
    QColor strokeColor = Qt::transparent;
    bool fill = false;
    QColor fillColor = Qt::transparent;
    QVector<QVector<QPointF>> polygons;
};

// One outline ready to paint: a closed subpath of line segments with its
// pen and brush. An empty layer paints nothing.
struct VyStampShapeLayer
{
    QPainterPath path;
    QPen pen;
    QBrush brush;
};

struct VyStampShapeLayers
{
    VyStampShapeLayer outerLine;
    VyStampShapeLayer shape;
    VyStampShapeLayer innerLine;
};

// Stamp outlines from a handful of numbers: a regular polygon of
// p_pointCount vertices (the first at p_rotationPhase degrees, counter-clockwise
// on screen) stretched to fill the box, optionally with rounded corners,
// and two extra lines parallel to it, one outside and one inside. Lengths
// are in the unit of the box given (canvas pixels or points); Qt's
// coordinates, y downwards. Stateless.
class VyStampShape
{
public:
    // Distances and widths of the extra lines are factors of the base unit
    // (min(width, height) − strokeWidth) / 8.
    static VyStampShapeLayers buildLayers(const QSizeF &p_size, int p_pointCount, double p_rotationPhase,
                                          int p_cornerPointCount, double p_cornerStrength, bool p_stroke,
                                          double p_strokeWidth, const QColor &p_strokeColor, bool p_fill,
                                          const QColor &p_fillColor, bool p_outerLine, double p_outerLineDistance,
                                          double p_outerLineWidth, bool p_innerLine, double p_innerLineDistance,
                                          double p_innerLineWidth);
    // One outline; p_offset moves every edge outwards (positive) or inwards.
    static VyStampShapeLayer buildOutline(const QSizeF &p_size, int p_pointCount, double p_rotationPhase,
                                          int p_cornerPointCount, double p_cornerStrength, bool p_stroke,
                                          double p_strokeWidth, const QColor &p_strokeColor, bool p_fill,
                                          const QColor &p_fillColor, double p_offset);
    // The points of a quadratic curve from the middle part of one edge to
    // the next that replace a corner.
    static QVector<QPointF> roundCorner(const QPointF &p_previous, const QPointF &p_corner, const QPointF &p_next,
                                        int p_cornerPointCount, double p_cornerStrength);
    static VyPDFStampTemplateShape shapeFromLayer(const VyStampShapeLayer &p_layer, double p_scale);
    static VyStampShapeLayer layerFromShape(const VyPDFStampTemplateShape &p_shape, double p_scale);

private:
    static QPen outlinePen(bool p_visible, double p_width, const QColor &p_color);
};
