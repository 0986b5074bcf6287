// Scoped MuPDF references: a wrapper owns one reference to a pdf_obj,
// fz_buffer or another reference-counted MuPDF object and drops it when it
// goes away, so no path (an early return, an exception, a MuPDF error) can
// leak it.
//
//     vy::ObjRef dict;                       // outside the protected block
//     vy::BufferRef data;
//     vy::checked(ctx, [&] {
//         dict.reset(pdf_new_dict(ctx, doc, 4));      // hands over the new reference
//         data.reset(fz_new_buffer(ctx, 64));
//         pdf_dict_put(ctx, dict.get(), ...);         // a throw here leaks nothing
//     });
//     model->resources = vy::ObjRef::keep(obj);     // a reference of our own
//
// The rule for protected blocks (guarded.h): a longjmp must never pass a
// live scoped wrapper, since it would skip its destructor. So
// - a wrapper is never declared (or copied, or destroyed) inside a block;
// - while a wrapper is alive, its function calls MuPDF only inside
//   protected blocks of its own (guarded()/checked()), never directly, so
//   every MuPDF error is caught below the wrapper's frame. This holds also
//   for a helper that itself runs inside a caller's block: its wrappers are
//   safe as long as all its MuPDF calls go through its own blocks;
// - inside a block, reset() hands the wrapper the reference a MuPDF call
//   has just returned: a plain pointer store (and a drop of the earlier
//   reference, which never throws). Hand each new reference over in the
//   statement that makes it, so a later throw in the block leaks nothing.
// Helpers written as MuPDF-level code (documented "Throws MuPDF errors",
// run inside a caller's block, calling MuPDF directly) hold no wrapper:
// like MuPDF itself, they drop what they made in fz_always.
// Objects MuPDF has no keep function for (an fz_output, memory from
// fz_malloc) have a UniqueRef: the same rules, but it cannot be copied.
//
// References are dropped through the dropping thread's own context
// (vy::ctx()); without one (the library was shut down first) the reference
// is left rather than dropped through nothing.
#ifndef VY_ENGINE_SCOPED_H
#define VY_ENGINE_SCOPED_H

#include "core/context.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <utility>

namespace vy {

// How each kind of reference is kept and dropped.
template<typename T>
struct RefTraits;

#define VY_ENGINE_REF_TRAITS(Type, keepFn, dropFn) \
    template<> \
    struct RefTraits<Type> \
    { \
        static Type *keep(fz_context *ctx, Type *p) { return keepFn(ctx, p); } \
        static void drop(fz_context *ctx, Type *p) { dropFn(ctx, p); } \
    };

VY_ENGINE_REF_TRAITS(pdf_obj, pdf_keep_obj, pdf_drop_obj)
VY_ENGINE_REF_TRAITS(fz_buffer, fz_keep_buffer, fz_drop_buffer)
VY_ENGINE_REF_TRAITS(fz_stream, fz_keep_stream, fz_drop_stream)
VY_ENGINE_REF_TRAITS(fz_image, fz_keep_image, fz_drop_image)
VY_ENGINE_REF_TRAITS(fz_pixmap, fz_keep_pixmap, fz_drop_pixmap)
VY_ENGINE_REF_TRAITS(fz_font, fz_keep_font, fz_drop_font)
VY_ENGINE_REF_TRAITS(fz_colorspace, fz_keep_colorspace, fz_drop_colorspace)
VY_ENGINE_REF_TRAITS(fz_device, fz_keep_device, fz_drop_device)
VY_ENGINE_REF_TRAITS(fz_display_list, fz_keep_display_list, fz_drop_display_list)
VY_ENGINE_REF_TRAITS(fz_page, fz_keep_page, fz_drop_page)
VY_ENGINE_REF_TRAITS(pdf_font_desc, pdf_keep_font, pdf_drop_font)
VY_ENGINE_REF_TRAITS(pdf_processor, pdf_keep_processor, pdf_drop_processor)
VY_ENGINE_REF_TRAITS(pdf_document, pdf_keep_document, pdf_drop_document)
VY_ENGINE_REF_TRAITS(fz_default_colorspaces, fz_keep_default_colorspaces, fz_drop_default_colorspaces)

#undef VY_ENGINE_REF_TRAITS

// One owned reference (or none).
template<typename T>
class Scoped
{
public:
    Scoped() noexcept = default;
    // Takes over a reference the caller owns (one a new, add or load call
    // returned).
    static Scoped adopt(T *p) noexcept
    {
        Scoped s;
        s.m_p = p;
        return s;
    }
    // Takes a reference of its own to p.
    static Scoped keep(T *p) noexcept { return adopt(keepRef(p)); }

    Scoped(const Scoped &other) noexcept : m_p(keepRef(other.m_p)) { }
    Scoped(Scoped &&other) noexcept : m_p(std::exchange(other.m_p, nullptr)) { }
    Scoped &operator=(Scoped other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }
    ~Scoped() { dropRef(m_p); }

    T *get() const noexcept { return m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    // Hands the reference to the caller, who drops it.
    T *release() noexcept { return std::exchange(m_p, nullptr); }
    // Takes over the reference p (null: none) and drops the one held
    // before. The one operation allowed inside a protected block.
    void reset(T *p = nullptr) noexcept { dropRef(std::exchange(m_p, p)); }

private:
    static T *keepRef(T *p) noexcept
    {
        fz_context *c = p ? vy::ctx() : nullptr;
        return c ? RefTraits<T>::keep(c, p) : nullptr;
    }
    static void dropRef(T *p) noexcept
    {
        if (fz_context *c = p ? vy::ctx() : nullptr)
            RefTraits<T>::drop(c, p);
    }

    T *m_p = nullptr;
};

using ObjRef = Scoped<pdf_obj>;
using BufferRef = Scoped<fz_buffer>;
using StreamRef = Scoped<fz_stream>;
using ImageRef = Scoped<fz_image>;
using PixmapRef = Scoped<fz_pixmap>;
using FontRef = Scoped<fz_font>;
using ColorspaceRef = Scoped<fz_colorspace>;
using DeviceRef = Scoped<fz_device>;
using DisplayListRef = Scoped<fz_display_list>;
using PageRef = Scoped<fz_page>;
using FontDescRef = Scoped<pdf_font_desc>;
using ProcessorRef = Scoped<pdf_processor>;
using DocumentRef = Scoped<pdf_document>;
using DefaultColorspacesRef = Scoped<fz_default_colorspaces>;

// One owned object that cannot be shared (no keep function).
template<typename T, void (*Drop)(fz_context *, T *)>
class UniqueRef
{
public:
    UniqueRef() noexcept = default;
    UniqueRef(const UniqueRef &) = delete;
    UniqueRef &operator=(const UniqueRef &) = delete;
    ~UniqueRef() { reset(); }
    T *get() const noexcept { return m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }
    // Takes over p and drops the object held before (see Scoped::reset).
    void reset(T *p = nullptr) noexcept
    {
        if (fz_context *c = m_p ? vy::ctx() : nullptr)
            Drop(c, m_p);
        m_p = p;
    }

private:
    T *m_p = nullptr;
};

inline void freeMemory(fz_context *ctx, char *p)
{
    fz_free(ctx, p);
}

using OutputRef = UniqueRef<fz_output, fz_drop_output>;
using MemoryRef = UniqueRef<char, freeMemory>;

} // namespace vy

#endif
