#include "content/path_object.h"

namespace vy {
namespace content {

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
