// Destinations: explicit destination arrays [page /mode parameters], the
// destinations of go-to actions, links and outline items, and writing an
// explicit destination.
#ifndef VY_NAV_DESTINATIONS_H
#define VY_NAV_DESTINATIONS_H

#include "nav/nav_objects.h"

namespace vy {
namespace nav {

// Fit-mode names (index = mode, PDFDEST_VIEW_*) and the number of
// parameters each uses.
extern const char *const kFitModes[9];
extern const int kFitParams[9];

// A destination entry ("D" or "Dest"): the array itself, or the array a
// name or string stands for. Throws MuPDF errors.
pdf_obj *resolveDest(fz_context *ctx, pdf_document *doc, pdf_obj *entry);
// The destination of a go-to or remote go-to action. Throws MuPDF errors.
pdf_obj *actionDest(fz_context *ctx, pdf_document *doc, pdf_obj *action);
// Links and outline items: "Dest", else the destination of "A". Throws
// MuPDF errors.
pdf_obj *itemDest(fz_context *ctx, pdf_document *doc, pdf_obj *item);
// VyPDFDestKind of a link's or outline item's "Dest" and "A". Throws MuPDF
// errors.
int itemDestKind(fz_context *ctx, pdf_obj *item);

// Entry functions shared by links and outline items: the item's
// destination, its kind, and its named "Dest" as UTF-16LE.
FPDF_DEST itemDestEntry(FPDF_DOCUMENT document, pdf_obj *item);
int itemDestKindEntry(pdf_obj *item);
unsigned long itemNamedDestEntry(pdf_obj *item, void *buffer, unsigned long buflen);

// Puts a new empty array under key of dict and fills it with an explicit
// destination on the document's page at pageIndex (see
// VyPDFBookmark_SetExplicitDest); with dropAction the dictionary's "A"
// goes, with goToOnly only go-to kinds of actions are changed. Arguments
// the writer refuses change nothing. An entry function: 1 on success.
int setExplicitDest(FPDF_DOCUMENT document, pdf_obj *dict, pdf_obj *key, bool dropAction, int pageIndex, int mode,
                    int count, const int *hasValue, const float *values, bool goToOnly);

} // namespace nav
} // namespace vy

#endif
