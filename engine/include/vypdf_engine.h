// The engine's own functions: the process-wide engine lock, cache
// invalidation and small queries the document model needs.
#ifndef VY_VYPDF_ENGINE_H
#define VY_VYPDF_ENGINE_H

#include "fpdfview.h"

VY_EXTERN_C_BEGIN

/* The process-wide recursive engine lock. Every use of a document, by
   any thread, happens while holding it. Every engine function that uses a
   document takes it again itself, which is harmless; bitmap functions,
   which use no document, do not take it. */
void VyEngine_Lock(void);
void VyEngine_Unlock(void);
/* 1 when the lock was taken, 0 when another thread holds it. */
int VyEngine_TryLock(void);

/* Drops what the calling thread keeps for drawing text: the glyphs of its
   glyph cache, with the references they hold to their fonts, and its own
   FreeType faces. Both fill again as the thread draws. Closing the last
   open document drops the closing thread's and empties the process-wide
   cache of decoded images and fonts; a thread that drew for those
   documents (a render worker) calls this itself afterwards, between two
   of its draws, so that nothing of their fonts stays with it. Takes no
   lock and needs no open document. */
void VyEngine_ReleaseThreadCaches(void);
/* 1 while any document is open (loaded or made, not closed yet). */
int VyEngine_AnyDocumentOpen(void);

/* Marks the page's rendering out of date (its cached display list is
   rebuilt at the next render). Content regeneration, annotation changes
   and rotation changes made through the engine already do this. */
void VyPDFPage_Invalidate(FPDF_PAGE page);
/* Same for every page of the document. */
void VyPDF_InvalidateAllPages(FPDF_DOCUMENT document);

/* ---- Bitmap palettes (8-bit bitmaps) ----------------------------------- */
int VyPDFBitmap_HasPalette(FPDF_BITMAP bitmap);
int VyPDFBitmap_GetPaletteSize(FPDF_BITMAP bitmap);
/* Copies the palette (0xAARRGGBB entries); 0 when argb is null, capacity
   is below the palette size or there is no palette. */
int VyPDFBitmap_GetPalette(FPDF_BITMAP bitmap, unsigned int *argb, int capacity);
/* Sets a 256-entry palette from count (1..256) entries, the rest 0. */
int VyPDFBitmap_SetPalette(FPDF_BITMAP bitmap, const unsigned int *argb, int count);

/* ---- Pages known by index, read without loading the page -------------- */
int VyPDFPage_GetRotationOut(FPDF_PAGE page, int *rotation);
int VyPDF_GetPageRotationByIndex(FPDF_DOCUMENT document, int page_index, int *rotation);
/* The effective crop box as left, top, right, bottom (top is the larger y). */
int VyPDF_GetPageBoxByIndex(FPDF_DOCUMENT document, int page_index, double *left, double *top, double *right,
                            double *bottom);
/* All three in one call: size as FPDF_GetPageSizeByIndex, rotation in
   quarter turns, the effective crop box as VyPDF_GetPageBoxByIndex. */
typedef struct
{
    double width, height;
    int rotation;
    double left, top, right, bottom;
} VYPDF_PAGE_GEOMETRY;
int VyPDF_GetPageGeometryByIndex(FPDF_DOCUMENT document, int page_index, VYPDF_PAGE_GEOMETRY *geometry);
/* Reads the whole page tree now and makes the page count and every node's
   count agree with the pages the tree holds. A long tree is opened trusting
   its counts until a lookup meets one that is wrong; a caller that sizes
   itself by FPDF_GetPageCount and then visits every page calls this first,
   so the count it reads is the one it will meet. */
void VyPDF_CheckPageTree(FPDF_DOCUMENT document);

/* Render flag of our own for FPDF_RenderPageBitmap and
   FPDF_RenderPageBitmapWithMatrix: with FPDF_ANNOT off, the appearances of
   the form fields (widget annotations) are drawn all the same, as a form
   environment draws them over the page. Together with FPDF_ANNOT it
   changes nothing. */
#define VYPDF_RENDER_FORM_FIELDS 0x10000000

/* ---- Rendering on several threads ------------------------------------- */
/* A page's drawing recorded once, under the engine lock: its contents (the
   page's cached list for its revision) and, as the flags FPDF_ANNOT and
   VYPDF_RENDER_FORM_FIELDS ask, its annotation appearances as they are
   now; FPDF_PRINTING records the printed view. A recorded list is
   immutable and belongs to no document: drawing it takes no engine lock,
   so any number of threads may draw it at once, while the page is edited
   or closed; it keeps showing what it recorded. Null when the page shows
   nothing or the recording failed (or was cancelled). */
typedef struct vypdf_display_list_t__ *VYPDF_DISPLAYLIST;
VYPDF_DISPLAYLIST VyPDFPage_RecordDisplayList(FPDF_PAGE page, int flags);
/* Records the form environment's layer of the page onto a list just
   recorded from it and not yet shared, as FPDF_FFLDraw draws it over the
   page with the same flags: the widgets but the one being edited, then
   (unless printing) the editing window and the field highlight. 1 when
   recorded; 0 for a list already shared or holding a form layer, another
   document's page, a failed or cancelled recording. */
int VyPDFDisplayList_AddFormLayer(VYPDF_DISPLAYLIST list, FPDF_FORMHANDLE form, FPDF_PAGE page, int flags);
/* 1 when the two lists certainly draw the same: the same recorded
   contents of the page at the same revision and geometry, and no
   annotation or form layer with anything in it; 0 when they may differ.
   Takes no engine lock. */
int VyPDFDisplayList_DrawsSame(VYPDF_DISPLAYLIST a, VYPDF_DISPLAYLIST b);
/* Gives up this reference; the list goes with its last one. No lock. */
void VyPDFDisplayList_Release(VYPDF_DISPLAYLIST list);
/* Draws the list as FPDF_RenderPageBitmap draws its page with the same
   arguments (flags: the drawing flags FPDF_GRAYSCALE,
   FPDF_REVERSE_BYTE_ORDER, FPDF_RENDER_NO_SMOOTHTEXT and
   FPDF_RENDER_NO_SMOOTHPATH; the recording decided the rest). Takes no
   engine lock. An area of more than 2 MB is drawn in bands of about that
   size one after the other, so that transparency groups and scaled images
   take band-sized pixmaps (a few pixels may differ from one piece, as in
   any banding). The calling thread's cancel token stops it at the next
   drawing operation; one token may serve several threads at once. Returns
   the number of images left out for the pixel budget (the largest one's
   pixels in largest, may be null), -1 when nothing was drawn. */
int VyPDFDisplayList_Render(VYPDF_DISPLAYLIST list, FPDF_BITMAP bitmap, int start_x, int start_y, int size_x,
                            int size_y, int rotate, int flags, unsigned long long *largest);

/* The option string for the script engine. */
const char *VyPDF_GetV8Flags(void);

/* ---- Indirect objects --------------------------------------------------- */
/* Deletes the indirect object. With record != 0 the number is remembered:
   later lookups give nothing and saving leaves the object out. With
   record == 0 an object that came from the file can be read again from
   the file. 0 for a null document, else 1 (also for absent numbers). */
int VyPDF_DeleteIndirectObject(FPDF_DOCUMENT document, unsigned int objnum, int record);
/* Numbers of the objects nothing reachable from the trailer refers to,
   ascending; the analysis report goes to standard output. Returns the
   count; fills objnums when capacity is large enough. -1 for a null
   document. */
int VyPDF_FindUnreachableObjects(FPDF_DOCUMENT document, unsigned int *objnums, int capacity);

/* ---- Cancelling and bounding long work --------------------------------- */
/* A cancel token. Installed for a thread, it is checked by the engine calls
   that thread makes: renders (contents and annotations) stop part way and
   leave what they drew, and reading a page's objects stops and gives
   nothing (the objects are read again at the next call). A render stops
   at its next drawing operation, also inside Type 3 glyphs, which the
   renderer draws without checking any cancel flag itself; and once
   cancelled, the engine's memory requests on that thread fail, so any
   other engine work there (loading fonts, decoding) ends soon with its
   failure result. */
typedef struct vypdf_cancel_t__ *VYPDF_CANCEL;
VYPDF_CANCEL VyPDF_CreateCancel(void);
void VyPDF_DestroyCancel(VYPDF_CANCEL cancel);
/* Asks the work running under the token to stop. Any thread may call it,
   without the engine lock (a render holds that lock). */
void VyPDF_Cancel(VYPDF_CANCEL cancel);
/* 1 once VyPDF_Cancel was called on the token. */
int VyPDF_IsCancelled(VYPDF_CANCEL cancel);
/* How far the work under the token has come: the number of content
   operators read so far (it only grows). */
int VyPDF_GetCancelProgress(VYPDF_CANCEL cancel);
/* The token the calling thread's engine calls check from now on (null:
   none). The token must outlive its installation. */
void VyPDF_SetThreadCancel(VYPDF_CANCEL cancel);

/* Memory bounds. store_bytes: the size of the cache of decoded images and
   fonts (0: unbounded); it takes effect at FPDF_InitLibrary. image_pixels:
   an image whose width times height exceeds it is not decoded for drawing
   but skipped (0: no budget); it takes effect at once. content_bytes: a
   page content stream is read into the page's objects up to this many
   decoded bytes; a page cut short there draws in full but refuses to
   rewrite its content (0: no bound). */
void VyPDF_SetMemoryLimits(unsigned long long store_bytes, unsigned long long image_pixels,
                           unsigned long long content_bytes);
/* Images the last render of the page skipped for the pixel budget, and
   the largest one's width times height in *largest (may be null). */
int VyPDFPage_GetSkippedImages(FPDF_PAGE page, unsigned long long *largest);

VY_EXTERN_C_END

#endif
