// Text objects: new text objects in one of the standard fonts.
#include "content/api_support.h"

#include "content/font.h"
#include "content/text_object.h"
#include "core/guarded.h"

extern "C" {

FPDF_PAGEOBJECT FPDFPageObj_NewTextObj(FPDF_DOCUMENT document, FPDF_BYTESTRING font, float font_size)
{
    using namespace vy::content;
    return vy::entry(nullptr, [&](fz_context *ctx) -> FPDF_PAGEOBJECT {
        if (!document || !document->pdf || !font)
            return nullptr;
        pdf_document *doc = document->pdf;
        vy::FontRef base;
        vy::ObjRef ref;
        vy::FontDescRef desc;
        vy::guarded(ctx, [&] {
            base.reset(fz_new_base14_font(ctx, font));
            ref.reset(pdf_add_simple_font(ctx, doc, base.get(), PDF_SIMPLE_ENCODING_LATIN));
            desc.reset(pdf_load_font(ctx, doc, nullptr, ref.get()));
        });
        if (!ref)
            return nullptr;
        auto fd = std::make_shared<Font>();
        fd->resolved = vy::ObjRef::keep(pdf_resolve_indirect(ctx, ref.get()));
        fd->desc = std::move(desc);
        fd->dict = std::move(ref);
        fd->baseFont = font;
        fd->subtype = "Type1";
        auto t = std::make_unique<TextObject>();
        TextState &ts = t->mutableText();
        ts.font = fd;
        ts.size = font_size;
        t->updateBounds();
        return handleOf(t.release());
    });
}

} // extern "C"
