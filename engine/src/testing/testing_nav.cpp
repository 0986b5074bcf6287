// Test support for navigation internals the C interface reaches only
// through functions of other areas: key renames, additional actions and a
// stand-in form handle.
#include "vypdf_testing.h"

#include "core/entry.h"
#include "nav/additional_actions.h"
#include "nav/outline_tree.h"

namespace {

// Lets tests run key renames and additional-action operations directly on a dictionary, and hands
// out the outline root and a placeholder form handle. Dictionaries arrive as untyped handles that
// are really pdf_obj pointers; they are cast back without taking a reference, so the caller must
// keep them alive. A null dictionary gives 0.
pdf_obj *dictOf(void *handle)
{
    return reinterpret_cast<pdf_obj *>(handle);
}

} // namespace

extern "C" {

int VyEngineTest_RenameKey(void *dict, const char *oldKey, const char *newKey, int copy)
{
    return vy::entry(0, [&](fz_context *ctx) {
        int result = 0;
        if (dict)
            vy::checked(ctx, [&] { result = vy::nav::renameKey(ctx, dictOf(dict), oldKey, newKey, copy != 0); });
        return result;
    });
}

int VyEngineTest_AdditionalAction(void *dict, int operation, int trigger)
{
    return vy::entry(0, [&](fz_context *ctx) {
        int result = 0;
        if (!dict)
            return 0;
        vy::checked(ctx, [&] {
            // AA may be an indirect reference, so it is resolved first and the operations get the
            // dictionary itself.
            pdf_obj *aa = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, dictOf(dict), PDF_NAME(AA)));
            // Anything but a dictionary is passed on as null, so the operations below see either a
            // dictionary or nothing. An unknown operation number leaves the result at 0.
            if (!pdf_is_dict(ctx, aa))
                aa = nullptr;
            switch (operation) {
            case 0:
                result = vy::nav::createAdditionalAction(ctx, aa, trigger);
                break;
            case 1:
                result = vy::nav::removeAdditionalAction(ctx, aa, trigger);
                break;
            case 2:
                result = vy::nav::disableAdditionalAction(ctx, aa, trigger);
                break;
            case 3:
                result = vy::nav::removeAdditionalActionBackup(ctx, aa, trigger);
                break;
            default:
                break;
            }
        });
        return result;
    });
}

FPDF_BOOKMARK VyEngineTest_OutlineRoot(FPDF_DOCUMENT document)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> FPDF_BOOKMARK {
        if (!document || !document->pdf)
            return nullptr;
        return reinterpret_cast<FPDF_BOOKMARK>(vy::nav::outlineRoot(ctx, document->pdf));
    });
}

FPDF_FORMHANDLE VyEngineTest_FormHandleStandIn(void)
{
    // A static gives an address that is never null and stays the same for the whole run. It points
    // at a single char, so the handle suits only functions that test it for null and do not read
    // through it.
    static char standIn;
    return reinterpret_cast<FPDF_FORMHANDLE>(&standIn);
}

} // extern "C"
