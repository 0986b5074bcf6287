// Reading a document's file: a stream over the file descriptor that reads
// blocks with pread and serves a seek into the block it holds without
// reading again. MuPDF's own file stream seeks the C stream and reads anew
// for every object, which made opening a long document mostly system calls
// (the page-tree check reads every page dictionary, one seek each).
#ifndef VY_ENGINE_FILE_STREAM_H
#define VY_ENGINE_FILE_STREAM_H

extern "C" {
#include <mupdf/fitz.h>
}

namespace vy {

// A stream over the file at path (UTF-8 or the bytes as given), or null
// when it cannot be opened. Throws MuPDF errors.
fz_stream *openFileStream(fz_context *ctx, const char *path);

} // namespace vy

#endif
