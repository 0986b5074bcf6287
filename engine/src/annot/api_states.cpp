// Review states and markings: Text annotations whose IRT names the
// annotation they judge, with State and StateModel text strings.
#include "annot/api_support.h"

#include "core/strings.h"

#include "vypdf_annot.h"

namespace {

using namespace vy::annot;

// State texts of the codes 0 to 8, with their models.
const char *const kStates[] = {"Unmarked",  "Marked",    "None",     "Accepted", "Rejected",
                               "Completed", "Cancelled", "Deferred", "Future"};

// State and StateModel of a review-state entry; false for anything else.
bool readState(fz_context *ctx, const Annot &a, std::string &state, std::string &model)
{
    // The null rt accepts any RT, since VyPDFAnnotDict_SetStateTarget stores the link without one.
    if (subtypeOf(ctx, a) != FPDF_ANNOT_TEXT || !linkKeyMatches(ctx, a, "IRT", nullptr))
        return false;
    pdf_obj *s = nullptr, *m = nullptr;
    bool strings = false;
    vy::checked(ctx, [&] {
        s = pdf_dict_gets(ctx, a.dict, "State");
        m = pdf_dict_gets(ctx, a.dict, "StateModel");
        // Both values must be strings stored directly; pdf_is_string alone would also accept a
        // reference to a string. A name object is refused too.
        strings = s && m && !pdf_is_indirect(ctx, s) && !pdf_is_indirect(ctx, m) && pdf_is_string(ctx, s)
                  && pdf_is_string(ctx, m);
    });
    if (!strings)
        return false;
    // Reached only after all tests passed, so state and model stay unchanged when the function
    // returns false.
    state = textOf(ctx, s);
    model = textOf(ctx, m);
    return true;
}

bool reviewStateTest(fz_context *ctx, const Annot &a)
{
    std::string state, model;
    return readState(ctx, a, state, model);
}

// The comparison is exact and case-sensitive: marked gives VyPDFStateModel_Other.
int modelCode(const std::string &model)
{
    return model == "Marked"   ? VyPDFStateModel_Marked
           : model == "Review" ? VyPDFStateModel_Review
                               : VyPDFStateModel_Other;
}

// A state counts only within its model: Accepted is a known code under Review but invalid under
// Marked.
int stateCode(const std::string &state, const std::string &model)
{
    switch (modelCode(model)) {
    case VyPDFStateModel_Marked:
        return state == "Marked"     ? VyPDFAnnotState_Marked
               : state == "Unmarked" ? VyPDFAnnotState_Unmarked
                                     : VyPDFAnnotState_Invalid;
    case VyPDFStateModel_Review:
        // The code doubles as the index into kStates, so the enumeration and the table must keep
        // the same order.
        for (int code = VyPDFAnnotState_None; code <= VyPDFAnnotState_Future; ++code)
            if (state == kStates[code])
                return code;
        // Review allows texts outside the table. They share this code, and
        // VyPDFAnnotDict_GetStateText returns the actual wording.
        return VyPDFAnnotState_Custom;
    default:
        return VyPDFAnnotState_Invalid;
    }
}

} // namespace

extern "C" {

FPDF_BOOL VyPDFAnnotDict_IsReviewState(VYPDF_ANNOTDICT dict)
{
    return withAnnot(dict, 0, reviewStateTest);
}

VYPDF_ANNOTDICT VyPDFAnnotDict_GetStateTarget(VYPDF_ANNOTDICT dict)
{
    return withAnnot(dict, nullptr, [&](fz_context *ctx, const Annot &a) -> VYPDF_ANNOTDICT {
        return reviewStateTest(ctx, a) ? linkedHandle(ctx, a, "IRT") : nullptr;
    });
}

// VyPDFStateModel_Other stands both for an unknown model and for an annotation that is no review
// state; VyPDFAnnotDict_IsReviewState tells them apart.
int VyPDFAnnotDict_GetStateModel(VYPDF_ANNOTDICT dict)
{
    return withAnnot(dict, int(VyPDFStateModel_Other), [&](fz_context *ctx, const Annot &a) {
        std::string state, model;
        return readState(ctx, a, state, model) ? modelCode(model) : int(VyPDFStateModel_Other);
    });
}

int VyPDFAnnotDict_GetState(VYPDF_ANNOTDICT dict)
{
    return withAnnot(dict, int(VyPDFAnnotState_Invalid), [&](fz_context *ctx, const Annot &a) {
        std::string state, model;
        return readState(ctx, a, state, model) ? stateCode(state, model) : int(VyPDFAnnotState_Invalid);
    });
}

// Gives the stored text even when its code is custom or invalid. The result is 0 when the
// annotation is no review state.
unsigned long VyPDFAnnotDict_GetStateText(VYPDF_ANNOTDICT dict, void *buffer, unsigned long buflen)
{
    return withAnnot(dict, 0ul, [&](fz_context *ctx, const Annot &a) {
        std::string state, model;
        return readState(ctx, a, state, model) ? vy::copyOutUtf16(state, buffer, buflen) : 0ul;
    });
}

// Writes the texts but no link. readState also wants an IRT, so VyPDFAnnotDict_GetState reports
// the state only once VyPDFAnnotDict_SetStateTarget has been called too, in either order.
FPDF_BOOL VyPDFAnnotDict_SetState(VYPDF_ANNOTDICT dict, int state)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        // The range test protects the index into kStates below; codes such as
        // VyPDFAnnotState_Invalid have no text to write.
        if (state < VyPDFAnnotState_Unmarked || state > VyPDFAnnotState_Future || subtypeOf(ctx, a) != FPDF_ANNOT_TEXT)
            return 0;
        putText(ctx, a.dict, "State", kStates[state]);
        // The first two codes belong to the Marked model, the rest to Review: code 1 stores Marked
        // with Marked, code 4 stores Rejected with Review.
        putText(ctx, a.dict, "StateModel", state <= VyPDFAnnotState_Marked ? "Marked" : "Review");
        return 1;
    });
}

FPDF_BOOL VyPDFAnnotDict_SetStateTarget(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict, VYPDF_ANNOTDICT target)
{
    return vy::entry(0, [&](fz_context *ctx) {
        Annot a, t;
        if (!resolvePair(document, dict, target, a, t) || subtypeOf(ctx, a) != FPDF_ANNOT_TEXT)
            return 0;
        setLink(ctx, a, "IRT", t);
        // Without RT the entry passes neither replyTest nor groupTest, so it is not listed as an
        // ordinary reply, while readState still finds its target.
        vy::checked(ctx, [&] { pdf_dict_dels(ctx, a.dict, "RT"); });
        return 1;
    });
}

} // extern "C"
