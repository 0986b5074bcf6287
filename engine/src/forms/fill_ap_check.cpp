// Check boxes and radios: the square at the left with its glyph, round
// for radios.
#include "forms/fill_ap_impl.h"

namespace vy {
namespace forms {
namespace fillap {

namespace {

// Distance of a control point from its end point, as a share of the radius, at which a cubic curve
// closely follows a quarter circle: about 5.52 for radius 10.
constexpr float kBezier = 0.5522847498f;
constexpr float kPi = 3.1415926f;

// Appends the outline only; the caller sets the colour and fills it. Each row holds, as fractions
// of the box, a start point and two handles for the curve to the next row's start.
void checkPath(Content &out, const Box &b)
{
    static const float pts[8][3][2] = {
            {{0.28f, 0.52f}, {0.27f, 0.48f}, {0.29f, 0.40f}}, {{0.30f, 0.33f}, {0.31f, 0.29f}, {0.31f, 0.28f}},
            {{0.39f, 0.28f}, {0.49f, 0.29f}, {0.77f, 0.67f}}, {{0.76f, 0.68f}, {0.78f, 0.69f}, {0.76f, 0.75f}},
            {{0.76f, 0.75f}, {0.73f, 0.80f}, {0.68f, 0.75f}}, {{0.68f, 0.74f}, {0.68f, 0.74f}, {0.44f, 0.47f}},
            {{0.43f, 0.47f}, {0.40f, 0.47f}, {0.41f, 0.58f}}, {{0.40f, 0.60f}, {0.28f, 0.66f}, {0.30f, 0.56f}}};
    const auto x = [&](int i, int j) { return pts[i][j][0] * b.width() + b.left; };
    const auto y = [&](int i, int j) { return pts[i][j][1] * b.height() + b.bottom; };
    out << x(0, 0) << " " << y(0, 0) << " m\n";
    for (int i = 0; i < 8; ++i) {
        // The last curve ends at the first row's start, which closes the outline.
        const int next = i < 7 ? i + 1 : 0;
        const float px1 = x(i, 1) - x(i, 0), py1 = y(i, 1) - y(i, 0);
        const float px2 = x(i, 2) - x(next, 0), py2 = y(i, 2) - y(next, 0);
        // The handles are pulled in towards their end points by kBezier. In a box 100 wide with
        // left 0, the first curve starts at x 28 with its handle at 27, so the control point lands
        // at 27.45.
        out << (x(i, 0) + px1 * kBezier) << " " << (y(i, 0) + py1 * kBezier) << " " << (x(next, 0) + px2 * kBezier)
            << " " << (y(next, 0) + py2 * kBezier) << " " << x(next, 0) << " " << y(next, 0) << " c\n";
    }
}

// Four quarter curves from the left middle over top, right and bottom, giving an ellipse if the
// box is not square. It paints nothing, so the caller must add f or S. For a box from 0 to 20 the
// first curve starts at (0, 10), has control points (0, 15.52) and (4.48, 20), and ends at (10,
// 20).
void circlePath(Content &out, const Box &b)
{
    const float w = b.width(), h = b.height();
    const float x1 = b.left, y1 = b.bottom + h / 2, x2 = b.left + w / 2, y2 = b.top;
    const float x3 = b.right, y3 = b.bottom + h / 2, x4 = b.left + w / 2, y4 = b.bottom;
    out << x1 << " " << y1 << " m\n";
    out << x1 << " " << (y1 + (y2 - y1) * kBezier) << " " << (x2 - (x2 - x1) * kBezier) << " " << y2 << " " << x2 << " "
        << y2 << " c\n";
    out << (x2 + (x3 - x2) * kBezier) << " " << y2 << " " << x3 << " " << (y3 + (y2 - y3) * kBezier) << " " << x3 << " "
        << y3 << " c\n";
    out << x3 << " " << (y3 - (y3 - y4) * kBezier) << " " << (x4 + (x3 - x4) * kBezier) << " " << y4 << " " << x4 << " "
        << y4 << " c\n";
    out << (x4 - (x4 - x1) * kBezier) << " " << y4 << " " << x1 << " " << (y1 - (y1 - y4) * kBezier) << " " << x1 << " "
        << y1 << " c\n";
}

// The upper half of the ellipse, turned counterclockwise by rotate radians about the box centre.
void halfCirclePath(Content &out, const Box &b, float rotate)
{
    const float w = b.width(), h = b.height();
    // This moves the origin to the box centre for everything that follows, so the caller must wrap
    // the call in q and Q. It stands before the path begins, since cm is not allowed between
    // building and painting a path.
    out << std::cos(rotate) << " " << std::sin(rotate) << " " << -std::sin(rotate) << " " << std::cos(rotate) << " "
        << (b.left + w / 2) << " " << (b.bottom + h / 2) << " cm\n";
    const float x1 = -w / 2, y1 = 0, x2 = 0, y2 = h / 2, x3 = w / 2, y3 = 0;
    out << x1 << " " << y1 << " m\n";
    out << x1 << " " << (y1 + (y2 - y1) * kBezier) << " " << (x2 - (x2 - x1) * kBezier) << " " << y2 << " " << x2 << " "
        << y2 << " c\n";
    out << (x2 + (x3 - x2) * kBezier) << " " << y2 << " " << x3 << " " << (y3 + (y2 - y3) * kBezier) << " " << x3 << " "
        << y3 << " c\n";
}

enum class Glyph { Check, Circle, Cross, Diamond, Square, Star };

// Only the caption's first character decides; an empty or unknown caption gives the fallback.
Glyph glyphOf(const std::string &caption, Glyph fallback)
{
    switch (caption.empty() ? 0 : caption[0]) {
    case '4':
        return Glyph::Check;
    case '8':
        return Glyph::Cross;
    case 'H':
        return Glyph::Star;
    case 'l':
        return Glyph::Circle;
    case 'n':
        return Glyph::Square;
    case 'u':
        return Glyph::Diamond;
    default:
        return fallback;
    }
}

// The glyph in the centre square of the client rectangle, scaled by the
// given factors (check, circle, others).
void writeGlyph(Content &out, const Box &client, Glyph glyph, const Color &color, float checkScale, float circleScale)
{
    Box b = centerSquare(client);
    out << "q\n";
    switch (glyph) {
    case Glyph::Check:
        // The check's points span only about 0.28 to 0.76 of its box, so a factor of 1.5 makes it
        // about 0.72 of the square's width and does not push it outside.
        b = scaledFromCenter(b, checkScale);
        out.color(color, false);
        checkPath(out, b);
        out << "f\n";
        break;
    case Glyph::Circle:
        b = scaledFromCenter(b, circleScale);
        out.color(color, false);
        circlePath(out, b);
        out << "f\n";
        break;
    case Glyph::Cross:
        // The cross is the one glyph that is stroked. It takes the full square, and its line width
        // is whatever the graphics state holds, as none is set here.
        out.color(color, true);
        out << b.left << " " << b.top << " m\n"
            << b.right << " " << b.bottom << " l\n"
            << b.left << " " << b.bottom << " m\n"
            << b.right << " " << b.top << " l\n"
            << "S\n";
        break;
    case Glyph::Diamond: {
        b = scaledFromCenter(b, 2.0f / 3.0f);
        out << "1 w\n";
        out.color(color, false);
        const float cx = b.left + b.width() / 2, cy = b.bottom + b.height() / 2;
        out << b.left << " " << cy << " m\n"
            << cx << " " << b.top << " l\n"
            << b.right << " " << cy << " l\n"
            << cx << " " << b.bottom << " l\n"
            << b.left << " " << cy << " l\n"
            << "f\n";
        break;
    }
    case Glyph::Square:
        b = scaledFromCenter(b, 2.0f / 3.0f);
        out.color(color, false);
        out << b.left << " " << b.top << " m\n"
            << b.right << " " << b.top << " l\n"
            << b.right << " " << b.bottom << " l\n"
            << b.left << " " << b.bottom << " l\n"
            << b.left << " " << b.top << " l\n"
            << "f\n";
        break;
    case Glyph::Star: {
        b = scaledFromCenter(b, 2.0f / 3.0f);
        out.color(color, false);
        // A five-pointed star with one point up reaches radius above its centre and radius *
        // cos(36°) below it, so this radius makes its total height equal the box height.
        const float radius = b.height() / (1 + std::cos(kPi / 5.0f));
        const float cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
        float px[5], py[5];
        // Starting at 18 degrees and stepping by 72 gives 18, 90, 162, 234 and 306, which puts the
        // second point straight up.
        float angle = kPi / 10.0f;
        for (int i = 0; i < 5; ++i) {
            px[i] = cx + radius * std::cos(angle);
            py[i] = cy + radius * std::sin(angle);
            angle += kPi * 2 / 5.0f;
        }
        out << px[0] << " " << py[0] << " m\n";
        for (int i = 0, next = 0; i < 5; ++i) {
            // Joining every second point draws the star in one line: 0, 2, 4, 1, 3 and back to 0.
            // The nonzero rule of f also fills the middle, where the line winds round twice.
            next = (next + 2) % 5;
            out << px[next] << " " << py[next] << " l\n";
        }
        out << "f\n";
        break;
    }
    }
    out << "Q\n";
}

// The border of a circle (radio buttons with the circle glyph).
void writeCircleBorder(Content &out, const Box &rect, const BorderSpec &b, const Color &color)
{
    const float w = b.width;
    if (!(w > 0))
        return;
    out << "q\n";
    const float half = w / 2;
    // A stroke is centred on its path, so moving in by half the width keeps the outer edge on
    // rect.
    const Box byHalf = rect.deflated(half);
    // The bevel arcs lie further in than the outer ring and partly cover it. With width 4 the ring
    // is 2 wide on rect itself and reaches 1 inwards; the arcs sit 1.5 in and cover 0.5 to 2.5.
    const Box by75 = rect.deflated(half * 0.75f);
    // Each stroke has its own q and Q, which confine its width and colour and also the cm that
    // halfCirclePath writes. A colour without a type draws nothing.
    const auto stroked = [&](float width, const Color &c, auto &&path) {
        if (!c.type)
            return;
        out << "q\n" << width << " w\n";
        out.color(c, true);
        path();
        out << " S\n"
            << "Q\n";
    };
    switch (b.style) {
    case BorderBeveled:
    case BorderInset:
        stroked(half, color, [&] { circlePath(out, rect); });
        // The half turned by 45 degrees covers the left and top, the one turned by 225 the right
        // and bottom.
        stroked(half, b.leftTop, [&] { halfCirclePath(out, by75, kPi / 4.0f); });
        stroked(half, b.rightBottom, [&] { halfCirclePath(out, by75, kPi * 5 / 4.0f); });
        break;
    case BorderDashed:
        if (color.type) {
            // Written out here because stroked sets no dash; the pattern is fixed at 3 on and 3
            // off, not taken from b.
            out << "q\n" << w << " w\n[3 3] 0 d\n";
            out.color(color, true);
            circlePath(out, byHalf);
            out << " S\n"
                << "Q\n";
        }
        break;
    default:
        stroked(w, color, [&] { circlePath(out, byHalf); });
        break;
    }
    out << "Q\n";
}

void writeCircleFill(Content &out, const Box &rect, const Color &color)
{
    // Without a background colour nothing is painted, so the page shows through the circle.
    if (!color.type)
        return;
    out << "q\n";
    out.color(color, false);
    circlePath(out, rect);
    out << "f\n"
        << "Q\n";
}

} // namespace

void resetCheck(const Pdf &pdf, pdf_obj *widget, const FillWidget &w, bool radio)
{
    // The square at the left edge carries background, border and glyph.
    const double s = std::min(w.window.width(), w.window.height());
    const double h = w.window.height();
    FillWidget square = w;
    // A 40 x 20 window gives the square 0 to 20 on both axes; a 20 x 40 one gives 0 to 20 across
    // and 10 to 30 up, centred in the height.
    square.window = Box {0, float(h / 2 - s / 2), float(s), float(h / 2 + s / 2)};
    const Box client = clientRect(square);
    const Glyph glyph = glyphOf(normalCaption(pdf, widget), radio ? Glyph::Circle : Glyph::Check);
    Content normalOn, normalOff, downOn, downOff;
    const Color downBackground = minus(w.background, 0.25f);
    // Only a radio with the circle glyph is drawn round; a radio with another glyph, and a check
    // box even with the circle glyph, get the square frame.
    if (radio && glyph == Glyph::Circle) {
        // The margin of 1 leaves room for the beveled ring, which is stroked on the edge itself:
        // with border width 2 it reaches 0.5 outside.
        const Box center = centerSquare(square.window).deflated(1);
        BorderSpec nb = square.border;
        if (nb.style == BorderBeveled) {
            nb.leftTop = gray(1);
            nb.rightBottom = downBackground;
        } else if (nb.style == BorderInset) {
            nb.leftTop = gray(0.5f);
            nb.rightBottom = gray(0.75f);
        }
        writeCircleFill(normalOn, center, w.background);
        writeCircleBorder(normalOn, center, nb, w.borderColor);
        BorderSpec db = nb;
        Color fill = downBackground;
        // Pressing a beveled circle swaps its light and dark sides and keeps the normal fill; the
        // other styles get the darker fill.
        if (nb.style == BorderBeveled) {
            db.leftTop = downBackground;
            db.rightBottom = gray(1);
            fill = w.background;
        } else if (nb.style == BorderInset) {
            db.leftTop = gray(0);
            db.rightBottom = gray(1);
        }
        writeCircleFill(downOn, center, fill);
        writeCircleBorder(downOn, center, db, w.borderColor);
    } else {
        normalOn = frame(square, square.window, w.background);
        FillWidget down = square;
        down.border = downBorder(square.border);
        downOn = frame(down, square.window, downBackground);
    }
    // The off states are copied before the glyph is appended, so they hold background and border
    // only.
    normalOff = normalOn;
    downOff = downOn;
    Content glyphContent;
    if (radio)
        writeGlyph(glyphContent, client, glyph, w.text, 1.0f, 0.5f);
    else
        writeGlyph(glyphContent, client, glyph, w.text, 1.5f, 2.0f / 3.0f);
    normalOn << glyphContent.str();
    downOn << glyphContent.str();
    const std::string on = onStateFor(pdf, widget);
    // The streams are written for the whole widget w, not for the square, whose position is
    // already in the content. No font is passed because the glyphs are drawn as paths.
    writeStream(pdf, widget, w, "N", on, normalOn, nullptr);
    writeStream(pdf, widget, w, "N", "Off", normalOff, nullptr);
    writeStream(pdf, widget, w, "D", on, downOn, nullptr);
    writeStream(pdf, widget, w, "D", "Off", downOff, nullptr);
    // No rollover look is made here, so one left from before would no longer match the new
    // streams.
    removeKeys(pdf, widget, {"R"});
    // An existing state is kept, so resetting the appearance does not change which button is on.
    if (pdf.bytes(pdf.get(widget, "AS")).empty())
        pdf.putName(widget, "AS", "Off");
}

} // namespace fillap

} // namespace forms
} // namespace vy
