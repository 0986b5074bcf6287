// Form operations of the form environment: widget page triggers, resetting
// fields, the required-field check and FDF export. Field lists are arrays
// of field or widget dictionaries (VYPDF_ANNOTDICT handles); an entry that
// names no field of the form is passed over.
#ifndef VY_VYPDF_FORM_H
#define VY_VYPDF_FORM_H

#include "fpdf_formfill.h"
#include "vypdf_annot.h"

VY_EXTERN_C_BEGIN

/* Runs a widget's page trigger: 0 page opened (PO), 1 closed (PC), 2
   became visible (PV), 3 became invisible (PI). */
void VyPDFForm_DoWidgetPageAAction(FPDF_FORMHANDLE form, VYPDF_ANNOTDICT widget, int trigger);

/* Every field back to its default value (DV, or no value); 0 without a
   form. */
int VyPDFForm_ResetAllFields(FPDF_FORMHANDLE form);
/* A ResetForm action: its Fields (by full name or reference), or all other
   fields with Flags bit 1, or every field without Fields. */
int VyPDFForm_DoResetFormAction(FPDF_FORMHANDLE form, FPDF_ACTION action);
/* The listed fields, or with exclude all the others; useList 0: all. */
int VyPDFForm_ResetFields(FPDF_FORMHANDLE form, int useList, int exclude, const VYPDF_ANNOTDICT *fields, int count);

/* 1 when every required text or combo field that is exported has a
   non-empty value. */
int VyPDFForm_CheckRequiredFields(FPDF_FORMHANDLE form);
int VyPDFForm_CheckRequiredFieldsOf(FPDF_FORMHANDLE form, int useList, int exclude, const VYPDF_ANNOTDICT *fields,
                                    int count);

/* The form's values as FDF text (bytes with a NUL; two-call protocol:
   the length including the NUL). */
unsigned long VyPDFForm_ExportFDF(FPDF_FORMHANDLE form, void *buffer, unsigned long buflen);
unsigned long VyPDFForm_ExportFDFFields(FPDF_FORMHANDLE form, void *buffer, unsigned long buflen, int useList,
                                        int exclude, const VYPDF_ANNOTDICT *fields, int count);

/* Runs the script action of a bookmark or link: 0 when nothing ran. */
int VyPDFForm_DoBookmarkJavaScript(FPDF_FORMHANDLE form, FPDF_BOOKMARK bookmark, FPDF_ACTION action);
int VyPDFForm_DoLinkJavaScript(FPDF_FORMHANDLE form, VYPDF_ANNOTDICT link, FPDF_ACTION action);

VY_EXTERN_C_END

#endif
