// Path objects: a path painted with a fill rule and/or stroked.
#ifndef VY_CONTENT_PATH_OBJECT_H
#define VY_CONTENT_PATH_OBJECT_H

#include "content/page_object.h"

namespace vy {
namespace content {

class PathObject : public PageObject
{
public:
    static constexpr Type kKind = PathObj;
    PathObject() : PageObject(PathObj), fillMode(0), stroke(false) { }
    explicit PathObject(std::shared_ptr<const GraphicsState> state)
        : PageObject(PathObj, std::move(state)), fillMode(0), stroke(false)
    { }
    // In the byte the object leaves free at its end.
    uint8_t fillMode : 2; // 0 none, 1 even-odd (alternate), 2 nonzero winding
    bool stroke : 1;
    Path path;
    fz_rect bounds() const override;
};

} // namespace content
} // namespace vy

#endif
