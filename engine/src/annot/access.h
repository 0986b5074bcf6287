// Reading and writing the entries of annotation dictionaries, shared by
// the annotation functions and the appearance generator.
//
// Functions documented "Throws MuPDF errors" are MuPDF-level code: they
// run inside a caller's protected block and allocate nothing of C++. The
// others are C++-level and run their own blocks (guarded.h).
#ifndef VY_ANNOT_ACCESS_H
#define VY_ANNOT_ACCESS_H

#include "fpdfview.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <string>

namespace vy {
namespace annot {

// ---- MuPDF-level (throw MuPDF errors) ----------------------------------------

// A number entry of an array (0 for anything else).
float numberAt(fz_context *ctx, pdf_obj *array, int index);
// Sets entry index of an array to a number (appends at the end).
void putNumberAt(fz_context *ctx, pdf_obj *array, int index, float value);
// The whole points (pairs of numbers) of a number array.
int pointCount(fz_context *ctx, pdf_obj *array);
// Copies them into points (pointCount() of them).
void readPoints(fz_context *ctx, pdf_obj *array, FS_POINTF *points);
// Overwrites them from points, the array's length unchanged.
void writePoints(fz_context *ctx, pdf_obj *array, const FS_POINTF *points);
// A new array bound to the document of owner.
pdf_obj *newArray(fz_context *ctx, pdf_obj *owner, int capacity);
// The rectangle under key: all zero unless it is an array of exactly four
// numbers, read as [left bottom right top], not normalised.
FS_RECTF readRect(fz_context *ctx, pdf_obj *dict, pdf_obj *key);
// Writes the rectangle under key normalised: [left bottom right top]
// with left <= right and bottom <= top.
void writeRect(fz_context *ctx, pdf_obj *dict, pdf_obj *key, const FS_RECTF &rect);

// The normal appearance's BBox becomes box when box (normalised) contains
// it (normalised).
void growAppearanceBBox(fz_context *ctx, pdf_obj *dict, const FS_RECTF &box);
// Writes Rect; with followBBox, the normal appearance's BBox becomes rect
// too when rect (normalised) contains it (normalised).
void setAnnotRect(fz_context *ctx, pdf_obj *dict, const FS_RECTF &rect, bool followBBox);

// The border width as the annotation functions read it: BS's W (0 when
// absent) when BS is a dictionary, else Border's third entry, else 0.
float borderWidth(fz_context *ctx, pdf_obj *dict);

// The appearance stream of mode (0 N, 1 R, 2 D) exactly, or null: a
// stream, or the entry of a dictionary of states chosen by AS (without
// AS: the state named by V, else Off).
pdf_obj *appearanceStream(fz_context *ctx, pdf_obj *dict, int mode);
// The AP key of a mode, or null for a mode outside 0..2.
pdf_obj *appearanceKey(int mode);

// A colour as the colour arrays give it: type 0 transparent, 1 gray,
// 2 RGB, 3 CMYK by the number of entries.
struct Color
{
    int type = 0;
    float c[4] = {0, 0, 0, 0};
};
Color colorFromArray(fz_context *ctx, pdf_obj *array);

// The annotation dictionary a link key (IRT, Popup, Parent) names: an
// indirect reference to a dictionary whose Type is Annot; else null.
// With anyValue, a direct dictionary counts too.
pdf_obj *linkedAnnot(fz_context *ctx, pdf_obj *dict, const char *key, bool anyValue = false);

// ---- Rectangles ---------------------------------------------------------------

// left <= right, bottom <= top (FS_RECTF keeps top as the larger y).
FS_RECTF normalized(const FS_RECTF &r);
// outer contains inner, both normalised first.
bool containsRect(const FS_RECTF &outer, const FS_RECTF &inner);
// The bounds of count points widened by margin on every side; all zero
// without points.
FS_RECTF pointBounds(const FS_POINTF *points, size_t count, float margin);
// How far a line of width w stroked through points may reach beyond them
// (a Rect computed from the points of lines and polygons allows this).
inline float strokeReach(float w)
{
    return w * 1.0606601f;
}

// ---- C++-level -------------------------------------------------------------------

// The text of a string or name value as UTF-8 (PDF text string rules);
// empty for other values.
std::string textOf(fz_context *ctx, pdf_obj *value);
// The bytes of a string or name value; empty for other values.
std::string bytesOf(fz_context *ctx, pdf_obj *value);
// A stream's decoded data.
std::string streamData(fz_context *ctx, pdf_obj *stream);
// Stores text (UTF-8) under key as a PDF text string.
void putText(fz_context *ctx, pdf_obj *dict, const char *key, const std::string &utf8);

} // namespace annot
} // namespace vy

#endif
