#pragma once

#include <fpdfview.h>
#include <vypdf_content.h>

#include <QList>
#include <QPair>
#include <QPointF>
#include <QPolygonF>

#include <functional>

class VyPDFDocument;

// Questions about a page that the interaction asks when the user presses
// the mouse on it, answered from the document itself; static operations
// only. Every walk holds the engine lock for its whole length.
class VyPDFAnnotationHelper
{
public:
    VyPDFAnnotationHelper() = delete;

    // ---- Page objects ---------------------------------------------------------

    // One visited or found page object: its engine type (1 text, 2 path,
    // 3 image, 5 form), the page, the object list it lies in (the page for
    // an object of the page, else the form's list) and the form holding it.
    struct PageObjectHit
    {
        FPDF_PAGEOBJECT object = nullptr;
        unsigned int objectType = 0;
        FPDF_PAGE page = nullptr;
        VYPDF_OBJECTHOLDER holder = nullptr;
        FPDF_PAGEOBJECT form = nullptr;
    };

    // Asked of every object of a walk: phase 0 before a form's children are
    // visited, phase 1 after them. True records the object; clearing
    // *p_continue stops the whole walk, clearing *p_descend skips the
    // object's children. Both flags are set before phase 0, the continue
    // flag again before phase 1.
    using PageObjectPredicate = std::function<bool(FPDF_PAGEOBJECT p_object, unsigned int p_objectType, void *p_context,
                                                   int p_phase, bool *p_continue, bool *p_descend)>;

    // What isPageItemHit is given as context: the point in PDF user space
    // of the page, the document and the page index.
    struct PageItemContext
    {
        QPointF point;
        VyPDFDocument *document = nullptr;
        int pageIndex = -1;
    };

    // The topmost image, text-box or sign object under the point (PDF user
    // space of the page), with the list it lies in; with p_descend also
    // inside form XObjects, placed as the forms are. (null, null) when none.
    static QPair<FPDF_PAGEOBJECT, VYPDF_OBJECTHOLDER> pageObjectAt(VyPDFDocument *p_document, FPDF_PAGE p_page,
                                                                   int p_pageIndex, const QPointF &p_point,
                                                                   bool p_descend);
    // The predicate of pageObjectAt (context: a PageItemContext). Images
    // are hit inside their quadrilateral, which ends the walk; objects of
    // the program's own text boxes and signs by the outline of the box or
    // sign they belong to; anything else is transparent.
    static bool isPageItemHit(FPDF_PAGEOBJECT p_object, unsigned int p_objectType, void *p_context, int p_phase,
                              bool *p_continue, bool *p_descend);

    // Walks the objects of the pages of the list (from the last page when
    // reversed), of one page, or of one form object (from the last object
    // when reversed), into forms with p_descend; recorded objects go to
    // p_hits. p_continue, when given, is cleared when the walk was stopped.
    static void forEachPageObjectInPages(const QList<FPDF_PAGE> &p_pages, bool p_descend,
                                         const PageObjectPredicate &p_predicate, void *p_context, bool p_reverse,
                                         QList<PageObjectHit> &p_hits);
    static void forEachPageObject(FPDF_PAGE p_page, bool p_descend, const PageObjectPredicate &p_predicate,
                                  void *p_context, bool p_reverse, QList<PageObjectHit> &p_hits,
                                  bool *p_continue = nullptr);
    static void forEachFormObject(FPDF_PAGE p_page, FPDF_PAGEOBJECT p_form, bool p_descend,
                                  const PageObjectPredicate &p_predicate, void *p_context, bool p_reverse,
                                  QList<PageObjectHit> &p_hits, bool *p_continue = nullptr);
};

// The unit square mapped through the image object's matrix; empty for a
// null object or one that is no image.
QPolygonF imageObjectQuad(FPDF_PAGEOBJECT p_object);
