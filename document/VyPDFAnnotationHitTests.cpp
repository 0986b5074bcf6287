// What lies under a point of a page (VyPDFAnnotationHelper): annotations
// by their subtype's geometry, page objects through walkers over the
// objects of pages and form XObjects.
#include "VyPDFAnnotationHelper.h"

#include "VyGeometry.h"
#include "VyPDFLibrary.h"

#include <fpdf_pageobj.h>

#include <vector>

#include <QRectF>
#include <QTransform>

namespace {

// The page handle is itself the holder of the page's top-level objects, so a cast is enough.
// Objects inside a form have another holder, taken from VyPDFFormObj_GetHolder.
VYPDF_OBJECTHOLDER pageHolder(FPDF_PAGE p_page)
{
    return reinterpret_cast<VYPDF_OBJECTHOLDER>(p_page);
}

// Both types map x' = a·x + c·y + e and y' = b·x + d·y + f, so the six values carry over in the
// same order. With a = d = 1, b = c = 0, e = 10 and f = 20 the point (1, 1) goes to (11, 21).
QTransform transformOf(const FS_MATRIX &p_m)
{
    return QTransform(p_m.a, p_m.b, p_m.c, p_m.d, p_m.e, p_m.f);
}

bool hasMark(FPDF_PAGEOBJECT p_object, const char *p_name)
{
    return VyPDFPageObj_GetMarkByName(p_object, p_name) != nullptr;
}

// Visits the objects first..last of a list (from the last when reversed);
// p_object(i) gives the i-th, p_hit the record of a recorded object. The
// continue flag is cleared on a stop.
template<typename ObjectAt, typename MakeHit>
void walkObjects(int p_count, bool p_descend, const VyPDFAnnotationHelper::PageObjectPredicate &p_predicate,
                 void *p_context, bool p_reverse, QList<VyPDFAnnotationHelper::PageObjectHit> &p_hits, bool *p_continue,
                 FPDF_PAGE p_page, ObjectAt p_object, MakeHit p_hit)
{
    // Shared by the predicate and the nested walk of a form's children: whichever clears it ends
    // this loop too.
    bool goOn = true;
    for (int k = 0; k < p_count && goOn; ++k) {
        // With 3 objects a reversed walk gives 2, 1, 0.
        FPDF_PAGEOBJECT object = p_object(p_reverse ? p_count - 1 - k : k);
        if (!object)
            continue;
        const auto type = static_cast<unsigned int>(FPDFPageObj_GetType(object));
        bool descend = true;
        // First call, phase 0, before the children of a form are visited. Here the predicate may
        // also clear the descend flag to keep the walk out of this form.
        const bool recorded = p_predicate && p_predicate(object, type, p_context, 0, &goOn, &descend);
        // Recorded before the stop flag is looked at, so the object that ends the walk is still
        // among the hits.
        if (recorded)
            p_hits.append(p_hit(object, type));
        if (!goOn)
            break;
        if (type == FPDF_PAGEOBJ_FORM && p_descend && descend) {
            // Sets goOn to true on entry and clears it if a child stops the walk, so the flag
            // afterwards speaks for the whole subtree. The children's hits land after a form
            // recorded in phase 0 and before one recorded in phase 1.
            VyPDFAnnotationHelper::forEachFormObject(p_page, object, p_descend, p_predicate, p_context, p_reverse,
                                                     p_hits, &goOn);
            if (!goOn)
                break;
        }
        // Second call, phase 1, after the children. It is left out for an object already recorded
        // in phase 0, so no object is appended twice by one pass. A stop asked for here is seen by
        // the loop condition.
        if (!recorded) {
            goOn = true;
            if (p_predicate && p_predicate(object, type, p_context, 1, &goOn, &descend))
                p_hits.append(p_hit(object, type));
        }
    }
    // The flag is only ever cleared here. The callers set it to true before the walk, and a nested
    // walk passes its stop up this way.
    if (p_continue && !goOn)
        *p_continue = false;
}

// The topmost hit among the objects of a list, p_point given in the list's
// own space. Forms are entered with the point mapped into their space, so
// their children are tested where the form places them.
bool findHit(VYPDF_OBJECTHOLDER p_holder, int p_count, const std::function<FPDF_PAGEOBJECT(int)> &p_objectAt,
             bool p_descend, VyPDFAnnotationHelper::PageItemContext p_context,
             QPair<FPDF_PAGEOBJECT, VYPDF_OBJECTHOLDER> &p_found)
{
    // Later objects are painted over earlier ones, so going from the last to the first makes the
    // first hit the topmost.
    for (int i = p_count - 1; i >= 0; --i) {
        FPDF_PAGEOBJECT object = p_objectAt(i);
        if (!object)
            continue;
        const auto type = static_cast<unsigned int>(FPDFPageObj_GetType(object));
        if (type == FPDF_PAGEOBJ_FORM && p_descend) {
            // A form without a readable matrix, or with one that cannot be inverted, leaves
            // invertible false. Its children are then skipped, but the form object itself still
            // goes through the test below.
            FS_MATRIX m {1, 0, 0, 1, 0, 0};
            bool invertible = false;
            const QTransform toForm =
                    FPDFFormObj_GetMatrix(object, &m) ? transformOf(m).inverted(&invertible) : QTransform();
            if (invertible) {
                VyPDFAnnotationHelper::PageItemContext inner = p_context;
                // For a form scaled by 2 and moved by (100, 50), the point (120, 70) becomes (10,
                // 10) in the form's space. The copy of the context keeps the caller's point
                // unchanged for the remaining objects of this list.
                inner.point = toForm.map(p_context.point);
                const int count = FPDFFormObj_CountObjects(object);
                auto childAt = [object](int p_index) { return FPDFFormObj_GetObject(object, (unsigned long)p_index); };
                // On a hit inside the form p_found names the child and the holder it lies in, not
                // the form, however deep the nesting goes.
                if (findHit(VyPDFFormObj_GetHolder(object), count, childAt, p_descend, inner, p_found))
                    return true;
            }
        }
        bool goOn = true;
        bool descend = true;
        // Phase 1 is passed because the test refuses everything in phase 0. The two flags are only
        // there to fill the signature; the search ends by returning.
        if (VyPDFAnnotationHelper::isPageItemHit(object, type, &p_context, 1, &goOn, &descend)) {
            p_found = qMakePair(object, p_holder);
            return true;
        }
    }
    return false;
}

QPointF pointOf(const FS_POINTF &p_point)
{
    return QPointF(p_point.x, p_point.y);
}

// Whether the point lies on one of the segments between consecutive points
// (the last point is not joined to the first), within the band width.
bool nearOpenPolyline(const QPointF &p_point, const std::vector<FS_POINTF> &p_points, double p_width)
{
    // Written as i + 1 < size() because size() - 1 would wrap around for an empty list. Fewer than
    // two points make no segment and so no hit.
    for (size_t i = 0; i + 1 < p_points.size(); ++i) {
        if (pointNearSegmentInterior(p_point, pointOf(p_points[i]), pointOf(p_points[i + 1]), p_width))
            return true;
    }
    return false;
}

// The list is sized first and then filled by the engine. If filling fails it is emptied, since the
// zeroed points would otherwise pass for vertices at the origin.
std::vector<FS_POINTF> verticesOf(VYPDF_ANNOTDICT p_annotation)
{
    std::vector<FS_POINTF> points(VyPDFAnnotDict_CountVertices(p_annotation));
    if (!points.empty() && !VyPDFAnnotDict_GetVertices(p_annotation, points.data()))
        points.clear();
    return points;
}

// The hit test of one annotation by its subtype; p_band is the larger of
// the border width and the caller's tolerance.
bool annotationHit(VYPDF_ANNOTDICT p_annotation, int p_subtype, const QPointF &p_point, double p_tolerance)
{
    // An annotation whose rectangle cannot be read gets an empty one, which contains no point.
    FS_RECTF r {0, 0, 0, 0};
    if (!VyPDFAnnotDict_GetRect(p_annotation, &r))
        r = FS_RECTF {0, 0, 0, 0};
    // Page space has y upwards while QRectF expects it downwards, so top() is the lower edge here.
    // Normalising also puts right a rectangle whose corners are stored the other way round.
    const QRectF rect = QRectF(QPointF(r.left, r.bottom), QPointF(r.right, r.top)).normalized();
    // Without border entries an annotation is drawn with a border 1 wide:
    // its outline is there to be hit.
    const bool noBorder = !VyPDFAnnotDict_HasKey(p_annotation, "BS") && !VyPDFAnnotDict_HasKey(p_annotation, "Border");
    const double width = noBorder ? 1.0 : VyPDFAnnotDict_GetBorderWidth(p_annotation);
    unsigned int cr = 0, cg = 0, cb = 0, ca = 0;
    // Only whether a colour is present matters; the channel values are thrown away. A border width
    // of 0 leaves no outline to hit, even if a colour is set.
    const bool stroke = VyPDFAnnotDict_GetColor(p_annotation, 0, &cr, &cg, &cb, &ca) && width > 0;
    const bool fill = VyPDFAnnotDict_GetColor(p_annotation, 1, &cr, &cg, &cb, &ca);
    const double band = qMax(width, p_tolerance);
    const bool inside = rect.contains(p_point);
    // The border band: from half the band outside the border's middle to
    // half the band inside it.
    const double grow = band / 2 - width / 2, shrink = width / 2 + band / 2;
    const QRectF outer = rect.adjusted(-grow, -grow, grow, grow);
    const QRectF inner = rect.adjusted(shrink, shrink, -shrink, -shrink);
    // Takes the ellipse inscribed in the rectangle, with half its width and height as radii.
    auto inEllipse = [&p_point](const QRectF &p_rect) {
        return pointInEllipse(p_point, p_rect.center(), p_rect.width() / 2, p_rect.height() / 2);
    };
    switch (p_subtype) {
    case FPDF_ANNOT_TEXT:
    // These count as solid: anywhere in the rectangle is a hit, whatever colours or border are
    // set.
    case FPDF_ANNOT_STAMP:
        return inside;
    // A line has no area, so without a stroke there is nothing to hit and its end points are not
    // even read.
    case FPDF_ANNOT_LINE: {
        FS_POINTF start {0, 0}, end {0, 0};
        return stroke && VyPDFAnnotDict_GetLine(p_annotation, &start, &end)
               && pointNearSegmentInterior(p_point, pointOf(start), pointOf(end), band);
    }
    case FPDF_ANNOT_SQUARE:
        // A filled shape is hit anywhere inside. An unfilled one lets the point through its middle
        // to whatever lies below, and only the band between outer and inner counts.
        if (fill && inside)
            return true;
        return stroke && outer.contains(p_point) && inner.isValid() && !inner.contains(p_point);
    case FPDF_ANNOT_CIRCLE:
        if (fill && inEllipse(rect))
            return true;
        // The ring between two ellipses, one inscribed in each of the two rectangles. Both
        // rectangles must have a positive size.
        return stroke && outer.isValid() && inner.isValid() && inEllipse(outer) && !inEllipse(inner);
    case FPDF_ANNOT_POLYGON:
    case FPDF_ANNOT_POLYLINE: {
        const std::vector<FS_POINTF> points = verticesOf(p_annotation);
        // The fill is looked at for polygons only. The winding rule counts a part that a
        // self-crossing outline goes round twice in the same direction as inside, where the
        // odd-even rule would leave a hole.
        if (p_subtype == FPDF_ANNOT_POLYGON && fill) {
            QPolygonF polygon;
            for (const FS_POINTF &v : points)
                polygon << pointOf(v);
            if (polygon.containsPoint(p_point, Qt::WindingFill))
                return true;
        }
        return stroke && nearOpenPolyline(p_point, points, band);
    }
    case FPDF_ANNOT_INK: {
        if (!stroke)
            return false;
        // Each stroke is a line of its own: the end of one is not joined to the start of the next.
        // A stroke that is empty or cannot be read is passed over and the others are still tested.
        for (int k = 0; k < VyPDFAnnotDict_CountInkStrokes(p_annotation); ++k) {
            std::vector<FS_POINTF> points(VyPDFAnnotDict_GetInkStrokePointCount(p_annotation, k));
            if (points.empty() || !VyPDFAnnotDict_GetInkStroke(p_annotation, k, points.data()))
                continue;
            for (size_t i = 0; i + 1 < points.size(); ++i) {
                // This test is given half the band, as a distance to either side, while the line
                // and polygon cases hand the full band to pointNearSegmentInterior.
                if (pointNearSegment(p_point, pointOf(points[i]), pointOf(points[i + 1]), band / 2))
                    return true;
            }
        }
        return false;
    }
    case FPDF_ANNOT_HIGHLIGHT:
    case FPDF_ANNOT_UNDERLINE:
    case FPDF_ANNOT_SQUIGGLY:
    case FPDF_ANNOT_STRIKEOUT:
    case FPDF_ANNOT_LINK: {
        const int quads = VyPDFAnnotDict_CountQuadPoints(p_annotation);
        // A link without quads is active over its whole rectangle. The text markup subtypes have
        // no such fallback and are not hit without quads.
        if (p_subtype == FPDF_ANNOT_LINK && quads <= 0)
            return inside;
        for (int k = 0; k < quads; ++k) {
            FS_QUADPOINTSF q {};
            if (!VyPDFAnnotDict_GetQuadPoints(p_annotation, k, &q))
                continue;
            // The corners come in two rows, 1 and 2, then 3 and 4, so they are joined as 4, 3, 1,
            // 2 to go round the outline. For (0, 10), (10, 10), (0, 0), (10, 0) this gives a
            // square; joined in number order the sides would cross and part of the area would fall
            // outside.
            const QPolygonF polygon(
                    {QPointF(q.x4, q.y4), QPointF(q.x3, q.y3), QPointF(q.x1, q.y1), QPointF(q.x2, q.y2)});
            if (polygon.boundingRect().contains(p_point) && polygon.containsPoint(p_point, Qt::OddEvenFill))
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace

// Searches from the last annotation to the first, so that of several under the point the one drawn
// last is returned. Null means no hit, a null document or a negative page index.
VYPDF_ANNOTDICT VyPDFAnnotationHelper::annotationAt(FPDF_DOCUMENT p_document, int p_pageIndex, const QPointF &p_point,
                                                    double p_tolerance)
{
    if (!p_document || p_pageIndex < 0)
        return nullptr;
    VyPDFEngineLocker locker;
    for (int i = VyPDFPage_GetAnnotDictCount(p_document, p_pageIndex) - 1; i >= 0; --i) {
        VYPDF_ANNOTDICT annotation = VyPDFPage_GetAnnotDict(p_document, p_pageIndex, i);
        if (!annotation)
            continue;
        const int subtype = VyPDFAnnotDict_GetSubtype(annotation);
        // Being a reply or a group member rules out supported subtypes only, whereas a review
        // state or a pop-up is skipped in any case.
        const bool supported = FPDFAnnot_IsSupportedSubtype(subtype);
        // Replies, members of a group, review states and pop-ups belong to
        // another annotation and are not hit themselves.
        const bool reviewState = VyPDFAnnotDict_IsReviewState(annotation);
        if ((supported && VyPDFAnnotDict_IsReply(annotation) && !reviewState)
            || (supported && VyPDFAnnotDict_IsGroupMember(annotation)) || reviewState || subtype == FPDF_ANNOT_POPUP)
            continue;
        if (annotationHit(annotation, subtype, p_point, p_tolerance))
            return annotation;
    }
    return nullptr;
}

// Gives the four-sided outline of an image in the space of the list that holds it; for a child of
// a form that is the form's space, not the page's. The polygon is empty for null, for objects
// other than images and when the matrix cannot be read.
QPolygonF imageObjectQuad(FPDF_PAGEOBJECT p_object)
{
    if (!p_object)
        return QPolygonF();
    VyPDFEngineLocker locker;
    if (FPDFPageObj_GetType(p_object) != FPDF_PAGEOBJ_IMAGE)
        return QPolygonF();
    FS_MATRIX m {1, 0, 0, 1, 0, 0};
    if (!FPDFPageObj_GetMatrix(p_object, &m))
        return QPolygonF();
    // PDF paints an image into the unit square, so the matrix alone places it. With a = 200, d =
    // 100, e = 50, f = 60 and no skew the corners run from (50, 60) to (250, 160).
    return transformOf(m).map(QPolygonF(QRectF(0, 0, 1, 1)));
}

QPair<FPDF_PAGEOBJECT, VYPDF_OBJECTHOLDER> VyPDFAnnotationHelper::pageObjectAt(VyPDFDocument *p_document,
                                                                               FPDF_PAGE p_page, int p_pageIndex,
                                                                               const QPointF &p_point, bool p_descend)
{
    QPair<FPDF_PAGEOBJECT, VYPDF_OBJECTHOLDER> found(nullptr, nullptr);
    if (!p_document || !p_page)
        return found;
    // isPageItemHit and imageObjectQuad create lockers of their own while this one is held, so the
    // locker has to allow nesting on one thread.
    VyPDFEngineLocker locker;
    PageItemContext context {p_point, p_document, p_pageIndex};
    auto objectAt = [p_page](int p_index) { return FPDFPage_GetObject(p_page, p_index); };
    findHit(pageHolder(p_page), FPDFPage_CountObjects(p_page), objectAt, p_descend, context, found);
    return found;
}

// Has the signature of a walker's predicate but is called directly by findHit. The context must be
// a PageItemContext with its point in the space of the object's own list; this function does no
// mapping. It declines phase 0, so in a walk an object is tested after its children.
bool VyPDFAnnotationHelper::isPageItemHit(FPDF_PAGEOBJECT p_object, unsigned int p_objectType, void *p_context,
                                          int p_phase, bool *p_continue, bool *p_descend)
{
    Q_UNUSED(p_descend)
    if (p_phase == 0 || !p_object || !p_context)
        return false;
    const auto *context = static_cast<const PageItemContext *>(p_context);
    VyPDFEngineLocker locker;
    // The objects of the program's own text boxes and signs are found by the
    // outline of their box or sign, which the page's private data holds;
    // until it is read no such box or sign is known and they let the point
    // through.
    if (hasMark(p_object, "XXVYPDF_TextFrag") || hasMark(p_object, "XXVYPDF_Sign"))
        return false;
    // Text, paths, shadings and forms are never hits themselves; a form can only lead to an image
    // inside it.
    if (p_objectType != FPDF_PAGEOBJ_IMAGE)
        return false;
    float left = 0, bottom = 0, right = 0, top = 0;
    if (!FPDFPageObj_GetBounds(p_object, &left, &bottom, &right, &top))
        return false;
    if (!QRectF(QPointF(left, bottom), QPointF(right, top)).normalized().contains(context->point))
        return false;
    // The bounds are upright, so a rotated image leaves empty corners in them: a square of side 10
    // turned by 45 degrees has bounds about 14.1 wide. The quad excludes those corners.
    const QPolygonF quad = imageObjectQuad(p_object);
    if (quad.isEmpty() || !quad.containsPoint(context->point, Qt::OddEvenFill))
        return false;
    // Cleared on a hit only, so a walk using this predicate ends with the first image found.
    if (p_continue)
        *p_continue = false;
    return true;
}

void VyPDFAnnotationHelper::forEachPageObjectInPages(const QList<FPDF_PAGE> &p_pages, bool p_descend,
                                                     const PageObjectPredicate &p_predicate, void *p_context,
                                                     bool p_reverse, QList<PageObjectHit> &p_hits)
{
    for (int k = 0; k < p_pages.size(); ++k) {
        // Each page starts with a fresh flag. A null page leaves it true and is simply passed
        // over, while a stop within a page also ends the run over the pages after it. New hits are
        // added behind those already in p_hits.
        bool goOn = true;
        forEachPageObject(p_pages.at(p_reverse ? p_pages.size() - 1 - k : k), p_descend, p_predicate, p_context,
                          p_reverse, p_hits, &goOn);
        if (!goOn)
            return;
    }
}

void VyPDFAnnotationHelper::forEachPageObject(FPDF_PAGE p_page, bool p_descend, const PageObjectPredicate &p_predicate,
                                              void *p_context, bool p_reverse, QList<PageObjectHit> &p_hits,
                                              bool *p_continue)
{
    // Set before the null check, so that a caller's flag is defined on every path; walkObjects
    // itself only clears it.
    if (p_continue)
        *p_continue = true;
    if (!p_page)
        return;
    VyPDFEngineLocker locker;
    walkObjects(
            FPDFPage_CountObjects(p_page), p_descend, p_predicate, p_context, p_reverse, p_hits, p_continue, p_page,
            [p_page](int p_index) { return FPDFPage_GetObject(p_page, p_index); },
            [p_page](FPDF_PAGEOBJECT p_object, unsigned int p_type) {
                // The last field, the enclosing form, is null for objects that lie directly on the
                // page.
                return PageObjectHit {p_object, p_type, p_page, pageHolder(p_page), nullptr};
            });
}

// Forms one level of a mutual recursion with walkObjects, which calls back here for each form it
// enters. The page is not needed to reach the children; it is only passed on into the records.
void VyPDFAnnotationHelper::forEachFormObject(FPDF_PAGE p_page, FPDF_PAGEOBJECT p_form, bool p_descend,
                                              const PageObjectPredicate &p_predicate, void *p_context, bool p_reverse,
                                              QList<PageObjectHit> &p_hits, bool *p_continue)
{
    if (p_continue)
        *p_continue = true;
    if (!p_form)
        return;
    VyPDFEngineLocker locker;
    // Fetched once and shared by all records of this level. Each record names the form directly
    // around the object, not the outermost one.
    const VYPDF_OBJECTHOLDER holder = VyPDFFormObj_GetHolder(p_form);
    walkObjects(
            FPDFFormObj_CountObjects(p_form), p_descend, p_predicate, p_context, p_reverse, p_hits, p_continue, p_page,
            [p_form](int p_index) { return FPDFFormObj_GetObject(p_form, (unsigned long)p_index); },
            [p_page, holder, p_form](FPDF_PAGEOBJECT p_object, unsigned int p_type) {
                return PageObjectHit {p_object, p_type, p_page, holder, p_form};
            });
}
