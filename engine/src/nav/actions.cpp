// Reading actions: their type, follow-up actions, destination, file path,
// URI, named action and script.
#include "nav/actions.h"

#include "core/entry.h"
#include "core/scoped.h"
#include "core/strings.h"
#include "nav/destinations.h"

#include "vypdf_nav.h"

#include <cstring>
#include <string>

namespace vy {
namespace nav {

namespace {

// Engine action types, by their "S" name; index 0 is the unknown type.
const char *const kActionTypes[] = {"Unknown",     "GoTo",       "GoToR",     "GoToE",      "Launch",
                                    "Thread",      "URI",        "Sound",     "Movie",      "Hide",
                                    "Named",       "SubmitForm", "ResetForm", "ImportData", "JavaScript",
                                    "SetOCGState", "Rendition",  "Trans",     "GoTo3DView"};

// Index 0 and the raw types without a case here, such as GoToE (3), Thread (5) or Movie (8), all
// end as VYPDF_ACTION_UNSUPPORTED. A caller who must tell those apart needs the raw index from
// VyPDFAction_GetRawType.
int actionCode(int rawType)
{
    switch (rawType) {
    case kGoTo:
        return VYPDF_ACTION_GOTO;
    case kGoToR:
        return VYPDF_ACTION_REMOTEGOTO;
    case kURI:
        return VYPDF_ACTION_URI;
    case kLaunch:
        return VYPDF_ACTION_LAUNCH;
    case kNamed:
        return VYPDF_ACTION_NAMED;
    case kResetForm:
        return VYPDF_ACTION_RESETFORM;
    case kSubmitForm:
        return VYPDF_ACTION_SUBMITFORM;
    case kJavaScript:
        return VYPDF_ACTION_JAVASCRIPT;
    default:
        return VYPDF_ACTION_UNSUPPORTED;
    }
}

// The raw type of an action, read in a protected block.
int typeOf(fz_context *ctx, pdf_obj *action)
{
    // Starts as the unknown type; the lambda writes it by reference, since checked() is used here
    // only to run the MuPDF calls.
    int type = 0;
    checked(ctx, [&] { type = rawActionType(ctx, action); });
    return type;
}

} // namespace

// The result is the position of the "S" name in kActionTypes, so the k constants in actions.h must
// stay in step with that table: moving "URI" from index 6 would break every test against kURI.
int rawActionType(fz_context *ctx, pdf_obj *action)
{
    if (!pdf_is_dict(ctx, action))
        return 0;
    pdf_obj *type = pdf_dict_get(ctx, action, PDF_NAME(Type));
    // "Type" is optional: an absent or null one passes, and only a value other than the name
    // Action rejects the dictionary.
    if (type && !pdf_is_null(ctx, type) && !pdf_name_eq(ctx, type, PDF_NAME(Action)))
        return 0;
    pdf_obj *s = pdf_dict_get(ctx, action, PDF_NAME(S));
    if (!pdf_is_name(ctx, s))
        return 0;
    const char *name = pdf_to_name(ctx, s);
    // The search starts at 1, so an "S" that literally reads "Unknown" is treated like any other
    // unlisted name. The comparison is exact: GoToR gives 2, while gotor gives 0.
    for (int i = 1; i < int(sizeof kActionTypes / sizeof *kActionTypes); ++i)
        if (std::strcmp(name, kActionTypes[i]) == 0)
            return i;
    return 0;
}

} // namespace nav
} // namespace vy

using namespace vy::nav;

extern "C" {

int VyPDFAction_GetRawType(FPDF_ACTION action)
{
    return withAction(action, 0, [](fz_context *ctx, pdf_obj *a) { return typeOf(ctx, a); });
}

unsigned long FPDFAction_GetType(FPDF_ACTION action)
{
    // A null handle gives 0 directly, without passing through actionCode.
    return withAction(action, 0ul,
                      [](fz_context *ctx, pdf_obj *a) { return (unsigned long)actionCode(typeOf(ctx, a)); });
}

unsigned long VyPDFAction_GetNamedAction(FPDF_ACTION action, void *buffer, unsigned long buflen)
{
    return withAction(action, 0ul, [&](fz_context *ctx, pdf_obj *a) -> unsigned long {
        Bytes b;
        vy::checked(ctx, [&] {
            if (rawActionType(ctx, a) == kNamed) {
                b = bytesOf(ctx, pdf_dict_get(ctx, a, PDF_NAME(N)));
                // Set by hand so that the result depends on the action type alone: a named action
                // whose "N" is missing still reaches copyOutLatin, and 0 is kept for other types
                // of action.
                b.found = true;
            }
        });
        return b.found ? vy::copyOutLatin(toString(b), buffer, buflen) : 0;
    });
}

int VyPDFAction_CountNext(FPDF_ACTION action)
{
    return withAction(action, 0, [](fz_context *ctx, pdf_obj *a) {
        // "Next" may be one dictionary (count 1) or an array (its length); anything else leaves 0.
        // The array's elements are not inspected, so with a dictionary followed by a number the
        // count is 2, yet VyPDFAction_GetNext gives null for index 1.
        int count = 0;
        vy::checked(ctx, [&] {
            pdf_obj *next = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, a, PDF_NAME(Next)));
            if (pdf_is_dict(ctx, next))
                count = 1;
            else if (pdf_is_array(ctx, next))
                count = pdf_array_len(ctx, next);
        });
        return count;
    });
}

FPDF_ACTION VyPDFAction_GetNext(FPDF_ACTION action, int index)
{
    return withAction(action, nullptr, [&](fz_context *ctx, pdf_obj *a) -> FPDF_ACTION {
        // Must come before the array branch below, which compares the index only with the upper
        // bound.
        if (index < 0)
            return nullptr;
        pdf_obj *found = nullptr;
        vy::checked(ctx, [&] {
            pdf_obj *next = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, a, PDF_NAME(Next)));
            if (pdf_is_dict(ctx, next)) {
                // A single follow-up action behaves like a list of one: index 0 finds it and
                // higher ones give null.
                if (index == 0)
                    found = next;
            } else if (pdf_is_array(ctx, next) && index < pdf_array_len(ctx, next)) {
                // A stream's dictionary counts as well: MuPDF resolves a
                // stream object to its dictionary.
                pdf_obj *item = pdf_resolve_indirect(ctx, pdf_array_get(ctx, next, index));
                if (pdf_is_dict(ctx, item))
                    found = item;
            }
        });
        return handleOf<FPDF_ACTION>(found);
    });
}

FPDF_DEST FPDFAction_GetDest(FPDF_DOCUMENT document, FPDF_ACTION action)
{
    return withAction(action, nullptr, [&](fz_context *ctx, pdf_obj *a) -> FPDF_DEST {
        // The document is needed even for a plain array destination, although actionDest uses it
        // only to look up names.
        if (!document || !document->pdf)
            return nullptr;
        pdf_obj *dest = nullptr;
        vy::checked(ctx, [&] { dest = actionDest(ctx, document->pdf, a); });
        return handleOf<FPDF_DEST>(dest);
    });
}

unsigned long FPDFAction_GetFilePath(FPDF_ACTION action, void *buffer, unsigned long buflen)
{
    return withAction(action, 0ul, [&](fz_context *ctx, pdf_obj *a) -> unsigned long {
        Bytes path;
        // Keeps two empty outcomes apart: an action of another type returns 0, while a launch or
        // remote go-to action without a usable path still goes through the text conversion and
        // copyOut.
        bool applies = false;
        vy::checked(ctx, [&] {
            const int type = rawActionType(ctx, a);
            if (type != kLaunch && type != kGoToR)
                return;
            applies = true;
            pdf_obj *file = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, a, PDF_NAME(F)));
            if (pdf_is_dict(ctx, file) && !pdf_is_stream(ctx, file)) {
                // A file specification: the Unicode name first.
                pdf_obj *keys[] = {PDF_NAME(UF), PDF_NAME(F), PDF_NAME(Unix), PDF_NAME(DOS), PDF_NAME(Mac)};
                // The first key that holds a string wins. An entry of another type is passed over,
                // so a numeric "UF" does not hide a good "F".
                for (pdf_obj *key : keys) {
                    pdf_obj *v = pdf_dict_get(ctx, file, key);
                    if (pdf_is_string(ctx, v)) {
                        path = bytesOf(ctx, v);
                        break;
                    }
                }
            } else if (pdf_is_string(ctx, file)) {
                path = bytesOf(ctx, file);
            } else if (!file && type == kLaunch) {
                // Reached only when a launch action has no "F" at all; an "F" of an unusable type
                // leaves the path empty instead of falling back to the "Win" dictionary.
                pdf_obj *win = pdf_dict_gets(ctx, a, "Win");
                path = bytesOf(ctx, pdf_dict_get(ctx, win, PDF_NAME(F)));
            }
        });
        if (!applies)
            return 0;
        const std::string utf8 = vy::pdfTextToUtf8(toString(path));
        // The length passed includes the terminating null, so a path of 5 bytes is handed over as
        // 6.
        return vy::copyOut(utf8.c_str(), (unsigned long)utf8.size() + 1, buffer, buflen);
    });
}

unsigned long FPDFAction_GetURIPath(FPDF_DOCUMENT document, FPDF_ACTION action, void *buffer, unsigned long buflen)
{
    return withAction(action, 0ul, [&](fz_context *ctx, pdf_obj *a) -> unsigned long {
        if (!document || !document->pdf)
            return 0;
        Bytes uri, base;
        bool applies = false;
        vy::checked(ctx, [&] {
            if (rawActionType(ctx, a) != kURI)
                return;
            applies = true;
            uri = bytesOf(ctx, pdf_dict_get(ctx, a, PDF_NAME(URI)));
            // pdf_dict_getp follows the slash as a path: the catalog's "URI" dictionary, then its
            // "Base". A base that is not a string is ignored, which leaves base.found unset for
            // the test below.
            pdf_obj *b = pdf_dict_getp(ctx, catalogOf(ctx, document->pdf), "URI/Base");
            if (pdf_is_string(ctx, b))
                base = bytesOf(ctx, b);
        });
        if (!applies)
            return 0;
        std::string text = toString(uri);
        // A relative URI (no scheme before a colon) is taken from the base.
        const size_t colon = text.find(':');
        // The base is put in front by plain joining, with no path rules: base "dir/" and URI
        // "p.html" give "dir/p.html". A colon at position 0 has no scheme before it and counts as
        // relative, while "mailto:x", with its colon at 6, stays as it is.
        if (base.found && (colon == std::string::npos || colon == 0))
            text = toString(base) + text;
        return vy::copyOutLatin(text, buffer, buflen);
    });
}

unsigned long VyPDFAction_GetJavaScript(FPDF_ACTION action, void *buffer, unsigned long buflen)
{
    return withAction(action, 0ul, [&](fz_context *ctx, pdf_obj *a) -> unsigned long {
        Bytes script;
        // Owns the decoded stream beyond the checked block. It has to outlive script, which for a
        // stream only points into this buffer, until toString has made its copy at the end.
        vy::BufferRef streamData;
        bool applies = false;
        vy::checked(ctx, [&] {
            if (rawActionType(ctx, a) != kJavaScript)
                return;
            applies = true;
            // Left unresolved on purpose of the next test: MuPDF recognises a stream through its
            // indirect reference, and pdf_load_stream needs that reference too.
            pdf_obj *js = pdf_dict_get(ctx, a, PDF_NAME(JS));
            if (pdf_is_stream(ctx, js))
                streamData.reset(pdf_load_stream(ctx, js));
            else if (pdf_is_string(ctx, js))
                script = bytesOf(ctx, js);
        });
        if (!applies)
            return 0;
        if (streamData) {
            unsigned char *data = nullptr;
            const size_t n = fz_buffer_storage(ctx, streamData.get(), &data);
            // No bytes are copied here; the pointer and size describe the storage of streamData,
            // and the flag marks the script as found. From here on both forms of script take the
            // same path to UTF-16.
            script = Bytes {reinterpret_cast<const char *>(data), n, true};
        }
        return vy::copyOutUtf16(vy::pdfTextToUtf8(toString(script)), buffer, buflen);
    });
}

int VyPDFAction_GetDestKind(FPDF_ACTION action)
{
    return withAction(action, VYPDF_DEST_NONE, [](fz_context *ctx, pdf_obj *a) {
        // The kind describes only the form of "D", without resolving it. A name that leads nowhere
        // in the document is still VYPDF_DEST_NAMED, and any other value that is not null counts
        // as explicit, even if it is no array.
        int kind = VYPDF_DEST_NONE;
        vy::checked(ctx, [&] {
            const int type = rawActionType(ctx, a);
            if (type != kGoTo && type != kGoToR)
                return;
            pdf_obj *d = pdf_dict_get(ctx, a, PDF_NAME(D));
            if (d && !pdf_is_null(ctx, d))
                kind = isNameOrString(ctx, d) ? VYPDF_DEST_NAMED : VYPDF_DEST_EXPLICIT;
        });
        return kind;
    });
}

unsigned long VyPDFAction_GetNamedDest(FPDF_ACTION action, void *buffer, unsigned long buflen)
{
    return withAction(action, 0ul, [&](fz_context *ctx, pdf_obj *a) {
        Bytes b;
        vy::checked(ctx, [&] {
            const int type = rawActionType(ctx, a);
            // "D" is read as stored and not looked up, so no document is needed and a name without
            // a matching destination can still be reported.
            if (type == kGoTo || type == kGoToR)
                b = bytesOf(ctx, pdf_dict_get(ctx, a, PDF_NAME(D)));
        });
        return copyText(b, buffer, buflen);
    });
}

} // extern "C"
