// Appearances of Line, Polygon and PolyLine annotations, with leader lines
// and the ten line endings.
#include "annot/ap_generators.h"

#include "core/guarded.h"

#include <algorithm>
#include <cmath>

namespace vy {
namespace annot {

namespace {

// Turns line and vertex coordinates into stroked or filled paths and draws the chosen endings at
// the open ends. generateLine and generatePoly write operators to a Content and hand every point
// they draw to g.collect, as writeLineEnding does for its shapes. drawnRect then derives the
// rectangle from the collected points, so it has to run after the last piece is drawn. Line
// endings set no width, dash or colour of their own and depend on the state the caller has already
// written.
const Color kBlack {2, {0, 0, 0, 0}};

// k is a distance only when d has unit length; the callers here pass direction vectors or their
// perpendiculars.
FS_POINTF at(FS_POINTF p, FS_POINTF d, float k)
{
    return FS_POINTF {p.x + d.x * k, p.y + d.y * k};
}

FS_POINTF plus(FS_POINTF a, FS_POINTF b)
{
    return FS_POINTF {a.x + b.x, a.y + b.y};
}

FS_POINTF minus(FS_POINTF a, FS_POINTF b)
{
    return FS_POINTF {a.x - b.x, a.y - b.y};
}

FS_POINTF times(FS_POINTF a, float k)
{
    return FS_POINTF {a.x * k, a.y * k};
}

// Writes points as a path ("x y m x y l x y l ...") and collects them.
void writePoints(Generation &g, Content &out, std::initializer_list<FS_POINTF> points)
{
    bool first = true;
    for (const FS_POINTF &p : points) {
        out.point(p) << (first ? " m " : " l ");
        first = false;
        g.collect(p);
    }
}

// "/GS gs ", the fill colour from IC (none without IC), the stroke colour
// from C (black without C).
void colorsStart(Content &out, const Style &s)
{
    out << "/GS gs ";
    if (s.hasIC)
        out.color(s.ic, false);
    out.color(s.hasC ? s.c : kBlack, true);
}

// The two names of LE (entries read as strings or names).
void endingNames(Generation &g, std::string &start, std::string &end)
{
    // Anything but an array leaves both names empty, and an array of one names only the start.
    // writeLineEnding draws nothing for an empty or unknown name.
    pdf_obj *le = nullptr;
    int n = 0;
    checked(g.ctx, [&] {
        le = pdf_dict_get(g.ctx, g.dict, PDF_NAME(LE));
        n = pdf_is_array(g.ctx, le) ? pdf_array_len(g.ctx, le) : 0;
    });
    const std::vector<pdf_obj *> entries = entriesOf(g.ctx, le);
    start = n > 0 ? bytesOf(g.ctx, entries[0]) : std::string();
    end = n > 1 ? bytesOf(g.ctx, entries[1]) : std::string();
}

// The rectangle that holds the points drawn with the stroke around them.
FS_RECTF drawnRect(Generation &g, const Style &s)
{
    if (g.drawn.empty())
        return s.rect;
    // A polygon that is only filled can get here with a width of 0 or less, so the width is
    // clamped before its reach is computed.
    return rectHolding(g, s.rect, pointBounds(g.drawn.data(), g.drawn.size(), strokeReach(std::max(s.width, 0.0f))));
}

} // namespace

// e.p is the end point, e.d points away from the line and e.m runs across it. Each branch must
// collect the extremes of what it draws, or the rectangle made later would cut the ending off.
void writeLineEnding(Generation &g, Content &out, const std::string &name, const Ending &e, float width, bool fill)
{
    // Half the size of an ending: width 2 gives s = 3, so a square has sides of 6.
    const float s = 1.5f * width;
    const FS_POINTF p = e.p, d = e.d, m = e.m;
    const char *paint = paintOperator(true, fill);
    if (name == "Square") {
        writePoints(g, out,
                    {plus(p, times(plus(d, m), s)), plus(p, times(minus(m, d), s)), minus(p, times(plus(d, m), s)),
                     plus(p, times(minus(d, m), s))});
        out << paint << "\n";
    } else if (name == "Circle") {
        // Four Bezier quarters, clockwise from the top. They bypass writePoints, so the four
        // extremes are collected by hand below.
        const float cx = p.x, cy = p.y, k = 0.5523f * s;
        out << cx << " " << (cy + s) << " m\n";
        out << (cx + k) << " " << (cy + s) << " " << (cx + s) << " " << (cy + k) << " " << (cx + s) << " " << cy
            << " c\n";
        out << (cx + s) << " " << (cy - k) << " " << (cx + k) << " " << (cy - s) << " " << cx << " " << (cy - s)
            << " c\n";
        out << (cx - k) << " " << (cy - s) << " " << (cx - s) << " " << (cy - k) << " " << (cx - s) << " " << cy
            << " c\n";
        out << (cx - s) << " " << (cy + k) << " " << (cx - k) << " " << (cy + s) << " " << cx << " " << (cy + s)
            << " c\n";
        out << paint << "\n";
        for (const FS_POINTF &q :
             {FS_POINTF {cx + s, cy}, FS_POINTF {cx, cy + s}, FS_POINTF {cx - s, cy}, FS_POINTF {cx, cy - s}})
            g.collect(q);
    } else if (name == "Diamond") {
        // The factor is the square root of 2, which gives the diamond the same side length as the
        // square: at s = 3 the corners lie 4.24 from p and the sides measure 6.
        const float k = 1.4142135f * s;
        writePoints(g, out, {at(p, d, k), at(p, m, k), at(p, d, -k), at(p, m, -k)});
        out << paint << "\n";
    } else if (name == "OpenArrow" || name == "ClosedArrow" || name == "ROpenArrow" || name == "RClosedArrow") {
        const bool reversed = name[0] == 'R';
        // The tip stays at p. The arms start 2s back along the line, or 2s beyond its end when
        // reversed, and s to each side.
        const FS_POINTF base = at(p, d, reversed ? 2 * s : -2 * s);
        writePoints(g, out, {at(base, m, -s), p, at(base, m, s)});
        if (name == "OpenArrow" || name == "ROpenArrow")
            out << " S\n";
        else
            out << paint << "\n";
    } else if (name == "Butt") {
        writePoints(g, out, {at(p, m, s), at(p, m, -s)});
        out << " S\n";
    } else if (name == "Slash") {
        // 0.57735 is the tangent of 30 degrees, so the bar leans 30 degrees from the
        // perpendicular.
        writePoints(g, out, {at(at(p, m, s), d, -0.57735f * s), at(at(p, m, -s), d, 0.57735f * s)});
        out << " S\n";
    }
}

bool generateLine(Generation &g)
{
    float l[4] = {0, 0, 0, 0};
    int lineLen = 0;
    float ll = 0, llo = 0, lle = 0;
    bool leaders = false;
    checked(g.ctx, [&] {
        pdf_obj *line = pdf_dict_get(g.ctx, g.dict, PDF_NAME(L));
        lineLen = pdf_is_array(g.ctx, line) ? pdf_array_len(g.ctx, line) : 0;
        for (int i = 0; i < 4 && i < lineLen; ++i)
            l[i] = numberAt(g.ctx, line, i);
        pdf_obj *llObj = pdf_dict_gets(g.ctx, g.dict, "LL");
        pdf_obj *lleObj = pdf_dict_gets(g.ctx, g.dict, "LLE");
        ll = pdf_to_real(g.ctx, llObj);
        lle = pdf_to_real(g.ctx, lleObj);
        llo = pdf_to_real(g.ctx, pdf_dict_gets(g.ctx, g.dict, "LLO"));
        // LLO alone doesn't turn leaders on; without LL or LLE the line runs straight between p1
        // and p2.
        leaders = llObj || lleObj;
    });
    if (lineLen < 4)
        return false;
    const FS_POINTF p1 {l[0], l[1]}, p2 {l[2], l[3]};
    const FS_POINTF u = direction(minus(p2, p1));
    // u turned a quarter clockwise: for a line running to the right, n points down.
    const FS_POINTF n {u.y, -u.x};
    std::string startName, endName;
    endingNames(g, startName, endName);
    const float side = ll < 0 ? -1.0f : 1.0f;
    // A line from (0, 0) to (100, 0) with LL 20, LLE 5 and LLO 3 is drawn at y = -23, its leaders
    // running from y = -3 to y = -28. LL -20 mirrors all of this above the points.
    const FS_POINTF q1 = leaders ? at(p1, n, side * (std::fabs(ll) + llo)) : p1;
    const FS_POINTF q2 = leaders ? at(p2, n, side * (std::fabs(ll) + llo)) : p2;

    const Style s = readStyle(g);
    Content out;
    colorsStart(out, s);
    if (!(s.width > 0))
        return false;
    out << s.width << " w ";
    out.dash(s.dashes, s.dashCount);
    out << " 0 J 0 j ";
    if (leaders) {
        for (const FS_POINTF &e : {p1, p2}) {
            const FS_POINTF a = at(e, n, side * llo);
            const FS_POINTF b = at(a, n, side * (std::fabs(ll) + lle));
            out.point(a) << " m ";
            out.point(b) << " l  S\n";
            g.collect(a);
            g.collect(b);
        }
    }
    out.point(q1) << " m ";
    out.point(q2) << " l  S ";
    g.collect(q1);
    g.collect(q2);
    if (!startName.empty() || !endName.empty()) {
        const bool fill = s.icEntries > 0;
        // Both axes are negated, a half turn, so the ending faces outward at the start too and
        // slashes at the two ends stay parallel.
        writeLineEnding(g, out, startName, Ending {q1, times(u, -1), times(n, -1)}, s.width, fill);
        writeLineEnding(g, out, endName, Ending {q2, u, n}, s.width, fill);
    }
    return writeAppearance(g, out, "Normal", drawnRect(g, s));
}

bool generatePoly(Generation &g, bool closed)
{
    pdf_obj *vertices = nullptr;
    checked(g.ctx, [&] { vertices = pdf_dict_get(g.ctx, g.dict, PDF_NAME(Vertices)); });
    const std::vector<float> v = numbersOf(g.ctx, vertices);
    // Four numbers guarantee two points, which points[1] and points.size() - 2 rely on below. An
    // odd last number is dropped by the division.
    if (v.size() < 4)
        return false;
    std::vector<FS_POINTF> points(v.size() / 2);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = FS_POINTF {v[2 * i], v[2 * i + 1]};
    std::string startName, endName;
    if (!closed)
        endingNames(g, startName, endName);

    const Style s = readStyle(g);
    Content out;
    colorsStart(out, s);
    const bool stroke = s.width > 0;
    // An open path needs a stroke to show; a closed one may go on with a fill alone.
    if (!closed && !stroke)
        return false;
    if (stroke) {
        out << s.width << " w ";
        out.dash(s.dashes, s.dashCount);
    }
    const bool fill = s.icEntries > 0;
    if (closed && !stroke && !fill)
        return false;
    out << " 0 J 0 j ";
    for (size_t i = 0; i < points.size(); ++i) {
        out.point(points[i]) << (i == 0 ? " m " : " l ");
        g.collect(points[i]);
    }
    if (closed) {
        out << paintOperator(stroke, fill) << "\n";
    } else {
        out << " S\n";
        // Each ending follows its own neighbouring segment, the first or the last, turned outward
        // as in generateLine.
        const FS_POINTF c0 = direction(minus(points[1], points[0]));
        const FS_POINTF c1 = direction(minus(points.back(), points[points.size() - 2]));
        writeLineEnding(g, out, startName, Ending {points[0], times(c0, -1), FS_POINTF {-c0.y, c0.x}}, s.width, fill);
        writeLineEnding(g, out, endName, Ending {points.back(), c1, FS_POINTF {c1.y, -c1.x}}, s.width, fill);
    }
    return writeAppearance(g, out, "Normal", drawnRect(g, s));
}

} // namespace annot
} // namespace vy
