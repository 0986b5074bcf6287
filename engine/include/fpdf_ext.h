// Reports of document features the engine does not support.
#ifndef VY_FPDF_EXT_H
#define VY_FPDF_EXT_H

#include "fpdfview.h"

VY_EXTERN_C_BEGIN

#define FPDF_UNSP_DOC_XFAFORM 1
#define FPDF_UNSP_DOC_PORTABLECOLLECTION 2
#define FPDF_UNSP_DOC_ATTACHMENT 3
#define FPDF_UNSP_DOC_SECURITY 4
#define FPDF_UNSP_DOC_SHAREDREVIEW 5
#define FPDF_UNSP_DOC_SHAREDFORM_ACROBAT 6
#define FPDF_UNSP_DOC_SHAREDFORM_FILESYSTEM 7
#define FPDF_UNSP_DOC_SHAREDFORM_EMAIL 8
#define FPDF_UNSP_ANNOT_3DANNOT 11
#define FPDF_UNSP_ANNOT_MOVIE 12
#define FPDF_UNSP_ANNOT_SOUND 13
#define FPDF_UNSP_ANNOT_SCREEN_MEDIA 14
#define FPDF_UNSP_ANNOT_SCREEN_RICHMEDIA 15
#define FPDF_UNSP_ANNOT_ATTACHMENT 16
#define FPDF_UNSP_ANNOT_SIG 17

typedef struct UNSUPPORT_INFO_
{
    int version; /* 1 */
    void (*FSDK_UnSupport_Handler)(struct UNSUPPORT_INFO_ *pThis, int nType);
} UNSUPPORT_INFO;

/* Installs (or with null removes) the handler called during document and
   page loading for each unsupported feature found. False for a record of
   another version. */
FPDF_BOOL FSDK_SetUnSpObjProcessHandler(UNSUPPORT_INFO *unsp_info);

#define PAGEMODE_UNKNOWN -1
#define PAGEMODE_USENONE 0
#define PAGEMODE_USEOUTLINES 1
#define PAGEMODE_USETHUMBS 2
#define PAGEMODE_FULLSCREEN 3
#define PAGEMODE_USEOC 4
#define PAGEMODE_USEATTACHMENTS 5

/* The catalog's PageMode as one of the values above. */
int FPDFDoc_GetPageMode(FPDF_DOCUMENT document);

VY_EXTERN_C_END

#endif
