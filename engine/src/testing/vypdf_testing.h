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
/* Gives the page at index its own MediaBox, CropBox, Rotate and Resources
   (as moving a page in the tree does first). 1 on success. */
int VyEngineTest_MaterializePage(FPDF_DOCUMENT document, int page_index);
/* 1 when looking the object number up gives an object. */
int VyEngineTest_HasObject(FPDF_DOCUMENT document, unsigned int objnum);

VY_EXTERN_C_END

#endif
