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

// Bytes read as PDF text, copied out as UTF-16LE with a 2-byte terminator
// (two-call convention); 0 when nothing was found.
unsigned long copyText(const Bytes &b, void *buffer, unsigned long buflen);

// The document catalog. Throws MuPDF errors.
pdf_obj *catalogOf(fz_context *ctx, pdf_document *doc);
// The dictionary under key (resolved), or null. Throws MuPDF errors.
pdf_obj *dictEntry(fz_context *ctx, pdf_obj *dict, pdf_obj *key);

} // namespace nav
} // namespace vy

#endif
