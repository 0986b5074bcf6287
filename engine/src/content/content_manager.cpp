#include "content/content_manager.h"

#include "core/document.h"
#include "core/document_registry.h"
#include "core/guarded.h"

namespace vy {
namespace content {

fz_buffer *contentStreamBuffer(fz_context *ctx, pdf_document *doc, const std::string &data)
{
    if (data.empty() && doc && doc->crypt)
        return fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char *>("\n"), 1);
    return fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char *>(data.data()), data.size());
}

namespace {

// True when the indirect stream s, one of page's contents, is used
// elsewhere too: it is a form XObject, or another page lists it among its
// contents. Pages are found through the document's page map: a lookup that
// walks the page tree for every page made committing every page of a large
// document take time growing with the cube of its page count. Throws MuPDF
// errors.
bool usedElsewhere(fz_context *ctx, pdf_document *doc, pdf_obj *page, pdf_obj *s)
{
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, s, PDF_NAME(Subtype)), PDF_NAME(Form)))
        return true;
    const int num = pdf_to_num(ctx, s);
    FPDF_DOCUMENT handle = documentOf(doc);
    const int count = pdf_count_pages(ctx, doc);
    for (int i = 0; i < count; ++i) {
        pdf_obj *other = nullptr;
        if (!handle) {
            other = pdf_lookup_page_obj(ctx, doc, i);
        } else {
            try {
                other = pageObjectAt(ctx, handle, i);
            } catch (const EngineError &) {
                return true; // a page that cannot be read may list it: keep the stream
            }
        }
        if (!other || pdf_resolve_indirect(ctx, other) == pdf_resolve_indirect(ctx, page))
            continue;
        pdf_obj *c = pdf_dict_get(ctx, other, PDF_NAME(Contents));
        const int n = pdf_is_array(ctx, c) ? pdf_array_len(ctx, c) : 1;
        for (int k = 0; k < n; ++k) {
            pdf_obj *e = pdf_is_array(ctx, c) ? pdf_array_get(ctx, c, k) : c;
            if (pdf_is_indirect(ctx, e) && pdf_to_num(ctx, e) == num)
                return true;
        }
    }
    return false;
}

} // namespace

ContentManager::ContentManager(fz_context *ctx, Holder *holder)
    : m_ctx(ctx), m_doc(holder->doc), m_dict(holder->dict.get())
{ }

int ContentManager::count()
{
    fz_context *ctx = m_ctx;
    int n = 0;
    guarded(ctx, [&] {
        pdf_obj *c = pdf_dict_get(ctx, m_dict, PDF_NAME(Contents));
        n = pdf_is_array(ctx, c) ? pdf_array_len(ctx, c) : (pdf_is_stream(ctx, c) ? 1 : 0);
    });
    return n;
}

int ContentManager::add(const std::string &data)
{
    fz_context *ctx = m_ctx;
    int index = -1;
    BufferRef buf;
    ObjRef ref;
    ObjRef array;
    guarded(ctx, [&] {
        buf.reset(contentStreamBuffer(ctx, m_doc, data));
        ref.reset(pdf_add_stream(ctx, m_doc, buf.get(), nullptr, 0));
        pdf_obj *c = pdf_dict_get(ctx, m_dict, PDF_NAME(Contents));
        if (pdf_is_array(ctx, c)) {
            pdf_array_push(ctx, c, ref.get());
            index = pdf_array_len(ctx, c) - 1;
        } else if (pdf_is_stream(ctx, c)) {
            array.reset(pdf_new_array(ctx, m_doc, 2));
            pdf_array_push(ctx, array.get(), pdf_dict_get(ctx, m_dict, PDF_NAME(Contents)));
            pdf_array_push(ctx, array.get(), ref.get());
            pdf_dict_put(ctx, m_dict, PDF_NAME(Contents), array.get());
            index = 1;
        } else {
            pdf_dict_put(ctx, m_dict, PDF_NAME(Contents), ref.get());
            index = 0;
        }
    });
    return index;
}

void ContentManager::set(int i, const std::string &data)
{
    fz_context *ctx = m_ctx;
    BufferRef buf;
    ObjRef ref;
    guarded(ctx, [&] {
        buf.reset(contentStreamBuffer(ctx, m_doc, data));
        pdf_obj *c = pdf_dict_get(ctx, m_dict, PDF_NAME(Contents));
        pdf_obj *s = pdf_is_array(ctx, c) ? pdf_array_get(ctx, c, i) : c;
        if (pdf_is_stream(ctx, s) && pdf_is_indirect(ctx, s) && !usedElsewhere(ctx, m_doc, m_dict, s)) {
            pdf_update_stream(ctx, m_doc, s, buf.get(), 0);
        } else {
            ref.reset(pdf_add_stream(ctx, m_doc, buf.get(), nullptr, 0));
            if (pdf_is_array(ctx, c))
                pdf_array_put(ctx, c, i, ref.get());
            else
                pdf_dict_put(ctx, m_dict, PDF_NAME(Contents), ref.get());
        }
    });
}

std::map<int, int> ContentManager::executeRemovals(bool *contentsGone)
{
    fz_context *ctx = m_ctx;
    std::map<int, int> mapping;
    *contentsGone = false;
    if (m_removals.empty())
        return mapping;
    int n = 0, isArray = 0;
    guarded(ctx, [&] {
        pdf_obj *c = pdf_dict_get(ctx, m_dict, PDF_NAME(Contents));
        isArray = pdf_is_array(ctx, c);
        n = isArray ? pdf_array_len(ctx, c) : 1;
    });
    if (!isArray) {
        if (m_removals.count(0)) {
            guarded(ctx, [&] { pdf_dict_del(ctx, m_dict, PDF_NAME(Contents)); });
            *contentsGone = true;
        }
        return mapping;
    }
    for (auto it = m_removals.rbegin(); it != m_removals.rend(); ++it) {
        int idx = *it;
        if (idx < 0 || idx >= n)
            continue;
        guarded(ctx, [&] { pdf_array_delete(ctx, pdf_dict_get(ctx, m_dict, PDF_NAME(Contents)), idx); });
    }
    int next = 0;
    for (int i = 0; i < n; ++i)
        if (!m_removals.count(i))
            mapping[i] = next++;
    return mapping;
}

} // namespace content
} // namespace vy
