/*
 * Maps a form's BBox through its Matrix, then through the object's matrix, to get its bounds.
 */
#include "content/form_object.h"

#include "content/form_holder.h"
#include "core/guarded.h"

namespace vy {
namespace content {

FormObject::FormObject() : PageObject(Form) { }
// Deleting the held form needs the complete FormHolder, which the header only declares.
FormObject::~FormObject() = default;

fz_rect FormObject::bounds() const
{
    // Stands in for the BBox when there is no stream.
    fz_rect r = fz_unit_rect;
    if (stream) {
        fz_context *ctx = vy::ctx();
        guarded(ctx, [&] { r = pdf_dict_get_rect(ctx, stream.get(), PDF_NAME(BBox)); });
        fz_matrix fm = fz_identity;
        guarded(ctx, [&] { fm = pdf_dict_get_matrix(ctx, stream.get(), PDF_NAME(Matrix)); });
        r = fz_transform_rect(r, fm);
    }
    return fz_transform_rect(r, matrix);
}

} // namespace content
} // namespace vy
