// Shading objects: a shading painted with "sh" over the clipped area.
#ifndef VY_CONTENT_SHADING_OBJECT_H
#define VY_CONTENT_SHADING_OBJECT_H

#include "content/page_object.h"

namespace vy {
namespace content {

class ShadingObject : public PageObject
{
public:
    static constexpr Type kKind = Shading;
    ShadingObject() : PageObject(Shading) { }
    ObjRef shading;
    fz_rect box = fz_empty_rect; // holder space
    fz_rect bounds() const override;
    void transform(const fz_matrix &m) override;
};

} // namespace content
} // namespace vy

#endif
