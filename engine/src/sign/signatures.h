// What the signature functions share: the document's signatures in order
// and the OpenSSL objects they hold.
#ifndef VY_SIGN_SIGNATURES_H
#define VY_SIGN_SIGNATURES_H

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "fpdfview.h"

#include <openssl/cms.h>
#include <openssl/x509.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vy {
namespace sign {

// One signature: the field (or its widget) that holds it and its value
// dictionary.
struct Signature
{
    pdf_obj *field = nullptr;
    pdf_obj *value = nullptr;
};

// The document's signatures: the terminal fields of the form whose type is
// Sig and whose value is a dictionary, depth first, each value once, at
// most VYPDF_MAX_SIGNATURES. Throws EngineError.
std::vector<Signature> collectSignatures(fz_context *ctx, pdf_document *doc);

// The same list, collected once while the document stays as it was read
// from its file (no unsaved edit, no repair, no save since); collected
// anew otherwise. The reference holds until the next call. Throws
// EngineError.
const std::vector<Signature> &documentSignatures(fz_context *ctx, FPDF_DOCUMENT document);

// The digest of signed bytes kept under key (their byte range and digest
// algorithm) beside that list, or null. keepDigest keeps one while the
// list is kept. Call after documentSignatures.
const std::string *keptDigest(FPDF_DOCUMENT document, const std::string &key);
void keepDigest(FPDF_DOCUMENT document, const std::string &key, const std::string &digest);

// Hands what remains of in to take a piece at a time; false when reading
// fails or take refuses a piece (returns false). Never throws.
bool readPieces(fz_context *ctx, fz_stream *in, const std::function<bool(const unsigned char *, size_t)> &take);

// The value dictionary behind a handle.
inline pdf_obj *valueOf(FPDF_SIGNATURE signature)
{
    return reinterpret_cast<pdf_obj *>(signature);
}

// The DocMDP permission of a signature value (P of its DocMDP reference, 2
// when absent), 0 without one. Throws MuPDF errors.
unsigned docMdpPermission(fz_context *ctx, pdf_obj *value);

struct CmsFree
{
    void operator()(CMS_ContentInfo *p) const { CMS_ContentInfo_free(p); }
};
struct X509Free
{
    void operator()(X509 *p) const { X509_free(p); }
};
using CmsPtr = std::unique_ptr<CMS_ContentInfo, CmsFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;

// Reads a DER CMS structure; trailing padding (the zeros that fill
// Contents) is ignored. Null when the bytes hold none.
CmsPtr readCms(const unsigned char *data, size_t size);

} // namespace sign
} // namespace vy

#endif
