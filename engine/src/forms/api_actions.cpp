// The actions of a field's widget: its own "A" and "AA", never inherited.
#include "forms/field_model.h"

#include "nav/additional_actions.h"

namespace {

using namespace vy::forms;

// The handle is the dictionary pointer itself; no reference is taken here.
FPDF_ACTION asAction(pdf_obj *dict)
{
    return reinterpret_cast<FPDF_ACTION>(dict);
}

// The widget's "AA" dictionary, or null.
pdf_obj *additionalActions(const Field &f)
{
    pdf_obj *aa = f.pdf.get(f.widget.dict, "AA");
    return f.pdf.isDict(aa) ? aa : nullptr;
}

// Runs an additional-action operation on the widget's "AA" when it has
// one; absent gives whenAbsent.
template<typename Op>
int onAdditionalActions(VYPDF_ANNOTDICT widget, int whenAbsent, Op &&op)
{
    // The operation runs inside vy::checked, and its result is carried out through done. It stays
    // 0 unless the operation reports success; whenAbsent lets callers treat a missing "AA" as
    // already done.
    return withWidget(widget, 0, [&](Field &f) {
        pdf_obj *aa = additionalActions(f);
        if (!aa)
            return whenAbsent;
        bool done = false;
        vy::checked(f.pdf.ctx(), [&] { done = op(f.pdf.ctx(), aa); });
        return done ? 1 : 0;
    });
}

} // namespace

extern "C" {

// Null covers both a missing "A" and one that is not a dictionary.
FPDF_ACTION VyPDFField_GetAction(VYPDF_ANNOTDICT widget)
{
    return withWidget(widget, nullptr, [&](Field &f) {
        pdf_obj *a = f.pdf.get(f.widget.dict, "A");
        return f.pdf.isDict(a) ? asAction(a) : nullptr;
    });
}

FPDF_ACTION VyPDFField_GetAAction(VYPDF_ANNOTDICT widget, int trigger)
{
    return withWidget(widget, nullptr, [&](Field &f) -> FPDF_ACTION {
        const char *key = vy::nav::triggerKey(trigger);
        pdf_obj *aa = additionalActions(f);
        // An unknown trigger has no key, so the key is tested before the lookup.
        pdf_obj *action = aa && key ? f.pdf.get(aa, key) : nullptr;
        return f.pdf.isDict(action) ? asAction(action) : nullptr;
    });
}

// The new action holds only its "Type" at this point; nothing here says what it does.
int VyPDFField_CreateAction(VYPDF_ANNOTDICT widget)
{
    return withWidget(widget, 0, [&](Field &f) {
        f.pdf.putName(f.pdf.putNewDict(f.widget.dict, "A"), "Type", "Action");
        return 1;
    });
}

int VyPDFField_CreateAAction(VYPDF_ANNOTDICT widget, int trigger)
{
    return withWidget(widget, 0, [&](Field &f) {
        // Tested before ensureDict, so that an unknown trigger does not leave an empty "AA" on the
        // widget.
        if (!vy::nav::triggerKey(trigger))
            return 0;
        pdf_obj *aa = f.pdf.ensureDict(f.widget.dict, "AA");
        bool created = false;
        vy::checked(f.pdf.ctx(), [&] { created = vy::nav::createAdditionalAction(f.pdf.ctx(), aa, trigger); });
        return created ? 1 : 0;
    });
}

int VyPDFField_RemoveAction(VYPDF_ANNOTDICT widget)
{
    return withWidget(widget, 0, [&](Field &f) {
        f.pdf.del(f.widget.dict, "A");
        return 1;
    });
}

// Succeeds when there is nothing to remove, including for an unknown trigger, so repeating the
// call is harmless.
int VyPDFField_RemoveAAction(VYPDF_ANNOTDICT widget, int trigger)
{
    return withWidget(widget, 0, [&](Field &f) {
        pdf_obj *aa = additionalActions(f);
        const char *key = vy::nav::triggerKey(trigger);
        if (!aa || !key || !f.pdf.has(aa, key))
            return 1;
        vy::checked(f.pdf.ctx(), [&] { vy::nav::removeAdditionalAction(f.pdf.ctx(), aa, trigger); });
        // Once the last entry is gone the empty "AA" is dropped too; any entry left keeps it.
        if (f.pdf.dictLen(aa) == 0)
            f.pdf.del(f.widget.dict, "AA");
        return 1;
    });
}

// Disables the action by renaming "A" to the backup key, so its content stays in the widget while
// "A" is no longer found there.
int VyPDFField_DisableAction(VYPDF_ANNOTDICT widget)
{
    return withWidget(widget, 0, [&](Field &f) {
        // Without an "A" there is nothing to disable, which counts as success and leaves any
        // backup untouched.
        if (!f.pdf.has(f.widget.dict, "A"))
            return 1;
        bool moved = false;
        vy::checked(f.pdf.ctx(), [&] {
            // When the rename does not take place, moved stays false and the caller gets 0.
            moved = vy::nav::renameKey(f.pdf.ctx(), f.widget.dict, "A", vy::nav::kActionBackupKey, false);
        });
        return moved ? 1 : 0;
    });
}

// A widget without an "AA" gives 1, since the trigger has no action to disable.
int VyPDFField_DisableAAction(VYPDF_ANNOTDICT widget, int trigger)
{
    return onAdditionalActions(widget, 1, [&](fz_context *ctx, pdf_obj *aa) {
        return vy::nav::disableAdditionalAction(ctx, aa, trigger);
    });
}

// Deletes the copy that disabling left behind, without touching a current "A". The answer is 1
// whether or not a backup existed.
int VyPDFField_RemoveActionBackup(VYPDF_ANNOTDICT widget)
{
    return withWidget(widget, 0, [&](Field &f) {
        f.pdf.del(f.widget.dict, vy::nav::kActionBackupKey);
        return 1;
    });
}

// Works on backups inside "AA". Unlike removing an action, it does not drop an "AA" that ends up
// empty at this level.
int VyPDFField_RemoveAActionBackup(VYPDF_ANNOTDICT widget, int trigger)
{
    return onAdditionalActions(widget, 1, [&](fz_context *ctx, pdf_obj *aa) {
        return vy::nav::removeAdditionalActionBackup(ctx, aa, trigger);
    });
}

} // extern "C"
