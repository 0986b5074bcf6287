// Annotations of a loaded page through annotation contexts
// (FPDF_ANNOTATION): a page handle plus the annotation dictionary. The
// caller closes every context it gets with FPDFPage_CloseAnnot, before
// the page. Coordinates are PDF user space (y up). The dictionary-based
// functions of vypdf_annot.h do the same without a loaded page.
#ifndef VY_FPDF_ANNOT_H
#define VY_FPDF_ANNOT_H

#include "fpdfview.h"

VY_EXTERN_C_BEGIN

/* Subtype codes, from the dictionary's Subtype name. */
typedef int FPDF_ANNOTATION_SUBTYPE;
#define FPDF_ANNOT_UNKNOWN 0
#define FPDF_ANNOT_TEXT 1
#define FPDF_ANNOT_LINK 2
#define FPDF_ANNOT_FREETEXT 3
#define FPDF_ANNOT_LINE 4
#define FPDF_ANNOT_SQUARE 5
#define FPDF_ANNOT_CIRCLE 6
#define FPDF_ANNOT_POLYGON 7
#define FPDF_ANNOT_POLYLINE 8
#define FPDF_ANNOT_HIGHLIGHT 9
#define FPDF_ANNOT_UNDERLINE 10
#define FPDF_ANNOT_SQUIGGLY 11
#define FPDF_ANNOT_STRIKEOUT 12
#define FPDF_ANNOT_STAMP 13
#define FPDF_ANNOT_CARET 14
#define FPDF_ANNOT_INK 15
#define FPDF_ANNOT_POPUP 16
#define FPDF_ANNOT_FILEATTACHMENT 17
#define FPDF_ANNOT_SOUND 18
#define FPDF_ANNOT_MOVIE 19
#define FPDF_ANNOT_WIDGET 20
#define FPDF_ANNOT_SCREEN 21
#define FPDF_ANNOT_PRINTERMARK 22
#define FPDF_ANNOT_TRAPNET 23
#define FPDF_ANNOT_WATERMARK 24
#define FPDF_ANNOT_THREED 25
#define FPDF_ANNOT_RICHMEDIA 26
#define FPDF_ANNOT_XFAWIDGET 27

/* Annotation flags (the F entry). */
#define FPDF_ANNOT_FLAG_NONE 0
#define FPDF_ANNOT_FLAG_INVISIBLE (1 << 0)
#define FPDF_ANNOT_FLAG_HIDDEN (1 << 1)
#define FPDF_ANNOT_FLAG_PRINT (1 << 2)
#define FPDF_ANNOT_FLAG_NOZOOM (1 << 3)
#define FPDF_ANNOT_FLAG_NOROTATE (1 << 4)
#define FPDF_ANNOT_FLAG_NOVIEW (1 << 5)
#define FPDF_ANNOT_FLAG_READONLY (1 << 6)
#define FPDF_ANNOT_FLAG_LOCKED (1 << 7)
#define FPDF_ANNOT_FLAG_TOGGLENOVIEW (1 << 8)

/* Appearance modes and their AP keys: N, R, D. */
typedef int FPDF_ANNOT_APPEARANCEMODE;
#define FPDF_ANNOT_APPEARANCEMODE_NORMAL 0
#define FPDF_ANNOT_APPEARANCEMODE_ROLLOVER 1
#define FPDF_ANNOT_APPEARANCEMODE_DOWN 2
#define FPDF_ANNOT_APPEARANCEMODE_COUNT 3

/* Colour keys: C and IC. */
typedef int FPDFANNOT_COLORTYPE;
#define FPDFANNOT_COLORTYPE_Color 0
#define FPDFANNOT_COLORTYPE_InteriorColor 1

/* True for Text, FreeText to Ink (Link and Popup excepted),
   FileAttachment and Sound. */
FPDF_BOOL FPDFAnnot_IsSupportedSubtype(FPDF_ANNOTATION_SUBTYPE subtype);

/* A new annotation of subtype (1 to 13, 15, 16 or 20) at the end of the
   page's Annots: an indirect dictionary with Type and Subtype. Null for a
   null page or another subtype. */
FPDF_ANNOTATION FPDFPage_CreateAnnot(FPDF_PAGE page, FPDF_ANNOTATION_SUBTYPE subtype);
/* Number of Annots entries; 0 without page or Annots. */
int FPDFPage_GetAnnotCount(FPDF_PAGE page);
/* A context for the index-th entry when it is a dictionary; else null. */
FPDF_ANNOTATION FPDFPage_GetAnnot(FPDF_PAGE page, int index);
/* Position of the annotation in the page's Annots, or -1. */
int FPDFPage_GetAnnotIndex(FPDF_PAGE page, FPDF_ANNOTATION annot);
/* Frees the context (not the annotation). */
void FPDFPage_CloseAnnot(FPDF_ANNOTATION annot);
/* Takes the index-th entry out of Annots; an entry that refers to an
   indirect object deletes that object for good (its number is recorded
   as deleted, also for saving). Contexts and handles of the annotation are
   refused from then on. */
FPDF_BOOL FPDFPage_RemoveAnnot(FPDF_PAGE page, int index);

FPDF_ANNOTATION_SUBTYPE FPDFAnnot_GetSubtype(FPDF_ANNOTATION annot);

/* Adds an unowned page object to the normal appearance of an Ink or Stamp
   annotation (made empty first when missing) and rewrites that stream
   from its objects. The annotation owns the object afterwards; on refusal
   the caller keeps it. */
FPDF_BOOL FPDFAnnot_AppendObject(FPDF_ANNOTATION annot, FPDF_PAGEOBJECT obj);

/* Rect as [left bottom right top] of the record, written normalised
   (lower left, upper right); the normal appearance's BBox follows a larger
   Rect (not for Link and text markup annotations). */
FPDF_BOOL FPDFAnnot_SetRect(FPDF_ANNOTATION annot, const FS_RECTF *rect);
FPDF_BOOL FPDFAnnot_GetRect(FPDF_ANNOTATION annot, FS_RECTF *rect);

/* The annotation flags (F); 0 when there are none. */
FPDF_BOOL FPDFAnnot_SetFlags(FPDF_ANNOTATION annot, int flags);
int FPDFAnnot_GetFlags(FPDF_ANNOTATION annot);

/* As VyPDFAnnotDict_SetAP and VyPDFAnnotDict_GetAP, for a context. */
FPDF_BOOL FPDFAnnot_SetAP(FPDF_ANNOTATION annot, FPDF_ANNOT_APPEARANCEMODE mode, FPDF_WIDESTRING value);
unsigned long FPDFAnnot_GetAP(FPDF_ANNOTATION annot, FPDF_ANNOT_APPEARANCEMODE mode, FPDF_WCHAR *buffer,
                              unsigned long buflen);

VY_EXTERN_C_END

#endif
