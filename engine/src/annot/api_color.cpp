// Colours (C, IC) and opacity (CA). Components cross the interface as
// integers 0..255 and are stored as fractions of 1.
#include "annot/api_support.h"

#include "vypdf_annot.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace vy::annot;

pdf_obj *colorKey(int type)
{
    // Any type other than the interior colour selects C; no value is refused.
    return type == FPDFANNOT_COLORTYPE_InteriorColor ? PDF_NAME(IC) : PDF_NAME(C);
}

// A value already scaled to 0..255, truncated (out-of-range values
// clamped).
unsigned int toByte(float scaled)
{
    // The negated comparison sends NaN to 0 together with zero and negative values.
    if (!(scaled > 0))
        return 0;
    // Clamping comes before the conversion, because converting a float too large for unsigned is
    // undefined. A value of 127.5 becomes 127.
    return unsigned(std::min(scaled, 255.0f));
}

FPDF_BOOL setColor(VYPDF_ANNOTDICT dict, int type, unsigned R, unsigned G, unsigned B, unsigned A, bool always)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        if (R > 255 || G > 255 || B > 255 || A > 255)
            return 0;
        int done = 0;
        vy::checked(ctx, [&] {
            // A viewer draws the normal appearance, mode 0, and not C or IC, so a new colour would
            // not show. Unless always is set, the call then changes nothing and returns 0.
            if (!always && appearanceStream(ctx, a.dict, 0))
                return;
            // There is a single CA for the whole annotation, so setting the interior colour also
            // changes the opacity of the border colour, and the last call wins.
            pdf_dict_put_real(ctx, a.dict, PDF_NAME(CA), A / 255.0f);
            pdf_obj *array = pdf_dict_get(ctx, a.dict, colorKey(type));
            if (pdf_is_array(ctx, array)) {
                // The array is emptied from its end and refilled in place, so a reference to it
                // stays good. Old grey or CMYK components go, and three RGB values remain.
                while (pdf_array_len(ctx, array) > 0)
                    pdf_array_delete(ctx, array, pdf_array_len(ctx, array) - 1);
            } else {
                array = pdf_dict_put_array(ctx, a.dict, colorKey(type), 3);
            }
            pdf_array_push_real(ctx, array, R / 255.0f);
            pdf_array_push_real(ctx, array, G / 255.0f);
            pdf_array_push_real(ctx, array, B / 255.0f);
            done = 1;
        });
        return done;
    });
}

// CA as 0..255, 255 when absent. Throws MuPDF errors.
unsigned opacityOf(fz_context *ctx, pdf_obj *dict)
{
    pdf_obj *ca = pdf_dict_get(ctx, dict, PDF_NAME(CA));
    // A stored 0.5 gives 127.5 and so reads as 127.
    return ca ? toByte(pdf_to_real(ctx, ca) * 255.0f) : 255;
}

} // namespace

extern "C" {

FPDF_BOOL VyPDFAnnotDict_SetColor(VYPDF_ANNOTDICT dict, int type, unsigned int R, unsigned int G, unsigned int B,
                                  unsigned int A)
{
    return setColor(dict, type, R, G, B, A, false);
}

FPDF_BOOL VyPDFAnnotDict_SetColorAlways(VYPDF_ANNOTDICT dict, int type, unsigned int R, unsigned int G, unsigned int B,
                                        unsigned int A)
{
    return setColor(dict, type, R, G, B, A, true);
}

FPDF_BOOL VyPDFAnnotDict_RemoveInteriorColor(VYPDF_ANNOTDICT dict)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        // CA stays, since it applies to C as well. Returns 1 even when there was no IC.
        vy::checked(ctx, [&] { pdf_dict_del(ctx, a.dict, PDF_NAME(IC)); });
        return 1;
    });
}

FPDF_BOOL VyPDFAnnotDict_GetColor(VYPDF_ANNOTDICT dict, int type, unsigned int *R, unsigned int *G, unsigned int *B,
                                  unsigned int *A)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        if (!R || !G || !B || !A)
            return 0;
        int found = 0;
        Color c;
        vy::checked(ctx, [&] {
            *A = opacityOf(ctx, a.dict);
            pdf_obj *array = pdf_dict_get(ctx, a.dict, colorKey(type));
            // The opacity has been written to A by now, so the caller receives it even when the
            // colour is missing and the result is 0.
            found = pdf_is_array(ctx, array);
            c = colorFromArray(ctx, array);
        });
        if (!found)
            return 0;
        switch (c.type) {
        // One grey component fills all three outputs: 0.5 gives 127 127 127.
        case 1:
            *R = *G = *B = toByte(c.c[0] * 255.0f);
            break;
        case 2:
            *R = toByte(c.c[0] * 255.0f);
            *G = toByte(c.c[1] * 255.0f);
            *B = toByte(c.c[2] * 255.0f);
            break;
        // CMYK is converted by simple scaling, each ink reduced further by black. Cyan 0.5 with
        // black 0.5 gives 0.5 * 255 * 0.5 = 63.75, so R is 63.
        case 3:
            *R = toByte((1 - c.c[0]) * 255.0f * (1 - c.c[3]));
            *G = toByte((1 - c.c[1]) * 255.0f * (1 - c.c[3]));
            *B = toByte((1 - c.c[2]) * 255.0f * (1 - c.c[3]));
            break;
        // An array that yields none of the types 1 to 3 still counts as found and reads as black
        // with result 1.
        default:
            *R = *G = *B = 0;
            break;
        }
        return 1;
    });
}

FPDF_BOOL VyPDFAnnotDict_SetOpacity(VYPDF_ANNOTDICT dict, unsigned int A)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        if (A > 255)
            return 0;
        // Works whether or not there is an appearance, and does not rebuild an existing one.
        vy::checked(ctx, [&] { pdf_dict_put_real(ctx, a.dict, PDF_NAME(CA), A / 255.0f); });
        return 1;
    });
}

FPDF_BOOL VyPDFAnnotDict_GetOpacity(VYPDF_ANNOTDICT dict, unsigned int *A)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        if (!A)
            return 0;
        // Without CA the answer is 255 and still a success, so the caller cannot tell a missing
        // entry from full opacity.
        vy::checked(ctx, [&] { *A = opacityOf(ctx, a.dict); });
        return 1;
    });
}

} // extern "C"
