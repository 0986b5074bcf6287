// The text page: the characters of a page in reading order, with the
// spaces and line breaks the engine inserts, their boxes and positions,
// and search in the page's text. Character indices run from 0 to
// FPDFText_CountChars - 1; coordinates are PDF user space.
#ifndef VY_FPDF_TEXT_H
#define VY_FPDF_TEXT_H

#include "fpdfview.h"

VY_EXTERN_C_BEGIN

/* The text of a loaded page, built from the page's objects (form XObjects
   included); empty for a page whose dictionary is no page. Null for a null
   page handle or one whose document was closed. Close it before the page. */
FPDF_TEXTPAGE FPDFText_LoadPage(FPDF_PAGE page);
void FPDFText_ClosePage(FPDF_TEXTPAGE text_page);

/* Number of characters, generated ones included; -1 for a null page. */
int FPDFText_CountChars(FPDF_TEXTPAGE text_page);
/* The character's Unicode code point; 0 on failure. */
unsigned int FPDFText_GetUnicode(FPDF_TEXTPAGE text_page, int index);
/* The font size of the character's text object (1 without one); 0 on
   failure. */
double FPDFText_GetFontSize(FPDF_TEXTPAGE text_page, int index);
/* The fill or stroke colour of the character's text object as 0..255
   values with its alpha. False for generated characters, characters without
   text object, colours without an RGB value, null out pointers and on
   failure. */
FPDF_BOOL FPDFText_GetFillColor(FPDF_TEXTPAGE text_page, int index, unsigned int *R, unsigned int *G, unsigned int *B,
                                unsigned int *A);
FPDF_BOOL FPDFText_GetStrokeColor(FPDF_TEXTPAGE text_page, int index, unsigned int *R, unsigned int *G, unsigned int *B,
                                  unsigned int *A);
/* The four corners of the character's box, following its rotation: its
   glyph box in text space mapped to the page (start-bottom, end-bottom,
   end-top, start-top). False for a null page or out pointer and an index
   outside [0, count). */
FPDF_BOOL FPDFText_GetCharBox(FPDF_TEXTPAGE text_page, int index, FS_POINTF *p0, FS_POINTF *p1, FS_POINTF *p2,
                              FS_POINTF *p3);
/* The box of the character from the font's ascent and descent and its
   advance (the glyph box when those are unusable). */
FPDF_BOOL FPDFText_GetLooseCharBox(FPDF_TEXTPAGE text_page, int index, FS_RECTF *rect);
FPDF_BOOL FPDFText_GetCharOrigin(FPDF_TEXTPAGE text_page, int index, double *x, double *y);
/* The character's matrix (text matrix times the form matrices). */
FPDF_BOOL FPDFText_GetMatrix(FPDF_TEXTPAGE text_page, int index, FS_MATRIX *matrix);
/* The rotation of the character in radians, 0 <= angle < 2 pi (the angle
   that turns it upright, counter-clockwise); -1 on failure. */
float FPDFText_GetCharAngle(FPDF_TEXTPAGE text_page, int index);
/* The text of count characters from start_index as UTF-16LE with a 2-byte
   terminator; result must hold count + 1 units (more for characters
   beyond the Basic Multilingual Plane, which take two). Returns the units
   written with the terminator; 0 on failure. */
int FPDFText_GetText(FPDF_TEXTPAGE text_page, int start_index, int count, unsigned short *result);

/* ---- Search -------------------------------------------------------------------- */
#define FPDF_MATCHCASE 0x00000001
#define FPDF_MATCHWHOLEWORD 0x00000002
#define FPDF_CONSECUTIVE 0x00000004

/* A search of findwhat (UTF-16LE with terminator) from the character
   start_index (-1: from the end, for searching backwards). Null for a null
   text page. */
FPDF_SCHHANDLE FPDFText_FindStart(FPDF_TEXTPAGE text_page, FPDF_WIDESTRING findwhat, unsigned long flags,
                                  int start_index);
/* The next / previous match; false when there is none. */
FPDF_BOOL FPDFText_FindNext(FPDF_SCHHANDLE handle);
FPDF_BOOL FPDFText_FindPrev(FPDF_SCHHANDLE handle);
/* The character index of the current match's first character, and its
   number of characters. */
int FPDFText_GetSchResultIndex(FPDF_SCHHANDLE handle);
int FPDFText_GetSchCount(FPDF_SCHHANDLE handle);
void FPDFText_FindClose(FPDF_SCHHANDLE handle);

VY_EXTERN_C_END

#include "vypdf_text.h"

#endif
