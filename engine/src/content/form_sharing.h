// Form XObjects drawn by more than one use: whether the form one use on a
// page draws is drawn elsewhere too (by another page, another form, an
// annotation appearance or another use on the same page), and giving that
// use a copy of its own, so that editing its objects changes only what
// this use shows.
#ifndef VY_CONTENT_FORM_SHARING_H
#define VY_CONTENT_FORM_SHARING_H

#include "content/page_holder.h"

#include "core/page.h"

namespace vy {
namespace content {

// Makes the forms on the path from the page's content to target (the
// holder of a form object on the page, at any depth) this use's own: each
// form on the path that something else draws too is replaced for this use
// by a copy (same dictionary, resources copied, same data), and the form
// object is marked changed, so that the next regeneration writes the copy
// and names it in the resources. A form drawn only here stays as it is.
// Returns the number of forms copied, or -1 when target is on no path of
// the page or a copy failed. Throws nothing.
int ownFormPath(fz_context *ctx, FPDF_PAGE page, PageHolder *holder, const Holder *target);

} // namespace content
} // namespace vy

#endif
