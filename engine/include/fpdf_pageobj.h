// Page objects: the objects of a page's content (paths, text, images,
// shadings and form XObjects), their graphics state and content marks, and
// regenerating the content streams after edits. Coordinates are PDF user
// space (y up).
#ifndef VY_FPDF_PAGEOBJ_H
#define VY_FPDF_PAGEOBJ_H

#include "fpdfview.h"

VY_EXTERN_C_BEGIN

#define FPDF_PAGEOBJ_UNKNOWN 0
#define FPDF_PAGEOBJ_TEXT 1
#define FPDF_PAGEOBJ_PATH 2
#define FPDF_PAGEOBJ_IMAGE 3
#define FPDF_PAGEOBJ_SHADING 4
#define FPDF_PAGEOBJ_FORM 5

#define FPDF_FILLMODE_NONE 0
#define FPDF_FILLMODE_ALTERNATE 1
#define FPDF_FILLMODE_WINDING 2

#define FPDF_LINECAP_BUTT 0
#define FPDF_LINECAP_ROUND 1
#define FPDF_LINECAP_PROJECTING_SQUARE 2
#define FPDF_LINEJOIN_MITER 0
#define FPDF_LINEJOIN_ROUND 1
#define FPDF_LINEJOIN_BEVEL 2

#define FPDF_OBJECT_UNKNOWN 0
#define FPDF_OBJECT_BOOLEAN 1
#define FPDF_OBJECT_NUMBER 2
#define FPDF_OBJECT_STRING 3
#define FPDF_OBJECT_NAME 4
#define FPDF_OBJECT_ARRAY 5
#define FPDF_OBJECT_DICTIONARY 6
#define FPDF_OBJECT_STREAM 7
#define FPDF_OBJECT_NULLOBJ 8
#define FPDF_OBJECT_REFERENCE 9

/* ---- Object lists of a page ------------------------------------------- */
int FPDFPage_CountObjects(FPDF_PAGE page);
FPDF_PAGEOBJECT FPDFPage_GetObject(FPDF_PAGE page, int index);
/* Appends the object to the page, which owns it from then on. An object
   that ends up last gets a content stream of its own when
   create_new_stream is not 0. A page handle that is refused destroys the
   object. */
void FPDFPage_InsertObject(FPDF_PAGE page, FPDF_PAGEOBJECT page_obj, int create_new_stream);
/* Takes the object out of the page; the caller owns it afterwards. */
FPDF_BOOL FPDFPage_RemoveObject(FPDF_PAGE page, FPDF_PAGEOBJECT page_obj);
/* Rewrites the content streams holding changed objects. With
   regenerate_forms, form XObjects changed inside are rewritten too. */
FPDF_BOOL FPDFPage_GenerateContent(FPDF_PAGE page, int regenerate_forms);
FPDF_BOOL FPDFPage_HasTransparency(FPDF_PAGE page);

/* ---- Creating and destroying objects ---------------------------------- */
FPDF_PAGEOBJECT FPDFPageObj_CreateNewPath(float x, float y);
FPDF_PAGEOBJECT FPDFPageObj_CreateNewRect(float x, float y, float w, float h);
/* A text object in one of the 14 standard fonts, by name. */
FPDF_PAGEOBJECT FPDFPageObj_NewTextObj(FPDF_DOCUMENT document, FPDF_BYTESTRING font, float font_size);
FPDF_PAGEOBJECT FPDFPageObj_NewImageObj(FPDF_DOCUMENT document);
/* Destroys an object that no page owns. */
void FPDFPageObj_Destroy(FPDF_PAGEOBJECT page_obj);

/* ---- Common properties -------------------------------------------------- */
int FPDFPageObj_GetType(FPDF_PAGEOBJECT page_object);
FPDF_BOOL FPDFPageObj_HasTransparency(FPDF_PAGEOBJECT page_object);
FPDF_BOOL FPDFPageObj_GetBounds(FPDF_PAGEOBJECT page_object, float *left, float *bottom, float *right, float *top);
void FPDFPageObj_Transform(FPDF_PAGEOBJECT page_object, double a, double b, double c, double d, double e, double f);
FPDF_BOOL FPDFPageObj_GetMatrix(FPDF_PAGEOBJECT page_object, FS_MATRIX *matrix);
FPDF_BOOL FPDFPageObj_SetMatrix(FPDF_PAGEOBJECT page_object, const FS_MATRIX *matrix);
void FPDFPageObj_SetBlendMode(FPDF_PAGEOBJECT page_object, FPDF_BYTESTRING blend_mode);
FPDF_BOOL FPDFPageObj_SetFillColor(FPDF_PAGEOBJECT page_object, unsigned int R, unsigned int G, unsigned int B,
                                   unsigned int A);
FPDF_BOOL FPDFPageObj_GetFillColor(FPDF_PAGEOBJECT page_object, unsigned int *R, unsigned int *G, unsigned int *B,
                                   unsigned int *A);
FPDF_BOOL FPDFPageObj_SetStrokeColor(FPDF_PAGEOBJECT page_object, unsigned int R, unsigned int G, unsigned int B,
                                     unsigned int A);
FPDF_BOOL FPDFPageObj_GetStrokeColor(FPDF_PAGEOBJECT page_object, unsigned int *R, unsigned int *G, unsigned int *B,
                                     unsigned int *A);
FPDF_BOOL FPDFPageObj_SetStrokeWidth(FPDF_PAGEOBJECT page_object, float width);
FPDF_BOOL FPDFPageObj_GetStrokeWidth(FPDF_PAGEOBJECT page_object, float *width);
int FPDFPageObj_GetLineJoin(FPDF_PAGEOBJECT page_object);
FPDF_BOOL FPDFPageObj_SetLineJoin(FPDF_PAGEOBJECT page_object, int line_join);
int FPDFPageObj_GetLineCap(FPDF_PAGEOBJECT page_object);
FPDF_BOOL FPDFPageObj_SetLineCap(FPDF_PAGEOBJECT page_object, int line_cap);
FPDF_BOOL FPDFPageObj_GetDashPhase(FPDF_PAGEOBJECT page_object, float *phase);
FPDF_BOOL FPDFPageObj_SetDashPhase(FPDF_PAGEOBJECT page_object, float phase);
int FPDFPageObj_GetDashCount(FPDF_PAGEOBJECT page_object);
FPDF_BOOL FPDFPageObj_GetDashArray(FPDF_PAGEOBJECT page_object, float *dash_array, size_t dash_count);
/* 0 for a null object or a negative count; a null array or a count of 0
   clears the dash. */
FPDF_BOOL FPDFPageObj_SetDashArray(FPDF_PAGEOBJECT page_object, const float *dash_array, size_t dash_count,
                                   float phase);

/* ---- Fonts and text objects ----------------------------------------------- */
#define FPDF_FONT_TYPE1 1
#define FPDF_FONT_TRUETYPE 2

/* Puts a font program (data stays the caller's) into the document: with
   cid a Type0 font (Identity-H over a CID font), else a simple font of
   font_type, each with widths, a ToUnicode map and the whole program
   embedded. A non-empty font_id is stored as the font dictionary's first
   entry "VYPDF_FontID" (VyPDFText_FindLoadedFont finds it again). Null for
   another font type, no data, a null document or a program that does not
   load. Close the handle with FPDFFont_Close. */
FPDF_FONT FPDFText_LoadFont(FPDF_DOCUMENT document, const unsigned char *data, unsigned int size, int font_type,
                            FPDF_BOOL cid, const unsigned char *font_id, int font_id_length);
/* One of the 14 standard fonts by any of its names (vypdf_font.h), as a
   Type 1 font without embedded program; null for other names. */
FPDF_FONT FPDFText_LoadStandardFont(FPDF_DOCUMENT document, FPDF_BYTESTRING font);
void FPDFFont_Close(FPDF_FONT font);
/* The font's embedded program (decoded); *out_buflen gets its length and
   the bytes are copied when buflen is large enough. False without an
   embedded program or a null out_buflen. */
FPDF_BOOL FPDFFont_GetFontData(FPDF_FONT font, unsigned char *buffer, size_t buflen, size_t *out_buflen);
/* A new empty text object in the font at font_size. */
FPDF_PAGEOBJECT FPDFPageObj_CreateTextObj(FPDF_DOCUMENT document, FPDF_FONT font, float font_size);

/* ---- Content marks ------------------------------------------------------ */
int FPDFPageObj_CountMarks(FPDF_PAGEOBJECT page_object);
FPDF_PAGEOBJECTMARK FPDFPageObj_GetMark(FPDF_PAGEOBJECT page_object, unsigned long index);
FPDF_PAGEOBJECTMARK FPDFPageObj_AddMark(FPDF_PAGEOBJECT page_object, FPDF_BYTESTRING name);
FPDF_BOOL FPDFPageObj_RemoveMark(FPDF_PAGEOBJECT page_object, FPDF_PAGEOBJECTMARK mark);
/* The name as UTF-16LE with terminator; out_buflen gets the bytes needed. */
FPDF_BOOL FPDFPageObjMark_GetName(FPDF_PAGEOBJECTMARK mark, void *buffer, unsigned long buflen,
                                  unsigned long *out_buflen);
int FPDFPageObjMark_CountParams(FPDF_PAGEOBJECTMARK mark);
FPDF_BOOL FPDFPageObjMark_GetParamKey(FPDF_PAGEOBJECTMARK mark, unsigned long index, void *buffer, unsigned long buflen,
                                      unsigned long *out_buflen);
int FPDFPageObjMark_GetParamValueType(FPDF_PAGEOBJECTMARK mark, FPDF_BYTESTRING key);
FPDF_BOOL FPDFPageObjMark_GetParamIntValue(FPDF_PAGEOBJECTMARK mark, FPDF_BYTESTRING key, int *out_value);
FPDF_BOOL FPDFPageObjMark_SetIntParam(FPDF_DOCUMENT document, FPDF_PAGEOBJECT page_object, FPDF_PAGEOBJECTMARK mark,
                                      FPDF_BYTESTRING key, int value);
FPDF_BOOL FPDFPageObjMark_RemoveParam(FPDF_PAGEOBJECT page_object, FPDF_PAGEOBJECTMARK mark, FPDF_BYTESTRING key);

/* ---- Paths ---------------------------------------------------------------- */
FPDF_BOOL FPDFPath_MoveTo(FPDF_PAGEOBJECT path, float x, float y);
FPDF_BOOL FPDFPath_LineTo(FPDF_PAGEOBJECT path, float x, float y);
FPDF_BOOL FPDFPath_BezierTo(FPDF_PAGEOBJECT path, float x1, float y1, float x2, float y2, float x3, float y3);
FPDF_BOOL FPDFPath_Close(FPDF_PAGEOBJECT path);
int FPDFPath_CountSegments(FPDF_PAGEOBJECT path);
FPDF_BOOL FPDFPath_SetDrawMode(FPDF_PAGEOBJECT path, int fillmode, FPDF_BOOL stroke);
FPDF_BOOL FPDFPath_GetDrawMode(FPDF_PAGEOBJECT path, int *fillmode, FPDF_BOOL *stroke);
FPDF_BOOL FPDFPath_GetMatrix(FPDF_PAGEOBJECT path, FS_MATRIX *matrix);
FPDF_BOOL FPDFPath_SetMatrix(FPDF_PAGEOBJECT path, const FS_MATRIX *matrix);

/* ---- Images ----------------------------------------------------------------- */
FPDF_BOOL FPDFImageObj_GetMatrix(FPDF_PAGEOBJECT image_object, double *a, double *b, double *c, double *d, double *e,
                                 double *f);
FPDF_BOOL FPDFImageObj_SetMatrix(FPDF_PAGEOBJECT image_object, double a, double b, double c, double d, double e,
                                 double f);
/* Replaces the image by the bitmap's pixels; the pages' cached renderings
   of the old image are dropped. An image stream of the document keeps its
   object number, so every placement of it (on any page, in any form) shows
   the new pixels without its content being rewritten; an inline or new
   image becomes a new image stream. The same holds for the JPEG loaders. */
FPDF_BOOL FPDFImageObj_SetBitmap(FPDF_PAGE *pages, int count, FPDF_PAGEOBJECT image_object, FPDF_BITMAP bitmap);
/* Replaces the image by JPEG data read now from the file access; the data
   stays DCT-compressed. */
FPDF_BOOL FPDFImageObj_LoadJpegFileInline(FPDF_PAGE *pages, int count, FPDF_PAGEOBJECT image_object,
                                          FPDF_FILEACCESS *file_access);
FPDF_BOOL FPDFImageObj_LoadJpegFile(FPDF_PAGE *pages, int count, FPDF_PAGEOBJECT image_object,
                                    FPDF_FILEACCESS *file_access);
/* The decoded image as a new bitmap (BGR, BGRA or gray), or null. */
FPDF_BITMAP FPDFImageObj_GetBitmap(FPDF_PAGEOBJECT image_object);

/* ---- Form XObjects ------------------------------------------------------------ */
int FPDFFormObj_CountObjects(FPDF_PAGEOBJECT form_object);
FPDF_PAGEOBJECT FPDFFormObj_GetObject(FPDF_PAGEOBJECT form_object, unsigned long index);
FPDF_BOOL FPDFFormObj_GetMatrix(FPDF_PAGEOBJECT form_object, FS_MATRIX *matrix);

VY_EXTERN_C_END

#include "vypdf_content.h"

#endif
