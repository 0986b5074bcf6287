// Writing documents through the caller's FPDF_FILEWRITE.
#include "engine_core.h"
#include "guarded.h"

#include "fpdf_save.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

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

// The bytes the document was opened from. Throws MuPDF errors.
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

// Incremental update: MuPDF appends to a file holding the original bytes,
// so the update is made in a private temporary file and then passed on.
void writeIncremental(fz_context *ctx, FPDF_DOCUMENT document, fz_output *out, const char *tmpPath)
{
    pdf_document *doc = document->pdf;
    const int64_t startxref = doc->startxref;
    const int64_t fileSize = doc->file_size;
    fz_buffer *original = nullptr;
    fz_buffer *result = nullptr;
    fz_var(original);
    fz_var(result);
    fz_try(ctx)
    {
        original = originalBytes(ctx, document);
        fz_save_buffer(ctx, original, tmpPath);
        pdf_write_options opts = pdf_default_write_options;
        opts.do_incremental = 1;
        pdf_save_document(ctx, document->pdf, tmpPath, &opts);
        result = fz_read_file(ctx, tmpPath);
        unsigned char *bytes = nullptr;
        const size_t len = fz_buffer_storage(ctx, result, &bytes);
        fz_write_data(ctx, out, bytes, len);
    }
    fz_always(ctx)
    {
        // MuPDF now takes the written file as the document's base; the
        // document still is the original, and the next save starts from it.
        doc->startxref = startxref;
        doc->file_size = fileSize;
        fz_drop_buffer(ctx, original);
        fz_drop_buffer(ctx, result);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

bool canAppend(fz_context *ctx, FPDF_DOCUMENT document)
{
    int ok = 0;
    vy::guarded(ctx, [&] {
        ok = pdf_can_be_saved_incrementally(ctx, document->pdf) && (document->pdf->file || document->data);
    });
    return ok != 0;
}

// Writes the document to sink; incrementally through tmpPath when given.
int writeDocument(fz_context *ctx, FPDF_DOCUMENT document, FPDF_FILEWRITE *sink, FPDF_DWORD flags, int version,
                  const char *tmpPath)
{
    pdf_document *doc = document->pdf;
    WriteState state {sink, 0};
    fz_output *out = nullptr;
    int ok = 1;
    const int oldVersion = doc->version;
    fz_var(out);
    fz_var(ok);
    fz_try(ctx)
    {
        out = fz_new_output(ctx, 1 << 16, &state, writeToSink, nullptr, nullptr);
        out->tell = tellSink;
        if (tmpPath) {
            writeIncremental(ctx, document, out, tmpPath);
        } else {
            pdf_write_options opts = pdf_default_write_options;
            if (flags == FPDF_REMOVE_SECURITY)
                opts.do_encrypt = PDF_ENCRYPT_NONE;
            if (version >= 10 && version <= 20)
                doc->version = version;
            pdf_write_document(ctx, doc, out, &opts);
        }
        fz_close_output(ctx, out);
    }
    fz_always(ctx)
    {
        doc->version = oldVersion;
        fz_drop_output(ctx, out);
    }
    fz_catch(ctx)
    {
        ok = 0;
    }
    return ok;
}

FPDF_BOOL save(FPDF_DOCUMENT document, FPDF_FILEWRITE *sink, FPDF_DWORD flags, int version)
{
    if (!document || !document->pdf || !sink || !sink->WriteBlock)
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return 0;

    // A repaired or new document has no sound original to append to: it
    // is written in full instead.
    const bool incremental = flags == FPDF_INCREMENTAL && canAppend(ctx, document);

    char tmpPath[64] = {0};
    if (incremental) {
        const char *dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/vyengine-XXXXXX";
        if (pattern.size() >= sizeof tmpPath)
            pattern = "/tmp/vyengine-XXXXXX";
        pattern.copy(tmpPath, pattern.size());
        const int fd = mkstemp(tmpPath);
        if (fd < 0)
            return 0;
        close(fd);
    }

    const int ok = writeDocument(ctx, document, sink, flags, version, incremental ? tmpPath : nullptr);
    if (incremental)
        std::remove(tmpPath);
    return ok;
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

} // extern "C"
