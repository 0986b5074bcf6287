/*
 * Builds a page's form layer: the widget to leave out of normal drawing and, unless printing, a
 * callback that draws the overlay; an XFA form gets an empty layer.
 */
#include "formfill/form_layer.h"

#include "core/page.h"
#include "formfill/filler.h"
#include "forms/field_model.h"

namespace vy {
namespace formfill {

FormLayer formLayer(FPDF_FORMHANDLE form, const forms::Pdf &pdf, FPDF_PAGE page, int flags)
{
    FormLayer layer;
    if (forms::isXfa(pdf))
        return layer;
    layer.skip = replacedWidget(form, pdf, page->obj);
    if (!(flags & FPDF_PRINTING)) {
        pdf_obj *pageObj = page->obj;
        layer.overlay = [form, &pdf, pageObj](fz_context *, fz_device *dev, fz_matrix userToDevice) {
            drawOverlay(form, pdf, pageObj, dev, userToDevice);
        };
    }
    return layer;
}

} // namespace formfill
} // namespace vy
