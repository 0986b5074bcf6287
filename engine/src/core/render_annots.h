// Drawing annotation appearance streams on top of the page contents.
#ifndef VY_ENGINE_RENDER_ANNOTS_H
#define VY_ENGINE_RENDER_ANNOTS_H

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace vy {

// Which annotations a pass draws: form fields only, everything but form
// fields (a form environment draws those), and one widget left out (the
// one the form environment shows in its editing window).
struct AnnotFilter
{
    bool widgetsOnly = false;
    bool noWidgets = false;
    pdf_obj *skip = nullptr;
};

// Runs the normal appearance of every annotation in the page's /Annots
// (widgets and links included) onto dev: the annotations in list order,
// then the form fields in theirs. userToDevice maps PDF page space
// to the device; defaults are the page's default colour spaces (may be
// null). With printing, only annotations flagged Print are drawn and
// optional content is judged for printing; otherwise NoView ones are left
// out. Hidden annotations and pop-ups are never drawn; NoRotate ones stay
// upright, turning about their upper-left corner. The filter chooses
// which are drawn. An annotation without an
// appearance gets one generated (annot/wrapper.h) and kept in the
// document. The annotation's CA is not applied over its appearance. Each
// appearance is recorded before it reaches dev, so a broken one draws
// nothing and leaves the device's clips and groups as they were; the
// others still draw. Throws EngineError only when MuPDF cannot allocate or
// the work was cancelled; call it outside protected blocks.
void runAnnotationAppearances(fz_context *ctx, pdf_document *doc, pdf_obj *page, fz_device *dev, fz_matrix userToDevice,
                              fz_default_colorspaces *defaults, bool printing,
                              const AnnotFilter &filter = AnnotFilter(), fz_cookie *cookie = nullptr);

// The appearance stream an annotation shows normally (/AP /N, chosen by
// /AS when it is a dictionary of states), or null. Throws MuPDF errors.
pdf_obj *normalAppearance(fz_context *ctx, pdf_obj *annot);

} // namespace vy

#endif
