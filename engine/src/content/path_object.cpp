#include "content/path_object.h"

namespace vy {
namespace content {

// A page can hold a great many paths: 136 bytes is the largest size that
// glibc's allocator keeps in 144-byte blocks (160 from 137 bytes on). The
// draw mode lies in the byte the base object leaves at its end.
static_assert(sizeof(void *) != 8 || sizeof(PathObject) <= 136, "a path object grew past 136 bytes");

fz_rect PathObject::bounds() const
{
    if (path.pts.empty())
        return fz_empty_rect;
    fz_rect r = path.bounds();
    if (stroke) {
        float hw = line()->width / 2;
        r.x0 -= hw;
        r.y0 -= hw;
        r.x1 += hw;
        r.y1 += hw;
    }
    return fz_transform_rect(r, matrix);
}

} // namespace content
} // namespace vy
