// Editing a text field's value: the edited copy with caret, selection
// and undo, and writing it back when the focus ends.
#include "formfill/filler_impl.h"

namespace vy {
namespace formfill {

using namespace filling;

namespace {

// Zero stands for no limit and is also the result for a missing, non-numeric or negative MaxLen.
// Insertion, selection, undo and commit work on one edited copy, form->focus.edit, which is
// separate from the stored value. insertText builds the next state aside and installs it only when
// it is accepted, after remember has saved the previous one. When editing ends, commitText
// compares the copy with focus.original and writes V if they differ. Carets come from laying out
// the edited text, and a caret's place in that list is its position in the text.
int maxLenOf(const Pdf &pdf, pdf_obj *widget)
{
    pdf_obj *m = inherited(pdf, widget, "MaxLen");
    return pdf.isNumber(m) ? std::max(0, pdf.toInt(m)) : 0;
}

// Caret and anchor both end up at the start of the removed range, where insertText then inserts.
// Without a selection the range is empty and the text stays as it is.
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
    // A small tolerance, so that rounding in the layout does not reject text that exactly fills
    // the field.
    const float slack = 0.01f;
    return std::all_of(look.carets.begin(), look.carets.end(), [&](const TextLook::Caret &c) {
        return c.x <= client.right + slack && c.bottom >= client.bottom - slack;
    });
}

} // namespace

namespace filling {

bool editsText(const Focus &f, const Pdf &pdf, pdf_obj *widget)
{
    return f.kind == VyPDFFieldType_TextField
           || (f.kind == VyPDFFieldType_ComboBox && (fieldFlags(pdf, widget) & FlagEdit));
}

// Must run before f.edit is changed, since it saves the current state. The oldest of more than 100
// steps is dropped, and redo is cleared because its states followed from a text that is now being
// replaced.
void remember(Focus &f)
{
    f.undo.push_back(f.edit);
    if (f.undo.size() > 100)
        f.undo.erase(f.undo.begin());
    f.redo.clear();
}

// Inserts text at the caret in place of the selection, within MaxLen and
// on one line unless the field is multi-line; a field that does not scroll
// takes no more than it shows. False when nothing changed.
bool insertText(FPDF_FORMHANDLE form, const Pdf &pdf, pdf_obj *widget, std::u32string text)
{
    Focus &f = form->focus;
    const unsigned flags = fieldFlags(pdf, widget);
    // Combos lose line breaks whatever their flags say, because only a text field can be
    // multi-line.
    if (!(flags & FlagMultiline) || f.kind != VyPDFFieldType_TextField)
        text.erase(std::remove_if(text.begin(), text.end(), [](char32_t c) { return c == '\r' || c == '\n'; }),
                   text.end());
    const int maxLen = f.kind == VyPDFFieldType_TextField ? maxLenOf(pdf, widget) : 0;
    if (maxLen > 0) {
        // Selected characters will be replaced, so they count as free: with MaxLen 10, 8
        // characters in the field and 3 of them selected, 5 may go in. Longer input is cut to that
        // length.
        const long room = long(maxLen) - long(f.edit.text.size()) + (f.edit.selectionEnd() - f.edit.selectionStart());
        if (room <= 0)
            return false;
        if (long(text.size()) > room)
            text.resize(size_t(room));
    }
    // Empty text with a selection is a deletion and goes on; without one there is nothing to do,
    // and no undo step is made.
    if (text.empty() && !f.edit.hasSelection())
        return false;
    // The field's keystroke script may refuse the change or replace it.
    if (f.kind == VyPDFFieldType_TextField || f.kind == VyPDFFieldType_ComboBox) {
        std::string change = utf8Of(text);
        if (!js::keystroke(form, pdf, widget, utf8Of(f.edit.text), change, f.edit.selectionStart(),
                           f.edit.selectionEnd()))
            return false;
        // Taken back from change, because the script may have put other text there.
        text = toU32(change);
    }
    // Worked on as a copy, so a text that does not fit can be refused with the edit and its undo
    // history untouched.
    EditText edited = f.edit;
    eraseSelection(edited);
    edited.text.insert(size_t(edited.caret), text);
    edited.caret += int(text.size());
    edited.anchor = edited.caret;
    // Deletions skip the fit test, so text that already overflows can still be shortened.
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
    // Aims one line height from the middle of the current line. For a line from 700 to 712 the
    // step is 12, so Up looks at height 718. Past the first or last line the nearest caret is
    // still on that line.
    return positionAt(carets, fz_make_point(c.x, (c.top + c.bottom) / 2 + (up ? step : -step)));
}

// An unchanged text returns at once, so leaving a field without editing writes nothing and runs no
// commit script.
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
                // writeSelection already refreshes the field and reports the new value, so this
                // branch ends here; updating the original keeps a second commit from repeating it.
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
    // The edit is reloaded from the value that was written, and the caret is kept within it in
    // case that value is shorter.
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
            // Characters above 0xFFFF need two UTF-16 units. For 0x1F600 the offset is 0xF600,
            // which gives 0xD83D and 0xDE00.
            wide.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            wide.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            wide.push_back(char16_t(c));
        }
    }
    wide.push_back(0);
    // The terminating zero is in the buffer but not in the length. The buffer belongs to this
    // function, so the pointer is valid only during the call.
    form->info->FFI_SetTextFieldFocus(form->info, reinterpret_cast<FPDF_WIDESTRING>(wide.data()),
                                      FPDF_DWORD(wide.size() - 1), focus ? 1 : 0);
}

} // namespace filling

// Uncommitted typing takes precedence over the stored value. For a choice field without text
// editing it is the label of the current option, and failing that the field's value.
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

// True with an empty string when the field edits text but nothing is selected; false means there
// is no text being edited.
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
    // Taken before the insertion, which collapses the selection behind the new text. With keep,
    // moving the anchor back here leaves the inserted text selected.
    const int start = f.edit.selectionStart();
    insertText(form, pdf, widget.dict, text);
    if (keep)
        f.edit.anchor = start;
    invalidate(form, pdf, widget.dict);
    return true;
}

// Changes only the selection, so it adds no undo step.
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

// Undo and redo are the same move with the stacks exchanged: the current state goes onto one and
// the last of the other becomes current. Caret and selection come back with the text, as they are
// part of the saved state. Repainting is left to the caller.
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

} // namespace formfill
} // namespace vy
