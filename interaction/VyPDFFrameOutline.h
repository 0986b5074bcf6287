#pragma once

#include <QPointF>
#include <QPolygonF>

// The grip outlines of turned boxes, in PDF user space. The axes are
// normalised inside; the rotate grip sits 10 units outside the middle of the
// x edge at the origin, away from the y axis.

// Eight points: origin, origin + y·height, the far corner, origin + x·width,
// the middle of the x edge at the origin, the rotate grip, that middle
// again, the origin again.
QPolygonF buildRotatedFrameOutline(const QPointF &p_origin, const QPointF &p_xAxis, const QPointF &p_yAxis,
                                   double p_width, double p_height);

// Eleven points: origin, middle of the y edge, origin + y·height, middle of
// the far x edge, the far corner, middle of the far y edge, origin +
// x·width, middle of the near x edge, the rotate grip, that middle again,
// the origin again.
QPolygonF buildRotatedFrameOutlineWithMidpoints(const QPointF &p_origin, const QPointF &p_xAxis, const QPointF &p_yAxis,
                                                double p_width, double p_height);
