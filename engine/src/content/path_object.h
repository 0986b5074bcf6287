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
    PathObject() : PageObject(PathObj) { }
    Path path;
    int fillMode = 0; // 0 none, 1 even-odd (alternate), 2 nonzero winding
    bool stroke = false;
    void updateBounds() override;
};

} // namespace content
} // namespace vy

#endif
