// Drawing annotation appearance streams on top of the page contents.
#include "core/render_annots.h"

#include "annot/access.h"
#include "annot/wrapper.h"
#include "core/guarded.h"
#include "core/limits.h"
#include "core/scoped.h"

#include <cmath>
#include <cstring>

namespace vy {

namespace {

enum AnnotFlag { Hidden = 2, Print = 4, NoRotate = 16, NoView = 32 };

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
pdf_obj *drawnAppearance(fz_context *ctx, pdf_document *doc, pdf_obj *annot, bool printing, const AnnotFilter &filter)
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
    const bool widget = pdf_name_eq(ctx, subtype, PDF_NAME(Widget));
    if ((filter.widgetsOnly && !widget) || (filter.noWidgets && widget) || (filter.skip && annot == filter.skip))
        return nullptr;
    pdf_obj *oc = pdf_dict_get(ctx, annot, PDF_NAME(OC));
    if (oc && pdf_is_ocg_hidden(ctx, doc, nullptr, usage, oc))
        return nullptr;
    return normalAppearance(ctx, annot);
}

// For a NoRotate annotation on a turned page or view: the appearance
// placed upright at the device position of its rectangle's upper-left
// corner, at the scale of userToDevice. Unturned, the plain placement.
fz_matrix uprightPlacement(fz_rect rect, fz_matrix place, fz_matrix userToDevice)
{
    const fz_matrix &m = userToDevice;
    const float eps = 1e-6f;
    if (std::fabs(m.b) < eps && std::fabs(m.c) < eps && m.a > 0 && m.d < 0)
        return fz_concat(place, userToDevice);
    const float scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    const fz_point corner = fz_transform_point_xy(rect.x0, rect.y1, userToDevice);
    fz_matrix upright = fz_translate(-rect.x0, -rect.y1);
    upright = fz_concat(upright, fz_scale(scale, -scale));
    upright = fz_concat(upright, fz_translate(corner.x, corner.y));
    return fz_concat(place, upright);
}

// Records the annotation into list: its appearance as a form XObject, so
// MuPDF applies its Matrix, BBox clip, group and resources exactly as for
// any form. The form is shown straight, not through a Do operator, so an
// appearance stream whose dictionary lacks /Subtype /Form (which other
// readers draw) is drawn too. False when it draws nothing. Throws MuPDF
// errors; holds no scoped wrapper.
bool recordOne(fz_context *ctx, pdf_document *doc, pdf_obj *annot, fz_display_list *list, fz_matrix userToDevice,
               fz_default_colorspaces *defaults, bool printing, const AnnotFilter &filter, fz_cookie *cookie)
{
    pdf_obj *ap = drawnAppearance(ctx, doc, annot, printing, filter);
    fz_matrix place;
    if (!ap || !placement(ctx, annot, ap, place))
        return false;
    // As for a form drawn by Do: its own optional content can hide it.
    const char *usage = printing ? "Print" : "View";
    pdf_obj *oc = pdf_dict_get(ctx, ap, PDF_NAME(OC));
    if (oc && pdf_is_ocg_hidden(ctx, doc, nullptr, usage, oc))
        return false;
    if (pdf_dict_get_int(ctx, annot, PDF_NAME(F)) & NoRotate)
        place = uprightPlacement(pdf_dict_get_rect(ctx, annot, PDF_NAME(Rect)), place, userToDevice);
    else
        place = fz_concat(place, userToDevice);

    fz_device *dev = nullptr;
    pdf_processor *proc = nullptr;
    fz_var(dev);
    fz_var(proc);
    fz_try(ctx)
    {
        dev = fz_new_list_device(ctx, list);
        if (defaults)
            fz_set_default_colorspaces(ctx, dev, defaults);
        proc = pdf_new_run_processor(ctx, dev, place, usage, nullptr, defaults, cookie);
        proc->op_q(ctx, proc);
        proc->op_Do_form(ctx, proc, "Ap", ap, nullptr);
        proc->op_Q(ctx, proc);
        pdf_close_processor(ctx, proc);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx)
    {
        pdf_drop_processor(ctx, proc);
        fz_drop_device(ctx, dev);
    }
    fz_catch(ctx) fz_rethrow(ctx);
    return true;
}

// Draws the index-th entry of /Annots when it is a form field (widgets)
// or when it is not (!widgets). An appearance that fails part way has
// drawn nothing: it is recorded in full before it is replayed onto dev.
// Throws EngineError.
void runOne(fz_context *ctx, pdf_document *doc, pdf_obj *annots, int index, bool widgets, fz_device *dev,
            fz_matrix userToDevice, fz_default_colorspaces *defaults, bool printing, const AnnotFilter &filter,
            fz_cookie *cookie)
{
    pdf_obj *annot = nullptr;
    bool widget = false;
    checked(ctx, [&] {
        annot = pdf_resolve_indirect(ctx, pdf_array_get(ctx, annots, index));
        if (!pdf_is_dict(ctx, annot))
            annot = nullptr;
        else
            widget = pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Widget));
    });
    if (!annot || widget != widgets)
        return;
    // As the engine's annotation list does: a missing appearance is
    // generated (and kept) when the annotation is looked at. A pass that
    // draws only form fields leaves the other annotations as they are.
    if ((!filter.widgetsOnly || widget) && !(filter.noWidgets && widget))
        annot::Wrapper(ctx, doc, annot);
    DisplayListRef list;
    bool drawn = false;
    checked(ctx, [&] {
        list.reset(fz_new_display_list(ctx, fz_infinite_rect));
        drawn = recordOne(ctx, doc, annot, list.get(), userToDevice, defaults, printing, filter, cookie);
    });
    if (drawn)
        checked(ctx, [&] { fz_run_display_list(ctx, list.get(), dev, fz_identity, fz_infinite_rect, cookie); });
}

} // namespace

pdf_obj *normalAppearance(fz_context *ctx, pdf_obj *annot)
{
    return annot::appearanceStream(ctx, annot, 0);
}

void runAnnotationAppearances(fz_context *ctx, pdf_document *doc, pdf_obj *page, fz_device *dev, fz_matrix userToDevice,
                              fz_default_colorspaces *defaults, bool printing, const AnnotFilter &filter,
                              fz_cookie *cookie)
{
    pdf_obj *annots = nullptr;
    int n = 0;
    checked(ctx, [&] {
        annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
        n = pdf_array_len(ctx, annots);
    });
    // Form fields come last, over the other annotations, in every pass:
    // so a page looks the same whether the widgets are drawn here or by a
    // form environment's layer (which draws over the page's annotations).
    for (bool widgets : {false, true}) {
        if ((widgets && filter.noWidgets) || (!widgets && filter.widgetsOnly))
            continue;
        for (int i = 0; i < n; ++i) {
            try {
                runOne(ctx, doc, annots, i, widgets, dev, userToDevice, defaults, printing, filter, cookie);
            } catch (const EngineError &e) {
                // A broken appearance is skipped; running out of memory or
                // a cancelled render ends the pass.
                if (e.code() == FZ_ERROR_MEMORY || vy::aborted(cookie))
                    throw;
            }
        }
    }
}

} // namespace vy
