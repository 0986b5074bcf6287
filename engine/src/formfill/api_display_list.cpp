// A form environment's layer recorded onto a page's display list, so that
// the render threads draw the form with the page, without the engine lock.
#include "core/display_list.h"
#include "core/entry.h"
#include "core/page.h"
#include "formfill/environment.h"
#include "formfill/form_layer.h"

extern "C" {

int VyPDFDisplayList_AddFormLayer(VYPDF_DISPLAYLIST list, FPDF_FORMHANDLE form, FPDF_PAGE page, int flags)
{
    return vy::entry(0, [&](fz_context *ctx) {
        if (!list || !form || !page || page->doc != form->document || !page->obj || !form->document->pdf)
            return 0;
        const vy::forms::Pdf pdf(ctx, form->document);
        const vy::FormLayer layer = vy::formfill::formLayer(form, pdf, page, flags);
        return vy::recordFormLayer(ctx, list, page, flags, layer) ? 1 : 0;
    });
}

} // extern "C"
