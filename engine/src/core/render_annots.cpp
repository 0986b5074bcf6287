// Drawing annotation appearance streams on top of the page contents.
#include "core/render_annots.h"

#include "annot/access.h"
#include "annot/wrapper.h"
#include "core/guarded.h"
#include "core/scoped.h"

#include <cstring>

namespace vy {

namespace {

enum AnnotFlag { Hidden = 2, Print = 4, NoView = 32 };

// The matrix that places an appearance with the given BBox and Matrix
// into the annotation rectangle (the algorithm of the PDF format: the
// transformed box is fitted to Rect). Throws MuPDF errors.
bool placement(fz_context *ctx, pdf_obj *annot, pdf_obj *ap, fz_matrix &out)
{
    const fz_rect rect = pdf_dict_get_rect(ctx, annot, PDF_NAME(Rect));
    const fz_rect bbox = pdf_dict_get_rect(ctx, ap, PDF_NAME(BBox));
    const fz_matrix matrix = pdf_dict_get_matrix(ctx, ap, PDF_NAME(Matrix));
    const fz_rect tb = fz_transform_rect(bbox, matrix);
    const float tw = tb.x1 - tb.x0, th = tb.y1 - tb.y0;
    const float rw = rect.x1 - rect.x0, rh = rect.y1 - rect.y0;
    if (!(tw > 0) || !(th > 0))
        return false;
    const float sx = rw / tw, sy = rh / th;
    out = fz_make_matrix(sx, 0, 0, sy, rect.x0 - tb.x0 * sx, rect.y0 - tb.y0 * sy);
    return true;
}

// The appearance to draw for an annotation; null when it is not drawn.
// The annotation's CA is not applied on top: an appearance carries its own
// opacity (generated ones in their graphics state). Throws MuPDF errors.
pdf_obj *drawnAppearance(fz_context *ctx, pdf_document *doc, pdf_obj *annot, bool printing, bool widgetsOnly)
{
    const char *usage = printing ? "Print" : "View";
    const int flags = pdf_dict_get_int(ctx, annot, PDF_NAME(F));
    if (!pdf_is_dict(ctx, annot) || (flags & Hidden))
        return nullptr;
    if (printing ? !(flags & Print) : (flags & NoView))
        return nullptr;
    // Pop-ups belong to the viewer's note windows, never to the page.
    pdf_obj *subtype = pdf_dict_get(ctx, annot, PDF_NAME(Subtype));
    if (pdf_name_eq(ctx, subtype, PDF_NAME(Popup)))
        return nullptr;
    if (widgetsOnly && !pdf_name_eq(ctx, subtype, PDF_NAME(Widget)))
        return nullptr;
    pdf_obj *oc = pdf_dict_get(ctx, annot, PDF_NAME(OC));
    if (oc && pdf_is_ocg_hidden(ctx, doc, nullptr, usage, oc))
        return nullptr;
    return normalAppearance(ctx, annot);
}

// Draws the index-th entry of /Annots. Throws EngineError.
void runOne(fz_context *ctx, pdf_document *doc, pdf_obj *annots, int index, fz_device *dev, fz_matrix userToDevice,
            bool printing, bool widgetsOnly)
{
    pdf_obj *annot = nullptr;
    checked(ctx, [&] {
        annot = pdf_resolve_indirect(ctx, pdf_array_get(ctx, annots, index));
        if (!pdf_is_dict(ctx, annot))
            annot = nullptr;
    });
    if (!annot)
        return;
    // As the engine's annotation list does: a missing appearance is
    // generated (and kept) when the annotation is looked at.
    annot::Wrapper(ctx, doc, annot);
    // A two-operator content stream that paints the appearance as a form
    // XObject: MuPDF then applies its Matrix, BBox clip, group and
    // resources exactly as for any form.
    ObjRef res;
    BufferRef contents;
    ProcessorRef proc;
    checked(ctx, [&] {
        pdf_obj *ap = drawnAppearance(ctx, doc, annot, printing, widgetsOnly);
        fz_matrix place;
        if (!ap || !placement(ctx, annot, ap, place))
            return;
        res.reset(pdf_new_dict(ctx, doc, 1));
        pdf_obj *xobjects = pdf_dict_put_dict(ctx, res.get(), PDF_NAME(XObject), 1);
        pdf_dict_puts(ctx, xobjects, "Ap", ap);
        contents.reset(fz_new_buffer(ctx, 32));
        fz_append_string(ctx, contents.get(), "q /Ap Do Q");
        proc.reset(pdf_new_run_processor(ctx, dev, fz_concat(place, userToDevice), printing ? "Print" : "View", nullptr,
                                         nullptr, nullptr));
        pdf_process_glyph(ctx, proc.get(), doc, res.get(), contents.get());
        pdf_close_processor(ctx, proc.get());
    });
}

} // namespace

pdf_obj *normalAppearance(fz_context *ctx, pdf_obj *annot)
{
    return annot::appearanceStream(ctx, annot, 0);
}

void runAnnotationAppearances(fz_context *ctx, pdf_document *doc, pdf_obj *page, fz_device *dev, fz_matrix userToDevice,
                              bool printing, bool widgetsOnly)
{
    pdf_obj *annots = nullptr;
    int n = 0;
    checked(ctx, [&] {
        annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        n = pdf_array_len(ctx, annots);
    });
    for (int i = 0; i < n; ++i) {
        try {
            runOne(ctx, doc, annots, i, dev, userToDevice, printing, widgetsOnly);
        } catch (const EngineError &e) {
            // A broken appearance is skipped; running out of memory ends
            // the pass.
            if (e.code() == FZ_ERROR_MEMORY)
                throw;
        }
    }
}

} // namespace vy
