// Finding the annotation under a point.

#include "VyPDFAnnotationHelper.h"

#include "VyPDFLibrary.h"

#include <QVector>

#include <cmath>

namespace {

double distanceToSegment(const QPointF &p, const QLineF &l)
{
    const QPointF d = l.p2() - l.p1();
    const double len2 = d.x() * d.x() + d.y() * d.y();
    double t = len2 > 0 ? ((p.x() - l.x1()) * d.x() + (p.y() - l.y1()) * d.y()) / len2 : 0.0;
    t = qBound(0.0, t, 1.0);
    const QPointF q = l.p1() + d * t;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

bool finite(const QRectF &r)
{
    return std::isfinite(r.left()) && std::isfinite(r.right()) && std::isfinite(r.top()) && std::isfinite(r.bottom());
}

// The strokes of an ink annotation as segments (a single point as a
// segment of no length).
void inkSegments(VYPDF_ANNOTDICT annot, QVector<QLineF> &out)
{
    const int strokes = VyPDFAnnotDict_CountInkStrokes(annot);
    for (int s = 0; s < strokes; ++s) {
        const size_t n = VyPDFAnnotDict_GetInkStrokePointCount(annot, s);
        if (n == 0 || n > 1000000)
            continue;
        QVector<FS_POINTF> pts(static_cast<int>(n));
        if (!VyPDFAnnotDict_GetInkStroke(annot, s, pts.data()))
            continue;
        for (int i = 0; i < pts.size(); ++i) {
            const QPointF a(pts[i].x, pts[i].y);
            const QPointF b = i + 1 < pts.size() ? QPointF(pts[i + 1].x, pts[i + 1].y) : a;
            if (i + 1 < pts.size() || pts.size() == 1)
                out.append(QLineF(a, b));
        }
    }
}

} // namespace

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
        if (subtype == FPDF_ANNOT_POPUP || VyPDFAnnotDict_IsReply(annot) || VyPDFAnnotDict_IsReviewState(annot)
            || VyPDFAnnotDict_IsGroupMember(annot))
            continue;
        FS_RECTF r;
        if (!VyPDFAnnotDict_GetRect(annot, &r))
            continue;
        VyPDFAnnotationHitShape shape;
        shape.annotation = annot;
        shape.rect = QRectF(QPointF(r.left, r.bottom), QPointF(r.right, r.top)).normalized();
        if (!finite(shape.rect) || (shape.rect.width() <= 0 && shape.rect.height() <= 0))
            continue;
        const double width = VyPDFAnnotDict_GetBorderWidth(annot);
        shape.borderWidth = std::isfinite(width) && width > 0 ? width : 0.0;
        if (subtype == FPDF_ANNOT_LINE) {
            FS_POINTF a, b;
            if (VyPDFAnnotDict_GetLine(annot, &a, &b))
                shape.segments.append(QLineF(a.x, a.y, b.x, b.y));
        } else if (subtype == FPDF_ANNOT_INK) {
            inkSegments(annot, shape.segments);
        }
        shapes.append(shape);
    }
    return shapes;
}

VYPDF_ANNOTDICT VyPDFAnnotationHelper::annotationAt(const QVector<VyPDFAnnotationHitShape> &p_shapes,
                                                    const QPointF &p_point, double p_tolerance)
{
    for (int i = p_shapes.size() - 1; i >= 0; --i) {
        const VyPDFAnnotationHitShape &shape = p_shapes[i];
        const double reach = std::max(p_tolerance, shape.borderWidth);
        if (!shape.rect.adjusted(-reach, -reach, reach, reach).contains(p_point))
            continue;
        if (shape.segments.isEmpty())
            return shape.annotation;
        for (const QLineF &segment : shape.segments)
            if (distanceToSegment(p_point, segment) <= reach)
                return shape.annotation;
    }
    return nullptr;
}

VYPDF_ANNOTDICT VyPDFAnnotationHelper::annotationAt(FPDF_DOCUMENT p_document, int p_pageIndex, const QPointF &p_point,
                                                    double p_tolerance)
{
    return annotationAt(hitShapesOfPage(p_document, p_pageIndex), p_point, p_tolerance);
}
