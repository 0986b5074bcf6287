// Private data of an application in a document: the page-piece data
// dictionaries ("PieceInfo" of the catalog and of pages, one entry per
// application key) with their byte-string entries.
//
// A data dictionary holds "LastModified" (a byte string, the date of its
// creation), "Private" (a dictionary) and the application's own entries
// beside them. It counts as present only with a "Private" dictionary and a
// non-empty "LastModified". Entries of other applications are never
// touched.
#ifndef VY_VYPDF_PRIVATE_H
#define VY_VYPDF_PRIVATE_H

#include "fpdfview.h"

VY_EXTERN_C_BEGIN

/* A data dictionary; the document owns it. */
typedef struct vypdf_privatedata_t__ *VYPDF_PRIVATEDATA;

/* The data dictionary under key (NUL-terminated) in the catalog's or the
   page's "PieceInfo"; null when absent or incomplete, and for a page
   dictionary whose Type is not /Page. */
VYPDF_PRIVATEDATA VyPDFPrivateData_GetCatalogData(FPDF_DOCUMENT document, FPDF_BYTESTRING key);
VYPDF_PRIVATEDATA VyPDFPrivateData_GetPageData(FPDF_PAGE page, FPDF_BYTESTRING key);
/* The same, created as needed: "PieceInfo", the data dictionary and its
   "Private" (direct dictionaries). "LastModified" := date (NUL-terminated)
   when "Private" was missing or "LastModified" is missing or empty; an
   existing one is kept. Null without catalog or for a refused page. */
VYPDF_PRIVATEDATA VyPDFPrivateData_CreateCatalogData(FPDF_DOCUMENT document, FPDF_BYTESTRING key, FPDF_BYTESTRING date);
VYPDF_PRIVATEDATA VyPDFPrivateData_CreatePageData(FPDF_PAGE page, FPDF_BYTESTRING key, FPDF_BYTESTRING date);

/* The FPDF_OBJECT_* type of the entry under key, references not followed;
   0 when absent or for a null dictionary. */
int VyPDFPrivateData_GetType(VYPDF_PRIVATEDATA dict, FPDF_BYTESTRING key);
/* The bytes of a string entry: *length receives their count (no
   terminator); they are copied when buffer is given and buflen is at least
   that. 1 when copied or no buffer was given; 0 for a too small buffer, a
   null dictionary or length, or an entry that is missing or no string. */
int VyPDFPrivateData_GetString(VYPDF_PRIVATEDATA dict, FPDF_BYTESTRING key, void *buffer, unsigned long buflen,
                               unsigned long *length);
/* Stores count bytes (any values) under key as a hexadecimal string,
   replacing what was there. 1; 0 for a null dictionary or key, or null
   bytes with a non-zero count. */
int VyPDFPrivateData_SetString(VYPDF_PRIVATEDATA dict, FPDF_BYTESTRING key, const void *bytes, unsigned long count);

VY_EXTERN_C_END

#endif
