// Image objects: new image objects, their matrix, replacing their image
// (from a bitmap or JPEG data), reading their pixels and mask, and the
// image stream's filters and object numbers.
#include "content/api_support.h"

#include "content/form_holder.h"
#include "content/form_object.h"
#include "content/image_encode.h"
#include "content/image_object.h"
#include "core/bitmap.h"
#include "core/guarded.h"

#include "vypdf_content.h"

#include <cstring>
#include <string>

namespace {

using namespace vy::content;

// Keys of an image stream that say where and how it is used rather than
// what it shows: they stay when its pixels are replaced.
bool keptImageKey(fz_context *ctx, pdf_obj *key)
{
    return pdf_name_eq(ctx, key, PDF_NAME(Metadata)) || pdf_name_eq(ctx, key, PDF_NAME(OC))
           || pdf_name_eq(ctx, key, PDF_NAME(StructParent)) || pdf_name_eq(ctx, key, PDF_NAME(ID));
}

// Writes the image stream fresh (as pdf_add_image made it, indirect) into
// the existing stream old, keeping old's object number so that every
// placement drawing old, on any page or in any form, draws the new pixels;
// fresh is deleted. False when MuPDF refused.
bool overwriteImageStream(fz_context *ctx, pdf_document *doc, pdf_obj *old, pdf_obj *fresh)
{
    vy::BufferRef data;
    if (!vy::guarded(ctx, [&] { data.reset(pdf_load_raw_stream(ctx, fresh)); }) || !data)
        return false;
    fz_buffer *bytes = data.get();
    return vy::guarded(ctx, [&] {
        pdf_obj *from = pdf_resolve_indirect(ctx, fresh);
        pdf_obj *to = pdf_resolve_indirect(ctx, old);
        for (int i = pdf_dict_len(ctx, to) - 1; i >= 0; --i) {
            pdf_obj *key = pdf_dict_get_key(ctx, to, i);
            if (!keptImageKey(ctx, key))
                pdf_dict_del(ctx, to, key);
        }
        for (int i = 0, n = pdf_dict_len(ctx, from); i < n; ++i) {
            pdf_obj *key = pdf_dict_get_key(ctx, from, i);
            if (!pdf_name_eq(ctx, key, PDF_NAME(Length)) && !keptImageKey(ctx, key))
                pdf_dict_put_drop(ctx, to, key, pdf_deep_copy_obj(ctx, pdf_dict_get_val(ctx, from, i)));
        }
        pdf_update_stream(ctx, doc, old, bytes, 1);
        pdf_delete_object(ctx, doc, pdf_to_num(ctx, fresh));
    });
}

// Drops the decoded image every already read object of the holder (and of
// the forms it draws) keeps of the image stream numbered num.
void forgetDecodedImage(fz_context *ctx, Holder *holder, int num, const ImageObject *except, int depth = 0)
{
    if (!holder || depth > 32)
        return;
    for (const auto &o : holder->objects) {
        if (o->type() == PageObject::Image) {
            auto *img = static_cast<ImageObject *>(o.get());
            if (img != except && img->stream && pdf_to_num(ctx, img->stream.get()) == num)
                img->image.reset();
        } else if (o->type() == PageObject::Form) {
            auto *form = static_cast<FormObject *>(o.get());
            if (form->form && form->form->parsed)
                forgetDecodedImage(ctx, form->form.get(), num, except, depth + 1);
        }
    }
}

// The document the image object is being placed in, or null.
pdf_document *documentOf(FPDF_PAGE *pages, int count, const ImageObject &img)
{
    for (int i = 0; i < count && pages; ++i)
        if (pages[i] && pages[i]->doc)
            return pages[i]->doc->pdf;
    return img.owner ? img.owner->doc : nullptr;
}

// Replaces the image of an image object by the new image stream fresh (an
// indirect reference, taken over). An image stream of the document gets
// the new pixels under its own object number (the content that draws it
// stays as it is); a new or inline image takes the new stream.
bool replaceImage(fz_context *ctx, FPDF_PAGE *pages, int count, ImageObject &img, pdf_document *doc, vy::ObjRef fresh)
{
    if (!fresh)
        return false;
    pdf_obj *old = img.isInline ? nullptr : img.stream.get();
    const bool inPlace = old && pdf_is_indirect(ctx, old) && pdf_get_bound_document(ctx, old) == doc;
    if (old)
        vy::guarded(ctx, [&] { pdf_remove_item(ctx, fz_drop_image_imp, old); });
    if (inPlace) {
        if (!overwriteImageStream(ctx, doc, old, fresh.get()))
            return false;
        const int num = pdf_to_num(ctx, old);
        for (int i = 0; i < count && pages; ++i)
            forgetDecodedImage(ctx, parsedPageHolder(pages[i]), num, &img);
    } else {
        img.stream = std::move(fresh);
        img.isInline = false;
        img.inlineData.clear();
        img.markDirty();
    }
    // What is drawn is what the file holds.
    img.image.reset();
    pdf_obj *stream = img.stream.get();
    vy::guarded(ctx, [&] { img.image.reset(pdf_load_image(ctx, doc, stream)); });
    for (int i = 0; i < count && pages; ++i)
        vy::bumpRevision(pages[i]);
    return img.image.get() != nullptr;
}

// The object's decoded image, loaded on first use; null when it has none.
fz_image *loadImage(fz_context *ctx, ImageObject &img)
{
    if (img.image)
        return img.image.get();
    if (!img.stream || !img.owner)
        return nullptr;
    pdf_document *doc = img.owner->doc;
    vy::guarded(ctx, [&] { img.image.reset(pdf_load_image(ctx, doc, img.stream.get())); });
    return img.image.get();
}

// The pixels of an image as a new bitmap (gray ones through toBitmap's
// choice), or null.
FPDF_BITMAP bitmapOfImage(fz_context *ctx, fz_image *image, FPDF_BITMAP (*toBitmap)(fz_context *, fz_pixmap *))
{
    vy::PixmapRef pix;
    vy::guarded(ctx, [&] { pix.reset(fz_get_pixmap_from_image(ctx, image, nullptr, nullptr, nullptr, nullptr)); });
    return pix ? toBitmap(ctx, pix.get()) : nullptr;
}

// Replaces the image by JPEG data read from the file access.
FPDF_BOOL loadJpeg(FPDF_PAGE *pages, int count, FPDF_PAGEOBJECT image_object, FPDF_FILEACCESS *file_access)
{
    return withObject<ImageObject>(image_object, 0, [&](fz_context *ctx, ImageObject &img) {
        if (!file_access || !file_access->m_GetBlock || file_access->m_FileLen == 0)
            return 0;
        std::string data(file_access->m_FileLen, '\0');
        if (!file_access->m_GetBlock(file_access->m_Param, 0, (unsigned char *)&data[0], file_access->m_FileLen))
            return 0;
        vy::BufferRef buf;
        vy::ImageRef image;
        vy::guarded(ctx, [&] {
            buf.reset(fz_new_buffer_from_copied_data(ctx, (const unsigned char *)data.data(), data.size()));
            image.reset(fz_new_image_from_buffer(ctx, buf.get()));
        });
        if (!image)
            return 0;
        fz_compressed_buffer *cb = fz_compressed_image_buffer(ctx, image.get());
        if (!cb || cb->params.type != FZ_IMAGE_JPEG)
            return 0;
        pdf_document *doc = documentOf(pages, count, img);
        vy::ObjRef fresh;
        if (!doc || !vy::guarded(ctx, [&] { fresh.reset(pdf_add_image(ctx, doc, image.get())); }))
            return 0;
        return replaceImage(ctx, pages, count, img, doc, std::move(fresh)) ? 1 : 0;
    });
}

// The object number of a stream the image's dictionary refers to under
// key, or -1.
int subStreamNum(FPDF_PAGEOBJECT image_object, pdf_obj *key)
{
    return withObject<ImageObject>(image_object, -1, [&](fz_context *ctx, ImageObject &img) {
        if (!img.stream)
            return -1;
        int num = -1;
        vy::guarded(ctx, [&] {
            pdf_obj *v = pdf_dict_get(ctx, img.stream.get(), key);
            if (v && pdf_is_indirect(ctx, v) && pdf_is_stream(ctx, v))
                num = pdf_to_num(ctx, v);
        });
        return num;
    });
}

} // namespace

extern "C" {

FPDF_PAGEOBJECT FPDFPageObj_NewImageObj(FPDF_DOCUMENT document)
{
    return vy::entry<vy::Needs::Nothing>(nullptr, [&]() -> FPDF_PAGEOBJECT {
        if (!document)
            return nullptr;
        return handleOf(new ImageObject());
    });
}

FPDF_BOOL FPDFImageObj_GetMatrix(FPDF_PAGEOBJECT image_object, double *a, double *b, double *c, double *d, double *e,
                                 double *f)
{
    return withObject<ImageObject>(image_object, 0, [&](fz_context *, ImageObject &img) {
        if (!a || !b || !c || !d || !e || !f)
            return 0;
        const fz_matrix &m = img.matrix;
        *a = m.a, *b = m.b, *c = m.c, *d = m.d, *e = m.e, *f = m.f;
        return 1;
    });
}

FPDF_BOOL FPDFImageObj_SetMatrix(FPDF_PAGEOBJECT image_object, double a, double b, double c, double d, double e,
                                 double f)
{
    return withObject<ImageObject>(image_object, 0, [&](fz_context *, ImageObject &img) {
        img.matrix = fz_make_matrix((float)a, (float)b, (float)c, (float)d, (float)e, (float)f);
        img.markDirty();
        return 1;
    });
}

FPDF_BOOL FPDFImageObj_SetBitmap(FPDF_PAGE *pages, int count, FPDF_PAGEOBJECT image_object, FPDF_BITMAP bitmap)
{
    return withObject<ImageObject>(image_object, 0, [&](fz_context *ctx, ImageObject &img) {
        if (!bitmap || !bitmap->buffer || bitmap->width <= 0 || bitmap->height <= 0)
            return 0;
        pdf_document *doc = documentOf(pages, count, img);
        if (!doc)
            return 0;
        vy::ObjRef fresh;
        fresh.reset(vy::content::addBitmapImage(ctx, doc, bitmap));
        return replaceImage(ctx, pages, count, img, doc, std::move(fresh)) ? 1 : 0;
    });
}

FPDF_BOOL FPDFImageObj_LoadJpegFileInline(FPDF_PAGE *pages, int count, FPDF_PAGEOBJECT image_object,
                                          FPDF_FILEACCESS *file_access)
{
    return loadJpeg(pages, count, image_object, file_access);
}

FPDF_BOOL FPDFImageObj_LoadJpegFile(FPDF_PAGE *pages, int count, FPDF_PAGEOBJECT image_object,
                                    FPDF_FILEACCESS *file_access)
{
    return loadJpeg(pages, count, image_object, file_access);
}

FPDF_BITMAP FPDFImageObj_GetBitmap(FPDF_PAGEOBJECT image_object)
{
    return withObject<ImageObject>(image_object, nullptr, [&](fz_context *ctx, ImageObject &img) -> FPDF_BITMAP {
        fz_image *image = loadImage(ctx, img);
        return image ? bitmapOfImage(ctx, image, vy::bitmapFromPixmap) : nullptr;
    });
}

int VyPDFImageObj_GetBitmaps(FPDF_PAGE page, FPDF_PAGEOBJECT image_object, FPDF_BITMAP *bitmap, FPDF_BITMAP *mask,
                             int *interpolate)
{
    return vy::entry(0, [&](fz_context *ctx) {
        ImageObject *img = objectAs<ImageObject>(image_object);
        if (!bitmap || !page || !page->doc || !img || (!img->stream && !img->isInline))
            return 0;
        fz_image *image = loadImage(ctx, *img);
        if (!image)
            return 0;
        // The image without its mask: MuPDF applies masks only when drawing.
        FPDF_BITMAP out = bitmapOfImage(ctx, image, vy::bitmapFromPixmap);
        if (!out)
            return 0;
        *bitmap = out;
        if (interpolate)
            *interpolate = 0;
        if (mask) {
            *mask = nullptr;
            if (fz_image *m = image->mask) {
                if (interpolate)
                    *interpolate = m->interpolate ? 1 : 0;
                *mask = bitmapOfImage(ctx, m, vy::grayBitmapFromPixmap);
            }
        }
        return 1;
    });
}

int VyPDFImageObj_HasFilter(FPDF_PAGEOBJECT image_object, FPDF_BYTESTRING filter)
{
    return withObject<ImageObject>(image_object, 0, [&](fz_context *ctx, ImageObject &img) {
        pdf_obj *dict = img.isInline ? img.inlineDict.get() : img.stream.get();
        if (!filter || !dict)
            return 0;
        int match = 0;
        vy::guarded(ctx, [&] {
            pdf_obj *f = pdf_dict_get(ctx, dict, PDF_NAME(Filter));
            if (!f && img.isInline)
                f = pdf_dict_get(ctx, dict, PDF_NAME(F));
            if (pdf_is_array(ctx, f))
                f = pdf_array_len(ctx, f) == 1 ? pdf_array_get(ctx, f, 0) : nullptr;
            match = f && pdf_is_name(ctx, f) && !std::strcmp(pdf_to_name(ctx, f), filter);
        });
        return match;
    });
}

int VyPDFImageObj_ResetPageCaches(FPDF_PAGE *pages, int count, FPDF_PAGEOBJECT image_object)
{
    return withObject<ImageObject>(image_object, 0, [&](fz_context *ctx, ImageObject &img) {
        if (img.stream)
            vy::guarded(ctx, [&] { pdf_remove_item(ctx, fz_drop_image_imp, img.stream.get()); });
        img.image.reset();
        for (int i = 0; i < count && pages; ++i)
            vy::bumpRevision(pages[i]);
        return 1;
    });
}

int VyPDFImageObj_IsSameImage(FPDF_PAGEOBJECT a, FPDF_PAGEOBJECT b)
{
    return vy::entry(0, [&](fz_context *ctx) {
        ImageObject *x = objectAs<ImageObject>(a);
        ImageObject *y = objectAs<ImageObject>(b);
        if (!x || !y || !x->stream || !y->stream)
            return 0;
        if (x == y)
            return 1;
        pdf_obj *s = x->stream.get();
        pdf_obj *t = y->stream.get();
        if (s == t)
            return 1;
        int na = pdf_is_indirect(ctx, s) ? pdf_to_num(ctx, s) : 0;
        int nb = pdf_is_indirect(ctx, t) ? pdf_to_num(ctx, t) : 0;
        return na > 0 && na == nb && x->owner && y->owner && x->owner->doc == y->owner->doc ? 1 : 0;
    });
}

int VyPDFImageObj_GetStreamObjNum(FPDF_PAGEOBJECT image_object)
{
    return withObject<ImageObject>(image_object, -1, [](fz_context *ctx, ImageObject &img) {
        if (img.isInline)
            return 0;
        if (!img.stream)
            return -1;
        return pdf_is_indirect(ctx, img.stream.get()) ? pdf_to_num(ctx, img.stream.get()) : -1;
    });
}

int VyPDFImageObj_GetSMaskObjNum(FPDF_PAGEOBJECT image_object)
{
    return subStreamNum(image_object, PDF_NAME(SMask));
}

int VyPDFImageObj_GetMetadataObjNum(FPDF_PAGEOBJECT image_object)
{
    return subStreamNum(image_object, PDF_NAME(Metadata));
}

} // extern "C"
