// The object lists of pages and form XObjects: counting, reading,
// inserting and removing objects, and regenerating a list's content.
#include "content/api_support.h"

#include "content/form_holder.h"
#include "content/generator.h"
#include "content/text_object.h"
#include "fonts/font_use.h"

#include "vypdf_content.h"

namespace {

using namespace vy::content;

// Inserts the unowned object at the position where() gives in the list
// of holder (-1: refused). A refused insertion destroys the object; an
// object another list owns is left alone.
template<typename Where>
void insertObject(FPDF_PAGE page, VYPDF_OBJECTHOLDER holder, FPDF_PAGEOBJECT page_obj, int create_new_stream,
                  Where &&where)
{
    vy::entry([&](fz_context *ctx) {
        PageObject *o = objectOf(page_obj);
        if (!o || o->owner)
            return;
        std::unique_ptr<PageObject> owned(o);
        Holder *h = holderFor(ctx, page, holder);
        const int pos = h ? where(h) : -1;
        if (pos < 0)
            return;
        h->insertAt((size_t)pos, std::move(owned));
        finishInsert(h, o, create_new_stream != 0);
    });
}

// Takes the object out of the list; the caller owns it afterwards.
int removeObject(FPDF_PAGE page, VYPDF_OBJECTHOLDER holder, FPDF_PAGEOBJECT page_obj)
{
    return vy::entry(0, [&](fz_context *ctx) {
        Holder *h = holderFor(ctx, page, holder);
        if (!h || !page_obj)
            return 0;
        std::unique_ptr<PageObject> p = h->take(objectOf(page_obj));
        if (!p)
            return 0;
        p.release(); // the caller owns it now
        return 1;
    });
}

} // namespace

extern "C" {

int FPDFPage_CountObjects(FPDF_PAGE page)
{
    return vy::entry(-1, [&](fz_context *ctx) {
        PageHolder *h = pageHolder(ctx, page);
        return h ? (int)h->objects.size() : -1;
    });
}

FPDF_PAGEOBJECT FPDFPage_GetObject(FPDF_PAGE page, int index)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> FPDF_PAGEOBJECT {
        PageHolder *h = pageHolder(ctx, page);
        if (!h || index < 0 || index >= (int)h->objects.size())
            return nullptr;
        return handleOf(h->objects[(size_t)index].get());
    });
}

void FPDFPage_InsertObject(FPDF_PAGE page, FPDF_PAGEOBJECT page_obj, int create_new_stream)
{
    insertObject(page, nullptr, page_obj, create_new_stream, [](Holder *h) { return (int)h->objects.size(); });
}

void VyPDFPage_InsertObjectAt(FPDF_PAGE page, FPDF_PAGEOBJECT page_obj, int index, int create_new_stream)
{
    insertObject(page, nullptr, page_obj, create_new_stream,
                 [&](Holder *h) { return index >= 0 && index <= (int)h->objects.size() ? index : -1; });
}

void VyPDFPage_InsertObjectAfter(FPDF_PAGE page, VYPDF_OBJECTHOLDER holder, FPDF_PAGEOBJECT page_obj,
                                 FPDF_PAGEOBJECT after, int create_new_stream)
{
    insertObject(page, holder, page_obj, create_new_stream, [&](Holder *h) {
        const int pos = after ? h->indexOf(objectOf(after)) : (int)h->objects.size() - 1;
        return after && pos < 0 ? -1 : pos + 1;
    });
}

FPDF_BOOL FPDFPage_RemoveObject(FPDF_PAGE page, FPDF_PAGEOBJECT page_obj)
{
    return removeObject(page, nullptr, page_obj);
}

int VyPDFPage_RemoveObjectFrom(FPDF_PAGE page, VYPDF_OBJECTHOLDER holder, FPDF_PAGEOBJECT page_obj)
{
    return removeObject(page, holder, page_obj);
}

FPDF_PAGEOBJECT VyPDFPage_GetPrevObject(FPDF_PAGE page, FPDF_PAGEOBJECT page_obj)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> FPDF_PAGEOBJECT {
        PageHolder *h = pageHolder(ctx, page);
        int i = h ? h->indexOf(objectOf(page_obj)) : -1;
        return i > 0 ? handleOf(h->objects[(size_t)i - 1].get()) : nullptr;
    });
}

int VyPDFPage_GetObjectIndex(FPDF_PAGE page, FPDF_PAGEOBJECT page_obj)
{
    return vy::entry(-1, [&](fz_context *ctx) {
        PageHolder *h = pageHolder(ctx, page);
        return h ? h->indexOf(objectOf(page_obj)) : -1;
    });
}

namespace {

// The codes the page's objects (and the texts they clip with) show, by
// font; false when an object draws more than itself (a form).
bool shownCodes(fz_context *ctx, const Holder &h, std::map<int, std::set<uint32_t>> *used)
{
    auto add = [&](const vy::content::TextObject &t) {
        const vy::content::Font *font = t.text ? t.text->font.get() : nullptr;
        if (!font || !pdf_is_indirect(ctx, font->dict.get()))
            return;
        std::set<uint32_t> &codes = (*used)[pdf_to_num(ctx, font->dict.get())];
        for (uint32_t code : t.codes) {
            if (code != vy::content::TextObject::kInvalid)
                codes.insert(code);
        }
    };
    for (const auto &o : h.objects) {
        if (o->type() == vy::content::PageObject::Form)
            return false;
        if (o->type() == vy::content::PageObject::Text)
            add(static_cast<const vy::content::TextObject &>(*o));
        if (const auto &clip = o->clip()) {
            for (const auto &group : clip->texts)
                for (const auto &t : group)
                    add(*t);
        }
    }
    return true;
}

} // namespace

FPDF_BOOL FPDFPage_GenerateContent(FPDF_PAGE page, int regenerate_forms)
{
    return VyPDFPage_GenerateHolderContent(page, nullptr, regenerate_forms);
}

int VyPDFPage_GenerateHolderContent(FPDF_PAGE page, VYPDF_OBJECTHOLDER holder, int regenerate_forms)
{
    return vy::entry(0, [&](fz_context *ctx) {
        Holder *h = holderFor(ctx, page, holder);
        if (!h)
            return 0;
        // Content read only in part (beyond the content bound) is never
        // rewritten: what was not read would be lost.
        if (h->truncated)
            return 0;
        if (h->isForm()) {
            generateFormContent(ctx, static_cast<FormHolder *>(h), regenerate_forms != 0);
        } else if (h->isPage()) {
            generatePageContent(ctx, static_cast<PageHolder *>(h), regenerate_forms != 0);
            // What the page shows is known now: saving need not read it.
            std::map<int, std::set<uint32_t>> used;
            if (page->doc)
                vy::fonts::notePageText(ctx, page->doc, h->dict.get(), shownCodes(ctx, *h, &used) ? &used : nullptr);
        } else {
            return 0;
        }
        if (h->droppedStreams && page->doc)
            page->doc->collectGarbageOnSave = true;
        vy::bumpRevision(page);
        return 1;
    });
}

FPDF_BOOL FPDFPage_HasTransparency(FPDF_PAGE page)
{
    return vy::entry(0, [&](fz_context *ctx) {
        PageHolder *h = pageHolder(ctx, page);
        if (!h)
            return 0;
        for (auto &o : h->objects)
            if (hasTransparency(ctx, *o))
                return 1;
        return 0;
    });
}

int VyPDFPage_HasUngeneratedChanges(FPDF_PAGE page)
{
    return vy::entry<vy::Needs::Lock>(0, [&](fz_context *) {
        // Forms live in the document's form cache, not in the page: only the
        // page's own list goes with its handle.
        const PageHolder *h = parsedPageHolder(page);
        return h && h->hasModifiedContent(false) ? 1 : 0;
    });
}

void VyPDFPage_ReloadObjects(FPDF_PAGE page)
{
    vy::entry<vy::Needs::Lock>([&](fz_context *) {
        if (page)
            page->content.reset();
    });
}

} // extern "C"
