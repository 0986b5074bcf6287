// The filler's windows and their painting.
#include "forms/filler_windows.h"

#include "forms/default_appearance.h"
#include "forms/field_model.h"

#include <algorithm>

namespace vy {
namespace forms {

namespace {

// Type 1 keeps its single component in c[0], which is how colorspaceOf and the fill calls read it.
Color gray(float level)
{
    Color c;
    c.type = 1;
    c.c[0] = level;
    return c;
}

// The negated comparisons make inverted boxes and boxes with NaN edges count as empty too.
bool isEmpty(const Box &r)
{
    return !(r.right > r.left) || !(r.top > r.bottom);
}

// ---- Device drawing (MuPDF level: throws MuPDF errors) ----------------------------

fz_colorspace *colorspaceOf(fz_context *ctx, const Color &c)
{
    // A colour of type 0 would end up as RGB here, so fillPath and strokePath return before
    // asking.
    return c.type == 1 ? fz_device_gray(ctx) : c.type == 3 ? fz_device_cmyk(ctx) : fz_device_rgb(ctx);
}

// Adds the rounded rectangle (control points half a radius from the
// corners) or, without radii, the rectangle.
void addRect(fz_context *ctx, fz_path *path, const Box &rect, float radiusX, float radiusY)
{
    const Box r = rect.normalized();
    if (radiusX <= 0 && radiusY <= 0) {
        fz_rectto(ctx, path, r.left, r.bottom, r.right, r.top);
        return;
    }
    const float L = r.left, B = r.bottom, R = r.right, T = r.top;
    // Radii are capped at half the side so that opposite corners cannot overlap: a box 10 high
    // with radiusY 8 uses 5.
    const float fx = std::min(r.width() / 2, radiusX), fy = std::min(r.height() / 2, radiusY);
    const float gx = fx / 2, gy = fy / 2;
    // Runs clockwise from the right end of the top edge; closing the path draws the top edge
    // itself.
    fz_moveto(ctx, path, R - fx, T);
    fz_curveto(ctx, path, R - gx, T, R, T - gy, R, T - fy);
    fz_lineto(ctx, path, R, B + fy);
    fz_curveto(ctx, path, R, B + gy, R - gx, B, R - fx, B);
    fz_lineto(ctx, path, L + fx, B);
    fz_curveto(ctx, path, L + gx, B, L, B + gy, L, B + fy);
    fz_lineto(ctx, path, L, T - fy);
    fz_curveto(ctx, path, L, T - gy, L + gx, T, L + fx, T);
    fz_closepath(ctx, path);
}

// Fills a path built by build(path) with the colour.
template<typename Build>
void fillPath(fz_context *ctx, fz_device *dev, fz_matrix ctm, const Color &color, float alpha, bool evenOdd,
              Build &&build)
{
    // Type 0 means no colour, and nothing is painted.
    if (!color.type)
        return;
    // Created before fz_try, so a failure here leaves nothing to drop. MuPDF errors jump past C++
    // destructors, so build must not create objects that need one. The path is dropped on success
    // and on error, and the error then goes on to the caller.
    fz_path *path = fz_new_path(ctx);
    fz_try(ctx)
    {
        build(path);
        fz_fill_path(ctx, dev, path, evenOdd, ctm, colorspaceOf(ctx, color), color.c, alpha, fz_default_color_params);
    }
    fz_always(ctx)
    {
        fz_drop_path(ctx, path);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

// Strokes a path built by build(path) with the width and dashes.
template<typename Build>
void strokePath(fz_context *ctx, fz_device *dev, fz_matrix ctm, const Color &color, float alpha, float width,
                const float *dashes, int dashCount, float phase, Build &&build)
{
    if (!color.type)
        return;
    fz_path *path = fz_new_path(ctx);
    fz_stroke_state *stroke = nullptr;
    fz_try(ctx)
    {
        build(path);
        // The state is made with room for dashCount entries before they are copied in, so the
        // caller's array need only live for this call. A count of 0 gives a solid line.
        stroke = fz_new_stroke_state_with_dash_len(ctx, dashCount);
        stroke->linewidth = width;
        stroke->dash_len = dashCount;
        stroke->dash_phase = phase;
        for (int i = 0; i < dashCount; ++i)
            stroke->dash_list[i] = dashes[i];
        fz_stroke_path(ctx, dev, path, stroke, ctm, colorspaceOf(ctx, color), color.c, alpha, fz_default_color_params);
    }
    fz_always(ctx)
    {
        fz_drop_stroke_state(ctx, stroke);
        fz_drop_path(ctx, path);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

// The border without radii: a filled ring, a dashed loop, two bevel bands
// and the ring, or an underline.
void drawSquareBorder(fz_context *ctx, fz_device *dev, fz_matrix ctm, const Box &r, const WindowParams &p)
{
    // Borders are drawn inward from r. Beveled and inset borders arrive with a doubled width, so
    // for them h is the width of the outer ring and of each band.
    const float w = p.borderWidth, h = w / 2;
    const float L = r.left, B = r.bottom, R = r.right, T = r.top;
    const float alpha = p.transparency;
    if (!(w > 0))
        return;
    switch (p.borderStyle) {
    case BorderDashed: {
        const float dashes[2] = {3, 3};
        // The line runs h inside the edge, so the stroke stays within r: with w 2 it covers 0 to 2
        // from the edge.
        strokePath(ctx, dev, ctm, p.border, alpha, w, dashes, 2, 0, [&](fz_path *path) {
            fz_moveto(ctx, path, L + h, B + h);
            fz_lineto(ctx, path, L + h, T - h);
            fz_lineto(ctx, path, R - h, T - h);
            fz_lineto(ctx, path, R - h, B + h);
            fz_lineto(ctx, path, L + h, B + h);
        });
        break;
    }
    case BorderBeveled:
    case BorderInset:
        // The left and top band lies between h and w from the edges, and the second fill mirrors
        // it at the right and bottom. The two meet in slanted corners at top right and bottom
        // left. With w 4 the bands cover 2 to 4 and the ring 0 to 2.
        fillPath(ctx, dev, ctm, p.leftTop, alpha, true, [&](fz_path *path) {
            fz_moveto(ctx, path, L + h, B + h);
            fz_lineto(ctx, path, L + h, T - h);
            fz_lineto(ctx, path, R - h, T - h);
            fz_lineto(ctx, path, R - w, T - w);
            fz_lineto(ctx, path, L + w, T - w);
            fz_lineto(ctx, path, L + w, B + w);
            fz_lineto(ctx, path, L + h, B + h);
        });
        fillPath(ctx, dev, ctm, p.rightBottom, alpha, true, [&](fz_path *path) {
            fz_moveto(ctx, path, R - h, T - h);
            fz_lineto(ctx, path, R - h, B + h);
            fz_lineto(ctx, path, L + h, B + h);
            fz_lineto(ctx, path, L + w, B + w);
            fz_lineto(ctx, path, R - w, B + w);
            fz_lineto(ctx, path, R - w, T - w);
            fz_lineto(ctx, path, R - h, T - h);
        });
        // Under the even-odd rule the inner rectangle cuts a hole in the outer one, so only the
        // ring is painted and the bands stay visible.
        fillPath(ctx, dev, ctm, p.border, alpha, true, [&](fz_path *path) {
            fz_rectto(ctx, path, L, B, R, T);
            fz_rectto(ctx, path, L + h, B + h, R - h, T - h);
        });
        break;
    case BorderUnderline:
        strokePath(ctx, dev, ctm, p.border, alpha, w, nullptr, 0, 0, [&](fz_path *path) {
            fz_moveto(ctx, path, L, B + h);
            fz_lineto(ctx, path, R, B + h);
        });
        break;
    default:
        // The same two-rectangle ring, here with the full width w.
        fillPath(ctx, dev, ctm, p.border, alpha, true, [&](fz_path *path) {
            fz_rectto(ctx, path, L, B, R, T);
            fz_rectto(ctx, path, L + w, B + w, R - w, T - w);
        });
        break;
    }
}

// A window's background: inside its border (with the radii) or, without
// a border, the whole rectangle.
void paintBackground(fz_context *ctx, fz_device *dev, fz_matrix ctm, const Box &windowRect, const WindowParams &p,
                     float borderWidth, const Color &background)
{
    if (!(p.flags & WindowBackground) || isEmpty(windowRect))
        return;
    const bool bordered = p.flags & WindowBorder;
    // With a border 2 wide, a window of 100 by 20 is filled over 96 by 16. DropButton passes its
    // own inset here in place of the border width.
    const Box rect = bordered ? windowRect.deflated(borderWidth) : windowRect;
    const float rx = bordered ? p.radiusX : 0, ry = bordered ? p.radiusY : 0;
    fillPath(ctx, dev, ctm, background, p.transparency, false,
             [&](fz_path *path) { addRect(ctx, path, rect, rx, ry); });
}

} // namespace

WindowParams windowParams(const Pdf &pdf, pdf_obj *widget)
{
    // Box, background and border come from the widget's look; text colour and font size come from
    // its default appearance string.
    const FillWidget w = fillWidget(pdf, widget);
    WindowParams p;
    p.rect = w.window;
    p.flags = WindowBorder | WindowBackground | WindowVisible;
    if (fieldFlags(pdf, widget) & FlagReadOnly)
        p.flags |= WindowReadOnly;
    const DefaultAppearance da = parseDefaultAppearance(fieldDAString(pdf, widget));
    // A missing font or a size of 0 or less means automatic sizing, which the flag passes on to
    // listParams.
    p.fontSize = da.hasFont ? da.size : 0;
    if (p.fontSize <= 0)
        p.flags |= WindowAutoFontSize;
    p.background = w.background;
    p.border = w.borderColor;
    p.text = da.color.type ? da.color : gray(0);
    p.borderWidth = w.border.width;
    p.radiusX = w.border.radiusX;
    p.radiusY = w.border.radiusY;
    p.uiStyle = w.uiStyle;
    p.borderStyle = w.border.style;
    p.leftTop = w.border.leftTop;
    p.rightBottom = w.border.rightBottom;
    p.dash = p.borderStyle == BorderDashed ? std::vector<float> {3, 3} : std::vector<float> {3, 0};
    return p;
}

// A window without the border flag has its whole rectangle as client area, as is the case for the
// combo's edit child.
Box FillerWindow::clientRect() const
{
    return (m_params.flags & WindowBorder) ? m_rect.deflated(m_params.borderWidth) : m_rect;
}

void FillerWindow::drawBackground(fz_context *ctx, fz_device *dev, fz_matrix ctm) const
{
    paintBackground(ctx, dev, ctm, m_rect, m_params, m_params.borderWidth, m_params.background);
}

void FillerWindow::drawBorder(fz_context *ctx, fz_device *dev, fz_matrix ctm) const
{
    if (!(m_params.flags & WindowBorder) || isEmpty(m_rect))
        return;
    const bool rounded = m_params.radiusX > 0 || m_params.radiusY > 0;
    const int style = m_params.borderStyle;
    // Only solid and dashed borders follow the corner radii; the other styles are drawn square
    // even when radii are set.
    if (!rounded || style == BorderBeveled || style == BorderInset || style == BorderUnderline) {
        drawSquareBorder(ctx, dev, ctm, m_rect, m_params);
        return;
    }
    const float w = m_params.borderWidth;
    if (!(w > 0))
        return;
    // The stroke is centred on its path, so moving the path in by half the width keeps the border
    // inside the window.
    const Box inner = m_rect.deflated(w / 2);
    const float dashes[2] = {3, 3};
    strokePath(ctx, dev, ctm, m_params.border, m_params.transparency, w, style == BorderDashed ? dashes : nullptr,
               style == BorderDashed ? 2 : 0, 0,
               [&](fz_path *path) { addRect(ctx, path, inner, m_params.radiusX, m_params.radiusY); });
}

void FillerWindow::paint(fz_context *ctx, fz_device *dev, fz_matrix ctm) const
{
    // Both the run-time switch and the creation flag must allow painting. The border comes after
    // the background so that it stays on top.
    if (!m_visible || !(m_params.flags & WindowVisible))
        return;
    drawBackground(ctx, dev, ctm);
    drawBorder(ctx, dev, ctm);
}

namespace {

// The width of a child frame: the combo's, undoing the doubling of
// beveled and inset borders.
float childWidth(const WindowParams &combo)
{
    const bool doubled = combo.borderStyle == BorderBeveled || combo.borderStyle == BorderInset;
    return doubled ? combo.borderWidth / 2 : combo.borderWidth;
}

// Starts from the combo's parameters but replaces the flags, so read-only and automatic size do
// not carry over. For a solid combo border of width 1 the button gets a solid frame of 1 in the UI
// style, else a bevel of 2.
WindowParams buttonParams(const WindowParams &combo)
{
    WindowParams p = combo;
    p.flags = WindowChild | WindowBorder | WindowBackground | WindowVisible;
    p.background = rgb255(216, 224, 231);
    p.borderWidth = childWidth(combo) * (combo.uiStyle ? 1 : 2);
    p.borderStyle = combo.uiStyle ? BorderSolid : BorderBeveled;
    p.leftTop = gray(1);
    p.rightBottom = p.background;
    // The right and bottom edges get half the face colour, 216 becoming 108, while the left and
    // top are white, which makes the button look raised.
    for (float &c : p.rightBottom.c)
        c /= 2;
    p.dash = {3, 0};
    return p;
}

WindowParams listParams(const WindowParams &combo)
{
    WindowParams p = combo;
    p.flags = WindowChild | WindowBorder | WindowBackground | WindowVisible;
    p.borderStyle = BorderSolid;
    p.borderWidth = childWidth(combo);
    // The box stays empty until ComboWindow::layout places the list.
    p.rect = Box();
    // The popup lies over other page content, so a combo without border or background colour still
    // gets a black frame and a white ground.
    if (!p.border.type)
        p.border = gray(0);
    if (!p.background.type)
        p.background = gray(1);
    // The flag is read from the combo because p.flags has already been replaced. An automatic size
    // becomes 12, as in listRows.
    if (combo.flags & WindowAutoFontSize)
        p.fontSize = 12;
    p.dash = {3, 0};
    return p;
}

WindowParams editParams(const WindowParams &combo)
{
    WindowParams p = combo;
    // Without border and background flags this child paints nothing of its own; the combo behind
    // it has already drawn both.
    p.flags = WindowChild | WindowVisible;
    return p;
}

} // namespace

DropButton::DropButton(const WindowParams &combo) : FillerWindow(buttonParams(combo)), m_arrow(combo.text) { }

void DropButton::paint(fz_context *ctx, fz_device *dev, fz_matrix ctm) const
{
    if (!m_visible)
        return;
    if (m_params.uiStyle) {
        // A white face, the button's own face two widths in, the frame.
        Color white;
        white.type = 2;
        white.c[0] = white.c[1] = white.c[2] = 1;
        paintBackground(ctx, dev, ctm, m_rect, m_params, 0, white);
        paintBackground(ctx, dev, ctm, m_rect, m_params, 2 * m_params.borderWidth, m_params.background);
        drawBorder(ctx, dev, ctm);
    } else {
        FillerWindow::paint(ctx, dev, ctm);
    }
    if (isEmpty(m_rect))
        return;
    const float cx = (m_rect.left + m_rect.right) / 2, cy = (m_rect.bottom + m_rect.top) / 2;
    // These are the same proportions that resetCombo writes into the stored appearance. Change
    // both together, or the arrow will shift when the combo gets its window.
    const float a = m_rect.width() / 4;
    fillPath(ctx, dev, ctm, m_arrow, m_params.transparency, true, [&](fz_path *path) {
        fz_moveto(ctx, path, cx - a, cy + a / 2);
        fz_lineto(ctx, path, cx + a, cy + a / 2);
        fz_lineto(ctx, path, cx, cy - a / 2);
        fz_closepath(ctx, path);
    });
}

ComboWindow::ComboWindow(const WindowParams &params)
    : FillerWindow(params), m_edit(editParams(params)), m_button(params), m_list(listParams(params))
{
    m_list.setVisible(false);
    // The edit and the button start with the combo's whole rectangle and the list with an empty
    // one, so they must be laid out before the first paint.
    layout();
}

void ComboWindow::setPopup(bool open, bool below, float listHeight)
{
    // The height is saved only on the change from closed to open. A repeated open call therefore
    // neither grows the window again nor takes the grown height for the closed one.
    if (open && !m_open) {
        m_oldHeight = m_rect.height();
        if (below)
            m_rect.bottom -= listHeight;
        else
            m_rect.top += listHeight;
    } else if (!open && m_open) {
        // Closing goes by the side stored at opening, not by the argument. A window from 100 to
        // 120 opened below with a list of 60 spans 40 to 120; the top stays fixed and the bottom
        // returns to 120 - 20 = 100.
        if (m_below)
            m_rect.bottom = m_rect.top - m_oldHeight;
        else
            m_rect.top = m_rect.bottom + m_oldHeight;
    }
    // layout() reads both members, so they must be set before it runs.
    m_open = open;
    m_below = below;
    layout();
}

void ComboWindow::layout()
{
    // The height of the closed combo, which sizes the button and edit even while the window also
    // spans the list.
    const float height = m_open ? m_oldHeight : m_rect.height();
    Box button = m_rect;
    button.left = std::max(button.right - height / 2, button.left);
    Box list = m_rect;
    // The list takes what the closed height leaves. In a window from 40 to 120 with closed height
    // 20, opened below, the button gets 100 to 120 and the list 40 to 100.
    if (m_open && m_below) {
        button.bottom = button.top - height;
        list.top -= height;
    } else if (m_open) {
        button.top = button.bottom + height;
        list.bottom += height;
    }
    const Box client = clientRect();
    Box edit = client;
    edit.right = std::max(edit.left, button.left - 1);
    if (m_open) {
        // The client box of an open combo includes the list, so the edit is cut back to the closed
        // height less both borders. With border 1 in that window it runs from 101 to 119.
        const float clientHeight = height - 2 * m_params.borderWidth;
        if (m_below)
            edit.bottom = edit.top - clientHeight;
        else
            edit.top = edit.bottom + clientHeight;
    }
    m_button.move(button);
    m_edit.move(edit);
    m_list.move(list);
    m_list.setVisible(m_open);
}

void ComboWindow::paint(fz_context *ctx, fz_device *dev, fz_matrix ctm) const
{
    if (!m_visible)
        return;
    // The combo's own background covers its whole rectangle, so it has to come before the
    // children. A closed list is hidden and its paint returns at once.
    FillerWindow::paint(ctx, dev, ctm);
    m_edit.paint(ctx, dev, ctm);
    m_button.paint(ctx, dev, ctm);
    m_list.paint(ctx, dev, ctm);
}

std::unique_ptr<FillerWindow> createFillerWindow(const Pdf &pdf, pdf_obj *widget)
{
    const WindowParams params = windowParams(pdf, widget);
    switch (fieldKind(pdf, widget)) {
    case VyPDFFieldType_ComboBox:
        return std::make_unique<ComboWindow>(params);
    case VyPDFFieldType_ListBox:
    // List boxes and text fields share the plain window, which paints only background and border.
    // Callers must expect null for the remaining kinds.
    case VyPDFFieldType_TextField:
        return std::make_unique<FillerWindow>(params);
    default:
        return nullptr;
    }
}

} // namespace forms
} // namespace vy
