// The form handle (FPDF_FORMHANDLE): the interactive form of one document.
// Its fields are found by full name from any of their widgets; the handle
// resets widget appearances through the form-fill generator.
#ifndef VY_FORMS_FORM_HANDLE_H
#define VY_FORMS_FORM_HANDLE_H

#include "formfill/environment.h"
#include "forms/pdf_access.h"

#include <vector>

namespace vy {
namespace forms {

// The widgets of the field a widget belongs to (those of the form with its
// full name); empty when it has no name or is not in the form.
std::vector<Node> fieldControls(const Pdf &pdf, pdf_obj *widget);

} // namespace forms
} // namespace vy

#endif
