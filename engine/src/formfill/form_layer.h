// The form layer a form environment draws over a page: its widgets but the
// one shown in the editing window, then the overlay (that window, the
// field highlight), for rendering and for recorded display lists alike.
#ifndef VY_FORMFILL_FORM_LAYER_H
#define VY_FORMFILL_FORM_LAYER_H

#include "core/render.h"
#include "forms/pdf_access.h"

namespace vy {
namespace formfill {

// The layer of the form on page (with flags FPDF_PRINTING: no overlay).
// The layer refers to form and pdf, and is used while both live. Throws
// EngineError.
FormLayer formLayer(FPDF_FORMHANDLE form, const forms::Pdf &pdf, FPDF_PAGE page, int flags);

} // namespace formfill
} // namespace vy

#endif
