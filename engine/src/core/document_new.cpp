// Creating new documents.
#include "core/document.h"
#include "core/document_registry.h"

#include "core/entry.h"
#include "core/scoped.h"

#include "fpdf_edit.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

extern "C" {

FPDF_DOCUMENT FPDF_CreateNewDocument(void)
{
    return vy::entry(nullptr, [&](fz_context *ctx) -> FPDF_DOCUMENT {
        char date[64];
        std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        // tm_year counts from 1900 and tm_mon from 0, so 5 March 2024 at 14:07:09 arrives as 124
        // and 2 and gives D:20240305140709.
        std::snprintf(date, sizeof date, "D:%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        vy::DocumentRef doc;
        vy::ObjRef info;
        vy::checked(ctx, [&] {
            doc.reset(pdf_create_document(ctx));
            info.reset(pdf_new_dict(ctx, doc.get(), 4));
            pdf_dict_put_string(ctx, info.get(), PDF_NAME(CreationDate), date, std::strlen(date));
            pdf_dict_put_text_string(ctx, info.get(), PDF_NAME(Creator), "PDF Quillmark Pro");
            // The trailer takes over the reference pdf_add_object returns, while info still drops
            // its own at scope end.
            pdf_dict_put_drop(ctx, pdf_trailer(ctx, doc.get()), PDF_NAME(Info),
                              pdf_add_object(ctx, doc.get(), info.get()));
        });
        // Allocated while doc still owns the document, so a failed allocation drops it instead of
        // leaking it.
        auto handle = std::make_unique<fpdf_document_t__>();
        handle->pdf = doc.release();
        // pdf must be set by now, since registerDocument ignores a handle without one.
        vy::registerDocument(handle.get());
        return handle.release();
    });
}

} // extern "C"
