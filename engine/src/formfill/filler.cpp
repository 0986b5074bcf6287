// The filler: focus, text editing, buttons and choices.
#include "formfill/filler.h"

#include "core/page.h"
#include "core/scoped.h"
#include "core/strings.h"
#include "formfill/actions.h"
#include "js/runtime.h"
#include "forms/field_model.h"
#include "forms/fill_ap.h"
#include "forms/filler_windows.h"
#include "forms/form_handle.h"
#include "forms/groups.h"

#include <algorithm>
#include <cmath>

namespace vy {
namespace formfill {

namespace {

using namespace vy::forms;

enum AnnotFlag { Hidden = 2, NoView = 32 };

// ---- Widgets and places ------------------------------------------------------------

Box rectOf(const Pdf &pdf, pdf_obj *widget)
{
    pdf_obj *r = pdf.get(widget, "Rect");
    Box b {pdf.toReal(pdf.at(r, 0)), pdf.toReal(pdf.at(r, 1)), pdf.toReal(pdf.at(r, 2)), pdf.toReal(pdf.at(r, 3))};
    return b.normalized();
}

bool shown(const Pdf &pdf, pdf_obj *annot)
{
    return !(pdf.toInt(pdf.get(annot, "F")) & (Hidden | NoView));
}

// Fields that take input: not read-only, not signatures, not XFA.
bool takesInput(const Pdf &pdf, pdf_obj *widget)
{
    const int kind = fieldKind(pdf, widget);
    return kind != VyPDFFieldType_None && kind != VyPDFFieldType_Signature && !(fieldFlags(pdf, widget) & FlagReadOnly)
           && shown(pdf, widget);
}

Node widgetByNumber(const Pdf &pdf, int num)
{
    if (num <= 0)
        return Node();
    pdf_obj *dict = nullptr;
    ObjRef ref;
    checked(pdf.ctx(), [&] {
        if (num < pdf_xref_len(pdf.ctx(), pdf.doc())) {
            ref.reset(pdf_new_indirect(pdf.ctx(), pdf.doc(), num, 0));
            dict = pdf_resolve_indirect(pdf.ctx(), ref.get());
        }
    });
    return pdf.isDict(dict) && isWidget(pdf, dict) ? Node {dict, num} : Node();
}

// Where the widget's appearance space lies on the page (appearance
// geometry fitted to Rect, as the renderer places appearances).
fz_matrix appearanceToPage(const Pdf &pdf, pdf_obj *widget, const StreamGeometry &g)
{
    const Box rect = rectOf(pdf, widget);
    const fz_matrix m = fz_make_matrix(g.matrix[0], g.matrix[1], g.matrix[2], g.matrix[3], g.matrix[4], g.matrix[5]);
    const fz_rect tb = fz_transform_rect(fz_make_rect(g.bbox[0], g.bbox[1], g.bbox[2], g.bbox[3]), m);
    const float tw = tb.x1 - tb.x0, th = tb.y1 - tb.y0;
    if (!(tw > 0) || !(th > 0))
        return fz_concat(m, fz_translate(rect.left, rect.bottom));
    const float sx = rect.width() / tw, sy = rect.height() / th;
    return fz_concat(m, fz_make_matrix(sx, 0, 0, sy, rect.left - tb.x0 * sx, rect.bottom - tb.y0 * sy));
}

StreamGeometry geometryOf(const Pdf &pdf, pdf_obj *widget)
{
    const FillWidget w = fillWidget(pdf, widget);
    const bool turned = w.rotation == 90 || w.rotation == 270;
    return appearanceMatrix(w.rotation, turned ? w.window.height() : w.window.width(),
                            turned ? w.window.width() : w.window.height());
}

fz_point toAppearance(const Pdf &pdf, pdf_obj *widget, float x, float y)
{
    return fz_transform_point_xy(x, y, fz_invert_matrix(appearanceToPage(pdf, widget, geometryOf(pdf, widget))));
}

// ---- Values ---------------------------------------------------------------------------

std::u32string toU32(const std::string &utf8)
{
    std::u32string out;
    for (uint32_t c : codePoints(utf8))
        out.push_back(char32_t(c));
    return out;
}

std::string fieldValue(const Pdf &pdf, pdf_obj *widget)
{
    pdf_obj *v = inherited(pdf, widget, "V");
    if (pdf.isArray(v))
        v = pdf.at(v, 0);
    return valueText(pdf, v);
}

Node valueHolder(const Pdf &pdf, const Node &widget)
{
    return findFieldHolder(pdf, widget, "V", true, true);
}

} // namespace

void refreshField(FPDF_FORMHANDLE form, const Pdf &pdf, const Node &widget)
{
    refreshControls(form, pdf, widget, fieldControls(pdf, widget.dict));
}

void refreshControls(FPDF_FORMHANDLE form, const Pdf &pdf, const Node &widget, std::vector<Node> controls)
{
    if (controls.empty())
        controls.push_back(widget);
    for (const Node &c : controls) {
        resetWidgetAppearance(pdf, c);
        invalidate(form, pdf, c.dict);
    }
    if (form->info && form->info->FFI_OnChange)
        form->info->FFI_OnChange(form->info);
}

namespace {

int maxLenOf(const Pdf &pdf, pdf_obj *widget)
{
    pdf_obj *m = inherited(pdf, widget, "MaxLen");
    return pdf.isNumber(m) ? std::max(0, pdf.toInt(m)) : 0;
}

pdf_obj *optionsOf(const Pdf &pdf, pdf_obj *widget)
{
    return inherited(pdf, widget, "Opt");
}

std::string optionExport(const Pdf &pdf, pdf_obj *options, int i)
{
    pdf_obj *o = pdf.at(options, i);
    return pdf.isArray(o) ? pdf.text(pdf.at(o, 0)) : pdf.text(o);
}

std::string optionShown(const Pdf &pdf, pdf_obj *options, int i)
{
    pdf_obj *o = pdf.at(options, i);
    return pdf.isArray(o) ? pdf.text(pdf.at(o, pdf.len(o) > 1 ? 1 : 0)) : pdf.text(o);
}

std::vector<int> selectionOf(const Pdf &pdf, pdf_obj *widget)
{
    std::vector<int> out;
    pdf_obj *options = optionsOf(pdf, widget);
    const int n = pdf.len(options);
    pdf_obj *sel = inherited(pdf, widget, "I");
    for (int i = 0, m = pdf.len(sel); i < m; ++i) {
        const int k = pdf.toInt(pdf.at(sel, i));
        if (k >= 0 && k < n && std::find(out.begin(), out.end(), k) == out.end())
            out.push_back(k);
    }
    if (!out.empty())
        return out;
    pdf_obj *v = inherited(pdf, widget, "V");
    std::vector<std::string> values;
    if (pdf.isArray(v))
        for (int i = 0, m = pdf.len(v); i < m; ++i)
            values.push_back(pdf.text(pdf.at(v, i)));
    else if (v)
        values.push_back(pdf.text(v));
    for (int i = 0; i < n; ++i)
        if (std::find(values.begin(), values.end(), optionExport(pdf, options, i)) != values.end())
            out.push_back(i);
    return out;
}

// Writes the chosen options as V (the export values, an array for more
// than one) and I, and rebuilds the look.
void writeSelection(FPDF_FORMHANDLE form, const Pdf &pdf, const Node &widget, std::vector<int> chosen)
{
    std::sort(chosen.begin(), chosen.end());
    const Node holder = valueHolder(pdf, widget);
    if (!holder)
        return;
    pdf_obj *options = optionsOf(pdf, widget.dict);
    if (chosen.empty()) {
        pdf.del(holder.dict, "V");
        pdf.del(holder.dict, "I");
    } else if (chosen.size() == 1) {
        pdf.putText(holder.dict, "V", optionExport(pdf, options, chosen[0]));
        pdf.pushInt(pdf.putNewArray(holder.dict, "I"), chosen[0]);
    } else {
        pdf_obj *v = pdf.putNewArray(holder.dict, "V");
        pdf_obj *indices = pdf.putNewArray(holder.dict, "I");
        for (int k : chosen) {
            pdf.pushText(v, optionExport(pdf, options, k));
            pdf.pushInt(indices, k);
        }
    }
    refreshField(form, pdf, widget);
    js::valueChanged(form, pdf, widget.dict);
}

void toggleButton(FPDF_FORMHANDLE form, const Pdf &pdf, const Node &widget)
{
    const int kind = fieldKind(pdf, widget.dict);
    const std::string on = firstOnState(pdf, widget.dict);
    if (on.empty())
        return;
    const unsigned flags = fieldFlags(pdf, widget.dict);
    const bool isOn = pdf.bytes(pdf.get(widget.dict, "AS")) == on;
    // A radio stays on when clicked again.
    if (kind == VyPDFFieldType_RadioButton && isOn)
        return;
    const bool turnOn = !isOn;
    const Node holder = valueHolder(pdf, widget);
    if (!holder)
        return;
    pdf.putName(holder.dict, "V", turnOn ? on : std::string("Off"));
    std::vector<Node> controls = fieldControls(pdf, widget.dict);
    if (controls.empty())
        controls.push_back(widget);
    const bool unison = kind == VyPDFFieldType_RadioButton && (flags & FlagRadiosInUnison);
    for (const Node &c : controls) {
        const bool same = c.dict == widget.dict
                          || ((unison || kind == VyPDFFieldType_CheckBox) && firstOnState(pdf, c.dict) == on);
        pdf.putName(c.dict, "AS", turnOn && same ? on : std::string("Off"));
        invalidate(form, pdf, c.dict);
    }
    if (form->info && form->info->FFI_OnChange)
        form->info->FFI_OnChange(form->info);
    js::valueChanged(form, pdf, widget.dict);
}

// ---- Text editing ----------------------------------------------------------------------

bool editsText(const Focus &f, const Pdf &pdf, pdf_obj *widget)
{
    return f.kind == VyPDFFieldType_TextField
           || (f.kind == VyPDFFieldType_ComboBox && (fieldFlags(pdf, widget) & FlagEdit));
}

void remember(Focus &f)
{
    f.undo.push_back(f.edit);
    if (f.undo.size() > 100)
        f.undo.erase(f.undo.begin());
    f.redo.clear();
}

void eraseSelection(EditText &e)
{
    const int a = e.selectionStart(), b = e.selectionEnd();
    e.text.erase(size_t(a), size_t(b - a));
    e.caret = e.anchor = a;
}

// Whether the text, laid out as the field shows it, stays inside the
// field's client area (a line not wider, lines not lower).
bool textFits(const Pdf &pdf, pdf_obj *widget, const std::u32string &text)
{
    const Box client = clientRect(fillWidget(pdf, widget));
    const TextLook look = textLook(pdf, widget, utf8Of(text));
    const float slack = 0.01f;
    return std::all_of(look.carets.begin(), look.carets.end(), [&](const TextLook::Caret &c) {
        return c.x <= client.right + slack && c.bottom >= client.bottom - slack;
    });
}

// Inserts text at the caret in place of the selection, within MaxLen and
// on one line unless the field is multi-line; a field that does not scroll
// takes no more than it shows. False when nothing changed.
bool insertText(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *widget, std::u32string text)
{
    Focus &f = form->focus;
    const unsigned flags = fieldFlags(pdf, widget);
    if (!(flags & FlagMultiline) || f.kind != VyPDFFieldType_TextField)
        text.erase(std::remove_if(text.begin(), text.end(), [](char32_t c) { return c == '\r' || c == '\n'; }),
                   text.end());
    const int maxLen = f.kind == VyPDFFieldType_TextField ? maxLenOf(pdf, widget) : 0;
    if (maxLen > 0) {
        const long room = long(maxLen) - long(f.edit.text.size()) + (f.edit.selectionEnd() - f.edit.selectionStart());
        if (room <= 0)
            return false;
        if (long(text.size()) > room)
            text.resize(size_t(room));
    }
    if (text.empty() && !f.edit.hasSelection())
        return false;
    // The field's keystroke script may refuse the change or replace it.
    if (f.kind == VyPDFFieldType_TextField || f.kind == VyPDFFieldType_ComboBox) {
        std::string change = utf8Of(text);
        if (!js::keystroke(form, pdf, widget, utf8Of(f.edit.text), change, f.edit.selectionStart(),
                           f.edit.selectionEnd()))
            return false;
        text = toU32(change);
    }
    EditText edited = f.edit;
    eraseSelection(edited);
    edited.text.insert(size_t(edited.caret), text);
    edited.caret += int(text.size());
    edited.anchor = edited.caret;
    if ((flags & FlagDoNotScroll) && f.kind == VyPDFFieldType_TextField && !text.empty()
        && !textFits(pdf, widget, edited.text))
        return false;
    remember(f);
    f.edit = edited;
    return true;
}

std::vector<TextLook::Caret> caretsOf(const Pdf &pdf, pdf_obj *widget, const Focus &f)
{
    return textLook(pdf, widget, utf8Of(f.edit.text)).carets;
}

// The caret position nearest an appearance-space point.
int positionAt(const std::vector<TextLook::Caret> &carets, fz_point p)
{
    int best = 0;
    float bestDistance = INFINITY;
    for (size_t i = 0; i < carets.size(); ++i) {
        const TextLook::Caret &c = carets[i];
        const float dy = p.y < c.bottom ? c.bottom - p.y : (p.y > c.top ? p.y - c.top : 0);
        const float d = dy * 1000 + std::fabs(p.x - c.x);
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

// Up and Down in a multi-line field: the nearest position on the line
// above or below.
int verticalMove(const std::vector<TextLook::Caret> &carets, int from, bool up)
{
    if (from < 0 || size_t(from) >= carets.size())
        return from;
    const TextLook::Caret &c = carets[size_t(from)];
    const float step = c.top - c.bottom;
    return positionAt(carets, fz_make_point(c.x, (c.top + c.bottom) / 2 + (up ? step : -step)));
}

void commitText(FPDF_FORMHANDLE form, const Pdf &pdf, const Node &widget)
{
    Focus &f = form->focus;
    if (f.edit.text == f.original)
        return;
    const std::string utf8 = utf8Of(f.edit.text);
    if (f.kind == VyPDFFieldType_ComboBox) {
        // A typed text that names an option selects it.
        pdf_obj *options = optionsOf(pdf, widget.dict);
        for (int i = 0, n = pdf.len(options); i < n; ++i)
            if (optionShown(pdf, options, i) == utf8 || optionExport(pdf, options, i) == utf8) {
                writeSelection(form, pdf, widget, {i});
                f.original = f.edit.text;
                return;
            }
    }
    std::string value = utf8;
    if (!js::commitAccepts(form, pdf, widget.dict, value)) {
        // Refused by the field's scripts: the value stays as it was.
        f.edit.text = f.original;
        f.edit.caret = f.edit.anchor = int(f.edit.text.size());
        return;
    }
    const Node holder = valueHolder(pdf, widget);
    if (!holder)
        return;
    writeValueText(pdf, holder.dict, "V", value);
    if (f.kind == VyPDFFieldType_ComboBox)
        pdf.del(holder.dict, "I");
    f.edit.text = toU32(value);
    f.edit.caret = f.edit.anchor = std::min(f.edit.caret, int(f.edit.text.size()));
    f.original = f.edit.text;
    refreshField(form, pdf, widget);
    js::valueChanged(form, pdf, widget.dict);
}

void tellTextFocus(FPDF_FORMHANDLE form, const Focus &f, bool focus)
{
    if (!form->info || !form->info->FFI_SetTextFieldFocus)
        return;
    std::u16string wide;
    for (char32_t c : f.edit.text) {
        if (c > 0xFFFF) {
            wide.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            wide.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            wide.push_back(char16_t(c));
        }
    }
    wide.push_back(0);
    form->info->FFI_SetTextFieldFocus(form->info, reinterpret_cast<FPDF_WIDESTRING>(wide.data()),
                                      FPDF_DWORD(wide.size() - 1), focus ? 1 : 0);
}

// ---- Combo lists --------------------------------------------------------------------------

constexpr int kPopupRows = 10;

// The open list of a combo in appearance space: below the window.
struct Popup
{
    Box area;
    TextLook rows;
};

Popup popupOf(const Pdf &pdf, pdf_obj *widget, const Focus &f)
{
    const FillWidget w = fillWidget(pdf, widget);
    Popup p;
    const int top = std::max(0, f.current - kPopupRows + 1);
    const Box tall {w.window.left + 1, w.window.bottom - 10000, w.window.right - 1, w.window.bottom - 1};
    p.rows = listLook(pdf, widget, tall, top, selectionOf(pdf, widget));
    float bottom = w.window.bottom - 1;
    for (size_t i = 0; i < p.rows.carets.size() && int(i) < kPopupRows; ++i)
        bottom = p.rows.carets[i].bottom;
    p.area = Box {w.window.left, bottom - 1, w.window.right, w.window.bottom};
    // Laid out again in the list's own height: the rows below it stay out.
    p.rows = listLook(pdf, widget, Box {tall.left, bottom + 0.5f, tall.right, tall.top}, top, selectionOf(pdf, widget));
    return p;
}

int rowAt(const TextLook &rows, fz_point p)
{
    for (const TextLook::Caret &r : rows.carets)
        if (p.y >= r.bottom && p.y <= r.top)
            return int(r.x);
    return -1;
}

void moveChoice(FPDF_FORMHANDLE form, const Pdf &pdf, const Node &widget, int to)
{
    Focus &f = form->focus;
    const int n = pdf.len(optionsOf(pdf, widget.dict));
    if (n <= 0)
        return;
    to = std::max(0, std::min(n - 1, to));
    f.current = to;
    writeSelection(form, pdf, widget, {to});
    if (editsText(f, pdf, widget.dict)) {
        f.edit.text = f.original = toU32(optionShown(pdf, optionsOf(pdf, widget.dict), to));
        f.edit.caret = f.edit.anchor = int(f.edit.text.size());
    }
}

// ---- Tab order ------------------------------------------------------------------------------

Node nextWidget(const Pdf &pdf, pdf_obj *page, int fromNum, bool back)
{
    pdf_obj *annots = pdf.get(page, "Annots");
    std::vector<Node> order;
    for (int i = 0, n = pdf.len(annots); i < n; ++i) {
        const Node a = pdf.nodeAt(annots, i);
        if (a && a.num > 0 && isWidget(pdf, a.dict) && takesInput(pdf, a.dict))
            order.push_back(a);
    }
    if (order.empty())
        return Node();
    auto it = std::find_if(order.begin(), order.end(), [&](const Node &n) { return n.num == fromNum; });
    if (it == order.end())
        return back ? order.back() : order.front();
    const long i = it - order.begin();
    const long n = long(order.size());
    return order[size_t(((back ? i - 1 : i + 1) % n + n) % n)];
}

// ---- Drawing ----------------------------------------------------------------------------------

// Runs content with font resources onto dev at ctm. Throws EngineError.
void runContent(const Pdf &pdf, const std::string &content, const std::vector<std::pair<std::string, int>> &fonts,
                fz_device *dev, fz_matrix ctm)
{
    if (content.empty())
        return;
    fz_context *ctx = pdf.ctx();
    ObjRef res;
    BufferRef buf;
    checked(ctx, [&] {
        res.reset(pdf_new_dict(ctx, pdf.doc(), 1));
        pdf_obj *fontDict = pdf_dict_put_dict(ctx, res.get(), PDF_NAME(Font), 2);
        for (const auto &f : fonts)
            if (f.second > 0)
                pdf_dict_puts_drop(ctx, fontDict, f.first.c_str(), pdf_new_indirect(ctx, pdf.doc(), f.second, 0));
        buf.reset(fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char *>(content.data()),
                                                 content.size()));
    });
    pdf_processor *proc = nullptr;
    checked(ctx, [&] {
        fz_var(proc);
        fz_try(ctx)
        {
            proc = pdf_new_run_processor(ctx, dev, ctm, "View", nullptr, nullptr, nullptr);
            pdf_process_glyph(ctx, proc, pdf.doc(), res.get(), buf.get());
            pdf_close_processor(ctx, proc);
        }
        fz_always(ctx)
        {
            pdf_drop_processor(ctx, proc);
        }
        fz_catch(ctx) fz_rethrow(ctx);
    });
}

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

void drawEditText(const Pdf &pdf, pdf_obj *widget, const Focus &f, fz_device *dev, fz_matrix ctm)
{
    const TextLook look = textLook(pdf, widget, utf8Of(f.edit.text));
    runContent(pdf, look.content, look.fonts, dev, ctm);
    fz_context *ctx = pdf.ctx();
    const float selection[3] = {0.0f, 0.47f, 0.84f};
    for (int i = f.edit.selectionStart(); i < f.edit.selectionEnd() && size_t(i + 1) < look.carets.size(); ++i) {
        const TextLook::Caret &a = look.carets[size_t(i)], &b = look.carets[size_t(i + 1)];
        if (b.x > a.x && a.bottom == b.bottom)
            fillBox(ctx, dev, ctm, Box {a.x, a.bottom, b.x, a.top}, selection, 0.35f);
    }
    if (size_t(f.edit.caret) < look.carets.size()) {
        const TextLook::Caret &c = look.carets[size_t(f.edit.caret)];
        const float black[3] = {0, 0, 0};
        // One device pixel wide at any zoom.
        const float scale = std::sqrt(std::fabs(ctm.a * ctm.d - ctm.b * ctm.c));
        const float half = scale > 0 ? 0.5f / scale : 0.5f;
        fillBox(ctx, dev, ctm, Box {c.x - half, c.bottom, c.x + half, c.top}, black, 1.0f);
    }
}

} // namespace

// ---- Public ----------------------------------------------------------------------------------------

std::string utf8Of(const std::u32string &text)
{
    std::string out;
    for (char32_t c : text)
        appendUtf8(out, unsigned(c));
    return out;
}

int formFieldType(const Pdf &pdf, pdf_obj *widget)
{
    switch (fieldKind(pdf, widget)) {
    case VyPDFFieldType_PushButton:
        return FPDF_FORMFIELD_PUSHBUTTON;
    case VyPDFFieldType_CheckBox:
        return FPDF_FORMFIELD_CHECKBOX;
    case VyPDFFieldType_RadioButton:
        return FPDF_FORMFIELD_RADIOBUTTON;
    case VyPDFFieldType_ComboBox:
        return FPDF_FORMFIELD_COMBOBOX;
    case VyPDFFieldType_ListBox:
        return FPDF_FORMFIELD_LISTBOX;
    case VyPDFFieldType_TextField:
        return FPDF_FORMFIELD_TEXTFIELD;
    case VyPDFFieldType_Signature:
        return FPDF_FORMFIELD_SIGNATURE;
    default:
        return FPDF_FORMFIELD_UNKNOWN;
    }
}

Node widgetAt(const Pdf &pdf, pdf_obj *page, float x, float y)
{
    pdf_obj *annots = pdf.get(page, "Annots");
    for (int i = pdf.len(annots) - 1; i >= 0; --i) {
        const Node a = pdf.nodeAt(annots, i);
        if (!a || !isWidget(pdf, a.dict) || !shown(pdf, a.dict))
            continue;
        const Box r = rectOf(pdf, a.dict);
        if (x >= r.left && x <= r.right && y >= r.bottom && y <= r.top)
            return a;
    }
    return Node();
}

pdf_obj *focusedWidget(const Pdf &pdf, FPDF_FORMHANDLE form)
{
    return widgetByNumber(pdf, form->focus.num).dict;
}

pdf_obj *pageOfWidget(const Pdf &pdf, pdf_obj *widget, int num, int *index)
{
    fz_context *ctx = pdf.ctx();
    const auto lists = [&](pdf_obj *page) {
        pdf_obj *annots = pdf.get(page, "Annots");
        return num > 0 ? pdf.findRef(annots, num) >= 0 : false;
    };
    int at = -1;
    pdf_obj *found = nullptr;
    // The tree finds a page by its object number, so P is looked up by
    // its reference, not by the dictionary it leads to.
    pdf_obj *p = pdf.get(widget, "P");
    pdf_obj *pRef = pdf.getRaw(widget, "P");
    if (pdf.isDict(p) && pdf.isIndirect(pRef) && lists(p)
        && guarded(ctx, [&] { at = pdf_lookup_page_number(ctx, pdf.doc(), pRef); }) && at >= 0)
        found = p;
    int count = 0;
    if (!found)
        checked(ctx, [&] { count = pdf_count_pages(ctx, pdf.doc()); });
    for (int i = 0; i < count && i < 100000 && !found; ++i) {
        pdf_obj *page = nullptr;
        checked(ctx, [&] { page = pdf_lookup_page_obj(ctx, pdf.doc(), i); });
        if (lists(page)) {
            found = pdf.resolve(page);
            at = i;
        }
    }
    if (index)
        *index = found ? at : -1;
    return found;
}

bool samePage(const Pdf &pdf, pdf_obj *a, pdf_obj *b)
{
    return a && b && pdf.resolve(a) == pdf.resolve(b);
}

void invalidate(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *widget)
{
    FPDF_DOCUMENT doc = form->document;
    const Box r = rectOf(pdf, widget);
    pdf_obj *p = pdf.get(widget, "P");
    // Widgets are drawn on every render (never from the page's cached
    // content), so only the host needs telling: of the page P names, or of
    // every open page when P names none of them.
    const bool known = p && std::any_of(doc->openPages.begin(), doc->openPages.end(), [&](FPDF_PAGE page) {
                           return samePage(pdf, page->obj, p);
                       });
    for (FPDF_PAGE page : doc->openPages) {
        if (known && !samePage(pdf, page->obj, p))
            continue;
        if (form->info && form->info->FFI_Invalidate)
            form->info->FFI_Invalidate(form->info, page, r.left, r.top, r.right, r.bottom);
    }
}

bool killFocus(FPDF_FORMHANDLE form, const Pdf &pdf, bool commit)
{
    Focus &f = form->focus;
    if (!f.num)
        return false;
    const Node widget = widgetByNumber(pdf, f.num);
    const Focus old = f;
    f = Focus();
    if (!widget)
        return true;
    // Committing needs the focus state the edit left.
    form->focus = old;
    if (commit && editsText(old, pdf, widget.dict))
        commitText(form, pdf, widget);
    if (editsText(old, pdf, widget.dict))
        tellTextFocus(form, form->focus, false);
    form->focus = Focus();
    invalidate(form, pdf, widget.dict);
    runTrigger(form, pdf, widget.dict, "Bl", 0);
    if (form->info && form->info->FFI_OnFocusChange)
        form->info->FFI_OnFocusChange(form->info, nullptr, -1);
    return true;
}

bool setFocus(FPDF_FORMHANDLE form, const Pdf &pdf, const Node &widget, int modifiers)
{
    if (!widget || widget.num <= 0 || !takesInput(pdf, widget.dict))
        return false;
    if (form->focus.num == widget.num)
        return true;
    killFocus(form, pdf, true);
    Focus &f = form->focus;
    f.num = widget.num;
    f.kind = fieldKind(pdf, widget.dict);
    if (editsText(f, pdf, widget.dict)) {
        f.edit.text = f.original = toU32(fieldValue(pdf, widget.dict));
        f.edit.caret = f.edit.anchor = int(f.edit.text.size());
        tellTextFocus(form, f, true);
    }
    if (isChoice(f.kind)) {
        const std::vector<int> sel = selectionOf(pdf, widget.dict);
        f.current = sel.empty() ? -1 : sel.front();
        if (f.kind == VyPDFFieldType_ComboBox && !editsText(f, pdf, widget.dict) && f.current >= 0)
            f.edit.text = f.original = toU32(optionShown(pdf, optionsOf(pdf, widget.dict), f.current));
    }
    invalidate(form, pdf, widget.dict);
    runTrigger(form, pdf, widget.dict, "Fo", modifiers);
    if (form->info && form->info->FFI_OnFocusChange) {
        int index = -1;
        pdf_obj *page = pageOfWidget(pdf, widget.dict, widget.num, &index);
        FPDF_ANNOTATION annot = nullptr;
        for (FPDF_PAGE open : form->document->openPages)
            if (!annot && samePage(pdf, open->obj, page))
                annot = annot::newContext(open, annot::handleOf(form->document, widget.dict, widget.num));
        form->info->FFI_OnFocusChange(form->info, annot, index);
        delete annot;
    }
    return true;
}

bool mouseDown(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *page, float x, float y, int modifiers)
{
    Focus &f = form->focus;
    // A click in the open list of the focused combo picks an option.
    if (f.popup) {
        const Node combo = widgetByNumber(pdf, f.num);
        if (combo) {
            const fz_point p = toAppearance(pdf, combo.dict, x, y);
            const Popup popup = popupOf(pdf, combo.dict, f);
            if (p.x >= popup.area.left && p.x <= popup.area.right && p.y >= popup.area.bottom && p.y < popup.area.top) {
                const int row = rowAt(popup.rows, p);
                f.popup = false;
                if (row >= 0)
                    moveChoice(form, pdf, combo, row);
                invalidate(form, pdf, combo.dict);
                return true;
            }
            f.popup = false;
            invalidate(form, pdf, combo.dict);
        }
    }
    const Node widget = widgetAt(pdf, page, x, y);
    if (!widget) {
        killFocus(form, pdf, true);
        return false;
    }
    f.pressedNum = widget.num;
    runTrigger(form, pdf, widget.dict, "D", modifiers);
    if (!takesInput(pdf, widget.dict))
        return true;
    const int kind = fieldKind(pdf, widget.dict);
    if (kind == VyPDFFieldType_PushButton) {
        form->focus.pressedNum = widget.num;
        return true;
    }
    setFocus(form, pdf, widget, modifiers);
    Focus &g = form->focus;
    g.pressedNum = widget.num;
    const fz_point p = toAppearance(pdf, widget.dict, x, y);
    if (editsText(g, pdf, widget.dict)) {
        const FillWidget w = fillWidget(pdf, widget.dict);
        const bool inButton = kind == VyPDFFieldType_ComboBox && p.x > w.window.right - w.window.height();
        if (!inButton) {
            const int at = positionAt(caretsOf(pdf, widget.dict, g), p);
            g.edit.caret = at;
            if (!(modifiers & FWL_EVENTFLAG_ShiftKey))
                g.edit.anchor = at;
            invalidate(form, pdf, widget.dict);
            return true;
        }
    }
    if (kind == VyPDFFieldType_ComboBox) {
        g.popup = !g.popup;
        invalidate(form, pdf, widget.dict);
    } else if (kind == VyPDFFieldType_ListBox) {
        const FillWidget w = fillWidget(pdf, widget.dict);
        pdf_obj *ti = inherited(pdf, widget.dict, "TI");
        const int top = pdf.isNumber(ti) ? std::max(0, pdf.toInt(ti)) : 0;
        std::vector<int> sel = selectionOf(pdf, widget.dict);
        const int row = rowAt(listLook(pdf, widget.dict, clientRect(w), top, sel), p);
        if (row >= 0) {
            const bool multi = fieldFlags(pdf, widget.dict) & FlagMultiSelect;
            if (multi && (modifiers & FWL_EVENTFLAG_ControlKey)) {
                auto it = std::find(sel.begin(), sel.end(), row);
                if (it == sel.end())
                    sel.push_back(row);
                else
                    sel.erase(it);
            } else if (multi && (modifiers & FWL_EVENTFLAG_ShiftKey) && g.current >= 0) {
                sel.clear();
                for (int i = std::min(g.current, row); i <= std::max(g.current, row); ++i)
                    sel.push_back(i);
            } else {
                sel = {row};
            }
            if (!(multi && (modifiers & FWL_EVENTFLAG_ShiftKey)))
                g.current = row;
            writeSelection(form, pdf, widget, sel);
        }
    }
    return true;
}

bool mouseUp(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *page, float x, float y, int modifiers)
{
    const Node widget = widgetAt(pdf, page, x, y);
    const int pressed = form->focus.pressedNum;
    form->focus.pressedNum = 0;
    if (!widget)
        return false;
    runTrigger(form, pdf, widget.dict, "U", modifiers);
    if (widget.num != pressed || !takesInput(pdf, widget.dict))
        return true;
    const int kind = fieldKind(pdf, widget.dict);
    if (isCheckOrRadio(kind))
        toggleButton(form, pdf, widget);
    if (isButton(kind))
        runAction(form, pdf, pdf.get(widget.dict, "A"), modifiers, widget.dict);
    return true;
}

bool mouseDoubleClick(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *page, float x, float y, int modifiers)
{
    const Node widget = widgetAt(pdf, page, x, y);
    if (!widget)
        return false;
    Focus &f = form->focus;
    if (widget.num == f.num && editsText(f, pdf, widget.dict)) {
        // A double click selects the word under the caret.
        const auto word = [](char32_t c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; };
        int a = f.edit.caret, b = f.edit.caret;
        while (a > 0 && word(f.edit.text[size_t(a - 1)]))
            --a;
        while (size_t(b) < f.edit.text.size() && word(f.edit.text[size_t(b)]))
            ++b;
        f.edit.anchor = a;
        f.edit.caret = b;
        invalidate(form, pdf, widget.dict);
        return true;
    }
    return mouseDown(form, pdf, page, x, y, modifiers);
}

bool mouseMove(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *page, float x, float y, int modifiers)
{
    const Node widget = widgetAt(pdf, page, x, y);
    const int num = widget ? widget.num : 0;
    if (num != form->hoverNum) {
        const Node old = widgetByNumber(pdf, form->hoverNum);
        form->hoverNum = num;
        if (old)
            runTrigger(form, pdf, old.dict, "X", modifiers);
        if (widget)
            runTrigger(form, pdf, widget.dict, "E", modifiers);
    }
    Focus &f = form->focus;
    // Dragging with the left button extends the text selection.
    if ((modifiers & FWL_EVENTFLAG_LeftButtonDown) && f.num && f.pressedNum == f.num) {
        const Node focused = widgetByNumber(pdf, f.num);
        if (focused && editsText(f, pdf, focused.dict)) {
            f.edit.caret = positionAt(caretsOf(pdf, focused.dict, f), toAppearance(pdf, focused.dict, x, y));
            invalidate(form, pdf, focused.dict);
        }
    }
    if (form->info && form->info->FFI_SetCursor) {
        int cursor = FXCT_ARROW;
        if (widget && takesInput(pdf, widget.dict))
            cursor = fieldKind(pdf, widget.dict) == VyPDFFieldType_TextField ? FXCT_VBEAM : FXCT_HAND;
        form->info->FFI_SetCursor(form->info, cursor);
    }
    return bool(widget);
}

bool mouseWheel(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *page, float x, float y, int dy)
{
    const Node widget = widgetAt(pdf, page, x, y);
    if (!widget || widget.num != form->focus.num || fieldKind(pdf, widget.dict) != VyPDFFieldType_ListBox || !dy)
        return false;
    // The list scrolls by rows: its top index moves.
    const int n = pdf.len(optionsOf(pdf, widget.dict));
    pdf_obj *ti = inherited(pdf, widget.dict, "TI");
    const int top = pdf.isNumber(ti) ? std::max(0, pdf.toInt(ti)) : 0;
    const int next = std::max(0, std::min(n - 1, top - dy));
    if (next == top)
        return true;
    const Node holder = valueHolder(pdf, widget);
    if (holder) {
        pdf.putInt(holder.dict, "TI", next);
        refreshField(form, pdf, widget);
    }
    return true;
}

bool keyDown(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *page, int key, int modifiers)
{
    Focus &f = form->focus;
    const Node widget = widgetByNumber(pdf, f.num);
    const bool shift = modifiers & FWL_EVENTFLAG_ShiftKey;
    const bool control = modifiers & FWL_EVENTFLAG_ControlKey;
    if (key == FWL_VKEY_Tab) {
        pdf_obj *where = widget ? pageOfWidget(pdf, widget.dict, widget.num) : page;
        const Node next = nextWidget(pdf, where ? where : page, f.num, shift);
        if (!next)
            return false;
        setFocus(form, pdf, next, modifiers);
        if (editsText(form->focus, pdf, next.dict))
            form->focus.edit.anchor = 0; // all selected
        return true;
    }
    if (!widget)
        return false;
    if (isChoice(f.kind)
        && !(f.kind == VyPDFFieldType_ComboBox && editsText(f, pdf, widget.dict) && !f.popup && key != FWL_VKEY_Up
             && key != FWL_VKEY_Down)) {
        const int n = pdf.len(optionsOf(pdf, widget.dict));
        int to = f.current;
        switch (key) {
        case FWL_VKEY_Up:
            to = f.current < 0 ? 0 : f.current - 1;
            break;
        case FWL_VKEY_Down:
            to = f.current + 1;
            break;
        case FWL_VKEY_Home:
            to = 0;
            break;
        case FWL_VKEY_End:
            to = n - 1;
            break;
        case FWL_VKEY_Prior:
            to = f.current - kPopupRows;
            break;
        case FWL_VKEY_Next:
            to = f.current + kPopupRows;
            break;
        default:
            return false;
        }
        if (n > 0 && std::max(0, std::min(n - 1, to)) != f.current)
            moveChoice(form, pdf, widget, to);
        return true;
    }
    if (!editsText(f, pdf, widget.dict))
        return false;
    EditText &e = f.edit;
    const int length = int(e.text.size());
    const bool multiLine = fieldFlags(pdf, widget.dict) & FlagMultiline;
    int to = e.caret;
    switch (key) {
    case FWL_VKEY_Left:
        to = (!shift && e.hasSelection()) ? e.selectionStart() : std::max(0, e.caret - 1);
        break;
    case FWL_VKEY_Right:
        to = (!shift && e.hasSelection()) ? e.selectionEnd() : std::min(length, e.caret + 1);
        break;
    case FWL_VKEY_Home:
        to = 0;
        if (multiLine && !control)
            for (to = e.caret; to > 0 && e.text[size_t(to - 1)] != '\r' && e.text[size_t(to - 1)] != '\n';)
                --to;
        break;
    case FWL_VKEY_End:
        to = length;
        break;
    case FWL_VKEY_Up:
    case FWL_VKEY_Down:
        if (!multiLine)
            return true;
        to = verticalMove(caretsOf(pdf, widget.dict, f), e.caret, key == FWL_VKEY_Up);
        break;
    case FWL_VKEY_Delete:
        if (!e.hasSelection()) {
            if (e.caret >= length)
                return true;
            e.anchor = e.caret + 1;
        }
        insertText(form, pdf, widget.dict, std::u32string());
        invalidate(form, pdf, widget.dict);
        return true;
    case FWL_VKEY_A:
        if (!control)
            return false;
        e.anchor = 0;
        e.caret = length;
        invalidate(form, pdf, widget.dict);
        return true;
    case FWL_VKEY_Z:
    case FWL_VKEY_Y:
        if (!control)
            return false;
        undo(form, key == FWL_VKEY_Y || shift);
        invalidate(form, pdf, widget.dict);
        return true;
    default:
        return false;
    }
    e.caret = to;
    if (!shift)
        e.anchor = to;
    invalidate(form, pdf, widget.dict);
    return true;
}

bool charInput(FPDF_FORMHANDLE form, const Pdf &pdf, uint32_t c, int modifiers)
{
    Focus &f = form->focus;
    const Node widget = widgetByNumber(pdf, f.num);
    if (!widget)
        return false;
    if (isCheckOrRadio(f.kind)) {
        if (c != ' ')
            return false;
        toggleButton(form, pdf, widget);
        return true;
    }
    if (f.kind == VyPDFFieldType_ComboBox && c == '\r' && f.popup) {
        f.popup = false;
        invalidate(form, pdf, widget.dict);
        return true;
    }
    if (!editsText(f, pdf, widget.dict))
        return false;
    const bool multiLine = fieldFlags(pdf, widget.dict) & FlagMultiline;
    EditText &e = f.edit;
    switch (c) {
    case 8: // Backspace
        if (!e.hasSelection()) {
            if (e.caret == 0)
                return true;
            e.anchor = e.caret - 1;
        }
        insertText(form, pdf, widget.dict, std::u32string());
        break;
    case '\r':
    case '\n':
        if (multiLine && f.kind == VyPDFFieldType_TextField) {
            insertText(form, pdf, widget.dict, U"\r");
        } else {
            commitText(form, pdf, widget);
            e.caret = e.anchor = int(e.text.size());
        }
        break;
    case 27: // Escape: the value as it was
        remember(f);
        e.text = f.original;
        e.caret = e.anchor = int(e.text.size());
        break;
    default:
        if (c < 0x20 || c == 0x7F || (modifiers & (FWL_EVENTFLAG_ControlKey | FWL_EVENTFLAG_AltKey)))
            return false;
        insertText(form, pdf, widget.dict, std::u32string(1, char32_t(c)));
        break;
    }
    invalidate(form, pdf, widget.dict);
    return true;
}

bool focusedText(FPDF_FORMHANDLE form, const Pdf &pdf, std::string &out)
{
    const Node widget = widgetByNumber(pdf, form->focus.num);
    if (!widget)
        return false;
    if (editsText(form->focus, pdf, widget.dict))
        out = utf8Of(form->focus.edit.text);
    else if (isChoice(form->focus.kind) && form->focus.current >= 0)
        out = optionShown(pdf, optionsOf(pdf, widget.dict), form->focus.current);
    else
        out = fieldValue(pdf, widget.dict);
    return true;
}

bool selectedText(FPDF_FORMHANDLE form, const Pdf &pdf, std::string &out)
{
    const Node widget = widgetByNumber(pdf, form->focus.num);
    if (!widget || !editsText(form->focus, pdf, widget.dict))
        return false;
    const EditText &e = form->focus.edit;
    out = utf8Of(e.text.substr(size_t(e.selectionStart()), size_t(e.selectionEnd() - e.selectionStart())));
    return true;
}

bool replaceSelection(FPDF_FORMHANDLE form, const Pdf &pdf, const std::u32string &text, bool keep)
{
    Focus &f = form->focus;
    const Node widget = widgetByNumber(pdf, f.num);
    if (!widget || !editsText(f, pdf, widget.dict))
        return false;
    const int start = f.edit.selectionStart();
    insertText(form, pdf, widget.dict, text);
    if (keep)
        f.edit.anchor = start;
    invalidate(form, pdf, widget.dict);
    return true;
}

bool selectAll(FPDF_FORMHANDLE form, const Pdf &pdf)
{
    Focus &f = form->focus;
    const Node widget = widgetByNumber(pdf, f.num);
    if (!widget || !editsText(f, pdf, widget.dict))
        return false;
    f.edit.anchor = 0;
    f.edit.caret = int(f.edit.text.size());
    invalidate(form, pdf, widget.dict);
    return true;
}

bool undo(FPDF_FORMHANDLE form, bool redo)
{
    Focus &f = form->focus;
    std::vector<EditText> &from = redo ? f.redo : f.undo;
    std::vector<EditText> &to = redo ? f.undo : f.redo;
    if (!f.num || from.empty())
        return false;
    to.push_back(f.edit);
    f.edit = from.back();
    from.pop_back();
    return true;
}

bool isIndexSelected(FPDF_FORMHANDLE form, const Pdf &pdf, int index)
{
    const Node widget = widgetByNumber(pdf, form->focus.num);
    if (!widget || !isChoice(form->focus.kind))
        return false;
    const std::vector<int> sel = selectionOf(pdf, widget.dict);
    return std::find(sel.begin(), sel.end(), index) != sel.end();
}

bool setIndexSelected(FPDF_FORMHANDLE form, const Pdf &pdf, int index, bool selected)
{
    const Node widget = widgetByNumber(pdf, form->focus.num);
    if (!widget || !isChoice(form->focus.kind) || index < 0 || index >= pdf.len(optionsOf(pdf, widget.dict)))
        return false;
    std::vector<int> sel = selectionOf(pdf, widget.dict);
    const bool multi = form->focus.kind == VyPDFFieldType_ListBox && (fieldFlags(pdf, widget.dict) & FlagMultiSelect);
    auto it = std::find(sel.begin(), sel.end(), index);
    if (selected && it == sel.end()) {
        if (!multi)
            sel.clear();
        sel.push_back(index);
    } else if (!selected && it != sel.end()) {
        sel.erase(it);
    } else {
        return true;
    }
    form->focus.current = index;
    if (form->focus.kind == VyPDFFieldType_ComboBox && selected)
        moveChoice(form, pdf, widget, index);
    else
        writeSelection(form, pdf, widget, sel);
    return true;
}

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
            if (!a || !isWidget(pdf, a.dict) || !shown(pdf, a.dict) || (a.num && a.num == f.num))
                continue;
            const int type = formFieldType(pdf, a.dict);
            if (!form->highlight[type])
                continue;
            const unsigned long c = form->highlightColor[type];
            const float rgb[3] = {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f,
                                  float(c & 0xFF) / 255.0f};
            fillBox(ctx, dev, userToDevice, rectOf(pdf, a.dict), rgb, form->highlightAlpha / 255.0f);
        }
    }
    const Node widget = widgetByNumber(pdf, f.num);
    if (!widget || pdf.findRef(annots, widget.num) < 0)
        return;
    const fz_matrix ctm = fz_concat(appearanceToPage(pdf, widget.dict, geometryOf(pdf, widget.dict)), userToDevice);
    if (editsText(f, pdf, widget.dict)) {
        std::unique_ptr<FillerWindow> window = createFillerWindow(pdf, widget.dict);
        if (window)
            checked(ctx, [&] { window->paint(ctx, dev, ctm); });
        drawEditText(pdf, widget.dict, f, dev, ctm);
    }
    if (f.kind == VyPDFFieldType_ComboBox && f.popup) {
        const Popup popup = popupOf(pdf, widget.dict, f);
        WindowParams params = windowParams(pdf, widget.dict);
        params.rect = popup.area;
        params.radiusX = params.radiusY = 0;
        if (!params.background.type)
            params.background = Color {1, {1, 0, 0, 0}};
        FillerWindow list(params);
        checked(ctx, [&] { list.paint(ctx, dev, ctm); });
        runContent(pdf, popup.rows.content, popup.rows.fonts, dev, ctm);
    }
}

} // namespace formfill
} // namespace vy
