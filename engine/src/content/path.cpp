#include "content/path.h"

namespace vy {
namespace content {

void Path::appendRect(float x, float y, float w, float h)
{
    PathPoint *p = pts.extend(5);
    p[0] = PathPoint {x, y, PathPoint::Move, false, true};
    p[1] = PathPoint {x + w, y, PathPoint::Line, false, false};
    p[2] = PathPoint {x + w, y + h, PathPoint::Line, false, false};
    p[3] = PathPoint {x, y + h, PathPoint::Line, false, false};
    p[4] = PathPoint {x, y, PathPoint::Line, true, false};
}

bool Path::rectAt(size_t i, float *x, float *y, float *w, float *h) const
{
    if (i + 4 >= pts.size() || !pts[i].rectStart || pts[i].close)
        return false;
    for (size_t k = 1; k <= 4; ++k)
        if (pts[i + k].kind != PathPoint::Line || (k < 4 && pts[i + k].close))
            return false;
    if (!pts[i + 4].close)
        return false;
    const PathPoint &p0 = pts[i], &p1 = pts[i + 1], &p2 = pts[i + 2], &p3 = pts[i + 3], &p4 = pts[i + 4];
    // The order "re" draws: right along the bottom edge, up, back, down.
    if (p1.y != p0.y || p2.x != p1.x || p3.y != p2.y || p3.x != p0.x || p4.x != p0.x || p4.y != p0.y)
        return false;
    *x = p0.x;
    *y = p0.y;
    *w = p1.x - p0.x;
    *h = p2.y - p0.y;
    // Written back as corner plus size, the figure must come out the same.
    return *x + *w == p1.x && *y + *h == p2.y;
}

fz_rect Path::bounds() const
{
    // fz_include_point_in_rect() point by point, without a call for each,
    // which stops growing the rectangle once it is the infinite one. The
    // rectangles on the way lie inside the last: unless the last reaches
    // the infinite one's edges, none of them was infinite.
    auto include = [](fz_rect &r, const PathPoint &p) {
        r.x0 = p.x < r.x0 ? p.x : r.x0;
        r.x1 = p.x > r.x1 ? p.x : r.x1;
        r.y0 = p.y < r.y0 ? p.y : r.y0;
        r.y1 = p.y > r.y1 ? p.y : r.y1;
    };
    fz_rect r = fz_empty_rect;
    for (const PathPoint &p : pts)
        include(r, p);
    if (r.x0 > FZ_MIN_INF_RECT || r.y0 > FZ_MIN_INF_RECT || r.x1 < FZ_MAX_INF_RECT || r.y1 < FZ_MAX_INF_RECT)
        return r;
    r = fz_empty_rect;
    for (const PathPoint &p : pts) {
        if (fz_is_infinite_rect(r))
            break;
        include(r, p);
    }
    return r;
}

void Path::transform(const fz_matrix &m)
{
    for (PathPoint &p : pts) {
        fz_point q = fz_transform_point_xy(p.x, p.y, m);
        p.x = q.x;
        p.y = q.y;
    }
}

} // namespace content
} // namespace vy
