// Engine functions for tests only: they look below the C interface (at the
// underlying renderer and the document's object table). Linked through the
// vy_engine_testing library, which the program never links.
#ifndef VY_VYPDF_TESTING_H
#define VY_VYPDF_TESTING_H

#include "fpdfview.h"

VY_EXTERN_C_BEGIN

/* Draws the page contents (no annotations) straight with the underlying
   renderer, bypassing the engine's caches and matrices, into a BGRA
   buffer of width x height pixels filled white first, the page scaled to
   fill it. For comparing the engine's output in tests. 1 on success, 2
   when the renderer's own page area differs from the engine's (odd page
   boxes), 3 when the renderer gave up part way (damaged contents), 0 on
   failure. */
int VyEngineTest_RenderReference(FPDF_PAGE page, void *bgra, int width, int height, int stride);
/* 1 when the indirect object is parsed and held in memory now. */
int VyEngineTest_IsObjectLoaded(FPDF_DOCUMENT document, unsigned int objnum);
/* How many times the content of a form XObject was parsed for the
   page objects of the document's pages so far (uses given a copy of an
   earlier parse do not count). */
int VyEngineTest_CountFormParses(FPDF_DOCUMENT document);
/* How many times the data of a form XObject was decoded only to find out
   whether it ends with a clip, for the page objects of the document's
   pages so far. */
int VyEngineTest_CountFormEndingReads(FPDF_DOCUMENT document);
/* Gives the page at index its own MediaBox, CropBox, Rotate and Resources
   (as moving a page in the tree does first). 1 on success. */
int VyEngineTest_MaterializePage(FPDF_DOCUMENT document, int page_index);
/* 1 when looking the object number up gives an object. */
int VyEngineTest_HasObject(FPDF_DOCUMENT document, unsigned int objnum);

/* The value found by following a path of keys ("AP/N/Yes"; "" for the
   object itself) from the indirect object objnum, printed as PDF syntax in
   the compact form ("/Off", "[1 3]", "5 0 R"); a stream is followed to its
   dictionary and each step follows references. Returns the byte size with
   the NUL (two-call convention); 0 when the path leads nowhere. */
unsigned long VyEngineTest_GetObjectText(FPDF_DOCUMENT document, unsigned int objnum, const char *path, char *buffer,
                                         unsigned long buflen);
/* The decoded data of the stream object objnum; two-call convention, raw
   bytes (no terminator counted); 0 when it is no stream. */
unsigned long VyEngineTest_GetStreamData(FPDF_DOCUMENT document, unsigned int objnum, char *buffer,
                                         unsigned long buflen);
/* The object number an annotation handle was handed out with (0 for a
   direct dictionary or an unknown handle). */
unsigned int VyEngineTest_GetHandleNumber(const void *handle);

/* The content the field appearance generator writes for a rounded
   rectangle (left, bottom, right, top) of the radius: stroked in black
   with lineWidth when stroke is set, filled white when fill is set,
   painted with the shading "Sh" when shading is set. Two-call convention,
   8-bit with NUL. */
unsigned long VyEngineTest_RoundedRectContent(float left, float bottom, float right, float top, float radius,
                                              int stroke, float lineWidth, int fill, int shading, char *buffer,
                                              unsigned long buflen);

/* Paints the filler windows of a text, list or combo widget into a BGRA
   buffer filled white first: the window rectangle (0, 0, w, h) and, for a
   combo box with popup 1 (below) or 2 (above), its popup list of
   listHeight, scaled by scale, the top of the windows at the top of the
   buffer. Only backgrounds, borders, the drop button and its arrow. 1 on
   success. */
int VyEngineTest_PaintFillerWindows(FPDF_DOCUMENT document, const void *widget, int popup, float listHeight,
                                    float scale, void *bgra, int width, int height, int stride);

/* Runs the engine's generator of text, combo-box and list-box appearances
   on the widget straight away, whatever NeedAppearances says: 1 when it
   wrote "AP" "N", 0 when it wrote nothing (other kinds, no DA font), -1
   on failure. */
int VyEngineTest_GenerateFormAP(FPDF_DOCUMENT document, const void *widget);

/* Renames a key of a dictionary handle (outline item, link, action) as
   the engine's key rename does: its result. */
int VyEngineTest_RenameKey(void *dict, const char *oldKey, const char *newKey, int copy);
/* Runs an operation on the additional actions ("AA") of a dictionary
   handle: 0 create, 1 remove, 2 disable, 3 remove the backup of the
   trigger's action. Its result (0 when the dictionary has no "AA"). */
int VyEngineTest_AdditionalAction(void *dict, int operation, int trigger);
/* The outline root (the catalog's "Outlines") as a bookmark handle, so
   that its Count can be read; null when there is none. */
FPDF_BOOKMARK VyEngineTest_OutlineRoot(FPDF_DOCUMENT document);
/* A non-null form handle for the functions that only ask whether there is
   a form-fill environment, until such environments can be made. */
FPDF_FORMHANDLE VyEngineTest_FormHandleStandIn(void);
/* The time limit of one run of document scripts in milliseconds (0: the
   normal limit), so that tests of endless scripts stay short. */
void VyEngineTest_SetScriptTimeLimit(int ms);
/* Glyphs drawn and measured on each thread's own FreeType faces (on: 1,
   the default) or all on the renderer's shared ones under its lock (0),
   for the whole process. */
void VyEngineTest_SetThreadGlyphFaces(int on);
/* What the calling thread keeps for drawing text: the bytes of glyphs in
   its glyph cache and the FreeType faces of its own. */
void VyEngineTest_GetThreadCaches(unsigned long long *glyph_bytes, int *faces);

VY_EXTERN_C_END

#endif
