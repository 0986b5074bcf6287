// The border: width, solid or dashed style and the dash array, from BS or,
// without BS, from the Border array [h v width dashes].
#include "annot/api_support.h"

#include "vypdf_annot.h"

namespace {

using namespace vy::annot;

// BS when it is a dictionary. Throws MuPDF errors.
pdf_obj *borderStyle(fz_context *ctx, pdf_obj *dict)
{
    // A BS of any other kind counts as missing, so the callers go on to Border.
    pdf_obj *bs = pdf_dict_get(ctx, dict, PDF_NAME(BS));
    return pdf_is_dict(ctx, bs) ? bs : nullptr;
}

// BS, made (Type Border) when missing. Throws MuPDF errors.
pdf_obj *makeBorderStyle(fz_context *ctx, pdf_obj *dict)
{
    // Once BS exists, dashArray no longer looks at Border. A Border of [0 0 1 [3 2]] reads as
    // dashed, but after a call that creates BS without S the style reads as solid.
    pdf_obj *bs = borderStyle(ctx, dict);
    if (!bs) {
        bs = pdf_dict_put_dict(ctx, dict, PDF_NAME(BS), 3);
        pdf_dict_put(ctx, bs, PDF_NAME(Type), PDF_NAME(Border));
    }
    return bs;
}

// The dash array and whether the style is dashed: BS's D when BS says D;
// without BS, Border's fourth entry when it is an array. Throws MuPDF
// errors.
pdf_obj *dashArray(fz_context *ctx, pdf_obj *dict, bool &dashed, bool &fromBS)
{
    // The result can be null although dashed is true, when BS says D but has no dash array.
    // Callers must therefore test the array itself and not rely on the flag.
    pdf_obj *bs = borderStyle(ctx, dict);
    fromBS = bs != nullptr;
    if (bs) {
        // D is both the style name for dashed, as the value of S, and the key of the dash array.
        dashed = pdf_name_eq(ctx, pdf_dict_get(ctx, bs, PDF_NAME(S)), PDF_NAME(D));
        return dashed ? pdf_dict_get(ctx, bs, PDF_NAME(D)) : nullptr;
    }
    pdf_obj *border = pdf_dict_get(ctx, dict, PDF_NAME(Border));
    // The dashes are the fourth entry, index 3, after the two radii and the width; a shorter array
    // has none.
    pdf_obj *dashes =
            pdf_is_array(ctx, border) && pdf_array_len(ctx, border) >= 4 ? pdf_array_get(ctx, border, 3) : nullptr;
    dashed = pdf_is_array(ctx, dashes);
    return dashed ? dashes : nullptr;
}

} // namespace

extern "C" {

float VyPDFAnnotDict_GetBorderWidth(VYPDF_ANNOTDICT dict)
{
    return withAnnot(dict, 0.0f, [&](fz_context *ctx, const Annot &a) {
        float width = 0;
        vy::checked(ctx, [&] { width = borderWidth(ctx, a.dict); });
        return width;
    });
}

FPDF_BOOL VyPDFAnnotDict_SetBorderWidth(VYPDF_ANNOTDICT dict, float width)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        // Written as a negated comparison so that NaN is refused along with negative widths.
        if (!(width >= 0))
            return 0;
        vy::checked(ctx, [&] { pdf_dict_put_real(ctx, makeBorderStyle(ctx, a.dict), PDF_NAME(W), width); });
        return 1;
    });
}

int VyPDFAnnotDict_GetBorderStyle(VYPDF_ANNOTDICT dict)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        bool dashed = false, fromBS = false;
        vy::checked(ctx, [&] { dashArray(ctx, a.dict, dashed, fromBS); });
        // Just two styles are told apart: beveled, inset and underline in BS also read as solid.
        return dashed ? int(VyPDFBorderStyle_Dashed) : int(VyPDFBorderStyle_Solid);
    });
}

int VyPDFAnnotDict_CountBorderDashes(VYPDF_ANNOTDICT dict)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        int n = 0;
        vy::checked(ctx, [&] {
            bool dashed = false, fromBS = false;
            pdf_obj *dashes = dashArray(ctx, a.dict, dashed, fromBS);
            // A dashed BS without a dash array counts 0, the same as a solid border.
            n = pdf_is_array(ctx, dashes) ? pdf_array_len(ctx, dashes) : 0;
        });
        return n;
    });
}

// The array has no length argument, so the caller must provide room for as many values as
// VyPDFAnnotDict_CountBorderDashes returns.
FPDF_BOOL VyPDFAnnotDict_GetBorderDashes(VYPDF_ANNOTDICT dict, float *dashes)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        int ok = 0;
        vy::checked(ctx, [&] {
            bool dashed = false, fromBS = false;
            pdf_obj *array = dashArray(ctx, a.dict, dashed, fromBS);
            // Success means that there is a place for dashes, not that there are some. From BS the
            // style must be dashed; without BS, Border must be an array of at least four entries.
            // So [0 0 1] gives 0, while [0 0 1 []] gives 1 and writes nothing.
            if (fromBS ? !dashed : !pdf_is_array(ctx, pdf_dict_get(ctx, a.dict, PDF_NAME(Border))))
                return;
            if (!fromBS && pdf_array_len(ctx, pdf_dict_get(ctx, a.dict, PDF_NAME(Border))) < 4)
                return;
            const int n = pdf_is_array(ctx, array) ? pdf_array_len(ctx, array) : 0;
            // A null buffer is refused only when there are values to write.
            if (n > 0 && !dashes)
                return;
            for (int i = 0; i < n; ++i)
                dashes[i] = numberAt(ctx, array, i);
            ok = 1;
        });
        return ok;
    });
}

FPDF_BOOL VyPDFAnnotDict_SetBorder(VYPDF_ANNOTDICT dict, float horizontal_radius, float vertical_radius,
                                   float border_width)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        // The negated comparisons refuse NaN as well as negative values.
        if (!(horizontal_radius >= 0) || !(vertical_radius >= 0) || !(border_width >= 0))
            return 0;
        vy::checked(ctx, [&] {
            // Puts a new array of three entries in place of the old one, so dashes held in Border
            // are lost. BS is left alone and still takes precedence in dashArray.
            pdf_obj *border = pdf_dict_put_array(ctx, a.dict, PDF_NAME(Border), 3);
            pdf_array_push_real(ctx, border, horizontal_radius);
            pdf_array_push_real(ctx, border, vertical_radius);
            pdf_array_push_real(ctx, border, border_width);
        });
        return 1;
    });
}

FPDF_BOOL VyPDFAnnotDict_SetBorderStyle(VYPDF_ANNOTDICT dict, int style, int count, const float *dashes)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        // Every style other than dashed is stored as solid, and count and dashes are then ignored.
        const bool dashed = style == VyPDFBorderStyle_Dashed;
        if (dashed && (count < 1 || !dashes))
            return 0;
        vy::checked(ctx, [&] {
            pdf_obj *bs = makeBorderStyle(ctx, a.dict);
            pdf_dict_put(ctx, bs, PDF_NAME(S), dashed ? PDF_NAME(D) : PDF_NAME(S));
            // Going back to solid leaves an earlier dash array in BS, which dashArray does not
            // read while S is not D.
            if (dashed) {
                pdf_obj *array = pdf_dict_put_array(ctx, bs, PDF_NAME(D), count);
                for (int i = 0; i < count; ++i)
                    pdf_array_push_real(ctx, array, dashes[i]);
            }
        });
        return 1;
    });
}

} // extern "C"
