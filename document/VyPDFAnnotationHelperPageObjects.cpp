// Page objects under a point (VyPDFAnnotationHelper): walkers over the
// objects of pages and form XObjects, and the topmost image, text-box or
// sign object hit.
#include "VyPDFAnnotationHelper.h"

#include "VyPDFLibrary.h"

#include <fpdf_pageobj.h>

#include <QRectF>
#include <QTransform>

namespace {

// A page serves as its own object holder, by plain reinterpretation of the handle. Objects inside
// a form get theirs from VyPDFFormObj_GetHolder instead, so a holder tells which list an object
// sits in.
VYPDF_OBJECTHOLDER pageHolder(FPDF_PAGE p_page)
{
    return reinterpret_cast<VYPDF_OBJECTHOLDER>(p_page);
}

// The six values go over in the same order, because PDF and Qt both multiply row vectors: x' = a*x
// + c*y + e and y' = b*x + d*y + f. Swapping b and c would turn rotations the other way.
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
    // Kept locally so that the walk can be stopped even when the caller passes no p_continue.
    bool goOn = true;
    for (int k = 0; k < p_count && goOn; ++k) {
        FPDF_PAGEOBJECT object = p_object(p_reverse ? p_count - 1 - k : k);
        if (!object)
            continue;
        const auto type = static_cast<unsigned int>(FPDFPageObj_GetType(object));
        bool descend = true;
        // Phase 0 asks before the children of a form are visited, phase 1 further down asks after
        // them. An object recorded in phase 0 is not asked a second time, so it enters p_hits
        // once.
        const bool recorded = p_predicate && p_predicate(object, type, p_context, 0, &goOn, &descend);
        // Recording comes before the look at the stop flag, so an object that both matches and
        // ends the walk is still kept.
        if (recorded)
            p_hits.append(p_hit(object, type));
        if (!goOn)
            break;
        if (type == FPDF_PAGEOBJ_FORM && p_descend && descend) {
            // forEachFormObject calls back into this function, so nested forms are walked to any
            // depth. It sets goOn to true on entry and clears it if the predicate stopped among
            // the children; that stop then ends this list too, before the form gets its phase 1.
            VyPDFAnnotationHelper::forEachFormObject(p_page, object, p_descend, p_predicate, p_context, p_reverse,
                                                     p_hits, &goOn);
            if (!goOn)
                break;
        }
        if (!recorded) {
            goOn = true;
            if (p_predicate && p_predicate(object, type, p_context, 1, &goOn, &descend))
                p_hits.append(p_hit(object, type));
        }
    }
    // The flag is only cleared here, never set to true; forEachPageObject and forEachFormObject do
    // that before they call.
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
    // Later objects of a list are painted over earlier ones, so going from the last to the first
    // makes the first hit the topmost.
    for (int i = p_count - 1; i >= 0; --i) {
        FPDF_PAGEOBJECT object = p_objectAt(i);
        if (!object)
            continue;
        const auto type = static_cast<unsigned int>(FPDFPageObj_GetType(object));
        if (type == FPDF_PAGEOBJ_FORM && p_descend) {
            FS_MATRIX m {1, 0, 0, 1, 0, 0};
            // Stays false both when the matrix cannot be read and when it has no inverse, such as
            // a scale of 0. The children are then skipped, but the form object itself is still
            // tested below.
            bool invertible = false;
            const QTransform toForm =
                    FPDFFormObj_GetMatrix(object, &m) ? transformOf(m).inverted(&invertible) : QTransform();
            if (invertible) {
                // A copy, because the objects further down this list still need the point in the
                // outer space.
                VyPDFAnnotationHelper::PageItemContext inner = p_context;
                // With a form matrix of 2 0 0 2 100 50, the outer point (140, 90) becomes (20, 20)
                // inside the form. Nested forms each apply their own inverse in turn.
                inner.point = toForm.map(p_context.point);
                const int count = FPDFFormObj_CountObjects(object);
                auto childAt = [object](int p_index) { return FPDFFormObj_GetObject(object, (unsigned long)p_index); };
                if (findHit(VyPDFFormObj_GetHolder(object), count, childAt, p_descend, inner, p_found))
                    return true;
            }
        }
        bool goOn = true;
        bool descend = true;
        // Phase 1 is passed because isPageItemHit refuses everything in phase 0. The two flags
        // only satisfy its signature; the return value alone decides here.
        if (VyPDFAnnotationHelper::isPageItemHit(object, type, &p_context, 1, &goOn, &descend)) {
            p_found = qMakePair(object, p_holder);
            return true;
        }
    }
    return false;
}

} // namespace

// A PDF image fills the unit square of its own space, so mapping that square by the object's
// matrix gives its true outline, slanted or rotated if need be. The result is in the space of the
// list the image belongs to, which for a child of a form is the form's space. It is empty for
// null, for other object types and for an unreadable matrix.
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
    return transformOf(m).map(QPolygonF(QRectF(0, 0, 1, 1)));
}

// Expects the point in page space and returns the object with the holder of the list it was found
// in, the page or the innermost form. Both are null when nothing is hit. The engine lock is held
// for the whole search and taken again by the calls below it, so it has to allow nesting on one
// thread.
QPair<FPDF_PAGEOBJECT, VYPDF_OBJECTHOLDER> VyPDFAnnotationHelper::pageObjectAt(VyPDFDocument *p_document,
                                                                               FPDF_PAGE p_page, int p_pageIndex,
                                                                               const QPointF &p_point, bool p_descend)
{
    QPair<FPDF_PAGEOBJECT, VYPDF_OBJECTHOLDER> found(nullptr, nullptr);
    if (!p_document || !p_page)
        return found;
    VyPDFEngineLocker locker;
    PageItemContext context {p_point, p_document, p_pageIndex};
    auto objectAt = [p_page](int p_index) { return FPDFPage_GetObject(p_page, p_index); };
    findHit(pageHolder(p_page), FPDFPage_CountObjects(p_page), objectAt, p_descend, context, found);
    return found;
}

// Has the shape of a PageObjectPredicate, so it can drive the walkers as well as findHit;
// p_context must then point to a PageItemContext. Refusing phase 0 lets the children of a form be
// tested before the form.
bool VyPDFAnnotationHelper::isPageItemHit(FPDF_PAGEOBJECT p_object, unsigned int p_objectType, void *p_context,
                                          int p_phase, bool *p_continue, bool *p_descend)
{
    Q_UNUSED(p_descend)
    if (p_phase == 0 || !p_object || !p_context)
        return false;
    const auto *context = static_cast<const PageItemContext *>(p_context);
    VyPDFEngineLocker locker;
    // The objects of the program's own text boxes and signs are found by the
    // outline of the box or sign they were written for, not by their own
    // bounds; an object whose box or sign the private data does not know
    // lets the point through. The walk goes on either way.
    if (hasMark(p_object, "XXVYPDF_TextFrag")) {
        VyPDFBasePrivateData::BaseTextDocument *box = textBoxOfObject(context->document, p_object, context->pageIndex);
        return box && textBoxContains(context->document, box, context->pageIndex, context->point);
    }
    if (hasMark(p_object, "XXVYPDF_Sign"))
        return signContains(signOfObject(context->document, p_object, context->pageIndex), context->point);
    // Beyond the marked objects only images count as items; unmarked text, paths and forms never
    // hit.
    if (p_objectType != FPDF_PAGEOBJ_IMAGE)
        return false;
    float left = 0, bottom = 0, right = 0, top = 0;
    if (!FPDFPageObj_GetBounds(p_object, &left, &bottom, &right, &top))
        return false;
    // A quick rejection by the upright bounds before the exact outline is built.
    if (!QRectF(QPointF(left, bottom), QPointF(right, top)).normalized().contains(context->point))
        return false;
    // The bounds of a turned image also cover corners where nothing is drawn. A square of side 100
    // turned by 45 degrees has bounds about 141 wide, twice its own area, so the point must lie in
    // the quad as well.
    const QPolygonF quad = imageObjectQuad(p_object);
    if (quad.isEmpty() || !quad.containsPoint(context->point, Qt::OddEvenFill))
        return false;
    if (p_continue)
        *p_continue = false;
    return true;
}

// When reversed, the pages are taken from the last as well as the objects on each. Hits of all
// visited pages are appended to p_hits, which is not cleared first.
void VyPDFAnnotationHelper::forEachPageObjectInPages(const QList<FPDF_PAGE> &p_pages, bool p_descend,
                                                     const PageObjectPredicate &p_predicate, void *p_context,
                                                     bool p_reverse, QList<PageObjectHit> &p_hits)
{
    for (int k = 0; k < p_pages.size(); ++k) {
        bool goOn = true;
        forEachPageObject(p_pages.at(p_reverse ? p_pages.size() - 1 - k : k), p_descend, p_predicate, p_context,
                          p_reverse, p_hits, &goOn);
        // A stop on one page ends the walk over the remaining pages too.
        if (!goOn)
            return;
    }
}

void VyPDFAnnotationHelper::forEachPageObject(FPDF_PAGE p_page, bool p_descend, const PageObjectPredicate &p_predicate,
                                              void *p_context, bool p_reverse, QList<PageObjectHit> &p_hits,
                                              bool *p_continue)
{
    // Set before the page is checked, so a null page counts as walked to its end and
    // forEachPageObjectInPages goes on to the next one.
    if (p_continue)
        *p_continue = true;
    if (!p_page)
        return;
    VyPDFEngineLocker locker;
    walkObjects(
            FPDFPage_CountObjects(p_page), p_descend, p_predicate, p_context, p_reverse, p_hits, p_continue, p_page,
            [p_page](int p_index) { return FPDFPage_GetObject(p_page, p_index); },
            [p_page](FPDF_PAGEOBJECT p_object, unsigned int p_type) {
                // The null last member marks an object lying directly on the page; children of a
                // form carry the form there.
                return PageObjectHit {p_object, p_type, p_page, pageHolder(p_page), nullptr};
            });
}

// p_page is only passed on into the hit records; the objects themselves come from p_form.
void VyPDFAnnotationHelper::forEachFormObject(FPDF_PAGE p_page, FPDF_PAGEOBJECT p_form, bool p_descend,
                                              const PageObjectPredicate &p_predicate, void *p_context, bool p_reverse,
                                              QList<PageObjectHit> &p_hits, bool *p_continue)
{
    if (p_continue)
        *p_continue = true;
    if (!p_form)
        return;
    VyPDFEngineLocker locker;
    const VYPDF_OBJECTHOLDER holder = VyPDFFormObj_GetHolder(p_form);
    walkObjects(
            FPDFFormObj_CountObjects(p_form), p_descend, p_predicate, p_context, p_reverse, p_hits, p_continue, p_page,
            [p_form](int p_index) { return FPDFFormObj_GetObject(p_form, (unsigned long)p_index); },
            [p_page, holder, p_form](FPDF_PAGEOBJECT p_object, unsigned int p_type) {
                return PageObjectHit {p_object, p_type, p_page, holder, p_form};
            });
}
