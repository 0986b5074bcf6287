// Listing a document's signatures and reading their value dictionaries.
#include "sign/signatures.h"

#include "core/document.h"
#include "core/entry.h"
#include "core/guarded.h"
#include "core/strings.h"

#include "vypdf_signature.h"

#include <openssl/bio.h>

#include <cstring>
#include <unordered_set>

namespace vy {
namespace sign {

// Walks the form's field tree depth first and returns the signed fields in document order. An
// explicit stack replaces recursion, so deep nesting in a file cannot exhaust the call stack. The
// pointers in the result are borrowed from the document and are good only while it keeps those
// objects.
std::vector<Signature> collectSignatures(fz_context *ctx, pdf_document *doc)
{
    std::vector<Signature> found;
    std::vector<pdf_obj *> stack;
    std::unordered_set<pdf_obj *> visited;
    std::unordered_set<pdf_obj *> values;
    pdf_obj *fields = nullptr;
    int count = 0;
    // MuPDF reports errors by longjmp, which runs no destructors. The lambdas here therefore touch
    // only plain pointers and numbers, and the containers change outside them.
    checked(ctx, [&] {
        fields = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields");
        count = pdf_array_len(ctx, fields);
    });
    // Pushed last to first, so that the first field is popped first. For fields A and B, where A
    // has kids A1 and A2, the leaves come out as A1, A2, B.
    for (int i = count - 1; i >= 0; --i) {
        pdf_obj *field = nullptr;
        // Resolved, because nodes are told apart by address: two references to one object must
        // give the same pointer.
        checked(ctx, [&] { field = pdf_resolve_indirect(ctx, pdf_array_get(ctx, fields, i)); });
        if (field)
            stack.push_back(field);
    }
    while (!stack.empty() && found.size() < VYPDF_MAX_SIGNATURES) {
        pdf_obj *node = stack.back();
        stack.pop_back();
        // A damaged file can list a field among its own descendants; without this test the walk
        // would never end.
        if (!visited.insert(node).second)
            continue;
        bool isDict = false;
        int kidCount = 0;
        pdf_obj *kids = nullptr;
        pdf_obj *value = nullptr;
        checked(ctx, [&] {
            isDict = pdf_is_dict(ctx, node);
            if (!isDict)
                return;
            kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
            kidCount = pdf_array_len(ctx, kids);
            // Only leaves are examined, yet the type and value may sit on a parent, hence the
            // inheritable look-ups. A signature field not signed yet has no value dictionary and
            // is left out.
            if (kidCount == 0 && pdf_name_eq(ctx, pdf_dict_get_inheritable(ctx, node, PDF_NAME(FT)), PDF_NAME(Sig))) {
                pdf_obj *v = pdf_resolve_indirect(ctx, pdf_dict_get_inheritable(ctx, node, PDF_NAME(V)));
                if (pdf_is_dict(ctx, v))
                    value = v;
            }
        });
        if (!isDict)
            continue;
        // Several widgets can share one signature: if a field with a V has two widget kids, both
        // inherit that V. The first is recorded and the second is dropped.
        if (value && values.insert(value).second)
            found.push_back({node, value});
        for (int k = kidCount - 1; k >= 0; --k) {
            pdf_obj *kid = nullptr;
            checked(ctx, [&] { kid = pdf_resolve_indirect(ctx, pdf_array_get(ctx, kids, k)); });
            // This test merely saves pushes. A kid can still be on the stack twice before its
            // first visit, which the test after the pop catches.
            if (kid && !visited.count(kid))
                stack.push_back(kid);
        }
    }
    return found;
}

// Gives the DocMDP level of a signature value, or 0 when it has no such reference. It calls MuPDF
// unprotected, so callers have to run it inside vy::checked.
unsigned docMdpPermission(fz_context *ctx, pdf_obj *value)
{
    pdf_obj *refs = pdf_dict_get(ctx, value, PDF_NAME(Reference));
    for (int i = 0, n = pdf_array_len(ctx, refs); i < n; ++i) {
        pdf_obj *ref = pdf_array_get(ctx, refs, i);
        if (!pdf_name_eq(ctx, pdf_dict_get(ctx, ref, PDF_NAME(TransformMethod)), PDF_NAME(DocMDP)))
            continue;
        pdf_obj *p = pdf_dict_get(ctx, pdf_dict_get(ctx, ref, PDF_NAME(TransformParams)), PDF_NAME(P));
        // The first DocMDP reference decides. A P of 3 gives 3, while a missing P, one that is no
        // integer, or one out of range such as 7 gives 2, the default in the PDF standard.
        const int permission = pdf_is_int(ctx, p) ? pdf_to_int(ctx, p) : 2;
        return permission >= 1 && permission <= 3 ? unsigned(permission) : 2;
    }
    return 0;
}

// Feeds the stream, from its current position to its end, to take in pieces of at most 65536
// bytes; 150000 bytes arrive as 65536, 65536 and 18928. True means the end was reached; a read
// error or a false from take stops with false. The buffer is reused, so take must not keep the
// pointer.
bool readPieces(fz_context *ctx, fz_stream *in, const std::function<bool(const unsigned char *, size_t)> &take)
{
    std::vector<unsigned char> piece(size_t(1) << 16);
    for (;;) {
        size_t got = 0;
        if (!guarded(ctx, [&] { got = fz_read(ctx, in, piece.data(), piece.size()); }))
            return false;
        if (got == 0)
            return true;
        if (!take(piece.data(), got))
            return false;
    }
}

// Gives null for empty or oversized input and for bytes that do not decode. The size limit is
// tested before the decoder sees any data.
CmsPtr readCms(const unsigned char *data, size_t size)
{
    if (!data || size == 0 || size > VYPDF_MAX_SIGNATURE_CONTENTS)
        return nullptr;
    const unsigned char *p = data;
    // Decoding stops at the end of the first DER object, so the padding that usually fills up the
    // reserved Contents does no harm.
    return CmsPtr(d2i_CMS_ContentInfo(nullptr, &p, long(size)));
}

} // namespace sign
} // namespace vy

namespace {

using namespace vy::sign;

// The signature of that index, or an empty record. Throws EngineError.
Signature signatureAt(fz_context *ctx, FPDF_DOCUMENT document, int index)
{
    if (!document || !document->pdf || index < 0)
        return {};
    // The reference lasts only until the list is collected again, which for a document with
    // unsaved edits happens on each call; the record is therefore returned as a copy.
    const std::vector<Signature> &all = documentSignatures(ctx, document);
    return size_t(index) < all.size() ? all[size_t(index)] : Signature {};
}

// The bytes of a string entry of the value; false when it is no string.
bool stringEntry(fz_context *ctx, FPDF_SIGNATURE signature, pdf_obj *key, std::string &bytes)
{
    // data points into the PDF object, so the bytes are copied before returning. The length is
    // taken separately because a PDF string may contain NUL bytes. An empty string still counts as
    // present.
    const char *data = nullptr;
    size_t size = 0;
    vy::checked(ctx, [&] {
        pdf_obj *v = pdf_dict_get(ctx, valueOf(signature), key);
        if (pdf_is_string(ctx, v)) {
            data = pdf_to_str_buf(ctx, v);
            size = pdf_to_str_len(ctx, v);
        }
    });
    if (!data)
        return false;
    bytes.assign(data, size);
    return true;
}

// A name entry of the value as a NUL-terminated text; 0 when absent.
unsigned long nameEntry(FPDF_SIGNATURE signature, pdf_obj *key, char *buffer, unsigned long length)
{
    return vy::entry(0ul, [&](fz_context *ctx) -> unsigned long {
        if (!signature)
            return 0;
        std::string text;
        const char *name = nullptr;
        vy::checked(ctx, [&] {
            pdf_obj *v = pdf_dict_get(ctx, valueOf(signature), key);
            if (pdf_is_name(ctx, v))
                name = pdf_to_name(ctx, v);
        });
        if (!name)
            return 0;
        text = name;
        return vy::copyOutLatin(text, buffer, length);
    });
}

// A text string entry of the value as UTF-16LE; 0 when absent.
unsigned long textEntry(FPDF_SIGNATURE signature, pdf_obj *key, void *buffer, unsigned long length)
{
    return vy::entry(0ul, [&](fz_context *ctx) -> unsigned long {
        std::string bytes;
        if (!signature || !stringEntry(ctx, signature, key, bytes))
            return 0;
        // The stored bytes are in one of the PDF text encodings, so they pass through UTF-8 on
        // their way to UTF-16.
        return vy::copyOutUtf16(vy::pdfTextToUtf8(bytes), buffer, length);
    });
}

} // namespace

extern "C" {

// Gives -1 without a usable document, to tell that apart from a document with no signatures. The
// count fits an int because collectSignatures stops at VYPDF_MAX_SIGNATURES.
int FPDF_GetSignatureCount(FPDF_DOCUMENT document)
{
    return vy::entry(-1, [&](fz_context *ctx) -> int {
        if (!document || !document->pdf)
            return -1;
        return int(documentSignatures(ctx, document).size());
    });
}

// The handle is the value dictionary itself, with no reference taken: there is nothing to release,
// and it must not be used after the document is closed.
FPDF_SIGNATURE FPDF_GetSignatureObject(FPDF_DOCUMENT document, int index)
{
    return vy::entry(static_cast<FPDF_SIGNATURE>(nullptr), [&](fz_context *ctx) {
        return reinterpret_cast<FPDF_SIGNATURE>(signatureAt(ctx, document, index).value);
    });
}

// Returns the string as stored, including any padding after the CMS data.
unsigned long FPDFSignatureObj_GetContents(FPDF_SIGNATURE signature, void *buffer, unsigned long length)
{
    return vy::entry(0ul, [&](fz_context *ctx) -> unsigned long {
        std::string bytes;
        if (!signature || !stringEntry(ctx, signature, PDF_NAME(Contents), bytes))
            return 0;
        return vy::copyOut(bytes.data(), (unsigned long)bytes.size(), buffer, length);
    });
}

// Both length and the result count integers, not bytes. For a range of 0 840 960 240 the result is
// 4; a null buffer or a length of 3 leaves the buffer untouched, so a caller can ask for the count
// first.
unsigned long FPDFSignatureObj_GetByteRange(FPDF_SIGNATURE signature, int *buffer, unsigned long length)
{
    return vy::entry(0ul, [&](fz_context *ctx) -> unsigned long {
        if (!signature)
            return 0;
        pdf_obj *range = nullptr;
        int count = 0;
        vy::checked(ctx, [&] {
            range = pdf_dict_get(ctx, valueOf(signature), PDF_NAME(ByteRange));
            count = pdf_array_len(ctx, range);
        });
        if (buffer && length >= (unsigned long)count)
            for (int i = 0; i < count; ++i)
                vy::checked(ctx, [&] { buffer[i] = pdf_to_int(ctx, pdf_array_get(ctx, range, i)); });
        return (unsigned long)count;
    });
}

// For a document time stamp made by VyPDF_TimeStampToFile this is "ETSI.RFC3161".
unsigned long FPDFSignatureObj_GetSubFilter(FPDF_SIGNATURE signature, char *buffer, unsigned long length)
{
    return nameEntry(signature, PDF_NAME(SubFilter), buffer, length);
}

unsigned long VyPDFSignatureObj_GetFilter(FPDF_SIGNATURE signature, char *buffer, unsigned long length)
{
    return nameEntry(signature, PDF_NAME(Filter), buffer, length);
}

unsigned long FPDFSignatureObj_GetReason(FPDF_SIGNATURE signature, void *buffer, unsigned long length)
{
    return textEntry(signature, PDF_NAME(Reason), buffer, length);
}

unsigned long VyPDFSignatureObj_GetName(FPDF_SIGNATURE signature, void *buffer, unsigned long length)
{
    return textEntry(signature, PDF_NAME(Name), buffer, length);
}

unsigned long VyPDFSignatureObj_GetLocation(FPDF_SIGNATURE signature, void *buffer, unsigned long length)
{
    return textEntry(signature, PDF_NAME(Location), buffer, length);
}

unsigned long VyPDFSignatureObj_GetContactInfo(FPDF_SIGNATURE signature, void *buffer, unsigned long length)
{
    return textEntry(signature, PDF_NAME(ContactInfo), buffer, length);
}

unsigned long FPDFSignatureObj_GetTime(FPDF_SIGNATURE signature, char *buffer, unsigned long length)
{
    return vy::entry(0ul, [&](fz_context *ctx) -> unsigned long {
        std::string bytes;
        if (!signature || !stringEntry(ctx, signature, PDF_NAME(M), bytes))
            return 0;
        // The date is handed out as written, without parsing. It is cut at the first NUL, where a
        // C caller would stop reading anyway; strnlen keeps the search inside the string.
        return vy::copyOutLatin(bytes.substr(0, strnlen(bytes.c_str(), bytes.size())), buffer, length);
    });
}

// Reads the level from the given signature alone, whether or not the document's catalog names it
// as the certifying one.
unsigned int FPDFSignatureObj_GetDocMDPPermission(FPDF_SIGNATURE signature)
{
    return vy::entry(0u, [&](fz_context *ctx) -> unsigned {
        if (!signature)
            return 0;
        unsigned permission = 0;
        vy::checked(ctx, [&] { permission = docMdpPermission(ctx, valueOf(signature)); });
        return permission;
    });
}

// Goes by the signature that the catalog's Perms entry names, and gives 0 when there is none.
// signToFile looks up the same entry and refuses to sign at level 1.
unsigned int VyPDF_GetDocMDPPermission(FPDF_DOCUMENT document)
{
    return vy::entry(0u, [&](fz_context *ctx) -> unsigned {
        if (!document || !document->pdf)
            return 0;
        unsigned permission = 0;
        vy::checked(ctx, [&] {
            pdf_obj *sig = pdf_dict_getp(ctx, pdf_trailer(ctx, document->pdf), "Root/Perms/DocMDP");
            if (pdf_is_dict(ctx, sig))
                permission = docMdpPermission(ctx, sig);
        });
        return permission;
    });
}

} // extern "C"
