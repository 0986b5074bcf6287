#pragma once

#include "VyPDFInteractable.h"

#include <vypdf_content.h>

// The interactable of one page object of the engine and the object list
// (the page or a form object) that holds it. Selectable, also together with
// others, movable beyond its page and available only under the Hand
// (Editor) tool. It holds the handles only and reads every geometry from
// the engine.
class VyPDFPageObjectInteractable : public VyPDFInteractable
{
    Q_OBJECT

public:
    VyPDFPageObjectInteractable(VyPDFDocumentView *p_view, FPDF_PAGEOBJECT p_object, VYPDF_OBJECTHOLDER p_holder,
                                int p_page);

    FPDF_PAGEOBJECT pageObject() const { return m_object; }
    VYPDF_OBJECTHOLDER holder() const { return m_holder; }

    bool isSelectable(int) const override { return true; }
    bool isMultiSelectable(int) const override { return true; }
    bool isActivatedByClick(bool) const override { return false; }
    bool isMovable() const override { return true; }
    bool isConfinedToPage() const override { return false; }
    bool paintsHoverFrame() const override { return false; }
    bool isAvailableForTool(bool p_editorMode) const override { return p_editorMode; }
    // The engine's bounds of the object in PDF user space, normalised.
    QRectF boundingRect() const override;
    // The same object on the same page, also through a subclass.
    bool isSameObject(VyPDFInteractable *p_other) const override;

protected:
    FPDF_PAGEOBJECT m_object;
    VYPDF_OBJECTHOLDER m_holder;
};
