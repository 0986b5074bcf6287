// The operator dispatch: the graphics state, path construction and path
// painting operators here, the others through the parser's files by kind.
#include "content/parser_impl.h"

namespace vy {
namespace content {
namespace parsing {

// Carries out one operator on the operands gathered before it, changing the graphics state in cur,
// extending curPath, or handing over to the method for its kind. Path operators only collect
// points; the painting operators all end in paintPath, which makes the object, applies a clip
// noted by "W" or left by a form, and empties the path. "q" and "Q" save and restore cur alone, so
// the path and the open marks are not part of what they save. Unknown operators do nothing but use
// up their operands.
void Parser::op(const char *kw, fz_stream *stm, fz_buffer *buf)
{
    auto is = [kw](const char *s) { return !strcmp(kw, s); };
    // Numbers are picked out ahead of the dispatch and other operands skipped: for "[3] 2 d",
    // arg(0) is 2 though the array was written first.
    numCount = 0;
    for (size_t i = 0; i < opCount; ++i)
        if (ops[i].kind == Operand::Num && numCount < kMaxNumbers)
            numbers[numCount++] = ops[i].num;
    // The first letter only narrows the choice. Each case compares the whole keyword, as "c", "cm"
    // and "cs" share one.
    switch (kw[0]) {
    case 'q':
        if (is("q")) {
            // The copy is cheap: the records are shared pointers, and a later change through
            // ownState leaves the saved ones alone.
            stack.push_back(cur);
            ++gDepth;
            recordCTM();
            pending.clear();
        }
        break;
    case 'Q':
        // A "Q" without its "q" is ignored, which keeps gDepth in step with the stack.
        if (is("Q") && !stack.empty()) {
            GState keep = stack.back();
            stack.pop_back();
            cur = std::move(keep);
            --gDepth;
            recordCTM();
            pending.clear();
        }
        break;
    case 'c':
        if (is("cm")) {
            // With too few operands the missing ones would read 0 and could flatten the matrix, so
            // the operator is skipped.
            if (opCount >= 6) {
                fz_matrix m = fz_make_matrix(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5));
                // The new matrix applies first, then the old one: after a shift by 10 in x, "2 0 0
                // 2 0 0 cm" takes (1, 1) to (2, 2) and then to (12, 2).
                cur.ctm = fz_concat(m, cur.ctm);
            }
            recordCTM();
        } else if (is("c")) {
            // A curve is three Bezier points in a row, two controls and the end; its start is the
            // point before them. "v" and "y" keep to the same layout.
            for (int i = 0; i < 3; ++i) {
                PathPoint p;
                p.x = arg((size_t)i * 2);
                p.y = arg((size_t)i * 2 + 1);
                p.kind = PathPoint::Bezier;
                curPath.pts.push_back(p);
            }
        } else if (is("cs")) {
            setColorSpace(true);
        }
        break;
    case 'w':
        if (is("w"))
            setLine(&LineState::width, arg(0));
        break;
    case 'J':
        if (is("J"))
            setLine(&LineState::cap, (int)arg(0));
        break;
    case 'j':
        if (is("j"))
            setLine(&LineState::join, (int)arg(0));
        break;
    case 'M':
        if (is("M"))
            setLine(&LineState::miter, arg(0));
        else if (is("MP")) { }
        break;
    case 'd':
        if (is("d")) {
            // The array lies under the phase, so it is the second operand from the top. Anything
            // but an object there gives a solid line.
            const Operand *a = top(1);
            setDash(a && a->kind == Operand::Obj ? a->obj.get() : nullptr, arg(0));
        } else if (is("d0") || is("d1")) {
        }
        break;
    case 'r':
        if (is("re")) {
            curPath.appendRect(arg(0), arg(1), arg(2), arg(3));
        } else if (is("rg")) {
            setDeviceColor(true, Color::RGB, 3);
        } else if (is("ri")) {
            std::string nm = name(0);
            for (int i = 0; i < 4; ++i)
                if (nm == kIntentNames[i])
                    ownState(cur.general).intent = i;
        }
        break;
    case 'i':
        if (is("i"))
            ownState(cur.general).flatness = arg(0);
        break;
    case 'g':
        if (is("gs"))
            applyExtGState(name(0));
        else if (is("g"))
            setDeviceColor(true, Color::Gray, 1);
        break;
    case 'G':
        if (is("G"))
            setDeviceColor(false, Color::Gray, 1);
        break;
    case 'R':
        if (is("RG"))
            setDeviceColor(false, Color::RGB, 3);
        break;
    case 'k':
        if (is("k"))
            setDeviceColor(true, Color::CMYK, 4);
        break;
    case 'K':
        if (is("K"))
            setDeviceColor(false, Color::CMYK, 4);
        break;
    case 'C':
        if (is("CS"))
            setColorSpace(false);
        break;
    case 's':
        if (is("sc"))
            setColor(true, false);
        else if (is("scn"))
            setColor(true, true);
        else if (is("s"))
            paintPath(0, true, true);
        else if (is("sh"))
            doShading(name(0));
        break;
    case 'S':
        if (is("SC"))
            setColor(false, false);
        else if (is("SCN"))
            setColor(false, true);
        else if (is("S"))
            paintPath(0, true, false);
        break;
    case 'm':
        if (is("m")) {
            PathPoint p;
            p.x = arg(0), p.y = arg(1), p.kind = PathPoint::Move;
            // A move right after a move replaces it.
            if (!curPath.pts.empty() && curPath.pts.back().kind == PathPoint::Move)
                curPath.pts.back() = p;
            else
                curPath.pts.push_back(p);
        }
        break;
    case 'l':
        if (is("l")) {
            PathPoint p;
            p.x = arg(0), p.y = arg(1), p.kind = PathPoint::Line;
            curPath.pts.push_back(p);
        }
        break;
    case 'v':
        if (is("v")) {
            PathPoint p;
            p.kind = PathPoint::Bezier;
            // The first control point is the current point: after (1, 2), "3 4 5 6 v" adds (1, 2),
            // (3, 4) and (5, 6).
            if (!curPath.pts.empty())
                p.x = curPath.pts.back().x, p.y = curPath.pts.back().y;
            curPath.pts.push_back(p);
            p.x = arg(0), p.y = arg(1);
            curPath.pts.push_back(p);
            p.x = arg(2), p.y = arg(3);
            curPath.pts.push_back(p);
        }
        break;
    case 'y':
        if (is("y")) {
            PathPoint p;
            // The second control point is the end point, so the last point goes in twice: "3 4 5 6
            // y" adds (3, 4), (5, 6) and (5, 6).
            p.kind = PathPoint::Bezier;
            p.x = arg(0), p.y = arg(1);
            curPath.pts.push_back(p);
            p.x = arg(2), p.y = arg(3);
            curPath.pts.push_back(p);
            curPath.pts.push_back(p);
        }
        break;
    case 'h':
        // Closing marks the last point and adds none.
        if (is("h") && !curPath.pts.empty())
            curPath.pts.back().close = true;
        break;
    case 'f':
        // Fill modes are 2 for nonzero winding, 1 for even-odd and 0 for no fill.
        if (is("f"))
            paintPath(2, false, false);
        else if (is("f*"))
            paintPath(1, false, false);
        break;
    case 'F':
        if (is("F"))
            paintPath(2, false, false);
        break;
    case 'B':
        if (is("B"))
            paintPath(2, true, false);
        else if (is("B*"))
            paintPath(1, true, false);
        else if (is("BT")) {
            beginText();
        } else if (is("BMC")) {
            beginMarkedContent();
        } else if (is("BDC")) {
            beginMarkedContentWithProperties();
        } else if (is("BI")) {
            // Reads on in the stream past the image data, which is why op is given stm and buf.
            inlineImage(stm, buf);
        } else if (is("BX")) {
        }
        break;
    case 'b':
        if (is("b"))
            paintPath(2, true, true);
        else if (is("b*"))
            paintPath(1, true, true);
        break;
    case 'n':
        // Paints nothing, but still goes through paintPath so that a noted clip takes effect and
        // the path is dropped.
        if (is("n"))
            paintPath(0, false, false);
        break;
    case 'W':
        // Only noted here, as the clip starts after the next painting operator. The numbers run
        // the other way from the fill modes: 1 is nonzero and 2 even-odd.
        if (is("W"))
            pendingClip = 1;
        else if (is("W*"))
            pendingClip = 2;
        break;
    case 'E':
        if (is("ET"))
            endText();
        else if (is("EMC"))
            endMarkedContent();
        break;
    case 'T':
    case '\'':
    case '"':
        textOperator(kw);
        break;
    case 'D':
        if (is("Do"))
            doXObject(name(0));
        else if (is("DP")) { }
        break;
    default:
        break;
    }
    // Every case must break and not return, or its operands would be taken for those of the next
    // operator.
    clearOps();
}

// ---- paths --------------------------------------------------------------------

void Parser::paintPath(int fillMode, bool stroke, bool close)
{
    // Done before the path is copied, so that both the object and the clip get the closed path.
    if (close && !curPath.pts.empty())
        curPath.pts.back().close = true;
    // The object is made before the clip is touched, because the path that sets a clip is itself
    // painted under the old one.
    if (!curPath.pts.empty() && (fillMode || stroke)) {
        auto p = std::make_unique<PathObject>(currentState());
        p->path = curPath;
        p->matrix = cur.ctm;
        p->fillMode = fillMode;
        p->stroke = stroke;
        addObject(std::move(p));
    }
    // A clip a form left for this painting clips to its path and this one:
    // the form's content still hands its path over when drawn, the clip is
    // noted here for what is painted after.
    const int clip = pendingClip ? pendingClip : inheritedClip;
    // The operator's own rule goes before the one a form left. With no points from either, no
    // entry is added and the clip stays as it was.
    if (clip && !(curPath.pts.empty() && (!inheritedClip || inheritedPath.pts.empty()))) {
        ClipPath &c = ownState(cur.clip);
        ClipPath::Entry e;
        if (inheritedClip)
            e.path = inheritedPath;
        // Both paths go into one entry, so the rule is applied to them together; separate entries
        // would clip to their intersection.
        std::copy(curPath.pts.begin(), curPath.pts.end(), e.path.pts.extend(curPath.pts.size()));
        // Unlike the object, which keeps its matrix beside the path, the entry has the CTM applied
        // now, so a later "cm" can't move it.
        e.path.transform(cur.ctm);
        e.rule = clip;
        c.paths.push_back(std::move(e));
    }
    // Cleared after every painting operator, even one that painted nothing, so a clip or a form's
    // open path serves only once.
    pendingClip = 0;
    curPath.pts.clear();
    inheritedPath.pts.clear();
    inheritedClip = 0;
}

} // namespace parsing
} // namespace content
} // namespace vy
