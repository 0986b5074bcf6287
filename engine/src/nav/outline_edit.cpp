// Editing outline items in place: destination, title and colour.
#include "nav/destinations.h"

#include "core/entry.h"
#include "core/strings.h"

#include "vypdf_nav.h"

#include <string>

using namespace vy::nav;

extern "C" {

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
            pdf_obj *c = pdf_dict_put_array(ctx, objOf(bookmark), PDF_NAME(C), 3);
            pdf_array_push_real(ctx, c, red);
            pdf_array_push_real(ctx, c, green);
            pdf_array_push_real(ctx, c, blue);
        });
    });
}

} // extern "C"
