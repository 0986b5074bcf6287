// The page-object functions of the engine's C interface over the
// page-object model.
#include "../core/guarded.h"
#include "content_model.h"

#include "../core/engine_core.h"
#include "../core/page_geometry.h"
#include "../core/strings.h"

#include "fpdf_pageobj.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace vy {
namespace content {

// Implements the C entry points that list, create, change, move and remove the objects of a PDF
// page. Entry points that take a page mostly go through pageHolder, which parses the page's
// content into a PageHolder on first use and caches it on the page; handles are plain pointers to
// the model's objects. A null owner means the caller holds the object, and inserting it passes it
// to a page or form. Setters change the model and mark the object dirty, and the content streams
// are rewritten when one of the generate functions is called. Calls into MuPDF that can throw run
// inside guarded, under the engine lock.
fz_context *threadContext()
{
    return vy::ctx();
}

namespace {

// Hangs the parsed object list on the page's generic content slot, so it is freed with the page or
// when that slot is reset. Handles to objects in the list die with it.
struct PageContent : vy::EngineExtension
{
    std::unique_ptr<PageHolder> holder;
};

// A handle is the object's address with no table behind it, so a stale handle can't be detected
// here. Null maps to null, which is why callers test the result and not the handle.
PageObject *obj(FPDF_PAGEOBJECT o)
{
    return reinterpret_cast<PageObject *>(o);
}
// Taking PageObject * matters: a PathObject * or TextObject * is converted to its base before the
// cast, so obj() gets back the same base address.
FPDF_PAGEOBJECT handle(PageObject *o)
{
    return reinterpret_cast<FPDF_PAGEOBJECT>(o);
}
MarkItem *markOf(FPDF_PAGEOBJECTMARK m)
{
    return reinterpret_cast<MarkItem *>(m);
}
FPDF_PAGEOBJECTMARK markHandle(MarkItem *m)
{
    return reinterpret_cast<FPDF_PAGEOBJECTMARK>(m);
}

// Accepts a page whose dictionary has Type equal to Page. A missing or different Type refuses it,
// and so does a throw inside the lookup, since ok then stays 0.
bool isAcceptedPage(fz_context *ctx, FPDF_PAGE page)
{
    if (!page || !page->doc || !page->obj)
        return false;
    int ok = 0;
    pdf_obj *o = page->obj;
    guarded(ctx, [&] { ok = pdf_name_eq(ctx, pdf_dict_get(ctx, o, PDF_NAME(Type)), PDF_NAME(Page)); });
    return ok != 0;
}

// The page's object list, parsed on first use; null for a refused page.
PageHolder *pageHolder(fz_context *ctx, FPDF_PAGE page)
{
    if (!ctx || !isAcceptedPage(ctx, page))
        return nullptr;
    // The slot is typed as the extension base, so the cast yields null for an empty slot or
    // another kind of extension; both lead to a new parse that replaces the slot.
    auto *ext = dynamic_cast<PageContent *>(page->content.get());
    if (ext && ext->holder)
        return ext->holder.get();
    pdf_obj *res = nullptr;
    pdf_obj *o = page->obj;
    // Resources may sit on a parent node of the page tree, hence the inheritable lookup. If it
    // throws, res stays null and the holder is built without resources.
    guarded(ctx, [&] { res = pdf_dict_get_inheritable(ctx, o, PDF_NAME(Resources)); });
    auto holder = std::make_unique<PageHolder>(page->doc->pdf, page->obj, res);
    parseHolder(ctx, holder.get());
    auto content = std::make_unique<PageContent>();
    content->holder = std::move(holder);
    // Fetch the raw pointer before content is moved into the page; afterwards the local unique_ptr
    // is empty.
    PageHolder *out = content->holder.get();
    page->content = std::move(content);
    return out;
}

// Picks the list an edit applies to. A null holder, or the page handle itself passed as holder,
// means the page's own list; another value is taken as a form's holder from
// VyPDFFormObj_GetHolder. The page must be accepted even when a form holder is given.
Holder *holderFor(fz_context *ctx, FPDF_PAGE page, VYPDF_OBJECTHOLDER h)
{
    PageHolder *ph = pageHolder(ctx, page);
    if (!ph)
        return nullptr;
    if (!h || reinterpret_cast<void *>(h) == reinterpret_cast<void *>(page))
        return ph;
    // The handle was made from a FormHolder * and is read back as a Holder *, so this relies on
    // the Holder base lying at the start of FormHolder.
    return reinterpret_cast<Holder *>(h);
}

// Gives a form object's own list, parsed on the first request like the page's. Non-form objects
// and forms without a holder give null, which callers report as -1, null or 0.
FormHolder *formOf(fz_context *ctx, PageObject *o)
{
    if (!o || o->type() != PageObject::Form)
        return nullptr;
    auto *f = static_cast<FormObject *>(o);
    if (!f->form)
        return nullptr;
    if (!f->form->parsed)
        parseHolder(ctx, f->form.get());
    return f->form.get();
}

// Shared last step of the insert functions. It runs after the holder has taken the object, so o is
// a borrowed pointer here and the holder h must already contain it for the stream assignment.
void finishInsert(Holder *h, PageObject *o, bool createNewStream)
{
    o->markDirty();
    h->assignStreamToInserted(o, createNewStream);
    o->updateBounds();
}

fz_matrix toFz(const FS_MATRIX &m)
{
    return fz_make_matrix(m.a, m.b, m.c, m.d, m.e, m.f);
}
FS_MATRIX toFs(const fz_matrix &m)
{
    return FS_MATRIX {m.a, m.b, m.c, m.d, m.e, m.f};
}

// Returns a pointer into the object, so SetMatrix can write through it. The matrix is a member of
// the separate object types and not of the base, hence the switch; other types give null and the
// callers fail.
fz_matrix *matrixOf(PageObject *o)
{
    switch (o->type()) {
    case PageObject::PathObj:
        return &static_cast<PathObject *>(o)->matrix;
    case PageObject::Text:
        return &static_cast<TextObject *>(o)->matrix;
    case PageObject::Image:
        return &static_cast<ImageObject *>(o)->matrix;
    case PageObject::Shading:
        return &static_cast<ShadingObject *>(o)->matrix;
    case PageObject::Form:
        return &static_cast<FormObject *>(o)->matrix;
    default:
        return nullptr;
    }
}

void setRgb(Color &c, unsigned R, unsigned G, unsigned B)
{
    // Starting from a blank Color drops whatever the previous colour carried, such as another
    // colour space with its components, before the RGB values are filled in.
    c = Color();
    c.space = Color::RGB;
    c.n = 3;
    c.comps = {R / 255.f, G / 255.f, B / 255.f};
    // getRgb reads rgb and hasRgb, not comps, so both copies have to be set for a colour to read
    // back.
    c.hasRgb = true;
    c.rgb[0] = c.comps[0], c.rgb[1] = c.comps[1], c.rgb[2] = c.comps[2];
}

// Fails without touching the outputs when the colour has no RGB form. Otherwise it clamps and
// rounds to nearest, so a byte stored by setRgb comes back unchanged: 128 / 255 is about 0.50196,
// times 255 rounds to 128.
bool getRgb(const Color &c, float alpha, unsigned *R, unsigned *G, unsigned *B, unsigned *A)
{
    if (!c.hasRgb)
        return false;
    *R = (unsigned)std::lround(std::clamp(c.rgb[0], 0.f, 1.f) * 255);
    *G = (unsigned)std::lround(std::clamp(c.rgb[1], 0.f, 1.f) * 255);
    *B = (unsigned)std::lround(std::clamp(c.rgb[2], 0.f, 1.f) * 255);
    *A = (unsigned)std::lround(std::clamp(alpha, 0.f, 1.f) * 255);
    return true;
}

// Replaces the image of an image object by a new image stream.
bool replaceImage(fz_context *ctx, FPDF_PAGE *pages, int count, ImageObject *img, fz_image *image)
{
    pdf_document *doc = nullptr;
    // The target document comes from the first listed page that has one, and from the object's
    // owner otherwise. A new image object that is not inserted has no owner, so it needs a page in
    // the list.
    for (int i = 0; i < count && pages && !doc; ++i)
        if (pages[i] && pages[i]->doc)
            doc = pages[i]->doc->pdf;
    if (!doc && img->owner)
        doc = img->owner->doc;
    if (!doc)
        return false;
    pdf_obj *ref = nullptr;
    if (!guarded(ctx, [&] { ref = pdf_add_image(ctx, doc, image); }) || !ref)
        return false;
    // Removes the image MuPDF cached under the old stream. It must happen before img->stream is
    // replaced, because the old stream object is the cache key.
    if (img->stream)
        guarded(ctx, [&] { pdf_remove_item(ctx, fz_drop_image_imp, img->stream.get()); });
    img->stream = ObjRef(ref);
    // Gives up the reference pdf_add_image returned; img->stream holds its own.
    pdf_drop_obj(ctx, ref);
    // The object now draws from a stream in the document, so the inline data it may have had no
    // longer applies.
    img->isInline = false;
    img->inlineData.clear();
    if (img->image)
        fz_drop_image(ctx, img->image);
    // The object takes its own reference, so the caller still drops the one it created. Setting it
    // here also means loadImage returns this image without decoding the stream again.
    img->image = fz_keep_image(ctx, image);
    img->markDirty();
    for (int i = 0; i < count && pages; ++i)
        vy::bumpRevision(pages[i]);
    return true;
}

// Returns a borrowed pointer that the image object keeps cached; callers must not drop it. Without
// a stream or an owner, just an already cached image can be returned. A failed load caches null,
// so the next call tries again.
fz_image *loadImage(fz_context *ctx, ImageObject *img)
{
    if (img->image)
        return img->image;
    if (!img->stream || !img->owner)
        return nullptr;
    pdf_document *doc = img->owner->doc;
    pdf_obj *s = img->stream.get();
    fz_image *out = nullptr;
    guarded(ctx, [&] { out = pdf_load_image(ctx, doc, s); });
    img->image = out;
    return out;
}

// A bitmap from a pixmap: gray stays gray, everything else becomes BGRA
// (with alpha) or BGR.
FPDF_BITMAP bitmapFromPixmap(fz_context *ctx, fz_pixmap *pix)
{
    int w = fz_pixmap_width(ctx, pix), h = fz_pixmap_height(ctx, pix);
    int n = fz_pixmap_components(ctx, pix);
    int alpha = fz_pixmap_alpha(ctx, pix);
    int colorants = n - alpha;
    fz_pixmap *conv = nullptr;
    // Pixmaps with one or three colorants are copied directly; others, such as CMYK with four, go
    // through device RGB first. conv remembers the temporary so that it alone is dropped at the
    // end, while the caller keeps its own pixmap.
    if (colorants != 1 && colorants != 3) {
        guarded(ctx, [&] {
            conv = fz_convert_pixmap(ctx, pix, fz_device_rgb(ctx), nullptr, nullptr, fz_default_color_params, 1);
        });
        if (!conv)
            return nullptr;
        pix = conv;
        n = fz_pixmap_components(ctx, pix);
        alpha = fz_pixmap_alpha(ctx, pix);
        colorants = n - alpha;
    }
    // A gray pixmap with alpha becomes BGRA, since the gray format has no room for alpha. For
    // example one colorant plus alpha gives BGRA, three without alpha give BGR.
    int format = colorants == 1 && !alpha ? FPDFBitmap_Gray : (alpha ? FPDFBitmap_BGRA : FPDFBitmap_BGR);
    FPDF_BITMAP bmp = FPDFBitmap_CreateEx(w, h, format, nullptr, 0);
    if (bmp) {
        unsigned char *src = fz_pixmap_samples(ctx, pix);
        int sstride = (int)fz_pixmap_stride(ctx, pix);
        for (int y = 0; y < h; ++y) {
            // Source and destination rows have separate strides and may be padded, so each row
            // start is computed from its own stride.
            unsigned char *d = bmp->buffer + (size_t)y * bmp->stride;
            const unsigned char *s = src + (size_t)y * sstride;
            for (int x = 0; x < w; ++x, s += n) {
                if (format == FPDFBitmap_Gray) {
                    *d++ = s[0];
                } else if (colorants == 1) {
                    d[0] = d[1] = d[2] =
                            s[1] ? (unsigned char)(alpha ? std::min(255, (s[0] * 255 + s[1] / 2) / s[1]) : s[0]) : 0;
                    if (!alpha)
                        d[0] = d[1] = d[2] = s[0];
                    if (alpha)
                        d[3] = s[1];
                    d += alpha ? 4 : 3;
                } else {
                    // The pixmap is in RGB order and the bitmap in BGR, so the first and third
                    // samples swap.
                    d[0] = s[2], d[1] = s[1], d[2] = s[0];
                    if (alpha) {
                        // Pixmaps hold premultiplied samples, bitmaps do not.
                        d[3] = s[3];
                        // Undoes the premultiplication with rounding: a sample of 64 at alpha 128
                        // gives (64 * 255 + 64) / 128 = 128. Zero alpha gives 0 to avoid dividing
                        // by zero, and the cap at 255 covers samples larger than their alpha.
                        for (int k = 0; k < 3; ++k)
                            d[k] = s[3] ? (unsigned char)std::min(255, (d[k] * 255 + s[3] / 2) / s[3]) : 0;
                    }
                    d += alpha ? 4 : 3;
                }
            }
        }
    }
    if (conv)
        fz_drop_pixmap(ctx, conv);
    return bmp;
}

// Copies the first component of each pixel and steps over the rest, with no colour conversion. It
// is used for image masks, where that component is the mask value.
FPDF_BITMAP grayBitmapFromPixmap(fz_context *ctx, fz_pixmap *pix)
{
    int w = fz_pixmap_width(ctx, pix), h = fz_pixmap_height(ctx, pix);
    int n = fz_pixmap_components(ctx, pix);
    FPDF_BITMAP bmp = FPDFBitmap_CreateEx(w, h, FPDFBitmap_Gray, nullptr, 0);
    if (!bmp)
        return nullptr;
    unsigned char *src = fz_pixmap_samples(ctx, pix);
    int sstride = (int)fz_pixmap_stride(ctx, pix);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp->buffer[(size_t)y * bmp->stride + x] = src[(size_t)y * sstride + (size_t)x * n + (n - 1 == 0 ? 0 : 0)];
    return bmp;
}

} // namespace
} // namespace content
} // namespace vy

using namespace vy::content;
using vy::guarded;

// ---- Object lists ---------------------------------------------------------------

int FPDFPage_CountObjects(FPDF_PAGE page)
{
    // The lock comes before pageHolder, because the first call may parse the page and store the
    // result on it.
    vy::EngineLock lock;
    PageHolder *h = pageHolder(vy::ctx(), page);
    // -1 tells a refused page from an accepted page with no objects, which gives 0.
    return h ? (int)h->objects.size() : -1;
}

FPDF_PAGEOBJECT FPDFPage_GetObject(FPDF_PAGE page, int index)
{
    vy::EngineLock lock;
    PageHolder *h = pageHolder(vy::ctx(), page);
    if (!h || index < 0 || index >= (int)h->objects.size())
        return nullptr;
    // The handle is borrowed: the page still owns the object until it is removed.
    return handle(h->objects[(size_t)index].get());
}

// Takes ownership of page_obj. An object that already has an owner is left alone, so it can't end
// up in two lists; if the page is refused the object is deleted, and the caller's handle is dead
// in that case too.
void FPDFPage_InsertObject(FPDF_PAGE page, FPDF_PAGEOBJECT page_obj, int create_new_stream)
{
    PageObject *o = obj(page_obj);
    if (!o || o->owner)
        return;
    vy::EngineLock lock;
    PageHolder *h = pageHolder(vy::ctx(), page);
    if (!h) {
        delete o;
        return;
    }
    // The holder owns the object from here on; o stays usable as a plain pointer for finishInsert.
    h->append(std::unique_ptr<PageObject>(o));
    finishInsert(h, o, create_new_stream != 0);
}

// Takes the object out of the page's own list and hands it to the caller, who can insert it again
// or free it with FPDFPageObj_Destroy. Returns 0 when the list does not hold it, for instance
// because it sits inside a form.
FPDF_BOOL FPDFPage_RemoveObject(FPDF_PAGE page, FPDF_PAGEOBJECT page_obj)
{
    vy::EngineLock lock;
    PageHolder *h = pageHolder(vy::ctx(), page);
    if (!h || !page_obj)
        return 0;
    std::unique_ptr<PageObject> p = h->take(obj(page_obj));
    if (!p)
        return 0;
    p.release(); // the caller owns it now
    return 1;
}

// Writes the edited object list back to the page's content streams. Until this runs, edits live
// just in the model; the revision is bumped afterwards to mark the page as changed.
FPDF_BOOL FPDFPage_GenerateContent(FPDF_PAGE page, int regenerate_forms)
{
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    PageHolder *h = pageHolder(ctx, page);
    if (!h)
        return 0;
    generatePageContent(ctx, h, regenerate_forms != 0);
    vy::bumpRevision(page);
    return 1;
}

FPDF_BOOL FPDFPage_HasTransparency(FPDF_PAGE page)
{
    vy::EngineLock lock;
    PageHolder *h = pageHolder(vy::ctx(), page);
    if (!h)
        return 0;
    // Calls the per-object test while holding the engine lock, and that test locks again for
    // images, so EngineLock has to allow a second lock by the same thread.
    for (auto &o : h->objects)
        if (FPDFPageObj_HasTransparency(handle(o.get())))
            return 1;
    return 0;
}

// Inserts so that the object ends up at index. Valid values run from 0 to the current count, where
// the count appends: with A, B and index 1 the result is A, X, B. A bad index or refused page
// deletes the object, as in FPDFPage_InsertObject.
void VyPDFPage_InsertObjectAt(FPDF_PAGE page, FPDF_PAGEOBJECT page_obj, int index, int create_new_stream)
{
    PageObject *o = obj(page_obj);
    if (!o || o->owner)
        return;
    vy::EngineLock lock;
    PageHolder *h = pageHolder(vy::ctx(), page);
    if (!h || index < 0 || index > (int)h->objects.size()) {
        delete o;
        return;
    }
    h->insertAt((size_t)index, std::unique_ptr<PageObject>(o));
    finishInsert(h, o, create_new_stream != 0);
}

// Inserts behind a given object in the page's or a form's list. A null after means the end of the
// list; an after that this list does not hold is an error, and the new object is then deleted.
void VyPDFPage_InsertObjectAfter(FPDF_PAGE page, VYPDF_OBJECTHOLDER holder, FPDF_PAGEOBJECT page_obj,
                                 FPDF_PAGEOBJECT after, int create_new_stream)
{
    PageObject *o = obj(page_obj);
    if (!o || o->owner)
        return;
    vy::EngineLock lock;
    Holder *h = holderFor(vy::ctx(), page, holder);
    int pos = -1;
    if (h)
        pos = after ? h->indexOf(obj(after)) : (int)h->objects.size() - 1;
    if (!h || (after && pos < 0)) {
        delete o;
        return;
    }
    h->insertAt((size_t)(pos + 1), std::unique_ptr<PageObject>(o));
    finishInsert(h, o, create_new_stream != 0);
}

// Null stands for both the first object and an object not in the page's list;
// VyPDFPage_GetObjectIndex tells them apart with 0 and -1.
FPDF_PAGEOBJECT VyPDFPage_GetPrevObject(FPDF_PAGE page, FPDF_PAGEOBJECT page_obj)
{
    vy::EngineLock lock;
    PageHolder *h = pageHolder(vy::ctx(), page);
    int i = h ? h->indexOf(obj(page_obj)) : -1;
    return i > 0 ? handle(h->objects[(size_t)i - 1].get()) : nullptr;
}

int VyPDFPage_GetObjectIndex(FPDF_PAGE page, FPDF_PAGEOBJECT page_obj)
{
    vy::EngineLock lock;
    PageHolder *h = pageHolder(vy::ctx(), page);
    return h ? h->indexOf(obj(page_obj)) : -1;
}

// Like FPDFPage_RemoveObject, but it also reaches into forms through the holder.
int VyPDFPage_RemoveObjectFrom(FPDF_PAGE page, VYPDF_OBJECTHOLDER holder, FPDF_PAGEOBJECT page_obj)
{
    vy::EngineLock lock;
    Holder *h = holderFor(vy::ctx(), page, holder);
    if (!h || !page_obj)
        return 0;
    std::unique_ptr<PageObject> p = h->take(obj(page_obj));
    if (!p)
        return 0;
    // Releasing passes the object to the caller; letting the unique_ptr run out would destroy it
    // and leave page_obj dangling.
    p.release();
    return 1;
}

int VyPDFPage_GenerateHolderContent(FPDF_PAGE page, VYPDF_OBJECTHOLDER holder, int regenerate_forms)
{
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    Holder *h = holderFor(ctx, page, holder);
    if (!h)
        return 0;
    if (h->isForm()) {
        // The form's objects carry its Matrix; the rewritten stream gets
        // the identity so that they are drawn where they were.
        generateFormContent(ctx, static_cast<FormHolder *>(h), regenerate_forms != 0, true);
        // The form's stream changed, yet the page that draws it is what gets the new revision.
        vy::bumpRevision(page);
        return 1;
    }
    if (h->isPage()) {
        generatePageContent(ctx, static_cast<PageHolder *>(h), regenerate_forms != 0);
        vy::bumpRevision(page);
        return 1;
    }
    return 0;
}

// Parses the form if needed and returns its holder for the functions that take a
// VYPDF_OBJECTHOLDER. The pointer belongs to the form object and is valid no longer than that
// object.
VYPDF_OBJECTHOLDER VyPDFFormObj_GetHolder(FPDF_PAGEOBJECT form_object)
{
    vy::EngineLock lock;
    return reinterpret_cast<VYPDF_OBJECTHOLDER>(formOf(vy::ctx(), obj(form_object)));
}

// target_index is a gap in the present order: the page lands before the page now at that index,
// and the page count means the end. The page is deleted and inserted again as the same object.
int VyPDFPage_MovePage(FPDF_DOCUMENT document, int page_index, int target_index)
{
    if (!document || !document->pdf)
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return 0;
    pdf_document *doc = document->pdf;
    int n = -1;
    guarded(ctx, [&] { n = pdf_count_pages(ctx, doc); });
    if (page_index < 0 || page_index >= n || target_index < 0 || target_index > n)
        return 0;
    // Both gaps next to the page leave it where it is, so nothing is touched: page 2 to target 2
    // or 3.
    if (target_index == page_index || target_index == page_index + 1)
        return 1;
    pdf_obj *page = nullptr;
    // The extra reference keeps the page object in hand while it is out of the page tree.
    guarded(ctx, [&] { page = pdf_keep_obj(ctx, pdf_lookup_page_obj(ctx, doc, page_index)); });
    if (!page)
        return 0;
    // Inherited attributes are settled before the page leaves its place, because it may be
    // inserted under another tree node with different inheritable values. If this step fails, the
    // delete does not run and the document keeps its order.
    int ok = guarded(ctx, [&] { vy::MaterializeInheritedPageAttributes(ctx, doc, page); })
             && guarded(ctx, [&] { pdf_delete_page(ctx, doc, page_index); });
    if (ok) {
        // Deleting shifts later pages down by one. With five pages, moving 1 to target 4 deletes
        // 1, giving 0 2 3 4, and inserts at 3, giving 0 2 3 1 4: right before old page 4.
        int at = page_index < target_index ? target_index - 1 : target_index;
        // After the delete n - 1 pages remain, so a position of n - 1 is the end, which is passed
        // as INT_MAX to append.
        ok = guarded(ctx, [&] { pdf_insert_page(ctx, doc, at >= n - 1 ? INT_MAX : at, page); });
        // A move that cannot insert puts the page back where it was rather
        // than leaving it out of the document.
        if (!ok)
            guarded(ctx, [&] { pdf_insert_page(ctx, doc, page_index >= n - 1 ? INT_MAX : page_index, page); });
        // Runs even when the insert failed, as the tree has been changed by the delete either way.
        vy::bumpTreeRevision(document);
    }
    pdf_drop_obj(ctx, page);
    return ok ? 1 : 0;
}

// ---- Creating objects -------------------------------------------------------------

FPDF_PAGEOBJECT FPDFPageObj_CreateNewPath(float x, float y)
{
    // The path starts with one Move point at the given position; the FPDFPath functions append to
    // it. The caller owns the object until it is inserted.
    auto *p = new PathObject();
    PathPoint pt;
    pt.x = x, pt.y = y, pt.kind = PathPoint::Move;
    p->path.pts.push_back(pt);
    p->updateBounds();
    return handle(p);
}

FPDF_PAGEOBJECT FPDFPageObj_CreateNewRect(float x, float y, float w, float h)
{
    auto *p = new PathObject();
    PathPoint pt;
    // One PathPoint is reused and just the changed fields are set between pushes. For x 10, y 20,
    // w 30, h 40 the points are (10,20), (40,20), (40,60), (10,60) and (10,20) again, so
    // FPDFPath_CountSegments reports 5.
    pt.kind = PathPoint::Move, pt.x = x, pt.y = y, pt.rectStart = true;
    p->path.pts.push_back(pt);
    // The flag marks the first point alone, so it is cleared before the point is reused for the
    // lines.
    pt.rectStart = false;
    pt.kind = PathPoint::Line, pt.x = x + w;
    p->path.pts.push_back(pt);
    pt.y = y + h;
    p->path.pts.push_back(pt);
    pt.x = x;
    p->path.pts.push_back(pt);
    // The last point returns to the start and also carries the close flag.
    pt.y = y, pt.close = true;
    p->path.pts.push_back(pt);
    p->updateBounds();
    return handle(p);
}

// Makes an empty text object with one of the base 14 fonts, which is also added to the document as
// a simple font with Latin encoding. An unknown font name makes MuPDF throw, so ref stays null and
// the function returns null.
FPDF_PAGEOBJECT FPDFPageObj_NewTextObj(FPDF_DOCUMENT document, FPDF_BYTESTRING font, float font_size)
{
    if (!document || !document->pdf || !font)
        return nullptr;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return nullptr;
    pdf_document *doc = document->pdf;
    pdf_obj *ref = nullptr;
    pdf_font_desc *desc = nullptr;
    fz_font *f = nullptr;
    guarded(ctx, [&] {
        f = fz_new_base14_font(ctx, font);
        ref = pdf_add_simple_font(ctx, doc, f, PDF_SIMPLE_ENCODING_LATIN);
        desc = pdf_load_font(ctx, doc, nullptr, ref);
    });
    // The local font reference is dropped on success and failure alike; it was needed just to
    // build the font's PDF object.
    if (f)
        fz_drop_font(ctx, f);
    // Success hangs on ref alone, the font's object in the document.
    if (!ref) {
        if (desc)
            pdf_drop_font(ctx, desc);
        return nullptr;
    }
    auto t = new TextObject();
    auto fd = std::make_shared<Font>();
    fd->desc = desc;
    // Keeps both the reference and the dictionary it points to. The ObjRef members hold their own
    // references, so the local one is dropped below.
    fd->dict = ObjRef(ref);
    fd->resolved = ObjRef(pdf_resolve_indirect(ctx, ref));
    fd->baseFont = font;
    fd->subtype = "Type1";
    pdf_drop_obj(ctx, ref);
    TextState &ts = t->mutableText();
    ts.font = fd;
    ts.size = font_size;
    t->updateBounds();
    return handle(t);
}

// The image starts with no stream and no owner. FPDFImageObj_SetBitmap or a JPEG load gives it
// content, and because it has no owner these need a page in their list.
FPDF_PAGEOBJECT FPDFPageObj_NewImageObj(FPDF_DOCUMENT document)
{
    if (!document)
        return nullptr;
    auto *img = new ImageObject();
    img->updateBounds();
    return handle(img);
}

// Frees an object the caller still owns. One that sits in a page or form is left alone, since its
// holder will free it.
void FPDFPageObj_Destroy(FPDF_PAGEOBJECT page_obj)
{
    PageObject *o = obj(page_obj);
    if (!o || o->owner)
        return;
    vy::EngineLock lock;
    delete o;
}

// Copies text objects; other types give null. The caller owns the copy.
FPDF_PAGEOBJECT VyPDFPageObj_Clone(FPDF_PAGEOBJECT page_obj)
{
    PageObject *o = obj(page_obj);
    if (!o || o->type() != PageObject::Text)
        return nullptr;
    vy::EngineLock lock;
    std::unique_ptr<TextObject> c = static_cast<TextObject *>(o)->clone();
    // The copy has not come from a content stream, so the links to the original's streams are
    // cleared; -1 stands for no stream. Inserting the copy assigns one.
    c->streamSet.clear();
    c->contentStream = -1;
    return handle(c.release());
}

// ---- Common properties ------------------------------------------------------------

int FPDFPageObj_GetType(FPDF_PAGEOBJECT page_object)
{
    PageObject *o = obj(page_object);
    return o ? (int)o->type() : FPDF_PAGEOBJ_UNKNOWN;
}

FPDF_BOOL FPDFPageObj_HasTransparency(FPDF_PAGEOBJECT page_object)
{
    PageObject *o = obj(page_object);
    if (!o)
        return 0;
    // Any blend mode other than entry 0, an alpha other than 1, or a soft mask counts. A form is
    // judged by its own state; its contents are not searched here.
    const GeneralState &g = *o->general;
    if (g.blend != 0 || g.fillAlpha != 1 || g.strokeAlpha != 1 || g.softMask)
        return 1;
    if (o->type() == PageObject::Image) {
        auto *img = static_cast<ImageObject *>(o);
        vy::EngineLock lock;
        fz_context *ctx = vy::ctx();
        int has = 0;
        pdf_obj *s = img->stream.get();
        // An image is also transparent when its stream names a soft mask or a mask. A newly
        // created image has no stream and skips this.
        if (s)
            guarded(ctx, [&] { has = pdf_dict_get(ctx, s, PDF_NAME(SMask)) || pdf_dict_get(ctx, s, PDF_NAME(Mask)); });
        return has;
    }
    return 0;
}

FPDF_BOOL FPDFPageObj_GetBounds(FPDF_PAGEOBJECT page_object, float *left, float *bottom, float *right, float *top)
{
    PageObject *o = obj(page_object);
    if (!o || !left || !bottom || !right || !top)
        return 0;
    vy::EngineLock lock;
    // Bounds are recomputed on each call, so the answer reflects edits that did not refresh them.
    o->updateBounds();
    // Empty bounds mean failure and leave the outputs untouched, except for images, which report
    // them as they are.
    if (fz_is_empty_rect(o->bounds) && o->type() != PageObject::Image)
        return 0;
    *left = o->bounds.x0, *bottom = o->bounds.y0, *right = o->bounds.x1, *top = o->bounds.y1;
    return 1;
}

void FPDFPageObj_Transform(FPDF_PAGEOBJECT page_object, double a, double b, double c, double d, double e, double f)
{
    PageObject *o = obj(page_object);
    if (!o)
        return;
    vy::EngineLock lock;
    o->transform(fz_make_matrix((float)a, (float)b, (float)c, (float)d, (float)e, (float)f));
}

FPDF_BOOL FPDFPageObj_GetMatrix(FPDF_PAGEOBJECT page_object, FS_MATRIX *matrix)
{
    PageObject *o = obj(page_object);
    fz_matrix *m = o ? matrixOf(o) : nullptr;
    if (!m || !matrix)
        return 0;
    *matrix = toFs(*m);
    return 1;
}

// Replaces the matrix outright, unlike FPDFPageObj_Transform, which passes the matrix to the
// object's own transform.
FPDF_BOOL FPDFPageObj_SetMatrix(FPDF_PAGEOBJECT page_object, const FS_MATRIX *matrix)
{
    PageObject *o = obj(page_object);
    fz_matrix *m = o ? matrixOf(o) : nullptr;
    if (!m || !matrix)
        return 0;
    vy::EngineLock lock;
    *m = toFz(*matrix);
    o->updateBounds();
    o->markDirty();
    return 1;
}

void FPDFPageObj_SetBlendMode(FPDF_PAGEOBJECT page_object, FPDF_BYTESTRING blend_mode)
{
    PageObject *o = obj(page_object);
    if (!o || !blend_mode)
        return;
    vy::EngineLock lock;
    // An unknown name falls back to entry 0, the value FPDFPageObj_HasTransparency treats as no
    // blending, and still succeeds. The match is exact and case-sensitive.
    int mode = 0;
    for (int i = 0; i < 16; ++i)
        if (!strcmp(blend_mode, kBlendNames[i]))
            mode = i;
    o->mutableGeneral().blend = mode;
    o->markDirty();
}

// Colour and alpha live in different state blocks, so both are written. Values above 255 are
// refused, not clamped, and then nothing is changed.
static FPDF_BOOL setColor(FPDF_PAGEOBJECT page_object, bool fill, unsigned R, unsigned G, unsigned B, unsigned A)
{
    PageObject *o = obj(page_object);
    if (!o || R > 255 || G > 255 || B > 255 || A > 255)
        return 0;
    vy::EngineLock lock;
    setRgb(fill ? o->mutableColor().fill : o->mutableColor().stroke, R, G, B);
    (fill ? o->mutableGeneral().fillAlpha : o->mutableGeneral().strokeAlpha) = A / 255.f;
    o->markDirty();
    return 1;
}

// Fails for a colour with no RGB form, in which case the four outputs keep their old values.
static FPDF_BOOL getColor(FPDF_PAGEOBJECT page_object, bool fill, unsigned *R, unsigned *G, unsigned *B, unsigned *A)
{
    PageObject *o = obj(page_object);
    if (!o || !R || !G || !B || !A)
        return 0;
    return fill ? getRgb(o->color->fill, o->general->fillAlpha, R, G, B, A)
                : getRgb(o->color->stroke, o->general->strokeAlpha, R, G, B, A);
}

FPDF_BOOL FPDFPageObj_SetFillColor(FPDF_PAGEOBJECT page_object, unsigned int R, unsigned int G, unsigned int B,
                                   unsigned int A)
{
    return setColor(page_object, true, R, G, B, A);
}

FPDF_BOOL FPDFPageObj_GetFillColor(FPDF_PAGEOBJECT page_object, unsigned int *R, unsigned int *G, unsigned int *B,
                                   unsigned int *A)
{
    return getColor(page_object, true, R, G, B, A);
}

FPDF_BOOL FPDFPageObj_SetStrokeColor(FPDF_PAGEOBJECT page_object, unsigned int R, unsigned int G, unsigned int B,
                                     unsigned int A)
{
    return setColor(page_object, false, R, G, B, A);
}

FPDF_BOOL FPDFPageObj_GetStrokeColor(FPDF_PAGEOBJECT page_object, unsigned int *R, unsigned int *G, unsigned int *B,
                                     unsigned int *A)
{
    return getColor(page_object, false, R, G, B, A);
}

FPDF_BOOL FPDFPageObj_SetStrokeWidth(FPDF_PAGEOBJECT page_object, float width)
{
    PageObject *o = obj(page_object);
    // Zero is accepted; in PDF it means the thinnest line the device can draw.
    if (!o || width < 0)
        return 0;
    vy::EngineLock lock;
    o->mutableLine().width = width;
    o->markDirty();
    return 1;
}

FPDF_BOOL FPDFPageObj_GetStrokeWidth(FPDF_PAGEOBJECT page_object, float *width)
{
    PageObject *o = obj(page_object);
    if (!o || !width)
        return 0;
    *width = o->line->width;
    return 1;
}

int FPDFPageObj_GetLineJoin(FPDF_PAGEOBJECT page_object)
{
    PageObject *o = obj(page_object);
    return o ? o->line->join : -1;
}

FPDF_BOOL FPDFPageObj_SetLineJoin(FPDF_PAGEOBJECT page_object, int line_join)
{
    PageObject *o = obj(page_object);
    // The range follows PDF's line join styles: 0 miter, 1 round, 2 bevel.
    if (!o || line_join < 0 || line_join > 2)
        return 0;
    vy::EngineLock lock;
    o->mutableLine().join = line_join;
    o->markDirty();
    return 1;
}

int FPDFPageObj_GetLineCap(FPDF_PAGEOBJECT page_object)
{
    PageObject *o = obj(page_object);
    return o ? o->line->cap : -1;
}

FPDF_BOOL FPDFPageObj_SetLineCap(FPDF_PAGEOBJECT page_object, int line_cap)
{
    PageObject *o = obj(page_object);
    // The range follows PDF's line cap styles: 0 butt, 1 round, 2 projecting square.
    if (!o || line_cap < 0 || line_cap > 2)
        return 0;
    vy::EngineLock lock;
    o->mutableLine().cap = line_cap;
    o->markDirty();
    return 1;
}

FPDF_BOOL FPDFPageObj_GetDashPhase(FPDF_PAGEOBJECT page_object, float *phase)
{
    PageObject *o = obj(page_object);
    if (!o || !phase)
        return 0;
    *phase = o->line->phase;
    return 1;
}

FPDF_BOOL FPDFPageObj_SetDashPhase(FPDF_PAGEOBJECT page_object, float phase)
{
    PageObject *o = obj(page_object);
    if (!o)
        return 0;
    vy::EngineLock lock;
    o->mutableLine().phase = phase;
    o->markDirty();
    return 1;
}

int FPDFPageObj_GetDashCount(FPDF_PAGEOBJECT page_object)
{
    PageObject *o = obj(page_object);
    return o ? (int)o->line->dash.size() : -1;
}

// Copies the whole array or nothing: a too small dash_count fails. Ask FPDFPageObj_GetDashCount
// for the size first; a solid line has a count of 0.
FPDF_BOOL FPDFPageObj_GetDashArray(FPDF_PAGEOBJECT page_object, float *dash_array, size_t dash_count)
{
    PageObject *o = obj(page_object);
    if (!o || !dash_array || dash_count < o->line->dash.size())
        return 0;
    std::copy(o->line->dash.begin(), o->line->dash.end(), dash_array);
    return 1;
}

FPDF_BOOL FPDFPageObj_SetDashArray(FPDF_PAGEOBJECT page_object, const float *dash_array, size_t dash_count, float phase)
{
    PageObject *o = obj(page_object);
    // A count that came from a negative int is refused as well.
    if (!o || (long long)dash_count < 0 || dash_count > (size_t)1 << 24)
        return 0;
    vy::EngineLock lock;
    LineState &l = o->mutableLine();
    // Cleared first, so a null array or a zero count gives a solid line. The phase is stored in
    // either case.
    l.dash.clear();
    if (dash_array && dash_count > 0)
        l.dash.assign(dash_array, dash_array + dash_count);
    l.phase = phase;
    o->markDirty();
    return 1;
}

// ---- Marks --------------------------------------------------------------------------

int FPDFPageObj_CountMarks(FPDF_PAGEOBJECT page_object)
{
    PageObject *o = obj(page_object);
    return o ? (int)o->marks.size() : -1;
}

FPDF_PAGEOBJECTMARK FPDFPageObj_GetMark(FPDF_PAGEOBJECT page_object, unsigned long index)
{
    PageObject *o = obj(page_object);
    if (!o || index >= o->marks.size())
        return nullptr;
    return markHandle(o->marks[index].get());
}

// Appends a mark without looking for one of the same name, so names can repeat. The handle points
// at an item held by the object's mark list.
FPDF_PAGEOBJECTMARK FPDFPageObj_AddMark(FPDF_PAGEOBJECT page_object, FPDF_BYTESTRING name)
{
    PageObject *o = obj(page_object);
    if (!o || !name)
        return nullptr;
    vy::EngineLock lock;
    auto item = std::make_shared<MarkItem>();
    item->name = name;
    o->marks.push_back(item);
    o->markDirty();
    return markHandle(item.get());
}

FPDF_BOOL FPDFPageObj_RemoveMark(FPDF_PAGEOBJECT page_object, FPDF_PAGEOBJECTMARK mark)
{
    PageObject *o = obj(page_object);
    if (!o || !mark)
        return 0;
    vy::EngineLock lock;
    for (auto it = o->marks.begin(); it != o->marks.end(); ++it) {
        // Compares addresses and does not read through the handle, so a mark belonging to another
        // object is just not found. The loop returns right after erase, because erase invalidates
        // the iterator.
        if (it->get() == markOf(mark)) {
            o->marks.erase(it);
            o->markDirty();
            return 1;
        }
    }
    return 0;
}

// Returns the first match in list order; later marks of the same name are reached through
// FPDFPageObj_GetMark.
FPDF_PAGEOBJECTMARK VyPDFPageObj_GetMarkByName(FPDF_PAGEOBJECT page_obj, FPDF_BYTESTRING name)
{
    PageObject *o = obj(page_obj);
    if (!o || !name)
        return nullptr;
    for (auto &m : o->marks)
        if (m->name == name)
            return markHandle(m.get());
    return nullptr;
}

FPDF_BOOL FPDFPageObjMark_GetName(FPDF_PAGEOBJECTMARK mark, void *buffer, unsigned long buflen,
                                  unsigned long *out_buflen)
{
    MarkItem *m = markOf(mark);
    if (!m || !out_buflen)
        return 0;
    *out_buflen = vy::copyOutUtf16(vy::isValidUtf8(m->name) ? m->name : vy::latin1ToUtf8(m->name), buffer, buflen);
    return 1;
}

// Returns -1 for a null mark and 0 for a mark without a parameter dictionary.
int FPDFPageObjMark_CountParams(FPDF_PAGEOBJECTMARK mark)
{
    MarkItem *m = markOf(mark);
    if (!m)
        return -1;
    if (!m->params)
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    int n = 0;
    pdf_obj *p = m->params.get();
    guarded(ctx, [&] { n = pdf_dict_len(ctx, p); });
    return n;
}

FPDF_BOOL FPDFPageObjMark_GetParamKey(FPDF_PAGEOBJECTMARK mark, unsigned long index, void *buffer, unsigned long buflen,
                                      unsigned long *out_buflen)
{
    MarkItem *m = markOf(mark);
    if (!m || !m->params || !out_buflen)
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    const char *key = nullptr;
    pdf_obj *p = m->params.get();
    guarded(ctx, [&] {
        // An index past the end leaves key null, and the call fails without writing out_buflen.
        if ((int)index < pdf_dict_len(ctx, p))
            key = pdf_to_name(ctx, pdf_dict_get_key(ctx, p, (int)index));
    });
    if (!key)
        return 0;
    *out_buflen = vy::copyOutUtf16(vy::latin1ToUtf8(key), buffer, buflen);
    return 1;
}

int FPDFPageObjMark_GetParamValueType(FPDF_PAGEOBJECTMARK mark, FPDF_BYTESTRING key)
{
    MarkItem *m = markOf(mark);
    if (!m || !m->params || !key)
        return FPDF_OBJECT_UNKNOWN;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    int type = FPDF_OBJECT_UNKNOWN;
    pdf_obj *p = m->params.get();
    // Tests the kinds in turn. The stream test must come before the dictionary test, because MuPDF
    // also reports a stream as a dictionary. A missing key gives UNKNOWN, while a stored null
    // object gives NULLOBJ.
    guarded(ctx, [&] {
        pdf_obj *v = pdf_dict_gets(ctx, p, key);
        if (!v)
            type = FPDF_OBJECT_UNKNOWN;
        else if (pdf_is_bool(ctx, v))
            type = FPDF_OBJECT_BOOLEAN;
        else if (pdf_is_number(ctx, v))
            type = FPDF_OBJECT_NUMBER;
        else if (pdf_is_string(ctx, v))
            type = FPDF_OBJECT_STRING;
        else if (pdf_is_name(ctx, v))
            type = FPDF_OBJECT_NAME;
        else if (pdf_is_array(ctx, v))
            type = FPDF_OBJECT_ARRAY;
        else if (pdf_is_stream(ctx, v))
            type = FPDF_OBJECT_STREAM;
        else if (pdf_is_dict(ctx, v))
            type = FPDF_OBJECT_DICTIONARY;
        else if (pdf_is_null(ctx, v))
            type = FPDF_OBJECT_NULLOBJ;
    });
    return type;
}

FPDF_BOOL FPDFPageObjMark_GetParamIntValue(FPDF_PAGEOBJECTMARK mark, FPDF_BYTESTRING key, int *out_value)
{
    MarkItem *m = markOf(mark);
    if (!m || !m->params || !key || !out_value)
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    int ok = 0, v = 0;
    pdf_obj *p = m->params.get();
    guarded(ctx, [&] {
        pdf_obj *o = pdf_dict_gets(ctx, p, key);
        // Accepts integers and no other numbers: a real such as 2.5 fails and leaves out_value
        // unchanged, although its type is reported as NUMBER.
        if (pdf_is_int(ctx, o)) {
            ok = 1;
            v = pdf_to_int(ctx, o);
        }
    });
    if (ok)
        *out_value = v;
    return ok;
}

FPDF_BOOL FPDFPageObjMark_SetIntParam(FPDF_DOCUMENT document, FPDF_PAGEOBJECT page_object, FPDF_PAGEOBJECTMARK mark,
                                      FPDF_BYTESTRING key, int value)
{
    PageObject *o = obj(page_object);
    MarkItem *m = markOf(mark);
    if (!document || !document->pdf || !o || !m || !key)
        return 0;
    // The mark must belong to this object. The search compares addresses, so m is not read before
    // it has been found in the list.
    bool found = false;
    for (auto &mi : o->marks)
        found |= mi.get() == m;
    if (!found)
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    pdf_document *doc = document->pdf;
    pdf_obj *params = m->params.get();
    pdf_obj *fresh = nullptr;
    // A copy is made when there is no dictionary yet or when the parameters are tied to a property
    // name, since that dictionary may be used elsewhere too. Otherwise the mark's own dictionary
    // is changed in place.
    bool copy = !params || !m->propName.empty();
    if (!guarded(ctx, [&] {
            // pdf_copy_dict wants the dictionary itself, so a reference is resolved first.
            if (copy)
                fresh = params ? pdf_copy_dict(ctx, pdf_resolve_indirect_chain(ctx, params))
                               : pdf_new_dict(ctx, doc, 1);
            pdf_dict_puts_drop(ctx, fresh ? fresh : params, key, pdf_new_int(ctx, value));
        })) {
        if (fresh)
            pdf_drop_obj(ctx, fresh);
        return 0;
    }
    // The new dictionary is installed after the value was stored in it, so a failure above leaves
    // the mark as it was. Clearing propName detaches the mark from the named dictionary, and later
    // calls then edit the copy directly.
    if (fresh) {
        m->params = ObjRef(fresh);
        pdf_drop_obj(ctx, fresh);
        m->propName.clear();
    }
    o->markDirty();
    return 1;
}

FPDF_BOOL FPDFPageObjMark_RemoveParam(FPDF_PAGEOBJECT page_object, FPDF_PAGEOBJECTMARK mark, FPDF_BYTESTRING key)
{
    PageObject *o = obj(page_object);
    MarkItem *m = markOf(mark);
    if (!o || !m || !m->params || !key)
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    int had = 0;
    pdf_obj *p = m->params.get();
    guarded(ctx, [&] {
        // Looks before deleting, so that the object is marked dirty and 1 returned just when there
        // was something to remove.
        had = pdf_dict_gets(ctx, p, key) != nullptr;
        if (had)
            pdf_dict_dels(ctx, p, key);
    });
    if (had)
        o->markDirty();
    return had;
}

// ---- Paths ----------------------------------------------------------------------------

static PathObject *pathOf(FPDF_PAGEOBJECT p)
{
    PageObject *o = obj(p);
    return o && o->type() == PageObject::PathObj ? static_cast<PathObject *>(o) : nullptr;
}

// Appends one point and refreshes dirty state and bounds. The coordinates are in the path's own
// space, before its matrix.
static FPDF_BOOL addPoint(FPDF_PAGEOBJECT path, float x, float y, PathPoint::Kind kind)
{
    PathObject *p = pathOf(path);
    if (!p)
        return 0;
    PathPoint pt;
    pt.x = x, pt.y = y, pt.kind = kind;
    p->path.pts.push_back(pt);
    p->markDirty();
    p->updateBounds();
    return 1;
}

FPDF_BOOL FPDFPath_MoveTo(FPDF_PAGEOBJECT path, float x, float y)
{
    return addPoint(path, x, y, PathPoint::Move);
}
FPDF_BOOL FPDFPath_LineTo(FPDF_PAGEOBJECT path, float x, float y)
{
    return addPoint(path, x, y, PathPoint::Line);
}

FPDF_BOOL FPDFPath_BezierTo(FPDF_PAGEOBJECT path, float x1, float y1, float x2, float y2, float x3, float y3)
{
    // Checked up front so that a curve goes in as a whole. It is stored as three Bezier points in
    // a row, two control points and the end point, and therefore adds 3 to the segment count.
    if (!pathOf(path))
        return 0;
    addPoint(path, x1, y1, PathPoint::Bezier);
    addPoint(path, x2, y2, PathPoint::Bezier);
    return addPoint(path, x3, y3, PathPoint::Bezier);
}

FPDF_BOOL FPDFPath_Close(FPDF_PAGEOBJECT path)
{
    PathObject *p = pathOf(path);
    if (!p || p->path.pts.empty())
        return 0;
    // Closing sets a flag on the last point and adds none, so the segment count stays the same. An
    // empty path has nothing to close and fails.
    p->path.pts.back().close = true;
    p->markDirty();
    return 1;
}

int FPDFPath_CountSegments(FPDF_PAGEOBJECT path)
{
    PathObject *p = pathOf(path);
    return p ? (int)p->path.pts.size() : -1;
}

FPDF_BOOL FPDFPath_SetDrawMode(FPDF_PAGEOBJECT path, int fillmode, FPDF_BOOL stroke)
{
    PathObject *p = pathOf(path);
    // The accepted values are none, alternate (even-odd) and winding, which are consecutive
    // constants.
    if (!p || fillmode < FPDF_FILLMODE_NONE || fillmode > FPDF_FILLMODE_WINDING)
        return 0;
    p->fillMode = fillmode;
    p->stroke = stroke != 0;
    p->markDirty();
    p->updateBounds();
    return 1;
}

FPDF_BOOL FPDFPath_GetDrawMode(FPDF_PAGEOBJECT path, int *fillmode, FPDF_BOOL *stroke)
{
    PathObject *p = pathOf(path);
    if (!p || !fillmode || !stroke)
        return 0;
    *fillmode = p->fillMode;
    *stroke = p->stroke ? 1 : 0;
    return 1;
}

FPDF_BOOL FPDFPath_GetMatrix(FPDF_PAGEOBJECT path, FS_MATRIX *matrix)
{
    // The type check makes this fail for other objects, which FPDFPageObj_GetMatrix alone would
    // accept.
    return pathOf(path) ? FPDFPageObj_GetMatrix(path, matrix) : 0;
}

FPDF_BOOL FPDFPath_SetMatrix(FPDF_PAGEOBJECT path, const FS_MATRIX *matrix)
{
    return pathOf(path) ? FPDFPageObj_SetMatrix(path, matrix) : 0;
}

// ---- Clip paths, dirty flags and stream bookkeeping ------------------------------------

int VyPDFPageObj_HasClipPath(FPDF_PAGEOBJECT page_obj)
{
    PageObject *o = obj(page_obj);
    return o && !o->clip->paths.empty() ? 1 : 0;
}

int VyPDFPageObj_RemoveClipPath(FPDF_PAGEOBJECT page_obj)
{
    PageObject *o = obj(page_obj);
    if (!o)
        return 0;
    vy::EngineLock lock;
    // Assigns a new empty clip and does not clear the old one, because the clip is held by shared
    // pointer and clearing would reach whoever else holds it.
    o->clip = std::make_shared<ClipPath>();
    return 1;
}

int VyPDFPageObj_SetDirty(FPDF_PAGEOBJECT page_obj)
{
    PageObject *o = obj(page_obj);
    if (!o)
        return 0;
    o->markDirty();
    return 1;
}

int VyPDFPageObj_GetContentStream(FPDF_PAGEOBJECT page_obj)
{
    PageObject *o = obj(page_obj);
    return o ? o->contentStream : -1;
}

// Returns the number of stream indices and copies them if they fit. Call it with a null buffer to
// learn the size; with 3 indices and a capacity of 2 nothing is copied and 3 is returned.
int VyPDFPageObj_GetContentStreamIndexSet(FPDF_PAGEOBJECT page_obj, int *indices, int capacity)
{
    PageObject *o = obj(page_obj);
    if (!o)
        return -1;
    int n = (int)o->streamSet.size();
    if (indices && capacity >= n)
        std::copy(o->streamSet.begin(), o->streamSet.end(), indices);
    return n;
}

// Writes the matrix even when the stream has no entry of its own; the return value tells the two
// cases apart, 1 for a recorded matrix and 0 for what the lookup gives without one.
static int ctmOf(FPDF_PAGE page, int index, FS_MATRIX *matrix, bool first)
{
    vy::EngineLock lock;
    PageHolder *h = pageHolder(vy::ctx(), page);
    if (!h || !matrix)
        return 0;
    const auto &map = first ? h->firstCTM : h->lastCTM;
    *matrix = toFs(first ? h->firstCTMOf(index) : h->lastCTMOf(index));
    return map.count(index) ? 1 : 0;
}

int VyPDFPage_GetFirstCTMOfContentStream(FPDF_PAGE page, int index, FS_MATRIX *matrix)
{
    return ctmOf(page, index, matrix, true);
}
int VyPDFPage_GetLastCTMOfContentStream(FPDF_PAGE page, int index, FS_MATRIX *matrix)
{
    return ctmOf(page, index, matrix, false);
}

// Reads the page dictionary directly and does not parse the object list. Contents may be a single
// stream, which counts as 1, or an array, whose length is returned.
int VyPDFPage_CountContentStreams(FPDF_PAGE page)
{
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx || !page || !page->obj)
        return 0;
    int n = 0;
    pdf_obj *o = page->obj;
    guarded(ctx, [&] {
        pdf_obj *c = pdf_dict_get(ctx, o, PDF_NAME(Contents));
        n = pdf_is_array(ctx, c) ? pdf_array_len(ctx, c) : (pdf_is_stream(ctx, c) ? 1 : 0);
    });
    return n;
}

// Returns the length of the decoded stream, or -1 on failure, and copies the data if the buffer is
// large enough. A call with a null buffer gives the size needed.
long VyPDFPage_GetContentStreamData(FPDF_PAGE page, int index, void *buffer, unsigned long buflen)
{
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx || !page || !page->obj || index < 0)
        return -1;
    fz_buffer *buf = nullptr;
    pdf_obj *o = page->obj;
    guarded(ctx, [&] {
        pdf_obj *c = pdf_dict_get(ctx, o, PDF_NAME(Contents));
        // A Contents entry that is not an array is treated as the stream at index 0; a larger
        // index then finds nothing.
        pdf_obj *s = pdf_is_array(ctx, c) ? pdf_array_get(ctx, c, index) : (index == 0 ? c : nullptr);
        if (pdf_is_stream(ctx, s))
            buf = pdf_load_stream(ctx, s);
    });
    if (!buf)
        return -1;
    unsigned char *data = nullptr;
    size_t len = fz_buffer_storage(ctx, buf, &data);
    if (buffer && buflen >= len)
        memcpy(buffer, data, len);
    fz_drop_buffer(ctx, buf);
    return (long)len;
}

// Throws away the parsed list; the next call that needs it parses the page again. Edits not yet
// written by a generate call are lost, and handles to the page's objects become invalid.
void VyPDFPage_ReloadObjects(FPDF_PAGE page)
{
    if (!page)
        return;
    vy::EngineLock lock;
    page->content.reset();
}

// ---- Images ---------------------------------------------------------------------------

static ImageObject *imageOf(FPDF_PAGEOBJECT p)
{
    PageObject *o = obj(p);
    return o && o->type() == PageObject::Image ? static_cast<ImageObject *>(o) : nullptr;
}

FPDF_BOOL FPDFImageObj_GetMatrix(FPDF_PAGEOBJECT image_object, double *a, double *b, double *c, double *d, double *e,
                                 double *f)
{
    ImageObject *img = imageOf(image_object);
    if (!img || !a || !b || !c || !d || !e || !f)
        return 0;
    const fz_matrix &m = img->matrix;
    *a = m.a, *b = m.b, *c = m.c, *d = m.d, *e = m.e, *f = m.f;
    return 1;
}

FPDF_BOOL FPDFImageObj_SetMatrix(FPDF_PAGEOBJECT image_object, double a, double b, double c, double d, double e,
                                 double f)
{
    ImageObject *img = imageOf(image_object);
    if (!img)
        return 0;
    img->matrix = fz_make_matrix((float)a, (float)b, (float)c, (float)d, (float)e, (float)f);
    img->updateBounds();
    img->markDirty();
    return 1;
}

FPDF_BOOL FPDFImageObj_SetBitmap(FPDF_PAGE *pages, int count, FPDF_PAGEOBJECT image_object, FPDF_BITMAP bitmap)
{
    ImageObject *img = imageOf(image_object);
    if (!img || !bitmap || !bitmap->buffer || bitmap->width <= 0 || bitmap->height <= 0)
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return 0;
    int w = bitmap->width, h = bitmap->height;
    bool gray = bitmap->format == FPDFBitmap_Gray;
    bool alpha = bitmap->format == FPDFBitmap_BGRA;
    // Bytes per source pixel: 1 for gray, 3 for BGR, 4 otherwise. A four-byte format without alpha
    // has its last byte skipped by the step in the loop.
    int bpp = gray ? 1 : (bitmap->format == FPDFBitmap_BGR ? 3 : 4);
    fz_pixmap *pix = nullptr;
    guarded(ctx, [&] {
        pix = fz_new_pixmap(ctx, gray ? fz_device_gray(ctx) : fz_device_rgb(ctx), w, h, nullptr, alpha ? 1 : 0);
    });
    if (!pix)
        return 0;
    unsigned char *dst = fz_pixmap_samples(ctx, pix);
    int dstride = (int)fz_pixmap_stride(ctx, pix);
    for (int y = 0; y < h; ++y) {
        const unsigned char *s = bitmap->buffer + (size_t)y * bitmap->stride;
        unsigned char *d = dst + (size_t)y * dstride;
        for (int x = 0; x < w; ++x, s += bpp) {
            if (gray) {
                *d++ = s[0];
                continue;
            }
            // Bitmaps are in BGR order and the pixmap in RGB, so the outer samples swap, the
            // reverse of bitmapFromPixmap.
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
            if (alpha) {
                // MuPDF pixmaps with alpha hold premultiplied samples.
                d[3] = s[3];
                // Premultiplies with integer arithmetic: a sample of 200 at alpha 128 gives (200 *
                // 128 + 127) / 255 = 100.
                for (int k = 0; k < 3; ++k)
                    d[k] = (unsigned char)((d[k] * s[3] + 127) / 255);
            }
            d += alpha ? 4 : 3;
        }
    }
    fz_image *image = nullptr;
    guarded(ctx, [&] { image = fz_new_image_from_pixmap(ctx, pix, nullptr); });
    // The image no longer needs this local reference, so the pixmap is dropped before the result
    // is checked, which covers failure as well.
    fz_drop_pixmap(ctx, pix);
    if (!image)
        return 0;
    bool ok = replaceImage(ctx, pages, count, img, image);
    fz_drop_image(ctx, image);
    return ok;
}

// Reads the whole file through the caller's callback and replaces the image, provided MuPDF
// recognises the data as JPEG. After return file_access is not needed again.
FPDF_BOOL FPDFImageObj_LoadJpegFileInline(FPDF_PAGE *pages, int count, FPDF_PAGEOBJECT image_object,
                                          FPDF_FILEACCESS *file_access)
{
    ImageObject *img = imageOf(image_object);
    if (!img || !file_access || !file_access->m_GetBlock || file_access->m_FileLen == 0)
        return 0;
    std::string data(file_access->m_FileLen, '\0');
    // The callback runs before the engine lock is taken, so slow reading does not hold up other
    // engine calls.
    if (!file_access->m_GetBlock(file_access->m_Param, 0, (unsigned char *)&data[0], file_access->m_FileLen))
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return 0;
    fz_image *image = nullptr;
    const char *bytes = data.data();
    size_t len = data.size();
    guarded(ctx, [&] {
        fz_buffer *buf = fz_new_buffer_from_copied_data(ctx, (const unsigned char *)bytes, len);
        // The inner try exists to drop the buffer when decoding the header throws; the rethrow
        // then passes the error on to guarded, which leaves image null.
        fz_try(ctx) image = fz_new_image_from_buffer(ctx, buf);
        fz_always(ctx) fz_drop_buffer(ctx, buf);
        fz_catch(ctx) fz_rethrow(ctx);
    });
    if (!image)
        return 0;
    fz_compressed_buffer *cb = fz_compressed_image_buffer(ctx, image);
    // MuPDF opens other formats from a buffer too, so a PNG would get this far; the type check
    // refuses it.
    if (!cb || cb->params.type != FZ_IMAGE_JPEG) {
        fz_drop_image(ctx, image);
        return 0;
    }
    bool ok = replaceImage(ctx, pages, count, img, image);
    fz_drop_image(ctx, image);
    return ok;
}

FPDF_BOOL FPDFImageObj_LoadJpegFile(FPDF_PAGE *pages, int count, FPDF_PAGEOBJECT image_object,
                                    FPDF_FILEACCESS *file_access)
{
    // Reading happens at once here as well; there is no deferred loading.
    return FPDFImageObj_LoadJpegFileInline(pages, count, image_object, file_access);
}

// Gives the image's own pixels without its matrix or mask. The caller owns the returned bitmap.
FPDF_BITMAP FPDFImageObj_GetBitmap(FPDF_PAGEOBJECT image_object)
{
    ImageObject *img = imageOf(image_object);
    if (!img)
        return nullptr;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    fz_image *image = ctx ? loadImage(ctx, img) : nullptr;
    if (!image)
        return nullptr;
    fz_pixmap *pix = nullptr;
    guarded(ctx, [&] { pix = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr); });
    if (!pix)
        return nullptr;
    FPDF_BITMAP bmp = bitmapFromPixmap(ctx, pix);
    fz_drop_pixmap(ctx, pix);
    return bmp;
}

// Returns the image and, if asked, its mask as separate bitmaps that the caller owns. A missing or
// undecodable mask still counts as success with a null mask.
int VyPDFImageObj_GetBitmaps(FPDF_PAGE page, FPDF_PAGEOBJECT image_object, FPDF_BITMAP *bitmap, FPDF_BITMAP *mask,
                             int *interpolate)
{
    if (!bitmap)
        return 0;
    ImageObject *img = imageOf(image_object);
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx || !page || !page->doc || !img || (!img->stream && !img->isInline))
        return 0;
    fz_image *image = loadImage(ctx, img);
    if (!image)
        return 0;
    // The image without its mask: MuPDF applies masks only when drawing.
    fz_pixmap *pix = nullptr;
    guarded(ctx, [&] { pix = fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr); });
    if (!pix)
        return 0;
    FPDF_BITMAP out = bitmapFromPixmap(ctx, pix);
    fz_drop_pixmap(ctx, pix);
    if (!out)
        return 0;
    *bitmap = out;
    // Zero unless a mask was asked for and exists; then it is the mask's interpolate flag, not the
    // image's.
    if (interpolate)
        *interpolate = 0;
    if (mask) {
        *mask = nullptr;
        fz_image *m = image->mask;
        if (m) {
            if (interpolate)
                *interpolate = m->interpolate ? 1 : 0;
            fz_pixmap *mp = nullptr;
            guarded(ctx, [&] { mp = fz_get_pixmap_from_image(ctx, m, nullptr, nullptr, nullptr, nullptr); });
            if (mp) {
                *mask = grayBitmapFromPixmap(ctx, mp);
                fz_drop_pixmap(ctx, mp);
            }
        }
    }
    return 1;
}

// True when the image has the given filter and no other: [/DCTDecode] matches DCTDecode, while
// [/FlateDecode /DCTDecode] matches neither name. Names are compared as written, so the short form
// DCT does not match DCTDecode.
int VyPDFImageObj_HasFilter(FPDF_PAGEOBJECT image_object, FPDF_BYTESTRING filter)
{
    ImageObject *img = imageOf(image_object);
    if (!img || !filter)
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    pdf_obj *dict = img->isInline ? img->inlineDict.get() : img->stream.get();
    if (!ctx || !dict)
        return 0;
    int match = 0;
    guarded(ctx, [&] {
        pdf_obj *f = pdf_dict_get(ctx, dict, PDF_NAME(Filter));
        // Inline images may shorten the key to F. For ordinary streams F is a file specification,
        // so it is not consulted there.
        if (!f && img->isInline)
            f = pdf_dict_get(ctx, dict, PDF_NAME(F));
        if (pdf_is_array(ctx, f))
            f = pdf_array_len(ctx, f) == 1 ? pdf_array_get(ctx, f, 0) : nullptr;
        match = f && pdf_is_name(ctx, f) && !strcmp(pdf_to_name(ctx, f), filter);
    });
    return match;
}

// Drops the decoded image both from MuPDF's store, keyed by the stream, and from the object, so
// that the next loadImage reads the stream again. The pages get new revisions.
int VyPDFImageObj_ResetPageCaches(FPDF_PAGE *pages, int count, FPDF_PAGEOBJECT image_object)
{
    ImageObject *img = imageOf(image_object);
    if (!img)
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (ctx && img->stream)
        guarded(ctx, [&] { pdf_remove_item(ctx, fz_drop_image_imp, img->stream.get()); });
    if (ctx && img->image) {
        fz_drop_image(ctx, img->image);
        img->image = nullptr;
    }
    for (int i = 0; i < count && pages; ++i)
        vy::bumpRevision(pages[i]);
    return 1;
}

// Two objects show the same image when they share one stream. Images without a stream, such as
// inline ones, do not match, not even against themselves.
int VyPDFImageObj_IsSameImage(FPDF_PAGEOBJECT a, FPDF_PAGEOBJECT b)
{
    ImageObject *x = imageOf(a);
    ImageObject *y = imageOf(b);
    if (!x || !y || !x->stream || !y->stream)
        return 0;
    if (x == y)
        return 1;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    pdf_obj *s = x->stream.get();
    pdf_obj *t = y->stream.get();
    if (s == t)
        return 1;
    // Separate references to one stream can be different pdf_obj pointers, so object numbers are
    // compared next. Numbers repeat between documents, so both owners must have the same document;
    // 0 stands for a direct object and does not match.
    int na = pdf_is_indirect(ctx, s) ? pdf_to_num(ctx, s) : 0;
    int nb = pdf_is_indirect(ctx, t) ? pdf_to_num(ctx, t) : 0;
    return na > 0 && na == nb && x->owner && y->owner && x->owner->doc == y->owner->doc ? 1 : 0;
}

// Returns 0 for an inline image, which has no object number, and -1 for a wrong type or an image
// without a stream.
int VyPDFImageObj_GetStreamObjNum(FPDF_PAGEOBJECT image_object)
{
    ImageObject *img = imageOf(image_object);
    if (!img)
        return -1;
    if (img->isInline)
        return 0;
    if (!img->stream)
        return -1;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    return pdf_is_indirect(ctx, img->stream.get()) ? pdf_to_num(ctx, img->stream.get()) : -1;
}

// Looks up an entry of the image's dictionary and returns its object number if it refers to a
// stream. Missing entries, direct values such as a name, and errors give -1.
static int subStreamNum(FPDF_PAGEOBJECT image_object, pdf_obj *key)
{
    ImageObject *img = imageOf(image_object);
    if (!img || !img->stream)
        return -1;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    int num = -1;
    pdf_obj *s = img->stream.get();
    guarded(ctx, [&] {
        pdf_obj *v = pdf_dict_get(ctx, s, key);
        if (v && pdf_is_indirect(ctx, v) && pdf_is_stream(ctx, v))
            num = pdf_to_num(ctx, v);
    });
    return num;
}

int VyPDFImageObj_GetSMaskObjNum(FPDF_PAGEOBJECT image_object)
{
    return subStreamNum(image_object, PDF_NAME(SMask));
}
int VyPDFImageObj_GetMetadataObjNum(FPDF_PAGEOBJECT image_object)
{
    return subStreamNum(image_object, PDF_NAME(Metadata));
}

// ---- Form XObjects -------------------------------------------------------------------

int FPDFFormObj_CountObjects(FPDF_PAGEOBJECT form_object)
{
    vy::EngineLock lock;
    FormHolder *f = formOf(vy::ctx(), obj(form_object));
    return f ? (int)f->objects.size() : -1;
}

FPDF_PAGEOBJECT FPDFFormObj_GetObject(FPDF_PAGEOBJECT form_object, unsigned long index)
{
    vy::EngineLock lock;
    FormHolder *f = formOf(vy::ctx(), obj(form_object));
    // The index is unsigned, so the upper bound is the one check needed. The returned object stays
    // owned by the form.
    if (!f || index >= f->objects.size())
        return nullptr;
    return handle(f->objects[index].get());
}

// Gives the matrix stored on the form object, without parsing the form's contents.
FPDF_BOOL FPDFFormObj_GetMatrix(FPDF_PAGEOBJECT form_object, FS_MATRIX *matrix)
{
    PageObject *o = obj(form_object);
    if (!o || o->type() != PageObject::Form || !matrix)
        return 0;
    *matrix = toFs(static_cast<FormObject *>(o)->matrix);
    return 1;
}
