// Editing actions in place: follow-up actions, copying, converting an
// action to another type and setting the destination of go-to actions.
#include "nav/actions.h"

#include "core/entry.h"
#include "core/scoped.h"
#include "core/strings.h"
#include "nav/destinations.h"
#include "nav/named_dests.h"

#include "vypdf_nav.h"

#include <string>

namespace vy {
namespace nav {

// Empties the dictionary object itself instead of putting a new one in its place, so whatever
// refers to the action still refers to the same object afterwards.
void clearDict(fz_context *ctx, pdf_obj *dict)
{
    // The length is read again on each pass because every deletion shortens the dictionary: three
    // entries go at indexes 2, 1 and 0, and an empty dictionary skips the loop.
    while (pdf_dict_len(ctx, dict) > 0)
        pdf_dict_del(ctx, dict, pdf_dict_get_key(ctx, dict, pdf_dict_len(ctx, dict) - 1));
}

// Turns the action into a bare one of the given type. All former entries go, Next included, so
// callers add the entries of the new type only after this call.
void startAction(fz_context *ctx, pdf_obj *action, const char *type)
{
    clearDict(ctx, action);
    pdf_dict_put(ctx, action, PDF_NAME(Type), PDF_NAME(Action));
    pdf_dict_put_drop(ctx, action, PDF_NAME(S), pdf_new_name(ctx, type));
}

} // namespace nav
} // namespace vy

namespace {

using namespace vy::nav;

// Converts the action to the given type with one text-string entry (none
// for a null key) of the UTF-8 text makeText() gives.
template<typename MakeText>
int convertWithText(FPDF_ACTION action, const char *type, pdf_obj *key, MakeText &&makeText)
{
    // The text is made before startAction clears anything, so a makeText that throws leaves the
    // action with its old entries.
    return withAction(action, 0, [&](fz_context *ctx, pdf_obj *a) {
        const std::string utf8 = makeText();
        vy::checked(ctx, [&] {
            startAction(ctx, a, type);
            if (key)
                pdf_dict_put_text_string(ctx, a, key, utf8.c_str());
        });
        return 1;
    });
}

// Sets "D" of a go-to kind of action with set(ctx, action); 0 for other
// actions.
template<typename Set>
int setGoToDest(fz_context *ctx, pdf_obj *a, Set &&set)
{
    // Stays 0 when the type check returns early, and the action is then left as it was. It becomes
    // 1 only once set has finished.
    int result = 0;
    vy::checked(ctx, [&] {
        if (!isGoToKind(rawActionType(ctx, a)))
            return;
        set(ctx, a);
        result = 1;
    });
    return result;
}

// Copies count bytes, so the caller's data needs no terminator. A null pointer or a zero count
// gives an empty string, as std::string must not be built from null with a length.
std::string bytes(const char *data, unsigned long count)
{
    return data && count ? std::string(data, count) : std::string();
}

} // namespace

extern "C" {

// Returns the index of the new follow-up action: 0 when there was no Next, 1 when a single action
// was stored, 3 when the array already held three. The -1 stands for failure.
int VyPDFAction_AppendNext(FPDF_ACTION action)
{
    return withAction(action, -1, [](fz_context *ctx, pdf_obj *a) {
        int index = -1;
        vy::ObjRef array;
        vy::checked(ctx, [&] {
            pdf_document *doc = pdf_get_bound_document(ctx, a);
            pdf_obj *stored = pdf_dict_get(ctx, a, PDF_NAME(Next));
            pdf_obj *next = pdf_resolve_indirect(ctx, stored);
            pdf_obj *fresh = nullptr;
            if (pdf_is_array(ctx, next)) {
                fresh = pdf_array_push_dict(ctx, next, 1);
                index = pdf_array_len(ctx, next) - 1;
            } else if (pdf_is_dict(ctx, next)) {
                // The single follow-up action, kept as stored (a reference
                // stays a reference), becomes the first of an array.
                array.reset(pdf_new_array(ctx, doc, 2));
                pdf_array_push(ctx, array.get(), stored);
                fresh = pdf_array_push_dict(ctx, array.get(), 1);
                pdf_dict_put(ctx, a, PDF_NAME(Next), array.get());
                index = 1;
            } else {
                fresh = pdf_dict_put_dict(ctx, a, PDF_NAME(Next), 1);
                index = 0;
            }
            // The new action has no S entry yet; it gets its type when one of the setters below
            // converts it.
            pdf_dict_put(ctx, fresh, PDF_NAME(Type), PDF_NAME(Action));
        });
        return index;
    });
}

// Replaces the target's entries with copies of the source's. The target ends up without follow-up
// actions: the copied Next is deleted and its own goes with clearDict. A null source returns 0
// before anything changes.
int VyPDFAction_CopyFrom(FPDF_ACTION action, FPDF_ACTION source)
{
    return withAction(action, 0, [&](fz_context *ctx, pdf_obj *a) {
        if (!source)
            return 0;
        // Copy first, so copying an action onto itself keeps its entries.
        vy::ObjRef copy;
        vy::guarded(ctx, [&] {
            copy.reset(pdf_deep_copy_obj(ctx, objOf(source)));
            pdf_dict_del(ctx, copy.get(), PDF_NAME(Next));
            clearDict(ctx, a);
            const int n = pdf_dict_len(ctx, copy.get());
            for (int i = 0; i < n; ++i)
                pdf_dict_put(ctx, a, pdf_dict_get_key(ctx, copy.get(), i), pdf_dict_get_val(ctx, copy.get(), i));
        });
        return 1;
    });
}

int VyPDFAction_SetURI(FPDF_ACTION action, const char *uri, unsigned long count)
{
    return withAction(action, 0, [&](fz_context *ctx, pdf_obj *a) {
        const std::string text = urlBytes(uri, count);
        vy::checked(ctx, [&] {
            startAction(ctx, a, "URI");
            // Stored as a plain string with its explicit length, not as a text string like the
            // entries convertWithText writes. The dictionary takes over the new string's
            // reference.
            pdf_dict_put_drop(ctx, a, PDF_NAME(URI), pdf_new_string(ctx, text.data(), text.size()));
        });
        return 1;
    });
}

int VyPDFAction_SetLaunch(FPDF_ACTION action, const char *path, unsigned long count)
{
    return convertWithText(action, "Launch", PDF_NAME(F), [&] { return bytes(path, count); });
}

// Leaves the action without a destination; VyPDFAction_SetNamedDest or VyPDFAction_SetExplicitDest
// can add D afterwards.
int VyPDFAction_SetGoTo(FPDF_ACTION action)
{
    return convertWithText(action, "GoTo", nullptr, [] { return std::string(); });
}

int VyPDFAction_SetGoToR(FPDF_ACTION action, const char *file, unsigned long count)
{
    return convertWithText(action, "GoToR", PDF_NAME(F), [&] { return bytes(file, count); });
}

int VyPDFAction_SetNamed(FPDF_ACTION action, const char *name, unsigned long count)
{
    return withAction(action, 0, [&](fz_context *ctx, pdf_obj *a) {
        const std::string n = bytes(name, count);
        vy::checked(ctx, [&] {
            startAction(ctx, a, "Named");
            pdf_dict_put_drop(ctx, a, PDF_NAME(N), pdf_new_name(ctx, n.c_str()));
        });
        return 1;
    });
}

int VyPDFAction_SetJavaScript(FPDF_ACTION action, const void *script, unsigned long byteLength)
{
    // Rounds the length down to whole UTF-16 units, so 7 bytes are read as 6. A null script still
    // makes a JavaScript action, with an empty JS entry.
    return convertWithText(action, "JavaScript", PDF_NAME(JS),
                           [&] { return script ? vy::utf16leToUtf8(script, byteLength / 2 * 2) : std::string(); });
}

int VyPDFAction_ClearDest(FPDF_ACTION action)
{
    return withAction(action, 0, [](fz_context *ctx, pdf_obj *a) {
        // Deleting a missing D does nothing, so a go-to action without a destination also returns
        // 1.
        return setGoToDest(ctx, a, [](fz_context *ctx, pdf_obj *a) { pdf_dict_del(ctx, a, PDF_NAME(D)); });
    });
}

// Doesn't convert the action: it must already be of a go-to kind, or setGoToDest returns 0 and the
// name is not stored.
int VyPDFAction_SetNamedDest(FPDF_ACTION action, const char *name, unsigned long count)
{
    return withAction(action, 0, [&](fz_context *ctx, pdf_obj *a) {
        const std::string n = bytes(name, count);
        return setGoToDest(ctx, a, [&](fz_context *ctx, pdf_obj *a) {
            // The names of a remote go-to belong to the other file.
            pdf_document *doc = rawActionType(ctx, a) == kGoTo ? pdf_get_bound_document(ctx, a) : nullptr;
            pdf_dict_put_drop(ctx, a, PDF_NAME(D), newNamedDestRef(ctx, doc, n.data(), n.size()));
        });
    });
}

// Hands the work to the shared setExplicitDest with D as the key, instead of going through
// withAction and setGoToDest like the two functions above.
int VyPDFAction_SetExplicitDest(FPDF_DOCUMENT document, FPDF_ACTION action, int pageIndex, int fitMode, int paramCount,
                                const int *hasValue, const float *values)
{
    return setExplicitDest(document, objOf(action), PDF_NAME(D), false, pageIndex, fitMode, paramCount, hasValue,
                           values, true);
}

} // extern "C"
