// Importing pages from another document.
#ifndef VY_FPDF_PPO_H
#define VY_FPDF_PPO_H

#include "fpdfview.h"

VY_EXTERN_C_BEGIN

/* Imports pages of src_doc into dest_doc before page index (clamped to
   0..page count), in the order pagerange gives ("1,3-5,7-6": 1-based
   numbers, a-b descending when a > b, numbers beyond the document left
   out, a missing first number counting as 0; null or empty: every page;
   any character besides digits, "-", "," and spaces: nothing).

   Pages are copied with everything they refer to, their annotations and
   form fields included; references between imported pages lead to the
   copies, references to pages left behind are dropped. A page imported
   twice shares no annotation, field or private data with its twin. The
   fields' top-level ancestors join dest_doc's AcroForm (renamed "Name1",
   "Name2", ... where a top-level field of that name exists), with the form
   settings and default resources dest_doc lacks. dest_doc's Producer
   becomes the product title.

   *createdPages receives the number of pages created and *fieldsMerged 1
   when fields were added (both set to 0 first; either may be null).
   Returns 1 on success; 0 for null or equal documents, a selection of no
   page, or a failure, which leaves dest_doc without any of the pages. */
FPDF_BOOL FPDF_ImportPages(FPDF_DOCUMENT dest_doc, FPDF_DOCUMENT src_doc, FPDF_BYTESTRING pagerange, int index,
                           int *createdPages, int *fieldsMerged);

VY_EXTERN_C_END

#endif
