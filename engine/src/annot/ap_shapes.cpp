// Appearances of Square and Circle annotations: the shape inside Rect,
// inset by half the border width so the stroke stays inside, filled with
// IC when it has entries.
#include "annot/ap_generators.h"

namespace vy {
namespace annot {

namespace {

const Color kBlack {2, {0, 0, 0, 0}};

// The start shared by both shapes; the rectangle the shape fills.
FS_RECTF shapeStart(const Style &s, Content &out)
{
    out << "/GS gs ";
    if (s.hasIC)
        out.color(s.ic, false);
    out.color(s.hasC ? s.c : kBlack, true);
    FS_RECTF r = normalized(s.rect);
    if (s.width > 0) {
        out << s.width << " w ";
        out.dash(s.dashes, s.dashCount);
        const float h = s.width / 2;
        r = FS_RECTF {r.left + h, r.top - h, r.right - h, r.bottom + h};
    }
    return r;
}

} // namespace

bool generateSquare(Generation &g)
{
    const Style s = readStyle(g);
    Content out;
    const FS_RECTF r = shapeStart(s, out);
    out << r.left << " " << r.bottom << " " << (r.right - r.left) << " " << (r.top - r.bottom) << " re "
        << paintOperator(s.width > 0, s.icEntries > 0) << "\n";
    return writeAppearance(g, out, "Normal", s.rect);
}

bool generateCircle(Generation &g)
{
    const Style s = readStyle(g);
    Content out;
    const FS_RECTF r = shapeStart(s, out);
    const float mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
    // Four quarter arcs; 0.5523 places the control points of a circular
    // quarter.
    const float k = 0.5523f;
    const float dx = k * (r.right - r.left) / 2, dy = k * (r.top - r.bottom) / 2;
    out << mx << " " << r.top << " m\n";
    out << (mx + dx) << " " << r.top << " " << r.right << " " << (my + dy) << " " << r.right << " " << my << " c\n";
    out << r.right << " " << (my - dy) << " " << (mx + dx) << " " << r.bottom << " " << mx << " " << r.bottom << " c\n";
    out << (mx - dx) << " " << r.bottom << " " << r.left << " " << (my - dy) << " " << r.left << " " << my << " c\n";
    out << r.left << " " << (my + dy) << " " << (mx - dx) << " " << r.top << " " << mx << " " << r.top << " c\n";
    out << paintOperator(s.width > 0, s.icEntries > 0) << "\n";
    return writeAppearance(g, out, "Normal", s.rect);
}

} // namespace annot
} // namespace vy
