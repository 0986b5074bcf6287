// Additional actions ("AA") by trigger, and the key rename that disables an
// action by moving it under a private backup key.
#ifndef VY_NAV_ADDITIONAL_ACTIONS_H
#define VY_NAV_ADDITIONAL_ACTIONS_H

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace vy {
namespace nav {

// The prefix of backup keys: "VY_PDF_BKP_A" keeps a disabled "A",
// "VY_PDF_BKP_" and a trigger key a disabled additional action.
extern const char *const kBackupPrefix;
extern const char *const kActionBackupKey;

// The "AA" key of a trigger (0 to 20; 11 and 15 share "C"); null outside.
const char *triggerKey(int trigger);

// Moves (or with copy, deep-copies) the value of from under to, replacing
// what was there. False when from is absent or both keys are equal.
// Throws MuPDF errors.
bool renameKey(fz_context *ctx, pdf_obj *dict, const char *from, const char *to, bool copy);

// The operations on an additional-actions dictionary; each is false for a
// null dictionary or an unknown trigger. Throw MuPDF errors.
// A new empty action dictionary under the trigger's key (replacing any).
bool createAdditionalAction(fz_context *ctx, pdf_obj *aa, int trigger);
// Removes the trigger's key.
bool removeAdditionalAction(fz_context *ctx, pdf_obj *aa, int trigger);
// Moves the trigger's action under its backup key; true when absent.
bool disableAdditionalAction(fz_context *ctx, pdf_obj *aa, int trigger);
// Removes the trigger's backup; true.
bool removeAdditionalActionBackup(fz_context *ctx, pdf_obj *aa, int trigger);

} // namespace nav
} // namespace vy

#endif
