// Document information.
#ifndef VY_FPDF_DOC_H
#define VY_FPDF_DOC_H

#include "fpdfview.h"

VY_EXTERN_C_BEGIN

/* The Info dictionary entry tag ("Title", "Author", "Subject", "Keywords",
   "Creator", "Producer", "CreationDate", "ModDate", ...) as UTF-16LE with
   a 2-byte terminator. Returns the byte size needed (2 for a missing
   entry, 0 for a null document or tag and for a document without Info);
   copies only when buflen is large enough. */
unsigned long FPDF_GetMetaText(FPDF_DOCUMENT document, FPDF_BYTESTRING tag, void *buffer, unsigned long buflen);

/* Sets the Info dictionary entry tag to the text value (0-terminated
   UTF-16LE), stored as a PDF text string; an Info dictionary is added to a
   document without one. Returns 0 for a null document, tag or value, or an
   empty tag. */
FPDF_BOOL VyPDF_SetMetaText(FPDF_DOCUMENT document, FPDF_BYTESTRING tag, FPDF_WIDESTRING value);

VY_EXTERN_C_END

#endif
