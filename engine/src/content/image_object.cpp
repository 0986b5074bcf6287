/*
 * Gives an image's box as the unit square under its matrix, and reads an inline image from a
 * content stream, whose position moves on as it goes.
 */
#include "content/image_object.h"

namespace vy {
namespace content {

fz_rect ImageObject::bounds() const
{
    return fz_transform_rect(fz_make_rect(0, 0, 1, 1), matrix);
}

void readInlineImage(fz_context *ctx, pdf_document *doc, pdf_obj *resources, fz_stream *stm, pdf_lexbuf *lb,
                     ObjRef *dict, ImageRef *image)
{
    dict->reset(pdf_parse_dict(ctx, doc, stm, lb));
    int ch = fz_read_byte(ctx, stm);
    // A CR LF pair counts as the one line end before the data; its LF would otherwise become the
    // first image byte.
    if (ch == '\r' && fz_peek_byte(ctx, stm) == '\n')
        fz_read_byte(ctx, stm);
    image->reset(pdf_load_inline_image(ctx, doc, resources, dict->get(), stm));
    ch = fz_read_byte(ctx, stm);
    while (ch != 'E' && ch != EOF)
        ch = fz_read_byte(ctx, stm);
    if (ch == 'E') {
        ch = fz_read_byte(ctx, stm);
        if (ch != 'I')
            fz_unread_byte(ctx, stm);
    }
}

} // namespace content
} // namespace vy
