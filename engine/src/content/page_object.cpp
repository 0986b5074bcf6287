#include "content/page_object.h"

#include "content/holder.h"

namespace vy {
namespace content {

// One default-constructed state of each kind, shared by every new object
// until it changes its own copy.
template<typename State>
static const std::shared_ptr<const State> &sharedDefault()
{
    static const std::shared_ptr<const State> s = std::make_shared<State>();
    return s;
}

PageObject::PageObject(Type t)
    : color(sharedDefault<ColorState>()), line(sharedDefault<LineState>()), general(sharedDefault<GeneralState>()),
      clip(sharedDefault<ClipPath>()), m_type(t)
{ }

PageObject::~PageObject() = default;

void PageObject::markDirty()
{
    dirty = true;
    if (owner)
        owner->noteDirty(this);
}

void PageObject::transform(const fz_matrix &m)
{
    matrix = fz_concat(matrix, m);
    if (general && general->softMask)
        mutableGeneral().softMaskCtm = fz_concat(general->softMaskCtm, m);
    updateBounds();
    markDirty();
}

void PageObject::copyStateFrom(const PageObject &o)
{
    color = o.color;
    line = o.line;
    general = o.general;
    clip = o.clip;
    marks = o.marks;
    bounds = o.bounds;
}

} // namespace content
} // namespace vy
