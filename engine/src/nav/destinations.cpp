// Reading explicit destinations (page, fit mode and parameters, null and
// zero kept apart), resolving the destinations of actions, links and
// outline items, and writing explicit destinations.
#include "nav/destinations.h"

#include "core/entry.h"
#include "nav/actions.h"
#include "nav/named_dests.h"

#include "vypdf_nav.h"

#include <cstring>

namespace vy {
namespace nav {

// The table links mode numbers with the names in the file: fitModeOf searches it when reading, and
// writeExplicit indexes it when writing. Lookups narrow step by step: itemDest tries "Dest" and
// then the action through actionDest, and both paths end in resolveDest, which yields an array or
// null. The entry functions at the end of each part check their handles, run this work inside
// checked() and copy results out afterwards. Index 0 is the unknown mode, whose empty name is
// never searched for.
const char *const kFitModes[9] = {"", "XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};
// Runs parallel to kFitModes: index 1 (XYZ) takes 3 values, index 5 (FitR) takes 4, and index 0
// takes none, which makes an unknown mode read as having no parameters.
const int kFitParams[9] = {0, 3, 0, 1, 1, 4, 0, 1, 1};

namespace {

// The fit mode named at index 1 of the array (0 when unknown). Throws
// MuPDF errors.
int fitModeOf(fz_context *ctx, pdf_obj *dest)
{
    // In an array too short to have index 1 this is null, which fails the name test and leaves
    // mode 0.
    pdf_obj *name = pdf_array_get(ctx, dest, 1);
    int mode = 0;
    if (pdf_is_name(ctx, name))
        for (int m = 1; m < 9; ++m)
            if (std::strcmp(pdf_to_name(ctx, name), kFitModes[m]) == 0)
                mode = m;
    return mode;
}

// Whether the writer takes these arguments: a page (or a page index of at
// least 0), a mode 1..8 with at least its parameters, and both arrays
// (also for modes without parameters).
bool explicitDestAccepted(pdf_obj *pageRef, int pageIndex, int mode, int count, const int *hasValue,
                          const float *values)
{
    // More values than needed are accepted: XYZ with a count of 2 is refused, while a count of 4
    // passes and the writer uses the first 3.
    return (pageRef || pageIndex >= 0) && mode >= 1 && mode <= 8 && count >= kFitParams[mode] && hasValue && values;
}

// Fills dest (an array of the document) with an explicit destination.
// Throws MuPDF errors.
bool writeExplicit(fz_context *ctx, pdf_document *doc, pdf_obj *dest, pdf_obj *pageRef, int pageIndex, int mode,
                   int count, const int *hasValue, const float *values)
{
    if (!doc || !pdf_is_array(ctx, dest) || !explicitDestAccepted(pageRef, pageIndex, mode, count, hasValue, values))
        return false;
    // Emptied in place from the end, so references to this array stay valid and no elements have
    // to shift.
    while (pdf_array_len(ctx, dest) > 0)
        pdf_array_delete(ctx, dest, pdf_array_len(ctx, dest) - 1);
    if (pageRef)
        pdf_array_push(ctx, dest, pageRef);
    else
        pdf_array_push_int(ctx, dest, pageIndex);
    pdf_array_push_name(ctx, dest, kFitModes[mode]);
    for (int i = 0; i < kFitParams[mode]; ++i) {
        // An unset value is written as null to hold its position. For XYZ with flags 1, 0, 1 and
        // values 10, 5, 2 the array ends in 10 null 2; leaving the gap out would turn the zoom
        // into the second parameter.
        if (hasValue[i])
            pdf_array_push_real(ctx, dest, values[i]);
        else
            pdf_array_push(ctx, dest, PDF_NULL);
    }
    return true;
}

// The fit mode of an explicit destination with the parameters the mode
// uses that the array holds (at most 4): their values (0 when not a
// number) and per parameter 1 when it is a number. Throws EngineError.
int readViewEx(fz_context *ctx, pdf_obj *arr, unsigned int &count, float values[4], int hasValue[4])
{
    int mode = 0;
    checked(ctx, [&] {
        const int size = pdf_array_len(ctx, arr);
        // Without a fit name the outputs are not touched, so callers must pass count, values and
        // hasValue already zeroed. The loop below relies on this as well, as it writes only for
        // numbers.
        if (size < 2)
            return;
        mode = fitModeOf(ctx, arr);
        // The smaller of what the array holds and what the mode uses. An XYZ array of 4 elements
        // gives 2 of its 3 parameters; a Fit array with extra numbers gives 0.
        const int params = size - 2 < kFitParams[mode] ? size - 2 : kFitParams[mode];
        count = (unsigned int)params;
        for (int i = 0; i < params; ++i) {
            pdf_obj *p = pdf_array_get(ctx, arr, i + 2);
            if (pdf_is_number(ctx, p)) {
                values[i] = pdf_to_real(ctx, p);
                hasValue[i] = 1;
            }
        }
    });
    return mode;
}

} // namespace

pdf_obj *resolveDest(fz_context *ctx, pdf_document *doc, pdf_obj *entry)
{
    // Resolved first, so that the caller gets the array itself and not a reference to it.
    entry = pdf_resolve_indirect(ctx, entry);
    if (pdf_is_array(ctx, entry))
        return entry;
    // Without a document a name cannot be looked up, and the result is null just as for an entry
    // of the wrong type.
    if (doc && isNameOrString(ctx, entry)) {
        const Bytes b = bytesOf(ctx, entry);
        return lookupNamedDest(ctx, doc, b.data, b.size);
    }
    return nullptr;
}

pdf_obj *actionDest(fz_context *ctx, pdf_document *doc, pdf_obj *action)
{
    const int type = rawActionType(ctx, action);
    // Embedded go-to actions are left out here, although isGoToKind, which guards writing,
    // includes them.
    if (type != kGoTo && type != kGoToR)
        return nullptr;
    return resolveDest(ctx, doc, pdf_dict_get(ctx, action, PDF_NAME(D)));
}

pdf_obj *itemDest(fz_context *ctx, pdf_document *doc, pdf_obj *item)
{
    if (!pdf_is_dict(ctx, item))
        return nullptr;
    // "Dest" wins only if it resolves. A name that is not found falls through to the action in
    // "A".
    if (pdf_obj *dest = resolveDest(ctx, doc, pdf_dict_get(ctx, item, PDF_NAME(Dest))))
        return dest;
    pdf_obj *action = pdf_dict_get(ctx, item, PDF_NAME(A));
    return pdf_is_dict(ctx, action) ? actionDest(ctx, doc, pdf_resolve_indirect(ctx, action)) : nullptr;
}

int itemDestKind(fz_context *ctx, pdf_obj *item)
{
    if (!pdf_is_dict(ctx, item))
        return VYPDF_DEST_NONE;
    pdf_obj *dest = pdf_dict_get(ctx, item, PDF_NAME(Dest));
    // Unlike itemDest, this looks at the form alone: any "Dest" that is not null decides the kind,
    // even if its name cannot be found and itemDest would go on to "A".
    if (dest && !pdf_is_null(ctx, dest))
        return isNameOrString(ctx, dest) ? VYPDF_DEST_NAMED : VYPDF_DEST_EXPLICIT;
    // Says only that "A" is a dictionary, not that the action has a destination; a URI action
    // gives VYPDF_DEST_ACTION too.
    return pdf_is_dict(ctx, pdf_dict_get(ctx, item, PDF_NAME(A))) ? VYPDF_DEST_ACTION : VYPDF_DEST_NONE;
}

FPDF_DEST itemDestEntry(FPDF_DOCUMENT document, pdf_obj *item)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> FPDF_DEST {
        if (!document || !document->pdf || !item)
            return nullptr;
        pdf_obj *dest = nullptr;
        checked(ctx, [&] { dest = itemDest(ctx, document->pdf, item); });
        return handleOf<FPDF_DEST>(dest);
    });
}

int itemDestKindEntry(pdf_obj *item)
{
    return vy::entry(VYPDF_DEST_NONE, [&](fz_context *ctx) {
        int kind = VYPDF_DEST_NONE;
        if (item)
            checked(ctx, [&] { kind = itemDestKind(ctx, item); });
        return kind;
    });
}

unsigned long itemNamedDestEntry(pdf_obj *item, void *buffer, unsigned long buflen)
{
    return vy::entry(0ul, [&](fz_context *ctx) -> unsigned long {
        if (!item)
            return 0;
        Bytes b;
        checked(ctx, [&] {
            // Covers only a name in the item's own "Dest"; one held by its action is read with
            // VyPDFAction_GetNamedDest.
            if (itemDestKind(ctx, item) == VYPDF_DEST_NAMED)
                b = bytesOf(ctx, pdf_dict_get(ctx, item, PDF_NAME(Dest)));
        });
        return copyText(b, buffer, buflen);
    });
}

int setExplicitDest(FPDF_DOCUMENT document, pdf_obj *dict, pdf_obj *key, bool dropAction, int pageIndex, int mode,
                    int count, const int *hasValue, const float *values, bool goToOnly)
{
    return vy::entry(0, [&](fz_context *ctx) {
        if (!document || !document->pdf || !dict)
            return 0;
        int result = 0;
        checked(ctx, [&] {
            // In this mode dict is the action itself, so its type must be checked before "D" is
            // written into it.
            if (goToOnly && !isGoToKind(rawActionType(ctx, dict)))
                return;
            pdf_obj *pageRef = nullptr;
            if (pageIndex >= 0 && pageIndex < pdf_count_pages(ctx, document->pdf)) {
                pageRef = pdf_lookup_page_obj(ctx, document->pdf, pageIndex);
                // Only a reference may go into the array, as pushing a direct page object would
                // embed the page there. Without one, the index is written as a number: with 3
                // pages, index 2 normally becomes a reference and index 5 the integer 5.
                if (!pdf_is_indirect(ctx, pageRef))
                    pageRef = nullptr;
            }
            // A refused destination leaves the old target as it was.
            if (!explicitDestAccepted(pageRef, pageIndex, mode, count, hasValue, values))
                return;
            // Replaces the old value of the key. The capacity of 6 covers the longest form: page,
            // name and four FitR parameters. The dictionary owns the array, so dest is not dropped
            // here.
            pdf_obj *dest = pdf_dict_put_array(ctx, dict, key, 6);
            // Done after the new array is in place, so an error while adding it leaves the old
            // action intact.
            if (dropAction)
                pdf_dict_del(ctx, dict, PDF_NAME(A));
            result = writeExplicit(ctx, document->pdf, dest, pageRef, pageIndex, mode, count, hasValue, values) ? 1 : 0;
        });
        return result;
    });
}

} // namespace nav
} // namespace vy

using namespace vy::nav;

extern "C" {

int FPDFDest_GetDestPageIndex(FPDF_DOCUMENT document, FPDF_DEST dest)
{
    return vy::entry(-1, [&](fz_context *ctx) {
        if (!document || !document->pdf || !dest)
            return -1;
        int index = -1;
        vy::checked(ctx, [&] {
            // The page may be a plain number, which is returned without comparing it with the page
            // count, or a reference. A reference counts only if it belongs to this document, since
            // object numbers of another one mean nothing here.
            pdf_obj *page = pdf_array_get(ctx, objOf(dest), 0);
            if (pdf_is_number(ctx, page))
                index = pdf_to_int(ctx, page);
            else if (pdf_is_indirect(ctx, page) && pdf_is_dict(ctx, page)
                     && pdf_get_indirect_document(ctx, page) == document->pdf)
                index = vy::pageIndexOf(ctx, document, page);
        });
        // Folds negative numbers stored in the file into the one failure value.
        return index < 0 ? -1 : index;
    });
}

int VyPDFDest_GetViewEx(FPDF_DEST dest, unsigned int *count, float *values, int *hasValue)
{
    return vy::entry(PDFDEST_VIEW_UNKNOWN_MODE, [&](fz_context *ctx) {
        if (count)
            *count = 0;
        if (!dest)
            return PDFDEST_VIEW_UNKNOWN_MODE;
        // Results are gathered in locals, so an error while reading leaves the caller's arrays
        // untouched and only the count set to 0.
        unsigned int n = 0;
        float v[4] = {0, 0, 0, 0};
        int has[4] = {0, 0, 0, 0};
        const int mode = readViewEx(ctx, objOf(dest), n, v, has);
        if (count)
            *count = n;
        // Writes just the n entries found; later elements of the caller's arrays keep their old
        // content. Each output pointer may be null on its own.
        for (unsigned int i = 0; i < n; ++i) {
            if (values)
                values[i] = v[i];
            if (hasValue)
                hasValue[i] = has[i];
        }
        return mode;
    });
}

unsigned long FPDFDest_GetView(FPDF_DEST dest, unsigned long *pNumParams, FS_FLOAT *pParams)
{
    return vy::entry((unsigned long)PDFDEST_VIEW_UNKNOWN_MODE, [&](fz_context *ctx) -> unsigned long {
        if (pNumParams)
            *pNumParams = 0;
        if (!dest)
            return PDFDEST_VIEW_UNKNOWN_MODE;
        int mode = 0;
        int n = 0;
        float v[4] = {0, 0, 0, 0};
        vy::checked(ctx, [&] {
            pdf_obj *arr = objOf(dest);
            const int size = pdf_array_len(ctx, arr);
            mode = fitModeOf(ctx, arr);
            // Counts what the array holds, not what the mode uses, up to 4. A Fit array with two
            // extra numbers reports 2 here but 0 from VyPDFDest_GetViewEx, and one of 7 elements
            // reports 4.
            n = size < 2 ? 0 : (size - 2 > 4 ? 4 : size - 2);
            // A null parameter reads as 0, so this function cannot tell the two apart;
            // VyPDFDest_GetViewEx can.
            for (int i = 0; i < n; ++i)
                v[i] = pdf_to_real(ctx, pdf_array_get(ctx, arr, i + 2));
        });
        if (pNumParams)
            *pNumParams = (unsigned long)n;
        if (pParams)
            for (int i = 0; i < n; ++i)
                pParams[i] = v[i];
        return (unsigned long)mode;
    });
}

FPDF_BOOL FPDFDest_GetLocationInPage(FPDF_DEST dest, FPDF_BOOL *hasXVal, FPDF_BOOL *hasYVal, FPDF_BOOL *hasZoomVal,
                                     FS_FLOAT *x, FS_FLOAT *y, FS_FLOAT *zoom)
{
    return vy::entry(0, [&](fz_context *ctx) {
        // All six outputs are required, and none is written unless the call succeeds.
        if (!dest || !hasXVal || !hasYVal || !hasZoomVal || !x || !y || !zoom)
            return 0;
        unsigned int count = 0;
        float values[4] = {0, 0, 0, 0};
        int has[4] = {0, 0, 0, 0};
        // All three XYZ parameters must be present in the array, though each may be null.
        // Parameters null 700 0 give no x, a y of 700 and a zoom that is set to 0.
        if (readViewEx(ctx, objOf(dest), count, values, has) != PDFDEST_VIEW_XYZ || count < 3)
            return 0;
        *hasXVal = has[0];
        *hasYVal = has[1];
        *hasZoomVal = has[2];
        *x = values[0];
        *y = values[1];
        *zoom = values[2];
        return 1;
    });
}

} // extern "C"
