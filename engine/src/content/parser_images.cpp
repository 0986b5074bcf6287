// The operators that draw outside objects: XObjects ("Do"), shadings
// ("sh") and inline images ("BI" .. "ID" .. "EI").
#include "content/parser.h"
#include "content/parser_impl.h"

namespace vy {
namespace content {
namespace parsing {

namespace {

// Parses a form read for what it leaves open, to a bounded depth of such
// reads (a form drawing itself ends there).
bool parseNested(fz_context *ctx, FormHolder *form)
{
    // The count is per thread, not per parser, because a nested read goes through parseHolder with
    // a holder of its own. Eight reads may be open at once; a ninth returns false and its caller
    // takes nothing as left open.
    static thread_local int depth = 0;
    if (depth >= 8)
        return false;
    struct Nesting
    {
        Nesting() { ++depth; }
        ~Nesting() { --depth; }
    } nesting;
    return parseHolder(ctx, form);
}

} // namespace

void Parser::doXObject(const std::string &key)
{
    pdf_obj *x = resource("XObject", key);
    if (!x)
        return;
    pdf_obj *sub = nullptr;
    int isStream = 0;
    // If the lookup fails, isStream or sub keeps its initial value and nothing is drawn.
    guarded(ctx, [&] {
        isStream = pdf_is_stream(ctx, x);
        sub = pdf_dict_get(ctx, x, PDF_NAME(Subtype));
    });
    if (!isStream)
        return;
    if (pdf_name_eq(ctx, sub, PDF_NAME(Image))) {
        auto img = std::make_unique<ImageObject>();
        img->stream = ObjRef::keep(x);
        img->matrix = cur.ctm;
        addObject(std::move(img));
    } else if (pdf_name_eq(ctx, sub, PDF_NAME(Form))) {
        auto f = std::make_unique<FormObject>();
        f->stream = ObjRef::keep(x);
        f->matrix = cur.ctm;
        // A form without Resources of its own uses those of the content that draws it.
        pdf_obj *fres = nullptr;
        guarded(ctx, [&] { fres = pdf_dict_get(ctx, x, PDF_NAME(Resources)); });
        f->form = std::make_unique<FormHolder>(doc, x, fres ? fres : res);
        f->form->fontCache = holder->fontCache;
        addObject(std::move(f));
        // The result is stored even when the form leaves nothing open, so that a form drawn again
        // is not read again. The empty pair stands for "nothing open".
        auto known = formOpenEnds.find(x);
        if (known == formOpenEnds.end()) {
            std::pair<Path, int> open;
            if (formEndsWithClip(ctx, doc, x)) {
                // Read on its own: only what it leaves open is taken.
                FormHolder form(doc, x, fres ? fres : res);
                form.fontCache = holder->fontCache;
                if (parseNested(ctx, &form) && form.openClip && !form.openPath.pts.empty())
                    open = {form.openPath, form.openClip};
            }
            known = formOpenEnds.emplace(x, std::move(open)).first;
        }
        // Set on each form drawn, so one that leaves nothing open also replaces what an earlier
        // form left. paintPath uses and clears both.
        inheritedPath = known->second.first;
        inheritedClip = known->second.second;
    }
}

void Parser::doShading(const std::string &key)
{
    pdf_obj *sh = resource("Shading", key);
    if (!sh)
        return;
    auto s = std::make_unique<ShadingObject>();
    s->shading = ObjRef::keep(sh);
    s->matrix = cur.ctm;
    // The clip paths are already in the space the CTM maps to, so their bounds can be intersected
    // directly: x ranges 0 to 100 and 50 to 200 leave 50 to 100. Only with no clip does the box
    // come from the shading's BBox, which still needs the CTM; without a BBox it is empty.
    fz_rect box = fz_infinite_rect;
    for (const auto &e : cur.clip->paths)
        box = fz_intersect_rect(box, e.path.bounds());
    if (fz_is_infinite_rect(box)) {
        pdf_obj *bb = nullptr;
        guarded(ctx, [&] { bb = pdf_dict_get(ctx, sh, PDF_NAME(BBox)); });
        box = bb ? fz_transform_rect(pdf_to_rect(ctx, bb), cur.ctm) : fz_empty_rect;
    }
    s->box = box;
    addObject(std::move(s));
}

void Parser::inlineImage(fz_stream *stm, fz_buffer *buf)
{
    // "BI" was just read; the dictionary runs to "ID", the data to "EI".
    int64_t start = 0;
    ObjRef dict;
    ImageRef image;
    int64_t end = 0;
    pdf_lexbuf lb;
    pdf_lexbuf_init(ctx, &lb, PDF_LEXBUF_SMALL);
    pdf_document *d = doc;
    pdf_obj *r = res;
    bool ok = guarded(ctx, [&] {
        // The stream stands just past "BI", so 2 steps back to its first letter: at offset 120 the
        // image starts at 118. The offsets index buf below, so stm must read that buffer from its
        // start.
        start = fz_tell(ctx, stm) - 2;
        readInlineImage(ctx, d, r, stm, &lb, &dict, &image);
        end = fz_tell(ctx, stm);
    });
    // Released before the first return, so that a failed read frees it too.
    pdf_lexbuf_fin(ctx, &lb);
    if (!ok || !dict || end <= start || start < 0)
        return;
    unsigned char *data = nullptr;
    size_t total = fz_buffer_storage(ctx, buf, &data);
    if ((size_t)end > total)
        end = (int64_t)total;
    // The object carries the source bytes from "BI" on as well as the dictionary and image read
    // from them.
    auto img = std::make_unique<ImageObject>();
    img->isInline = true;
    img->inlineData.assign((const char *)data + start, (size_t)(end - start));
    img->inlineDict = std::move(dict);
    img->image = std::move(image);
    img->matrix = cur.ctm;
    addObject(std::move(img));
}

} // namespace parsing
} // namespace content
} // namespace vy
