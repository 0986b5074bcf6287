// Appearances of the text markups: Highlight, Underline, Squiggly and
// StrikeOut, each following its quadrilaterals (which may be rotated).
// P3 to P4 is the lower edge of the text a quadrilateral covers.
#include "annot/ap_generators.h"

#include "core/guarded.h"

#include <algorithm>
#include <cmath>

namespace vy {
namespace annot {

namespace {

const Color kBlack {2, {0, 0, 0, 0}};
const float kLongestEdge = 40000;

FS_POINTF add(FS_POINTF a, FS_POINTF b)
{
    return FS_POINTF {a.x + b.x, a.y + b.y};
}

FS_POINTF scaled(FS_POINTF a, float k)
{
    return FS_POINTF {a.x * k, a.y * k};
}

// The content of a stroked markup up to "1 w ", with its quadrilaterals;
// false when QuadPoints is not an array.
bool strokedStart(Generation &g, Content &out, std::vector<Quad> &quads)
{
    const Style s = readStyle(g);
    out << "/GS gs ";
    out.color(s.hasC ? s.c : kBlack, true);
    int isArray = 0;
    checked(g.ctx, [&] { isArray = pdf_is_array(g.ctx, pdf_dict_get(g.ctx, g.dict, PDF_NAME(QuadPoints))); });
    if (!isArray)
        return false;
    out << "1 w ";
    quads = quadsOf(g);
    return true;
}

// The BBox of a markup: its quadrilaterals' bounds, which Rect is made to
// hold.
FS_RECTF markupBox(Generation &g, const std::vector<Quad> &quads)
{
    const FS_RECTF box = boundingRect(quads);
    if (quads.empty())
        return box;
    FS_RECTF rect {0, 0, 0, 0};
    checked(g.ctx, [&] { rect = readRect(g.ctx, g.dict, PDF_NAME(Rect)); });
    rectHolding(g, rect, box);
    return box;
}

} // namespace

bool generateHighlight(Generation &g)
{
    const Style s = readStyle(g);
    Content out;
    out << "/GS gs ";
    out.color(s.hasC ? s.c : Color {2, {1, 1, 0, 0}}, false);
    const std::vector<Quad> quads = quadsOf(g);
    for (const Quad &q : quads) {
        out.point(q.p[2]) << " m ";
        out.point(q.p[3]) << " l ";
        out.point(q.p[1]) << " l ";
        out.point(q.p[0]) << " l h f\n";
    }
    return writeAppearance(g, out, "Multiply", markupBox(g, quads));
}

bool generateUnderline(Generation &g)
{
    Content out;
    std::vector<Quad> quads;
    if (strokedStart(g, out, quads)) {
        for (const Quad &q : quads) {
            const FS_POINTF v = direction(FS_POINTF {q.p[3].x - q.p[2].x, q.p[3].y - q.p[2].y});
            const FS_POINTF h {-v.y * 0.5f, v.x * 0.5f};
            out.point(add(q.p[2], h)) << " m ";
            out.point(add(q.p[3], h)) << " l S\n";
        }
    }
    return writeAppearance(g, out, "Normal", markupBox(g, quads));
}

bool generateSquiggly(Generation &g)
{
    Content out;
    std::vector<Quad> quads;
    if (strokedStart(g, out, quads)) {
        for (const Quad &q : quads) {
            const FS_POINTF v {q.p[3].x - q.p[2].x, q.p[3].y - q.p[2].y};
            const float len = std::sqrt(v.x * v.x + v.y * v.y);
            const FS_POINTF u = direction(v);
            const FS_POINTF across {-u.y, u.x};
            FS_POINTF at = add(q.p[2], scaled(across, 0.5f));
            out.point(at) << " m ";
            // Up and down by 2 units every 2 units along the edge (no longer
            // than any page can be).
            const long steps = std::isfinite(len) ? long(std::min(len, kLongestEdge) * 0.5f) : 0;
            for (long j = 0; j < steps; ++j) {
                at = add(at, add(scaled(u, 2), scaled(across, j % 2 == 0 ? 2.0f : -2.0f)));
                out.point(at) << " l ";
            }
            out << "S\n";
        }
    }
    return writeAppearance(g, out, "Normal", markupBox(g, quads));
}

bool generateStrikeOut(Generation &g)
{
    Content out;
    std::vector<Quad> quads;
    if (strokedStart(g, out, quads)) {
        for (const Quad &q : quads) {
            const FS_POINTF a = add(q.p[2], scaled(FS_POINTF {q.p[0].x - q.p[2].x, q.p[0].y - q.p[2].y}, 0.5f));
            const FS_POINTF b = add(q.p[3], scaled(FS_POINTF {q.p[1].x - q.p[3].x, q.p[1].y - q.p[3].y}, 0.5f));
            out.point(a) << " m ";
            out.point(b) << " l S\n";
        }
    }
    return writeAppearance(g, out, "Normal", markupBox(g, quads));
}

} // namespace annot
} // namespace vy
