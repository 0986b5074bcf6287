// Finding the annotation under a point: each annotation by the geometry of
// its subtype, read once into a shape that callers may keep.

#include "VyPDFAnnotationHelper.h"

#include "VyGeometry.h"
#include "VyPDFLibrary.h"

#include <QVector>

#include <cmath>

namespace {

// QRectF stores a position and a size, and computes right and bottom from them. Testing all four
// edges therefore also catches a width or height that is infinite or not a number.
bool finite(const QRectF &r)
{
    return std::isfinite(r.left()) && std::isfinite(r.right()) && std::isfinite(r.top()) && std::isfinite(r.bottom());
}

QPointF pointOf(const FS_POINTF &p_point)
{
    return QPointF(p_point.x, p_point.y);
}

// The segments between consecutive points (the last point is not joined
// to the first); none for a single point.
void appendSegments(const QVector<FS_POINTF> &p_points, QVector<QLineF> &p_segments)
{
    // Three points give two segments. Comparing i + 1 with the size also makes an empty list give
    // none.
    for (int i = 0; i + 1 < p_points.size(); ++i)
        p_segments.append(QLineF(pointOf(p_points[i]), pointOf(p_points[i + 1])));
}

// Reads the geometry of the subtypes that have one. Bounded, so a damaged
// annotation cannot ask for unbounded memory.
void readGeometry(VYPDF_ANNOTDICT p_annotation, VyPDFAnnotationHitShape &p_shape)
{
    // Applies to the vertices of one annotation and to the points of one ink stroke. It also keeps
    // the casts to int below within range.
    const size_t limit = 1000000;
    switch (p_shape.subtype) {
    case FPDF_ANNOT_LINE: {
        FS_POINTF a {0, 0}, b {0, 0};
        if (VyPDFAnnotDict_GetLine(p_annotation, &a, &b))
            p_shape.segments.append(QLineF(pointOf(a), pointOf(b)));
        break;
    }
    case FPDF_ANNOT_POLYGON:
    case FPDF_ANNOT_POLYLINE: {
        const size_t n = VyPDFAnnotDict_CountVertices(p_annotation);
        if (n == 0 || n > limit)
            break;
        QVector<FS_POINTF> points(static_cast<int>(n));
        if (!VyPDFAnnotDict_GetVertices(p_annotation, points.data()))
            break;
        // The segments serve the outline test and the polygon the test of the filled area, so both
        // are kept.
        appendSegments(points, p_shape.segments);
        for (const FS_POINTF &v : qAsConst(points))
            p_shape.polygon << pointOf(v);
        break;
    }
    case FPDF_ANNOT_INK:
        for (int s = 0; s < VyPDFAnnotDict_CountInkStrokes(p_annotation); ++s) {
            const size_t n = VyPDFAnnotDict_GetInkStrokePointCount(p_annotation, s);
            // Only this stroke is skipped; the remaining strokes can still be hit.
            if (n == 0 || n > limit)
                continue;
            QVector<FS_POINTF> points(static_cast<int>(n));
            if (VyPDFAnnotDict_GetInkStroke(p_annotation, s, points.data()))
                appendSegments(points, p_shape.segments);
        }
        break;
    case FPDF_ANNOT_HIGHLIGHT:
    case FPDF_ANNOT_UNDERLINE:
    case FPDF_ANNOT_SQUIGGLY:
    case FPDF_ANNOT_STRIKEOUT:
    case FPDF_ANNOT_LINK:
        for (int k = 0; k < VyPDFAnnotDict_CountQuadPoints(p_annotation); ++k) {
            FS_QUADPOINTSF q {};
            // Quad points usually run top left, top right, bottom left, bottom right, which would
            // make a crossed shape if joined in that order. Taking 4, 3, 1, 2 goes round the edge:
            // (0,10), (10,10), (0,0), (10,0) becomes (10,0), (0,0), (0,10), (10,10).
            if (VyPDFAnnotDict_GetQuadPoints(p_annotation, k, &q))
                p_shape.quads << QPolygonF(
                        {QPointF(q.x4, q.y4), QPointF(q.x3, q.y3), QPointF(q.x1, q.y1), QPointF(q.x2, q.y2)});
        }
        break;
    default:
        break;
    }
}

// The hit test of one shape.
bool hits(const VyPDFAnnotationHitShape &p_shape, const QPointF &p_point, double p_tolerance)
{
    const double width = p_shape.borderWidth;
    // The tolerance widens thin borders but never narrows thick ones. With width 2 and tolerance 6
    // the band is 6, grow is 2 and shrink is 4: a left edge at 100 is hit from 98 to 104, which is
    // 3 to each side of the border's middle at 101.
    const double band = std::max(width, p_tolerance);
    const bool inside = p_shape.rect.contains(p_point);
    // The border band: from half the band outside the border's middle to
    // half the band inside it.
    const double grow = band / 2 - width / 2, shrink = width / 2 + band / 2;
    const QRectF outer = p_shape.rect.adjusted(-grow, -grow, grow, grow);
    const QRectF inner = p_shape.rect.adjusted(shrink, shrink, -shrink, -shrink);
    auto inEllipse = [&p_point](const QRectF &p_rect) {
        return pointInEllipse(p_point, p_rect.center(), p_rect.width() / 2, p_rect.height() / 2);
    };
    auto nearSegments = [&](double p_width, bool p_endsIncluded) {
        for (const QLineF &s : p_shape.segments) {
            // The two helpers are given different measures, half the width with the ends included
            // and the whole width without them, so they cannot be swapped by name alone.
            if (p_endsIncluded ? pointNearSegment(p_point, s.p1(), s.p2(), p_width / 2)
                               : pointNearSegmentInterior(p_point, s.p1(), s.p2(), p_width))
                return true;
        }
        return false;
    };
    switch (p_shape.subtype) {
    case FPDF_ANNOT_TEXT:
    case FPDF_ANNOT_STAMP:
        return inside;
    case FPDF_ANNOT_LINE:
    case FPDF_ANNOT_POLYLINE:
        return p_shape.stroke && nearSegments(band, false);
    case FPDF_ANNOT_POLYGON:
        // The polygon counts as closed for this test even if its last point differs from the
        // first.
        if (p_shape.fill && p_shape.polygon.containsPoint(p_point, Qt::WindingFill))
            return true;
        return p_shape.stroke && nearSegments(band, false);
    case FPDF_ANNOT_INK:
        return p_shape.stroke && nearSegments(band, true);
    case FPDF_ANNOT_SQUARE:
        if (p_shape.fill && inside)
            return true;
        return p_shape.stroke && outer.contains(p_point) && inner.isValid() && !inner.contains(p_point);
    case FPDF_ANNOT_CIRCLE:
        if (p_shape.fill && inEllipse(p_shape.rect))
            return true;
        // A point on the ring lies in the outer ellipse but not in the inner one. Both are tested
        // as ellipses, so the corners of the rectangle do not count.
        return p_shape.stroke && outer.isValid() && inner.isValid() && inEllipse(outer) && !inEllipse(inner);
    case FPDF_ANNOT_HIGHLIGHT:
    case FPDF_ANNOT_UNDERLINE:
    case FPDF_ANNOT_SQUIGGLY:
    case FPDF_ANNOT_STRIKEOUT:
    case FPDF_ANNOT_LINK:
        // QuadPoints are optional for links, so a link without them is hit anywhere in its
        // rectangle. Text markup without quads is not hit at all.
        if (p_shape.subtype == FPDF_ANNOT_LINK && p_shape.quads.isEmpty())
            return inside;
        for (const QPolygonF &quad : p_shape.quads) {
            // The bounding rectangle rejects most points cheaply before the edges are examined.
            if (quad.boundingRect().contains(p_point) && quad.containsPoint(p_point, Qt::OddEvenFill))
                return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace

// The shapes are in Annots order, which annotationAt relies on. They are a snapshot that holds
// annotation pointers, so a kept list has to be read again after annotations of the page change or
// are removed.
QVector<VyPDFAnnotationHitShape> VyPDFAnnotationHelper::hitShapesOfPage(FPDF_DOCUMENT p_document, int p_pageIndex)
{
    QVector<VyPDFAnnotationHitShape> shapes;
    if (!p_document || p_pageIndex < 0)
        return shapes;
    VyPDFEngineLocker lock;
    const int count = VyPDFPage_GetAnnotDictCount(p_document, p_pageIndex);
    for (int i = 0; i < count; ++i) {
        VYPDF_ANNOTDICT annot = VyPDFPage_GetAnnotDict(p_document, p_pageIndex, i);
        if (!annot)
            continue;
        const int subtype = VyPDFAnnotDict_GetSubtype(annot);
        // Replies, members of a group, review states and pop-ups belong to
        // another annotation and are not hit themselves.
        const bool supported = FPDFAnnot_IsSupportedSubtype(subtype);
        const bool reviewState = VyPDFAnnotDict_IsReviewState(annot);
        if (subtype == FPDF_ANNOT_POPUP || reviewState || (supported && VyPDFAnnotDict_IsReply(annot))
            || (supported && VyPDFAnnotDict_IsGroupMember(annot)))
            continue;
        VyPDFAnnotationHitShape shape;
        shape.annotation = annot;
        shape.subtype = subtype;
        FS_RECTF r {0, 0, 0, 0};
        // Normalising accepts corners stored in reverse: left 200 and right 100 become 100 to 200.
        // Page y grows upwards, so the top of this QRectF is the lower edge on the page.
        if (VyPDFAnnotDict_GetRect(annot, &r))
            shape.rect = QRectF(QPointF(r.left, r.bottom), QPointF(r.right, r.top)).normalized();
        // An empty rectangle contains no point, but the annotation stays in the list and can still
        // be hit through its segments or quads.
        if (!finite(shape.rect))
            shape.rect = QRectF();
        // Without border entries an annotation is drawn with a border 1
        // wide: its outline is there to be hit.
        const bool noBorder = !VyPDFAnnotDict_HasKey(annot, "BS") && !VyPDFAnnotDict_HasKey(annot, "Border");
        const double width = noBorder ? 1.0 : VyPDFAnnotDict_GetBorderWidth(annot);
        // An unusable width becomes 0, which also turns the stroke off below.
        shape.borderWidth = std::isfinite(width) && width > 0 ? width : 0.0;
        unsigned int cr = 0, cg = 0, cb = 0, ca = 0;
        // Only whether a colour could be read matters; the components themselves are not used.
        shape.stroke = VyPDFAnnotDict_GetColor(annot, 0, &cr, &cg, &cb, &ca) && shape.borderWidth > 0;
        shape.fill = VyPDFAnnotDict_GetColor(annot, 1, &cr, &cg, &cb, &ca);
        // Must follow the assignment of shape.subtype, which selects the geometry to read.
        readGeometry(annot, shape);
        shapes.append(shape);
    }
    return shapes;
}

VYPDF_ANNOTDICT VyPDFAnnotationHelper::annotationAt(const QVector<VyPDFAnnotationHitShape> &p_shapes,
                                                    const QPointF &p_point, double p_tolerance)
{
    // Later annotations are drawn over earlier ones, so searching from the end finds the topmost.
    // Only the stored shapes are used, without a call to the engine.
    for (int i = p_shapes.size() - 1; i >= 0; --i) {
        if (hits(p_shapes[i], p_point, p_tolerance))
            return p_shapes[i].annotation;
    }
    return nullptr;
}

VYPDF_ANNOTDICT VyPDFAnnotationHelper::annotationAt(FPDF_DOCUMENT p_document, int p_pageIndex, const QPointF &p_point,
                                                    double p_tolerance)
{
    // Reads the whole page for a single point. For repeated tests, keep the result of
    // hitShapesOfPage and use the other overload.
    return annotationAt(hitShapesOfPage(p_document, p_pageIndex), p_point, p_tolerance);
}
