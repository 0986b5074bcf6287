// The filler's windows over a focused widget: an edit window for text
// fields, a list window for list boxes, and for combo boxes a window made
// of an edit, a drop button and a popup list. They paint their background
// and border on a draw device, rounded with the widget's corner radii, and
// the combo box lays its children out with the popup open below or above.
// Text, caret and selection inside them are not painted here.
#ifndef VY_FORMS_FILLER_WINDOWS_H
#define VY_FORMS_FILLER_WINDOWS_H

#include "forms/fill_ap.h"

#include <memory>
#include <vector>

namespace vy {
namespace forms {

// Window flags.
enum WindowFlag : unsigned {
    WindowBorder = 0x1,
    WindowBackground = 0x2,
    WindowVisible = 0x4,
    WindowReadOnly = 0x8,
    WindowAutoFontSize = 0x10,
    WindowChild = 0x20,
};

// What a window is made from: the widget's colours, border and look.
struct WindowParams
{
    Box rect;
    unsigned flags = 0;
    Color background, border, text;
    float borderWidth = 1; // a real width, doubled for beveled and inset
    float radiusX = 0, radiusY = 0;
    bool uiStyle = false;
    int borderStyle = BorderSolid;
    std::vector<float> dash {3, 0};
    float dashPhase = 0;
    Color leftTop, rightBottom;
    float fontSize = 0;
    float transparency = 1;
};

// The parameters of a widget's windows (before each kind adds its own).
WindowParams windowParams(const Pdf &pdf, pdf_obj *widget);

class FillerWindow
{
public:
    explicit FillerWindow(const WindowParams &params) : m_params(params), m_rect(params.rect) { }
    virtual ~FillerWindow() = default;

    const WindowParams &params() const { return m_params; }
    const Box &windowRect() const { return m_rect; }
    void move(const Box &rect) { m_rect = rect; }
    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    Box clientRect() const;

    // Paints the window and its children onto the device (PDF space to
    // device by ctm). Throws MuPDF errors; allocates nothing of C++.
    virtual void paint(fz_context *ctx, fz_device *dev, fz_matrix ctm) const;

protected:
    void drawBackground(fz_context *ctx, fz_device *dev, fz_matrix ctm) const;
    void drawBorder(fz_context *ctx, fz_device *dev, fz_matrix ctm) const;
    WindowParams m_params;
    Box m_rect;
    bool m_visible = true;
};

class DropButton : public FillerWindow
{
public:
    // The combo's parameters (its text colour draws the arrow).
    DropButton(const WindowParams &combo);
    void paint(fz_context *ctx, fz_device *dev, fz_matrix ctm) const override;

private:
    Color m_arrow;
};

class ComboWindow : public FillerWindow
{
public:
    explicit ComboWindow(const WindowParams &params);
    // Opens the popup list (of the given height) below or above, or closes
    // it; the window grows by the list and its children are laid out again.
    void setPopup(bool open, bool below, float listHeight);
    const FillerWindow &edit() const { return m_edit; }
    const DropButton &button() const { return m_button; }
    const FillerWindow &list() const { return m_list; }
    void paint(fz_context *ctx, fz_device *dev, fz_matrix ctm) const override;

private:
    void layout();
    FillerWindow m_edit;
    DropButton m_button;
    FillerWindow m_list;
    bool m_open = false;
    bool m_below = true;
    float m_oldHeight = 0;
};

// The windows of a widget: an edit, a list, or a combo window; null for
// other kinds.
std::unique_ptr<FillerWindow> createFillerWindow(const Pdf &pdf, pdf_obj *widget);

} // namespace forms
} // namespace vy

#endif
