// Page handles: loading and closing, size, boxes and rotation of a loaded
// page, device and page coordinates, and marking its rendering stale.
#include "core/page.h"

#include "core/entry.h"
#include "core/page_geometry.h"
#include "core/unsupported.h"

#include "fpdf_edit.h"
#include "vypdf_engine.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vy {

pdf_page *pageOf(fz_context *ctx, FPDF_PAGE page)
{
    if (!page || !page->doc || !page->obj)
        fz_throw(ctx, FZ_ERROR_GENERIC, "page handle without document");
    if (page->page)
        return page->page;
    // The handle keeps no page number, so the position is found again from the dictionary. Pages
    // inserted or removed since opening therefore do not lead to the wrong page.
    const int index = pageIndexOf(ctx, page->doc, page->obj);
    if (index < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "page is no longer in the document");
    // A private MuPDF page: the shared open-page list is keyed by page
    // number, which goes stale when the page tree changes.
    page->page = reinterpret_cast<pdf_page *>(pdf_load_page_imp(ctx, &page->doc->pdf->super, 0, index));
    return page->page;
}

// Reads the dictionary and not page->page, so it works before MuPDF's page has been made. out is
// assigned only after the whole computation succeeds; on failure it keeps its earlier value.
bool geometryOfPage(fz_context *ctx, FPDF_PAGE page, PageGeometry &out)
{
    if (!page || !page->obj)
        return false;
    return guarded(ctx, [&] { out = GetPageGeometryFromDict(ctx, page->obj); });
}

void releasePageData(fz_context *ctx, FPDF_PAGE page)
{
    if (!page)
        return;
    // Each pointer is cleared right after its drop, so calling this again on the same handle drops
    // nothing twice.
    guarded(ctx, [&] {
        fz_drop_display_list(ctx, page->list);
        page->list = nullptr;
        fz_drop_page(ctx, page->page ? &page->page->super : nullptr);
        page->page = nullptr;
        pdf_drop_obj(ctx, page->obj);
        page->obj = nullptr;
    });
    // Repeated outside the guard: an error part-way skips the remaining assignments above, and a
    // pointer left set could be used or dropped again later.
    page->list = nullptr;
    page->page = nullptr;
    page->obj = nullptr;
}

// Loads MuPDF's page at once, unlike pageOf(), so that a page that cannot load fails here and not
// at its first use.
FPDF_PAGE openPageHandle(fz_context *ctx, FPDF_DOCUMENT document, pdf_obj *obj, int index)
{
    auto handle = std::make_unique<fpdf_page_t__>();
    handle->doc = document;
    // The handle takes its own reference; the caller's obj is neither consumed nor dropped.
    handle->obj = pdf_keep_obj(ctx, obj);
    // An error from either call counts as a failed load. If the second one throws, handle->page is
    // already set and is dropped with the rest below.
    const bool loaded = guarded(ctx, [&] {
        handle->page = reinterpret_cast<pdf_page *>(pdf_load_page_imp(ctx, &document->pdf->super, 0, index));
        detectUnsupportedPageFeatures(ctx, obj);
    });
    if (loaded) {
        try {
            // Registration comes before release(): push_back can throw when memory runs out, and
            // the unique_ptr still owns the handle then.
            document->openPages.push_back(handle.get());
            return handle.release();
        } catch (...) {
            // Not registered: released below.
        }
    }
    // The handle's MuPDF members are raw pointers, so deleting the handle alone would not drop
    // their references.
    releasePageData(ctx, handle.get());
    return nullptr;
}

} // namespace vy

namespace {

// The geometry of the page handle, for the functions reading it.
template<typename R, typename F>
R withGeometry(FPDF_PAGE page, R fallback, F &&read)
{
    // The geometry is computed anew on each call, so a changed Rotate or box shows at once.
    // fallback is returned when the geometry cannot be read, and read is then not called.
    return vy::documentEntry(page, fallback, [&](fz_context *ctx) -> R {
        vy::PageGeometry g;
        return vy::geometryOfPage(ctx, page, g) ? R(read(g)) : fallback;
    });
}

} // namespace

extern "C" {

FPDF_PAGE FPDF_LoadPage(FPDF_DOCUMENT document, int page_index)
{
    return vy::documentEntry(document, nullptr, [&](fz_context *ctx) -> FPDF_PAGE {
        if (!document || !document->pdf)
            return nullptr;
        pdf_obj *obj = nullptr;
        int count = 0;
        // The count is stored before the lookup, so it survives an error in the lookup and can
        // pick the error code below. In a document of 10 pages, a failing index 9 gives
        // FPDF_ERR_PAGE and index 10 gives FPDF_ERR_UNKNOWN.
        vy::guarded(ctx, [&] {
            count = pdf_count_pages(ctx, document->pdf);
            obj = vy::pageObjectAt(ctx, document, page_index);
        });
        FPDF_PAGE page = obj ? vy::openPageHandle(ctx, document, obj, page_index) : nullptr;
        // A page the tree lists but that cannot load reports the page error.
        vy::setLastError(page                                    ? FPDF_ERR_SUCCESS
                         : page_index >= 0 && page_index < count ? FPDF_ERR_PAGE
                                                                 : FPDF_ERR_UNKNOWN);
        return page;
    });
}

void FPDF_ClosePage(FPDF_PAGE page)
{
    // Closing frees the handle even when the library has ended already.
    vy::documentEntry<vy::Needs::Lock>(page, [&](fz_context *ctx) {
        if (!page)
            return;
        // A handle whose document was closed first has no list to leave. Otherwise it must come
        // off the list before it is deleted, or the document would keep a dangling pointer.
        if (page->doc) {
            auto &open = page->doc->openPages;
            open.erase(std::remove(open.begin(), open.end(), page), open.end());
        }
        // The page-object model may still refer to MuPDF objects of the page.
        page->content.reset();
        // MuPDF data can only be dropped with a context; without one just the handle is freed.
        if (ctx)
            vy::releasePageData(ctx, page);
        delete page;
    });
}

// The size is the one after rotation and UserUnit: a 612 by 792 box with Rotate 90 has width 792.
// A failure gives 0.
float FPDF_GetPageWidthF(FPDF_PAGE page)
{
    return withGeometry(page, 0.0f, [](const vy::PageGeometry &g) { return g.width; });
}

float FPDF_GetPageHeightF(FPDF_PAGE page)
{
    return withGeometry(page, 0.0f, [](const vy::PageGeometry &g) { return g.height; });
}

double FPDF_GetPageWidth(FPDF_PAGE page)
{
    return withGeometry(page, 0.0, [](const vy::PageGeometry &g) { return g.width; });
}

double FPDF_GetPageHeight(FPDF_PAGE page)
{
    return withGeometry(page, 0.0, [](const vy::PageGeometry &g) { return g.height; });
}

// The box stays in unrotated user space units, so its extent differs from the reported width and
// height when the page is turned or has a UserUnit.
FPDF_BOOL FPDF_GetPageBoundingBox(FPDF_PAGE page, FS_RECTF *rect)
{
    return withGeometry(page, 0, [&](const vy::PageGeometry &g) {
        if (!rect)
            return 0;
        rect->left = g.boundingBox.left;
        rect->top = g.boundingBox.top;
        rect->right = g.boundingBox.right;
        rect->bottom = g.boundingBox.bottom;
        return 1;
    });
}

FPDF_BOOL FPDF_DeviceToPage(FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y, int rotate, int device_x,
                            int device_y, double *page_x, double *page_y)
{
    return withGeometry(page, 0, [&](const vy::PageGeometry &g) {
        if (!page_x || !page_y)
            return 0;
        const fz_matrix m = vy::DisplayMatrix(g, start_x, start_y, size_x, size_y, rotate);
        // A zero size_x or size_y flattens the matrix, which then has no inverse. The limit leaves
        // room for tiny targets: a 612 by 792 page drawn into 1 by 1 pixel has a determinant near
        // 2e-6 and passes.
        if (std::fabs(m.a * m.d - m.b * m.c) < 1e-12f)
            return 0;
        const fz_point p = fz_transform_point_xy(float(device_x), float(device_y), fz_invert_matrix(m));
        *page_x = p.x;
        *page_y = p.y;
        return 1;
    });
}

FPDF_BOOL FPDF_PageToDevice(FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y, int rotate, double page_x,
                            double page_y, int *device_x, int *device_y)
{
    return withGeometry(page, 0, [&](const vy::PageGeometry &g) {
        if (!device_x || !device_y)
            return 0;
        const fz_matrix m = vy::DisplayMatrix(g, start_x, start_y, size_x, size_y, rotate);
        // The result is rounded to the nearest pixel, halves away from zero (10.5 gives 11, -10.5
        // gives -11), so converting back can be off by up to half a pixel.
        const fz_point p = fz_transform_point_xy(float(page_x), float(page_y), m);
        *device_x = int(std::lround(p.x));
        *device_y = int(std::lround(p.y));
        return 1;
    });
}

int FPDFPage_GetRotation(FPDF_PAGE page)
{
    // -1 marks failure, since 0 is a valid rotation.
    return withGeometry(page, -1, [](const vy::PageGeometry &g) { return g.rotation; });
}

int VyPDFPage_GetRotationOut(FPDF_PAGE page, int *rotation)
{
    return withGeometry(page, 0, [&](const vy::PageGeometry &g) {
        if (!rotation)
            return 0;
        *rotation = g.rotation;
        return 1;
    });
}

void FPDFPage_SetRotation(FPDF_PAGE page, int rotate)
{
    vy::entry([&](fz_context *ctx) {
        if (!page || !page->obj)
            return;
        // The % operator keeps the sign in C++, hence the second step: -1 becomes 3 and is stored
        // as 270, and 5 becomes 1 and is stored as 90.
        const int turns = ((rotate % 4) + 4) % 4;
        vy::guarded(ctx, [&] { pdf_dict_put_int(ctx, page->obj, PDF_NAME(Rotate), turns * 90); });
        // The cached display list is keyed by the revision, so raising it keeps the old rendering
        // from being reused.
        vy::bumpRevision(page);
    });
}

void VyPDFPage_Invalidate(FPDF_PAGE page)
{
    // Only a counter changes, so the lock is enough and no MuPDF context is used. A null page is
    // ignored.
    vy::entry<vy::Needs::Lock>([&](fz_context *) { vy::bumpRevision(page); });
}

} // extern "C"
