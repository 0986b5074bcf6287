// Writing documents.
#ifndef VY_FPDF_SAVE_H
#define VY_FPDF_SAVE_H

#include "fpdfview.h"

VY_EXTERN_C_BEGIN

typedef struct FPDF_FILEWRITE_
{
    int version; /* 1 */
    /* Returns non-zero on success. */
    int (*WriteBlock)(struct FPDF_FILEWRITE_ *pThis, const void *pData, unsigned long size);
} FPDF_FILEWRITE;

#define FPDF_INCREMENTAL 1
#define FPDF_NO_INCREMENTAL 2
#define FPDF_REMOVE_SECURITY 3

/* flags: FPDF_INCREMENTAL appends the changes to the original bytes;
   anything else writes the whole file (FPDF_REMOVE_SECURITY without
   encryption). Returns 1 on success, 0 when writing failed. */
FPDF_BOOL FPDF_SaveAsCopy(FPDF_DOCUMENT document, FPDF_FILEWRITE *pFileWrite, FPDF_DWORD flags);
/* fileVersion is 14 for 1.4 and so on; 0 keeps the document's version. */
FPDF_BOOL FPDF_SaveWithVersion(FPDF_DOCUMENT document, FPDF_FILEWRITE *pFileWrite, FPDF_DWORD flags, int fileVersion);
/* 1 when FPDF_INCREMENTAL appends to the original bytes; 0 when it writes
   the whole file instead (a new document, or one repaired when it was
   opened: its original has no sound cross-reference table to append to). */
FPDF_BOOL VyPDF_CanSaveIncrementally(FPDF_DOCUMENT document);

VY_EXTERN_C_END

#endif
