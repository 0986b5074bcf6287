// Reading and writing annotation dictionary entries.
#include "annot/access.h"

#include "core/guarded.h"
#include "core/scoped.h"
#include "core/strings.h"

#include <algorithm>
#include <cstring>

namespace vy {
namespace annot {

// Translates between the PDF objects of an annotation dictionary and plain values: numbers, point
// lists, rectangles, colours, text and stream bytes. Malformed numbers and rectangles read as zero
// instead of failing, so a missing rectangle looks the same as an empty one at the origin. Setting
// the annotation's rectangle can carry on to its normal appearance stream, whose BBox is then
// enlarged. The string and stream helpers at the end make their MuPDF calls inside checked(); the
// others call MuPDF directly, so an error there needs a caller that catches it.
float numberAt(fz_context *ctx, pdf_obj *array, int index)
{
    pdf_obj *v = pdf_array_get(ctx, array, index);
    return pdf_is_number(ctx, v) ? pdf_to_real(ctx, v) : 0.0f;
}

void putNumberAt(fz_context *ctx, pdf_obj *array, int index, float value)
{
    // An index past the end appends right behind the last element and leaves no gap, so new
    // elements must be written in ascending order.
    if (index >= pdf_array_len(ctx, array))
        pdf_array_push_real(ctx, array, value);
    else
        pdf_array_put_drop(ctx, array, index, pdf_new_real(ctx, value));
}

int pointCount(fz_context *ctx, pdf_obj *array)
{
    // An odd trailing number is dropped: 7 numbers make 3 points.
    return pdf_is_array(ctx, array) ? pdf_array_len(ctx, array) / 2 : 0;
}

// The caller provides room for pointCount() points.
void readPoints(fz_context *ctx, pdf_obj *array, FS_POINTF *points)
{
    const int n = pointCount(ctx, array);
    for (int i = 0; i < n; ++i)
        points[i] = FS_POINTF {numberAt(ctx, array, 2 * i), numberAt(ctx, array, 2 * i + 1)};
}

void writePoints(fz_context *ctx, pdf_obj *array, const FS_POINTF *points)
{
    // The count comes from the array as it stands, so it must already have its final length; an
    // empty array receives nothing.
    const int n = pointCount(ctx, array);
    for (int i = 0; i < n; ++i) {
        putNumberAt(ctx, array, 2 * i, points[i].x);
        putNumberAt(ctx, array, 2 * i + 1, points[i].y);
    }
}

// The new array belongs to the owner's document, and the caller holds the reference to it.
pdf_obj *newArray(fz_context *ctx, pdf_obj *owner, int capacity)
{
    return pdf_new_array(ctx, pdf_get_bound_document(ctx, owner), capacity);
}

FS_RECTF readRect(fz_context *ctx, pdf_obj *dict, pdf_obj *key)
{
    pdf_obj *a = pdf_dict_get(ctx, dict, key);
    if (!pdf_is_array(ctx, a) || pdf_array_len(ctx, a) != 4)
        return FS_RECTF {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        if (!pdf_is_number(ctx, pdf_array_get(ctx, a, i)))
            return FS_RECTF {0, 0, 0, 0};
    // [left bottom right top]
    return FS_RECTF {numberAt(ctx, a, 0), numberAt(ctx, a, 3), numberAt(ctx, a, 2), numberAt(ctx, a, 1)};
}

void writeRect(fz_context *ctx, pdf_obj *dict, pdf_obj *key, const FS_RECTF &r)
{
    // Lower left, then upper right, whichever way round the corners came.
    pdf_obj *a = pdf_dict_put_array(ctx, dict, key, 4);
    pdf_array_push_real(ctx, a, std::min(r.left, r.right));
    pdf_array_push_real(ctx, a, std::min(r.bottom, r.top));
    pdf_array_push_real(ctx, a, std::max(r.left, r.right));
    pdf_array_push_real(ctx, a, std::max(r.bottom, r.top));
}

void growAppearanceBBox(fz_context *ctx, pdf_obj *dict, const FS_RECTF &box)
{
    pdf_obj *stream = appearanceStream(ctx, dict, 0);
    // The BBox only ever grows: a box that leaves out part of the current one changes nothing.
    if (stream && containsRect(box, readRect(ctx, stream, PDF_NAME(BBox))))
        writeRect(ctx, stream, PDF_NAME(BBox), box);
}

void setAnnotRect(fz_context *ctx, pdf_obj *dict, const FS_RECTF &rect, bool followBBox)
{
    writeRect(ctx, dict, PDF_NAME(Rect), rect);
    if (followBBox)
        growAppearanceBBox(ctx, dict, rect);
}

float borderWidth(fz_context *ctx, pdf_obj *dict)
{
    pdf_obj *bs = pdf_dict_get(ctx, dict, PDF_NAME(BS));
    pdf_obj *border = pdf_dict_get(ctx, dict, PDF_NAME(Border));
    // BS takes precedence over Border even when it has no W, which then reads as 0.
    if (pdf_is_dict(ctx, bs))
        return pdf_dict_get_real(ctx, bs, PDF_NAME(W));
    // The width is the third element of Border: [0 0 2] gives 2.
    if (pdf_is_array(ctx, border) && pdf_array_len(ctx, border) >= 3)
        return numberAt(ctx, border, 2);
    return 0;
}

pdf_obj *appearanceKey(int mode)
{
    switch (mode) {
    case 0:
        return PDF_NAME(N);
    case 1:
        return PDF_NAME(R);
    case 2:
        return PDF_NAME(D);
    default:
        return nullptr;
    }
}

pdf_obj *appearanceStream(fz_context *ctx, pdf_obj *dict, int mode)
{
    pdf_obj *key = appearanceKey(mode);
    pdf_obj *ap = pdf_dict_get(ctx, dict, PDF_NAME(AP));
    if (!key || !pdf_is_dict(ctx, ap))
        return nullptr;
    pdf_obj *sub = pdf_dict_get(ctx, ap, key);
    if (pdf_is_stream(ctx, sub))
        return sub;
    if (!pdf_is_dict(ctx, sub))
        return nullptr;
    pdf_obj *state = pdf_dict_get(ctx, dict, PDF_NAME(AS));
    // Without an AS name the state comes from the field value V, the annotation's own or else its
    // parent's, provided the sub-dictionary has an entry of that name; otherwise it is Off. An AS
    // name without an entry yields null, with no second try through V.
    if (!pdf_is_name(ctx, state)) {
        pdf_obj *value = pdf_dict_get(ctx, dict, PDF_NAME(V));
        if (!value)
            value = pdf_dict_get(ctx, pdf_dict_get(ctx, dict, PDF_NAME(Parent)), PDF_NAME(V));
        state = pdf_is_name(ctx, value) && pdf_dict_get(ctx, sub, value) ? value : PDF_NAME(Off);
    }
    pdf_obj *stream = pdf_dict_get(ctx, sub, state);
    return pdf_is_stream(ctx, stream) ? stream : nullptr;
}

Color colorFromArray(fz_context *ctx, pdf_obj *array)
{
    Color c;
    const int n = pdf_is_array(ctx, array) ? pdf_array_len(ctx, array) : 0;
    // The type follows from the component count: 1 gives 1, 3 gives 2, 4 gives 3. Other counts
    // leave the colour as constructed.
    if (n == 1 || n == 3 || n == 4) {
        c.type = n == 1 ? 1 : n == 3 ? 2 : 3;
        for (int i = 0; i < n; ++i)
            c.c[i] = numberAt(ctx, array, i);
    }
    return c;
}

pdf_obj *linkedAnnot(fz_context *ctx, pdf_obj *dict, const char *key, bool anyValue)
{
    pdf_obj *v = pdf_dict_gets(ctx, dict, key);
    // Unless anyValue is set, a dictionary written directly into the entry is refused and only a
    // reference counts.
    if (!v || (!anyValue && !pdf_is_indirect(ctx, v)))
        return nullptr;
    pdf_obj *target = pdf_resolve_indirect(ctx, v);
    if (!pdf_is_dict(ctx, target) || !pdf_name_eq(ctx, pdf_dict_get(ctx, target, PDF_NAME(Type)), PDF_NAME(Annot)))
        return nullptr;
    return target;
}

FS_RECTF normalized(const FS_RECTF &r)
{
    return FS_RECTF {std::min(r.left, r.right), std::max(r.top, r.bottom), std::max(r.left, r.right),
                     std::min(r.top, r.bottom)};
}

bool containsRect(const FS_RECTF &outer, const FS_RECTF &inner)
{
    // Both are sorted first, so corner order does not matter; touching edges count as contained.
    const FS_RECTF o = normalized(outer), i = normalized(inner);
    return o.left <= i.left && o.right >= i.right && o.bottom <= i.bottom && o.top >= i.top;
}

// Points (10,20) and (30,5) with margin 2 give left 8, top 22, right 32, bottom 3. Without points
// the margin is not applied.
FS_RECTF pointBounds(const FS_POINTF *points, size_t count, float margin)
{
    if (count == 0)
        return FS_RECTF {0, 0, 0, 0};
    FS_RECTF r {points[0].x, points[0].y, points[0].x, points[0].y};
    for (size_t i = 1; i < count; ++i)
        r = FS_RECTF {std::min(r.left, points[i].x), std::max(r.top, points[i].y), std::max(r.right, points[i].x),
                      std::min(r.bottom, points[i].y)};
    return FS_RECTF {r.left - margin, r.top + margin, r.right + margin, r.bottom - margin};
}

std::string bytesOf(fz_context *ctx, pdf_obj *value)
{
    const char *data = nullptr;
    size_t len = 0;
    checked(ctx, [&] {
        if (pdf_is_string(ctx, value)) {
            data = pdf_to_str_buf(ctx, value);
            // The stored length keeps zero bytes inside a string, which strlen would cut off.
            len = pdf_to_str_len(ctx, value);
        } else if (pdf_is_name(ctx, value)) {
            data = pdf_to_name(ctx, value);
            len = std::strlen(data);
        }
    });
    return data ? std::string(data, len) : std::string();
}

std::string textOf(fz_context *ctx, pdf_obj *value)
{
    return pdfTextToUtf8(bytesOf(ctx, value));
}

std::string streamData(fz_context *ctx, pdf_obj *stream)
{
    BufferRef buf;
    unsigned char *data = nullptr;
    size_t len = 0;
    checked(ctx, [&] {
        buf.reset(pdf_load_stream(ctx, stream));
        len = fz_buffer_storage(ctx, buf.get(), &data);
    });
    // data points into the buffer that buf holds, so the bytes are copied before buf goes out of
    // scope.
    return len ? std::string(reinterpret_cast<const char *>(data), len) : std::string();
}

void putText(fz_context *ctx, pdf_obj *dict, const char *key, const std::string &utf8)
{
    const std::string bytes = utf8ToPdfText(utf8);
    // The dictionary call takes over the new string's reference, so nothing is left to drop here.
    checked(ctx, [&] { pdf_dict_puts_drop(ctx, dict, key, pdf_new_string(ctx, bytes.data(), bytes.size())); });
}

} // namespace annot
} // namespace vy
