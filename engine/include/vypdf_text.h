// The engine's own text functions: fonts found by the font key the
// application stores in them, what a text object tells about its font,
// text objects written as segments and cut by character ranges, and the
// per-character queries of the text page that lead from a character back
// to its text object.
#ifndef VY_VYPDF_TEXT_H
#define VY_VYPDF_TEXT_H

#include "fpdfview.h"
#include "vypdf_content.h"

VY_EXTERN_C_BEGIN

/* ---- Fonts by key --------------------------------------------------------- */
/* A font of the document's page resources whose dictionary holds
   "VYPDF_FontID" with exactly these bytes: the page-tree nodes are searched
   breadth first from the catalog's Pages, each node's own Resources/Font
   in name order. Fonts used only in form XObjects or annotation
   appearances are not searched. Null for a null key, a length of 0 or
   less, a null document, or when no font carries the key. Close the
   handle with FPDFFont_Close. */
FPDF_FONT VyPDFText_FindLoadedFont(FPDF_DOCUMENT document, const unsigned char *font_id, int font_id_length);

/* ---- Subsets of fonts by key ------------------------------------------------- */
/* Saving writes each font with a font key that FPDFText_LoadFont made or
   VyPDFText_FindLoadedFont found since the document was opened, when it
   holds a whole TrueType program, with only the glyphs the document shows
   in it:
   the program cut down with every glyph at its id, the widths and the
   ToUnicode map of the shown codes, the names tagged "ABCDEF+". The open
   document keeps the whole font. Fonts of the form's default resources and
   fonts nothing shows are saved whole; an incremental update cuts down only
   the fonts embedded since the document was opened. */
/* 1 when the font carries a font key and its BaseFont a subset tag (a font
   read from a file saved so), else 0 (also for null). */
int VyPDFText_IsFontSubset(FPDF_FONT font);
/* Puts the whole program (the one the font key names) back into such a
   subset font, so text with any of its characters can be written in it:
   the font is made anew from data under the subset's object number and the
   handle stands for it. The content written in the subset stays valid, its
   codes being glyph ids or the same encoding. 1 on success; 0, nothing
   changed, for null arguments, a font that is no subset or a program the
   engine cannot read. */
FPDF_BOOL VyPDFText_RestoreFontProgram(FPDF_DOCUMENT document, FPDF_FONT font, const unsigned char *data,
                                       unsigned int size);

/* ---- The font of a text object ------------------------------------------------ */
/* Names follow the two-call protocol: the result is the length including
   the NUL; the copy happens only when buffer is given and buflen is at
   least the result. 0 when the object is not a text object or has no
   font. kind 0 asks the PDF font, other kinds the font program. */
/* kind 0: BaseFont; else the program's PostScript name, or without a
   usable one its family with the style appended. */
unsigned long VyPDFTextObj_GetFontBaseName(FPDF_PAGEOBJECT text_object, int kind, char *buffer, unsigned long buflen);
/* The program's PostScript name; kind 0 answers 0. */
unsigned long VyPDFTextObj_GetFontPsName(FPDF_PAGEOBJECT text_object, int kind, char *buffer, unsigned long buflen);
/* kind 0: the descriptor's FontFamily (1, only the NUL, when absent); else
   the program's family name. */
unsigned long VyPDFTextObj_GetFontFamilyName(FPDF_PAGEOBJECT text_object, int kind, char *buffer, unsigned long buflen);
/* 1 for a Type 1 font without embedded program whose BaseFont is a
   standard-font name (vypdf_font.h), else 0. */
int VyPDFTextObj_IsStandardFont(FPDF_PAGEOBJECT text_object);
/* The standard index 0..13 of such a font, else -1. */
int VyPDFTextObj_GetStandardFontIndex(FPDF_PAGEOBJECT text_object);
/* The descriptor's FontWeight when it lies in 1..1000, else from StemV:
   StemV * 5 below 140, else StemV * 4 + 140 (400 on overflow); -1 when the
   object is not a text object or has no font. */
int VyPDFTextObj_GetFontWeight(FPDF_PAGEOBJECT text_object);
/* kind 0: 64 when the descriptor's Flags hold the italic bit (a negative
   ItalicAngle sets it), else 0; other kinds: 1 when the program is italic
   by its style flags or style name, else 0. */
int VyPDFTextObj_IsFontItalic(FPDF_PAGEOBJECT text_object, int kind);

/* ---- Text objects ------------------------------------------------------------ */
/* Char indices count the object's codes with the kerning entries between
   segments. */
/* Replaces the text by count segments of UTF-16 text (surrogate pairs are
   combined), each character encoded by the object's font, with kerning
   (thousandths of text space, as in TJ) between consecutive segments:
   kerning holds count - 1 values or is null (zeros). 1 on success; 0, the
   object unchanged, for a non-text object, a negative count, or when the
   font cannot encode a character. */
int VyPDFTextObj_SetSegments(FPDF_PAGEOBJECT text_object, int count, const FPDF_WIDESTRING *segments,
                             const float *kerning);
/* Number of codes, kerning entries included; 0 for a non-text object. */
int VyPDFTextObj_CountChars(FPDF_PAGEOBJECT text_object);
/* Clamps *first and *last to the codes, with extend_left / extend_right
   widens them over directly neighbouring kerning entries, writes both
   back, and removes the codes in between (unless count_only); the rest
   is laid out again from the origin. Returns the number of codes in the
   range; 0 when it is empty or one kerning entry, when nothing is removed. */
int VyPDFTextObj_RemoveChars(FPDF_PAGEOBJECT text_object, int *first, int *last, int extend_left, int extend_right,
                             int count_only);
/* Moves the object's origin to where the code at index is drawn, so that
   removing the codes before it afterwards leaves the rest in place. 1 for
   a text object (also when index is below 1 or not below the code count,
   which moves nothing), 0 otherwise. */
int VyPDFTextObj_ShiftToChar(FPDF_PAGEOBJECT text_object, int index);

/* ---- Characters of the text page (fpdf_text.h) ----------------------------------- */
#define VYPDF_CHAR_NORMAL 0
#define VYPDF_CHAR_GENERATED 1
#define VYPDF_CHAR_UNUNICODE 2
#define VYPDF_CHAR_HYPHEN 3
#define VYPDF_CHAR_PIECE 4
/* Each takes a text page and a character index; a null page or an index
   outside [0, count) gives the failure value. */
/* The character's type (above); -1 on failure. */
int VyPDFText_GetCharType(FPDF_TEXTPAGE text_page, int index);
/* The advance along the baseline in page units: the code's width (with
   font size) times the matrix's x scale, or without text object or font
   size the diagonal of the character box. 0 on failure and for a null
   out pointer. */
int VyPDFText_GetCharAdvance(FPDF_TEXTPAGE text_page, int index, double *advance);
/* The text object the character comes from; null for generated
   characters and on failure. */
FPDF_PAGEOBJECT VyPDFText_GetCharTextObject(FPDF_TEXTPAGE text_page, int index);
/* The object list the character's text object was found in: the page
   handle's own list, or a form XObject's; null as above. */
VYPDF_OBJECTHOLDER VyPDFText_GetCharObjectHolder(FPDF_TEXTPAGE text_page, int index);
/* The index of the character's code in its text object (as
   VyPDFTextObj_RemoveChars counts); -1 without text object or on failure. */
int VyPDFText_GetCharIndexInObject(FPDF_TEXTPAGE text_page, int index);

/* Glyphs the text page left out as repeats of the character (the same
   code drawn again over it, as simulated bold does): their number, and
   each one's text object, holder and index in object (outputs may be
   null). 0 on failure or for a repeat index out of range. Edits that
   remove a character's code remove its repeats with it. */
int VyPDFText_CountCharRepeats(FPDF_TEXTPAGE text_page, int index);
int VyPDFText_GetCharRepeat(FPDF_TEXTPAGE text_page, int index, int repeat, FPDF_PAGEOBJECT *object,
                            VYPDF_OBJECTHOLDER *holder, int *index_in_object);

VY_EXTERN_C_END

#endif
