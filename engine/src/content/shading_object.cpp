/*
 * Keeps a shading's box in step with its transformations and falls back on the first clip path
 * when it is empty.
 */
#include "content/shading_object.h"

namespace vy {
namespace content {

fz_rect ShadingObject::bounds() const
{
    if (fz_is_empty_rect(box) && !clip()->paths.empty())
        return clip()->paths.front().path.bounds();
    return box;
}

void ShadingObject::transform(const fz_matrix &m)
{
    box = fz_transform_rect(box, m);
    PageObject::transform(m);
}

} // namespace content
} // namespace vy
