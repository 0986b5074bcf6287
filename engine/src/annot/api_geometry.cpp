// Rect and QuadPoints, and the normal appearance's BBox that follows them
// when they grow.
#include "annot/api_support.h"

#include "vypdf_annot.h"

#include <algorithm>

namespace {

using namespace vy::annot;

FPDF_BOOL setRect(fz_context *ctx, const Annot &a, const FS_RECTF *rect)
{
    if (!rect)
        return 0;
    // For subtypes with quad points the flag passed on is false: there the quads and not Rect
    // decide how far the appearance's BBox must reach, which VyPDFAnnotDict_SetQuadPoints handles.
    const bool points = hasAttachmentPoints(subtypeOf(ctx, a));
    vy::checked(ctx, [&] { setAnnotRect(ctx, a.dict, *rect, !points); });
    return 1;
}

FPDF_BOOL getRect(fz_context *ctx, const Annot &a, FS_RECTF *rect)
{
    if (!rect)
        return 0;
    vy::checked(ctx, [&] { *rect = readRect(ctx, a.dict, PDF_NAME(Rect)); });
    return 1;
}

// Clearing passes this through setRect like any other rectangle. As long as Rect has no area,
// setAP makes no new appearance.
const FS_RECTF kNoRect {0, 0, 0, 0};

} // namespace

extern "C" {

FPDF_BOOL VyPDFAnnotDict_GetRect(VYPDF_ANNOTDICT dict, FS_RECTF *rect)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) { return getRect(ctx, a, rect); });
}

FPDF_BOOL FPDFAnnot_GetRect(FPDF_ANNOTATION annot, FS_RECTF *rect)
{
    return withContext(annot, 0, [&](fz_context *ctx, const Annot &a) { return getRect(ctx, a, rect); });
}

FPDF_BOOL VyPDFAnnotDict_SetRect(VYPDF_ANNOTDICT dict, const FS_RECTF *rect)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) { return setRect(ctx, a, rect); });
}

FPDF_BOOL FPDFAnnot_SetRect(FPDF_ANNOTATION annot, const FS_RECTF *rect)
{
    return withContext(annot, 0, [&](fz_context *ctx, const Annot &a) { return setRect(ctx, a, rect); });
}

FPDF_BOOL VyPDFAnnotDict_ClearRect(VYPDF_ANNOTDICT dict)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) { return setRect(ctx, a, &kNoRect); });
}

FPDF_BOOL VyPDFAnnot_ClearRect(FPDF_ANNOTATION annot)
{
    return withContext(annot, 0, [&](fz_context *ctx, const Annot &a) { return setRect(ctx, a, &kNoRect); });
}

FPDF_BOOL VyPDFAnnotDict_SetQuadPoints(VYPDF_ANNOTDICT dict, int count, const FS_QUADPOINTSF *quads)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        // At least one quad is needed, so this call cannot be used to empty the list.
        if (!quads || count < 1 || !hasAttachmentPoints(subtypeOf(ctx, a)))
            return 0;
        // Starts at a real point; starting at zero would pull the origin into every box.
        FS_RECTF box {quads[0].x1, quads[0].y1, quads[0].x1, quads[0].y1};
        for (int i = 0; i < count; ++i) {
            const FS_QUADPOINTSF &q = quads[i];
            // All four corners are compared, so their order does not matter. Corners (10,20),
            // (50,20), (10,8) and (50,8) give left 10, right 50, bottom 8 and top 20.
            for (const FS_POINTF p :
                 {FS_POINTF {q.x1, q.y1}, FS_POINTF {q.x2, q.y2}, FS_POINTF {q.x3, q.y3}, FS_POINTF {q.x4, q.y4}}) {
                box.left = std::min(box.left, p.x);
                box.right = std::max(box.right, p.x);
                box.bottom = std::min(box.bottom, p.y);
                box.top = std::max(box.top, p.y);
            }
        }
        vy::checked(ctx, [&] {
            // Replaces the whole list with a flat array of eight numbers per quad, x before y, in
            // the order of the points in the structure. The reading calls rely on this layout.
            pdf_obj *array = pdf_dict_put_array(ctx, a.dict, PDF_NAME(QuadPoints), 8 * count);
            for (int i = 0; i < count; ++i)
                for (float v : {quads[i].x1, quads[i].y1, quads[i].x2, quads[i].y2, quads[i].x3, quads[i].y3,
                                quads[i].x4, quads[i].y4})
                    pdf_array_push_real(ctx, array, v);
            // A form's content is clipped to its BBox, so the box of the new quads is passed on to
            // keep them inside it.
            growAppearanceBBox(ctx, a.dict, box);
        });
        return 1;
    });
}

int VyPDFAnnotDict_CountQuadPoints(VYPDF_ANNOTDICT dict)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        int n = 0;
        if (hasAttachmentPoints(subtypeOf(ctx, a)))
            vy::checked(ctx, [&] {
                pdf_obj *array = pdf_dict_get(ctx, a.dict, PDF_NAME(QuadPoints));
                // The division drops an incomplete quad at the end: 20 numbers count as 2 quads.
                n = pdf_is_array(ctx, array) ? pdf_array_len(ctx, array) / 8 : 0;
            });
        return n;
    });
}

FPDF_BOOL VyPDFAnnotDict_GetQuadPoints(VYPDF_ANNOTDICT dict, int index, FS_QUADPOINTSF *quad)
{
    return withAnnot(dict, 0, [&](fz_context *ctx, const Annot &a) {
        if (!quad || index < 0 || !hasAttachmentPoints(subtypeOf(ctx, a)))
            return 0;
        int done = 0;
        vy::checked(ctx, [&] {
            pdf_obj *array = pdf_dict_get(ctx, a.dict, PDF_NAME(QuadPoints));
            const int n = pdf_is_array(ctx, array) ? pdf_array_len(ctx, array) / 8 : 0;
            // Only whole quads can be read, by the same count as VyPDFAnnotDict_CountQuadPoints.
            if (index >= n)
                return;
            float v[8];
            // Quad 1, for example, takes entries 8 to 15. The values are gathered first, so the
            // caller's structure is written only when all eight have been read.
            for (int i = 0; i < 8; ++i)
                v[i] = numberAt(ctx, array, index * 8 + i);
            *quad = FS_QUADPOINTSF {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
            done = 1;
        });
        return done;
    });
}

} // extern "C"
