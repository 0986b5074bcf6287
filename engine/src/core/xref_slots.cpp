#include "core/xref_slots.h"

namespace {

// The object's slot in the section that collects edits made since
// opening, or null when the object was not edited there.
pdf_xref_entry *updateEntry(pdf_document *doc, int num)
{
    if (doc->num_incremental_sections <= 0 || doc->num_xref_sections <= 1)
        return nullptr;
    for (pdf_xref_subsec *sub = doc->xref_sections[0].subsec; sub; sub = sub->next)
        if (num >= sub->start && num < sub->start + sub->len) {
            pdf_xref_entry *e = &sub->table[num - sub->start];
            return e->type ? e : nullptr;
        }
    return nullptr;
}

} // namespace

namespace vy {

bool isLiveObject(fz_context *ctx, pdf_document *doc, int num)
{
    if (num <= 0 || num >= pdf_xref_len(ctx, doc))
        return false;
    pdf_xref_entry *e = pdf_get_xref_entry(ctx, doc, num);
    return e && (e->type == 'n' || e->type == 'o');
}

bool canReparseObject(fz_context *ctx, FPDF_DOCUMENT document, int num)
{
    if (num <= 0 || num >= document->fileObjectCount)
        return false;
    pdf_xref_entry *e = pdf_get_xref_entry(ctx, document->pdf, num);
    return e && ((e->type == 'n' && e->ofs > 0) || e->type == 'o');
}

void forgetParsedObject(fz_context *ctx, FPDF_DOCUMENT document, int num)
{
    pdf_document *doc = document->pdf;
    if (pdf_xref_entry *e = updateEntry(doc, num)) {
        // The edited copy lives in the update section: empty that slot so
        // lookups fall through to the file's own entry.
        pdf_drop_obj(ctx, e->obj);
        e->obj = nullptr;
        fz_drop_buffer(ctx, e->stm_buf);
        e->stm_buf = nullptr;
        e->type = 0;
    }
    pdf_xref_entry *e = pdf_get_xref_entry(ctx, doc, num);
    if (e && e->obj && (e->type == 'n' || e->type == 'o')) {
        pdf_drop_obj(ctx, e->obj);
        e->obj = nullptr;
    }
}

} // namespace vy
