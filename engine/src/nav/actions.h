// Action dictionaries: their type by the index of "S" in the list of
// action names.
#ifndef VY_NAV_ACTIONS_H
#define VY_NAV_ACTIONS_H

#include "nav/nav_objects.h"

namespace vy {
namespace nav {

// Engine action types (the index of "S" in the list of action names).
constexpr int kGoTo = 1, kGoToR = 2, kGoToE = 3, kLaunch = 4, kURI = 6, kNamed = 10, kSubmitForm = 11, kResetForm = 12,
              kJavaScript = 14;

// The engine action type of a dictionary (0 when it is none). Throws
// MuPDF errors.
int rawActionType(fz_context *ctx, pdf_obj *action);

// Go-to, remote and embedded go-to actions: the ones with a "D".
inline bool isGoToKind(int rawType)
{
    return rawType == kGoTo || rawType == kGoToR || rawType == kGoToE;
}

} // namespace nav
} // namespace vy

#endif
