#include "content/content_manager.h"

#include "core/document.h"
#include "core/document_registry.h"
#include "core/guarded.h"
#include "content/api_support.h"

#include <algorithm>

namespace vy {
namespace content {

fz_buffer *contentStreamBuffer(fz_context *ctx, pdf_document *doc, const std::string &data)
{
    if (data.empty() && doc && doc->crypt)
        return fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char *>("\n"), 1);
    return fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char *>(data.data()), data.size());
}

fz_buffer *contentStreamBuffer(fz_context *ctx, pdf_document *doc, fz_buffer *data)
{
    if (data && data->len)
        return fz_keep_buffer(ctx, data);
    return contentStreamBuffer(ctx, doc, std::string());
}

namespace {

// Whether pages a and b (page dictionaries or references to them) are the
// same page. Throws MuPDF errors.
bool samePage(fz_context *ctx, pdf_obj *a, pdf_obj *b)
{
    return pdf_resolve_indirect(ctx, a) == pdf_resolve_indirect(ctx, b);
}

// True when another page than page lists the stream numbered num among
// its contents, looking at every page. Pages are found through the
// document's page map: a lookup that walks the page tree for every page
// made committing every page of a large document take time growing with
// the cube of its page count. Throws MuPDF errors.
bool listedByOtherPage(fz_context *ctx, pdf_document *doc, pdf_obj *page, int num)
{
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
        if (!other || samePage(ctx, other, page))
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

// Makes the batch index: which pages list each content stream. A page
// that cannot be read leaves it failed.
void buildStreamUsers(fz_context *ctx, FPDF_DOCUMENT handle, ContentStreamUsers &users)
{
    users.pages.clear();
    users.failed = false;
    users.built = true;
    users.treeRevision = handle->treeRevision;
    int count = 0;
    if (!guarded(ctx, [&] { count = pdf_count_pages(ctx, handle->pdf); })) {
        users.failed = true;
        return;
    }
    for (int i = 0; i < count; ++i) {
        int n = 0;
        pdf_obj *contents = nullptr;
        bool ok = guarded(ctx, [&] {
            pdf_obj *page = nullptr;
            try {
                page = pageObjectAt(ctx, handle, i);
            } catch (const EngineError &) {
                n = -1;
                return;
            }
            contents = page ? pdf_dict_get(ctx, page, PDF_NAME(Contents)) : nullptr;
            n = pdf_is_array(ctx, contents) ? pdf_array_len(ctx, contents) : (contents ? 1 : 0);
        });
        if (!ok || n < 0) {
            users.failed = true;
            return;
        }
        for (int k = 0; k < n; ++k) {
            int num = 0;
            ok = guarded(ctx, [&] {
                pdf_obj *e = pdf_is_array(ctx, contents) ? pdf_array_get(ctx, contents, k) : contents;
                num = pdf_is_indirect(ctx, e) ? pdf_to_num(ctx, e) : 0;
            });
            if (!ok) {
                users.failed = true;
                return;
            }
            if (num <= 0)
                continue;
            std::vector<int> &listing = users.pages[num];
            if (listing.empty() || listing.back() != i)
                listing.push_back(i);
        }
    }
}

// The same question through the batch index: true when a page other than
// page lists the stream numbered num. *pageIndex gets page's index when
// the index lists page for the stream (-1 otherwise).
bool listedByOtherPage(fz_context *ctx, FPDF_DOCUMENT handle, ContentStreamUsers &users, pdf_obj *page, int num,
                       int *pageIndex)
{
    *pageIndex = -1;
    if (!users.built || users.treeRevision != handle->treeRevision)
        buildStreamUsers(ctx, handle, users);
    if (users.failed)
        return true;
    const auto it = users.pages.find(num);
    if (it == users.pages.end())
        return false;
    bool other = false;
    for (int index : it->second) {
        bool same = false;
        if (!guarded(ctx, [&] {
                pdf_obj *listed = nullptr;
                try {
                    listed = pageObjectAt(ctx, handle, index);
                } catch (const EngineError &) {
                    return;
                }
                same = listed && samePage(ctx, listed, page);
            })) {
            return true;
        }
        if (same)
            *pageIndex = index;
        else
            other = true;
    }
    return other;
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

int ContentManager::add(fz_buffer *data)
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

void ContentManager::set(int i, fz_buffer *data)
{
    fz_context *ctx = m_ctx;
    // A stream of this page's own is rewritten in place; a direct one, a
    // form XObject's, or one another page lists too becomes a new stream.
    pdf_obj *stream = nullptr;
    int num = 0;
    guarded(ctx, [&] {
        pdf_obj *c = pdf_dict_get(ctx, m_dict, PDF_NAME(Contents));
        pdf_obj *s = pdf_is_array(ctx, c) ? pdf_array_get(ctx, c, i) : c;
        if (pdf_is_stream(ctx, s) && pdf_is_indirect(ctx, s)
            && !pdf_name_eq(ctx, pdf_dict_get(ctx, s, PDF_NAME(Subtype)), PDF_NAME(Form))) {
            stream = s;
            num = pdf_to_num(ctx, s);
        }
    });
    FPDF_DOCUMENT handle = documentOf(m_doc);
    ContentStreamUsers *users = handle ? contentStreamUsers(handle) : nullptr;
    bool shared = true;
    int pageIndex = -1;
    if (stream && users && users->depth > 0)
        shared = listedByOtherPage(ctx, handle, *users, m_dict, num, &pageIndex);
    else if (stream && !guarded(ctx, [&] { shared = listedByOtherPage(ctx, m_doc, m_dict, num); }))
        shared = true;
    BufferRef buf;
    ObjRef ref;
    const bool written = guarded(ctx, [&] {
        buf.reset(contentStreamBuffer(ctx, m_doc, data));
        if (stream && !shared) {
            pdf_update_stream(ctx, m_doc, stream, buf.get(), 0);
        } else {
            pdf_obj *c = pdf_dict_get(ctx, m_dict, PDF_NAME(Contents));
            ref.reset(pdf_add_stream(ctx, m_doc, buf.get(), nullptr, 0));
            if (pdf_is_array(ctx, c))
                pdf_array_put(ctx, c, i, ref.get());
            else
                pdf_dict_put(ctx, m_dict, PDF_NAME(Contents), ref.get());
        }
    });
    // The page no longer lists the old stream.
    if (written && shared && pageIndex >= 0) {
        std::vector<int> &listing = users->pages[num];
        listing.erase(std::remove(listing.begin(), listing.end(), pageIndex), listing.end());
    }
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
