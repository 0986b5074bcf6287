// Fonts of the engine: the 14 standard PDF fonts (names, aliases and
// built-in programs).
#ifndef VY_VYPDF_FONT_H
#define VY_VYPDF_FONT_H

#include "fpdfview.h"

VY_EXTERN_C_BEGIN

/* A standard-font name is one of the 14 standard names ("Courier" …
   "ZapfDingbats") or one of the common names documents use for them
   ("Arial", "Arial,Bold", "ArialMT", "TimesNewRomanPSMT,Italic" …), 89 names
   in all, compared without regard to case. */

/* 1 when name is a standard-font name, else 0 (also for null). */
int VyPDFFont_IsStandardFontName(const char *name);
/* The index of the standard font a name stands for: 0 Courier,
   1 Courier-Bold, 2 Courier-BoldOblique, 3 Courier-Oblique, 4 Helvetica,
   5 Helvetica-Bold, 6 Helvetica-BoldOblique, 7 Helvetica-Oblique,
   8 Times-Roman, 9 Times-Bold, 10 Times-BoldItalic, 11 Times-Italic,
   12 Symbol, 13 ZapfDingbats; -1 for other names and null. */
int VyPDFFont_GetStandardFontIndex(const char *name);
/* The standard name of an index 0..13 ("Courier" … "ZapfDingbats"), a
   string owned by the engine; null for other indices. */
const char *VyPDFFont_GetStandardFontName(int index);

/* The engine's built-in font program of the standard font a
   standard-font name stands for. Returns 1 and sets the outputs (either may be null):
   the bytes are read-only, owned by the engine and valid for the whole
   run. Returns 0, outputs untouched, for a null name, a name that is no
   standard-font name, or when the engine is not initialised. */
int VyPDFFont_GetStandardFontData(const char *name, const unsigned char **data, unsigned int *size);

VY_EXTERN_C_END

#endif
