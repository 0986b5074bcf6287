// Annotation subtypes: codes from Subtype names and the sets of subtypes
// the annotation functions accept.
#ifndef VY_ANNOT_SUBTYPES_H
#define VY_ANNOT_SUBTYPES_H

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace vy {
namespace annot {

// The subtype code of an annotation dictionary (0 for a missing or unknown
// Subtype). Throws MuPDF errors.
int subtypeOf(fz_context *ctx, pdf_obj *dict);
// The Subtype name of a code, or null for 0 and unknown codes.
const char *subtypeName(int subtype);

// Text, FreeText to Ink except Link and Popup, FileAttachment, Sound.
bool isSupported(int subtype);
// What the create functions accept: 1 to 13, 15, 16, 20.
bool isCreatable(int subtype);
bool isTextMarkup(int subtype);
// Link and text markup: the subtypes with QuadPoints.
bool hasAttachmentPoints(int subtype);
// 1 to 18 except Link: the subtypes with T, Subj and RC.
bool isMarkupOrPopup(int subtype);

} // namespace annot
} // namespace vy

#endif
