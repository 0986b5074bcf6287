// Creating documents and pages, deleting pages, page rotation.
#ifndef VY_FPDF_EDIT_H
#define VY_FPDF_EDIT_H

#include "fpdfview.h"

VY_EXTERN_C_BEGIN

/* A new empty document whose information dictionary holds the creation
   date and the product name as Creator; null on failure. */
FPDF_DOCUMENT FPDF_CreateNewDocument(void);

/* Inserts an empty page of width x height points before page_index
   (clamped to 0..count) and returns it loaded; null on failure. */
FPDF_PAGE FPDFPage_New(FPDF_DOCUMENT document, int page_index, double width, double height);

/* Removes the page from the page tree; open handles to it stay valid
   until closed but no longer belong to the document's page list. */
void FPDFPage_Delete(FPDF_DOCUMENT document, int page_index);

/* Quarter turns clockwise 0..3 from the page's (inherited) Rotate. */
int FPDFPage_GetRotation(FPDF_PAGE page);
/* Sets Rotate to rotate * 90 (rotate taken modulo 4). */
void FPDFPage_SetRotation(FPDF_PAGE page, int rotate);

VY_EXTERN_C_END

#include "fpdf_pageobj.h"

#endif
