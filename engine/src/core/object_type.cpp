/*
 * Maps a MuPDF object to its FPDF_OBJECT_* number by testing one kind after another and returning
 * at the first match.
 */
#include "core/object_type.h"

#include "fpdf_pageobj.h"

namespace vy {

int objectType(fz_context *ctx, pdf_obj *v, bool followReferences)
{
    if (!v)
        return FPDF_OBJECT_UNKNOWN;
    // Tested before the kinds below because MuPDF's pdf_is_* checks look through a reference to
    // its target.
    if (!followReferences && pdf_is_indirect(ctx, v))
        return FPDF_OBJECT_REFERENCE;
    if (pdf_is_bool(ctx, v))
        return FPDF_OBJECT_BOOLEAN;
    if (pdf_is_number(ctx, v))
        return FPDF_OBJECT_NUMBER;
    if (pdf_is_string(ctx, v))
        return FPDF_OBJECT_STRING;
    if (pdf_is_name(ctx, v))
        return FPDF_OBJECT_NAME;
    if (pdf_is_array(ctx, v))
        return FPDF_OBJECT_ARRAY;
    // Must precede the dictionary test, which a stream also passes.
    if (pdf_is_stream(ctx, v))
        return FPDF_OBJECT_STREAM;
    if (pdf_is_dict(ctx, v))
        return FPDF_OBJECT_DICTIONARY;
    if (pdf_is_null(ctx, v))
        return FPDF_OBJECT_NULLOBJ;
    return FPDF_OBJECT_UNKNOWN;
}

} // namespace vy
