// Links between annotations: replies and groups (IRT with RT), pop-ups
// (Popup and Parent) and the pop-up's Open flag.
#include "annot/api_support.h"

#include "vypdf_annot.h"

namespace vy {
namespace annot {

// Tells whether key leads to an annotation and, when rt is given, whether RT has that text. A null
// rt accepts any RT or none; with an rt given, a missing RT does not match.
bool linkKeyMatches(fz_context *ctx, const Annot &a, const char *key, const char *rt)
{
    pdf_obj *target = nullptr;
    pdf_obj *rtValue = nullptr;
    checked(ctx, [&] {
        target = linkedAnnot(ctx, a.dict, key);
        rtValue = pdf_dict_gets(ctx, a.dict, "RT");
    });
    return target && (!rt || (rtValue && textOf(ctx, rtValue) == rt));
}

// Stores a reference to target under key, or removes key when target has no object number. It
// returns true in both cases, and failures leave through checked as exceptions.
bool setLink(fz_context *ctx, const Annot &a, const char *key, const Annot &target)
{
    checked(ctx, [&] {
        // Only indirect objects can be referred to.
        if (target.num > 0)
            pdf_dict_puts_drop(ctx, a.dict, key, pdf_new_indirect(ctx, a.pdf(), target.num, 0));
        else
            pdf_dict_dels(ctx, a.dict, key);
    });
    return true;
}

// Fills a and t and requires both to belong to document, because an object number has a meaning
// only within its own document. On false, a may already be filled, so callers must use neither.
bool resolvePair(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict, VYPDF_ANNOTDICT target, Annot &a, Annot &t)
{
    return document && resolve(dict, a) && resolve(target, t) && a.document == document && t.document == document;
}

} // namespace annot
} // namespace vy

namespace {

using namespace vy::annot;

// The annotation under key when body accepts the annotation, else null.
template<typename Test>
VYPDF_ANNOTDICT linkedIf(VYPDF_ANNOTDICT dict, const char *key, Test &&accepts)
{
    return withAnnot(dict, nullptr, [&](fz_context *ctx, const Annot &a) -> VYPDF_ANNOTDICT {
        // The test runs first, so a key that is present but fails the RT or subtype rule gives
        // null, not a handle.
        return accepts(ctx, a) ? linkedHandle(ctx, a, key) : nullptr;
    });
}

// Replies and group members both use IRT and differ only in RT, so one annotation cannot pass
// replyTest and groupTest at once.
bool isReply(fz_context *ctx, const Annot &a, const char *rt)
{
    return isSupported(subtypeOf(ctx, a)) && linkKeyMatches(ctx, a, "IRT", rt);
}

bool replyTest(fz_context *ctx, const Annot &a)
{
    return isReply(ctx, a, "R");
}

bool groupTest(fz_context *ctx, const Annot &a)
{
    return isReply(ctx, a, "Group");
}

bool popupTest(fz_context *ctx, const Annot &a)
{
    return isSupported(subtypeOf(ctx, a)) && linkKeyMatches(ctx, a, "Popup", nullptr);
}

// The reverse of popupTest: here the annotation itself must be the pop-up, and its Parent key is
// followed.
bool parentTest(fz_context *ctx, const Annot &a)
{
    return subtypeOf(ctx, a) == FPDF_ANNOT_POPUP && linkKeyMatches(ctx, a, "Parent", nullptr);
}

bool isPopup(int subtype)
{
    return subtype == FPDF_ANNOT_POPUP;
}

// Links dict to target under key when both subtypes are accepted.
FPDF_BOOL linkIf(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict, const char *key, VYPDF_ANNOTDICT target,
                 bool (*acceptsDict)(int), bool (*acceptsTarget)(int))
{
    // Resolves two handles at once, so it uses vy::entry and resolvePair where the functions for a
    // single annotation use withAnnot.
    return vy::entry(0, [&](fz_context *ctx) {
        Annot a, t;
        if (!resolvePair(document, dict, target, a, t) || !acceptsDict(subtypeOf(ctx, a))
            || !acceptsTarget(subtypeOf(ctx, t)))
            return 0;
        // The cast gives both return statements the type int, which the deduced return type of the
        // lambda requires.
        return int(setLink(ctx, a, key, t));
    });
}

} // namespace

extern "C" {

FPDF_BOOL VyPDFAnnotDict_IsReply(VYPDF_ANNOTDICT dict)
{
    return withAnnot(dict, 0, replyTest);
}

VYPDF_ANNOTDICT VyPDFAnnotDict_GetInReplyTo(VYPDF_ANNOTDICT dict)
{
    return linkedIf(dict, "IRT", replyTest);
}

// Only dict must be of a supported subtype; target's subtype is not tested.
FPDF_BOOL VyPDFAnnotDict_SetInReplyTo(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict, VYPDF_ANNOTDICT target)
{
    return vy::entry(0, [&](fz_context *ctx) {
        Annot a, t;
        if (!resolvePair(document, dict, target, a, t) || !isSupported(subtypeOf(ctx, a)))
            return 0;
        setLink(ctx, a, "IRT", t);
        // RT is written explicitly because replyTest does not accept an IRT without it. It also
        // replaces an earlier Group, turning a group member into a reply.
        vy::checked(ctx, [&] { pdf_dict_puts_drop(ctx, a.dict, "RT", pdf_new_name(ctx, "R")); });
        return 1;
    });
}

FPDF_BOOL VyPDFAnnotDict_IsGroupMember(VYPDF_ANNOTDICT dict)
{
    return withAnnot(dict, 0, groupTest);
}

VYPDF_ANNOTDICT VyPDFAnnotDict_GetGroupHead(VYPDF_ANNOTDICT dict)
{
    return linkedIf(dict, "IRT", groupTest);
}

FPDF_BOOL VyPDFAnnotDict_HasPopup(VYPDF_ANNOTDICT dict)
{
    return withAnnot(dict, 0, popupTest);
}

VYPDF_ANNOTDICT VyPDFAnnotDict_GetPopup(VYPDF_ANNOTDICT dict)
{
    return linkedIf(dict, "Popup", popupTest);
}

// Writes only the Popup key of dict. The link back from the pop-up is separate and is made by
// VyPDFAnnotDict_SetParent.
FPDF_BOOL VyPDFAnnotDict_SetPopup(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict, VYPDF_ANNOTDICT popup)
{
    return linkIf(document, dict, "Popup", popup, isSupported, isPopup);
}

FPDF_BOOL VyPDFAnnotDict_HasParent(VYPDF_ANNOTDICT dict)
{
    return withAnnot(dict, 0, parentTest);
}

VYPDF_ANNOTDICT VyPDFAnnotDict_GetParent(VYPDF_ANNOTDICT dict)
{
    return linkedIf(dict, "Parent", parentTest);
}

FPDF_BOOL VyPDFAnnotDict_SetParent(FPDF_DOCUMENT document, VYPDF_ANNOTDICT popup, VYPDF_ANNOTDICT parent)
{
    // The pop-up is the annotation that gets the key, so the two subtype tests are swapped
    // compared with VyPDFAnnotDict_SetPopup.
    return linkIf(document, popup, "Parent", parent, isPopup, isSupported);
}

// Returns 0 both for a closed pop-up and for an annotation that is no pop-up. A missing Open also
// reads as 0.
int VyPDFAnnotDict_GetOpen(VYPDF_ANNOTDICT dict)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        int open = 0;
        if (subtypeOf(ctx, a) == FPDF_ANNOT_POPUP)
            vy::checked(ctx, [&] { open = pdf_to_bool(ctx, pdf_dict_get(ctx, a.dict, PDF_NAME(Open))) ? 1 : 0; });
        return open;
    });
}

FPDF_BOOL VyPDFAnnotDict_SetOpen(VYPDF_ANNOTDICT dict, int open)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        if (subtypeOf(ctx, a) != FPDF_ANNOT_POPUP)
            return 0;
        vy::checked(ctx, [&] { pdf_dict_put_bool(ctx, a.dict, PDF_NAME(Open), open != 0); });
        return 1;
    });
}

} // extern "C"
