// A form XObject's object holder, parsed on first use.
#ifndef VY_CONTENT_FORM_HOLDER_H
#define VY_CONTENT_FORM_HOLDER_H

#include "content/form_cache.h"

namespace vy {
namespace content {

class FormHolder : public Holder
{
public:
    using Holder::Holder;
    ~FormHolder() override;
    bool isForm() const override { return true; }
    bool parsed = false;
    // The document's form cache that filled the holder, if any.
    std::weak_ptr<FormCache> cache;
    FormCache::Key cacheKey;
    // The form's stream as it was when the objects were read or last
    // written from them: when the stream differs now, something else
    // rewrote the form and the objects are out of date.
    StreamState loaded;
};

} // namespace content
} // namespace vy

#endif
