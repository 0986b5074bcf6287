// Generic tests and accessors of annotation dictionary keys.
#include "annot/api_support.h"

#include "core/object_type.h"
#include "core/strings.h"

#include "fpdf_pageobj.h"
#include "vypdf_annot.h"

namespace {

using namespace vy::annot;

// The stored value under key, references not followed. Throws MuPDF
// errors.
pdf_obj *storedValue(fz_context *ctx, pdf_obj *dict, const char *key)
{
    return key ? pdf_dict_gets(ctx, dict, key) : nullptr;
}

} // namespace

namespace vy {
namespace annot {

// Finds the annotation under key through linkedAnnot and pairs it with the object number stored in
// a's own dictionary, so the new handle carries the number of the reference that led to it.
VYPDF_ANNOTDICT linkedHandle(fz_context *ctx, const Annot &a, const char *key, bool anyValue)
{
    pdf_obj *target = nullptr;
    int num = 0;
    checked(ctx, [&] {
        target = linkedAnnot(ctx, a.dict, key, anyValue);
        pdf_obj *v = pdf_dict_gets(ctx, a.dict, key);
        // A value of 12 0 R gives 12. A dictionary stored directly gives 0, as does a failed
        // lookup.
        num = target && pdf_is_indirect(ctx, v) ? pdf_to_num(ctx, v) : 0;
    });
    return handleOf(a.document, target, num);
}

} // namespace annot
} // namespace vy

extern "C" {

// A null key counts as absent, because storedValue turns it into a null value. A stored reference
// counts as present without being followed.
FPDF_BOOL VyPDFAnnotDict_HasKey(VYPDF_ANNOTDICT dict, FPDF_BYTESTRING key)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        int has = 0;
        vy::checked(ctx, [&] { has = storedValue(ctx, a.dict, key) != nullptr; });
        return has;
    });
}

int VyPDFAnnotDict_GetValueType(VYPDF_ANNOTDICT dict, FPDF_BYTESTRING key)
{
    return withAnnot(dict, FPDF_OBJECT_UNKNOWN, [&](fz_context *ctx, const Annot &a) {
        int type = FPDF_OBJECT_UNKNOWN;
        vy::checked(ctx, [&] { type = vy::objectType(ctx, storedValue(ctx, a.dict, key), false); });
        return type;
    });
}

FPDF_BOOL VyPDFAnnotDict_IsTextEqual(VYPDF_ANNOTDICT dict, FPDF_BYTESTRING key, FPDF_WIDESTRING text)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        if (!text || !key)
            return 0;
        pdf_obj *v = nullptr;
        // Only the lookup runs inside checked: MuPDF raises errors by longjmp, which would skip
        // the destructors of strings built in the lambda.
        vy::checked(ctx, [&] { v = storedValue(ctx, a.dict, key); });
        // A missing value equals no text, not even an empty one.
        return int(v && textOf(ctx, v) == vy::wideToUtf8(text));
    });
}

FPDF_BOOL VyPDFAnnotDict_GetBoolean(VYPDF_ANNOTDICT dict, FPDF_BYTESTRING key, int *value)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        int found = 0;
        vy::checked(ctx, [&] {
            pdf_obj *v = storedValue(ctx, a.dict, key);
            // pdf_is_bool follows references, so the separate pdf_is_indirect test is what limits
            // this to booleans stored directly. *value is written only on success.
            if (value && v && !pdf_is_indirect(ctx, v) && pdf_is_bool(ctx, v)) {
                *value = pdf_to_bool(ctx, v) ? 1 : 0;
                found = 1;
            }
        });
        return found;
    });
}

FPDF_BOOL VyPDFAnnotDict_SetBoolean(VYPDF_ANNOTDICT dict, FPDF_BYTESTRING key, int value)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        if (!key)
            return 0;
        // PDF_TRUE and PDF_FALSE are MuPDF constants without a reference count, so nothing has to
        // be dropped afterwards.
        vy::checked(ctx, [&] { pdf_dict_puts(ctx, a.dict, key, value ? PDF_TRUE : PDF_FALSE); });
        return 1;
    });
}

VYPDF_ANNOTDICT VyPDFAnnotDict_GetLinkedAnnot(VYPDF_ANNOTDICT dict, FPDF_BYTESTRING key)
{
    return withAnnot(dict, nullptr,
                     [&](fz_context *ctx, const Annot &a) { return key ? linkedHandle(ctx, a, key, true) : nullptr; });
}

// Runs the same linkedAnnot search as VyPDFAnnotDict_GetLinkedAnnot, with the same final argument,
// but creates no handle.
FPDF_BOOL VyPDFAnnotDict_HasLinkedAnnot(VYPDF_ANNOTDICT dict, FPDF_BYTESTRING key)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        int has = 0;
        if (key)
            vy::checked(ctx, [&] { has = linkedAnnot(ctx, a.dict, key, true) != nullptr; });
        return has;
    });
}

} // extern "C"
