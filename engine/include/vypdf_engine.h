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

VY_EXTERN_C_END

#endif
