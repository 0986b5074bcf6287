// The annotation context (FPDF_ANNOTATION): a loaded page and the handle
// of one of its annotation dictionaries, with the object list of its
// normal appearance once objects were appended to it.
#ifndef VY_ANNOT_CONTEXT_H
#define VY_ANNOT_CONTEXT_H

#include "annot/handles.h"
#include "content/form_holder.h"

#include <memory>

struct fpdf_annotation_t__
{
    FPDF_PAGE page = nullptr;
    VYPDF_ANNOTDICT dict = nullptr;
    // The normal appearance's object list (made by FPDFAnnot_AppendObject).
    std::unique_ptr<vy::content::FormHolder> form;
};

namespace vy {
namespace annot {

// A new context, or null for a null handle. C++ only.
FPDF_ANNOTATION newContext(FPDF_PAGE page, VYPDF_ANNOTDICT dict);

// The annotation of a context whose handle and page are still valid (the
// page open on the annotation's document).
bool resolveContext(FPDF_ANNOTATION annot, Annot &out);

} // namespace annot
} // namespace vy

#endif
