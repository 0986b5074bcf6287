// The annotation wrapper: built for one annotation dictionary whenever the
// engine needs its generated-appearance marker or its generator, and the
// place where missing appearances are made.
//
// Building it generates a missing normal appearance (when the annotation
// is not hidden and its subtype can be drawn) and marks it with
// VYPDF_HasGeneratedAP. A marked appearance is the engine's: every update
// rewrites it in place from the annotation's entries. An appearance that
// came from elsewhere is left alone until it is marked.
#ifndef VY_ANNOT_WRAPPER_H
#define VY_ANNOT_WRAPPER_H

#include "fpdfview.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <vector>

namespace vy {
namespace annot {

// The marker key in the annotation dictionary.
extern const char *const kGeneratedAPKey;

class Wrapper
{
public:
    // Throws EngineError.
    Wrapper(fz_context *ctx, pdf_document *doc, pdf_obj *dict);

    int subtype() const { return m_subtype; }
    bool hasGeneratedAP() const { return m_generated; }
    // Marks the current appearance, whoever made it, as the engine's.
    void setHasGeneratedAP();
    // Generates a missing appearance, then rewrites a marked one in place;
    // false when there is no marked appearance or nothing to draw.
    bool updateGeneratedAP();
    // Generates a Line's or polygon's appearance afresh, collecting every
    // point it draws.
    bool collectAPGeometry(std::vector<FS_POINTF> &points);

private:
    void generateAPIfNeeded();

    fz_context *m_ctx;
    pdf_document *m_doc;
    pdf_obj *m_dict;
    int m_subtype = 0;
    bool m_generated = false;
};

} // namespace annot
} // namespace vy

#endif
