// The form-fill environment of a document and the kind of form it holds.
#ifndef VY_FPDF_FORMFILL_H
#define VY_FPDF_FORMFILL_H

#include "fpdfview.h"

VY_EXTERN_C_BEGIN

/* What FPDF_GetFormType reports, read from the catalog. */
#define FORMTYPE_NONE 0
#define FORMTYPE_ACRO_FORM 1
#define FORMTYPE_XFA_FULL 2
#define FORMTYPE_XFA_FOREGROUND 3
#define FORMTYPE_COUNT 4

/* 0 without an AcroForm; 1 for an AcroForm without "XFA"; with "XFA", 2
   when the catalog's NeedsRendering is true, else 3 (0 for a null
   document). XFA itself is not supported: such forms are never filled. */
int FPDF_GetFormType(FPDF_DOCUMENT document);

/* The environment's settings. Version 1 carries nothing else yet; the
   callbacks of the filler are added to this record later. */
typedef struct FPDF_FORMFILLINFO_
{
    int version;
} FPDF_FORMFILLINFO;

/* The interactive form of the document: its fields by dictionary and their
   widgets. Null for a null document or settings record. The handle belongs
   to the caller, who ends it with FPDFDOC_ExitFormFillEnvironment before
   closing the document. */
FPDF_FORMHANDLE FPDFDOC_InitFormFillEnvironment(FPDF_DOCUMENT document, FPDF_FORMFILLINFO *formInfo);
void FPDFDOC_ExitFormFillEnvironment(FPDF_FORMHANDLE handle);

VY_EXTERN_C_END

#endif
