// Signing a document: an invisible signature field on the first page,
// signed through MuPDF's signature writing, appended as an incremental
// update to a copy of the original bytes.
#include "core/document.h"
#include "core/entry.h"
#include "core/scoped.h"
#include "sign/cms_signer.h"
#include "sign/signatures.h"

#include "vypdf_signature.h"

#include <cstdio>
#include <string>
#include <unistd.h>

static_assert(VYPDF_SIGCHECK_OK == PDF_SIGNATURE_ERROR_OKAY && VYPDF_SIGCHECK_UNKNOWN == PDF_SIGNATURE_ERROR_UNKNOWN
                      && VYPDF_SIGCHECK_NOT_TRUSTED == PDF_SIGNATURE_ERROR_NOT_TRUSTED
                      && VYPDF_SIGCHECK_DIGEST_MISMATCH == PDF_SIGNATURE_ERROR_DIGEST_FAILURE,
              "the check results are MuPDF's signature errors");

namespace {

bool given(FPDF_BYTESTRING text)
{
    return text && *text;
}

// A field name no field of the form has yet: "Signature1", "Signature2"...
std::string freeFieldName(fz_context *ctx, pdf_document *doc)
{
    for (int n = 1;; ++n) {
        const std::string name = "Signature" + std::to_string(n);
        bool taken = false;
        vy::checked(ctx, [&] {
            pdf_obj *fields = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields");
            taken = fields && pdf_lookup_field(ctx, fields, name.c_str()) != nullptr;
        });
        if (!taken)
            return name;
    }
}

struct SignerDrop
{
    void operator()(pdf_pkcs7_signer *signer) const
    {
        if (fz_context *ctx = vy::ctx())
            pdf_drop_signer(ctx, signer);
    }
};

struct AnnotDrop
{
    void operator()(pdf_annot *annot) const
    {
        if (fz_context *ctx = vy::ctx())
            pdf_drop_annot(ctx, annot);
    }
};

// Signs with the keystore, or without one as a document time stamp.
int signToFile(FPDF_DOCUMENT document, VYPDF_KEYSTORE keystore, const VYPDF_SIGNATURE_PROPERTIES *properties,
               FPDF_STRING path)
{
    return vy::entry(VYPDF_SIGN_FAILED, [&](fz_context *ctx) -> int {
        if (!document || !document->pdf || !path || !*path)
            return VYPDF_SIGN_FAILED;
        pdf_document *doc = document->pdf;
        vy::forgetSignatures(document);
        unsigned permission = 0;
        vy::checked(ctx, [&] {
            pdf_obj *sig = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Perms/DocMDP");
            if (pdf_is_dict(ctx, sig))
                permission = vy::sign::docMdpPermission(ctx, sig);
        });
        if (permission == 1)
            return VYPDF_SIGN_NOT_PERMITTED;
        if (!vy::canAppend(ctx, document))
            return VYPDF_SIGN_NOT_APPENDABLE;
        // MuPDF's incremental save copies the original bytes into the empty
        // file first (comparing them with a file that holds them already
        // would read both in small pieces).
        if (::truncate(path, 0) != 0)
            return VYPDF_SIGN_WRITE_FAILED;

        const std::string name = freeFieldName(ctx, doc);
        vy::PageRef page;
        std::unique_ptr<pdf_annot, AnnotDrop> widget;
        std::unique_ptr<pdf_pkcs7_signer, SignerDrop> signer;
        vy::checked(ctx, [&] {
            page.reset(fz_load_page(ctx, &doc->super, 0));
            widget.reset(pdf_create_signature_widget(ctx, reinterpret_cast<pdf_page *>(page.get()),
                                                     const_cast<char *>(name.c_str())));
            // Invisible: an empty rectangle, no appearance.
            pdf_dict_put_rect(ctx, pdf_annot_obj(ctx, widget.get()), PDF_NAME(Rect), fz_make_rect(0, 0, 0, 0));
            signer.reset(keystore ? vy::sign::newCmsSigner(ctx, keystore, properties)
                                  : vy::sign::newTimeStampSigner(ctx, properties));
        });
        const char *reason = properties && given(properties->reason) ? properties->reason : nullptr;
        const char *location = properties && given(properties->location) ? properties->location : nullptr;
        const bool signedOk = vy::guarded(ctx, [&] {
            pdf_sign_signature(ctx, widget.get(), signer.get(), 0, nullptr, reason, location);
            // Once signed, MuPDF starts a new update section for any
            // further change, which the signature would not cover. The
            // properties belong to the signature's own section: they are
            // written the way MuPDF completes the signature while saving.
            doc->save_in_progress = 1;
            pdf_obj *value = pdf_dict_get(ctx, pdf_annot_obj(ctx, widget.get()), PDF_NAME(V));
            if (!keystore) {
                // A document time stamp: the token itself is the Contents.
                pdf_dict_put_name(ctx, value, PDF_NAME(Type), "DocTimeStamp");
                pdf_dict_put_name(ctx, value, PDF_NAME(SubFilter), "ETSI.RFC3161");
                pdf_dict_del(ctx, value, PDF_NAME(Reference));
            }
            if (properties && given(properties->name))
                pdf_dict_put_text_string(ctx, value, PDF_NAME(Name), properties->name);
            if (location)
                pdf_dict_put_text_string(ctx, value, PDF_NAME(Location), location);
            if (reason)
                pdf_dict_put_text_string(ctx, value, PDF_NAME(Reason), reason);
            if (properties && given(properties->contact))
                pdf_dict_put_text_string(ctx, value, PDF_NAME(ContactInfo), properties->contact);
        });
        doc->save_in_progress = 0;
        if (!signedOk)
            return VYPDF_SIGN_FAILED;
        bool saved = vy::guarded(ctx, [&] {
            pdf_write_options opts = pdf_default_write_options;
            opts.do_incremental = 1;
            pdf_save_document(ctx, doc, path, &opts);
        });
        vy::forgetSignatures(document);
        return saved ? VYPDF_SIGN_OK : VYPDF_SIGN_FAILED;
    });
}

} // namespace

extern "C" {

int VyPDF_SignToFile(FPDF_DOCUMENT document, VYPDF_KEYSTORE keystore, const VYPDF_SIGNATURE_PROPERTIES *properties,
                     FPDF_STRING path)
{
    return keystore ? signToFile(document, keystore, properties, path) : VYPDF_SIGN_FAILED;
}

int VyPDF_TimeStampToFile(FPDF_DOCUMENT document, const VYPDF_SIGNATURE_PROPERTIES *properties, FPDF_STRING path)
{
    return properties && properties->timeStamp ? signToFile(document, nullptr, properties, path) : VYPDF_SIGN_FAILED;
}

} // extern "C"
