// The page-object model: the objects a content stream is parsed into, each
// with its complete graphics state, owned by an object holder (a page or a
// form XObject, holder.h). Geometry is in PDF user space (y up); a page
// object's points are relative to its own matrix, clip paths are in the
// holder's space. One header per object kind declares its class.
#ifndef VY_CONTENT_PAGE_OBJECT_H
#define VY_CONTENT_PAGE_OBJECT_H

#include "content/graphics_state.h"
#include "content/stream_set.h"

namespace vy {
namespace content {

class Holder;

class PageObject
{
public:
    enum Type : uint8_t { Unknown = 0, Text = 1, PathObj = 2, Image = 3, Shading = 4, Form = 5 };
    explicit PageObject(Type t);
    // An object drawn in the state s (not null).
    PageObject(Type t, std::shared_ptr<const GraphicsState> s);
    virtual ~PageObject();
    Type type() const { return m_type; }

    // The graphics state, shared between objects and copied on write.
    const std::shared_ptr<const GraphicsState> &state() const { return m_state; }
    void setState(std::shared_ptr<const GraphicsState> s) { m_state = std::move(s); }
    const std::shared_ptr<const ColorState> &color() const { return m_state->color; }
    const std::shared_ptr<const LineState> &line() const { return m_state->line; }
    const std::shared_ptr<const GeneralState> &general() const { return m_state->general; }
    const std::shared_ptr<const ClipPath> &clip() const { return m_state->clip; }
    const MarkList &marks() const { return m_state->marks; }

    // Marks the object changed; its holder notes it, so that regenerating
    // finds changed objects without visiting every object.
    void markDirty();

    // The parts made this object's own first.
    ColorState &mutableColor() { return ownState(ownRecord().color); }
    LineState &mutableLine() { return ownState(ownRecord().line); }
    GeneralState &mutableGeneral() { return ownState(ownRecord().general); }
    MarkList &mutableMarks() { return ownRecord().marks; }
    void setClip(std::shared_ptr<const ClipPath> c) { ownRecord().clip = std::move(c); }

    // The members are ordered so that the object leaves room at its end
    // for a kind's small members (a path object is 136 bytes).
    Holder *owner = nullptr; // the holder whose list holds it, or null

private:
    std::shared_ptr<const GraphicsState> m_state;

public:
    StreamSet streamSet;

    // The object's own matrix: every kind has one (a text object's holds
    // its text matrix with the CTM and horizontal scale, e and f being the
    // origin).
    fz_matrix matrix = fz_identity;
    int contentStream = -1;

private:
    Type m_type;

public:
    bool dirty = false; // set through markDirty()
    bool listedDirty = false; // in the owner's list of changed objects

    // The box the object covers on its holder, worked out from what it
    // is now when asked (it is asked for far less often than objects are
    // made or changed, and a box kept in each object would cost sixteen
    // bytes of every one of them).
    virtual fz_rect bounds() const { return fz_empty_rect; }
    // Concatenates m to the object's matrix.
    virtual void transform(const fz_matrix &m);

protected:
    void copyStateFrom(const PageObject &o);

private:
    GraphicsState &ownRecord() { return ownState(m_state); }
};

} // namespace content
} // namespace vy

#endif
