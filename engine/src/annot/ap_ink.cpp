// Appearance of Ink annotations: every stroke of InkList as a polyline
// with round caps and joins. Rect becomes the points' bounds widened by the
// border width, so generating again never grows it.
#include "annot/ap_generators.h"

#include "annot/generator.h"
#include "annot/wrapper.h"
#include "core/guarded.h"
#include "core/scoped.h"

#include <algorithm>
#include <cstring>

namespace vy {
namespace annot {

// Writes ink strokes as content-stream paths and fits Rect around them. generateInk rebuilds the
// whole appearance from InkList, while extendInkAppearance continues the last stroke of a stream
// written earlier, without reading InkList. The two are tied by the exact text: a stroke ends in
// "S\n" and its points are followed by " l ", so a change of format in one needs the same change
// in the other.
bool generateInk(Generation &g)
{
    const Style s = readStyle(g);
    if (!(s.width > 0))
        return false;
    pdf_obj *inkList = nullptr;
    checked(g.ctx, [&] { inkList = pdf_dict_get(g.ctx, g.dict, PDF_NAME(InkList)); });
    const std::vector<pdf_obj *> strokes = entriesOf(g.ctx, inkList);
    if (strokes.empty())
        return false;

    Content out;
    out << "/GS gs ";
    out.color(s.hasC ? s.c : Color {2, {0, 0, 0, 0}}, true);
    out << s.width << " w 1 J 1 j ";
    out.dash(s.dashes, s.dashCount);
    bool any = false;
    FS_RECTF bounds {0, 0, 0, 0};
    for (pdf_obj *stroke : strokes) {
        const std::vector<float> v = numbersOf(g.ctx, stroke);
        if (v.size() < 2)
            continue;
        // The loop below writes the first point again, so a stroke of one point becomes a
        // zero-length segment, which the round caps paint as a dot. An odd trailing number is
        // dropped.
        out.point(v[0], v[1]) << " m ";
        for (size_t j = 0; j + 1 < v.size(); j += 2) {
            out.point(v[j], v[j + 1]) << " l ";
            if (!any)
                bounds = FS_RECTF {v[j], v[j + 1], v[j], v[j + 1]};
            any = true;
            bounds.left = std::min(bounds.left, v[j]);
            bounds.right = std::max(bounds.right, v[j]);
            bounds.bottom = std::min(bounds.bottom, v[j + 1]);
            bounds.top = std::max(bounds.top, v[j + 1]);
        }
        out << "S\n";
    }

    FS_RECTF rect = normalized(s.rect);
    // Points spanning (10, 10) to (50, 30) at width 2 give left 8, top 32, right 52, bottom 8.
    // With no usable point the old Rect is kept.
    if (any)
        rect = FS_RECTF {bounds.left - s.width, bounds.top + s.width, bounds.right + s.width, bounds.bottom - s.width};
    checked(g.ctx, [&] { writeRect(g.ctx, g.dict, PDF_NAME(Rect), rect); });
    return writeAppearance(g, out, "Normal", rect);
}

// The early returns all come before the first write, so a refused stream and its Rect keep their
// contents. Points are joined to the last stroke; this can't start a new one.
bool extendInkAppearance(fz_context *ctx, pdf_document *doc, pdf_obj *dict, const FS_POINTF *points, size_t count)
{
    Generation g;
    g.ctx = ctx;
    g.doc = doc;
    g.dict = dict;
    const Style s = readStyle(g);
    if (!(s.width > 0) || !points || count == 0)
        return false;
    // The same text generateInk writes for each point after the first.
    Content segments;
    for (size_t i = 0; i < count; ++i)
        segments.point(points[i]) << " l ";
    const std::string &text = segments.str();
    static const char ending[] = "S\n";
    const size_t endingLength = sizeof(ending) - 1;

    // Owned outside the lambda, because MuPDF raises errors by longjmp, which would skip
    // destructors inside it.
    BufferRef old;
    BufferRef data;
    bool done = false;
    checked(ctx, [&] {
        if (!pdf_to_bool(ctx, pdf_dict_gets(ctx, dict, kGeneratedAPKey)))
            return;
        pdf_obj *normal = pdf_dict_get(ctx, pdf_dict_get(ctx, dict, PDF_NAME(AP)), PDF_NAME(N));
        if (!pdf_is_stream(ctx, normal) || pdf_dict_get(ctx, normal, PDF_NAME(Filter)))
            return;
        old.reset(pdf_load_stream(ctx, normal));
        unsigned char *bytes = nullptr;
        const size_t length = fz_buffer_storage(ctx, old.get(), &bytes);
        // Only a stream that ends with the last stroke's painting operator
        // can be continued.
        if (length < endingLength || std::memcmp(bytes + length - endingLength, ending, endingLength) != 0)
            return;
        // Drops the final "S\n", adds the segments and puts it back: "5 5 l S\n" continued with
        // (7, 9) becomes "5 5 l 7 9 l S\n".
        data.reset(fz_new_buffer(ctx, length + text.size()));
        fz_append_data(ctx, data.get(), bytes, length - endingLength);
        fz_append_data(ctx, data.get(), text.data(), text.size());
        fz_append_data(ctx, data.get(), ending, endingLength);

        // Rect and BBox grow by the new points widened by the width, as
        // generateInk bounds them.
        fz_rect box = pdf_dict_get_rect(ctx, normal, PDF_NAME(BBox));
        for (size_t i = 0; i < count; ++i) {
            const fz_rect around = {points[i].x - s.width, points[i].y - s.width, points[i].x + s.width,
                                    points[i].y + s.width};
            box = fz_union_rect(box, around);
        }
        // FS_RECTF takes left, top, right, bottom, so the upper edge y1 comes second.
        const FS_RECTF rect {box.x0, box.y1, box.x1, box.y0};
        pdf_update_stream(ctx, doc, normal, data.get(), 0);
        writeRect(ctx, normal, PDF_NAME(BBox), rect);
        writeRect(ctx, dict, PDF_NAME(Rect), rect);
        done = true;
    });
    return done;
}

} // namespace annot
} // namespace vy
