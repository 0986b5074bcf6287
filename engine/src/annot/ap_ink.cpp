// Appearance of Ink annotations: every stroke of InkList as a polyline
// with round caps and joins. Rect becomes the points' bounds widened by the
// border width, so generating again never grows it.
#include "annot/ap_generators.h"

#include "core/guarded.h"

#include <algorithm>

namespace vy {
namespace annot {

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
    if (any)
        rect = FS_RECTF {bounds.left - s.width, bounds.top + s.width, bounds.right + s.width, bounds.bottom - s.width};
    checked(g.ctx, [&] { writeRect(g.ctx, g.dict, PDF_NAME(Rect), rect); });
    return writeAppearance(g, out, "Normal", rect);
}

} // namespace annot
} // namespace vy
