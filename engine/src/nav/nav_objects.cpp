/*
 * Provides the small building blocks for reading and linking PDF objects: byte views of names and
 * strings, text output, typed dictionary lookup and indirect references. Text flows from bytesOf
 * through toString into copyText, and the views borrow memory from the PDF object until toString
 * copies it. References flow from refTo, which proves that an object can be referred to, into
 * putRef, which stores the result. Nothing here takes the engine lock or catches MuPDF errors.
 */
#include "nav/nav_objects.h"

#include "core/strings.h"

#include <cstring>

namespace vy {
namespace nav {

Bytes bytesOf(fz_context *ctx, pdf_obj *obj)
{
    Bytes b;
    if (pdf_is_string(ctx, obj)) {
        b.data = pdf_to_str_buf(ctx, obj);
        b.size = pdf_to_str_len(ctx, obj);
        b.found = true;
    } else if (pdf_is_name(ctx, obj)) {
        b.data = pdf_to_name(ctx, obj);
        b.size = std::strlen(b.data);
        b.found = true;
    }
    return b;
}

bool isNameOrString(fz_context *ctx, pdf_obj *obj)
{
    return pdf_is_name(ctx, obj) || pdf_is_string(ctx, obj);
}

std::string toString(const Bytes &b)
{
    return b.found ? std::string(b.data, b.size) : std::string();
}

std::string urlBytes(const char *data, unsigned long count)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    if (!data)
        return out;
    out.reserve(count);
    for (unsigned long i = 0; i < count; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c < 0x80) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

unsigned long copyText(const Bytes &b, void *buffer, unsigned long buflen)
{
    return b.found ? vy::copyOutUtf16(vy::pdfTextToUtf8(toString(b)), buffer, buflen) : 0;
}

pdf_obj *catalogOf(fz_context *ctx, pdf_document *doc)
{
    return pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
}

pdf_obj *dictEntry(fz_context *ctx, pdf_obj *dict, pdf_obj *key)
{
    pdf_obj *v = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, dict, key));
    return pdf_is_dict(ctx, v) ? v : nullptr;
}

pdf_obj *refTo(fz_context *ctx, pdf_document *doc, pdf_obj *obj)
{
    obj = pdf_resolve_indirect(ctx, obj);
    // A nested direct object also reports the number of the object that contains it, so the number
    // alone proves nothing. A dictionary inside object 12 yields 12, but that reference resolves
    // to the outer object, and the comparison below rejects it.
    const int num = obj ? pdf_obj_parent_num(ctx, obj) : 0;
    if (!doc || num <= 0 || num >= pdf_xref_len(ctx, doc))
        return nullptr;
    pdf_obj *ref = pdf_new_indirect(ctx, doc, num, 0);
    if (pdf_resolve_indirect(ctx, ref) != obj) {
        pdf_drop_obj(ctx, ref);
        return nullptr;
    }
    return ref;
}

void putRef(fz_context *ctx, pdf_document *doc, pdf_obj *dict, pdf_obj *key, pdf_obj *target)
{
    if (!target) {
        pdf_dict_del(ctx, dict, key);
        return;
    }
    pdf_obj *ref = refTo(ctx, doc, target);
    if (!ref)
        fz_throw(ctx, FZ_ERROR_GENERIC, "not an indirect object of the document");
    pdf_dict_put_drop(ctx, dict, key, ref);
}

} // namespace nav
} // namespace vy
