// Page handles: loading, geometry, rotation, creation and deletion, and
// the page queries by index that read the page dictionary only.
#include "engine_core.h"
#include "guarded.h"
#include "page_geometry.h"

#include "fpdf_edit.h"
#include "vypdf_engine.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace vy {

pdf_page *pageOf(fz_context *ctx, FPDF_PAGE page)
{
    if (!page || !page->doc || !page->obj)
        fz_throw(ctx, FZ_ERROR_GENERIC, "page handle without document");
    if (page->page)
        return page->page;
    const int index = pdf_lookup_page_number(ctx, page->doc->pdf, page->obj);
    if (index < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "page is no longer in the document");
    // A private MuPDF page: the shared open-page list is keyed by page
    // number, which goes stale when the page tree changes.
    page->page = reinterpret_cast<pdf_page *>(pdf_load_page_imp(ctx, &page->doc->pdf->super, 0, index));
    return page->page;
}

bool geometryOfPage(FPDF_PAGE page, PageGeometry &out)
{
    if (!page || !page->obj)
        return false;
    EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return false;
    return guarded(ctx, [&] { out = GetPageGeometryFromDict(ctx, page->obj); });
}

void releasePageData(fz_context *ctx, FPDF_PAGE page)
{
    if (!page)
        return;
    guarded(ctx, [&] {
        fz_drop_display_list(ctx, page->list);
        page->list = nullptr;
        fz_drop_page(ctx, page->page ? &page->page->super : nullptr);
        page->page = nullptr;
        pdf_drop_obj(ctx, page->obj);
        page->obj = nullptr;
    });
    page->list = nullptr;
    page->page = nullptr;
    page->obj = nullptr;
}

} // namespace vy

namespace {

FPDF_PAGE makePageHandle(fz_context *ctx, FPDF_DOCUMENT document, pdf_obj *obj, int index)
{
    FPDF_PAGE handle = new (std::nothrow) fpdf_page_t__;
    if (!handle)
        return nullptr;
    handle->doc = document;
    handle->obj = pdf_keep_obj(ctx, obj);
    const bool loaded = vy::guarded(ctx, [&] {
        handle->page = reinterpret_cast<pdf_page *>(pdf_load_page_imp(ctx, &document->pdf->super, 0, index));
        vy::detectUnsupportedPageFeatures(ctx, obj);
    });
    if (!loaded) {
        vy::releasePageData(ctx, handle);
        delete handle;
        return nullptr;
    }
    try {
        document->openPages.push_back(handle);
    } catch (...) {
        vy::releasePageData(ctx, handle);
        delete handle;
        return nullptr;
    }
    return handle;
}

} // namespace

extern "C" {

FPDF_PAGE FPDF_LoadPage(FPDF_DOCUMENT document, int page_index)
{
    if (!document || !document->pdf)
        return nullptr;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return nullptr;
    pdf_obj *obj = nullptr;
    vy::guarded(ctx, [&] { obj = vy::pageObjectAt(ctx, document, page_index); });
    if (!obj)
        return nullptr;
    return makePageHandle(ctx, document, obj, page_index);
}

void FPDF_ClosePage(FPDF_PAGE page)
{
    if (!page)
        return;
    vy::EngineLock lock;
    if (page->doc) {
        auto &open = page->doc->openPages;
        open.erase(std::remove(open.begin(), open.end(), page), open.end());
    }
    // The page-object model may still refer to MuPDF objects of the page.
    page->content.reset();
    if (fz_context *ctx = vy::ctx())
        vy::releasePageData(ctx, page);
    delete page;
}

float FPDF_GetPageWidthF(FPDF_PAGE page)
{
    vy::PageGeometry g;
    return vy::geometryOfPage(page, g) ? g.width : 0.0f;
}

float FPDF_GetPageHeightF(FPDF_PAGE page)
{
    vy::PageGeometry g;
    return vy::geometryOfPage(page, g) ? g.height : 0.0f;
}

double FPDF_GetPageWidth(FPDF_PAGE page)
{
    return FPDF_GetPageWidthF(page);
}
double FPDF_GetPageHeight(FPDF_PAGE page)
{
    return FPDF_GetPageHeightF(page);
}

FPDF_BOOL FPDF_GetPageBoundingBox(FPDF_PAGE page, FS_RECTF *rect)
{
    vy::PageGeometry g;
    if (!rect || !vy::geometryOfPage(page, g))
        return 0;
    rect->left = g.boundingBox.left;
    rect->top = g.boundingBox.top;
    rect->right = g.boundingBox.right;
    rect->bottom = g.boundingBox.bottom;
    return 1;
}

FPDF_BOOL FPDF_DeviceToPage(FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y, int rotate, int device_x,
                            int device_y, double *page_x, double *page_y)
{
    vy::PageGeometry g;
    if (!page_x || !page_y || !vy::geometryOfPage(page, g))
        return 0;
    const fz_matrix m = vy::DisplayMatrix(g, start_x, start_y, size_x, size_y, rotate);
    if (std::fabs(m.a * m.d - m.b * m.c) < 1e-12f)
        return 0;
    const fz_point p = fz_transform_point_xy(float(device_x), float(device_y), fz_invert_matrix(m));
    *page_x = p.x;
    *page_y = p.y;
    return 1;
}

FPDF_BOOL FPDF_PageToDevice(FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y, int rotate, double page_x,
                            double page_y, int *device_x, int *device_y)
{
    vy::PageGeometry g;
    if (!device_x || !device_y || !vy::geometryOfPage(page, g))
        return 0;
    const fz_matrix m = vy::DisplayMatrix(g, start_x, start_y, size_x, size_y, rotate);
    const fz_point p = fz_transform_point_xy(float(page_x), float(page_y), m);
    *device_x = int(std::lround(p.x));
    *device_y = int(std::lround(p.y));
    return 1;
}

int FPDFPage_GetRotation(FPDF_PAGE page)
{
    vy::PageGeometry g;
    return vy::geometryOfPage(page, g) ? g.rotation : -1;
}

void FPDFPage_SetRotation(FPDF_PAGE page, int rotate)
{
    if (!page || !page->obj)
        return;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return;
    const int turns = ((rotate % 4) + 4) % 4;
    vy::guarded(ctx, [&] { pdf_dict_put_int(ctx, page->obj, PDF_NAME(Rotate), turns * 90); });
    vy::bumpRevision(page);
}

FPDF_PAGE FPDFPage_New(FPDF_DOCUMENT document, int page_index, double width, double height)
{
    if (!document || !document->pdf)
        return nullptr;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return nullptr;
    pdf_obj *page = nullptr;
    pdf_obj *inserted = nullptr;
    int index = 0;
    fz_var(page);
    fz_var(inserted);
    fz_var(index);
    fz_try(ctx)
    {
        const int count = pdf_count_pages(ctx, document->pdf);
        index = std::max(0, std::min(page_index, count));
        const fz_rect box = {0, 0, float(width), float(height)};
        page = pdf_add_page(ctx, document->pdf, box, 0, nullptr, nullptr);
        pdf_insert_page(ctx, document->pdf, index == count ? INT_MAX : index, page);
        inserted = pdf_lookup_page_obj(ctx, document->pdf, index);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, page);
    }
    fz_catch(ctx)
    {
        inserted = nullptr;
    }
    vy::bumpTreeRevision(document);
    if (!inserted)
        return nullptr;
    return makePageHandle(ctx, document, inserted, index);
}

void FPDFPage_Delete(FPDF_DOCUMENT document, int page_index)
{
    if (!document || !document->pdf)
        return;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return;
    vy::guarded(ctx, [&] {
        if (page_index >= 0 && page_index < pdf_count_pages(ctx, document->pdf))
            pdf_delete_page(ctx, document->pdf, page_index);
    });
    vy::bumpTreeRevision(document);
}

void VyPDFPage_Invalidate(FPDF_PAGE page)
{
    vy::EngineLock lock;
    vy::bumpRevision(page);
}

void VyPDF_InvalidateAllPages(FPDF_DOCUMENT document)
{
    vy::EngineLock lock;
    vy::bumpTreeRevision(document);
}

int VyEngineTest_MaterializePage(FPDF_DOCUMENT document, int page_index)
{
    if (!document || !document->pdf)
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return 0;
    int ok = 0;
    vy::guarded(ctx, [&] {
        if (pdf_obj *obj = vy::pageObjectAt(ctx, document, page_index)) {
            vy::MaterializeInheritedPageAttributes(ctx, document->pdf, obj);
            ok = 1;
        }
    });
    return ok;
}

int VyPDFPage_GetRotationOut(FPDF_PAGE page, int *rotation)
{
    vy::PageGeometry g;
    if (!rotation || !vy::geometryOfPage(page, g))
        return 0;
    *rotation = g.rotation;
    return 1;
}

int VyPDF_GetPageRotationByIndex(FPDF_DOCUMENT document, int page_index, int *rotation)
{
    if (!rotation || !document || !document->pdf)
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return 0;
    int r = -1;
    vy::guarded(ctx, [&] {
        if (pdf_obj *obj = vy::pageObjectAt(ctx, document, page_index))
            r = vy::GetPageRotationFromDict(ctx, obj);
    });
    if (r < 0)
        return 0;
    *rotation = r;
    return 1;
}

int VyPDF_GetPageBoxByIndex(FPDF_DOCUMENT document, int page_index, double *left, double *top, double *right,
                            double *bottom)
{
    if (!left || !top || !right || !bottom || !document || !document->pdf)
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return 0;
    vy::PageRect box;
    int ok = 0;
    vy::guarded(ctx, [&] {
        if (pdf_obj *obj = vy::pageObjectAt(ctx, document, page_index)) {
            box = vy::GetPageCropBoxFromDict(ctx, obj);
            ok = 1;
        }
    });
    if (!ok)
        return 0;
    *left = box.left;
    *top = box.top;
    *right = box.right;
    *bottom = box.bottom;
    return 1;
}

} // extern "C"
