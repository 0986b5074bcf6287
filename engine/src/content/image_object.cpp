#include "content/image_object.h"

namespace vy {
namespace content {

void ImageObject::updateBounds()
{
    bounds = fz_transform_rect(fz_make_rect(0, 0, 1, 1), matrix);
}

} // namespace content
} // namespace vy
