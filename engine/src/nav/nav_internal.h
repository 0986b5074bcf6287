// What the navigation readers and editors share.
#ifndef VY_ENGINE_NAV_INTERNAL_H
#define VY_ENGINE_NAV_INTERNAL_H

#include "core/engine_core.h"

namespace vy {
namespace nav {

// Engine action types (the index of "S" in the list of action names).
constexpr int kGoTo = 1, kGoToR = 2, kGoToE = 3, kLaunch = 4, kURI = 6, kNamed = 10, kSubmitForm = 11, kResetForm = 12,
              kJavaScript = 14;

// The PDF object behind a navigation handle, and back.
inline pdf_obj *objOf(const void *handle)
{
    return reinterpret_cast<pdf_obj *>(const_cast<void *>(handle));
}
template<typename H>
H handleOf(pdf_obj *obj)
{
    return reinterpret_cast<H>(obj);
}

// The engine action type of a dictionary (0 when it is none). Throws
// MuPDF errors.
int rawActionType(fz_context *ctx, pdf_obj *action);

} // namespace nav
} // namespace vy

#endif
