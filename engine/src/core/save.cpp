// Writing documents through the caller's FPDF_FILEWRITE.
#include "core/document.h"
#include "core/entry.h"
#include "core/scoped.h"
#include "core/xref_slots.h"
#include "fonts/font_program.h"
#include "fonts/font_use.h"

#include "fpdf_save.h"

#include <cstdio>
#include <cstdlib>
#include <libdeflate.h>
#include <string>
#include <unistd.h>

namespace vy {

fz_buffer *originalBytes(fz_context *ctx, FPDF_DOCUMENT document)
{
    if (document->data)
        return fz_keep_buffer(ctx, document->data);
    fz_stream *file = document->pdf->file;
    if (!file)
        fz_throw(ctx, FZ_ERROR_GENERIC, "no original file");
    fz_seek(ctx, file, 0, SEEK_SET);
    return fz_read_all(ctx, file, 1 << 16);
}

bool canAppend(fz_context *ctx, FPDF_DOCUMENT document)
{
    int ok = 0;
    vy::guarded(ctx, [&] {
        ok = pdf_can_be_saved_incrementally(ctx, document->pdf) && (document->pdf->file || document->data);
    });
    return ok != 0;
}

} // namespace vy

namespace {

using vy::canAppend;
using vy::originalBytes;

struct WriteState
{
    FPDF_FILEWRITE *sink;
    int64_t written;
};

// MuPDF asks the output for its position to build the xref table.
int64_t tellSink(fz_context *, void *opaque)
{
    return static_cast<WriteState *>(opaque)->written;
}

void writeToSink(fz_context *ctx, void *opaque, const void *data, size_t n)
{
    auto *state = static_cast<WriteState *>(opaque);
    const unsigned char *p = static_cast<const unsigned char *>(data);
    while (n) {
        const unsigned long chunk = static_cast<unsigned long>(n > (1u << 30) ? (1u << 30) : n);
        int ok = 0;
        try {
            ok = state->sink->WriteBlock(state->sink, p, chunk);
        } catch (...) {
            ok = 0;
        }
        if (!ok)
            fz_throw(ctx, FZ_ERROR_GENERIC, "the file writer refused the data");
        p += chunk;
        n -= chunk;
        state->written += chunk;
    }
}

// Incremental update: MuPDF appends to a file holding the original bytes,
// so the update is made in a private temporary file and then passed on.
// Throws EngineError.
void writeIncremental(fz_context *ctx, FPDF_DOCUMENT document, fz_output *out, const char *tmpPath)
{
    pdf_document *doc = document->pdf;
    const int64_t startxref = doc->startxref;
    const int64_t fileSize = doc->file_size;
    vy::BufferRef original;
    vy::BufferRef result;
    const bool written = vy::guarded(ctx, [&] {
        original.reset(originalBytes(ctx, document));
        fz_save_buffer(ctx, original.get(), tmpPath);
        pdf_write_options opts = pdf_default_write_options;
        opts.do_incremental = 1;
        pdf_save_document(ctx, document->pdf, tmpPath, &opts);
        result.reset(fz_read_file(ctx, tmpPath));
        unsigned char *bytes = nullptr;
        const size_t len = fz_buffer_storage(ctx, result.get(), &bytes);
        fz_write_data(ctx, out, bytes, len);
    });
    // MuPDF now takes the written file as the document's base; the
    // document still is the original, and the next save starts from it.
    doc->startxref = startxref;
    doc->file_size = fileSize;
    if (!written)
        throw vy::EngineError(FZ_ERROR_GENERIC, "incremental update failed");
}

// A full save writes every object of the file. One that cannot be parsed
// (the document opened and renders without it) is written as null, with a
// warning, rather than failing the whole save. Throws EngineError only
// when MuPDF cannot allocate.
void nullUnparsableObjects(fz_context *ctx, pdf_document *doc)
{
    int count = 0;
    vy::checked(ctx, [&] { count = pdf_xref_len(ctx, doc); });
    for (int num = 1; num < count; ++num) {
        bool live = false;
        vy::checked(ctx, [&] { live = vy::isLiveObject(ctx, doc, num); });
        if (!live || vy::guarded(ctx, [&] { pdf_cache_object(ctx, doc, num); }))
            continue;
        vy::checked(ctx, [&] {
            fz_warn(ctx, "object %d cannot be parsed: saved as null", num);
            pdf_update_object(ctx, doc, num, PDF_NULL);
        });
    }
}

bool isFontProgram(fz_context *ctx, pdf_obj *dict)
{
    pdf_obj *subtype = pdf_dict_get(ctx, dict, PDF_NAME(Subtype));
    return pdf_dict_get(ctx, dict, PDF_NAME(Length1)) || pdf_dict_get(ctx, dict, PDF_NAME(Length2))
           || pdf_dict_get(ctx, dict, PDF_NAME(Length3)) || pdf_name_eq(ctx, subtype, PDF_NAME(Type1C))
           || pdf_name_eq(ctx, subtype, PDF_NAME(CIDFontType0C)) || pdf_name_eq(ctx, subtype, PDF_NAME(OpenType));
}

// New streams are deflated whole by libdeflate, at its level 1. Content
// streams repeat the same few operators and numbers, where longer match
// searches find little more: on a page of 100,000 rectangles (2.7 MB of
// content) it writes 391 KB in 9 ms, where zlib took 35 ms at level 4 for
// 387 KB, 19 ms at level 1 for 454 KB and 175 ms at its default level.
constexpr int NewStreamDeflateLevel = 1;

// A libdeflate compressor for one save.
struct Compressor
{
    libdeflate_compressor *c = libdeflate_alloc_compressor(NewStreamDeflateLevel);
    ~Compressor() { libdeflate_free_compressor(c); }
    Compressor() = default;
    Compressor(const Compressor &) = delete;
    Compressor &operator=(const Compressor &) = delete;
};

// Streams made or changed since the document was opened (held in memory)
// without a filter are saved Flate-compressed, as files mostly hold their
// streams; they stay so in the document, so each is compressed once. Font
// programs are left as they are. Never throws.
void compressNewStreams(fz_context *ctx, FPDF_DOCUMENT document)
{
    pdf_document *doc = document->pdf;
    int count = 0;
    vy::guarded(ctx, [&] { count = pdf_xref_len(ctx, doc); });
    Compressor compressor;
    if (!compressor.c)
        return; // out of memory: the streams are saved as they are
    for (int num = 1; num < count; ++num) {
        vy::guarded(ctx, [&] {
            pdf_xref_entry *x = pdf_get_xref_entry(ctx, doc, num);
            if (!x || x->type != 'n' || !x->stm_buf || !pdf_is_dict(ctx, x->obj))
                return;
            pdf_obj *dict = x->obj;
            unsigned char *plain = nullptr;
            const size_t length = fz_buffer_storage(ctx, x->stm_buf, &plain);
            if (length < 128 || pdf_dict_get(ctx, dict, PDF_NAME(Filter))
                || pdf_dict_get(ctx, dict, PDF_NAME(DecodeParms)) || isFontProgram(ctx, dict))
                return;
            // Only the written part of the room the bound asks for is touched.
            const size_t bound = libdeflate_zlib_compress_bound(compressor.c, length);
            auto *packed = static_cast<unsigned char *>(fz_malloc(ctx, bound));
            const size_t packedLength = libdeflate_zlib_compress(compressor.c, plain, length, packed, bound);
            if (!packedLength || packedLength >= length) {
                fz_free(ctx, packed);
                return;
            }
            vy::BufferRef data;
            data.reset(fz_new_buffer_from_data(ctx, packed, packedLength));
            vy::ObjRef ref;
            ref.reset(pdf_new_indirect(ctx, doc, num, 0));
            fz_buffer *before = x->stm_buf;
            pdf_dict_put(ctx, dict, PDF_NAME(Filter), PDF_NAME(FlateDecode));
            vy::fonts::noteStreamCompressed(document, num, before, data.get());
            pdf_update_stream(ctx, doc, ref.get(), data.get(), 1);
        });
    }
}

// Writes the document to sink; incrementally through tmpPath when given.
// Throws EngineError.
void writeDocument(fz_context *ctx, FPDF_DOCUMENT document, FPDF_FILEWRITE *sink, FPDF_DWORD flags, int version,
                   const char *tmpPath)
{
    pdf_document *doc = document->pdf;
    WriteState state {sink, 0};
    vy::OutputRef out;
    vy::checked(ctx, [&] {
        out.reset(fz_new_output(ctx, 1 << 16, &state, writeToSink, nullptr, nullptr));
        out.get()->tell = tellSink;
    });
    if (tmpPath) {
        writeIncremental(ctx, document, out.get(), tmpPath);
        vy::checked(ctx, [&] { fz_close_output(ctx, out.get()); });
        return;
    }
    nullUnparsableObjects(ctx, doc);
    const int oldVersion = doc->version;
    const bool written = vy::guarded(ctx, [&] {
        pdf_write_options opts = pdf_default_write_options;
        if (document->collectGarbageOnSave)
            opts.do_garbage = 1;
        if (flags == FPDF_REMOVE_SECURITY)
            opts.do_encrypt = PDF_ENCRYPT_NONE;
        if (version >= 10 && version <= 20)
            doc->version = version;
        pdf_write_document(ctx, doc, out.get(), &opts);
        fz_close_output(ctx, out.get());
    });
    doc->version = oldVersion;
    if (!written)
        throw vy::EngineError(FZ_ERROR_GENERIC, "writing the document failed");
}

// A private temporary file for an incremental update; false when none
// can be made.
bool makeTempFile(char (&path)[64])
{
    const char *dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/vyengine-XXXXXX";
    if (pattern.size() >= sizeof path)
        pattern = "/tmp/vyengine-XXXXXX";
    pattern.copy(path, pattern.size());
    path[pattern.size()] = '\0';
    const int fd = mkstemp(path);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// Removes the temporary file when it goes away.
struct TempFileRemover
{
    const char *path;
    ~TempFileRemover()
    {
        if (path)
            std::remove(path);
    }
};

FPDF_BOOL save(FPDF_DOCUMENT document, FPDF_FILEWRITE *sink, FPDF_DWORD flags, int version)
{
    return vy::entry(0, [&](fz_context *ctx) {
        if (!document || !document->pdf || !sink || !sink->WriteBlock)
            return 0;
        // A repaired or new document has no sound original to append to: it
        // is written in full instead.
        // The file gets the page counts the tree holds.
        vy::makePageCountsTrue(ctx, document);
        const bool incremental = flags == FPDF_INCREMENTAL && canAppend(ctx, document);
        char tmpPath[64] = {0};
        if (incremental && !makeTempFile(tmpPath))
            return 0;
        TempFileRemover remover {incremental ? tmpPath : nullptr};
        // The file gets subsets of the engine's own fonts; the document keeps
        // them whole for later edits.
        vy::fonts::SaveSubsets subsets(ctx, document, incremental);
        compressNewStreams(ctx, document);
        vy::forgetSignatures(document);
        writeDocument(ctx, document, sink, flags, version, incremental ? tmpPath : nullptr);
        vy::forgetSignatures(document);
        return 1;
    });
}

} // namespace

extern "C" {

FPDF_BOOL FPDF_SaveAsCopy(FPDF_DOCUMENT document, FPDF_FILEWRITE *pFileWrite, FPDF_DWORD flags)
{
    return save(document, pFileWrite, flags, 0);
}

FPDF_BOOL FPDF_SaveWithVersion(FPDF_DOCUMENT document, FPDF_FILEWRITE *pFileWrite, FPDF_DWORD flags, int fileVersion)
{
    return save(document, pFileWrite, flags, fileVersion);
}

FPDF_BOOL VyPDF_CanSaveIncrementally(FPDF_DOCUMENT document)
{
    return vy::entry(0, [&](fz_context *ctx) { return document && document->pdf && canAppend(ctx, document) ? 1 : 0; });
}

} // extern "C"
