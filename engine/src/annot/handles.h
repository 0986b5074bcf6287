// Annotation dictionary handles (VYPDF_ANNOTDICT): the dictionary itself,
// known to the engine from the moment a function hands it out.
//
// A handle is the dictionary's pdf_obj pointer. The engine keeps a
// reference to every dictionary it hands out until the document closes,
// so a handle never points at freed memory: a removed annotation's handle
// is refused by every function (resolve() gives false), and so is a handle
// the engine never handed out or one of a closed document.
//
// All of this runs under the engine lock (every engine entry holds it).
#ifndef VY_ANNOT_HANDLES_H
#define VY_ANNOT_HANDLES_H

#include "core/document.h"

#include "vypdf_annot.h"

namespace vy {
namespace annot {

// An annotation dictionary and the document it belongs to.
struct Annot
{
    FPDF_DOCUMENT document = nullptr;
    pdf_obj *dict = nullptr;
    // Object number; 0 for a dictionary stored directly in an array.
    int num = 0;
    pdf_document *pdf() const { return document->pdf; }
};

// The handle of dict, an annotation dictionary of document; num is its
// object number (0 for a dictionary stored directly in an array). C++
// only: call it outside protected blocks. Null for a null dictionary.
VYPDF_ANNOTDICT handleOf(FPDF_DOCUMENT document, pdf_obj *dict, int num);

// The annotation behind a handle; false for null, unknown and removed
// handles and those of closed documents.
bool resolve(VYPDF_ANNOTDICT handle, Annot &out);

// The annotation of dict when the engine handed it out and it was not
// removed (resolve() by dictionary).
bool resolveDict(pdf_obj *dict, Annot &out);

// From now on the handle of dict is refused.
void markRemoved(pdf_obj *dict);

// The dictionary the document holds now for a handle (the handle's own
// when it is unknown or removed). Compare this with the page's entries,
// never the handle itself.
pdf_obj *currentObjOf(VYPDF_ANNOTDICT handle);

inline pdf_obj *objOf(VYPDF_ANNOTDICT handle)
{
    return reinterpret_cast<pdf_obj *>(handle);
}

} // namespace annot
} // namespace vy

#endif
