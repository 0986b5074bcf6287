// The action handler of a form environment: actions run as the host
// decides (GoTo, GoToR, Launch and ResetForm go to the FFI_Vy members,
// URI and Named to theirs), Hide is done here, and each action's Next
// actions follow once each (loops are cut). Script actions run only when
// the host allows scripts and a script runner exists.
#ifndef VY_FORMFILL_ACTIONS_H
#define VY_FORMFILL_ACTIONS_H

#include "formfill/environment.h"

namespace vy {
namespace formfill {

void runAction(FPDF_FORMHANDLE form, const forms::Pdf &pdf, pdf_obj *action, int modifiers);

// The action under key of dict's additional actions ("AA"), if any.
void runTrigger(FPDF_FORMHANDLE form, const forms::Pdf &pdf, pdf_obj *dict, const char *key, int modifiers);

// Whether the host allows document scripts: only a record with
// FFI_VyIsJavaScriptAllowed answering non-zero does.
bool scriptsAllowed(FPDF_FORMHANDLE form);

} // namespace formfill
} // namespace vy

#endif
