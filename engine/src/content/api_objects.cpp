// Page objects of every kind: lifetime, kind, bounds, matrix, the changed
// flag and the clip path.
#include "content/api_support.h"

#include "content/image_object.h"
#include "content/text_object.h"
#include "core/guarded.h"

#include "vypdf_content.h"

namespace vy {
namespace content {

// The graphics state is tested first, so an image's dictionary is read only when blend mode, both
// alphas and soft mask are all neutral. A stroke alpha of 0.5 counts even on an object that is not
// stroked.
bool hasTransparency(fz_context *ctx, PageObject &o)
{
    const GeneralState &g = *o.general();
    if (g.blend != 0 || g.fillAlpha != 1 || g.strokeAlpha != 1 || g.softMask)
        return true;
    if (o.type() != PageObject::Image)
        return false;
    int has = 0;
    // An image without a stream object has no dictionary to look in and counts as opaque. Only the
    // presence of SMask or Mask matters here, not what they hold.
    if (pdf_obj *s = static_cast<ImageObject &>(o).stream.get())
        guarded(ctx, [&] { has = pdf_dict_get(ctx, s, PDF_NAME(SMask)) || pdf_dict_get(ctx, s, PDF_NAME(Mask)); });
    return has != 0;
}

int getMatrix(PageObject &o, FS_MATRIX *matrix)
{
    if (!matrix || o.type() == PageObject::Unknown)
        return 0;
    *matrix = toFs(o.matrix);
    return 1;
}

int setMatrix(PageObject &o, const FS_MATRIX *matrix)
{
    if (!matrix || o.type() == PageObject::Unknown)
        return 0;
    // The new matrix replaces the old one outright, where FPDFPageObj_Transform hands its matrix
    // to the object's own transform().
    o.matrix = toFz(*matrix);
    o.markDirty();
    return 1;
}

} // namespace content
} // namespace vy

using namespace vy::content;

extern "C" {

void FPDFPageObj_Destroy(FPDF_PAGEOBJECT page_obj)
{
    withObject(page_obj, [](fz_context *, PageObject &o) {
        // An object with an owner is left alone, since deleting it here would leave the owner with
        // a dangling pointer. Only an object that nobody owns is freed, and its handle is dead
        // afterwards.
        if (!o.owner)
            delete &o;
    });
}

// Copies text objects only; a handle of another kind, or a null one, gives null.
FPDF_PAGEOBJECT VyPDFPageObj_Clone(FPDF_PAGEOBJECT page_obj)
{
    return withObject<TextObject>(page_obj, nullptr, [](fz_context *, TextObject &t) {
        std::unique_ptr<TextObject> c = t.clone();
        // The copy was read from no content stream, so both records of the source's streams are
        // reset. Otherwise it would be taken for a part of the stream its source came from.
        c->streamSet.clear();
        c->contentStream = -1;
        return handleOf(c.release());
    });
}

int FPDFPageObj_GetType(FPDF_PAGEOBJECT page_object)
{
    return withObject(page_object, FPDF_PAGEOBJ_UNKNOWN, [](fz_context *, PageObject &o) { return (int)o.type(); });
}

FPDF_BOOL FPDFPageObj_HasTransparency(FPDF_PAGEOBJECT page_object)
{
    return withObject(page_object, 0, [](fz_context *ctx, PageObject &o) { return hasTransparency(ctx, o) ? 1 : 0; });
}

FPDF_BOOL FPDFPageObj_GetBounds(FPDF_PAGEOBJECT page_object, float *left, float *bottom, float *right, float *top)
{
    return withObject(page_object, 0, [&](fz_context *, PageObject &o) {
        if (!left || !bottom || !right || !top)
            return 0;
        const fz_rect bounds = o.bounds();
        // A box without width or height is empty: x from 10 to 10 makes this return 0 for a path
        // or text, with the four outputs untouched. An image reports its box even then.
        if (fz_is_empty_rect(bounds) && o.type() != PageObject::Image)
            return 0;
        *left = bounds.x0, *bottom = bounds.y0, *right = bounds.x1, *top = bounds.y1;
        return 1;
    });
}

void FPDFPageObj_Transform(FPDF_PAGEOBJECT page_object, double a, double b, double c, double d, double e, double f)
{
    withObject(page_object, [&](fz_context *, PageObject &o) {
        o.transform(fz_make_matrix((float)a, (float)b, (float)c, (float)d, (float)e, (float)f));
    });
}

FPDF_BOOL FPDFPageObj_GetMatrix(FPDF_PAGEOBJECT page_object, FS_MATRIX *matrix)
{
    return withObject(page_object, 0, [&](fz_context *, PageObject &o) { return getMatrix(o, matrix); });
}

FPDF_BOOL FPDFPageObj_SetMatrix(FPDF_PAGEOBJECT page_object, const FS_MATRIX *matrix)
{
    return withObject(page_object, 0, [&](fz_context *, PageObject &o) { return setMatrix(o, matrix); });
}

int VyPDFPageObj_SetDirty(FPDF_PAGEOBJECT page_obj)
{
    return withObject(page_obj, 0, [](fz_context *, PageObject &o) {
        o.markDirty();
        return 1;
    });
}

int VyPDFPageObj_HasClipPath(FPDF_PAGEOBJECT page_obj)
{
    return withObject(page_obj, 0, [](fz_context *, PageObject &o) { return o.clip()->paths.empty() ? 0 : 1; });
}

int VyPDFPageObj_RemoveClipPath(FPDF_PAGEOBJECT page_obj)
{
    return withObject(page_obj, 0, [](fz_context *, PageObject &o) {
        // A fresh empty clip path is set instead of a null one, because VyPDFPageObj_HasClipPath
        // dereferences clip() without a test. Emptying the old one in place would also change it
        // for whoever else shares the pointer.
        o.setClip(std::make_shared<ClipPath>());
        return 1;
    });
}

} // extern "C"
