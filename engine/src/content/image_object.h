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
    fz_rect bounds() const override;
};

// Reads an inline image from a content stream just after its "BI": the
// dictionary up to "ID", the data, and everything up to and with "EI".
// Throws MuPDF errors.
void readInlineImage(fz_context *ctx, pdf_document *doc, pdf_obj *resources, fz_stream *stm, pdf_lexbuf *lb,
                     ObjRef *dict, ImageRef *image);

} // namespace content
} // namespace vy

#endif
