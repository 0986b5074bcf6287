// Opening and closing documents: from a file, from memory and through the
// caller's block reader, with passwords and the load error codes.
#include "core/document.h"
#include "core/document_registry.h"

#include "core/entry.h"
#include "core/file_stream.h"
#include "core/page.h"
#include "core/page_tree_check.h"
#include "core/scoped.h"
#include "core/strings.h"
#include "core/unsupported.h"

#include "fpdf_ext.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The load error for a MuPDF failure while opening or authenticating.
unsigned long loadErrorFor(const char *message)
{
    if (message && (std::strstr(message, "crypt") || std::strstr(message, "security handler")))
        return FPDF_ERR_SECURITY;
    return FPDF_ERR_FORMAT;
}

// Opens a document over stm into handle (new, not yet handed out) and
// authenticates it; data (may be null) are the bytes behind stm, which the
// document keeps. On failure sets the error code and returns false.
bool openStream(fz_context *ctx, fz_stream *stm, fz_buffer *data, const char *password, FPDF_DOCUMENT handle)
{
    vy::DocumentRef doc;
    int auth = 0;
    unsigned long error = FPDF_ERR_SUCCESS;
    try {
        vy::checked(ctx, [&] {
            doc.reset(pdf_open_document_with_stream(ctx, stm));
            if (pdf_needs_password(ctx, doc.get())) {
                auth = pdf_authenticate_password(ctx, doc.get(), password ? password : "");
                if (!auth)
                    error = FPDF_ERR_PASSWORD;
            } else {
                // Not encrypted, or the empty user password opened it; an
                // owner password given by the caller still unlocks all
                // permissions.
                auth = (password && *password) ? pdf_authenticate_password(ctx, doc.get(), password) : 1;
            }
            if (!error) {
                if (!pdf_dict_get(ctx, pdf_trailer(ctx, doc.get()), PDF_NAME(Root)))
                    fz_throw(ctx, FZ_ERROR_GENERIC, "no document catalog");
                if (pdf_count_pages(ctx, doc.get()) < 0)
                    fz_throw(ctx, FZ_ERROR_GENERIC, "bad page tree");
            }
        });
    } catch (const vy::EngineError &e) {
        error = loadErrorFor(e.what());
    }
    bool treeChecked = true;
    if (!error) {
        // Counts as written may be far off or loop; what the tree holds
        // counts. A long tree is read only in part here, the rest as the
        // page map reaches it. A tree that cannot be walked keeps what
        // MuPDF read.
        try {
            treeChecked = vy::checkPageTree(ctx, doc.get(), vy::kOpenPageTreeBudget);
        } catch (const vy::EngineError &) { }
    }
    if (error) {
        vy::setLastError(error);
        if (error == FPDF_ERR_SECURITY)
            vy::reportUnsupported(FPDF_UNSP_DOC_SECURITY);
        return false;
    }

    handle->pageTreeChecked = treeChecked;
    handle->ownerAuthenticated = doc.get()->crypt && (auth & 4);
    vy::guarded(ctx, [&] { handle->fileObjectCount = pdf_xref_len(ctx, doc.get()); });
    vy::guarded(ctx, [&] { vy::detectUnsupportedDocumentFeatures(ctx, doc.get()); });
    handle->data = data ? fz_keep_buffer(ctx, data) : nullptr;
    handle->pdf = doc.release();
    vy::registerDocument(handle);
    vy::setLastError(FPDF_ERR_SUCCESS);
    return true;
}

// Opens a copy of the bytes into handle.
bool openCopiedMemory(fz_context *ctx, const void *bytes, size_t size, const char *password, FPDF_DOCUMENT handle)
{
    if (!ctx) {
        vy::setLastError(FPDF_ERR_UNKNOWN);
        return false;
    }
    if (!bytes || !size) {
        vy::setLastError(FPDF_ERR_FORMAT);
        return false;
    }
    vy::BufferRef buf;
    vy::StreamRef stm;
    if (!vy::guarded(ctx, [&] {
            buf.reset(fz_new_buffer_from_copied_data(ctx, static_cast<const unsigned char *>(bytes), size));
            stm.reset(fz_open_buffer(ctx, buf.get()));
        })) {
        vy::setLastError(FPDF_ERR_UNKNOWN);
        return false;
    }
    return openStream(ctx, stm.get(), buf.get(), password, handle);
}

// The file as a stream, or null.
vy::StreamRef openFile(fz_context *ctx, const char *path)
{
    vy::StreamRef stm;
    vy::guarded(ctx, [&] { stm.reset(vy::openFileStream(ctx, path)); });
    return stm;
}

// Opens a document with open(ctx, handle), which fills the new handle and
// returns whether it opened. The handle is known to no other thread until
// it is returned, so the opening holds only its own lock with the engine
// lock shared: other threads load and record pages of other documents
// meanwhile (MuPDF allows one thread per document; the store, fonts and
// caches shared between documents are under MuPDF's own locks; the
// registry and the unsupported-feature callback have locks of their own).
// From inside another document's work (a callback) it opens under the
// engine lock, as every other call there.
template<typename Open>
FPDF_DOCUMENT openBeside(Open &&open)
{
    auto handle = std::make_unique<fpdf_document_t__>();
    const auto body = [&](fz_context *ctx) {
        vy::setLastError(FPDF_ERR_UNKNOWN);
        return open(ctx, handle.get());
    };
    const bool opened = vy::inDocumentWork() ? vy::entry<vy::Needs::Lock>(false, body)
                                             : vy::documentEntry<vy::Needs::Lock>(handle.get(), false, body);
    return opened ? handle.release() : nullptr;
}

// Drops what the document holds of MuPDF (its pages are closed already).
void dropDocument(fz_context *ctx, FPDF_DOCUMENT document)
{
    vy::dropPageMap(ctx, document);
    vy::guarded(ctx, [&] {
        pdf_drop_document(ctx, document->pdf);
        fz_drop_buffer(ctx, document->data);
    });
    // The decoded images, fonts and glyphs cached for the documents that
    // were open go with the last of them (what a recorded display list
    // still draws keeps references of its own); other threads drop their
    // glyphs and faces themselves (VyEngine_ReleaseThreadCaches).
    if (!vy::anyDocumentOpen()) {
        vy::detail::releaseThreadCaches();
        vy::guarded(ctx, [&] { fz_empty_store(ctx); });
    }
}

// Closes a document under its own lock with the engine lock shared, beside
// other threads' work on other documents, when nothing of it reaches past
// the document: no open pages (their handles stay valid after closing and
// lead other threads to the document), no form environment, annotation
// handles or page-object model (kept in engine-wide tables and callbacks).
// False when it did not close; the caller closes under the engine lock.
bool closeBeside(FPDF_DOCUMENT document)
{
    if (!document || vy::inDocumentWork())
        return false;
    const bool closed = vy::documentEntry<vy::Needs::Lock>(document, false, [&](fz_context *ctx) {
        if (!ctx || !document->openPages.empty() || document->formHandles > 0 || document->annots || document->content)
            return false;
        vy::unregisterDocument(document);
        document->fontSubsets.reset();
        document->fontUses.reset();
        dropDocument(ctx, document);
        return true;
    });
    // Deleted once its lock is let go.
    if (closed)
        delete document;
    return closed;
}

} // namespace

extern "C" {

FPDF_DOCUMENT FPDF_LoadDocument(FPDF_STRING file_path, FPDF_BYTESTRING password)
{
    return openBeside([&](fz_context *ctx, FPDF_DOCUMENT handle) {
        if (!ctx)
            return false;
        if (!file_path || !*file_path) {
            vy::setLastError(FPDF_ERR_FILE);
            return false;
        }
        // Paths are UTF-8; a path given as Latin-1 bytes is tried converted.
        vy::StreamRef stm = openFile(ctx, file_path);
        if (!stm && !vy::isValidUtf8(file_path))
            stm = openFile(ctx, vy::latin1ToUtf8(file_path).c_str());
        if (!stm) {
            vy::setLastError(FPDF_ERR_FILE);
            return false;
        }
        return openStream(ctx, stm.get(), nullptr, password, handle);
    });
}

FPDF_DOCUMENT FPDF_LoadMemDocument(const void *data_buf, int size, FPDF_BYTESTRING password)
{
    return openBeside([&](fz_context *ctx, FPDF_DOCUMENT handle) {
        if (size < 0) {
            vy::setLastError(FPDF_ERR_FORMAT);
            return false;
        }
        return openCopiedMemory(ctx, data_buf, size_t(size), password, handle);
    });
}

FPDF_DOCUMENT FPDF_LoadMemDocument64(const void *data_buf, size_t size, FPDF_BYTESTRING password)
{
    return openBeside([&](fz_context *ctx, FPDF_DOCUMENT handle) {
        return openCopiedMemory(ctx, data_buf, size, password, handle);
    });
}

FPDF_DOCUMENT FPDF_LoadCustomDocument(FPDF_FILEACCESS *access, FPDF_BYTESTRING password)
{
    return vy::entry<vy::Needs::Lock>(nullptr, [&](fz_context *ctx) -> FPDF_DOCUMENT {
        vy::setLastError(FPDF_ERR_UNKNOWN);
        if (!access || !access->m_GetBlock) {
            vy::setLastError(FPDF_ERR_FILE);
            return nullptr;
        }
        std::string bytes(access->m_FileLen, '\0');
        const unsigned long kChunk = 1u << 20;
        for (unsigned long pos = 0; pos < access->m_FileLen; pos += kChunk) {
            const unsigned long n = std::min(kChunk, access->m_FileLen - pos);
            if (!access->m_GetBlock(access->m_Param, pos, reinterpret_cast<unsigned char *>(&bytes[pos]), n)) {
                vy::setLastError(FPDF_ERR_FILE);
                return nullptr;
            }
        }
        auto handle = std::make_unique<fpdf_document_t__>();
        return openCopiedMemory(ctx, bytes.data(), bytes.size(), password, handle.get()) ? handle.release() : nullptr;
    });
}

void FPDF_CloseDocument(FPDF_DOCUMENT document)
{
    if (closeBeside(document))
        return;
    // Closing frees the handle even when the library has ended already.
    vy::entry<vy::Needs::Lock>([&](fz_context *ctx) {
        if (!document)
            return;
        // Pages still open lose their document but stay valid handles.
        for (FPDF_PAGE page : document->openPages) {
            if (ctx)
                vy::releasePageData(ctx, page);
            page->content.reset();
            page->doc = nullptr;
        }
        document->openPages.clear();
        vy::unregisterDocument(document);
        document->annots.reset();
        document->content.reset();
        document->fontSubsets.reset();
        document->fontUses.reset();
        if (ctx)
            dropDocument(ctx, document);
        delete document;
    });
}

int VyEngine_AnyDocumentOpen(void)
{
    return vy::entry<vy::Needs::Nothing>(0, [] { return vy::anyDocumentOpen() ? 1 : 0; });
}

} // extern "C"
