// Page geometry computed from a page dictionary alone, with the rules a
// loaded page applies: boxes, size, page matrix and rotation. Used where a
// page's size or box is needed without loading the page, and to make a
// page dictionary independent of its parents before it moves in the tree.
// All functions may throw MuPDF errors: call them inside fz_try.
#ifndef VY_ENGINE_PAGE_GEOMETRY_H
#define VY_ENGINE_PAGE_GEOMETRY_H

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

struct fpdf_page_t__;

namespace vy {

// Left, bottom, right, top in PDF page space.
struct PageRect
{
    float left = 0, bottom = 0, right = 0, top = 0;
    bool isEmpty() const { return !(left < right) || !(bottom < top); }
    // Overlap of the two; all zeros when they do not overlap.
    PageRect intersected(const PageRect &other) const;
};

struct PageMatrix
{
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

// width and height are in points: the box's size in user space units
// times the page's UserUnit; matrix maps user space to that rotated page
// space (y up, origin at the box's lower-left corner).
struct PageGeometry
{
    float width = 0, height = 0;
    float userUnit = 1;
    PageRect mediaBox, cropBox, bleedBox, trimBox, artBox, boundingBox;
    PageMatrix matrix;
    int rotation = 0;
};

// "CropBox", "MediaBox", "Resources" and "Rotate" are inherited along the
// Parent chain (stopping at a dictionary met twice); other keys are read
// from the dictionary only. Null when absent.
pdf_obj *GetPageAttrFromDict(fz_context *ctx, const char *name, pdf_obj *page);
// One of ArtBox, BleedBox, CropBox, MediaBox, TrimBox, normalised; zeros
// when missing, not an array, or another name.
PageRect GetPageBoxFromDict(fz_context *ctx, const char *name, pdf_obj *page);
// Quarter turns 0..3 from the inherited Rotate.
int GetPageRotationFromDict(fz_context *ctx, pdf_obj *page);
PageGeometry GetPageGeometryFromDict(fz_context *ctx, pdf_obj *page);
// Page space to the device rectangle (x, y, w, h) turned by rotate quarter
// turns clockwise, as the engine's rendering and coordinate functions use.
fz_matrix DisplayMatrix(const PageGeometry &g, int x, int y, int w, int h, int rotate);
// Gives the page its own MediaBox, CropBox, Rotate and (indirect)
// Resources, so that it no longer depends on its parents.
void MaterializeInheritedPageAttributes(fz_context *ctx, pdf_document *doc, pdf_obj *page);

// The geometry of a loaded page handle from its dictionary. Unlike the
// functions above it does not throw: false for a null or closed handle or
// when MuPDF fails.
bool geometryOfPage(fz_context *ctx, fpdf_page_t__ *page, PageGeometry &out);

} // namespace vy

#endif
