#include "content/shading_object.h"

namespace vy {
namespace content {

void ShadingObject::updateBounds()
{
    bounds = box;
    if (fz_is_empty_rect(bounds) && !clip()->paths.empty())
        bounds = clip()->paths.front().path.bounds();
}

void ShadingObject::transform(const fz_matrix &m)
{
    box = fz_transform_rect(box, m);
    PageObject::transform(m);
}

} // namespace content
} // namespace vy
