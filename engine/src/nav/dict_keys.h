// Moving an entry of a dictionary to another key, and the private backup
// keys under which disabled actions are kept.
#ifndef VY_NAV_DICT_KEYS_H
#define VY_NAV_DICT_KEYS_H

#include "nav/nav_objects.h"

namespace vy {
namespace nav {

// The prefix of the private keys that keep disabled actions: "A" is kept
// under the prefix plus "A", an additional action under the prefix plus
// its trigger key.
constexpr const char *kBackupPrefix = "VY_PDF_BKP_";

// The backup key of a key ("A" -> "VY_PDF_BKP_A"); keys longer than 16
// bytes are cut. Trivially destructible, so it may live in protected
// blocks.
struct BackupKey
{
    explicit BackupKey(const char *key);
    const char *c_str() const { return text; }
    char text[32];
};

// Stores the value under oldKey under newKey, replacing what was there:
// with copy a deep copy (references stay references) and oldKey stays,
// without it the entry moves. False (nothing changed) when oldKey is
// absent or both keys are the same. Throws MuPDF errors.
bool renameKey(fz_context *ctx, pdf_obj *dict, const char *oldKey, const char *newKey, bool copy);

} // namespace nav
} // namespace vy

#endif
