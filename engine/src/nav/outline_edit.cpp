// Editing outline items in place: target (destination or action, which
// can be set aside under a backup key), title, colour and style.
#include "nav/destinations.h"
#include "nav/additional_actions.h"
#include "nav/named_dests.h"

#include "core/entry.h"
#include "core/strings.h"

#include "vypdf_nav.h"

#include <string>

using namespace vy::nav;

namespace {

// An edit of an outline item: under entry(), body(ctx, item) for a
// non-null handle, else 0.
template<typename F>
int editItem(FPDF_BOOKMARK bookmark, F &&body)
{
    return vy::entry(0, [&](fz_context *ctx) {
        if (!bookmark)
            return 0;
        int result = 0;
        // MuPDF errors leave by longjmp, which skips destructors, so a body should not own C++
        // objects that need cleaning up across a MuPDF call.
        vy::checked(ctx, [&] { result = body(ctx, objOf(bookmark)); });
        return result;
    });
}

} // namespace

extern "C" {

int VyPDFBookmark_GetStyle(FPDF_BOOKMARK bookmark)
{
    return editItem(bookmark, [](fz_context *ctx, pdf_obj *item) { return pdf_dict_get_int(ctx, item, PDF_NAME(F)); });
}

void VyPDFBookmark_SetStyle(FPDF_BOOKMARK bookmark, int flags)
{
    editItem(bookmark, [&](fz_context *ctx, pdf_obj *item) {
        // Keeps the two lowest bits and drops the rest: 6 is stored as 2, and 4 as 0.
        pdf_dict_put_int(ctx, item, PDF_NAME(F), flags & 3);
        return 1;
    });
}

int VyPDFBookmark_ClearTarget(FPDF_BOOKMARK bookmark)
{
    return editItem(bookmark, [](fz_context *ctx, pdf_obj *item) {
        // Either key can hold the target, so both go. An action set aside under kActionBackupKey
        // stays and can still be restored.
        pdf_dict_del(ctx, item, PDF_NAME(Dest));
        pdf_dict_del(ctx, item, PDF_NAME(A));
        return 1;
    });
}

int VyPDFBookmark_SetNamedDest(FPDF_BOOKMARK bookmark, const char *name, unsigned long count)
{
    // The length comes from count, so name needs no terminator. A null name or zero count becomes
    // an empty name, and the edit still goes ahead.
    const std::string bytes = name && count ? std::string(name, count) : std::string();
    return editItem(bookmark, [&](fz_context *ctx, pdf_obj *item) {
        // The new reference is made and stored before A is deleted, so an error in making it
        // leaves the old target in place. The put takes over that reference.
        pdf_dict_put_drop(ctx, item, PDF_NAME(Dest),
                          newNamedDestRef(ctx, pdf_get_bound_document(ctx, item), bytes.data(), bytes.size()));
        pdf_dict_del(ctx, item, PDF_NAME(A));
        return 1;
    });
}

int VyPDFBookmark_UseAction(FPDF_BOOKMARK bookmark)
{
    return editItem(bookmark, [](fz_context *ctx, pdf_obj *item) {
        pdf_dict_del(ctx, item, PDF_NAME(Dest));
        // Replaces an existing A with a fresh dictionary holding just Type, so an action worth
        // keeping must go through VyPDFBookmark_DisableAction first.
        pdf_obj *action = pdf_dict_put_dict(ctx, item, PDF_NAME(A), 2);
        pdf_dict_put(ctx, action, PDF_NAME(Type), PDF_NAME(Action));
        return 1;
    });
}

int VyPDFBookmark_DisableAction(FPDF_BOOKMARK bookmark)
{
    return editItem(bookmark, [](fz_context *ctx, pdf_obj *item) {
        // No action counts as already disabled, so a repeated call returns 1 and leaves the
        // earlier backup alone.
        if (!pdf_dict_get(ctx, item, PDF_NAME(A)))
            return 1;
        return renameKey(ctx, item, "A", kActionBackupKey, false) ? 1 : 0;
    });
}

int VyPDFBookmark_RemoveActionBackup(FPDF_BOOKMARK bookmark)
{
    return editItem(bookmark, [](fz_context *ctx, pdf_obj *item) {
        // Deleting an absent key does nothing, so the result is 1 with or without a backup.
        pdf_dict_dels(ctx, item, kActionBackupKey);
        return 1;
    });
}

int VyPDFBookmark_RestoreActionBackup(FPDF_BOOKMARK bookmark)
{
    return editItem(bookmark,
                    [](fz_context *ctx, pdf_obj *item) { return renameKey(ctx, item, kActionBackupKey, "A", false); });
}

int VyPDFBookmark_SetExplicitDest(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark, int pageIndex, int fitMode,
                                  int paramCount, const int *hasValue, const float *values)
{
    return setExplicitDest(document, objOf(bookmark), PDF_NAME(Dest), true, pageIndex, fitMode, paramCount, hasValue,
                           values, false);
}

void VyPDFBookmark_SetTitle(FPDF_BOOKMARK bookmark, const void *title, unsigned long byteLength)
{
    vy::entry([&](fz_context *ctx) {
        if (!bookmark)
            return;
        // Rounds down to whole UTF-16 units: 7 bytes are read as 6. A null title writes an empty
        // one. As c_str() carries no length, the stored title ends at the first zero character.
        const std::string utf8 = title ? vy::utf16leToUtf8(title, byteLength / 2 * 2) : std::string();
        vy::checked(ctx, [&] { pdf_dict_put_text_string(ctx, objOf(bookmark), PDF_NAME(Title), utf8.c_str()); });
    });
}

void VyPDFBookmark_SetColor(FPDF_BOOKMARK bookmark, float red, float green, float blue)
{
    vy::entry([&](fz_context *ctx) {
        if (!bookmark)
            return;
        vy::checked(ctx, [&] {
            // A new array replaces any earlier C. The push order matters, as
            // VyPDFBookmark_GetColor reads the components by index, and the values are stored
            // without clamping.
            pdf_obj *c = pdf_dict_put_array(ctx, objOf(bookmark), PDF_NAME(C), 3);
            pdf_array_push_real(ctx, c, red);
            pdf_array_push_real(ctx, c, green);
            pdf_array_push_real(ctx, c, blue);
        });
    });
}

} // extern "C"
