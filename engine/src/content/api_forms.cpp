// Form objects: the objects inside a form XObject and its matrix.
#include "content/api_support.h"

#include "content/form_holder.h"
#include "content/form_object.h"
#include "content/form_sharing.h"

#include "vypdf_content.h"

using namespace vy::content;

extern "C" {

// An empty form counts 0, while -1 means that formOf gave no holder for the handle.
int FPDFFormObj_CountObjects(FPDF_PAGEOBJECT form_object)
{
    return vy::entry(-1, [&](fz_context *ctx) {
        FormHolder *f = formOf(ctx, objectOf(form_object));
        return f ? (int)f->objects.size() : -1;
    });
}

FPDF_PAGEOBJECT FPDFFormObj_GetObject(FPDF_PAGEOBJECT form_object, unsigned long index)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> FPDF_PAGEOBJECT {
        FormHolder *f = formOf(ctx, objectOf(form_object));
        // The unsigned index needs no check below zero: a negative int passed by a caller turns
        // into a huge value and fails here.
        if (!f || index >= f->objects.size())
            return nullptr;
        return handleOf(f->objects[index].get());
    });
}

FPDF_BOOL FPDFFormObj_GetMatrix(FPDF_PAGEOBJECT form_object, FS_MATRIX *matrix)
{
    return withObject<FormObject>(form_object, 0, [&](fz_context *, FormObject &f) { return getMatrix(f, matrix); });
}

VYPDF_OBJECTHOLDER VyPDFFormObj_GetHolder(FPDF_PAGEOBJECT form_object)
{
    return vy::entry(nullptr, [&](fz_context *ctx) {
        // VyPDFPage_OwnFormHolder reads this handle back as a Holder *, without pointer
        // adjustment, so Holder has to stay at the very start of FormHolder.
        return reinterpret_cast<VYPDF_OBJECTHOLDER>(formOf(ctx, objectOf(form_object)));
    });
}

int VyPDFPage_OwnFormHolder(FPDF_PAGE page, VYPDF_OBJECTHOLDER holder)
{
    return vy::entry(-1, [&](fz_context *ctx) {
        PageHolder *h = pageHolder(ctx, page);
        if (!h)
            return -1;
        // Null and the page's own handle both stand for the page's own list, hence 0. The page is
        // checked first, so a bad page gives -1 even with a null holder.
        if (!holder || reinterpret_cast<void *>(holder) == reinterpret_cast<void *>(page))
            return 0;
        return ownFormPath(ctx, page, h, reinterpret_cast<const Holder *>(holder));
    });
}

} // extern "C"
