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

// The eight grips around an unturned document-wide box: the origin (top
// left), the middle of the left edge, bottom left, the middle of the bottom
// edge, bottom right, the middle of the right edge, top right, the middle
// of the top edge. A and B run along the top and the left edge.
QPolygonF buildFrameHandlePolygon(const QPointF &p_origin, const QPointF &p_a, const QPointF &p_b, double p_aLength,
                                  double p_bLength);
