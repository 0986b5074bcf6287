// Detecting the document and page features the engine does not support,
// and reporting them to the installed handler.
#include "core/unsupported.h"

#include "core/entry.h"
#include "core/scoped.h"

#include "fpdf_ext.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<UNSUPPORT_INFO *> g_unsupported {nullptr};

// The workflow type of a shared form in the XMP metadata, or -1.
int sharedFormWorkflow(fz_context *ctx, pdf_obj *meta)
{
    vy::BufferRef buf;
    const char *text = nullptr;
    if (!vy::guarded(ctx, [&] {
            buf.reset(pdf_load_stream(ctx, meta));
            text = fz_string_from_buffer(ctx, buf.get());
        }))
        return -1;
    const char *tag = std::strstr(text, "<adhocwf:workflowType");
    const char *close = tag ? std::strchr(tag, '>') : nullptr;
    return close && close[-1] != '/' ? std::atoi(close + 1) : -1;
}

} // namespace

namespace vy {

void reportUnsupported(int code)
{
    UNSUPPORT_INFO *info = g_unsupported.load();
    if (!info || !info->FSDK_UnSupport_Handler)
        return;
    try {
        // Never two reports at once, also from threads working on
        // different documents.
        const SharedStateLock shared;
        info->FSDK_UnSupport_Handler(info, code);
    } catch (...) {
        // A handler must not unwind through the engine.
    }
}

void resetUnsupportedHandler()
{
    g_unsupported = nullptr;
}

void detectUnsupportedDocumentFeatures(fz_context *ctx, pdf_document *doc)
{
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
        switch (sharedFormWorkflow(ctx, meta)) {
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

    // There is no XFA support: such forms show their AcroForm fallback.
    if (pdf_dict_get(ctx, pdf_dict_get(ctx, root, PDF_NAME(AcroForm)), PDF_NAME(XFA)))
        reportUnsupported(FPDF_UNSP_DOC_XFAFORM);
}

void detectUnsupportedPageFeatures(fz_context *ctx, pdf_obj *page)
{
    pdf_obj *annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
    const int n = pdf_array_len(ctx, annots);
    for (int i = 0; i < n; ++i) {
        pdf_obj *annot = pdf_array_get(ctx, annots, i);
        pdf_obj *subtype = pdf_dict_get(ctx, annot, PDF_NAME(Subtype));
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
            const char *kind = pdf_is_name(ctx, it) ? pdf_to_name(ctx, it) : pdf_to_text_string(ctx, it);
            if (std::strcmp(kind, "Img") != 0)
                reportUnsupported(FPDF_UNSP_ANNOT_SCREEN_MEDIA);
        } else if (!std::strcmp(name, "FileAttachment"))
            reportUnsupported(FPDF_UNSP_ANNOT_ATTACHMENT);
        // Signature widgets are supported (src/sign/): not reported.
    }
}

} // namespace vy

extern "C" {

FPDF_BOOL FSDK_SetUnSpObjProcessHandler(UNSUPPORT_INFO *unsp_info)
{
    return vy::entry<vy::Needs::Nothing>(0, [&] {
        if (unsp_info && unsp_info->version != 1)
            return 0;
        g_unsupported = unsp_info;
        return 1;
    });
}

} // extern "C"
