// The annotation appearance generator: builds an annotation's normal
// appearance from its entries, for the first time (a new stream) or in
// place (the same stream, so its object number stays), and can report
// the points it draws.
#ifndef VY_ANNOT_GENERATOR_H
#define VY_ANNOT_GENERATOR_H

#include "fpdfview.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <vector>

namespace vy {
namespace annot {

// First-time generation of a subtype's appearance: Text, Line, Square,
// Circle, Polygon, PolyLine, the four text markups, Ink and Popup; false
// for the others and when there is nothing to draw. Throws EngineError.
bool generateAnnotAP(fz_context *ctx, pdf_document *doc, pdf_obj *dict, int subtype);
// Rewrites the existing normal appearance in place (Popup excepted);
// false when there is none or nothing to draw. Throws EngineError.
bool regenerateAnnotAP(fz_context *ctx, pdf_document *doc, pdf_obj *dict, int subtype);
// First-time generation of a Line, Polygon or PolyLine appending every
// point drawn to points; false for other subtypes. Throws EngineError.
bool collectAnnotAPGeometry(fz_context *ctx, pdf_document *doc, pdf_obj *dict, int subtype,
                            std::vector<FS_POINTF> &points);
// Continues the last stroke of an Ink annotation's generated appearance
// with points (already appended to that stroke of InkList) and widens
// BBox and Rect to hold them, giving what generating it afresh gives
// without writing the earlier points again. False, changing nothing, when
// the appearance is not the engine's or does not end with that stroke.
// Throws EngineError.
bool extendInkAppearance(fz_context *ctx, pdf_document *doc, pdf_obj *dict, const FS_POINTF *points, size_t count);
// Resources of an appearance: the graphics state GS (Type ExtGState, CA
// and ca from the annotation's CA or 1, AIS false, BM blendMode) and, with
// a standard font's name (baseFont not null), that font as FONT (one
// font dictionary per document and base font, shared by the appearances
// naming it), with the
// object number of the document's fallback font that font as FALLBACK.
// Throws MuPDF errors; the new dictionary is the caller's.
pdf_obj *newResources(fz_context *ctx, pdf_document *doc, pdf_obj *annot, const char *blendMode, const char *baseFont,
                      int fallbackFont = 0);

// An empty normal appearance (BBox Rect, the opacity graphics state).
// Throws EngineError.
void generateEmptyAP(fz_context *ctx, pdf_document *doc, pdf_obj *dict);

} // namespace annot
} // namespace vy

#endif
