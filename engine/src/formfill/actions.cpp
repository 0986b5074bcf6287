// The form environment's action handler.
#include "formfill/actions.h"

#include "formfill/filler.h"
#include "forms/field_model.h"

#include <set>
#include <string>

namespace vy {
namespace formfill {

namespace {

using forms::Pdf;

// Chains longer than this are cut, as are loops.
constexpr int kMaxActions = 1000;

// Resolves the target of a Hide action into annotation dictionaries. A dictionary is taken as it
// is, a string is looked up as a field name, and an array may mix both. Duplicates are kept in
// out; hide copes with them because the second visit finds the flags already set.
void annotationsNamed(const Pdf &pdf, pdf_obj *target, std::vector<pdf_obj *> &out, int depth)
{
    // Ends the recursion for arrays that contain themselves. The first call passes 0, so levels 0
    // to 4 are read and anything deeper is dropped.
    if (depth > 4)
        return;
    if (pdf.isArray(target)) {
        for (int i = 0, n = pdf.len(target); i < n; ++i)
            annotationsNamed(pdf, pdf.at(target, i), out, depth + 1);
    } else if (pdf.isDict(target)) {
        out.push_back(target);
    } else if (pdf.isString(target)) {
        const std::string name = pdf.text(target);
        for (const forms::Node &w : forms::formWidgets(pdf)) {
            const std::string full = forms::fullName(pdf, w.dict);
            // Matches the field itself and the fields below it. For "addr" the first 5 characters
            // are compared with "addr.", so "addr.city" matches and "address" does not.
            if (full == name || full.compare(0, name.size() + 1, name + ".") == 0)
                out.push_back(w.dict);
        }
    }
}

void hide(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *action)
{
    pdf_obj *h = pdf.get(action, "H");
    // A missing H means hide; showing needs an explicit false.
    const bool hideThem = !h || pdf_to_bool(pdf.ctx(), h);
    std::vector<pdf_obj *> targets;
    annotationsNamed(pdf, pdf.get(action, "T"), targets, 0);
    bool changed = false;
    for (pdf_obj *annot : targets) {
        const int flags = pdf.toInt(pdf.get(annot, "F"));
        // Hiding sets the Hidden flag (2) and clears NoView (32); showing clears Hidden alone.
        // Flags of 36 become 6 when hidden and 4 when shown again, so NoView does not come back.
        const int next = hideThem ? (flags | 2) & ~32 : flags & ~2;
        if (next != flags) {
            pdf.putInt(annot, "F", next);
            invalidate(form, pdf, annot);
            changed = true;
        }
    }
    // The host is told once per action, however many annotations changed, and not at all if none
    // did.
    if (changed && form->info && form->info->FFI_OnChange)
        form->info->FFI_OnChange(form->info);
}

// Runs a single action by its type and leaves Next to runAction. A type whose host callback is
// absent is passed over without an error.
void runOne(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *action, int modifiers)
{
    FPDF_FORMFILLINFO *info = form->info;
    const std::string type = pdf.bytes(pdf.get(action, "S"));
    FPDF_ACTION handle = reinterpret_cast<FPDF_ACTION>(action);
    if (type == "GoTo") {
        if (info && info->FFI_VyDoGoToAction)
            info->FFI_VyDoGoToAction(info, handle);
    } else if (type == "GoToR") {
        if (info && info->FFI_VyDoRemoteGoToAction)
            info->FFI_VyDoRemoteGoToAction(info, handle);
    } else if (type == "Launch") {
        if (info && info->FFI_VyDoLaunchAction)
            info->FFI_VyDoLaunchAction(info, handle);
    } else if (type == "ResetForm") {
        if (info && info->FFI_VyDoResetFormAction)
            info->FFI_VyDoResetFormAction(info, handle);
    } else if (type == "URI") {
        std::string uri = pdf.bytes(pdf.get(action, "URI"));
        pdf_obj *base = pdf.get(pdf.get(pdf.catalog(), "URI"), "Base");
        // Base is put in front when the URI has no colon, which is taken to mean it has no scheme.
        // The two are joined as they stand, with no slash added.
        if (pdf.isString(base) && uri.find(':') == std::string::npos)
            uri = pdf.bytes(base) + uri;
        // The version is tested before the member is read, because a version 1 record need not
        // contain it. The plain callback is the fallback and gets no modifiers.
        if (info && info->version > 1 && info->FFI_DoURIActionWithKeyboardModifier)
            info->FFI_DoURIActionWithKeyboardModifier(info, uri.c_str(), modifiers);
        else if (info && info->FFI_DoURIAction)
            info->FFI_DoURIAction(info, uri.c_str());
    } else if (type == "Named") {
        const std::string name = pdf.bytes(pdf.get(action, "N"));
        if (info && info->FFI_ExecuteNamedAction)
            info->FFI_ExecuteNamedAction(info, name.c_str());
    } else if (type == "Hide") {
        hide(form, pdf, action);
    }
    // Scripts need the script runner; submitting needs the host's
    // submission. Other types do nothing.
}

} // namespace

bool scriptsAllowed(FPDF_FORMHANDLE form)
{
    return form && form->info && form->info->FFI_VyIsJavaScriptAllowed
           && form->info->FFI_VyIsJavaScriptAllowed(form->info) != 0;
}

// The depth count belongs to the form and limits nested calls, such as a host callback that
// triggers another action: five levels may run, a sixth returns at once.
void runAction(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *action, int modifiers)
{
    if (!form || !pdf.isDict(action) || form->actionDepth > 4)
        return;
    ++form->actionDepth;
    // Breadth of the chain in order: the action, then its Next ones.
    std::set<pdf_obj *> seen;
    std::vector<pdf_obj *> queue {action};
    try {
        // The queue grows while it is walked, so it is read by index; an iterator could be
        // invalidated by push_back. If A has Next [B, C] and B has Next D, the order is A, B, C,
        // D.
        for (size_t i = 0; i < queue.size() && int(seen.size()) < kMaxActions; ++i) {
            pdf_obj *a = queue[i];
            // Array elements are queued unchecked and sorted out here. In a loop such as A, B, A
            // the second A fails to insert and is skipped.
            if (!pdf.isDict(a) || !seen.insert(a).second)
                continue;
            runOne(form, pdf, a, modifiers);
            pdf_obj *next = pdf.get(a, "Next");
            if (pdf.isDict(next))
                queue.push_back(next);
            for (int k = 0, n = pdf.isArray(next) ? pdf.len(next) : 0; k < n; ++k)
                queue.push_back(pdf.at(next, k));
        }
    } catch (...) {
        // Without this step each exception would leave the count one higher, and after five of
        // them the form would ignore its actions.
        --form->actionDepth;
        throw;
    }
    --form->actionDepth;
}

// An absent key needs no test here, since runAction turns away anything that is not a dictionary.
void runTrigger(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *dict, const char *key, int modifiers)
{
    pdf_obj *aa = pdf.isDict(dict) ? pdf.get(dict, "AA") : nullptr;
    if (pdf.isDict(aa))
        runAction(form, pdf, pdf.get(aa, key), modifiers);
}

} // namespace formfill
} // namespace vy
