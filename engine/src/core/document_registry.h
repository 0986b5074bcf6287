// The open document handles by their MuPDF document, for functions that
// reach a document only through one of its objects (an action dictionary)
// and hand out handles that belong to a document handle. Guarded by a
// lock of its own: documents open and close beside other threads' work.
#ifndef VY_CORE_DOCUMENT_REGISTRY_H
#define VY_CORE_DOCUMENT_REGISTRY_H

#include "core/document.h"

namespace vy {

// Called when a document handle is made and when it closes.
void registerDocument(FPDF_DOCUMENT document);
void unregisterDocument(FPDF_DOCUMENT document);

// Whether any document handle is open.
bool anyDocumentOpen();

// The open handle of a MuPDF document; null when there is none.
FPDF_DOCUMENT documentOf(pdf_document *pdf);

} // namespace vy

#endif
