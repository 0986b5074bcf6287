// Ink strokes (InkList) and the Rect that holds them.
#include "annot/api_support.h"
#include "annot/generator.h"
#include "annot/wrapper.h"

#include "vypdf_annot.h"

#include <algorithm>
#include <climits>

namespace {

using namespace vy::annot;

bool isInk(int subtype)
{
    return subtype == FPDF_ANNOT_INK;
}

// body(ctx, annotation, InkList or null) for Ink annotations.
template<typename D, typename F>
auto withInk(VYPDF_ANNOTDICT dict, D fallback, F &&body)
{
    // For a subtype other than Ink the caller gets the fallback, so each function chooses there
    // what failure looks like, -1 or 0.
    return withArrayKey(dict, isInk, PDF_NAME(InkList), fallback, body);
}

// The stroke at index of InkList when it is an array, else null. Throws
// MuPDF errors.
pdf_obj *strokeAt(fz_context *ctx, pdf_obj *inkList, int index)
{
    // The length is checked first, so callers may pass any index, including the -1 that results
    // from an empty InkList.
    if (!inkList || index < 0 || index >= pdf_array_len(ctx, inkList))
        return nullptr;
    pdf_obj *stroke = pdf_array_get(ctx, inkList, index);
    // An entry that is no array still occupies its index, in line with
    // VyPDFAnnotDict_CountInkStrokes, which counts entries of every kind.
    return pdf_is_array(ctx, stroke) ? stroke : nullptr;
}

// access(ctx, stroke) on the whole points of an existing stroke; points
// may be null only for a stroke without any.
template<typename F>
FPDF_BOOL strokePoints(VYPDF_ANNOTDICT dict, int stroke, F &&access, const FS_POINTF *points)
{
    // Shared by reading and overwriting a stroke. The number of points comes from the stroke and
    // not from the caller, whose buffer must hold as many as VyPDFAnnotDict_GetInkStrokePointCount
    // returns.
    return withInk(dict, 0, [&](fz_context *ctx, const Annot &, pdf_obj *inkList) {
        int done = 0;
        vy::checked(ctx, [&] {
            pdf_obj *s = strokeAt(ctx, inkList, stroke);
            if (!s || (pointCount(ctx, s) > 0 && !points))
                return;
            access(ctx, s);
            done = 1;
        });
        return done;
    });
}

bool validCount(size_t count)
{
    // Zero is refused, so the calls that add points cannot leave behind a new stroke without any.
    return count > 0 && count <= size_t(INT_MAX);
}

void appendPoints(fz_context *ctx, pdf_obj *stroke, const FS_POINTF *points, size_t count)
{
    // Points are stored flat: (1,2) and (3,4) append 1 2 3 4.
    for (size_t i = 0; i < count; ++i) {
        pdf_array_push_real(ctx, stroke, points[i].x);
        pdf_array_push_real(ctx, stroke, points[i].y);
    }
}

} // namespace

extern "C" {

int VyPDFAnnotDict_AddInkStroke(VYPDF_ANNOTDICT dict, const FS_POINTF *points, size_t count)
{
    return withInk(dict, -1, [&](fz_context *ctx, const Annot &a, pdf_obj *inkList) {
        // Checked before InkList is created, so a refused call leaves the annotation unchanged.
        if (!points || !validCount(count))
            return -1;
        int index = -1;
        vy::checked(ctx, [&] {
            if (!inkList)
                inkList = pdf_dict_put_array(ctx, a.dict, PDF_NAME(InkList), 1);
            if (pdf_array_len(ctx, inkList) >= INT_MAX)
                return;
            // The size is only a starting capacity, and the array grows as needed. The cap of
            // 1048576 entries keeps a huge count from reserving everything at once: 600000 points
            // would ask for 1200000 and get the cap.
            appendPoints(ctx, pdf_array_push_array(ctx, inkList, int(std::min<size_t>(count * 2, 1 << 20))), points,
                         count);
            // The new stroke is the last entry. The index is set after all points are stored, so
            // until then the result stays -1.
            index = pdf_array_len(ctx, inkList) - 1;
        });
        return index;
    });
}

FPDF_BOOL VyPDFAnnotDict_ClearInkList(VYPDF_ANNOTDICT dict)
{
    return withInk(dict, 0, [&](fz_context *ctx, const Annot &a, pdf_obj *inkList) {
        // Without an InkList there is nothing to clear and the result is 0. Otherwise an empty
        // array takes its place and the key remains.
        if (!inkList)
            return 0;
        vy::checked(ctx, [&] { pdf_dict_put_array(ctx, a.dict, PDF_NAME(InkList), 1); });
        return 1;
    });
}

FPDF_BOOL VyPDFAnnotDict_AppendInkStrokePoints(VYPDF_ANNOTDICT dict, int stroke, const FS_POINTF *points, size_t count)
{
    return withInk(dict, 0, [&](fz_context *ctx, const Annot &, pdf_obj *inkList) {
        if (!points || !validCount(count))
            return 0;
        int done = 0;
        vy::checked(ctx, [&] {
            // Only the stroke data changes here. The appearance is not touched, unlike in
            // VyPDFAnnotDict_ContinueInkStroke.
            if (pdf_obj *s = strokeAt(ctx, inkList, stroke)) {
                appendPoints(ctx, s, points, count);
                done = 1;
            }
        });
        return done;
    });
}

FPDF_BOOL VyPDFAnnotDict_ContinueInkStroke(VYPDF_ANNOTDICT dict, const FS_POINTF *points, size_t count)
{
    return withInk(dict, 0, [&](fz_context *ctx, const Annot &a, pdf_obj *inkList) {
        if (!points || !validCount(count))
            return 0;
        int done = 0;
        // Has to be determined before the points are appended, because afterwards the stroke
        // always has some.
        bool drawn = false;
        vy::checked(ctx, [&] {
            // Continues the last entry of InkList; if the list is empty or that entry is no array,
            // nothing changes and the result is 0.
            pdf_obj *s = inkList ? strokeAt(ctx, inkList, pdf_array_len(ctx, inkList) - 1) : nullptr;
            if (!s)
                return;
            // A stroke without points is not in the appearance yet.
            drawn = pointCount(ctx, s) > 0;
            appendPoints(ctx, s, points, count);
            done = 1;
        });
        // First tries to add just the new points to the existing appearance, and regenerates it
        // when that fails or the stroke was not drawn yet. The result tells whether the points
        // were stored, not whether the appearance was updated.
        if (done && !(drawn && extendInkAppearance(ctx, a.pdf(), a.dict, points, count)))
            Wrapper(ctx, a.pdf(), a.dict).updateGeneratedAP();
        return done;
    });
}

int VyPDFAnnotDict_CountInkStrokes(VYPDF_ANNOTDICT dict)
{
    return withInk(dict, 0, [&](fz_context *ctx, const Annot &, pdf_obj *inkList) {
        int n = 0;
        if (inkList)
            vy::checked(ctx, [&] { n = pdf_array_len(ctx, inkList); });
        return n;
    });
}

size_t VyPDFAnnotDict_GetInkStrokePointCount(VYPDF_ANNOTDICT dict, int stroke)
{
    return withInk(dict, size_t(0), [&](fz_context *ctx, const Annot &, pdf_obj *inkList) {
        size_t n = 0;
        vy::checked(ctx, [&] { n = size_t(pointCount(ctx, strokeAt(ctx, inkList, stroke))); });
        return n;
    });
}

FPDF_BOOL VyPDFAnnotDict_GetInkStroke(VYPDF_ANNOTDICT dict, int stroke, FS_POINTF *points)
{
    return strokePoints(
            dict, stroke, [&](fz_context *ctx, pdf_obj *s) { readPoints(ctx, s, points); }, points);
}

FPDF_BOOL VyPDFAnnotDict_SetInkStrokeArray(VYPDF_ANNOTDICT dict, int stroke, const FS_POINTF *points)
{
    // Overwrites the existing points and cannot change their number; use
    // VyPDFAnnotDict_AppendInkStrokePoints to add some.
    return strokePoints(
            dict, stroke, [&](fz_context *ctx, pdf_obj *s) { writePoints(ctx, s, points); }, points);
}

FPDF_BOOL VyPDFAnnotDict_UpdateInkRect(VYPDF_ANNOTDICT dict)
{
    return withInk(dict, 0, [&](fz_context *ctx, const Annot &a, pdf_obj *inkList) {
        const FS_RECTF zero {0, 0, 0, 0};
        vy::checked(ctx, [&] {
            // Rect is zeroed first, so it stays empty when the border width is negative or there
            // are no points. The call returns 1 in those cases too.
            setAnnotRect(ctx, a.dict, zero, true);
            const float w = borderWidth(ctx, a.dict);
            if (w < 0 || !inkList)
                return;
            // Tells whether b holds a real point yet. The first point replaces the zero rectangle,
            // which would otherwise draw the origin into the bounds.
            bool any = false;
            FS_RECTF b = zero;
            const int strokes = pdf_array_len(ctx, inkList);
            for (int s = 0; s < strokes; ++s) {
                pdf_obj *stroke = pdf_array_get(ctx, inkList, s);
                // Half a pair at the end is dropped, so 5 numbers give 2 points; an entry that is
                // no array contributes none.
                const int n = pdf_is_array(ctx, stroke) ? pdf_array_len(ctx, stroke) / 2 : 0;
                for (int i = 0; i < n; ++i) {
                    const float x = numberAt(ctx, stroke, 2 * i), y = numberAt(ctx, stroke, 2 * i + 1);
                    if (!any)
                        b = FS_RECTF {x, y, x, y};
                    any = true;
                    b = FS_RECTF {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x), std::max(b.bottom, y)};
                }
            }
            if (!any)
                return;
            // A line extends half its width to each side of its path. With width 4 and x from 10
            // to 50, Rect runs from 8 to 52.
            const float h = w * 0.5f;
            // [min x - h, max y + h, max x + h, min y - h]
            setAnnotRect(ctx, a.dict, FS_RECTF {b.left - h, b.top - h, b.right + h, b.bottom + h}, true);
        });
        return 1;
    });
}

} // extern "C"
