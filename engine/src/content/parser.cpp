#include "content/parser.h"

#include "content/parser_impl.h"
#include "core/limits.h"

namespace vy {
namespace content {
namespace parsing {

namespace {

// The decoded data of a content stream, at most bound bytes (0: no bound);
// *cut tells whether more followed. A read error ends the data where it
// occurs, as it ends drawing, and raises *broken. Throws MuPDF errors
// (allocation, cancel).
fz_buffer *readContent(fz_context *ctx, pdf_obj *stream, size_t bound, bool *cut, bool *broken)
{
    if (!bound)
        return pdf_load_stream(ctx, stream);
    fz_stream *stm = pdf_open_stream(ctx, stream);
    fz_buffer *buf = nullptr;
    fz_var(buf);
    fz_try(ctx)
    {
        buf = fz_new_buffer(ctx, 4096);
        for (;;) {
            if (buf->len >= bound) {
                *cut = fz_peek_byte(ctx, stm) != EOF;
                break;
            }
            if (vy::cancelled())
                fz_throw(ctx, FZ_ERROR_ABORT, "reading cancelled");
            if (buf->cap - buf->len < 4096)
                fz_grow_buffer(ctx, buf);
            const size_t want = std::min(buf->cap - buf->len, bound - buf->len);
            size_t n = 0;
            fz_var(n);
            fz_try(ctx)
            {
                n = fz_read(ctx, stm, buf->data + buf->len, want);
            }
            fz_catch(ctx)
            {
                if (fz_caught(ctx) == FZ_ERROR_MEMORY)
                    fz_rethrow(ctx);
                *broken = true;
                n = 0;
            }
            if (n == 0)
                break;
            buf->len += n;
        }
    }
    fz_always(ctx)
    {
        fz_drop_stream(ctx, stm);
    }
    fz_catch(ctx)
    {
        fz_drop_buffer(ctx, buf);
        fz_rethrow(ctx);
    }
    return buf;
}

} // namespace

bool Parser::run()
{
    // The streams: a page's "Contents" (one stream or an array), or the
    // form stream itself.
    std::vector<pdf_obj *> streams;
    pdf_obj *dict = holder->dict.get();
    int count = 0;
    pdf_obj *contents = nullptr;
    if (holder->isPage()) {
        guarded(ctx, [&] {
            contents = pdf_dict_get(ctx, dict, PDF_NAME(Contents));
            count = pdf_is_array(ctx, contents) ? pdf_array_len(ctx, contents) : (contents ? 1 : 0);
        });
        for (int i = 0; i < count; ++i) {
            pdf_obj *s = contents;
            if (pdf_is_array(ctx, contents))
                guarded(ctx, [&] { s = pdf_array_get(ctx, contents, i); });
            streams.push_back(s);
        }
    } else {
        streams.push_back(dict);
    }
    // A form's stream given as the object itself rather than a reference
    // (an annotation's appearance) is read through a reference to it:
    // MuPDF finds a stream's data only through its number.
    ObjRef formRef;
    if (holder->isForm() && dict && !pdf_is_indirect(ctx, dict)) {
        guarded(ctx, [&] {
            const int num = pdf_obj_parent_num(ctx, dict);
            if (num > 0 && pdf_obj_num_is_stream(ctx, doc, num))
                formRef.reset(pdf_new_indirect(ctx, doc, num, 0));
        });
        if (formRef)
            streams.back() = formRef.get();
    }
    const size_t bound = size_t(std::min<std::uint64_t>(memoryLimits().contentBytes, SIZE_MAX));
    holder->streamBytes.assign(streams.size(), 0);
    for (size_t i = 0; i < streams.size() && !stopped; ++i) {
        streamIndex = (int)i;
        BufferRef buf;
        pdf_obj *s = streams[i];
        bool cut = false, broken = false;
        guarded(ctx, [&] {
            if (pdf_is_stream(ctx, s))
                buf.reset(readContent(ctx, s, bound, &cut, &broken));
        });
        holder->truncated = holder->truncated || cut;
        // The whole data of a form tells how it ends, for the pages that
        // draw it.
        if (buf && holder->isForm() && !cut && !broken)
            noteFormEnding(ctx, doc, s, buf.get());
        if (buf)
            holder->streamBytes[i] = buf.get()->len;
        stopped = stopped || vy::cancelled();
        if (buf && !stopped)
            parseStream(buf.get());
    }
    if (stopped)
        return false;
    if (!streams.empty()) {
        // The end of the data belongs to the last stream.
        streamIndex = (int)streams.size() - 1;
        element();
    }
    if (holder->isForm()) {
        holder->openPath = curPath;
        holder->openClip = curPath.pts.empty() ? 0 : pendingClip;
    }
    mergeLinks();
    if (holder->isPage()) {
        for (const auto &kv : lastCTM)
            if (!firstCTM.count(kv.first))
                firstCTM[kv.first] = fz_identity;
        for (auto it = firstCTM.begin(); it != firstCTM.end();) {
            if (!lastCTM.count(it->first))
                it = firstCTM.erase(it);
            else
                ++it;
        }
        auto *page = static_cast<PageHolder *>(holder);
        page->firstCTM = firstCTM;
        page->lastCTM = lastCTM;
    }
    return true;
}

} // namespace parsing

bool parseHolder(fz_context *ctx, Holder *holder)
{
    bool complete = false;
    {
        parsing::Parser p(ctx, holder);
        complete = p.run();
    }
    if (!complete) {
        holder->objects.clear();
        holder->dirtyList.clear();
        holder->dirtyListOverflow = false;
        holder->invalidateStreamIndex();
        return false;
    }
    holder->streamIndex(); // while the objects are fresh in memory
    if (holder->isForm())
        static_cast<FormHolder *>(holder)->parsed = true;
    return true;
}

} // namespace content
} // namespace vy
