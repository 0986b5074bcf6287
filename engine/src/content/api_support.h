// What the page-object functions of the C interface share: handles of
// objects, marks and holders, the object list of a page (parsed on first
// use) and the entry wrappers for functions of one object.
#ifndef VY_CONTENT_API_SUPPORT_H
#define VY_CONTENT_API_SUPPORT_H

#include "content/content_manager.h"
#include "content/page_holder.h"
#include "core/entry.h"
#include "core/page.h"

#include "fpdf_pageobj.h"

#include <type_traits>
#include <utility>

namespace vy {
namespace content {

class FormCache;
class FormHolder;

inline PageObject *objectOf(FPDF_PAGEOBJECT o)
{
    return reinterpret_cast<PageObject *>(o);
}
inline FPDF_PAGEOBJECT handleOf(PageObject *o)
{
    return reinterpret_cast<FPDF_PAGEOBJECT>(o);
}
inline MarkItem *markOf(FPDF_PAGEOBJECTMARK m)
{
    return reinterpret_cast<MarkItem *>(m);
}
inline FPDF_PAGEOBJECTMARK markHandleOf(MarkItem *m)
{
    return reinterpret_cast<FPDF_PAGEOBJECTMARK>(m);
}

// The object of a handle when it is of kind T (any kind for PageObject).
template<typename T>
T *objectAs(FPDF_PAGEOBJECT handle)
{
    PageObject *o = objectOf(handle);
    if constexpr (std::is_same_v<T, PageObject>)
        return o;
    else
        return o && o->type() == T::kKind ? static_cast<T *>(o) : nullptr;
}

// An object function: under entry(), body(ctx, object) for the object of
// the handle when it is of kind T, else the fallback.
template<typename T = PageObject, typename D, typename F>
auto withObject(FPDF_PAGEOBJECT handle, D fallback, F &&body)
{
    using R = decltype(body(std::declval<fz_context *>(), std::declval<T &>()));
    return vy::entry(fallback, [&](fz_context *ctx) -> R {
        T *o = objectAs<T>(handle);
        return o ? body(ctx, *o) : R(fallback);
    });
}

// The same for functions without a result.
template<typename T = PageObject, typename F>
void withObject(FPDF_PAGEOBJECT handle, F &&body)
{
    vy::entry([&](fz_context *ctx) {
        if (T *o = objectAs<T>(handle))
            body(ctx, *o);
    });
}

// The page's object list, parsed on first use; null for a refused page
// (one whose dictionary is not of Type Page).
PageHolder *pageHolder(fz_context *ctx, FPDF_PAGE page);
// The page's object list when it was already read, else null (nothing is
// parsed).
PageHolder *parsedPageHolder(FPDF_PAGE page);
// The object list a holder handle names: a form's, or for null or the
// page handle itself the page's own.
Holder *holderFor(fz_context *ctx, FPDF_PAGE page, VYPDF_OBJECTHOLDER holder);
// The holder of a form object, parsed on first use; null for other kinds.
FormHolder *formOf(fz_context *ctx, PageObject *o);

// The document's parsed forms (created on first use; null for a null
// handle).
std::shared_ptr<FormCache> formCache(FPDF_DOCUMENT doc);

// The document's content-stream index for batches of page rewrites
// (created on first use; null for a null handle).
ContentStreamUsers *contentStreamUsers(FPDF_DOCUMENT doc);

// Puts an object just inserted into a list into its bookkeeping (changed,
// its stream).
void finishInsert(Holder *h, PageObject *o, bool createNewStream);

// Whether the object is drawn with transparency (blend mode, alpha, soft
// mask, or an image's mask).
bool hasTransparency(fz_context *ctx, PageObject &o);

// The object's matrix into *matrix / from *matrix (which marks it
// changed); 0 for a null matrix.
int getMatrix(PageObject &o, FS_MATRIX *matrix);
int setMatrix(PageObject &o, const FS_MATRIX *matrix);

inline fz_matrix toFz(const FS_MATRIX &m)
{
    return fz_make_matrix(m.a, m.b, m.c, m.d, m.e, m.f);
}
inline FS_MATRIX toFs(const fz_matrix &m)
{
    return FS_MATRIX {m.a, m.b, m.c, m.d, m.e, m.f};
}

} // namespace content
} // namespace vy

#endif
