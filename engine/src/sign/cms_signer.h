// The CMS signer MuPDF calls while it writes a signature.
#ifndef VY_SIGN_CMS_SIGNER_H
#define VY_SIGN_CMS_SIGNER_H

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "vypdf_signature.h"

namespace vy {
namespace sign {

// A new signer over the keystore (which must outlive it; null makes the
// time-stamp signer below), with one
// reference; pdf_drop_signer releases it. With a time stamper in the
// properties (may be null) the signature gets a time-stamp token. Throws
// MuPDF errors.
pdf_pkcs7_signer *newCmsSigner(fz_context *ctx, VYPDF_KEYSTORE keystore, const VYPDF_SIGNATURE_PROPERTIES *properties);

// A signer for a document time stamp: its "signature" is the time-stamp
// token over the signed bytes, from the properties' time stamper. Throws
// MuPDF errors.
pdf_pkcs7_signer *newTimeStampSigner(fz_context *ctx, const VYPDF_SIGNATURE_PROPERTIES *properties);

} // namespace sign
} // namespace vy

#endif
