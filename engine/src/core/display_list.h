// Recorded display lists (display_list.cpp) as other parts of the engine
// add to them.
#ifndef VY_ENGINE_DISPLAY_LIST_H
#define VY_ENGINE_DISPLAY_LIST_H

#include "core/render.h"
#include "vypdf_engine.h"

namespace vy {

// Records the form layer of page onto the list, drawn over the rest; false
// when the list is shared already or holds a form layer (a recorded list
// never changes once handed on). Throws EngineError.
bool recordFormLayer(fz_context *ctx, VYPDF_DISPLAYLIST list, FPDF_PAGE page, int flags, const FormLayer &layer);

} // namespace vy

#endif
