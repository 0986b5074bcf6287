// What the navigation readers and editors share: their handles are the PDF
// objects themselves (FPDF_ACTION an action dictionary, FPDF_DEST an
// explicit destination array, FPDF_LINK a link annotation, FPDF_BOOKMARK
// an outline item), the bytes of names and strings, and text output.
#ifndef VY_NAV_NAV_OBJECTS_H
#define VY_NAV_NAV_OBJECTS_H

#include "core/document.h"

#include <string>

namespace vy {
namespace nav {

// The PDF object behind a navigation handle, and back.
inline pdf_obj *objOf(const void *handle)
{
    return reinterpret_cast<pdf_obj *>(const_cast<void *>(handle));
}
template<typename H>
H handleOf(pdf_obj *obj)
{
    return reinterpret_cast<H>(obj);
}

// A run of bytes inside a PDF object (valid while the document lives).
struct Bytes
{
    const char *data = nullptr;
    size_t size = 0;
    bool found = false;
};

// The bytes of a string or name object (not found for anything else).
// Calls only MuPDF accessors that never throw.
Bytes bytesOf(fz_context *ctx, pdf_obj *obj);
bool isNameOrString(fz_context *ctx, pdf_obj *obj);
std::string toString(const Bytes &b);
// The bytes of a URL as stored in actions: every byte of 0x80 and above
// percent-encoded ("é" in UTF-8 becomes "%C3%A9"), the others as given.
std::string urlBytes(const char *data, unsigned long count);

// Bytes read as PDF text, copied out as UTF-16LE with a 2-byte terminator
// (two-call convention); 0 when nothing was found.
unsigned long copyText(const Bytes &b, void *buffer, unsigned long buflen);

// The document catalog. Throws MuPDF errors.
pdf_obj *catalogOf(fz_context *ctx, pdf_document *doc);
// The dictionary under key (resolved), or null. Throws MuPDF errors.
pdf_obj *dictEntry(fz_context *ctx, pdf_obj *dict, pdf_obj *key);
// A new reference to obj, an indirect object of doc (the caller drops
// it); null when obj is not one (a direct object, another document's).
// Throws MuPDF errors.
pdf_obj *refTo(fz_context *ctx, pdf_document *doc, pdf_obj *obj);
// Puts a reference to target, an indirect object of doc, under key of
// dict; removes key for a null target. Throws MuPDF errors (also when
// target is not an indirect object of doc).
void putRef(fz_context *ctx, pdf_document *doc, pdf_obj *dict, pdf_obj *key, pdf_obj *target);

} // namespace nav
} // namespace vy

#endif
