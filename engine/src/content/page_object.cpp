/*
 * Implements what page objects of every kind share: their graphics state, their change flag and
 * their matrix. New objects point at one common default state, and a change goes through the
 * mutable accessors, which first give the object its own copy. Changes are reported to the owning
 * holder, if there is one.
 */
#include "content/page_object.h"

#include "content/holder.h"

namespace vy {
namespace content {

// One default state, shared by every new object until it changes its own
// copy.
static const std::shared_ptr<const GraphicsState> &sharedDefault()
{
    static const std::shared_ptr<const GraphicsState> s = [] {
        auto state = std::make_shared<GraphicsState>();
        state->color = std::make_shared<ColorState>();
        state->line = std::make_shared<LineState>();
        state->general = std::make_shared<GeneralState>();
        state->clip = std::make_shared<ClipPath>();
        return state;
    }();
    return s;
}

PageObject::PageObject(Type t) : m_state(sharedDefault()), m_type(t) { }

PageObject::PageObject(Type t, std::shared_ptr<const GraphicsState> s) : m_state(std::move(s)), m_type(t) { }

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
    // The soft mask has its own matrix, which must take the same change or the mask would stay
    // behind when the object moves.
    if (general()->softMask)
        mutableGeneral().softMaskCtm = fz_concat(general()->softMaskCtm, m);
    markDirty();
}

void PageObject::copyStateFrom(const PageObject &o)
{
    m_state = o.m_state;
}

} // namespace content
} // namespace vy
