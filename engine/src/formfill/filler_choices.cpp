// Lists and combos: their options, the selection, and a combo's open
// list.
#include "formfill/filler_impl.h"

namespace vy {
namespace formfill {

using namespace filling;

namespace filling {

// Reads a choice field's options and selection from the document and writes a new selection back.
// Options are addressed by their index in Opt, so selectionOf, popupOf and rowAt can pass plain
// integers to one another. A change goes through writeSelection, which stores it, redraws the
// field and tells the scripts; moveChoice also brings the focus state into line. The scroll
// position, current option and edited text live in form->focus, while the geometry of a combo's
// open list is worked out afresh on each call of popupOf.
pdf_obj *optionsOf(const Pdf &pdf, pdf_obj *widget)
{
    return inherited(pdf, widget, "Opt");
}

// An option is either a plain string or an array of export value and label. The export value is
// what V stores, so comparisons with V must use this and not optionShown.
std::string optionExport(const Pdf &pdf, pdf_obj *options, int i)
{
    pdf_obj *o = pdf.at(options, i);
    return pdf.isArray(o) ? pdf.text(pdf.at(o, 0)) : pdf.text(o);
}

// Takes the label of a pair; an array with a single element falls back to that element, and a
// plain string serves as both label and export value.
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
        // Indices outside the options and repeats are dropped, so callers can use the result as
        // subscripts without checking again.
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

// The rows are laid out twice: first in a very tall box to find where the last visible row ends,
// then in a box cut to that height.
Popup popupOf(const Pdf &pdf, pdf_obj *widget, const Focus &f)
{
    const FillWidget w = fillWidget(pdf, widget);
    Popup p;
    p.count = pdf.len(optionsOf(pdf, widget));
    const int lastTop = std::max(0, p.count - kPopupRows);
    // A negative popupTop means no scroll position is set, so the current option is placed in the
    // last visible row if need be: option 12 gives 12 - 10 + 1 = 3, showing options 3 to 12.
    p.top = f.popupTop >= 0 ? std::min(f.popupTop, lastTop) : std::max(0, f.current - kPopupRows + 1);
    const bool scrolls = p.count > kPopupRows;
    // The bar is as wide as a combo's button: the window's height, at most
    // a third of the list.
    const float barWidth = scrolls ? std::min(w.window.height(), w.window.width() / 3) : 0.0f;
    const Box tall {w.window.left + 1, w.window.bottom - 10000, w.window.right - 1 - barWidth, w.window.bottom - 1};
    p.rows = listLook(pdf, widget, tall, p.top, selectionOf(pdf, widget));
    float bottom = w.window.bottom - 1;
    // Stops at the tenth row or the last one, whichever comes first, leaving bottom at the lower
    // edge of that row.
    for (size_t i = 0; i < p.rows.carets.size() && int(i) < kPopupRows; ++i)
        bottom = p.rows.carets[i].bottom;
    p.area = Box {w.window.left, bottom - 1, w.window.right, w.window.bottom};
    // Laid out again in the list's own height: the rows below it stay out.
    p.rows = listLook(pdf, widget, Box {tall.left, bottom + 0.5f, tall.right, tall.top}, p.top,
                      selectionOf(pdf, widget));
    if (scrolls) {
        p.bar = Box {w.window.right - 1 - barWidth, p.area.bottom + 1, w.window.right - 1, p.area.top - 1};
        // Each option owns an equal share of the bar. With 40 options, a bar 100 high and top at
        // 10, a share is 2.5, so the thumb starts 25 below the bar's top and is 25 high.
        const float rowShare = p.bar.height() / float(p.count);
        const float thumbTop = p.bar.top - p.top * rowShare;
        p.thumb = Box {p.bar.left + 1, thumbTop - kPopupRows * rowShare, p.bar.right - 1, thumbTop};
    }
    return p;
}

bool scrollPopup(FPDF_FORMHANDLE form, const Pdf &pdf, const Node &combo, int p_rows)
{
    Focus &f = form->focus;
    const Popup popup = popupOf(pdf, combo.dict, f);
    // Clamped so that the last page stays full: with 25 options and top at 14, p_rows of -3 asks
    // for 17 and gets 15.
    const int next = std::max(0, std::min(popup.count - kPopupRows, popup.top - p_rows));
    if (popup.count <= kPopupRows || next == popup.top)
        return false;
    f.popupTop = next;
    invalidate(form, pdf, combo.dict);
    return true;
}

// In a list's layout the x of a row's caret carries the option's index, not a coordinate. Only the
// height of p is compared; -1 means no row lies there.
int rowAt(const TextLook &rows, fz_point p)
{
    for (const TextLook::Caret &r : rows.carets)
        if (p.y >= r.bottom && p.y <= r.top)
            return int(r.x);
    return -1;
}

// Clamps the target to the options, so callers may step past either end, and does nothing when
// there are none.
void moveChoice(FPDF_FORMHANDLE form, const Pdf &pdf, const Node &widget, int to)
{
    Focus &f = form->focus;
    const int n = pdf.len(optionsOf(pdf, widget.dict));
    if (n <= 0)
        return;
    to = std::max(0, std::min(n - 1, to));
    f.current = to;
    // A scrolled open list keeps the chosen option in sight.
    if (f.popupTop >= 0)
        f.popupTop = std::max(std::min(f.popupTop, to), to - kPopupRows + 1);
    writeSelection(form, pdf, widget, {to});
    if (editsText(f, pdf, widget.dict)) {
        // The original is set along with the text, so commitText finds no difference and does not
        // write the same choice again.
        f.edit.text = f.original = toU32(optionShown(pdf, optionsOf(pdf, widget.dict), to));
        f.edit.caret = f.edit.anchor = int(f.edit.text.size());
    }
}

} // namespace filling

bool isIndexSelected(FPDF_FORMHANDLE form, const Pdf &pdf, int index)
{
    const Node widget = widgetByNumber(pdf, form->focus.num);
    if (!widget || !isChoice(form->focus.kind))
        return false;
    const std::vector<int> sel = selectionOf(pdf, widget.dict);
    return std::find(sel.begin(), sel.end(), index) != sel.end();
}

// True also when the option already is in the wanted state, in which case nothing is written and
// no script runs. False means no focused choice field or an index out of range.
bool setIndexSelected(FPDF_FORMHANDLE form, const Pdf &pdf, int index, bool selected)
{
    const Node widget = widgetByNumber(pdf, form->focus.num);
    if (!widget || !isChoice(form->focus.kind) || index < 0 || index >= pdf.len(optionsOf(pdf, widget.dict)))
        return false;
    std::vector<int> sel = selectionOf(pdf, widget.dict);
    const bool multi = form->focus.kind == VyPDFFieldType_ListBox && (fieldFlags(pdf, widget.dict) & FlagMultiSelect);
    auto it = std::find(sel.begin(), sel.end(), index);
    if (selected && it == sel.end()) {
        // Without multiple selection the new option replaces the old one.
        if (!multi)
            sel.clear();
        sel.push_back(index);
    } else if (!selected && it != sel.end()) {
        sel.erase(it);
    } else {
        return true;
    }
    form->focus.current = index;
    // Selecting in a combo goes through moveChoice so that the edited text and scroll position
    // follow; deselecting has no option to move to and just writes what is left.
    if (form->focus.kind == VyPDFFieldType_ComboBox && selected)
        moveChoice(form, pdf, widget, index);
    else
        writeSelection(form, pdf, widget, sel);
    return true;
}

} // namespace formfill
} // namespace vy
