// The kind of form a document holds, read from its catalog.
#include "forms/field_model.h"

namespace vy {
namespace forms {

// Derives the form type from the catalog: a missing AcroForm, a missing XFA entry and the
// NeedsRendering flag decide in turn, and both isXfa and the exported FPDF_GetFormType use the
// result.
int formType(const Pdf &pdf)
{
    pdf_obj *root = pdf.catalog();
    pdf_obj *form = root ? pdf.get(root, "AcroForm") : nullptr;
    if (!pdf.isDict(form))
        return FORMTYPE_NONE;
    if (!pdf.has(form, "XFA"))
        return FORMTYPE_ACRO_FORM;
    pdf_obj *needsRendering = pdf.get(root, "NeedsRendering");
    int full = 0;
    checked(pdf.ctx(),
            [&] { full = pdf_is_bool(pdf.ctx(), needsRendering) && pdf_to_bool(pdf.ctx(), needsRendering); });
    return full ? FORMTYPE_XFA_FULL : FORMTYPE_XFA_FOREGROUND;
}

bool isXfa(const Pdf &pdf)
{
    // Relies on both XFA constants being greater than FORMTYPE_ACRO_FORM.
    return formType(pdf) > FORMTYPE_ACRO_FORM;
}

} // namespace forms
} // namespace vy

extern "C" {

int FPDF_GetFormType(FPDF_DOCUMENT document)
{
    return vy::entry(FORMTYPE_NONE, [&](fz_context *ctx) {
        if (!document || !document->pdf)
            return FORMTYPE_NONE;
        return vy::forms::formType(vy::forms::Pdf(ctx, document));
    });
}

} // extern "C"
