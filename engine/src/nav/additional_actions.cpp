// Additional actions by trigger and the key rename behind disabling.
#include "nav/additional_actions.h"

#include <cstring>

namespace vy {
namespace nav {

// Disabling is a rename within one dictionary: triggerKey picks the key, backupKey puts this
// prefix before it, and renameKey moves the value, so "E" becomes "VY_PDF_BKP_E".
const char *const kBackupPrefix = "VY_PDF_BKP_";
// Spelled out in full, so it has to change together with kBackupPrefix.
const char *const kActionBackupKey = "VY_PDF_BKP_A";

const char *triggerKey(int trigger)
{
    // The position is the trigger number, so a new key may only go at the end. Triggers 11 and 15
    // reach the same entry.
    static const char *const keys[] = {"E", "X", "D", "U", "Fo", "Bl", "PO", "PC", "PV", "PI", "O",
                                       "C", "K", "F", "V", "C",  "WC", "WS", "DS", "WP", "DP"};
    return trigger >= 0 && trigger < int(sizeof keys / sizeof keys[0]) ? keys[trigger] : nullptr;
}

bool renameKey(fz_context *ctx, pdf_obj *dict, const char *from, const char *to, bool copy)
{
    pdf_obj *value = pdf_dict_gets(ctx, dict, from);
    // With equal keys the move would store the value and then delete it.
    if (!value || std::strcmp(from, to) == 0)
        return false;
    // Either way one reference is owned here, which lets the single drop below serve both cases.
    pdf_obj *moved = copy ? pdf_deep_copy_obj(ctx, value) : pdf_keep_obj(ctx, value);
    fz_try(ctx)
    {
        // Stored before the old key is deleted, so a failing put leaves the source entry in place.
        pdf_dict_puts(ctx, dict, to, moved);
        if (!copy)
            pdf_dict_dels(ctx, dict, from);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, moved);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    return true;
}

bool createAdditionalAction(fz_context *ctx, pdf_obj *aa, int trigger)
{
    const char *key = triggerKey(trigger);
    if (!aa || !key)
        return false;
    // The dictionary takes over the new object; 2 is only its initial capacity.
    pdf_dict_puts_drop(ctx, aa, key, pdf_new_dict(ctx, pdf_get_bound_document(ctx, aa), 2));
    return true;
}

bool removeAdditionalAction(fz_context *ctx, pdf_obj *aa, int trigger)
{
    const char *key = triggerKey(trigger);
    if (!aa || !key)
        return false;
    pdf_dict_dels(ctx, aa, key);
    return true;
}

namespace {

// The backup key of a trigger key, written into buf.
const char *backupKey(char (&buf)[32], const char *key)
{
    // Prefix (11), the longest key (2) and the terminator need 14 of the 32 bytes.
    fz_snprintf(buf, sizeof buf, "%s%s", kBackupPrefix, key);
    return buf;
}

} // namespace

bool disableAdditionalAction(fz_context *ctx, pdf_obj *aa, int trigger)
{
    const char *key = triggerKey(trigger);
    if (!aa || !key)
        return false;
    // Returning here also keeps an earlier backup when an action is disabled twice.
    if (!pdf_dict_gets(ctx, aa, key))
        return true;
    char buf[32];
    return renameKey(ctx, aa, key, backupKey(buf, key), false);
}

bool removeAdditionalActionBackup(fz_context *ctx, pdf_obj *aa, int trigger)
{
    const char *key = triggerKey(trigger);
    if (!aa || !key)
        return false;
    char buf[32];
    pdf_dict_dels(ctx, aa, backupKey(buf, key));
    return true;
}

} // namespace nav
} // namespace vy
