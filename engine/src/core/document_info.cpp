// Document-level queries: file version, permissions, security handler,
// page count, information dictionary and page mode.
#include "core/document.h"

#include "core/entry.h"
#include "core/strings.h"

#include "fpdf_doc.h"
#include "fpdf_ext.h"

#include <string>
#include <strings.h>

extern "C" {

FPDF_BOOL FPDF_GetFileVersion(FPDF_DOCUMENT doc, int *fileVersion)
{
    // The handle is checked inside the entry body, so its fields are read only there. The first
    // argument to vy::entry is the same value the body returns when it refuses.
    return vy::entry(0, [&](fz_context *ctx) {
        if (!doc || !doc->pdf || !fileVersion)
            return 0;
        int v = 0;
        vy::guarded(ctx, [&] { v = pdf_version(ctx, doc->pdf); });
        // v is still 0 when the read failed, so a failure and a meaningless version are refused
        // alike and fileVersion stays untouched. PDF 1.7 is reported as 17.
        if (v <= 0)
            return 0;
        *fileVersion = v;
        return 1;
    });
}

unsigned long FPDF_GetDocPermissions(FPDF_DOCUMENT document)
{
    // The return type is spelled out because the body returns both the int 0 and an unsigned long,
    // from which the compiler could not deduce one type.
    return vy::entry(0ul, [&](fz_context *ctx) -> unsigned long {
        if (!document || !document->pdf)
            return 0;
        // The owner password matters only with encryption; either condition alone sets all 32
        // permission bits.
        if (!document->pdf->crypt || document->ownerAuthenticated)
            return 0xFFFFFFFFul;
        unsigned long p = 0;
        vy::guarded(ctx, [&] { p = (unsigned long)(unsigned int)pdf_document_permissions(ctx, document->pdf); });
        return p;
    });
}

int FPDF_GetSecurityHandlerRevision(FPDF_DOCUMENT document)
{
    return vy::entry(-1, [&](fz_context *ctx) {
        // No encryption gives -1, the same answer as a failed read.
        if (!document || !document->pdf || !document->pdf->crypt)
            return -1;
        int r = -1;
        vy::guarded(ctx, [&] { r = pdf_crypt_revision(ctx, document->pdf->crypt); });
        return r;
    });
}

int FPDF_GetPageCount(FPDF_DOCUMENT document)
{
    return vy::entry(0, [&](fz_context *ctx) {
        if (!document || !document->pdf)
            return 0;
        int n = 0;
        vy::guarded(ctx, [&] { n = pdf_count_pages(ctx, document->pdf); });
        // A negative count is never passed on, so callers can use the result as a loop bound.
        return n < 0 ? 0 : n;
    });
}

unsigned long FPDF_GetMetaText(FPDF_DOCUMENT document, FPDF_BYTESTRING tag, void *buffer, unsigned long buflen)
{
    return vy::entry(0ul, [&](fz_context *ctx) -> unsigned long {
        if (!document || !document->pdf || !tag)
            return 0;
        bool hasInfo = false;
        // This points at text owned by the document's objects, not at a copy, so it has to be
        // converted before the document can change. That is why copyOutUtf16 runs inside the entry
        // body.
        const char *text = "";
        const bool read = vy::guarded(ctx, [&] {
            pdf_obj *info = pdf_dict_get(ctx, pdf_trailer(ctx, document->pdf), PDF_NAME(Info));
            if (pdf_is_dict(ctx, info)) {
                hasInfo = true;
                pdf_obj *v = pdf_dict_gets(ctx, info, tag);
                if (pdf_is_string(ctx, v))
                    text = pdf_to_text_string(ctx, v);
                else if (pdf_is_name(ctx, v))
                    text = pdf_to_name(ctx, v);
            }
        });
        // An Info dictionary without the tag still reaches copyOutUtf16 with empty text; only a
        // missing dictionary or a failed read gives 0 directly.
        return read && hasInfo ? vy::copyOutUtf16(text, buffer, buflen) : 0;
    });
}

// Sets one entry of the information dictionary, replacing an earlier value under the same tag. An
// empty tag is refused, but an empty value is stored as an empty string.
FPDF_BOOL VyPDF_SetMetaText(FPDF_DOCUMENT document, FPDF_BYTESTRING tag, FPDF_WIDESTRING value)
{
    return vy::entry(0, [&](fz_context *ctx) -> FPDF_BOOL {
        if (!document || !document->pdf || !tag || !*tag || !value)
            return 0;
        // Converted before the guarded part, so the string lives outside the code that MuPDF
        // errors can jump out of.
        const std::string text = vy::wideToUtf8(value);
        const char *utf8 = text.c_str();
        pdf_document *pdf = document->pdf;
        return vy::guarded(ctx,
                           [&] {
                               pdf_obj *trailer = pdf_trailer(ctx, pdf);
                               pdf_obj *info = pdf_dict_get(ctx, trailer, PDF_NAME(Info));
                               // A document may have no Info dictionary, or something else in its
                               // place; a new one is then added as an indirect object.
                               if (!pdf_is_dict(ctx, info)) {
                                   info = pdf_add_new_dict(ctx, pdf, 4);
                                   // The trailer takes over the reference. info stays usable below
                                   // because the trailer now keeps it alive.
                                   pdf_dict_put_drop(ctx, trailer, PDF_NAME(Info), info);
                               }
                               pdf_dict_puts_drop(ctx, info, tag, pdf_new_text_string(ctx, utf8));
                           })
                       ? 1
                       : 0;
    });
}

int FPDFDoc_GetPageMode(FPDF_DOCUMENT document)
{
    return vy::entry(PAGEMODE_UNKNOWN, [&](fz_context *ctx) {
        if (!document || !document->pdf)
            return PAGEMODE_UNKNOWN;
        int mode = PAGEMODE_UNKNOWN;
        const bool read = vy::guarded(ctx, [&] {
            pdf_obj *root = pdf_dict_get(ctx, pdf_trailer(ctx, document->pdf), PDF_NAME(Root));
            if (pdf_is_dict(ctx, root)) {
                pdf_obj *pm = pdf_dict_gets(ctx, root, "PageMode");
                const char *name = pdf_is_name(ctx, pm) ? pdf_to_name(ctx, pm) : pdf_to_text_string(ctx, pm);
                // Here a missing entry is told apart from an unknown one: no PageMode means
                // PAGEMODE_USENONE, while an unlisted word such as "Other" leaves
                // PAGEMODE_UNKNOWN.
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
    });
}

} // extern "C"
