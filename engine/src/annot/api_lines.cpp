// Line (L), Polygon and PolyLine (Vertices) geometry, line endings (LE)
// and the Rect computed from what their appearance draws.
#include "annot/api_support.h"
#include "annot/wrapper.h"

#include "vypdf_annot.h"

#include <algorithm>
#include <climits>

namespace {

using namespace vy::annot;

// The position is the public ending code: 3 is Diamond, 9 is Slash. A new name must go at the end,
// and the limits of 9 in setEndings and 10 in endingCode must grow with it.
const char *const kEndingNames[] = {"None",        "Square",     "Circle",       "Diamond", "OpenArrow",
                                    "ClosedArrow", "ROpenArrow", "RClosedArrow", "Butt",    "Slash"};

// Passed as the accepts argument of the shared helpers, which is how one helper serves both the
// Line and the Poly entry points.
bool isLine(int subtype)
{
    return subtype == FPDF_ANNOT_LINE;
}

bool isPoly(int subtype)
{
    return subtype == FPDF_ANNOT_POLYGON || subtype == FPDF_ANNOT_POLYLINE;
}

// The ending code of an LE entry (a name or string), 0 when unknown.
int endingCode(fz_context *ctx, pdf_obj *value)
{
    const std::string name = bytesOf(ctx, value);
    for (int i = 0; i < 10; ++i)
        if (name == kEndingNames[i])
            return i;
    return 0;
}

// Writes both names into LE, editing the present array where it can. Nothing is changed when a
// code is out of range or accepts refuses the subtype.
FPDF_BOOL setEndings(VYPDF_ANNOTDICT dict, bool (*accepts)(int), int start, int end)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        // Codes outside the table have no name to write.
        if (start < 0 || start > 9 || end < 0 || end > 9 || !accepts(subtypeOf(ctx, a)))
            return 0;
        vy::checked(ctx, [&] {
            pdf_obj *le = pdf_dict_get(ctx, a.dict, PDF_NAME(LE));
            // An array of up to two entries is kept and filled in place; a longer one, or a value
            // that is no array, is replaced by a new empty array.
            if (!pdf_is_array(ctx, le) || pdf_array_len(ctx, le) > 2)
                le = pdf_dict_put_array(ctx, a.dict, PDF_NAME(LE), 2);
            for (int i = 0; i < 2; ++i) {
                pdf_obj *name = pdf_new_name(ctx, kEndingNames[i == 0 ? start : end]);
                // With LE holding only Square, start 0 and end 4, the first pass overwrites entry
                // 0 with None and the second appends OpenArrow. Both calls take over the reference
                // to name, so it is not dropped here.
                if (i < pdf_array_len(ctx, le))
                    pdf_array_put_drop(ctx, le, i, name);
                else
                    pdf_array_push_drop(ctx, le, name);
            }
        });
        return 1;
    });
}

// Reads LE back into codes. After the checks both outputs start at 0, so a missing LE, or one that
// is no array, reports None twice and still succeeds. On refusal the outputs stay untouched.
FPDF_BOOL getEndings(VYPDF_ANNOTDICT dict, bool (*accepts)(int), int *start, int *end)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        if (!start || !end || !accepts(subtypeOf(ctx, a)))
            return 0;
        *start = *end = 0;
        pdf_obj *le = nullptr;
        int n = 0;
        vy::checked(ctx, [&] {
            le = pdf_dict_get(ctx, a.dict, PDF_NAME(LE));
            n = pdf_is_array(ctx, le) ? pdf_array_len(ctx, le) : 0;
        });
        pdf_obj *first = nullptr, *second = nullptr;
        // Entries the array lacks stay null and keep the code 0: an LE holding only Circle gives
        // start 2 and end 0. The names are turned into strings later, outside checked.
        vy::checked(ctx, [&] {
            first = n > 0 ? pdf_array_get(ctx, le, 0) : nullptr;
            second = n > 1 ? pdf_array_get(ctx, le, 1) : nullptr;
        });
        if (first)
            *start = endingCode(ctx, first);
        if (second)
            *end = endingCode(ctx, second);
        return 1;
    });
}

// Regenerates the appearance collecting what it draws, then sets Rect to
// the points' bounds widened for the stroke.
FPDF_BOOL updateFromGeometry(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict, bool (*accepts)(int))
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        // The document handle must be the one the annotation came from; a null or different one is
        // refused before anything is regenerated.
        if (!document || document != a.document || !accepts(subtypeOf(ctx, a)))
            return 0;
        Wrapper wrapper(ctx, a.pdf(), a.dict);
        std::vector<FS_POINTF> points;
        // This comes before any change to Rect, so a failed regeneration leaves the old rectangle
        // in the dictionary.
        if (!wrapper.collectAPGeometry(points))
            return 0;
        vy::checked(ctx, [&] {
            // Rect is zeroed first and keeps that value when the border width is negative or the
            // appearance yielded no points. The function still returns 1 then.
            setAnnotRect(ctx, a.dict, FS_RECTF {0, 0, 0, 0}, true);
            const float w = borderWidth(ctx, a.dict);
            if (w < 0 || points.empty())
                return;
            const FS_RECTF r = pointBounds(points.data(), points.size(), strokeReach(w));
            setAnnotRect(ctx, a.dict, FS_RECTF {r.left, r.bottom, r.right, r.top}, true);
        });
        return 1;
    });
}

// body(ctx, annotation, Vertices or null) for Polygon and PolyLine.
template<typename D, typename F>
auto withVertices(VYPDF_ANNOTDICT dict, D fallback, F &&body)
{
    return withArrayKey(dict, isPoly, PDF_NAME(Vertices), fallback, body);
}

} // namespace

extern "C" {

// Reads L as x and y of the start, then of the end. Both outputs stay untouched when L is no array
// or has fewer than four entries; entries beyond the fourth are ignored.
FPDF_BOOL VyPDFAnnotDict_GetLine(VYPDF_ANNOTDICT dict, FS_POINTF *start, FS_POINTF *end)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        if (!start || !end || !isLine(subtypeOf(ctx, a)))
            return 0;
        int done = 0;
        vy::checked(ctx, [&] {
            pdf_obj *l = pdf_dict_get(ctx, a.dict, PDF_NAME(L));
            if (!pdf_is_array(ctx, l) || pdf_array_len(ctx, l) < 4)
                return;
            *start = FS_POINTF {numberAt(ctx, l, 0), numberAt(ctx, l, 1)};
            *end = FS_POINTF {numberAt(ctx, l, 2), numberAt(ctx, l, 3)};
            done = 1;
        });
        return done;
    });
}

FPDF_BOOL VyPDFAnnotDict_SetLine(VYPDF_ANNOTDICT dict, const FS_POINTF *start, const FS_POINTF *end)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        if (!start || !end || !isLine(subtypeOf(ctx, a)))
            return 0;
        vy::checked(ctx, [&] {
            pdf_obj *l = pdf_dict_get(ctx, a.dict, PDF_NAME(L));
            // An array of up to four entries is reused; a longer one or another type of value is
            // replaced, so no surplus numbers remain after the end point.
            if (!pdf_is_array(ctx, l) || pdf_array_len(ctx, l) > 4)
                l = pdf_dict_put_array(ctx, a.dict, PDF_NAME(L), 4);
            // Same order as VyPDFAnnotDict_GetLine reads: a line from (1, 2) to (3, 4) is stored
            // as 1 2 3 4.
            const float v[4] = {start->x, start->y, end->x, end->y};
            for (int i = 0; i < 4; ++i)
                putNumberAt(ctx, l, i, v[i]);
        });
        return 1;
    });
}

FPDF_BOOL VyPDFAnnotDict_SetLineEndings(VYPDF_ANNOTDICT dict, int start, int end)
{
    return setEndings(dict, isLine, start, end);
}

FPDF_BOOL VyPDFAnnotDict_GetLineEndings(VYPDF_ANNOTDICT dict, int *start, int *end)
{
    return getEndings(dict, isLine, start, end);
}

// Accepts Polygon as well as PolyLine annotations, since isPoly admits both, but refuses Line
// ones.
FPDF_BOOL VyPDFAnnotDict_SetPolyLineEndings(VYPDF_ANNOTDICT dict, int start, int end)
{
    return setEndings(dict, isPoly, start, end);
}

FPDF_BOOL VyPDFAnnotDict_GetPolyLineEndings(VYPDF_ANNOTDICT dict, int *start, int *end)
{
    return getEndings(dict, isPoly, start, end);
}

FPDF_BOOL VyPDFAnnotDict_UpdateLineAppearance(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict)
{
    return updateFromGeometry(document, dict, isLine);
}

FPDF_BOOL VyPDFAnnotDict_UpdatePolyAppearance(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict)
{
    return updateFromGeometry(document, dict, isPoly);
}

// Appends one point, so its index is the number of points stored before. The array is made on
// first use, which lets a new annotation be built by calling this repeatedly.
FPDF_BOOL VyPDFAnnotDict_AddVertex(VYPDF_ANNOTDICT dict, const FS_POINTF *point)
{
    return withVertices(dict, 0, [&](fz_context *ctx, const Annot &a, pdf_obj *vertices) {
        // Tested before the array is made, so a null point does not leave an empty Vertices
        // behind.
        if (!point)
            return 0;
        vy::checked(ctx, [&] {
            // The 2 is only the initial capacity; MuPDF arrays grow as numbers are pushed.
            if (!vertices)
                vertices = pdf_dict_put_array(ctx, a.dict, PDF_NAME(Vertices), 2);
            pdf_array_push_real(ctx, vertices, point->x);
            pdf_array_push_real(ctx, vertices, point->y);
        });
        return 1;
    });
}

// Replaces an existing point and never extends the array; new points go through
// VyPDFAnnotDict_AddVertex.
FPDF_BOOL VyPDFAnnotDict_SetVertex(VYPDF_ANNOTDICT dict, int index, const FS_POINTF *point)
{
    return withVertices(dict, 0, [&](fz_context *ctx, const Annot &, pdf_obj *vertices) {
        // The upper limit keeps 2 * index + 1 within int: the largest index let through,
        // 1073741823, gives exactly INT_MAX.
        if (!point || !vertices || index < 0 || index > (INT_MAX - 1) / 2)
            return 0;
        int done = 0;
        vy::checked(ctx, [&] {
            // Both numbers of the pair must exist. Index 1 uses entries 2 and 3, so the array
            // needs at least four entries.
            if (2 * index + 1 >= pdf_array_len(ctx, vertices))
                return;
            putNumberAt(ctx, vertices, 2 * index, point->x);
            putNumberAt(ctx, vertices, 2 * index + 1, point->y);
            done = 1;
        });
        return done;
    });
}

size_t VyPDFAnnotDict_CountVertices(VYPDF_ANNOTDICT dict)
{
    // The fallback is spelled size_t(0) to have the same type as the lambda's result.
    return withVertices(dict, size_t(0), [&](fz_context *ctx, const Annot &, pdf_obj *vertices) {
        size_t n = 0;
        if (vertices)
            vy::checked(ctx, [&] { n = size_t(pointCount(ctx, vertices)); });
        return n;
    });
}

// No capacity is passed, so the caller has to size points beforehand, from
// VyPDFAnnotDict_CountVertices. A missing Vertices array returns 0.
FPDF_BOOL VyPDFAnnotDict_GetVertices(VYPDF_ANNOTDICT dict, FS_POINTF *points)
{
    return withVertices(dict, 0, [&](fz_context *ctx, const Annot &, pdf_obj *vertices) {
        if (!points || !vertices)
            return 0;
        vy::checked(ctx, [&] { readPoints(ctx, vertices, points); });
        return 1;
    });
}

// Overwrites the points of an existing array and takes no count, so it neither creates Vertices
// nor lets the caller choose a new length. Points are added with VyPDFAnnotDict_AddVertex.
FPDF_BOOL VyPDFAnnotDict_SetVerticesArray(VYPDF_ANNOTDICT dict, const FS_POINTF *points)
{
    return withVertices(dict, 0, [&](fz_context *ctx, const Annot &, pdf_obj *vertices) {
        if (!points || !vertices)
            return 0;
        vy::checked(ctx, [&] { writePoints(ctx, vertices, points); });
        return 1;
    });
}

} // extern "C"
