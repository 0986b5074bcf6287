#include "render_annots.h"

#include <cstring>

namespace vy {

namespace {

enum AnnotFlag { Hidden = 2, Print = 4, NoView = 32 };

// The matrix that places an appearance with the given BBox and Matrix
// into the annotation rectangle (the algorithm of the PDF format: the
// transformed box is fitted to Rect).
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

void runOne(fz_context *ctx, pdf_document *doc, pdf_obj *annot, pdf_obj *ap, fz_device *dev, fz_matrix userToDevice,
            const char *usage)
{
    fz_matrix place;
    if (!placement(ctx, annot, ap, place))
        return;
    float alpha = 1.0f;
    if (pdf_obj *ca = pdf_dict_get(ctx, annot, PDF_NAME(CA)))
        if (pdf_is_number(ctx, ca))
            alpha = fz_clamp(pdf_to_real(ctx, ca), 0.0f, 1.0f);
    if (alpha <= 0.0f)
        return;

    // A two-operator content stream that paints the appearance as a form
    // XObject: MuPDF then applies its Matrix, BBox clip, group and
    // resources exactly as for any form.
    pdf_obj *res = nullptr;
    fz_buffer *contents = nullptr;
    pdf_processor *proc = nullptr;
    fz_var(res);
    fz_var(contents);
    fz_var(proc);
    fz_try(ctx)
    {
        res = pdf_new_dict(ctx, doc, 2);
        pdf_obj *xobjects = pdf_dict_put_dict(ctx, res, PDF_NAME(XObject), 1);
        pdf_dict_puts(ctx, xobjects, "Ap", ap);
        contents = fz_new_buffer(ctx, 64);
        if (alpha < 1.0f) {
            pdf_obj *gstates = pdf_dict_put_dict(ctx, res, PDF_NAME(ExtGState), 1);
            pdf_obj *gs = pdf_dict_puts_dict(ctx, gstates, "Ca", 2);
            pdf_dict_put_real(ctx, gs, PDF_NAME(CA), alpha);
            pdf_dict_put_real(ctx, gs, PDF_NAME(ca), alpha);
            fz_append_string(ctx, contents, "q /Ca gs /Ap Do Q");
        } else {
            fz_append_string(ctx, contents, "q /Ap Do Q");
        }
        proc = pdf_new_run_processor(ctx, dev, fz_concat(place, userToDevice), usage, nullptr, nullptr, nullptr);
        pdf_process_glyph(ctx, proc, doc, res, contents);
        pdf_close_processor(ctx, proc);
    }
    fz_always(ctx)
    {
        pdf_drop_processor(ctx, proc);
        fz_drop_buffer(ctx, contents);
        pdf_drop_obj(ctx, res);
    }
    fz_catch(ctx)
    {
        if (fz_caught(ctx) == FZ_ERROR_MEMORY)
            fz_rethrow(ctx);
    }
}

} // namespace

pdf_obj *normalAppearance(fz_context *ctx, pdf_obj *annot)
{
    pdf_obj *n = pdf_dict_get(ctx, pdf_dict_get(ctx, annot, PDF_NAME(AP)), PDF_NAME(N));
    if (pdf_is_stream(ctx, n))
        return n;
    if (pdf_is_dict(ctx, n)) {
        pdf_obj *as = pdf_dict_get(ctx, annot, PDF_NAME(AS));
        if (pdf_is_name(ctx, as)) {
            pdf_obj *state = pdf_dict_get(ctx, n, as);
            if (pdf_is_stream(ctx, state))
                return state;
        }
    }
    return nullptr;
}

void runAnnotationAppearances(fz_context *ctx, pdf_document *doc, pdf_obj *page, fz_device *dev, fz_matrix userToDevice,
                              bool printing, bool widgetsOnly)
{
    pdf_obj *annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    const int n = pdf_array_len(ctx, annots);
    const char *usage = printing ? "Print" : "View";
    for (int i = 0; i < n; ++i) {
        fz_try(ctx)
        {
            pdf_obj *annot = pdf_array_get(ctx, annots, i);
            const int flags = pdf_dict_get_int(ctx, annot, PDF_NAME(F));
            bool draw = pdf_is_dict(ctx, annot) && !(flags & Hidden);
            if (printing && !(flags & Print))
                draw = false;
            if (!printing && (flags & NoView))
                draw = false;
            // Pop-ups belong to the viewer's note windows, never to the page.
            pdf_obj *subtype = draw ? pdf_dict_get(ctx, annot, PDF_NAME(Subtype)) : nullptr;
            if (draw && pdf_name_eq(ctx, subtype, PDF_NAME(Popup)))
                draw = false;
            if (draw && widgetsOnly && !pdf_name_eq(ctx, subtype, PDF_NAME(Widget)))
                draw = false;
            pdf_obj *oc = draw ? pdf_dict_get(ctx, annot, PDF_NAME(OC)) : nullptr;
            if (oc && pdf_is_ocg_hidden(ctx, doc, nullptr, usage, oc))
                draw = false;
            pdf_obj *ap = draw ? normalAppearance(ctx, annot) : nullptr;
            if (ap)
                runOne(ctx, doc, annot, ap, dev, userToDevice, usage);
        }
        fz_catch(ctx)
        {
            if (fz_caught(ctx) == FZ_ERROR_MEMORY)
                fz_rethrow(ctx);
        }
    }
}

} // namespace vy
