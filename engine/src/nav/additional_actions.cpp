#include "nav/additional_actions.h"

#include "nav/dict_keys.h"

namespace vy {
namespace nav {

namespace {

const char *const kTriggerKeys[kTriggerCount] = {"E", "X", "D", "U", "Fo", "Bl", "PO", "PC", "PV", "PI", "O",
                                                 "C", "K", "F", "V", "C",  "WC", "WS", "DS", "WP", "DP"};

} // namespace

const char *triggerKey(int trigger)
{
    return trigger >= 0 && trigger < kTriggerCount ? kTriggerKeys[trigger] : nullptr;
}

bool AdditionalActions::usable(fz_context *ctx, int trigger) const
{
    return pdf_is_dict(ctx, m_aa) && triggerKey(trigger);
}

bool AdditionalActions::createAction(fz_context *ctx, int trigger) const
{
    if (!usable(ctx, trigger))
        return false;
    pdf_dict_puts_drop(ctx, m_aa, triggerKey(trigger), pdf_new_dict(ctx, pdf_get_bound_document(ctx, m_aa), 2));
    return true;
}

bool AdditionalActions::removeAction(fz_context *ctx, int trigger) const
{
    if (!usable(ctx, trigger))
        return false;
    pdf_dict_dels(ctx, m_aa, triggerKey(trigger));
    return true;
}

bool AdditionalActions::disableAction(fz_context *ctx, int trigger) const
{
    if (!usable(ctx, trigger))
        return false;
    const char *key = triggerKey(trigger);
    if (!pdf_dict_gets(ctx, m_aa, key))
        return true;
    return renameKey(ctx, m_aa, key, BackupKey(key).c_str(), false);
}

bool AdditionalActions::removeBackup(fz_context *ctx, int trigger) const
{
    if (!usable(ctx, trigger))
        return false;
    pdf_dict_dels(ctx, m_aa, BackupKey(triggerKey(trigger)).c_str());
    return true;
}

} // namespace nav
} // namespace vy
