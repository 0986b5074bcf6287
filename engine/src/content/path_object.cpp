#include "content/path_object.h"

namespace vy {
namespace content {

// A page can hold a great many paths: 152 bytes is the largest size that
// glibc's allocator keeps in 160-byte blocks (176 from 153 bytes on). The
// draw mode lies in the byte the base object leaves at its end.
static_assert(sizeof(void *) != 8 || sizeof(PathObject) <= 152, "a path object grew past 152 bytes");

void PathObject::updateBounds()
{
    if (path.pts.empty()) {
        bounds = fz_empty_rect;
        return;
    }
    fz_rect r = path.bounds();
    if (stroke) {
        float hw = line()->width / 2;
        r.x0 -= hw;
        r.y0 -= hw;
        r.x1 += hw;
        r.y1 += hw;
    }
    bounds = fz_transform_rect(r, matrix);
}

} // namespace content
} // namespace vy
