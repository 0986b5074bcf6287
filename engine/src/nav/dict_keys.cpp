#include "nav/dict_keys.h"

#include <cstdio>
#include <cstring>

namespace vy {
namespace nav {

BackupKey::BackupKey(const char *key)
{
    std::snprintf(text, sizeof text, "%s%.16s", kBackupPrefix, key ? key : "");
}

bool renameKey(fz_context *ctx, pdf_obj *dict, const char *oldKey, const char *newKey, bool copy)
{
    if (!pdf_is_dict(ctx, dict) || !oldKey || !newKey || std::strcmp(oldKey, newKey) == 0)
        return false;
    pdf_obj *value = pdf_dict_gets(ctx, dict, oldKey);
    if (!value)
        return false;
    if (copy) {
        pdf_dict_puts_drop(ctx, dict, newKey, pdf_deep_copy_obj(ctx, value));
    } else {
        // Stored under the new key before the old entry lets it go.
        pdf_dict_puts(ctx, dict, newKey, value);
        pdf_dict_dels(ctx, dict, oldKey);
    }
    return true;
}

} // namespace nav
} // namespace vy
