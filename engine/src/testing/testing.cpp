// The engine's test support functions.
#include "vypdf_testing.h"

#include "core/entry.h"
#include "core/page.h"
#include "core/render.h"
#include "core/scoped.h"
#include "core/xref_slots.h"

extern "C" {

int VyEngineTest_RenderReference(FPDF_PAGE page, void *bgra, int width, int height, int stride)
{
    return vy::entry(0, [&](fz_context *ctx) {
        if (!page || !page->doc || !bgra || width <= 0 || height <= 0 || stride < width * 4)
            return 0;
        int result = 1;
        vy::PageRef p;
        vy::PixmapRef pix;
        vy::DeviceRef dev;
        vy::checked(ctx, [&] {
            p.reset(fz_keep_page(ctx, &vy::pageOf(ctx, page)->super));
            const fz_rect bounds = pdf_bound_page(ctx, reinterpret_cast<pdf_page *>(p.get()));
            pix.reset(fz_new_pixmap_with_data(ctx, fz_device_bgr(ctx), width, height, nullptr, 1, stride,
                                              static_cast<unsigned char *>(bgra)));
            fz_clear_pixmap_with_value(ctx, pix.get(), 0xFF);
            dev.reset(fz_new_draw_device(ctx, fz_identity, pix.get()));
            const fz_matrix scale = fz_scale(width / (bounds.x1 - bounds.x0), height / (bounds.y1 - bounds.y0));
            vy::runContents(ctx, reinterpret_cast<pdf_page *>(p.get()), dev.get(), scale, false, nullptr);
        });
        if (!vy::guarded(ctx, [&] { fz_close_device(ctx, dev.get()); }))
            result = 3;
        vy::checked(ctx, [&] {
            const vy::PageGeometry g = vy::GetPageGeometryFromDict(ctx, page->obj);
            fz_matrix pageCtm;
            if (result == 1 && !vy::mupdfMatchesGeometry(ctx, page->obj, g, pageCtm))
                result = 2;
        });
        return result;
    });
}

int VyEngineTest_IsObjectLoaded(FPDF_DOCUMENT document, unsigned int objnum)
{
    return vy::entry(0, [&](fz_context *ctx) {
        if (!document || !document->pdf)
            return 0;
        int loaded = 0;
        vy::guarded(ctx, [&] {
            if (vy::isLiveObject(ctx, document->pdf, int(objnum))) {
                pdf_xref_entry *e = pdf_get_xref_entry(ctx, document->pdf, int(objnum));
                loaded = e && e->obj ? 1 : 0;
            }
        });
        return loaded;
    });
}

int VyEngineTest_MaterializePage(FPDF_DOCUMENT document, int page_index)
{
    return vy::entry(0, [&](fz_context *ctx) {
        if (!document || !document->pdf)
            return 0;
        int ok = 0;
        vy::guarded(ctx, [&] {
            if (pdf_obj *obj = vy::pageObjectAt(ctx, document, page_index)) {
                vy::MaterializeInheritedPageAttributes(ctx, document->pdf, obj);
                ok = 1;
            }
        });
        return ok;
    });
}

int VyEngineTest_HasObject(FPDF_DOCUMENT document, unsigned int objnum)
{
    return vy::entry(0, [&](fz_context *ctx) {
        if (!document || !document->pdf)
            return 0;
        int has = 0;
        vy::ObjRef obj;
        const bool read = vy::guarded(ctx, [&] {
            if (vy::isLiveObject(ctx, document->pdf, int(objnum))) {
                obj.reset(pdf_load_object(ctx, document->pdf, int(objnum)));
                has = obj && !pdf_is_null(ctx, obj.get());
            }
        });
        return read ? has : 0;
    });
}

} // extern "C"
