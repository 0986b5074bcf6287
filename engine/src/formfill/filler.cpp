// The filler: focus, mouse and keys.
#include "formfill/filler_impl.h"

namespace vy {
namespace formfill {

using namespace filling;

namespace {

// Flips a check box or radio in two places: V on the field's value holder, and AS on each of the
// field's widgets, which names the look it shows. mouseUp calls it for a click and charInput for a
// space, so both routes end in the same callbacks.
void toggleButton(FPDF_FORMHANDLE form, const Pdf &pdf, const Node &widget)
{
    const int kind = fieldKind(pdf, widget.dict);
    const std::string on = firstOnState(pdf, widget.dict);
    // Without an on state there is no name to write into V or AS, so the field stays as it is.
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
    // The value goes in before the host callback and js::valueChanged run, so both find V and the
    // AS entries already agreeing.
    pdf.putName(holder.dict, "V", turnOn ? on : std::string("Off"));
    std::vector<Node> controls = fieldControls(pdf, widget.dict);
    if (controls.empty())
        controls.push_back(widget);
    const bool unison = kind == VyPDFFieldType_RadioButton && (flags & FlagRadiosInUnison);
    for (const Node &c : controls) {
        // Widgets sharing the on state follow the clicked one for check boxes, and for radios when
        // the unison flag is set. With on states A, B, B, a click on the first B turns both Bs on
        // under unison, but just the clicked one without it. The remaining widgets get Off, which
        // is what makes radios exclusive.
        const bool same = c.dict == widget.dict
                          || ((unison || kind == VyPDFFieldType_CheckBox) && firstOnState(pdf, c.dict) == on);
        pdf.putName(c.dict, "AS", turnOn && same ? on : std::string("Off"));
        invalidate(form, pdf, c.dict);
    }
    if (form->info && form->info->FFI_OnChange)
        form->info->FFI_OnChange(form->info);
    js::valueChanged(form, pdf, widget.dict);
}

// Finds the Tab target by walking the page's Annots in array order, so that order is the tab
// order. Returns an empty node when no widget on the page takes input.
Node nextWidget(const Pdf &pdf, pdf_obj *page, int fromNum, bool back)
{
    pdf_obj *annots = pdf.get(page, "Annots");
    std::vector<Node> order;
    for (int i = 0, n = pdf.len(annots); i < n; ++i) {
        const Node a = pdf.nodeAt(annots, i);
        // The focus is kept as an object number, with 0 meaning none, so an annotation without a
        // number could not be tracked.
        if (a && a.num > 0 && isWidget(pdf, a.dict) && takesInput(pdf, a.dict))
            order.push_back(a);
    }
    if (order.empty())
        return Node();
    auto it = std::find_if(order.begin(), order.end(), [&](const Node &n) { return n.num == fromNum; });
    // A start that is not on this page, including 0 for no focus, enters at the first widget, or
    // at the last when going back.
    if (it == order.end())
        return back ? order.back() : order.front();
    const long i = it - order.begin();
    const long n = long(order.size());
    // Adding n before the second modulo keeps the index from going negative: back from 0 with n =
    // 3 gives (-1 % 3 + 3) % 3 = 2, the last widget.
    return order[size_t(((back ? i - 1 : i + 1) % n + n) % n)];
}

} // namespace

// Ends the focus and returns whether there was one. The order matters: commit from the live
// editing state, report the end of text editing, clear the record, then redraw, run the Bl trigger
// and tell the host.
bool killFocus(FPDF_FORMHANDLE form, const Pdf &pdf, bool commit)
{
    Focus &f = form->focus;
    if (!f.num)
        return false;
    const Node widget = widgetByNumber(pdf, f.num);
    // The copy outlives the reset. If the widget no longer exists in the document, the cleared
    // record stands and the edit is dropped, as there is nowhere to write it.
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
    // The record is cleared before the redraw and the trigger, so whatever they run finds no field
    // focused. This also wipes pressedNum, which is why mouseDown sets it again afterwards.
    form->focus = Focus();
    invalidate(form, pdf, widget.dict);
    runTrigger(form, pdf, widget.dict, "Bl", 0);
    // A null annotation with index -1 stands for no focus. When the focus moves between fields,
    // the host gets this call first and the one from setFocus after it.
    if (form->info && form->info->FFI_OnFocusChange)
        form->info->FFI_OnFocusChange(form->info, nullptr, -1);
    return true;
}

bool setFocus(FPDF_FORMHANDLE form, const Pdf &pdf, const Node &widget, int modifiers)
{
    if (!widget || widget.num <= 0 || !takesInput(pdf, widget.dict))
        return false;
    // Returning early keeps the typed text, selection and undo steps when the user clicks inside
    // the field already being edited.
    if (form->focus.num == widget.num)
        return true;
    // The old field is committed and blurred before the record is filled for the new one. The
    // reference taken next stays valid because killFocus assigns into form->focus in place.
    killFocus(form, pdf, true);
    Focus &f = form->focus;
    f.num = widget.num;
    f.kind = fieldKind(pdf, widget.dict);
    if (editsText(f, pdf, widget.dict)) {
        f.edit.text = f.original = toU32(fieldValue(pdf, widget.dict));
        // The caret starts after the last character with nothing selected; keyDown moves the
        // anchor to 0 when the focus came by Tab.
        f.edit.caret = f.edit.anchor = int(f.edit.text.size());
        tellTextFocus(form, f, true);
    }
    if (isChoice(f.kind)) {
        const std::vector<int> sel = selectionOf(pdf, widget.dict);
        // The first selected option becomes the starting point for the keys; -1 means none is
        // selected.
        f.current = sel.empty() ? -1 : sel.front();
        // A combo that cannot be typed into still keeps the shown text of its option in edit.
        if (f.kind == VyPDFFieldType_ComboBox && !editsText(f, pdf, widget.dict) && f.current >= 0)
            f.edit.text = f.original = toU32(optionShown(pdf, optionsOf(pdf, widget.dict), f.current));
    }
    invalidate(form, pdf, widget.dict);
    runTrigger(form, pdf, widget.dict, "Fo", modifiers);
    if (editsText(form->focus, pdf, widget.dict))
        js::askBeforeKeystrokes(form, pdf, widget.dict);
    if (form->info && form->info->FFI_OnFocusChange) {
        int index = -1;
        pdf_obj *page = pageOfWidget(pdf, widget.dict, widget.num, &index);
        FPDF_ANNOTATION annot = nullptr;
        // The host gets an annotation handle just when the widget's page is among the open ones;
        // otherwise annot stays null and the index alone tells the page.
        for (FPDF_PAGE open : form->document->openPages)
            if (!annot && samePage(pdf, open->obj, page))
                annot = annot::newContext(open, annot::handleOf(form->document, widget.dict, widget.num));
        form->info->FFI_OnFocusChange(form->info, annot, index);
        // The handle lives for the length of the callback, so the host must not keep it.
        delete annot;
    }
    return true;
}

// Handles a press in stages: an open combo list gets it first, then the widget under the point
// gets its D trigger, and then focus, caret, list or selection change according to the field kind.
// Returns false when no widget was hit.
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
                // A click on the scroll bar turns a page of the list.
                if (popup.bar.width() > 0 && p.x >= popup.bar.left) {
                    // Above the thumb scrolls by a positive count and below it by a negative one,
                    // the same sign convention as the wheel. The list stays open.
                    if (p.y > popup.thumb.top)
                        scrollPopup(form, pdf, combo, kPopupRows);
                    else if (p.y < popup.thumb.bottom)
                        scrollPopup(form, pdf, combo, -kPopupRows);
                    return true;
                }
                const int row = rowAt(popup.rows, p);
                // The list closes even when the click lands on no row; the value changes just for
                // a real row.
                f.popup = false;
                if (row >= 0)
                    moveChoice(form, pdf, combo, row);
                invalidate(form, pdf, combo.dict);
                return true;
            }
            // A click outside the list closes it and then carries on as an ordinary click on
            // whatever lies there.
            f.popup = false;
            invalidate(form, pdf, combo.dict);
        }
    }
    const Node widget = widgetAt(pdf, page, x, y);
    if (!widget) {
        // Clicking empty page space commits the edit and ends the focus.
        killFocus(form, pdf, true);
        return false;
    }
    f.pressedNum = widget.num;
    runTrigger(form, pdf, widget.dict, "D", modifiers);
    if (!takesInput(pdf, widget.dict))
        return true;
    const int kind = fieldKind(pdf, widget.dict);
    // A push button takes no focus from a click, so a text edit under way elsewhere goes on
    // uncommitted. The action itself waits for mouseUp.
    if (kind == VyPDFFieldType_PushButton) {
        form->focus.pressedNum = widget.num;
        return true;
    }
    setFocus(form, pdf, widget, modifiers);
    Focus &g = form->focus;
    // Set after setFocus, since moving the focus resets the whole record. mouseMove needs it to
    // extend a selection, and mouseUp to recognise a click.
    g.pressedNum = widget.num;
    const fz_point p = toAppearance(pdf, widget.dict, x, y);
    if (editsText(g, pdf, widget.dict)) {
        const FillWidget w = fillWidget(pdf, widget.dict);
        // The drop-down button is a square at the right end, as wide as the window is high: in a
        // window spanning 0 to 100 and 20 high, it begins past x = 80.
        const bool inButton = kind == VyPDFFieldType_ComboBox && p.x > w.window.right - w.window.height();
        if (!inButton) {
            const int at = positionAt(caretsOf(pdf, widget.dict, g), p);
            g.edit.caret = at;
            // With Shift the anchor stays, so the selection stretches from it to the click;
            // without it the selection collapses to the caret.
            if (!(modifiers & FWL_EVENTFLAG_ShiftKey))
                g.edit.anchor = at;
            invalidate(form, pdf, widget.dict);
            return true;
        }
    }
    if (kind == VyPDFFieldType_ComboBox) {
        g.popup = !g.popup;
        g.popupTop = -1;
        invalidate(form, pdf, widget.dict);
    } else if (kind == VyPDFFieldType_ListBox) {
        const FillWidget w = fillWidget(pdf, widget.dict);
        pdf_obj *ti = inherited(pdf, widget.dict, "TI");
        // TI is the index of the first visible option. The rows must be laid out from it, or a
        // click in a scrolled list would pick the wrong option.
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
                // The range runs from current to the clicked row in either direction. As Shift
                // leaves current in place, it acts as a pivot: with current 2, clicking row 5
                // selects 2 to 5, and then clicking row 1 selects 1 and 2.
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
    // Read and cleared before any trigger runs or any return, so a release ends the press wherever
    // it happens.
    const int pressed = form->focus.pressedNum;
    form->focus.pressedNum = 0;
    if (!widget)
        return false;
    runTrigger(form, pdf, widget.dict, "U", modifiers);
    // A button acts when press and release hit the same widget, so dragging off before release
    // cancels the click. The U trigger has run by then regardless.
    if (widget.num != pressed || !takesInput(pdf, widget.dict))
        return true;
    const int kind = fieldKind(pdf, widget.dict);
    // The toggle precedes the A action, so the action finds the new value in place.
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
    // The word is taken around the caret the first click left; the point serves just to find the
    // widget. In a field without the focus, the double click counts as a plain press.
    if (widget.num == f.num && editsText(f, pdf, widget.dict)) {
        // A double click selects the word under the caret.
        const auto word = [](char32_t c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; };
        // Both ends grow until white space or the end of the text, so punctuation belongs to the
        // word. In "one two" with the caret at 5, a stops at 4 and b at 7, selecting "two".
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
        // hoverNum changes before the triggers run, and the X of the widget left comes before the
        // E of the one entered. Moves within one widget run neither.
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
            // Just the caret follows the mouse; the anchor stays where mouseDown put it.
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
    // Over the open list of the focused combo (or the combo itself), the
    // list scrolls by rows.
    if (form->focus.popup && dy) {
        const Node combo = widgetByNumber(pdf, form->focus.num);
        if (combo) {
            const fz_point p = toAppearance(pdf, combo.dict, x, y);
            const Popup popup = popupOf(pdf, combo.dict, form->focus);
            const FillWidget w = fillWidget(pdf, combo.dict);
            // The upper bound is the top of the combo's window, not of the list, so the wheel also
            // works over the combo itself.
            if (p.x >= popup.area.left && p.x <= popup.area.right && p.y >= popup.area.bottom && p.y <= w.window.top) {
                scrollPopup(form, pdf, combo, dy);
                return true;
            }
        }
    }
    const Node widget = widgetAt(pdf, page, x, y);
    // A list box scrolls just while it has the focus; otherwise the wheel is reported as not
    // taken.
    if (!widget || widget.num != form->focus.num || fieldKind(pdf, widget.dict) != VyPDFFieldType_ListBox || !dy)
        return false;
    // The list scrolls by rows: its top index moves.
    const int n = pdf.len(optionsOf(pdf, widget.dict));
    pdf_obj *ti = inherited(pdf, widget.dict, "TI");
    const int top = pdf.isNumber(ti) ? std::max(0, pdf.toInt(ti)) : 0;
    // A positive dy moves towards the start. With 10 options and top 8, dy = -3 asks for 11 and
    // gets 9. An empty list ends at 0, because the lower bound is applied last.
    const int next = std::max(0, std::min(n - 1, top - dy));
    if (next == top)
        return true;
    const Node holder = valueHolder(pdf, widget);
    if (holder) {
        // The scroll position is stored in the document itself, and the field's look is then
        // rebuilt from it.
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
        // Tab stays on the page of the focused widget, which may differ from the page passed in,
        // and wraps around there.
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
    // Lists and combos use the keys to move between options. The exception is an editable combo
    // with its list closed: there Up and Down still move, while other keys fall through to the
    // text editing below.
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
            // May fall far below 0 or, for the key below, past the end; the test after the switch
            // allows for that.
            to = f.current - kPopupRows;
            break;
        case FWL_VKEY_Next:
            to = f.current + kPopupRows;
            break;
        default:
            return false;
        }
        // Clamping here shows whether the option would really change: with 5 options and current
        // 4, Down asks for 5, which clamps to 4, so nothing is rewritten. The key still counts as
        // taken.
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
        // An arrow without Shift first collapses a selection to its edge: with 2 to 5 selected,
        // Left goes to 2 and Right to 5.
        to = (!shift && e.hasSelection()) ? e.selectionStart() : std::max(0, e.caret - 1);
        break;
    case FWL_VKEY_Right:
        to = (!shift && e.hasSelection()) ? e.selectionEnd() : std::min(length, e.caret + 1);
        break;
    case FWL_VKEY_Home:
        to = 0;
        // In a multi-line field Home stops just after the previous line break: in "ab\rcd" the
        // caret goes from 5 to 3. With Control it goes to the start of the text.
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
            // Deleting is done by selecting the next character and replacing the selection with
            // nothing, so deletions and typing share insertText.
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
        // Ctrl+Y and Ctrl+Shift+Z redo; Ctrl+Z alone undoes.
        undo(form, key == FWL_VKEY_Y || shift);
        invalidate(form, pdf, widget.dict);
        return true;
    default:
        return false;
    }
    e.caret = to;
    // Shift leaves the anchor behind, which is what extends the selection.
    if (!shift)
        e.anchor = to;
    invalidate(form, pdf, widget.dict);
    return true;
}

// Takes characters, while keyDown takes key codes. Returns false for input the focused field has
// no use for.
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
    // Enter on an open list just closes it, as moving through the options has already applied the
    // choice.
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
            // Mirrors Delete: the character before the caret is selected and then replaced with
            // nothing.
            e.anchor = e.caret - 1;
        }
        insertText(form, pdf, widget.dict, std::u32string());
        break;
    case '\r':
    case '\n':
        if (multiLine && f.kind == VyPDFFieldType_TextField) {
            // Either line ending character is stored as a single \r.
            insertText(form, pdf, widget.dict, U"\r");
        } else {
            commitText(form, pdf, widget);
            // Enter commits without ending the focus. The caret is set from the text's length
            // after the commit, so it stays in range if the text changed.
            e.caret = e.anchor = int(e.text.size());
        }
        break;
    case 27: // Escape: the value as it was
        // Must come before the text is overwritten, while the typed text is still there to be
        // kept.
        remember(f);
        e.text = f.original;
        e.caret = e.anchor = int(e.text.size());
        break;
    default:
        // Control characters and Ctrl or Alt combinations are refused, so a shortcut does not end
        // up as text in the field.
        if (c < 0x20 || c == 0x7F || (modifiers & (FWL_EVENTFLAG_ControlKey | FWL_EVENTFLAG_AltKey)))
            return false;
        insertText(form, pdf, widget.dict, std::u32string(1, char32_t(c)));
        break;
    }
    invalidate(form, pdf, widget.dict);
    return true;
}

} // namespace formfill
} // namespace vy
