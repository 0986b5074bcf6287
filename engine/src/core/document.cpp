// Opening, creating and closing documents; document-level queries.
#include "engine_core.h"
#include "guarded.h"
#include "page_geometry.h"
#include "strings.h"

#include "fpdf_doc.h"
#include "fpdf_edit.h"
#include "fpdf_ext.h"
#include "vypdf_engine.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <ctime>
#include <string>

namespace {

// The load error for a MuPDF failure while opening or authenticating.
unsigned long loadErrorFor(fz_context *ctx)
{
    // The failure kind is read from the message text: a message with "encryption" in it contains
    // "crypt" and gives FPDF_ERR_SECURITY, while any other text, or none, counts as a malformed
    // file. Call this only inside fz_catch, while the caught message is still the current one.
    const char *msg = fz_caught_message(ctx);
    if (msg && (std::strstr(msg, "crypt") || std::strstr(msg, "security handler")))
        return FPDF_ERR_SECURITY;
    return FPDF_ERR_FORMAT;
}

// Opens a document over stm (not taken over) and authenticates it. On
// failure sets the error code and returns null.
FPDF_DOCUMENT openStream(fz_context *ctx, fz_stream *stm, fz_buffer *data, const char *password)
{
    pdf_document *doc = nullptr;
    int auth = 0;
    int pages = 0;
    unsigned long error = FPDF_ERR_SUCCESS;
    // fz_try is built on setjmp, so locals changed inside the block and read after a throw must be
    // marked with fz_var. Without it, doc could be seen as null below and the opened document
    // would leak.
    fz_var(doc);
    fz_var(auth);
    fz_var(pages);
    fz_var(error);
    fz_try(ctx)
    {
        doc = pdf_open_document_with_stream(ctx, stm);
        if (pdf_needs_password(ctx, doc)) {
            // A null password is tried as the empty one. A refusal is recorded in error rather
            // than thrown, so that it stays FPDF_ERR_PASSWORD and is not sorted by loadErrorFor.
            auth = pdf_authenticate_password(ctx, doc, password ? password : "");
            if (!auth)
                error = FPDF_ERR_PASSWORD;
        } else {
            // Not encrypted, or the empty user password opened it; an owner
            // password given by the caller still unlocks all permissions.
            auth = (password && *password) ? pdf_authenticate_password(ctx, doc, password) : 1;
        }
        // Reading the catalog and counting the pages here makes a file with a broken structure
        // fail at opening instead of at the first page request. It is skipped after a refused
        // password, because the contents cannot be decrypted then.
        if (!error) {
            if (!pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)))
                fz_throw(ctx, FZ_ERROR_GENERIC, "no document catalog");
            pages = pdf_count_pages(ctx, doc);
            if (pages < 0)
                fz_throw(ctx, FZ_ERROR_GENERIC, "bad page tree");
        }
    }
    fz_catch(ctx)
    {
        error = loadErrorFor(ctx);
    }
    if (error) {
        // Both a refused password and a caught failure end here. doc is still null when the open
        // call itself threw, and pdf_drop_document accepts that.
        vy::guarded(ctx, [&] { pdf_drop_document(ctx, doc); });
        vy::setLastError(error);
        if (error == FPDF_ERR_SECURITY)
            vy::reportUnsupported(FPDF_UNSP_DOC_SECURITY);
        return nullptr;
    }

    FPDF_DOCUMENT handle = new (std::nothrow) fpdf_document_t__;
    if (!handle) {
        pdf_drop_document(ctx, doc);
        vy::setLastError(FPDF_ERR_UNKNOWN);
        return nullptr;
    }
    // From here the handle owns the pdf, and FPDF_CloseDocument releases it.
    handle->pdf = doc;
    // The handle takes its own reference to the bytes, so the caller can drop its buffer as soon
    // as this returns. Documents opened from a file have no buffer and keep null here.
    handle->data = data ? fz_keep_buffer(ctx, data) : nullptr;
    // MuPDF answers authentication with bits, where 2 stands for the user password and 4 for the
    // owner password. A result of 6 gives 6 & 4 = 4, so the owner is recognized; 2 gives 0, and
    // the permissions in the file apply.
    handle->ownerAuthenticated = doc->crypt && (auth & 4);
    // These two steps are guarded one by one because the document is usable without them. A
    // failure leaves fileObjectCount at 0 or cuts the feature check short, and the open still
    // succeeds.
    vy::guarded(ctx, [&] { handle->fileObjectCount = pdf_xref_len(ctx, doc); });
    vy::guarded(ctx, [&] { vy::detectUnsupportedDocumentFeatures(ctx, doc); });
    vy::setLastError(FPDF_ERR_SUCCESS);
    return handle;
}

// Opens a document over buf and takes over neither the buffer nor a reference to it; openStream
// keeps one for the handle.
FPDF_DOCUMENT openBuffer(fz_context *ctx, fz_buffer *buf, const char *password)
{
    fz_stream *stm = nullptr;
    if (!vy::guarded(ctx, [&] { stm = fz_open_buffer(ctx, buf); })) {
        vy::setLastError(FPDF_ERR_UNKNOWN);
        return nullptr;
    }
    FPDF_DOCUMENT result = openStream(ctx, stm, buf, password);
    // The pdf document holds its own reference to the stream, so this one is dropped whether or
    // not the open succeeded.
    fz_drop_stream(ctx, stm);
    return result;
}

// Shared path of the loaders that get their bytes from memory. The engine lock is held from here
// until the handle is complete.
FPDF_DOCUMENT openCopiedMemory(const void *data, size_t size, const char *password)
{
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx) {
        vy::setLastError(FPDF_ERR_UNKNOWN);
        return nullptr;
    }
    if (!data || !size) {
        vy::setLastError(FPDF_ERR_FORMAT);
        return nullptr;
    }
    fz_buffer *buf = nullptr;
    // The bytes are copied because MuPDF goes on reading from them after the open. The caller may
    // therefore free or reuse its memory once the load returns.
    const bool copied = vy::guarded(
            ctx, [&] { buf = fz_new_buffer_from_copied_data(ctx, static_cast<const unsigned char *>(data), size); });
    if (!copied) {
        vy::setLastError(FPDF_ERR_UNKNOWN);
        return nullptr;
    }
    FPDF_DOCUMENT result = openBuffer(ctx, buf, password);
    fz_drop_buffer(ctx, buf);
    return result;
}

// Returns null when the file cannot be opened. No error code is set, so that FPDF_LoadDocument can
// try a second spelling of the path first.
fz_stream *tryOpenFile(fz_context *ctx, const char *path)
{
    fz_stream *stm = nullptr;
    vy::guarded(ctx, [&] { stm = fz_open_file(ctx, path); });
    return stm;
}

} // namespace

namespace vy {

// Returns null for an index outside 0 to count - 1. The result is a borrowed reference that must
// not be dropped. MuPDF errors pass through, so callers run this inside vy::guarded or fz_try.
pdf_obj *pageObjectAt(fz_context *ctx, FPDF_DOCUMENT doc, int index)
{
    if (!doc || !doc->pdf || index < 0 || index >= pdf_count_pages(ctx, doc->pdf))
        return nullptr;
    return pdf_lookup_page_obj(ctx, doc->pdf, index);
}

void detectUnsupportedDocumentFeatures(fz_context *ctx, pdf_document *doc)
{
    // MuPDF's dictionary and array getters accept null and give null or 0 back, so the chained
    // lookups below need no check at each level.
    pdf_obj *root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
    if (!pdf_is_dict(ctx, root))
        return;
    // Portfolios, attachments and shared reviews each end the check.
    if (pdf_dict_get(ctx, root, PDF_NAME(Collection))) {
        reportUnsupported(FPDF_UNSP_DOC_PORTABLECOLLECTION);
        return;
    }
    pdf_obj *names = pdf_dict_get(ctx, root, PDF_NAME(Names));
    if (pdf_dict_get(ctx, names, PDF_NAME(EmbeddedFiles))) {
        reportUnsupported(FPDF_UNSP_DOC_ATTACHMENT);
        return;
    }
    pdf_obj *scripts = pdf_dict_get(ctx, pdf_dict_get(ctx, names, PDF_NAME(JavaScript)), PDF_NAME(Names));
    // A name tree's Names array alternates names and values. The loop compares every entry, and a
    // value that is no string reads as "", which never matches.
    for (int i = 0, n = pdf_array_len(ctx, scripts); i < n; ++i) {
        if (!std::strcmp(pdf_to_text_string(ctx, pdf_array_get(ctx, scripts, i)),
                         "com.adobe.acrobat.SharedReview.Register")) {
            reportUnsupported(FPDF_UNSP_DOC_SHAREDREVIEW);
            return;
        }
    }

    // Shared forms are announced in the XMP metadata by a workflow type.
    pdf_obj *meta = pdf_dict_get(ctx, root, PDF_NAME(Metadata));
    if (pdf_is_stream(ctx, meta)) {
        fz_buffer *buf = nullptr;
        fz_var(buf);
        fz_try(ctx)
        {
            buf = pdf_load_stream(ctx, meta);
            // fz_string_from_buffer ends the data with a zero byte, which the string searches
            // below rely on.
            const char *text = fz_string_from_buffer(ctx, buf);
            const char *tag = std::strstr(text, "<adhocwf:workflowType");
            const char *close = tag ? std::strchr(tag, '>') : nullptr;
            // A tag closed as "/>" has no content to read. Otherwise the number follows the
            // bracket: for "<adhocwf:workflowType>1</" close points at ">", atoi reads 1 and stops
            // at "<", and the ACROBAT kind is reported.
            if (close && close[-1] != '/') {
                switch (std::atoi(close + 1)) {
                case 0:
                    reportUnsupported(FPDF_UNSP_DOC_SHAREDFORM_EMAIL);
                    break;
                case 1:
                    reportUnsupported(FPDF_UNSP_DOC_SHAREDFORM_ACROBAT);
                    break;
                case 2:
                    reportUnsupported(FPDF_UNSP_DOC_SHAREDFORM_FILESYSTEM);
                    break;
                default:
                    break;
                }
            }
        }
        fz_always(ctx)
        {
            fz_drop_buffer(ctx, buf);
        }
        // Unreadable metadata is ignored, so the XFA check below still runs.
        fz_catch(ctx) { }
    }

    // There is no XFA support: such forms show their AcroForm fallback.
    if (pdf_dict_get(ctx, pdf_dict_get(ctx, root, PDF_NAME(AcroForm)), PDF_NAME(XFA)))
        reportUnsupported(FPDF_UNSP_DOC_XFAFORM);
}

// Reports each matching annotation on the page, so the same feature is reported twice when two
// annotations have it.
void detectUnsupportedPageFeatures(fz_context *ctx, pdf_obj *page)
{
    pdf_obj *annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    const int n = pdf_array_len(ctx, annots);
    for (int i = 0; i < n; ++i) {
        pdf_obj *annot = pdf_array_get(ctx, annots, i);
        pdf_obj *subtype = pdf_dict_get(ctx, annot, PDF_NAME(Subtype));
        // A missing or malformed Subtype reads as "", which matches none of the names below.
        const char *name = pdf_to_name(ctx, subtype);
        if (!std::strcmp(name, "3D"))
            reportUnsupported(FPDF_UNSP_ANNOT_3DANNOT);
        else if (!std::strcmp(name, "Movie"))
            reportUnsupported(FPDF_UNSP_ANNOT_MOVIE);
        else if (!std::strcmp(name, "Sound"))
            reportUnsupported(FPDF_UNSP_ANNOT_SOUND);
        else if (!std::strcmp(name, "RichMedia"))
            reportUnsupported(FPDF_UNSP_ANNOT_SCREEN_RICHMEDIA);
        else if (!std::strcmp(name, "Screen")) {
            pdf_obj *it = pdf_dict_gets(ctx, annot, "IT");
            // IT is accepted as a name or as a string. When it is missing, kind is "" and the
            // annotation counts as media; only "Img" marks a screen annotation that goes
            // unreported.
            const char *kind = pdf_is_name(ctx, it) ? pdf_to_name(ctx, it) : pdf_to_text_string(ctx, it);
            if (std::strcmp(kind, "Img") != 0)
                reportUnsupported(FPDF_UNSP_ANNOT_SCREEN_MEDIA);
        } else if (!std::strcmp(name, "FileAttachment"))
            reportUnsupported(FPDF_UNSP_ANNOT_ATTACHMENT);
        else if (!std::strcmp(name, "Widget")) {
            pdf_obj *ft = pdf_dict_get(ctx, annot, PDF_NAME(FT));
            // Only widgets that carry the signature field type themselves are reported; other form
            // fields pass silently.
            if (pdf_name_eq(ctx, ft, PDF_NAME(Sig)))
                reportUnsupported(FPDF_UNSP_ANNOT_SIG);
        }
    }
}

} // namespace vy

extern "C" {

// Opens the file as a stream that the document goes on reading from, instead of loading it into
// memory.
FPDF_DOCUMENT FPDF_LoadDocument(FPDF_STRING file_path, FPDF_BYTESTRING password)
{
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx) {
        vy::setLastError(FPDF_ERR_UNKNOWN);
        return nullptr;
    }
    if (!file_path || !*file_path) {
        vy::setLastError(FPDF_ERR_FILE);
        return nullptr;
    }
    // Paths are UTF-8; a path given as Latin-1 bytes is tried converted.
    fz_stream *stm = tryOpenFile(ctx, file_path);
    // A path that is valid UTF-8 is not converted, as that would turn it into a different name. A
    // lone byte E9 before ".pdf" is not valid UTF-8, so it is retried as the two bytes C3 A9.
    if (!stm && !vy::isValidUtf8(file_path))
        stm = tryOpenFile(ctx, vy::latin1ToUtf8(file_path).c_str());
    if (!stm) {
        vy::setLastError(FPDF_ERR_FILE);
        return nullptr;
    }
    FPDF_DOCUMENT result = openStream(ctx, stm, nullptr, password);
    fz_drop_stream(ctx, stm);
    return result;
}

FPDF_DOCUMENT FPDF_LoadMemDocument(const void *data_buf, int size, FPDF_BYTESTRING password)
{
    // This check must come before the cast: as a size_t, -1 would become the largest possible
    // size.
    if (size < 0) {
        vy::setLastError(FPDF_ERR_FORMAT);
        return nullptr;
    }
    return openCopiedMemory(data_buf, size_t(size), password);
}

FPDF_DOCUMENT FPDF_LoadMemDocument64(const void *data_buf, size_t size, FPDF_BYTESTRING password)
{
    return openCopiedMemory(data_buf, size, password);
}

// Fetches the whole document through the caller's callback before opening it. The access structure
// is not needed after the call returns, since the document works on its own copy.
FPDF_DOCUMENT FPDF_LoadCustomDocument(FPDF_FILEACCESS *access, FPDF_BYTESTRING password)
{
    if (!access || !access->m_GetBlock) {
        vy::setLastError(FPDF_ERR_FILE);
        return nullptr;
    }
    std::string bytes;
    // The length comes from the caller and may be too large to allocate. The exception is caught
    // here because it must not leave a C function.
    try {
        bytes.resize(access->m_FileLen);
    } catch (...) {
        vy::setLastError(FPDF_ERR_UNKNOWN);
        return nullptr;
    }
    const unsigned long kChunk = 1u << 20;
    for (unsigned long pos = 0; pos < access->m_FileLen; pos += kChunk) {
        // The last block is cut to what remains. For a length of 2,500,000 the blocks are
        // 1,048,576, 1,048,576 and 402,848 bytes.
        const unsigned long n = std::min(kChunk, access->m_FileLen - pos);
        // A zero return from the callback means the block could not be read, and the whole load is
        // given up.
        if (!access->m_GetBlock(access->m_Param, pos, reinterpret_cast<unsigned char *>(&bytes[pos]), n)) {
            vy::setLastError(FPDF_ERR_FILE);
            return nullptr;
        }
    }
    // A length of 0 skips the loop and is refused in openCopiedMemory, which takes no empty input.
    return openCopiedMemory(bytes.data(), bytes.size(), password);
}

// Takes the document apart from the outside in: page data first, then the document's content data,
// then the pdf and its bytes, and the handle last. A null handle is ignored.
void FPDF_CloseDocument(FPDF_DOCUMENT document)
{
    if (!document)
        return;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    // Pages still open lose their document but stay valid handles.
    for (FPDF_PAGE page : document->openPages) {
        if (ctx)
            vy::releasePageData(ctx, page);
        page->content.reset();
        // With doc cleared, a page handle closed later does not reach into the deleted document.
        page->doc = nullptr;
    }
    document->openPages.clear();
    document->content.reset();
    if (ctx) {
        fz_try(ctx)
        {
            // The order matters: the pdf may still read from the buffer, so the buffer goes after
            // it.
            pdf_drop_document(ctx, document->pdf);
            fz_drop_buffer(ctx, document->data);
        }
        fz_catch(ctx) { }
    }
    // The handle is deleted outside the try block, so it goes even when dropping the pdf threw.
    delete document;
}

FPDF_BOOL FPDF_GetFileVersion(FPDF_DOCUMENT doc, int *fileVersion)
{
    if (!doc || !doc->pdf || !fileVersion)
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return 0;
    // MuPDF gives the version as ten times its number, so PDF 1.7 is 17. A failed read leaves v at
    // 0, and then the caller's variable is not written.
    int v = 0;
    vy::guarded(ctx, [&] { v = pdf_version(ctx, doc->pdf); });
    if (v <= 0)
        return 0;
    *fileVersion = v;
    return 1;
}

unsigned long FPDF_GetDocPermissions(FPDF_DOCUMENT document)
{
    if (!document || !document->pdf)
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return 0;
    // Without encryption there are no restrictions, and the owner password lifts them; both cases
    // report every permission bit as set.
    if (!document->pdf->crypt || document->ownerAuthenticated)
        return 0xFFFFFFFFul;
    unsigned long p = 0;
    // The permissions are a signed int. Going through unsigned int keeps a 64-bit long from being
    // sign-extended: -4 becomes 0xFFFFFFFC and not 0xFFFFFFFFFFFFFFFC. A failed read leaves 0,
    // which grants nothing.
    vy::guarded(ctx, [&] { p = (unsigned long)(unsigned int)pdf_document_permissions(ctx, document->pdf); });
    return p;
}

// Returns -1 for a document that is not encrypted as well as for a failed query.
int FPDF_GetSecurityHandlerRevision(FPDF_DOCUMENT document)
{
    if (!document || !document->pdf || !document->pdf->crypt)
        return -1;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return -1;
    int r = -1;
    vy::guarded(ctx, [&] { r = pdf_crypt_revision(ctx, document->pdf->crypt); });
    return r;
}

int FPDF_GetPageCount(FPDF_DOCUMENT document)
{
    if (!document || !document->pdf)
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return 0;
    int n = 0;
    vy::guarded(ctx, [&] { n = pdf_count_pages(ctx, document->pdf); });
    return n < 0 ? 0 : n;
}

// Reads the size from the page dictionary without opening a page handle. The outputs are written
// only on success.
FPDF_BOOL FPDF_GetPageSizeByIndex(FPDF_DOCUMENT document, int page_index, double *width, double *height)
{
    if (!document || !width || !height)
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return 0;
    float w = 0, h = 0;
    int ok = 0;
    vy::guarded(ctx, [&] {
        if (pdf_obj *page = vy::pageObjectAt(ctx, document, page_index)) {
            vy::GetPageSizeFromDict(ctx, page, &w, &h);
            // Set last, so that an error thrown while the size is computed leaves ok at 0.
            ok = 1;
        }
    });
    if (ok) {
        *width = w;
        *height = h;
    }
    return ok;
}

FPDF_BOOL FPDF_GetPageSizeByIndexF(FPDF_DOCUMENT document, int page_index, FS_SIZEF *size)
{
    double w = 0, h = 0;
    // The locking and the index checks happen in the double version. Its values started as floats,
    // so converting them back loses nothing.
    if (!size || !FPDF_GetPageSizeByIndex(document, page_index, &w, &h))
        return 0;
    size->width = float(w);
    size->height = float(h);
    return 1;
}

// Returns 0 when there is no information dictionary. When there is one but the tag is missing, or
// holds neither string nor name, empty text goes to copyOutUtf16 and its result is returned.
unsigned long FPDF_GetMetaText(FPDF_DOCUMENT document, FPDF_BYTESTRING tag, void *buffer, unsigned long buflen)
{
    if (!document || !document->pdf || !tag)
        return 0;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return 0;
    std::string *text = nullptr;
    bool hasInfo = false;
    try {
        text = new std::string;
    } catch (...) {
        return 0;
    }
    const bool read = vy::guarded(ctx, [&] {
        pdf_obj *info = pdf_dict_get(ctx, pdf_trailer(ctx, document->pdf), PDF_NAME(Info));
        if (pdf_is_dict(ctx, info)) {
            hasInfo = true;
            pdf_obj *v = pdf_dict_gets(ctx, info, tag);
            if (pdf_is_string(ctx, v))
                text->assign(pdf_to_text_string(ctx, v));
            else if (pdf_is_name(ctx, v))
                text->assign(pdf_to_name(ctx, v));
        }
    });
    // A read that failed midway counts as no dictionary, so partly read text is not handed out.
    if (!read)
        hasInfo = false;
    unsigned long n = hasInfo ? vy::copyOutUtf16(*text, buffer, buflen) : 0;
    delete text;
    return n;
}

int FPDFDoc_GetPageMode(FPDF_DOCUMENT document)
{
    if (!document || !document->pdf)
        return PAGEMODE_UNKNOWN;
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return PAGEMODE_UNKNOWN;
    int mode = PAGEMODE_UNKNOWN;
    const bool read = vy::guarded(ctx, [&] {
        pdf_obj *root = pdf_dict_get(ctx, pdf_trailer(ctx, document->pdf), PDF_NAME(Root));
        if (pdf_is_dict(ctx, root)) {
            pdf_obj *pm = pdf_dict_gets(ctx, root, "PageMode");
            // The mode is accepted as a name or as a string, and compared without regard to case.
            // A missing or empty entry means UseNone, while an unknown word leaves
            // PAGEMODE_UNKNOWN.
            const char *name = pdf_is_name(ctx, pm) ? pdf_to_name(ctx, pm) : pdf_to_text_string(ctx, pm);
            if (!pm || !*name || !strcasecmp(name, "UseNone"))
                mode = PAGEMODE_USENONE;
            else if (!strcasecmp(name, "UseOutlines"))
                mode = PAGEMODE_USEOUTLINES;
            else if (!strcasecmp(name, "UseThumbs"))
                mode = PAGEMODE_USETHUMBS;
            else if (!strcasecmp(name, "FullScreen"))
                mode = PAGEMODE_FULLSCREEN;
            else if (!strcasecmp(name, "UseOC"))
                mode = PAGEMODE_USEOC;
            else if (!strcasecmp(name, "UseAttachments"))
                mode = PAGEMODE_USEATTACHMENTS;
        }
    });
    return read ? mode : PAGEMODE_UNKNOWN;
}

FPDF_DOCUMENT FPDF_CreateNewDocument(void)
{
    vy::EngineLock lock;
    fz_context *ctx = vy::ctx();
    if (!ctx)
        return nullptr;
    pdf_document *doc = nullptr;
    pdf_obj *info = nullptr;
    fz_var(doc);
    fz_var(info);
    char date[64];
    {
        std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 are written as 2024 and 03. The
        // time is local, with no offset from UTC.
        std::snprintf(date, sizeof date, "D:%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    }
    fz_try(ctx)
    {
        doc = pdf_create_document(ctx);
        info = pdf_new_dict(ctx, doc, 4);
        pdf_dict_put_string(ctx, info, PDF_NAME(CreationDate), date, std::strlen(date));
        pdf_dict_put_text_string(ctx, info, PDF_NAME(Creator), "PDF Quillmark Pro");
        // pdf_add_object stores the dictionary and returns a new reference to it, which
        // pdf_dict_put_drop hands to the trailer. The reference in info remains this function's
        // own and is dropped in fz_always.
        pdf_obj *ref = pdf_add_object(ctx, doc, info);
        pdf_dict_put_drop(ctx, pdf_trailer(ctx, doc), PDF_NAME(Info), ref);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, info);
    }
    fz_catch(ctx)
    {
        pdf_drop_document(ctx, doc);
        return nullptr;
    }
    FPDF_DOCUMENT handle = new (std::nothrow) fpdf_document_t__;
    if (!handle) {
        pdf_drop_document(ctx, doc);
        return nullptr;
    }
    // The other fields keep their defaults: no source bytes and a file object count of 0. As the
    // new pdf has no encryption, FPDF_GetDocPermissions grants everything.
    handle->pdf = doc;
    return handle;
}

} // extern "C"
