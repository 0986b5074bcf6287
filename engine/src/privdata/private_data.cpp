// Page-piece data dictionaries of the catalog and of pages, and their
// byte-string entries.
#include "core/entry.h"
#include "core/object_type.h"
#include "core/page.h"

#include "fpdf_pageobj.h"
#include "vypdf_private.h"

#include <cstring>

namespace {

// A handle is the dictionary's own pointer under another type. No reference is taken for it, so it
// is valid only while the document still holds that dictionary.
pdf_obj *dictOf(VYPDF_PRIVATEDATA handle)
{
    return reinterpret_cast<pdf_obj *>(handle);
}

VYPDF_PRIVATEDATA handleOf(pdf_obj *dict)
{
    return reinterpret_cast<VYPDF_PRIVATEDATA>(dict);
}

// The dictionary under key, resolved; null when it is none. Throws MuPDF
// errors.
pdf_obj *subDict(fz_context *ctx, pdf_obj *dict, const char *key)
{
    // The value may be a reference, so it is resolved first and callers get the dictionary itself.
    // The result is borrowed from the document.
    pdf_obj *v = pdf_resolve_indirect(ctx, pdf_dict_gets(ctx, dict, key));
    return pdf_is_dict(ctx, v) ? v : nullptr;
}

// A new direct dictionary under key. Throws MuPDF errors.
pdf_obj *putDict(fz_context *ctx, pdf_document *doc, pdf_obj *dict, const char *key)
{
    pdf_obj *fresh = pdf_new_dict(ctx, doc, 4);
    // The parent takes over the only reference, so fresh is borrowed from here on and must not be
    // dropped by the caller.
    pdf_dict_puts_drop(ctx, dict, key, fresh);
    return fresh;
}

// An empty string counts as no date, so such a dictionary is incomplete for a lookup and gets a
// date on creation.
bool hasDate(fz_context *ctx, pdf_obj *data)
{
    pdf_obj *date = pdf_dict_gets(ctx, data, "LastModified");
    return pdf_is_string(ctx, date) && pdf_to_str_len(ctx, date) > 0;
}

// The data dictionary under key in owner's PieceInfo: found when complete,
// or (with date) created and completed. Throws MuPDF errors.
pdf_obj *dataDict(fz_context *ctx, pdf_document *doc, pdf_obj *owner, const char *key, const char *date)
{
    pdf_obj *pieces = subDict(ctx, owner, "PieceInfo");
    // A null date means lookup only: nothing is written, and a dictionary lacking either Private
    // or a date is reported as absent.
    if (!date) {
        pdf_obj *data = pieces ? subDict(ctx, pieces, key) : nullptr;
        return data && subDict(ctx, data, "Private") && hasDate(ctx, data) ? data : nullptr;
    }
    if (!pieces)
        pieces = putDict(ctx, doc, owner, "PieceInfo");
    pdf_obj *data = subDict(ctx, pieces, key);
    if (!data)
        data = putDict(ctx, doc, pieces, key);
    // Remembered before Private is added, because the date below depends on whether it was there
    // at the start.
    const bool hadPrivate = subDict(ctx, data, "Private") != nullptr;
    if (!hadPrivate)
        putDict(ctx, doc, data, "Private");
    // A complete dictionary keeps its old date, so creating twice under one key returns the first
    // one unchanged. If Private was missing, the given date replaces even an existing one.
    if (!hadPrivate || !hasDate(ctx, data))
        pdf_dict_puts_drop(ctx, data, "LastModified", pdf_new_string(ctx, date, std::strlen(date)));
    return data;
}

// Finds or creates the data dictionary of the catalog or of a page.
VYPDF_PRIVATEDATA catalogData(FPDF_DOCUMENT document, const char *key, const char *date)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> VYPDF_PRIVATEDATA {
        if (!document || !document->pdf || !key)
            return nullptr;
        pdf_obj *data = nullptr;
        vy::checked(ctx, [&] {
            pdf_obj *catalog = pdf_dict_get(ctx, pdf_trailer(ctx, document->pdf), PDF_NAME(Root));
            // Root is normally a reference. Resolving it hands dataDict the catalog dictionary
            // itself; without a catalog, data stays null and so does the handle.
            if (pdf_is_dict(ctx, catalog))
                data = dataDict(ctx, document->pdf, pdf_resolve_indirect(ctx, catalog), key, date);
        });
        return handleOf(data);
    });
}

VYPDF_PRIVATEDATA pageData(FPDF_PAGE page, const char *key, const char *date)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> VYPDF_PRIVATEDATA {
        if (!page || !page->doc || !page->doc->pdf || !page->obj || !key)
            return nullptr;
        pdf_obj *data = nullptr;
        vy::checked(ctx, [&] {
            // Only a dictionary whose Type is Page gets or receives data; for anything else the
            // result is null.
            if (pdf_name_eq(ctx, pdf_dict_get(ctx, page->obj, PDF_NAME(Type)), PDF_NAME(Page)))
                data = dataDict(ctx, page->doc->pdf, page->obj, key, date);
        });
        return handleOf(data);
    });
}

} // namespace

extern "C" {

VYPDF_PRIVATEDATA VyPDFPrivateData_GetCatalogData(FPDF_DOCUMENT document, FPDF_BYTESTRING key)
{
    return catalogData(document, key, nullptr);
}

VYPDF_PRIVATEDATA VyPDFPrivateData_GetPageData(FPDF_PAGE page, FPDF_BYTESTRING key)
{
    return pageData(page, key, nullptr);
}

VYPDF_PRIVATEDATA VyPDFPrivateData_CreateCatalogData(FPDF_DOCUMENT document, FPDF_BYTESTRING key, FPDF_BYTESTRING date)
{
    // Null has to be refused here, since catalogData would take it as a lookup instead of a
    // creation.
    return date ? catalogData(document, key, date) : nullptr;
}

VYPDF_PRIVATEDATA VyPDFPrivateData_CreatePageData(FPDF_PAGE page, FPDF_BYTESTRING key, FPDF_BYTESTRING date)
{
    return date ? pageData(page, key, date) : nullptr;
}

int VyPDFPrivateData_GetType(VYPDF_PRIVATEDATA dict, FPDF_BYTESTRING key)
{
    return vy::entry(FPDF_OBJECT_UNKNOWN, [&](fz_context *ctx) {
        int type = FPDF_OBJECT_UNKNOWN;
        if (dict && key)
            vy::checked(ctx, [&] { type = vy::objectType(ctx, pdf_dict_gets(ctx, dictOf(dict), key), false); });
        return type;
    });
}

int VyPDFPrivateData_GetString(VYPDF_PRIVATEDATA dict, FPDF_BYTESTRING key, void *buffer, unsigned long buflen,
                               unsigned long *length)
{
    return vy::entry(0, [&](fz_context *ctx) {
        if (!dict || !key || !length)
            return 0;
        const char *data = nullptr;
        size_t size = 0;
        bool found = false;
        vy::checked(ctx, [&] {
            pdf_obj *v = pdf_dict_gets(ctx, dictOf(dict), key);
            // pdf_dict_gets returns the value unresolved, so a string stored as a reference is
            // turned down even though pdf_is_string accepts it.
            if (pdf_is_string(ctx, v) && !pdf_is_indirect(ctx, v)) {
                found = true;
                // This points into the string object, which stays in the dictionary, so it can
                // still be read after the block ends.
                data = pdf_to_str_buf(ctx, v);
                size = pdf_to_str_len(ctx, v);
            }
        });
        if (!found)
            return 0;
        *length = (unsigned long)size;
        // A caller can ask with a null buffer to learn the size, then call again with enough room.
        if (!buffer)
            return 1;
        // Nothing is copied in part. The length is already set, so the caller learns how much room
        // a 5-byte string needs when it offered 4.
        if (buflen < size)
            return 0;
        // The bytes are copied as they are, zeros included, and no terminator is added.
        std::memcpy(buffer, data, size);
        return 1;
    });
}

int VyPDFPrivateData_SetString(VYPDF_PRIVATEDATA dict, FPDF_BYTESTRING key, const void *bytes, unsigned long count)
{
    return vy::entry(0, [&](fz_context *ctx) {
        // Null bytes are accepted with a count of 0, which stores an empty string.
        if (!dict || !key || (!bytes && count))
            return 0;
        vy::checked(ctx, [&] {
            // The new string holds its own copy of the bytes and replaces whatever was under key;
            // the dictionary takes over its reference.
            pdf_dict_puts_drop(ctx, dictOf(dict), key, pdf_new_string(ctx, static_cast<const char *>(bytes), count));
        });
        return 1;
    });
}

} // extern "C"
