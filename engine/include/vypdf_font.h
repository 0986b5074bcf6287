// Fonts of the engine: the built-in programs of the 14 standard PDF fonts.
#ifndef VY_VYPDF_FONT_H
#define VY_VYPDF_FONT_H

#include "fpdfview.h"

VY_EXTERN_C_BEGIN

/* The engine's built-in font program of a standard font, named by one of
   the 14 standard names ("Courier" … "ZapfDingbats", compared without
   regard to case). Returns 1 and sets the outputs (either may be null):
   the bytes are read-only, owned by the engine and valid for the whole
   run. Returns 0, outputs untouched, for a null name, a name that is no
   standard font, or when the engine is not initialised. */
int VyPDFFont_GetStandardFontData(const char *name, const unsigned char **data, unsigned int *size);

VY_EXTERN_C_END

#endif
