// Path objects: creating them, adding segments, the draw mode and matrix.
#include "content/api_support.h"

#include "content/path_object.h"

#include <algorithm>
#include <initializer_list>

namespace {

using namespace vy::content;

// A new unowned path object whose path fill() sets up.
template<typename Fill>
FPDF_PAGEOBJECT newPath(Fill &&fill)
{
    return vy::entry<vy::Needs::Nothing>(nullptr, [&] {
        auto p = std::make_unique<PathObject>();
        fill(p->path);
        return handleOf(p.release());
    });
}

// Appends points (x, y pairs) of one kind to the path: nothing else is
// worked out, the box is asked for when it is needed, so that building a
// path point by point takes time in proportion to its points.
FPDF_BOOL addPoints(FPDF_PAGEOBJECT path, PathPoint::Kind kind, std::initializer_list<float> coords)
{
    return withObject<PathObject>(path, 0, [&](fz_context *, PathObject &p) {
        for (auto it = coords.begin(); it != coords.end(); it += 2) {
            PathPoint pt;
            pt.x = it[0], pt.y = it[1], pt.kind = kind;
            p.path.pts.push_back(pt);
        }
        p.markDirty();
        return 1;
    });
}

} // namespace

extern "C" {

FPDF_PAGEOBJECT FPDFPageObj_CreateNewPath(float x, float y)
{
    return newPath([&](Path &path) {
        PathPoint pt;
        pt.x = x, pt.y = y, pt.kind = PathPoint::Move;
        path.pts.push_back(pt);
    });
}

FPDF_PAGEOBJECT FPDFPageObj_CreateNewRect(float x, float y, float w, float h)
{
    return newPath([&](Path &path) { path.appendRect(x, y, w, h); });
}

FPDF_BOOL FPDFPath_MoveTo(FPDF_PAGEOBJECT path, float x, float y)
{
    return addPoints(path, PathPoint::Move, {x, y});
}

FPDF_BOOL FPDFPath_LineTo(FPDF_PAGEOBJECT path, float x, float y)
{
    return addPoints(path, PathPoint::Line, {x, y});
}

FPDF_BOOL FPDFPath_BezierTo(FPDF_PAGEOBJECT path, float x1, float y1, float x2, float y2, float x3, float y3)
{
    return addPoints(path, PathPoint::Bezier, {x1, y1, x2, y2, x3, y3});
}

FPDF_BOOL FPDFPath_Close(FPDF_PAGEOBJECT path)
{
    return withObject<PathObject>(path, 0, [](fz_context *, PathObject &p) {
        if (p.path.pts.empty())
            return 0;
        p.path.pts.back().close = true;
        p.markDirty();
        return 1;
    });
}

int FPDFPath_CountSegments(FPDF_PAGEOBJECT path)
{
    return withObject<PathObject>(path, -1, [](fz_context *, PathObject &p) { return (int)p.path.pts.size(); });
}

FPDF_BOOL FPDFPath_SetDrawMode(FPDF_PAGEOBJECT path, int fillmode, FPDF_BOOL stroke)
{
    return withObject<PathObject>(path, 0, [&](fz_context *, PathObject &p) {
        if (fillmode < FPDF_FILLMODE_NONE || fillmode > FPDF_FILLMODE_WINDING)
            return 0;
        p.fillMode = fillmode;
        p.stroke = stroke != 0;
        p.markDirty();
        return 1;
    });
}

FPDF_BOOL FPDFPath_GetDrawMode(FPDF_PAGEOBJECT path, int *fillmode, FPDF_BOOL *stroke)
{
    return withObject<PathObject>(path, 0, [&](fz_context *, PathObject &p) {
        if (!fillmode || !stroke)
            return 0;
        *fillmode = p.fillMode;
        *stroke = p.stroke ? 1 : 0;
        return 1;
    });
}

FPDF_BOOL FPDFPath_GetMatrix(FPDF_PAGEOBJECT path, FS_MATRIX *matrix)
{
    return withObject<PathObject>(path, 0, [&](fz_context *, PathObject &p) { return getMatrix(p, matrix); });
}

FPDF_BOOL FPDFPath_SetMatrix(FPDF_PAGEOBJECT path, const FS_MATRIX *matrix)
{
    return withObject<PathObject>(path, 0, [&](fz_context *, PathObject &p) { return setMatrix(p, matrix); });
}

} // extern "C"
