// Editing actions, destinations and outline items in place.
#include "core/engine_core.h"
#include "core/guarded.h"
#include "core/strings.h"
#include "nav_internal.h"

#include "vypdf_nav.h"

#include <string>

using namespace vy::nav;

namespace {

// Fit-mode names (index = mode) and the number of parameters each writes.
const char *const kModeNames[] = {"", "XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};
// Both tables are indexed by mode and must stay in step. Index 0 is a placeholder that
// writeExplicit rejects; FitR takes the most parameters, four, while Fit and FitB take none.
const int kModeParams[] = {0, 3, 0, 1, 1, 4, 0, 1, 1};

// Runs an edit under the engine lock; false when MuPDF failed.
template<typename F>
bool editGuarded(F &&f)
{
    // The lock comes before the context lookup and is held until the edit has run. Callers build
    // their std::string values beforehand and hand raw pointers to the lambda, because a MuPDF
    // error leaves by longjmp and would skip C++ destructors inside it.
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return false;
    return vy::guarded(ctx, [&] { f(ctx); });
}

void clearDict(fz_context *ctx, pdf_obj *dict)
{
    // The length is read again on each pass because every delete shortens the dictionary. Emptying
    // it in place keeps the object itself, so handles pointing at it stay usable.
    while (pdf_dict_len(ctx, dict) > 0)
        pdf_dict_del(ctx, dict, pdf_dict_get_key(ctx, dict, pdf_dict_len(ctx, dict) - 1));
}

// Clears an action and writes "Type" /Action and "S".
void startAction(fz_context *ctx, pdf_obj *action, const char *type)
{
    // Clearing takes Next away too, so converting an action drops its follow-ups. Set the type
    // first and call VyPDFAction_AppendNext afterwards.
    clearDict(ctx, action);
    pdf_dict_put(ctx, action, PDF_NAME(Type), PDF_NAME(Action));
    // The new name is owned here, and the put_drop form hands that reference over even when the
    // put fails.
    pdf_dict_put_drop(ctx, action, PDF_NAME(S), pdf_new_name(ctx, type));
}

// Wider than the readers' actionDest, which accepts GoTo and GoToR: a GoToE action also passes
// here and can have its D edited.
bool isGoToKind(int rawType)
{
    return rawType == kGoTo || rawType == kGoToR || rawType == kGoToE;
}

// Converts the action to the given type with one text-string entry.
int convertWithText(FPDF_ACTION action, const char *type, pdf_obj *key, const std::string &utf8)
{
    if (!action)
        return 0;
    // The pointer stays valid because utf8 outlives the guarded call. The text ends at its first
    // zero byte.
    const char *text = utf8.c_str();
    return editGuarded([&](fz_context *ctx) {
        startAction(ctx, objOf(action), type);
        // A null key writes the type alone, which is how VyPDFAction_SetGoTo makes an action that
        // still needs a destination.
        if (key)
            pdf_dict_put_text_string(ctx, objOf(action), key, text);
    })
                   ? 1
                   : 0;
}

// Fills dest (an array of the document) with an explicit destination.
// Throws MuPDF errors.
bool writeExplicit(fz_context *ctx, pdf_document *doc, pdf_obj *dest, pdf_obj *pageRef, int pageIndex, int mode,
                   int count, const int *hasValue, const float *values)
{
    // The checks all come before the array is emptied, so a rejected call leaves dest as it was
    // passed in. A page reference wins over the index, which matters only without one.
    if (!doc || !pdf_is_array(ctx, dest) || (!pageRef && pageIndex < 0))
        return false;
    // A count above what the mode needs is accepted and the extra values are ignored; XYZ needs at
    // least 3, Fit accepts 0.
    if (mode < 1 || mode > 8 || count < kModeParams[mode] || !hasValue || !values)
        return false;
    while (pdf_array_len(ctx, dest) > 0)
        pdf_array_delete(ctx, dest, pdf_array_len(ctx, dest) - 1);
    if (pageRef)
        pdf_array_push(ctx, dest, pageRef);
    else
        pdf_array_push_int(ctx, dest, pageIndex);
    pdf_array_push_name(ctx, dest, kModeNames[mode]);
    // A parameter without a value is written as null, which in PDF means "keep the current
    // setting". Mode 1 with hasValue {1, 0, 1} and values {10, 0, 2} gives [page /XYZ 10 null 2].
    for (int i = 0; i < kModeParams[mode]; ++i) {
        if (hasValue[i])
            pdf_array_push_real(ctx, dest, values[i]);
        else
            pdf_array_push(ctx, dest, PDF_NULL);
    }
    return true;
}

// Puts a new empty array under key and fills it with the destination of
// the document's page at pageIndex.
int setExplicitDest(FPDF_DOCUMENT document, pdf_obj *dict, pdf_obj *key, bool dropAction, int pageIndex, int mode,
                    int count, const int *hasValue, const float *values, bool goToOnly)
{
    if (!document || !document->pdf || !dict)
        return 0;
    int result = 0;
    if (!editGuarded([&](fz_context *ctx) {
            // Tested before the first write, so an action of another type keeps its entries and
            // the result stays 0.
            if (goToOnly && !isGoToKind(rawActionType(ctx, dict)))
                return;
            // Six slots hold the longest form: the page, the mode name and the four FitR
            // parameters. The put replaces whatever was under key, so a destination handle read
            // from there earlier must be fetched again.
            pdf_obj *dest = pdf_dict_put_array(ctx, dict, key, 6);
            // For outline items the new destination replaces the action, leaving the item with one
            // target.
            if (dropAction)
                pdf_dict_del(ctx, dict, PDF_NAME(A));
            pdf_obj *pageRef = nullptr;
            // An index past the last page has no object to refer to and is written as a plain
            // number: 12 in a document of 10 pages becomes [12 /Fit]. A negative index reaches
            // writeExplicit without a reference and is refused there.
            if (pageIndex >= 0 && pageIndex < pdf_count_pages(ctx, document->pdf)) {
                pageRef = pdf_lookup_page_obj(ctx, document->pdf, pageIndex);
                if (!pdf_is_indirect(ctx, pageRef))
                    pageRef = nullptr;
            }
            result = writeExplicit(ctx, document->pdf, dest, pageRef, pageIndex, mode, count, hasValue, values) ? 1 : 0;
        }))
        return 0;
    return result;
}

std::string bytes(const char *data, unsigned long count)
{
    return data && count ? std::string(data, count) : std::string();
}

} // namespace

int VyPDFAction_AppendNext(FPDF_ACTION action)
{
    if (!action)
        return -1;
    int index = -1;
    if (!editGuarded([&](fz_context *ctx) {
            pdf_obj *a = objOf(action);
            pdf_document *doc = pdf_get_bound_document(ctx, a);
            // Both forms are needed: the resolved one tells array from dictionary, the stored one
            // is what goes into a new array.
            pdf_obj *stored = pdf_dict_get(ctx, a, PDF_NAME(Next));
            pdf_obj *next = pdf_resolve_indirect(ctx, stored);
            pdf_obj *fresh = nullptr;
            // An existing array grows in place. With two follow-ups already there, the new one
            // makes the length 3 and the returned index 2, which VyPDFAction_GetNext accepts.
            if (pdf_is_array(ctx, next)) {
                fresh = pdf_array_push_dict(ctx, next, 1);
                index = pdf_array_len(ctx, next) - 1;
            } else if (pdf_is_dict(ctx, next)) {
                // The single follow-up action, kept as stored (a reference
                // stays a reference), becomes the first of an array.
                pdf_obj *array = pdf_new_array(ctx, doc, 2);
                fz_try(ctx)
                {
                    pdf_array_push(ctx, array, stored);
                    fresh = pdf_array_push_dict(ctx, array, 1);
                    pdf_dict_put(ctx, a, PDF_NAME(Next), array);
                }
                // The dictionary holds its own reference after the put, so dropping the local one
                // frees the array only if the put never happened. That is also why fresh can still
                // be used below.
                fz_always(ctx) pdf_drop_obj(ctx, array);
                fz_catch(ctx) fz_rethrow(ctx);
                index = 1;
            } else {
                fresh = pdf_dict_put_dict(ctx, a, PDF_NAME(Next), 1);
                index = 0;
            }
            // If this last put fails the caller gets -1, although index was already set.
            pdf_dict_put(ctx, fresh, PDF_NAME(Type), PDF_NAME(Action));
        }))
        return -1;
    return index;
}

int VyPDFAction_CopyFrom(FPDF_ACTION action, FPDF_ACTION source)
{
    if (!action || !source)
        return 0;
    editGuarded([&](fz_context *ctx) {
        pdf_obj *a = objOf(action);
        // Copy first, so copying an action onto itself keeps its entries.
        pdf_obj *copy = pdf_deep_copy_obj(ctx, objOf(source));
        fz_try(ctx)
        {
            // Follow-ups are not copied, and clearing the target removes its own, so the target
            // ends up without a Next.
            pdf_dict_del(ctx, copy, PDF_NAME(Next));
            clearDict(ctx, a);
            const int n = pdf_dict_len(ctx, copy);
            // The loop reads from the copy and writes to the target, so n stays right throughout.
            // The target takes its own references, which lets the copy be dropped afterwards.
            for (int i = 0; i < n; ++i)
                pdf_dict_put(ctx, a, pdf_dict_get_key(ctx, copy, i), pdf_dict_get_val(ctx, copy, i));
        }
        fz_always(ctx) pdf_drop_obj(ctx, copy);
        fz_catch(ctx) fz_rethrow(ctx);
    });
    return 1;
}

int VyPDFAction_SetURI(FPDF_ACTION action, const char *uri, unsigned long count)
{
    if (!action)
        return 0;
    std::string text = bytes(uri, count);
    for (char &c : text)
        c = char(c & 0x7F);
    const char *data = text.data();
    const size_t size = text.size();
    // Data and size are passed together, so a zero byte inside the URI does not cut it short as it
    // would in convertWithText.
    return editGuarded([&](fz_context *ctx) {
        startAction(ctx, objOf(action), "URI");
        pdf_dict_put_drop(ctx, objOf(action), PDF_NAME(URI), pdf_new_string(ctx, data, size));
    })
                   ? 1
                   : 0;
}

int VyPDFAction_SetLaunch(FPDF_ACTION action, const char *path, unsigned long count)
{
    return convertWithText(action, "Launch", PDF_NAME(F), bytes(path, count));
}

int VyPDFAction_SetGoTo(FPDF_ACTION action)
{
    return convertWithText(action, "GoTo", nullptr, std::string());
}

int VyPDFAction_SetGoToR(FPDF_ACTION action, const char *file, unsigned long count)
{
    return convertWithText(action, "GoToR", PDF_NAME(F), bytes(file, count));
}

int VyPDFAction_SetNamed(FPDF_ACTION action, const char *name, unsigned long count)
{
    if (!action)
        return 0;
    const std::string n = bytes(name, count);
    const char *text = n.c_str();
    return editGuarded([&](fz_context *ctx) {
        startAction(ctx, objOf(action), "Named");
        pdf_dict_put_drop(ctx, objOf(action), PDF_NAME(N), pdf_new_name(ctx, text));
    })
                   ? 1
                   : 0;
}

int VyPDFAction_SetJavaScript(FPDF_ACTION action, const void *script, unsigned long byteLength)
{
    if (!action)
        return 0;
    // An odd trailing byte is dropped, since UTF-16 units take two: 7 bytes are read as 6. A null
    // script still converts the action, with empty text.
    const std::string utf8 = script ? vy::utf16leToUtf8(script, byteLength / 2 * 2) : std::string();
    return convertWithText(action, "JavaScript", PDF_NAME(JS), utf8);
}

int VyPDFAction_ClearDest(FPDF_ACTION action)
{
    if (!action)
        return 0;
    int result = 0;
    editGuarded([&](fz_context *ctx) {
        if (!isGoToKind(rawActionType(ctx, objOf(action))))
            return;
        pdf_dict_del(ctx, objOf(action), PDF_NAME(D));
        // Also 1 when there was no D to remove; 0 means the action is not a go-to kind or the edit
        // failed.
        result = 1;
    });
    return result;
}

int VyPDFAction_SetNamedDest(FPDF_ACTION action, const char *name, unsigned long count)
{
    if (!action)
        return 0;
    const std::string n = bytes(name, count);
    const char *text = n.c_str();
    int result = 0;
    editGuarded([&](fz_context *ctx) {
        if (!isGoToKind(rawActionType(ctx, objOf(action))))
            return;
        // The destination is stored as a name object. The readers treat names and strings alike
        // and compare their bytes.
        pdf_dict_put_drop(ctx, objOf(action), PDF_NAME(D), pdf_new_name(ctx, text));
        result = 1;
    });
    return result;
}

int VyPDFAction_SetExplicitDest(FPDF_DOCUMENT document, FPDF_ACTION action, int pageIndex, int fitMode, int paramCount,
                                const int *hasValue, const float *values)
{
    // A null action becomes a null dictionary, which setExplicitDest turns into 0.
    return setExplicitDest(document, objOf(action), PDF_NAME(D), false, pageIndex, fitMode, paramCount, hasValue,
                           values, true);
}

int VyPDFBookmark_SetExplicitDest(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark, int pageIndex, int fitMode,
                                  int paramCount, const int *hasValue, const float *values)
{
    return setExplicitDest(document, objOf(bookmark), PDF_NAME(Dest), true, pageIndex, fitMode, paramCount, hasValue,
                           values, false);
}

void VyPDFBookmark_SetTitle(FPDF_BOOKMARK bookmark, const void *title, unsigned long byteLength)
{
    if (!bookmark)
        return;
    // A null title is written as an empty one rather than removing the entry.
    const std::string utf8 = title ? vy::utf16leToUtf8(title, byteLength / 2 * 2) : std::string();
    const char *text = utf8.c_str();
    editGuarded([&](fz_context *ctx) { pdf_dict_put_text_string(ctx, objOf(bookmark), PDF_NAME(Title), text); });
}

void VyPDFBookmark_SetColor(FPDF_BOOKMARK bookmark, float red, float green, float blue)
{
    if (!bookmark)
        return;
    editGuarded([&](fz_context *ctx) {
        // A fresh array replaces any old colour, so the three pushes land at positions 0 to 2. The
        // components are stored as given, without clamping.
        pdf_obj *c = pdf_dict_put_array(ctx, objOf(bookmark), PDF_NAME(C), 3);
        pdf_array_push_real(ctx, c, red);
        pdf_array_push_real(ctx, c, green);
        pdf_array_push_real(ctx, c, blue);
    });
}
