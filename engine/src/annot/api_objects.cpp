// Page objects in annotation appearances: Ink and Stamp annotations take
// objects into their normal appearance, which the content writer then
// rewrites from its object list.
#include "annot/api_support.h"
#include "annot/generator.h"

#include "content/api_support.h"
#include "content/form_holder.h"
#include "content/generator.h"
#include "content/parser.h"

#include "fpdf_annot.h"

namespace {

using namespace vy::annot;

// The object list of the annotation's normal appearance, parsed on first
// use and kept with the context.
vy::content::FormHolder *formOfAppearance(fz_context *ctx, FPDF_ANNOTATION annot, pdf_document *doc, pdf_obj *stream)
{
    if (annot->form && annot->form->dict.get() == stream)
        return annot->form.get();
    pdf_obj *resources = nullptr;
    vy::checked(ctx, [&] { resources = pdf_dict_get(ctx, stream, PDF_NAME(Resources)); });
    annot->form = std::make_unique<vy::content::FormHolder>(doc, stream, resources);
    vy::content::parseHolder(ctx, annot->form.get());
    return annot->form.get();
}

} // namespace

extern "C" {

FPDF_BOOL FPDFAnnot_AppendObject(FPDF_ANNOTATION annot, FPDF_PAGEOBJECT obj)
{
    return withContext(annot, 0, [&](fz_context *ctx, const Annot &a) {
        vy::content::PageObject *o = vy::content::objectOf(obj);
        const int subtype = subtypeOf(ctx, a);
        // An object another list owns stays there.
        if (!o || o->owner || (subtype != FPDF_ANNOT_INK && subtype != FPDF_ANNOT_STAMP))
            return 0;
        pdf_obj *stream = nullptr;
        vy::checked(ctx, [&] { stream = appearanceStream(ctx, a.dict, 0); });
        if (!stream) {
            generateEmptyAP(ctx, a.pdf(), a.dict);
            vy::checked(ctx, [&] { stream = appearanceStream(ctx, a.dict, 0); });
        }
        if (!stream)
            return 0;
        vy::checked(ctx, [&] { stream = pdf_resolve_indirect(ctx, stream); });
        vy::content::FormHolder *form = formOfAppearance(ctx, annot, a.pdf(), stream);
        form->append(std::unique_ptr<vy::content::PageObject>(o));
        vy::content::finishInsert(form, o, false);
        vy::content::generateFormContent(ctx, form, false);
        return 1;
    });
}

} // extern "C"
