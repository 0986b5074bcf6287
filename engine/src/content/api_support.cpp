#include "content/api_support.h"

#include "content/form_cache.h"
#include "content/form_holder.h"
#include "content/form_object.h"
#include "content/parser.h"
#include "core/guarded.h"

namespace vy {
namespace content {

namespace {

// The page-object model's data hung on a page handle.
struct PageContent : EngineExtension
{
    std::unique_ptr<PageHolder> holder;
};

// And on a document handle: the fonts its pages share, the forms they
// draw, and which pages list each content stream during a batch of
// rewrites.
struct DocumentContent : EngineExtension
{
    std::shared_ptr<Holder::FontCache> fonts = std::make_shared<Holder::FontCache>();
    std::shared_ptr<FormCache> forms = std::make_shared<FormCache>();
    ContentStreamUsers streamUsers;
};

DocumentContent *documentContent(FPDF_DOCUMENT doc)
{
    if (!doc)
        return nullptr;
    if (!doc->content)
        doc->content = std::make_unique<DocumentContent>();
    return dynamic_cast<DocumentContent *>(doc->content.get());
}

std::shared_ptr<Holder::FontCache> documentFonts(FPDF_DOCUMENT doc)
{
    DocumentContent *ext = documentContent(doc);
    return ext ? ext->fonts : std::make_shared<Holder::FontCache>();
}

bool isAcceptedPage(fz_context *ctx, FPDF_PAGE page)
{
    if (!page || !page->doc || !page->obj)
        return false;
    int ok = 0;
    pdf_obj *o = page->obj;
    guarded(ctx, [&] { ok = pdf_name_eq(ctx, pdf_dict_get(ctx, o, PDF_NAME(Type)), PDF_NAME(Page)); });
    return ok != 0;
}

} // namespace

std::shared_ptr<FormCache> formCache(FPDF_DOCUMENT doc)
{
    DocumentContent *ext = documentContent(doc);
    return ext ? ext->forms : nullptr;
}

ContentStreamUsers *contentStreamUsers(FPDF_DOCUMENT doc)
{
    DocumentContent *ext = documentContent(doc);
    return ext ? &ext->streamUsers : nullptr;
}

PageHolder *parsedPageHolder(FPDF_PAGE page)
{
    auto *ext = page ? dynamic_cast<PageContent *>(page->content.get()) : nullptr;
    return ext ? ext->holder.get() : nullptr;
}

PageHolder *pageHolder(fz_context *ctx, FPDF_PAGE page)
{
    if (!ctx || !page)
        return nullptr;
    // A page whose objects were read was accepted then; its objects are
    // found without reading its dictionary again on every call.
    if (PageHolder *parsed = parsedPageHolder(page))
        return parsed;
    if (!isAcceptedPage(ctx, page))
        return nullptr;
    pdf_obj *res = nullptr;
    pdf_obj *o = page->obj;
    guarded(ctx, [&] { res = pdf_dict_get_inheritable(ctx, o, PDF_NAME(Resources)); });
    auto content = std::make_unique<PageContent>();
    content->holder = std::make_unique<PageHolder>(page->doc->pdf, page->obj, res);
    content->holder->fontCache = documentFonts(page->doc);
    if (!parseHolder(ctx, content->holder.get()))
        return nullptr; // cancelled: read again next time
    PageHolder *out = content->holder.get();
    page->content = std::move(content);
    return out;
}

Holder *holderFor(fz_context *ctx, FPDF_PAGE page, VYPDF_OBJECTHOLDER h)
{
    PageHolder *ph = pageHolder(ctx, page);
    if (!ph)
        return nullptr;
    if (!h || reinterpret_cast<void *>(h) == reinterpret_cast<void *>(page))
        return ph;
    return reinterpret_cast<Holder *>(h);
}

void finishInsert(Holder *h, PageObject *o, bool createNewStream)
{
    o->markDirty();
    h->assignStreamToInserted(o, createNewStream);
}

FormHolder *formOf(fz_context *ctx, PageObject *o)
{
    if (!o || o->type() != PageObject::Form)
        return nullptr;
    auto *f = static_cast<FormObject *>(o);
    if (!f->form)
        return nullptr;
    if (!f->form->parsed && !loadForm(ctx, f->form.get()))
        return nullptr;
    return f->form.get();
}

} // namespace content
} // namespace vy
