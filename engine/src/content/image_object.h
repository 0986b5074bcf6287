// Image objects: an image XObject or an inline image drawn into the unit
// square of the object's matrix.
#ifndef VY_CONTENT_IMAGE_OBJECT_H
#define VY_CONTENT_IMAGE_OBJECT_H

#include "content/page_object.h"

namespace vy {
namespace content {

class ImageObject : public PageObject
{
public:
    static constexpr Type kKind = Image;
    ImageObject() : PageObject(Image) { }
    ObjRef stream; // the image XObject (indirect), or an in-memory stream
    bool isInline = false;
    std::string inlineData; // "BI" ... "EI" as read, for inline images
    ObjRef inlineDict;
    ImageRef image; // decoded lazily
    void updateBounds() override;
};

} // namespace content
} // namespace vy

#endif
