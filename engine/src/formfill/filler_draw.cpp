// The form layer's overlay: the highlight, the focused field's editing
// window and a combo's open list.
#include "formfill/filler_impl.h"

namespace vy {
namespace formfill {

using namespace filling;

namespace {

// Runs content with font resources onto dev at ctm. Throws EngineError.
void runContent(const Pdf &pdf, const std::string &content, const std::vector<std::pair<std::string, int>> &fonts,
                fz_device *dev, fz_matrix ctm)
{
    if (content.empty())
        return;
    fz_context *ctx = pdf.ctx();
    // The references are declared outside the checked block, so the resource dictionary and the
    // buffer outlive it and are released however the function ends.
    ObjRef res;
    BufferRef buf;
    checked(ctx, [&] {
        res.reset(pdf_new_dict(ctx, pdf.doc(), 1));
        pdf_obj *fontDict = pdf_dict_put_dict(ctx, res.get(), PDF_NAME(Font), 2);
        // The content names its fonts, so each name must lead to the font object here. Entries
        // without a positive object number have no object to refer to and are left out.
        for (const auto &f : fonts)
            if (f.second > 0)
                pdf_dict_puts_drop(ctx, fontDict, f.first.c_str(), pdf_new_indirect(ctx, pdf.doc(), f.second, 0));
        buf.reset(fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char *>(content.data()),
                                                 content.size()));
    });
    pdf_processor *proc = nullptr;
    checked(ctx, [&] {
        // MuPDF's fz_try may jump back with longjmp; fz_var keeps the value of proc intact so that
        // the cleanup drops the right processor.
        fz_var(proc);
        fz_try(ctx)
        {
            proc = pdf_new_run_processor(ctx, dev, ctm, "View", nullptr, nullptr, nullptr);
            pdf_process_glyph(ctx, proc, pdf.doc(), res.get(), buf.get());
            // Closing finishes the processor's pending work and can itself throw, so it belongs
            // inside the try; the drop below happens in either case.
            pdf_close_processor(ctx, proc);
        }
        fz_always(ctx)
        {
            pdf_drop_processor(ctx, proc);
        }
        fz_catch(ctx) fz_rethrow(ctx);
    });
}

// The box is given in the space that ctm maps to the device. The path is released even when
// filling throws, and the error then goes on to the caller.
void fillBox(fz_context *ctx, fz_device *dev, fz_matrix ctm, const Box &b, const float rgb[3], float alpha)
{
    checked(ctx, [&] {
        fz_path *path = fz_new_path(ctx);
        fz_try(ctx)
        {
            fz_rectto(ctx, path, b.left, b.bottom, b.right, b.top);
            fz_fill_path(ctx, dev, path, 0, ctm, fz_device_rgb(ctx), rgb, alpha, fz_default_color_params);
        }
        fz_always(ctx)
        {
            fz_drop_path(ctx, path);
        }
        fz_catch(ctx) fz_rethrow(ctx);
    });
}

// Lays out the edited text rather than the stored value, so typing shows before it is committed.
// Positions in the edit are subscripts into the layout's carets.
void drawEditText(const Pdf &pdf, pdf_obj *widget, const Focus &f, fz_device *dev, fz_matrix ctm)
{
    const TextLook look = textLook(pdf, widget, utf8Of(f.edit.text));
    runContent(pdf, look.content, look.fonts, dev, ctm);
    fz_context *ctx = pdf.ctx();
    const float selection[3] = {0.0f, 0.47f, 0.84f};
    // Selection is painted character by character, from one caret to the next: positions 2 to 5
    // give up to three boxes. The bound on i + 1 keeps the right-hand caret inside the layout.
    for (int i = f.edit.selectionStart(); i < f.edit.selectionEnd() && size_t(i + 1) < look.carets.size(); ++i) {
        const TextLook::Caret &a = look.carets[size_t(i)], &b = look.carets[size_t(i + 1)];
        // Two neighbouring carets on different lines have no box between them, which skips the
        // step across a line break.
        if (b.x > a.x && a.bottom == b.bottom)
            fillBox(ctx, dev, ctm, Box {a.x, a.bottom, b.x, a.top}, selection, 0.35f);
    }
    if (size_t(f.edit.caret) < look.carets.size()) {
        const TextLook::Caret &c = look.carets[size_t(f.edit.caret)];
        const float black[3] = {0, 0, 0};
        // One device pixel wide at any zoom.
        const float scale = std::sqrt(std::fabs(ctm.a * ctm.d - ctm.b * ctm.c));
        // The square root of the determinant is the matrix's linear scale, whatever its rotation.
        // At scale 2 the half width is 0.25, so the caret is 0.5 units wide, which makes one
        // pixel.
        const float half = scale > 0 ? 0.5f / scale : 0.5f;
        fillBox(ctx, dev, ctm, Box {c.x - half, c.bottom, c.x + half, c.top}, black, 1.0f);
    }
}

} // namespace

// Returns the widget whose normal appearance must be left out on this page because drawOverlay
// paints its editing window. Null means there is nothing to replace: no focus, a field without
// text editing, or a widget listed on another page.
pdf_obj *replacedWidget(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *page)
{
    const Node widget = widgetByNumber(pdf, form->focus.num);
    if (!widget || !editsText(form->focus, pdf, widget.dict))
        return nullptr;
    // The page that lists the widget draws its editing window instead.
    return pdf.findRef(pdf.get(page, "Annots"), widget.num) >= 0 ? widget.dict : nullptr;
}

void drawOverlay(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *page, fz_device *dev, fz_matrix userToDevice)
{
    fz_context *ctx = pdf.ctx();
    const Focus &f = form->focus;
    // The highlight over every field that takes input but the one in the
    // editing window.
    pdf_obj *annots = pdf.get(page, "Annots");
    if (form->highlightAlpha) {
        for (int i = 0, n = pdf.len(annots); i < n; ++i) {
            const Node a = pdf.nodeAt(annots, i);
            // The a.num test keeps widgets without an object number from matching a focus number
            // of zero, which would drop their highlight.
            if (!a || !isWidget(pdf, a.dict) || !shown(pdf, a.dict) || (a.num && a.num == f.num))
                continue;
            const int type = formFieldType(pdf, a.dict);
            if (!form->highlight[type])
                continue;
            const unsigned long c = form->highlightColor[type];
            // The colour is packed as 0xRRGGBB: 0xFF8000 becomes 1.0, 0.502 and 0.
            const float rgb[3] = {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                                  float(c & 0xFF) / 255.0f};
            fillBox(ctx, dev, userToDevice, rectOf(pdf, a.dict), rgb, form->highlightAlpha / 255.0f);
        }
    }
    const Node widget = widgetByNumber(pdf, f.num);
    if (!widget || pdf.findRef(annots, widget.num) < 0)
        return;
    // fz_concat applies its left matrix first: appearance space to page, then page to device. The
    // rest of the drawing uses appearance coordinates, so a turned widget needs no special case.
    const fz_matrix ctm = fz_concat(appearanceToPage(pdf, widget.dict, geometryOf(pdf, widget.dict)), userToDevice);
    if (editsText(f, pdf, widget.dict)) {
        // The window goes first because the text, selection and caret are painted over it.
        std::unique_ptr<FillerWindow> window = createFillerWindow(pdf, widget.dict);
        if (window)
            checked(ctx, [&] { window->paint(ctx, dev, ctm); });
        drawEditText(pdf, widget.dict, f, dev, ctm);
    }
    if (f.kind == VyPDFFieldType_ComboBox && f.popup) {
        // Drawn after the highlights and the editing window, so the open list covers whatever lies
        // below the combo.
        const Popup popup = popupOf(pdf, widget.dict, f);
        WindowParams params = windowParams(pdf, widget.dict);
        params.rect = popup.area;
        // The list borrows the widget's window style, but with square corners and its own
        // rectangle.
        params.radiusX = params.radiusY = 0;
        // A widget without a background gets a filled one here, as the list lies over other page
        // content that would otherwise show between its rows.
        if (!params.background.type)
            params.background = Color {1, {1, 0, 0, 0}};
        FillerWindow list(params);
        checked(ctx, [&] { list.paint(ctx, dev, ctm); });
        runContent(pdf, popup.rows.content, popup.rows.fonts, dev, ctm);
        // popupOf leaves the bar empty when all options fit, so its width decides whether there is
        // one to paint.
        if (popup.bar.width() > 0) {
            const float track[3] = {0.91f, 0.91f, 0.91f};
            const float thumb[3] = {0.6f, 0.6f, 0.6f};
            fillBox(ctx, dev, ctm, popup.bar, track, 1.0f);
            fillBox(ctx, dev, ctm, popup.thumb, thumb, 1.0f);
        }
    }
}

} // namespace formfill
} // namespace vy
