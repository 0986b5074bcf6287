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

VY_EXTERN_C_END

#endif
