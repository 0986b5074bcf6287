// Reading actions, destinations, named destinations, links and outline
// items straight from the PDF objects.
#include "core/engine_core.h"
#include "core/guarded.h"
#include "core/strings.h"
#include "nav_internal.h"

#include "vypdf_nav.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using vy::nav::handleOf;
using vy::nav::objOf;
using vy::nav::rawActionType;
using namespace vy::nav;

// Engine action types, by their "S" name; index 0 is the unknown type.
const char *const kActionTypes[] = {"Unknown",     "GoTo",       "GoToR",     "GoToE",      "Launch",
                                    "Thread",      "URI",        "Sound",     "Movie",      "Hide",
                                    "Named",       "SubmitForm", "ResetForm", "ImportData", "JavaScript",
                                    "SetOCGState", "Rendition",  "Trans",     "GoTo3DView"};

// Fit-mode names (index = mode) and the number of parameters each uses.
const char *const kFitModes[] = {"", "XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};
// Must stay parallel to kFitModes. The 0 at index 0 makes VyPDFDest_GetViewEx report no parameters
// for an unknown mode.
const int kFitParams[] = {0, 3, 0, 1, 1, 4, 0, 1, 1};

// A run of bytes inside a PDF object (valid while the document lives).
struct Bytes
{
    const char *data = nullptr;
    size_t size = 0;
    // Tells an absent value from an empty one: an empty string is found with size 0. Some readers
    // set it by hand to get empty text instead of a 0 result.
    bool found = false;
};

// Runs the reader under the engine lock with this thread's context.
template<typename F>
bool readGuarded(F &&f)
{
    // No lock is taken here. Each caller creates its EngineLock first and keeps it past this call,
    // because the Bytes filled in by a reader still point into PDF objects while they are copied
    // out.
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return false;
    return vy::guarded(ctx, [&] { f(ctx); });
}

// --- Raw readers: MuPDF calls only, may throw ------------------------------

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
    // Takes type 0 as well as recognised types that have no case above, such as GoToE and Thread.
    default:
        return VYPDF_ACTION_UNSUPPORTED;
    }
}

// The bytes of a string or name object.
Bytes bytesOf(fz_context *ctx, pdf_obj *obj)
{
    Bytes b;
    // A string keeps its stored length, so zero bytes inside it survive, while a name is measured
    // up to its terminator. The pointers are borrowed and must not be freed.
    if (pdf_is_string(ctx, obj)) {
        b.data = pdf_to_str_buf(ctx, obj);
        b.size = pdf_to_str_len(ctx, obj);
        b.found = true;
    } else if (pdf_is_name(ctx, obj)) {
        b.data = pdf_to_name(ctx, obj);
        b.size = std::strlen(b.data);
        b.found = true;
    }
    return b;
}

bool isNameOrString(fz_context *ctx, pdf_obj *obj)
{
    return pdf_is_name(ctx, obj) || pdf_is_string(ctx, obj);
}

// A named destination's value: an array, or a dictionary whose "D" is one.
pdf_obj *destArrayOfValue(fz_context *ctx, pdf_obj *value)
{
    // Both [page /Fit] and a dictionary with /D [page /Fit] give the inner array. A D holding a
    // name gives null, so names are never followed from one to another and cannot loop.
    value = pdf_resolve_indirect(ctx, value);
    if (pdf_is_dict(ctx, value))
        value = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, value, PDF_NAME(D)));
    return pdf_is_array(ctx, value) ? value : nullptr;
}

// Walks a name tree in order, calling visit(key, value) per entry until it
// returns true. Depth and node count are bounded so broken trees (cycles
// included) end.
struct NameTreeWalk
{
    fz_context *ctx;
    // Shared by the whole walk and not reset, so every new walk needs a new walker. The 100000th
    // dictionary node is still read and the next one refused.
    int budget = 100000;

    template<typename V>
    bool walk(pdf_obj *node, int depth, V &&visit)
    {
        node = pdf_resolve_indirect(ctx, node);
        // The root has depth 0, so 65 levels are read at most. The budget is charged last, which
        // leaves non-dictionaries and nodes that are too deep free of charge.
        if (!pdf_is_dict(ctx, node) || depth > 64 || --budget < 0)
            return false;
        pdf_obj *names = pdf_dict_get(ctx, node, PDF_NAME(Names));
        if (pdf_is_array(ctx, names)) {
            const int n = pdf_array_len(ctx, names);
            // Keys and values alternate. With 5 elements the pairs at 0 and 2 are read and the
            // lone fifth element is ignored.
            for (int i = 0; i + 1 < n; i += 2) {
                pdf_obj *key = pdf_array_get(ctx, names, i);
                // Entries with a key that is not a string are skipped without a visit. Counting
                // and indexing both go through here, so their numbering agrees.
                if (pdf_is_string(ctx, key) && visit(key, pdf_array_get(ctx, names, i + 1)))
                    return true;
            }
        }
        pdf_obj *kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        if (pdf_is_array(ctx, kids)) {
            const int n = pdf_array_len(ctx, kids);
            // A true result passes straight up through every level and ends the walk. Entries in a
            // node's own Names come before those of its kids.
            for (int i = 0; i < n; ++i)
                if (walk(pdf_array_get(ctx, kids, i), depth + 1, visit))
                    return true;
        }
        return false;
    }
};

pdf_obj *catalogOf(fz_context *ctx, pdf_document *doc)
{
    return pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
}

pdf_obj *destsNameTree(fz_context *ctx, pdf_document *doc)
{
    return pdf_dict_getp(ctx, catalogOf(ctx, doc), "Names/Dests");
}

pdf_obj *destsDict(fz_context *ctx, pdf_document *doc)
{
    pdf_obj *d = pdf_dict_get(ctx, catalogOf(ctx, doc), PDF_NAME(Dests));
    // The result may still be a reference; the MuPDF dictionary calls made on it resolve it
    // themselves.
    return pdf_is_dict(ctx, d) ? d : nullptr;
}

bool sameBytes(fz_context *ctx, pdf_obj *key, const char *data, size_t size)
{
    const Bytes k = bytesOf(ctx, key);
    // An exact byte comparison with no text decoding, so a name and a string with the same bytes
    // match. Testing size 0 first keeps memcmp away from a pointer that may be null.
    return k.found && k.size == size && (size == 0 || std::memcmp(k.data, data, size) == 0);
}

// The destination array a name stands for: the "Dests" name tree first,
// then the catalog's "Dests" dictionary.
pdf_obj *lookupNamedDest(fz_context *ctx, pdf_document *doc, const char *data, size_t size)
{
    pdf_obj *found = nullptr;
    NameTreeWalk walker {ctx};
    // Entries are tested one after another without using the tree's Limits, so an unsorted tree is
    // searched as well, at a cost linear in its size. With duplicate keys the first one wins.
    walker.walk(destsNameTree(ctx, doc), 0, [&](pdf_obj *key, pdf_obj *value) {
        if (!sameBytes(ctx, key, data, size))
            return false;
        found = value;
        return true;
    });
    // The dictionary is consulted only when the tree has no such key. A key found in the tree
    // whose value holds no destination array gives null and does not fall through to here.
    if (!found) {
        if (pdf_obj *dests = destsDict(ctx, doc)) {
            const int n = pdf_dict_len(ctx, dests);
            for (int i = 0; i < n && !found; ++i)
                if (sameBytes(ctx, pdf_dict_get_key(ctx, dests, i), data, size))
                    found = pdf_dict_get_val(ctx, dests, i);
        }
    }
    return found ? destArrayOfValue(ctx, found) : nullptr;
}

// A destination entry ("D" or "Dest"): the array itself, or the array a
// name or string stands for.
pdf_obj *resolveDest(fz_context *ctx, pdf_document *doc, pdf_obj *entry)
{
    entry = pdf_resolve_indirect(ctx, entry);
    if (pdf_is_array(ctx, entry))
        return entry;
    // Without a document there is nowhere to look a name up, so only an explicit array can be
    // resolved.
    if (doc && isNameOrString(ctx, entry)) {
        const Bytes b = bytesOf(ctx, entry);
        return lookupNamedDest(ctx, doc, b.data, b.size);
    }
    return nullptr;
}

// The destination of a go-to or remote go-to action.
pdf_obj *actionDest(fz_context *ctx, pdf_document *doc, pdf_obj *action)
{
    // Other types give null even if they carry a D entry, GoToE included.
    const int type = rawActionType(ctx, action);
    if (type != kGoTo && type != kGoToR)
        return nullptr;
    return resolveDest(ctx, doc, pdf_dict_get(ctx, action, PDF_NAME(D)));
}

// Links and outline items: "Dest", else the destination of "A".
pdf_obj *itemDest(fz_context *ctx, pdf_document *doc, pdf_obj *item)
{
    if (!pdf_is_dict(ctx, item))
        return nullptr;
    // A Dest that leads nowhere, such as a name the document does not define, falls through to the
    // action instead of ending the search.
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
    // Judged by form, not by whether it resolves: an undefined name still counts as named, and any
    // other non-null value counts as explicit. itemDest can therefore return null for an item that
    // has a kind here.
    if (dest && !pdf_is_null(ctx, dest))
        return isNameOrString(ctx, dest) ? VYPDF_DEST_NAMED : VYPDF_DEST_EXPLICIT;
    // Any action dictionary counts, whatever its type, so a URI link is reported as an action too.
    return pdf_is_dict(ctx, pdf_dict_get(ctx, item, PDF_NAME(A))) ? VYPDF_DEST_ACTION : VYPDF_DEST_NONE;
}

pdf_obj *dictEntry(fz_context *ctx, pdf_obj *dict, pdf_obj *key)
{
    // Returning the resolved dictionary makes the pointer itself the object's identity.
    // FPDFBookmark_GetNextSibling relies on that when it compares handles.
    pdf_obj *v = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, dict, key));
    return pdf_is_dict(ctx, v) ? v : nullptr;
}

// --- Output helpers (no MuPDF calls) ------------------------------------------

std::string toString(const Bytes &b)
{
    return b.found ? std::string(b.data, b.size) : std::string();
}

// A name or string read as PDF text, returned as UTF-16LE with terminator;
// 0 when nothing was found.
unsigned long copyText(bool ok, const Bytes &b, void *buffer, unsigned long buflen)
{
    if (!ok || !b.found)
        return 0;
    // Building strings can run out of memory. It happens after the guarded reader has finished,
    // and the catch turns the exception into 0 so that none leaves the C interface.
    try {
        return vy::copyOutUtf16(vy::pdfTextToUtf8(toString(b)), buffer, buflen);
    } catch (...) {
        return 0;
    }
}

// The named "Dest" of a link or outline item as UTF-16LE.
unsigned long itemNamedDest(pdf_obj *item, void *buffer, unsigned long buflen)
{
    if (!item)
        return 0;
    // The lock has to outlast copyText, since b points into the item's own object.
    vy::EngineLock lock;
    Bytes b;
    const bool ok = readGuarded([&](fz_context *ctx) {
        if (itemDestKind(ctx, item) == VYPDF_DEST_NAMED)
            b = bytesOf(ctx, pdf_dict_get(ctx, item, PDF_NAME(Dest)));
    });
    return copyText(ok, b, buffer, buflen);
}

// The page's link annotations in order.
template<typename V>
void forEachLink(fz_context *ctx, pdf_obj *pageObj, V &&visit)
{
    // The visitor gets the position in Annots, which counts every annotation, and returns true to
    // stop. For [Text, Link, Link] it is called with 1 and 2. A missing or malformed Annots means
    // no calls.
    pdf_obj *annots = pdf_dict_get(ctx, pageObj, PDF_NAME(Annots));
    const int n = pdf_is_array(ctx, annots) ? pdf_array_len(ctx, annots) : 0;
    for (int i = 0; i < n; ++i) {
        pdf_obj *annot = pdf_resolve_indirect(ctx, pdf_array_get(ctx, annots, i));
        if (pdf_is_dict(ctx, annot) && pdf_name_eq(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)), PDF_NAME(Link)))
            if (visit(i, annot))
                return;
    }
}

// The topmost link holding the point, with its position among the links.
pdf_obj *linkAtPoint(FPDF_PAGE page, double x, double y, int *zOrder)
{
    *zOrder = -1;
    if (!page || !page->obj)
        return nullptr;
    vy::EngineLock lock;
    pdf_obj *found = nullptr;
    int order = -1;
    // Later annotations are drawn over earlier ones, so the scan never stops early and the last
    // match wins. The point is compared with Rect as stored, so it has to be in PDF page
    // coordinates.
    readGuarded([&](fz_context *ctx) {
        int index = 0;
        forEachLink(ctx, page->obj, [&](int, pdf_obj *annot) {
            const fz_rect r = pdf_to_rect(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Rect)));
            // pdf_to_rect normalises the corners.
            if (x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1) {
                found = annot;
                order = index;
            }
            // Counts links only, unlike the ignored first argument. In [Text, Link, Link] the last
            // link has order 1 although its position in Annots is 2.
            ++index;
            return false;
        });
    });
    *zOrder = found ? order : -1;
    return found;
}

} // namespace

namespace vy {
namespace nav {

int rawActionType(fz_context *ctx, pdf_obj *action)
{
    if (!pdf_is_dict(ctx, action))
        return 0;
    pdf_obj *type = pdf_dict_get(ctx, action, PDF_NAME(Type));
    // Type is optional in an action, so a missing or null one passes. Only a Type that names
    // something else disqualifies the dictionary.
    if (type && !pdf_is_null(ctx, type) && !pdf_name_eq(ctx, type, PDF_NAME(Action)))
        return 0;
    pdf_obj *s = pdf_dict_get(ctx, action, PDF_NAME(S));
    if (!pdf_is_name(ctx, s))
        return 0;
    const char *name = pdf_to_name(ctx, s);
    // The index found is the type, so the order of kActionTypes must match the constants in
    // nav_internal.h: "URI" sits at 6, which is kURI. Starting at 1 keeps the placeholder at index
    // 0 from matching; the comparison is case-sensitive.
    for (int i = 1; i < int(sizeof kActionTypes / sizeof *kActionTypes); ++i)
        if (std::strcmp(name, kActionTypes[i]) == 0)
            return i;
    return 0;
}

} // namespace nav
} // namespace vy

// ---- Actions ---------------------------------------------------------------

int VyPDFAction_GetRawType(FPDF_ACTION action)
{
    if (!action)
        return 0;
    vy::EngineLock lock;
    int type = 0;
    if (!readGuarded([&](fz_context *ctx) { type = rawActionType(ctx, objOf(action)); }))
        return 0;
    return type;
}

unsigned long FPDFAction_GetType(FPDF_ACTION action)
{
    // A null action has raw type 0 and so comes out as unsupported. The lock is taken inside the
    // call.
    return (unsigned long)actionCode(VyPDFAction_GetRawType(action));
}

unsigned long VyPDFAction_GetNamedAction(FPDF_ACTION action, void *buffer, unsigned long buflen)
{
    if (!action)
        return 0;
    vy::EngineLock lock;
    Bytes b;
    const bool ok = readGuarded([&](fz_context *ctx) {
        if (rawActionType(ctx, objOf(action)) == kNamed) {
            b = bytesOf(ctx, pdf_dict_get(ctx, objOf(action), PDF_NAME(N)));
            // Forces empty text for a named action without a usable N, so that 0 stays reserved
            // for other action types and failures.
            b.found = true;
        }
    });
    if (!ok || !b.found)
        return 0;
    try {
        return vy::copyOutLatin(toString(b), buffer, buflen);
    } catch (...) {
        return 0;
    }
}

int VyPDFAction_CountNext(FPDF_ACTION action)
{
    if (!action)
        return 0;
    vy::EngineLock lock;
    int count = 0;
    if (!readGuarded([&](fz_context *ctx) {
            pdf_obj *next = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, objOf(action), PDF_NAME(Next)));
            if (pdf_is_dict(ctx, next))
                count = 1;
            else if (pdf_is_array(ctx, next))
                count = pdf_array_len(ctx, next);
        }))
        return 0;
    return count;
}

FPDF_ACTION VyPDFAction_GetNext(FPDF_ACTION action, int index)
{
    if (!action || index < 0)
        return nullptr;
    vy::EngineLock lock;
    pdf_obj *found = nullptr;
    if (!readGuarded([&](fz_context *ctx) {
            pdf_obj *next = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, objOf(action), PDF_NAME(Next)));
            // A single dictionary acts as a list of one: index 0 returns it and any other index
            // gives null.
            if (pdf_is_dict(ctx, next)) {
                if (index == 0)
                    found = next;
            } else if (pdf_is_array(ctx, next) && index < pdf_array_len(ctx, next)) {
                // A stream's dictionary counts as well: MuPDF resolves a
                // stream object to its dictionary.
                pdf_obj *item = pdf_resolve_indirect(ctx, pdf_array_get(ctx, next, index));
                if (pdf_is_dict(ctx, item))
                    found = item;
            }
        }))
        return nullptr;
    return handleOf<FPDF_ACTION>(found);
}

FPDF_DEST FPDFAction_GetDest(FPDF_DOCUMENT document, FPDF_ACTION action)
{
    if (!document || !document->pdf || !action)
        return nullptr;
    vy::EngineLock lock;
    pdf_obj *dest = nullptr;
    // The handle is the array itself, borrowed from the document with no reference taken, so
    // callers have nothing to release.
    if (!readGuarded([&](fz_context *ctx) { dest = actionDest(ctx, document->pdf, objOf(action)); }))
        return nullptr;
    return handleOf<FPDF_DEST>(dest);
}

unsigned long FPDFAction_GetFilePath(FPDF_ACTION action, void *buffer, unsigned long buflen)
{
    if (!action)
        return 0;
    vy::EngineLock lock;
    Bytes path;
    bool applies = false;
    const bool ok = readGuarded([&](fz_context *ctx) {
        pdf_obj *a = objOf(action);
        const int type = rawActionType(ctx, a);
        if (type != kLaunch && type != kGoToR)
            return;
        // Separates "wrong type", which returns 0, from "right type but no path", which still
        // copies out an empty string.
        applies = true;
        pdf_obj *file = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, a, PDF_NAME(F)));
        // A stream also passes the dictionary test, so it is excluded explicitly and yields no
        // path.
        if (pdf_is_dict(ctx, file) && !pdf_is_stream(ctx, file)) {
            // A file specification: the Unicode name first.
            pdf_obj *keys[] = {PDF_NAME(UF), PDF_NAME(F), PDF_NAME(Unix), PDF_NAME(DOS), PDF_NAME(Mac)};
            // The first key holding a string wins, and a key with another kind of value is passed
            // over.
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
            // The Windows launch parameters are a fallback for launch actions with no F at all; an
            // F of an unusable kind does not lead here.
            pdf_obj *win = pdf_dict_gets(ctx, a, "Win");
            path = bytesOf(ctx, pdf_dict_get(ctx, win, PDF_NAME(F)));
        }
    });
    if (!ok || !applies)
        return 0;
    try {
        const std::string utf8 = vy::pdfTextToUtf8(toString(path));
        // The size includes the terminator: a path of 5 bytes is passed as 6.
        return vy::copyOut(utf8.c_str(), (unsigned long)utf8.size() + 1, buffer, buflen);
    } catch (...) {
        return 0;
    }
}

unsigned long FPDFAction_GetURIPath(FPDF_DOCUMENT document, FPDF_ACTION action, void *buffer, unsigned long buflen)
{
    if (!document || !document->pdf || !action)
        return 0;
    vy::EngineLock lock;
    Bytes uri, base;
    bool applies = false;
    const bool ok = readGuarded([&](fz_context *ctx) {
        pdf_obj *a = objOf(action);
        if (rawActionType(ctx, a) != kURI)
            return;
        applies = true;
        uri = bytesOf(ctx, pdf_dict_get(ctx, a, PDF_NAME(URI)));
        // The base comes from the catalog and is optional. Without a string there, base stays not
        // found and the URI is returned as stored.
        pdf_obj *b = pdf_dict_getp(ctx, catalogOf(ctx, document->pdf), "URI/Base");
        if (pdf_is_string(ctx, b))
            base = bytesOf(ctx, b);
    });
    if (!ok || !applies)
        return 0;
    try {
        std::string text = toString(uri);
        // A relative URI (no scheme before a colon) is taken from the base.
        const size_t colon = text.find(':');
        // The two parts are simply joined, with no separator added: base "dir/" and "page.html"
        // give "dir/page.html". A colon in first position has no scheme before it and counts as
        // relative, while "mailto:x" is left alone.
        if (base.found && (colon == std::string::npos || colon == 0))
            text = toString(base) + text;
        return vy::copyOutLatin(text, buffer, buflen);
    } catch (...) {
        return 0;
    }
}

unsigned long VyPDFAction_GetJavaScript(FPDF_ACTION action, void *buffer, unsigned long buflen)
{
    if (!action)
        return 0;
    vy::EngineLock lock;
    Bytes script;
    // Owned by this function once loaded, unlike the borrowed bytes of a script string. Every path
    // below has to drop it.
    fz_buffer *streamData = nullptr;
    bool applies = false;
    const bool ok = readGuarded([&](fz_context *ctx) {
        pdf_obj *a = objOf(action);
        if (rawActionType(ctx, a) != kJavaScript)
            return;
        applies = true;
        pdf_obj *js = pdf_dict_get(ctx, a, PDF_NAME(JS));
        // The script may be a stream or a string. The stream is loaded as the reader's last step,
        // so a failure leaves streamData null.
        if (pdf_is_stream(ctx, js))
            streamData = pdf_load_stream(ctx, js);
        else if (pdf_is_string(ctx, js))
            script = bytesOf(ctx, js);
    });
    std::string bytes;
    // The copy is made outside the guarded reader because it allocates C++ memory, and it lets the
    // buffer be released before the text is converted.
    try {
        if (streamData) {
            unsigned char *data = nullptr;
            const size_t n = fz_buffer_storage(vy::ctx(), streamData, &data);
            bytes.assign(reinterpret_cast<const char *>(data), n);
        } else {
            bytes = toString(script);
        }
    } catch (...) {
        fz_drop_buffer(vy::ctx(), streamData);
        return 0;
    }
    // Dropped before the result is checked, so the early return below cannot leak it. Dropping a
    // null buffer does nothing.
    fz_drop_buffer(vy::ctx(), streamData);
    if (!ok || !applies)
        return 0;
    try {
        return vy::copyOutUtf16(vy::pdfTextToUtf8(bytes), buffer, buflen);
    } catch (...) {
        return 0;
    }
}

int VyPDFAction_GetDestKind(FPDF_ACTION action)
{
    if (!action)
        return VYPDF_DEST_NONE;
    vy::EngineLock lock;
    int kind = VYPDF_DEST_NONE;
    if (!readGuarded([&](fz_context *ctx) {
            pdf_obj *a = objOf(action);
            const int type = rawActionType(ctx, a);
            if (type != kGoTo && type != kGoToR)
                return;
            pdf_obj *d = pdf_dict_get(ctx, a, PDF_NAME(D));
            // Only the form of D counts, as in itemDestKind: a name that the document does not
            // define is still reported as named.
            if (d && !pdf_is_null(ctx, d))
                kind = isNameOrString(ctx, d) ? VYPDF_DEST_NAMED : VYPDF_DEST_EXPLICIT;
        }))
        return VYPDF_DEST_NONE;
    return kind;
}

unsigned long VyPDFAction_GetNamedDest(FPDF_ACTION action, void *buffer, unsigned long buflen)
{
    if (!action)
        return 0;
    vy::EngineLock lock;
    Bytes b;
    const bool ok = readGuarded([&](fz_context *ctx) {
        pdf_obj *a = objOf(action);
        const int type = rawActionType(ctx, a);
        // An explicit array is neither name nor string, so b stays not found and the caller gets
        // 0.
        if (type == kGoTo || type == kGoToR)
            b = bytesOf(ctx, pdf_dict_get(ctx, a, PDF_NAME(D)));
    });
    return copyText(ok, b, buffer, buflen);
}

// ---- Destinations ----------------------------------------------------------

int FPDFDest_GetDestPageIndex(FPDF_DOCUMENT document, FPDF_DEST dest)
{
    if (!document || !document->pdf || !dest)
        return -1;
    vy::EngineLock lock;
    int index = -1;
    if (!readGuarded([&](fz_context *ctx) {
            pdf_obj *page = pdf_array_get(ctx, objOf(dest), 0);
            // A number is taken as the page index itself and is not compared with the page count.
            if (pdf_is_number(ctx, page))
                index = pdf_to_int(ctx, page);
            else if (pdf_is_indirect(ctx, page) && pdf_is_dict(ctx, page)
                     && pdf_get_indirect_document(ctx, page) == document->pdf)
                index = pdf_lookup_page_number(ctx, document->pdf, page);
        }))
        return -1;
    return index < 0 ? -1 : index;
}

int VyPDFDest_GetViewEx(FPDF_DEST dest, unsigned int *count, float *values, int *hasValue)
{
    if (count)
        *count = 0;
    if (!dest)
        return PDFDEST_VIEW_UNKNOWN_MODE;
    vy::EngineLock lock;
    // Results are gathered in locals and copied out after the reader succeeds, so after an error
    // the caller sees a count of 0 and untouched arrays.
    int mode = 0;
    unsigned int n = 0;
    float v[4] = {0, 0, 0, 0};
    int has[4] = {0, 0, 0, 0};
    if (!readGuarded([&](fz_context *ctx) {
            pdf_obj *arr = objOf(dest);
            const int size = pdf_array_len(ctx, arr);
            // Without a mode name the result is mode 0 with no parameters.
            if (size < 2)
                return;
            pdf_obj *name = pdf_array_get(ctx, arr, 1);
            if (pdf_is_name(ctx, name))
                for (int m = 1; m < int(sizeof kFitModes / sizeof *kFitModes); ++m)
                    if (std::strcmp(pdf_to_name(ctx, name), kFitModes[m]) == 0)
                        mode = m;
            // The smaller of what the array holds and what the mode uses. [page /XYZ 10 20] gives
            // 2 and [page /Fit 1 2] gives 0. The result is never above 4, so callers need room for
            // four values.
            const int params = size - 2 < kFitParams[mode] ? size - 2 : kFitParams[mode];
            n = (unsigned int)params;
            for (int i = 0; i < params; ++i) {
                pdf_obj *p = pdf_array_get(ctx, arr, i + 2);
                // A null or other non-number keeps value 0 with hasValue 0, which lets callers
                // tell "unchanged" from a real zero.
                if (pdf_is_number(ctx, p)) {
                    v[i] = pdf_to_real(ctx, p);
                    has[i] = 1;
                }
            }
        }))
        return PDFDEST_VIEW_UNKNOWN_MODE;
    if (count)
        *count = n;
    for (unsigned int i = 0; i < n; ++i) {
        if (values)
            values[i] = v[i];
        if (hasValue)
            hasValue[i] = has[i];
    }
    // The index in kFitModes doubles as the public mode code, and FPDFDest_GetLocationInPage
    // compares it with PDFDEST_VIEW_XYZ. Reordering the table would change the codes.
    return mode;
}

unsigned long FPDFDest_GetView(FPDF_DEST dest, unsigned long *pNumParams, FS_FLOAT *pParams)
{
    if (pNumParams)
        *pNumParams = 0;
    if (!dest)
        return PDFDEST_VIEW_UNKNOWN_MODE;
    vy::EngineLock lock;
    int mode = 0;
    int n = 0;
    float v[4] = {0, 0, 0, 0};
    if (!readGuarded([&](fz_context *ctx) {
            pdf_obj *arr = objOf(dest);
            const int size = pdf_array_len(ctx, arr);
            pdf_obj *name = pdf_array_get(ctx, arr, 1);
            if (pdf_is_name(ctx, name))
                for (int m = 1; m < int(sizeof kFitModes / sizeof *kFitModes); ++m)
                    if (std::strcmp(pdf_to_name(ctx, name), kFitModes[m]) == 0)
                        mode = m;
            // Counts what the array holds, up to 4, whatever the mode uses. [page /Fit 1 2]
            // reports 2 parameters here but 0 from VyPDFDest_GetViewEx, and 9 elements are cut
            // from 7 parameters to 4.
            n = size < 2 ? 0 : (size - 2 > 4 ? 4 : size - 2);
            for (int i = 0; i < n; ++i)
                v[i] = pdf_to_real(ctx, pdf_array_get(ctx, arr, i + 2));
        }))
        return PDFDEST_VIEW_UNKNOWN_MODE;
    if (pNumParams)
        *pNumParams = (unsigned long)n;
    if (pParams)
        for (int i = 0; i < n; ++i)
            pParams[i] = v[i];
    return (unsigned long)mode;
}

FPDF_BOOL FPDFDest_GetLocationInPage(FPDF_DEST dest, FPDF_BOOL *hasXVal, FPDF_BOOL *hasYVal, FPDF_BOOL *hasZoomVal,
                                     FS_FLOAT *x, FS_FLOAT *y, FS_FLOAT *zoom)
{
    if (!dest || !hasXVal || !hasYVal || !hasZoomVal || !x || !y || !zoom)
        return 0;
    unsigned int count = 0;
    float values[4] = {0, 0, 0, 0};
    int has[4] = {0, 0, 0, 0};
    // All three XYZ parameters must be in the array, though each may be null: [page /XYZ 10 null
    // 2] succeeds with hasYVal 0, while [page /XYZ 10 20] fails. On failure the outputs are left
    // untouched.
    if (VyPDFDest_GetViewEx(dest, &count, values, has) != PDFDEST_VIEW_XYZ || count < 3)
        return 0;
    *hasXVal = has[0];
    *hasYVal = has[1];
    *hasZoomVal = has[2];
    *x = values[0];
    *y = values[1];
    *zoom = values[2];
    return 1;
}

// ---- Named destinations ----------------------------------------------------

FPDF_DEST FPDF_GetNamedDestByName(FPDF_DOCUMENT document, FPDF_BYTESTRING name)
{
    if (!document || !document->pdf || !name)
        return nullptr;
    vy::EngineLock lock;
    pdf_obj *dest = nullptr;
    // The name is matched byte for byte up to its terminator, so it must use the encoding stored
    // in the file.
    if (!readGuarded([&](fz_context *ctx) { dest = lookupNamedDest(ctx, document->pdf, name, std::strlen(name)); }))
        return nullptr;
    return handleOf<FPDF_DEST>(dest);
}

FPDF_DWORD FPDF_CountNamedDests(FPDF_DOCUMENT document)
{
    if (!document || !document->pdf)
        return 0;
    vy::EngineLock lock;
    FPDF_DWORD count = 0;
    if (!readGuarded([&](fz_context *ctx) {
            NameTreeWalk walker {ctx};
            walker.walk(destsNameTree(ctx, document->pdf), 0, [&](pdf_obj *, pdf_obj *) {
                ++count;
                return false;
            });
            // Tree and dictionary are added together. Names present in both count twice, and
            // entries without a usable destination count too. This total is the index range of
            // FPDF_GetNamedDest.
            if (pdf_obj *dests = destsDict(ctx, document->pdf))
                count += (FPDF_DWORD)pdf_dict_len(ctx, dests);
        }))
        return 0;
    return count;
}

FPDF_DEST FPDF_GetNamedDest(FPDF_DOCUMENT document, int index, void *buffer, long *buflen)
{
    if (!document || !document->pdf || !buflen || index < 0)
        return nullptr;
    vy::EngineLock lock;
    pdf_obj *dest = nullptr;
    Bytes name;
    if (!readGuarded([&](fz_context *ctx) {
            int seen = 0;
            pdf_obj *value = nullptr;
            pdf_obj *key = nullptr;
            NameTreeWalk walker {ctx};
            walker.walk(destsNameTree(ctx, document->pdf), 0, [&](pdf_obj *k, pdf_obj *v) {
                // Counts every entry passed, so if the walk ends without a match, seen is the
                // number of entries in the tree.
                if (seen++ != index)
                    return false;
                key = k;
                value = v;
                return true;
            });
            if (!key) {
                pdf_obj *dests = destsDict(ctx, document->pdf);
                // Dictionary entries are numbered on from the tree. With 3 tree entries, index 4
                // is dictionary entry 1. The result cannot be negative, because a smaller index
                // would have matched during the walk.
                const int at = index - seen;
                if (dests && at < pdf_dict_len(ctx, dests)) {
                    key = pdf_dict_get_key(ctx, dests, at);
                    value = pdf_dict_get_val(ctx, dests, at);
                }
            }
            if (key) {
                dest = destArrayOfValue(ctx, value);
                name = bytesOf(ctx, key);
            }
        }))
        return nullptr;
    // An entry whose value holds no array gives null and leaves buflen as it was.
    if (!dest)
        return nullptr;
    try {
        std::string utf16 = vy::utf8ToUtf16le(vy::pdfTextToUtf8(toString(name)));
        // The two zero bytes end the UTF-16 text and are part of the reported length: "Ab" takes 6
        // bytes.
        utf16.append(2, '\0');
        const long len = (long)utf16.size();
        // With no buffer the needed size is reported. A buffer that is too small gets nothing
        // written and buflen becomes -1, but the destination is still returned.
        if (!buffer) {
            *buflen = len;
        } else if (len <= *buflen) {
            std::memcpy(buffer, utf16.data(), utf16.size());
            *buflen = len;
        } else {
            *buflen = -1;
        }
    } catch (...) {
        return nullptr;
    }
    return handleOf<FPDF_DEST>(dest);
}

// ---- Links -------------------------------------------------------------------

FPDF_LINK FPDFLink_GetLinkAtPoint(FPDF_PAGE page, double x, double y)
{
    int order = -1;
    return handleOf<FPDF_LINK>(linkAtPoint(page, x, y, &order));
}

int FPDFLink_GetLinkZOrderAtPoint(FPDF_PAGE page, double x, double y)
{
    int order = -1;
    linkAtPoint(page, x, y, &order);
    // Stays -1 when no link holds the point or the page is missing.
    return order;
}

FPDF_DEST FPDFLink_GetDest(FPDF_DOCUMENT document, FPDF_LINK link)
{
    if (!document || !document->pdf || !link)
        return nullptr;
    vy::EngineLock lock;
    pdf_obj *dest = nullptr;
    // Also serves outline items through FPDFBookmark_GetDest, so it should use only entries that
    // both kinds of dictionary share.
    if (!readGuarded([&](fz_context *ctx) { dest = itemDest(ctx, document->pdf, objOf(link)); }))
        return nullptr;
    return handleOf<FPDF_DEST>(dest);
}

FPDF_ACTION FPDFLink_GetAction(FPDF_LINK link)
{
    if (!link)
        return nullptr;
    vy::EngineLock lock;
    pdf_obj *action = nullptr;
    if (!readGuarded([&](fz_context *ctx) { action = dictEntry(ctx, objOf(link), PDF_NAME(A)); }))
        return nullptr;
    return handleOf<FPDF_ACTION>(action);
}

FPDF_BOOL FPDFLink_Enumerate(FPDF_PAGE page, int *start_pos, FPDF_LINK *link_annot)
{
    if (!start_pos || !link_annot)
        return 0;
    *link_annot = nullptr;
    if (!page || !page->obj || *start_pos < 0)
        return 0;
    vy::EngineLock lock;
    pdf_obj *found = nullptr;
    int at = -1;
    // The position indexes Annots, not the links, and a caller starts at 0. For [Text, Link, Link]
    // successive calls return the links at 1 and 2 and leave start_pos at 2 and then 3; the next
    // call returns 0 without moving it.
    const int from = *start_pos;
    if (!readGuarded([&](fz_context *ctx) {
            forEachLink(ctx, page->obj, [&](int i, pdf_obj *annot) {
                // Each call scans from the beginning and skips what was already handed out, so no
                // state is kept between calls apart from the caller's position.
                if (i < from)
                    return false;
                found = annot;
                at = i;
                return true;
            });
        })
        || !found)
        return 0;
    *start_pos = at + 1;
    *link_annot = handleOf<FPDF_LINK>(found);
    return 1;
}

FPDF_BOOL FPDFLink_GetAnnotRect(FPDF_LINK link_annot, FS_RECTF *rect)
{
    if (!link_annot || !rect)
        return 0;
    vy::EngineLock lock;
    fz_rect r = fz_empty_rect;
    if (!readGuarded(
                [&](fz_context *ctx) { r = pdf_to_rect(ctx, pdf_dict_get(ctx, objOf(link_annot), PDF_NAME(Rect))); }))
        return 0;
    // PDF coordinates grow upwards, so the smaller y is the bottom. pdf_to_rect has already
    // ordered the corners.
    rect->left = r.x0;
    rect->bottom = r.y0;
    rect->right = r.x1;
    rect->top = r.y1;
    return 1;
}

int VyPDFLink_GetDestKind(FPDF_LINK link)
{
    if (!link)
        return VYPDF_DEST_NONE;
    vy::EngineLock lock;
    int kind = VYPDF_DEST_NONE;
    if (!readGuarded([&](fz_context *ctx) { kind = itemDestKind(ctx, objOf(link)); }))
        return VYPDF_DEST_NONE;
    return kind;
}

unsigned long VyPDFLink_GetNamedDest(FPDF_LINK link, void *buffer, unsigned long buflen)
{
    // A null link stays null through the conversion, and itemNamedDest answers it with 0.
    return itemNamedDest(objOf(link), buffer, buflen);
}

// ---- Outline (reading) -------------------------------------------------------

FPDF_BOOKMARK FPDFBookmark_GetFirstChild(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark)
{
    if (!document || !document->pdf)
        return nullptr;
    vy::EngineLock lock;
    pdf_obj *child = nullptr;
    if (!readGuarded([&](fz_context *ctx) {
            // A null bookmark stands for the root of the outline, so a traversal begins with null
            // and then passes each returned item back in. A document without Outlines gives null.
            pdf_obj *parent =
                    bookmark ? objOf(bookmark) : dictEntry(ctx, catalogOf(ctx, document->pdf), PDF_NAME(Outlines));
            if (parent)
                child = dictEntry(ctx, parent, PDF_NAME(First));
        }))
        return nullptr;
    return handleOf<FPDF_BOOKMARK>(child);
}

FPDF_BOOKMARK FPDFBookmark_GetNextSibling(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark)
{
    if (!document || !document->pdf || !bookmark)
        return nullptr;
    vy::EngineLock lock;
    pdf_obj *next = nullptr;
    if (!readGuarded([&](fz_context *ctx) { next = dictEntry(ctx, objOf(bookmark), PDF_NAME(Next)); }))
        return nullptr;
    // An item whose Next is itself is treated as the last one, since a loop over siblings would
    // not end otherwise. Only this direct case is caught, not a cycle through several items.
    return next == objOf(bookmark) ? nullptr : handleOf<FPDF_BOOKMARK>(next);
}

unsigned long FPDFBookmark_GetTitle(FPDF_BOOKMARK bookmark, void *buffer, unsigned long buflen)
{
    if (!bookmark)
        return 0;
    vy::EngineLock lock;
    Bytes b;
    const bool ok = readGuarded([&](fz_context *ctx) {
        pdf_obj *title = pdf_dict_get(ctx, objOf(bookmark), PDF_NAME(Title));
        // Only a string counts as a title. Anything else is read as an empty title, because found
        // is set below, and the caller then gets just a terminator instead of 0.
        b = bytesOf(ctx, pdf_is_string(ctx, title) ? title : nullptr);
        b.found = true;
    });
    return copyText(ok, b, buffer, buflen);
}

int FPDFBookmark_GetCount(FPDF_BOOKMARK bookmark)
{
    if (!bookmark)
        return 0;
    vy::EngineLock lock;
    int count = 0;
    // The value is returned as stored, sign included: in PDF a negative count marks a closed item.
    // A missing entry reads as 0.
    if (!readGuarded([&](fz_context *ctx) { count = pdf_dict_get_int(ctx, objOf(bookmark), PDF_NAME(Count)); }))
        return 0;
    return count;
}

FPDF_DEST FPDFBookmark_GetDest(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark)
{
    if (!document || !document->pdf || !bookmark)
        return nullptr;
    // The cast works because both handles are plain dictionaries that keep their target under Dest
    // or A. The lock is left to the called function.
    return FPDFLink_GetDest(document, reinterpret_cast<FPDF_LINK>(bookmark));
}

FPDF_ACTION FPDFBookmark_GetAction(FPDF_BOOKMARK bookmark)
{
    // A null bookmark is passed on and answered with null there.
    return FPDFLink_GetAction(reinterpret_cast<FPDF_LINK>(bookmark));
}

int VyPDFBookmark_GetDestKind(FPDF_BOOKMARK bookmark)
{
    return VyPDFLink_GetDestKind(reinterpret_cast<FPDF_LINK>(bookmark));
}

unsigned long VyPDFBookmark_GetNamedDest(FPDF_BOOKMARK bookmark, void *buffer, unsigned long buflen)
{
    return itemNamedDest(objOf(bookmark), buffer, buflen);
}

int VyPDFBookmark_GetColor(FPDF_BOOKMARK bookmark, float *red, float *green, float *blue)
{
    if (!bookmark || !red || !green || !blue)
        return 0;
    vy::EngineLock lock;
    float c[3] = {0, 0, 0};
    if (!readGuarded([&](fz_context *ctx) {
            pdf_obj *arr = pdf_dict_get(ctx, objOf(bookmark), PDF_NAME(C));
            for (int i = 0; i < 3; ++i) {
                pdf_obj *v = pdf_array_get(ctx, arr, i);
                // Missing or non-numeric components become 0, so an item without a colour reads as
                // black and the call still returns 1.
                c[i] = pdf_is_number(ctx, v) ? pdf_to_real(ctx, v) : 0.0f;
            }
        }))
        return 0;
    *red = c[0];
    *green = c[1];
    *blue = c[2];
    return 1;
}
