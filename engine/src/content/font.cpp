#include "content/font.h"

#include "content/holder.h"
#include "core/guarded.h"

namespace vy {
namespace content {

float Font::width(uint32_t code) const
{
    pdf_font_desc *d = desc.get();
    if (!d)
        return 0;
    fz_context *ctx = vy::ctx();
    int cid = d->encoding ? pdf_lookup_cmap(d->encoding, code) : (int)code;
    if (cid < 0)
        cid = 0;
    if (d->wmode)
        return (float)pdf_lookup_vmtx(ctx, d, cid).w;
    return (float)pdf_lookup_hmtx(ctx, d, cid).w;
}

std::shared_ptr<Font> loadFont(fz_context *ctx, Holder *holder, pdf_obj *fontRef)
{
    pdf_obj *key = nullptr;
    guarded(ctx, [&] { key = pdf_resolve_indirect_chain(ctx, fontRef); });
    if (!key)
        return nullptr;
    auto it = holder->fontCache.find(key);
    if (it != holder->fontCache.end())
        return it->second;
    auto f = std::make_shared<Font>();
    f->dict = ObjRef::keep(fontRef);
    f->resolved = ObjRef::keep(key);
    pdf_document *doc = holder->doc;
    pdf_obj *res = holder->resources.get();
    if (!guarded(ctx, [&] { f->desc.reset(pdf_load_font(ctx, doc, res, key)); }))
        guarded(ctx, [&] { f->desc.reset(pdf_load_hail_mary_font(ctx, doc)); });
    const char *base = nullptr;
    const char *sub = nullptr;
    pdf_obj *idObj = nullptr;
    guarded(ctx, [&] {
        base = pdf_dict_get_name(ctx, key, PDF_NAME(BaseFont));
        sub = pdf_dict_get_name(ctx, key, PDF_NAME(Subtype));
        idObj = pdf_dict_gets(ctx, key, "VYPDF_FontID");
    });
    f->baseFont = base ? base : "";
    f->subtype = sub ? sub : "";
    if (idObj && pdf_is_string(ctx, idObj))
        f->fontId.assign(pdf_to_str_buf(ctx, idObj), pdf_to_str_len(ctx, idObj));
    holder->fontCache[key] = f;
    return f;
}

std::shared_ptr<Font> standInFont(fz_context *ctx, Holder *holder)
{
    // Cached under no dictionary: no font resource is null.
    auto it = holder->fontCache.find(nullptr);
    if (it != holder->fontCache.end())
        return it->second;
    auto f = std::make_shared<Font>();
    pdf_document *doc = holder->doc;
    const bool made = guarded(ctx, [&] {
        f->desc.reset(pdf_load_hail_mary_font(ctx, doc));
        f->dict.reset(pdf_new_dict(ctx, doc, 3));
        pdf_dict_put(ctx, f->dict.get(), PDF_NAME(Type), PDF_NAME(Font));
        pdf_dict_put(ctx, f->dict.get(), PDF_NAME(Subtype), PDF_NAME(Type1));
        pdf_dict_put_name(ctx, f->dict.get(), PDF_NAME(BaseFont), "Times-Roman");
    });
    if (!made)
        return nullptr;
    f->baseFont = "Times-Roman";
    f->subtype = "Type1";
    holder->fontCache[nullptr] = f;
    return f;
}

} // namespace content
} // namespace vy
