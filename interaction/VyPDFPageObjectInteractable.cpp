/*
 * Identifies a page object by its engine handle and page, and queries its bounds under the engine
 * lock on each call.
 */
#include "VyPDFPageObjectInteractable.h"

#include "VyPDFLibrary.h"

#include <fpdf_pageobj.h>

VyPDFPageObjectInteractable::VyPDFPageObjectInteractable(VyPDFDocumentView *p_view, FPDF_PAGEOBJECT p_object,
                                                         VYPDF_OBJECTHOLDER p_holder, int p_page)
    : VyPDFInteractable(p_view, p_page), m_object(p_object), m_holder(p_holder)
{ }

QRectF VyPDFPageObjectInteractable::boundingRect() const
{
    VyPDFEngineLocker lock;
    float left = 0, bottom = 0, right = 0, top = 0;
    if (!m_object || !FPDFPageObj_GetBounds(m_object, &left, &bottom, &right, &top))
        return QRectF();
    // PDF's y axis points up, so QRectF's top() holds the lower edge.
    return QRectF(left, bottom, right - left, top - bottom).normalized();
}

bool VyPDFPageObjectInteractable::isSameObject(VyPDFInteractable *p_other) const
{
    auto *other = qobject_cast<VyPDFPageObjectInteractable *>(p_other);
    // The cast yields null for other kinds of interactable, which then compare unequal.
    return other && other->m_object == m_object && other->page() == page();
}
