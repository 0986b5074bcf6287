// Finding the annotation under a point.

#include "VyPDFAnnotationHelper.h"

#include "VyPDFLibrary.h"

#include <QLineF>
#include <QVector>

#include <cmath>

namespace {

double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF d = b - a;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    double t = len2 > 0 ? ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / len2 : 0.0;
    t = qBound(0.0, t, 1.0);
    const QPointF q = a + d * t;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

bool hitsPolyline(VYPDF_ANNOTDICT annot, const QPointF &point, double reach)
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
            if (distanceToSegment(point, a, b) <= reach)
                return true;
        }
    }
    return false;
}

} // namespace

VYPDF_ANNOTDICT VyPDFAnnotationHelper::annotationAt(FPDF_DOCUMENT p_document, int p_pageIndex,
                                                    const QPointF &p_point, double p_tolerance)
{
    if (!p_document || p_pageIndex < 0)
        return nullptr;
    VyPDFEngineLocker lock;
    const int count = VyPDFPage_GetAnnotDictCount(p_document, p_pageIndex);
    for (int i = count - 1; i >= 0; --i) {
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
        const QRectF rect = QRectF(QPointF(r.left, r.bottom), QPointF(r.right, r.top)).normalized();
        if (!std::isfinite(rect.left()) || !std::isfinite(rect.right()) || !std::isfinite(rect.top())
            || !std::isfinite(rect.bottom()) || (rect.width() <= 0 && rect.height() <= 0))
            continue;
        const double width = VyPDFAnnotDict_GetBorderWidth(annot);
        const double reach = std::max(p_tolerance, std::isfinite(width) ? width : 0.0);
        if (!rect.adjusted(-reach, -reach, reach, reach).contains(p_point))
            continue;
        if (subtype == FPDF_ANNOT_LINE) {
            FS_POINTF a, b;
            if (VyPDFAnnotDict_GetLine(annot, &a, &b)) {
                if (distanceToSegment(p_point, QPointF(a.x, a.y), QPointF(b.x, b.y)) <= reach)
                    return annot;
                continue;
            }
        } else if (subtype == FPDF_ANNOT_INK && VyPDFAnnotDict_CountInkStrokes(annot) > 0) {
            if (hitsPolyline(annot, p_point, reach))
                return annot;
            continue;
        }
        return annot;
    }
    return nullptr;
}
