// Action dictionaries: their type by the index of "S" in the list of
// action names.
#ifndef VY_NAV_ACTIONS_H
#define VY_NAV_ACTIONS_H

#include "core/entry.h"
#include "nav/nav_objects.h"

#include <utility>

namespace vy {
namespace nav {

// Engine action types (the index of "S" in the list of action names).
constexpr int kGoTo = 1, kGoToR = 2, kGoToE = 3, kLaunch = 4, kURI = 6, kNamed = 10, kSubmitForm = 11, kResetForm = 12,
              kJavaScript = 14;

// The engine action type of a dictionary (0 when it is none). Throws
// MuPDF errors.
int rawActionType(fz_context *ctx, pdf_obj *action);

// Removes every entry of a dictionary. Throws MuPDF errors.
void clearDict(fz_context *ctx, pdf_obj *dict);
// Clears an action and writes "Type" /Action and "S". Throws MuPDF errors.
void startAction(fz_context *ctx, pdf_obj *action, const char *type);

// An action function: under entry(), body(ctx, action dictionary) for a
// non-null handle, else the fallback; a MuPDF error gives the fallback.
template<typename D, typename F>
auto withAction(FPDF_ACTION action, D fallback, F &&body)
{
    using R = decltype(body(std::declval<fz_context *>(), std::declval<pdf_obj *>()));
    return vy::entry(fallback, [&](fz_context *ctx) -> R { return action ? body(ctx, objOf(action)) : R(fallback); });
}

// Go-to, remote and embedded go-to actions: the ones with a "D".
inline bool isGoToKind(int rawType)
{
    return rawType == kGoTo || rawType == kGoToR || rawType == kGoToE;
}

} // namespace nav
} // namespace vy

#endif
