// Content-stream bookkeeping: the streams an object came from, the CTM
// where each stream of a page begins and ends, and the streams' data.
#include "content/api_support.h"

#include "core/guarded.h"
#include "core/scoped.h"

#include "vypdf_content.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace vy::content;

// Looks up the CTM at the start (first) or end of the page's stream with this index. The page is
// parsed if it was not yet, as the maps belong to its PageHolder.
int ctmOf(FPDF_PAGE page, int index, FS_MATRIX *matrix, bool first)
{
    return vy::entry(0, [&](fz_context *ctx) {
        PageHolder *h = pageHolder(ctx, page);
        if (!h || !matrix)
            return 0;
        const auto &map = first ? h->firstCTM : h->lastCTM;
        *matrix = toFs(first ? h->firstCTMOf(index) : h->lastCTMOf(index));
        // The matrix has been written by now, so a 0 for an index without an entry still leaves
        // *matrix changed. With a refused page or a null matrix nothing is written.
        return map.count(index) ? 1 : 0;
    });
}

// The page's "Contents" entry. Throws MuPDF errors.
pdf_obj *contentsOf(fz_context *ctx, FPDF_PAGE page)
{
    // The reference is borrowed and must not be dropped. A missing entry gives null, which the
    // callers' type tests take as neither array nor stream.
    return pdf_dict_get(ctx, page->obj, PDF_NAME(Contents));
}

} // namespace

extern "C" {

int VyPDFPageObj_GetContentStream(FPDF_PAGEOBJECT page_obj)
{
    return withObject(page_obj, -1, [](fz_context *, PageObject &o) { return o.contentStream; });
}

int VyPDFPageObj_GetContentStreamIndexSet(FPDF_PAGEOBJECT page_obj, int *indices, int capacity)
{
    return withObject(page_obj, -1, [&](fz_context *, PageObject &o) {
        int n = (int)o.streamSet.size();
        // All or nothing: for a set of two streams and a capacity of 1, nothing is copied and 2 is
        // returned, so the caller can come back with enough room.
        if (indices && capacity >= n)
            std::copy(o.streamSet.begin(), o.streamSet.end(), indices);
        return n;
    });
}

int VyPDFPage_GetFirstCTMOfContentStream(FPDF_PAGE page, int index, FS_MATRIX *matrix)
{
    return ctmOf(page, index, matrix, true);
}

int VyPDFPage_GetLastCTMOfContentStream(FPDF_PAGE page, int index, FS_MATRIX *matrix)
{
    return ctmOf(page, index, matrix, false);
}

int VyPDFPage_CountContentStreams(FPDF_PAGE page)
{
    return vy::entry(0, [&](fz_context *ctx) {
        if (!page || !page->obj)
            return 0;
        int n = 0;
        vy::guarded(ctx, [&] {
            pdf_obj *c = contentsOf(ctx, page);
            // Contents may be one stream or an array of them. An array counts with its full
            // length, whatever its entries are; this reads the dictionary only and does not parse
            // the page.
            n = pdf_is_array(ctx, c) ? pdf_array_len(ctx, c) : (pdf_is_stream(ctx, c) ? 1 : 0);
        });
        return n;
    });
}

long VyPDFPage_GetContentStreamData(FPDF_PAGE page, int index, void *buffer, unsigned long buflen)
{
    return vy::entry(-1l, [&](fz_context *ctx) -> long {
        if (!page || !page->obj || index < 0)
            return -1;
        vy::BufferRef buf;
        vy::guarded(ctx, [&] {
            pdf_obj *c = contentsOf(ctx, page);
            // A lone stream answers to index 0 only. An index past the end of the array gives
            // null, which is no stream, so buf stays empty and the result is -1.
            pdf_obj *s = pdf_is_array(ctx, c) ? pdf_array_get(ctx, c, index) : (index == 0 ? c : nullptr);
            if (pdf_is_stream(ctx, s))
                buf.reset(pdf_load_stream(ctx, s));
        });
        if (!buf)
            return -1;
        unsigned char *data = nullptr;
        // No copy is made here: data points into buf and is valid only while buf lives.
        const size_t len = fz_buffer_storage(ctx, buf.get(), &data);
        // The length is returned even when the buffer is null or too small, and then nothing is
        // written. No NUL is appended.
        if (buffer && buflen >= len)
            std::memcpy(buffer, data, len);
        return (long)len;
    });
}

} // extern "C"
