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

} // namespace nav
} // namespace vy
