// Additional actions ("AA") by trigger: the trigger keys, and creating,
// removing, disabling (moving under a backup key) and dropping the backup
// of one trigger's action. Used for outline items' and fields' actions.
#ifndef VY_NAV_ADDITIONAL_ACTIONS_H
#define VY_NAV_ADDITIONAL_ACTIONS_H

#include "nav/nav_objects.h"

namespace vy {
namespace nav {

// Triggers 0..20 (cursor enters ... document printed); 11 (page closes)
// and 15 (calculate) share the key "C".
constexpr int kTriggerCount = 21;

// The key of a trigger, null outside 0..20.
const char *triggerKey(int trigger);

// An additional-actions dictionary (may be null: every operation then
// fails). The operations throw MuPDF errors.
class AdditionalActions
{
public:
    explicit AdditionalActions(pdf_obj *aa) : m_aa(aa) { }

    // A new empty dictionary under the trigger's key, replacing any action
    // there.
    bool createAction(fz_context *ctx, int trigger) const;
    // Removes the trigger's key.
    bool removeAction(fz_context *ctx, int trigger) const;
    // Moves the trigger's action under its backup key (an older backup is
    // replaced); true also when the trigger has no action.
    bool disableAction(fz_context *ctx, int trigger) const;
    // Removes the trigger's backup; true.
    bool removeBackup(fz_context *ctx, int trigger) const;

private:
    bool usable(fz_context *ctx, int trigger) const;

    pdf_obj *m_aa;
};

} // namespace nav
} // namespace vy

#endif
