// Form objects: a form XObject drawn with "Do", with the object holder of
// its own content (parsed on demand).
#ifndef VY_CONTENT_FORM_OBJECT_H
#define VY_CONTENT_FORM_OBJECT_H

#include "content/page_object.h"

namespace vy {
namespace content {

class FormHolder;

class FormObject : public PageObject
{
public:
    static constexpr Type kKind = Form;
    FormObject();
    ~FormObject() override;
    ObjRef stream;
    std::unique_ptr<FormHolder> form;
    fz_rect bounds() const override;
};

} // namespace content
} // namespace vy

#endif
