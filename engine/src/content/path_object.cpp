#include "content/path_object.h"

namespace vy {
namespace content {

// A page can hold a great many paths: 168 bytes is the largest size that
// glibc's allocator keeps in 176-byte blocks (192 from 169 bytes on).
static_assert(sizeof(void *) != 8 || sizeof(PathObject) <= 168, "a path object grew past 168 bytes");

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
