// A form XObject's object holder, parsed on first use.
#ifndef VY_CONTENT_FORM_HOLDER_H
#define VY_CONTENT_FORM_HOLDER_H

#include "content/holder.h"

namespace vy {
namespace content {

class FormHolder : public Holder
{
public:
    using Holder::Holder;
    bool isForm() const override { return true; }
    bool parsed = false;
};

} // namespace content
} // namespace vy

#endif
