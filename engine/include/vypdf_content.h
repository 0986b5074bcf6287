// The engine's own page-object functions: object lists of pages and form
// XObjects at chosen positions, marks by name, clip paths, regenerating one
// object list, image objects, and the content-stream bookkeeping of pages.
#ifndef VY_VYPDF_CONTENT_H
#define VY_VYPDF_CONTENT_H

#include "fpdfview.h"

VY_EXTERN_C_BEGIN

/* An object list: a form XObject's (VyPDFFormObj_GetHolder) or, as null or
   the page handle itself, the page's own. */
typedef struct vypdf_objectholder_t__ *VYPDF_OBJECTHOLDER;

/* ---- Object lists (the page handle must be a page dictionary with
   Type Page; the object inserted is owned by the list, or destroyed when
   the insertion is refused) ---------------------------------------------- */
void VyPDFPage_InsertObjectAt(FPDF_PAGE page, FPDF_PAGEOBJECT page_obj, int index, int create_new_stream);
void VyPDFPage_InsertObjectAfter(FPDF_PAGE page, VYPDF_OBJECTHOLDER holder, FPDF_PAGEOBJECT page_obj,
                                 FPDF_PAGEOBJECT after, int create_new_stream);
FPDF_PAGEOBJECT VyPDFPage_GetPrevObject(FPDF_PAGE page, FPDF_PAGEOBJECT page_obj);
int VyPDFPage_GetObjectIndex(FPDF_PAGE page, FPDF_PAGEOBJECT page_obj);
int VyPDFPage_RemoveObjectFrom(FPDF_PAGE page, VYPDF_OBJECTHOLDER holder, FPDF_PAGEOBJECT page_obj);
int VyPDFPage_GenerateHolderContent(FPDF_PAGE page, VYPDF_OBJECTHOLDER holder, int regenerate_forms);
VYPDF_OBJECTHOLDER VyPDFFormObj_GetHolder(FPDF_PAGEOBJECT form_object);
/* Makes the form XObject whose objects holder lists (and each form on the
   way from the page's content to it) this use's own before its objects
   are edited: a form that something else draws too (another page, another
   form, an annotation appearance, another use on this page) is replaced
   for this use by a copy, which the next regeneration writes and names in
   the resources; the other users keep the original. A form drawn only
   here stays as it is. Returns the number of forms copied (0 for the
   page's own list); -1 when the holder is on no path of the page or a
   copy failed. */
int VyPDFPage_OwnFormHolder(FPDF_PAGE page, VYPDF_OBJECTHOLDER holder);

/* Moves the page at page_index in front of the page that is at
   target_index before the move (page count: to the end). The page first
   gets its own MediaBox, CropBox, Rotate and Resources where it inherits
   them. 1 on success and when nothing needs to move; 0 for a null
   document, an index out of range or a failure, after which the page is
   still in the page tree. */
int VyPDFPage_MovePage(FPDF_DOCUMENT document, int page_index, int target_index);

/* ---- Objects ----------------------------------------------------------------- */
/* A new unowned copy of a text object; null for other kinds. */
FPDF_PAGEOBJECT VyPDFPageObj_Clone(FPDF_PAGEOBJECT page_obj);
FPDF_PAGEOBJECTMARK VyPDFPageObj_GetMarkByName(FPDF_PAGEOBJECT page_obj, FPDF_BYTESTRING name);
int VyPDFPageObj_HasClipPath(FPDF_PAGEOBJECT page_obj);
int VyPDFPageObj_RemoveClipPath(FPDF_PAGEOBJECT page_obj);
/* Marks the object changed, so that the next regeneration rewrites it. */
int VyPDFPageObj_SetDirty(FPDF_PAGEOBJECT page_obj);

/* ---- Content-stream bookkeeping ------------------------------------------------ */
/* The stream the object is written into (-1: a new stream). */
int VyPDFPageObj_GetContentStream(FPDF_PAGEOBJECT page_obj);
/* The streams the object depends on, ascending; returns the count and
   fills indices when capacity is large enough. -1 for a null object. */
int VyPDFPageObj_GetContentStreamIndexSet(FPDF_PAGEOBJECT page_obj, int *indices, int capacity);
/* The CTM where the page's stream index begins / ends (identity when not
   recorded); 1 when recorded, 0 otherwise. */
int VyPDFPage_GetFirstCTMOfContentStream(FPDF_PAGE page, int index, FS_MATRIX *matrix);
int VyPDFPage_GetLastCTMOfContentStream(FPDF_PAGE page, int index, FS_MATRIX *matrix);
/* Number of streams under the page's "Contents". */
int VyPDFPage_CountContentStreams(FPDF_PAGE page);
/* The decoded bytes of stream index; returns the length and copies when
   buflen is large enough; -1 when there is no such stream. */
long VyPDFPage_GetContentStreamData(FPDF_PAGE page, int index, void *buffer, unsigned long buflen);
/* 1 when the page's object list holds changes that no regeneration has
   written into its content yet (closing the page handle would lose them);
   0 otherwise, also before the list was read. */
int VyPDFPage_HasUngeneratedChanges(FPDF_PAGE page);
/* Drops the page's object model; the next call parses the content again. */
void VyPDFPage_ReloadObjects(FPDF_PAGE page);

/* ---- Batches of page rewrites ------------------------------------------------- */
/* Between Begin and End, regenerating a page finds the other pages that list
   one of its content streams through one index of the document's pages
   (made at the first rewrite and again after a page-tree change) instead of
   looking at every page each time. Batches nest. Inside one, pages must not
   come to list another page's existing content stream other than through a
   page-tree change. */
void VyPDFDoc_BeginContentBatch(FPDF_DOCUMENT document);
void VyPDFDoc_EndContentBatch(FPDF_DOCUMENT document);

/* ---- Image objects --------------------------------------------------------------- */
int VyPDFImageObj_GetBitmaps(FPDF_PAGE page, FPDF_PAGEOBJECT image_object, FPDF_BITMAP *bitmap, FPDF_BITMAP *mask,
                             int *interpolate);
int VyPDFImageObj_HasFilter(FPDF_PAGEOBJECT image_object, FPDF_BYTESTRING filter);
int VyPDFImageObj_ResetPageCaches(FPDF_PAGE *pages, int count, FPDF_PAGEOBJECT image_object);
int VyPDFImageObj_IsSameImage(FPDF_PAGEOBJECT a, FPDF_PAGEOBJECT b);
int VyPDFImageObj_GetStreamObjNum(FPDF_PAGEOBJECT image_object);
int VyPDFImageObj_GetSMaskObjNum(FPDF_PAGEOBJECT image_object);
int VyPDFImageObj_GetMetadataObjNum(FPDF_PAGEOBJECT image_object);

VY_EXTERN_C_END

#endif
