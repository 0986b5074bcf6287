// What the annotation functions of the C interface share: entry wrappers
// for functions of one annotation (by handle or by context) and the
// two-call text output.
#ifndef VY_ANNOT_API_SUPPORT_H
#define VY_ANNOT_API_SUPPORT_H

#include "annot/access.h"
#include "annot/context.h"
#include "annot/subtypes.h"
#include "core/entry.h"

#include <string>
#include <utility>

namespace vy {
namespace annot {

// The subtype code of the annotation.
int subtypeOf(fz_context *ctx, const Annot &a);

// Under entry(): body(ctx, annotation) for a live handle, else fallback.
template<typename D, typename F>
auto withAnnot(VYPDF_ANNOTDICT handle, D fallback, F &&body)
{
    using R = decltype(body(std::declval<fz_context *>(), std::declval<const Annot &>()));
    return vy::entry(fallback, [&](fz_context *ctx) -> R {
        Annot a;
        return resolve(handle, a) ? body(ctx, a) : R(fallback);
    });
}

// The same for an annotation context.
template<typename D, typename F>
auto withContext(FPDF_ANNOTATION annot, D fallback, F &&body)
{
    using R = decltype(body(std::declval<fz_context *>(), std::declval<const Annot &>()));
    return vy::entry(fallback, [&](fz_context *ctx) -> R {
        Annot a;
        return resolveContext(annot, a) ? body(ctx, a) : R(fallback);
    });
}

// Under withAnnot(): body(ctx, annotation, the array under key or null)
// when accepts(subtype), else fallback.
template<typename D, typename F>
auto withArrayKey(VYPDF_ANNOTDICT handle, bool (*accepts)(int), pdf_obj *key, D fallback, F &&body)
{
    return withAnnot(handle, fallback, [&](fz_context *ctx, const Annot &a) {
        using R = decltype(body(ctx, a, nullptr));
        if (!accepts(subtypeOf(ctx, a)))
            return R(fallback);
        pdf_obj *array = nullptr;
        checked(ctx, [&] {
            array = pdf_dict_get(ctx, a.dict, key);
            if (!pdf_is_array(ctx, array))
                array = nullptr;
        });
        return body(ctx, a, array);
    });
}

// The handle of the annotation a link key names (linkedAnnot()), or null.
VYPDF_ANNOTDICT linkedHandle(fz_context *ctx, const Annot &a, const char *key, bool anyValue = false);

// The link key names an annotation (linkedAnnot()) and, with rt, RT reads
// as that text.
bool linkKeyMatches(fz_context *ctx, const Annot &a, const char *key, const char *rt);
// Sets key to a reference to target, or removes it when target is no
// indirect object.
bool setLink(fz_context *ctx, const Annot &a, const char *key, const Annot &target);
// Both handles live and of document.
bool resolvePair(FPDF_DOCUMENT document, VYPDF_ANNOTDICT dict, VYPDF_ANNOTDICT target, Annot &a, Annot &t);

// UTF-16LE text (byte length, odd last byte ignored) as UTF-8.
std::string textArgument(const void *text, unsigned long byteLength);

} // namespace annot
} // namespace vy

#endif
