// Widget page triggers, resetting fields, the required-field check and
// FDF export over the form environment.
#include "vypdf_form.h"

#include "annot/handles.h"
#include "core/entry.h"
#include "core/strings.h"
#include "formfill/actions.h"
#include "formfill/filler.h"
#include "forms/field_model.h"
#include "forms/fill_ap.h"
#include "forms/form_handle.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace vy::forms;
using namespace vy::formfill;

// A terminal field and its widgets.
struct FormField
{
    Node field;
    std::vector<Node> widgets;
    std::string name;
};

// Groups the document's widgets by field dictionary, in order of first appearance. A widget with
// its own "T" counts as the field itself; one without is a mere appearance of its parent. Three
// radio buttons without "T" under one parent thus give one entry with three widgets.
std::vector<FormField> formFields(const Pdf &pdf)
{
    std::vector<FormField> out;
    for (const Node &w : formWidgets(pdf)) {
        const Node field = pdf.has(w.dict, "T") ? w : parentOf(pdf, w.dict);
        // With neither a "T" nor a parent there is no field to attach the widget to, so it is left
        // out.
        if (!field)
            continue;
        auto it = std::find_if(out.begin(), out.end(), [&](const FormField &f) { return f.field.dict == field.dict; });
        if (it == out.end()) {
            out.push_back(FormField {field, {}, fullName(pdf, field.dict)});
            // push_back may have moved the vector's storage, which leaves the old iterator
            // dangling, so it is set again to the new last element.
            it = out.end() - 1;
        }
        it->widgets.push_back(w);
    }
    return out;
}

// Matches the field itself or a descendant. The name is compared together with a trailing dot, so
// "addr" covers "addr" and "addr.city" but not "address". An empty name matches nothing, so a
// listed entry without a name cannot select unnamed fields.
bool namedBy(const std::string &field, const std::string &name)
{
    return !name.empty() && (field == name || field.compare(0, name.size() + 1, name + ".") == 0);
}

// The fields a list names (full names of the listed dictionaries or
// strings), or, with exclude, all the others.
std::vector<FormField> choose(const std::vector<FormField> &all, const std::vector<std::string> &names, bool exclude)
{
    std::vector<FormField> out;
    for (const FormField &f : all) {
        const bool listed =
                std::any_of(names.begin(), names.end(), [&](const std::string &n) { return namedBy(f.name, n); });
        // Keeps listed fields when exclude is false and unlisted ones when it is true. An empty
        // list therefore selects nothing, or everything with exclude.
        if (listed != exclude)
            out.push_back(f);
    }
    return out;
}

// Turns the caller's handles into full names for choose. A null array or a count of zero or less
// gives an empty list, and entries that fail the checks are dropped silently, so the result can be
// shorter than count.
std::vector<std::string> namesOf(const Pdf &pdf, const VYPDF_ANNOTDICT *fields, int count)
{
    std::vector<std::string> names;
    for (int i = 0; fields && i < count; ++i) {
        vy::annot::Annot a;
        // A handle from another document is ignored; its name could otherwise match an unrelated
        // field of this one.
        if (fields[i] && vy::annot::resolve(fields[i], a) && a.document == pdf.document())
            names.push_back(fullName(pdf, a.dict));
    }
    return names;
}

// Puts the default value back into the field's dictionary, then brings every widget in line with
// it. The value has to be written first, since the widgets are refreshed from the field's new
// state.
void resetField(FPDF_FORMHANDLE form, const Pdf &pdf, const FormField &f)
{
    const int kind = fieldKind(pdf, f.field.dict);
    // The default may come from an ancestor, but it is written to the field's own dictionary, so
    // siblings sharing that ancestor are not changed.
    pdf_obj *dv = inherited(pdf, f.field.dict, "DV");
    if (dv)
        pdf.put(f.field.dict, "V", dv);
    else
        pdf.del(f.field.dict, "V");
    // The stored selection indices belong to the old value and would contradict the new one.
    if (isChoice(kind))
        pdf.del(f.field.dict, "I");
    // For check boxes and radio buttons the default value is the name of the appearance state to
    // turn on.
    const std::string on = pdf.bytes(dv);
    for (const Node &w : f.widgets) {
        if (isCheckOrRadio(kind)) {
            pdf_obj *n = pdf.get(pdf.get(w.dict, "AP"), "N");
            // Only a widget whose normal appearance has a state of that name is turned on. With
            // the default "B", a radio widget with the state "A" goes to "Off" and the one with
            // "B" goes to "B". Without a default, all go to "Off".
            const bool has = !on.empty() && pdf.isDict(n) && pdf.has(n, on.c_str());
            pdf.putName(w.dict, "AS", has ? on : std::string("Off"));
        } else if (kind == VyPDFFieldType_TextField || isChoice(kind)) {
            resetWidgetAppearance(pdf, w);
        }
        invalidate(form, pdf, w.dict);
    }
}

// Resets the given fields as one batch. Focus is dropped before the first value changes, so that
// an open editor does not outlive the value it was showing.
void resetAll(FPDF_FORMHANDLE form, const Pdf &pdf, const std::vector<FormField> &fields)
{
    // An edit under way gives way to the reset.
    killFocus(form, pdf, false);
    for (const FormField &f : fields)
        resetField(form, pdf, f);
    // The host hears of the change once per batch, not once per field, and also when the batch is
    // empty. The callback is optional.
    if (form->info && form->info->FFI_OnChange)
        form->info->FFI_OnChange(form->info);
}

// Stops at the first required field without a value; a list with no field to check passes.
bool requiredFilled(const Pdf &pdf, const std::vector<FormField> &fields)
{
    for (const FormField &f : fields) {
        const int kind = fieldKind(pdf, f.field.dict);
        const unsigned flags = fieldFlags(pdf, f.field.dict);
        // Buttons, list boxes and fields flagged NoExport are exempt even when marked required.
        if (isButton(kind) || kind == VyPDFFieldType_ListBox || (flags & FlagNoExport) || !(flags & FlagRequired))
            continue;
        pdf_obj *v = pdf.get(f.field.dict, "V");
        // A missing value, a value that is not a string and an empty string all count as unfilled.
        if (!pdf.isString(v) || pdf.bytes(v).empty())
            return false;
    }
    return true;
}

// FDF text of the fields' values.
std::string fdfOf(const Pdf &pdf, const std::vector<FormField> &fields)
{
    // The bytes above 127 in the second line are a comment that marks the file as binary for
    // programs that would otherwise treat it as text.
    std::string fdf = "%FDF-1.2\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /FDF << /Fields [";
    for (const FormField &f : fields) {
        const int kind = fieldKind(pdf, f.field.dict);
        if (kind == VyPDFFieldType_PushButton || kind == VyPDFFieldType_Signature
            || (fieldFlags(pdf, f.field.dict) & FlagNoExport))
            continue;
        // A field without a value is still exported, with an empty string.
        std::string value = "()";
        pdf_obj *v = inherited(pdf, f.field.dict, "V");
        if (v) {
            vy::checked(pdf.ctx(), [&] {
                size_t len = 0;
                // Given no buffer, MuPDF allocates the text itself, so it is copied and then
                // released with fz_free on the same context. The last two arguments ask for
                // compact output in ASCII only.
                char *text = pdf_sprint_obj(pdf.ctx(), nullptr, 0, &len, v, 1, 1);
                value.assign(text, len);
                fz_free(pdf.ctx(), text);
            });
        }
        const std::string name = vy::utf8ToPdfText(f.name);
        // Writing the name as a hex string avoids escaping parentheses and backslashes: the byte
        // 0x28, "(", becomes the digits 2 and 8.
        std::string hex;
        static const char digits[] = "0123456789ABCDEF";
        for (unsigned char c : name) {
            hex.push_back(digits[c >> 4]);
            hex.push_back(digits[c & 15]);
        }
        fdf += "<< /T <" + hex + "> /V " + value + " >> ";
    }
    fdf += "] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
    return fdf;
}

unsigned long copyFdf(const std::string &fdf, void *buffer, unsigned long buflen)
{
    return vy::copyOutLatin(fdf, buffer, buflen);
}

// Common frame of the form calls below: it runs body with a Pdf over the form's document, inside
// vy::entry. The fallback, converted to body's own return type, is the answer when there is no
// form, no document or no usable AcroForm.
template<typename D, typename F>
auto withFormPdf(FPDF_FORMHANDLE form, D fallback, F &&body)
{
    using R = decltype(body(std::declval<Pdf &>()));
    return vy::entry(fallback, [&](fz_context *ctx) -> R {
        if (!form || !form->document || !form->document->pdf)
            return R(fallback);
        Pdf pdf(ctx, form->document);
        // Body never runs for an XFA form or a document without an AcroForm, so the callers need
        // not check for either.
        if (isXfa(pdf) || !pdf.acroForm())
            return R(fallback);
        return body(pdf);
    });
}

} // namespace

extern "C" {

// Maps trigger 0 to 3 to the page keys "PO", "PC", "PV" and "PI" and runs that action of the
// widget. The zeros only give the body a return type; the result is dropped.
void VyPDFForm_DoWidgetPageAAction(FPDF_FORMHANDLE form, VYPDF_ANNOTDICT widget, int trigger)
{
    withFormPdf(form, 0, [&](Pdf &pdf) {
        static const char *const keys[] = {"PO", "PC", "PV", "PI"};
        vy::annot::Annot a;
        // The range test guards the index into keys, and the handle must resolve before its
        // document and dictionary are looked at.
        if (trigger < 0 || trigger > 3 || !widget || !vy::annot::resolve(widget, a) || a.document != form->document
            || !isWidget(pdf, a.dict))
            return 0;
        runTrigger(form, pdf, a.dict, keys[trigger], 0);
        return 0;
    });
}

int VyPDFForm_ResetAllFields(FPDF_FORMHANDLE form)
{
    return withFormPdf(form, 0, [&](Pdf &pdf) {
        resetAll(form, pdf, formFields(pdf));
        return 1;
    });
}

// Resets the fields a ResetForm action addresses. Returns 1 once the reset has run, even if the
// list matched no field, and 0 when the action is not a dictionary.
int VyPDFForm_DoResetFormAction(FPDF_FORMHANDLE form, FPDF_ACTION action)
{
    return withFormPdf(form, 0, [&](Pdf &pdf) {
        pdf_obj *a = reinterpret_cast<pdf_obj *>(action);
        if (!a || !pdf.isDict(a))
            return 0;
        pdf_obj *list = pdf.get(a, "Fields");
        const std::vector<FormField> all = formFields(pdf);
        // Without a "Fields" array the whole form is reset and "Flags" is not consulted.
        if (!pdf.isArray(list)) {
            resetAll(form, pdf, all);
            return 1;
        }
        std::vector<std::string> names;
        for (int i = 0, n = pdf.len(list); i < n; ++i) {
            pdf_obj *entry = pdf.at(list, i);
            // An entry is either a field dictionary, whose full name is worked out, or a string
            // that already holds the name.
            names.push_back(pdf.isDict(entry) ? fullName(pdf, entry) : pdf.text(entry));
        }
        // Only the lowest bit decides: flags of 3 exclude the listed fields, flags of 2 include
        // them.
        resetAll(form, pdf, choose(all, names, pdf.toInt(pdf.get(a, "Flags")) & 1));
        return 1;
    });
}

// With useList zero, the list and exclude are ignored and every field is reset.
int VyPDFForm_ResetFields(FPDF_FORMHANDLE form, int useList, int exclude, const VYPDF_ANNOTDICT *fields, int count)
{
    // A null array is accepted only with nothing to read from it; the empty list then selects no
    // field, or all of them with exclude.
    if (useList && count > 0 && !fields)
        return 0;
    return withFormPdf(form, 0, [&](Pdf &pdf) {
        const std::vector<FormField> all = formFields(pdf);
        resetAll(form, pdf, useList ? choose(all, namesOf(pdf, fields, count), exclude != 0) : all);
        return 1;
    });
}

// A result of 0 means either that a required value is missing or that there is no form to check,
// because it is also the fallback of withFormPdf.
int VyPDFForm_CheckRequiredFields(FPDF_FORMHANDLE form)
{
    return withFormPdf(form, 0, [&](Pdf &pdf) { return requiredFilled(pdf, formFields(pdf)) ? 1 : 0; });
}

// Checks only the chosen fields; a choice that comes out empty passes and gives 1.
int VyPDFForm_CheckRequiredFieldsOf(FPDF_FORMHANDLE form, int useList, int exclude, const VYPDF_ANNOTDICT *fields,
                                    int count)
{
    if (useList && count > 0 && !fields)
        return 0;
    return withFormPdf(form, 0, [&](Pdf &pdf) {
        const std::vector<FormField> all = formFields(pdf);
        return requiredFilled(pdf, useList ? choose(all, namesOf(pdf, fields, count), exclude != 0) : all) ? 1 : 0;
    });
}

unsigned long VyPDFForm_ExportFDF(FPDF_FORMHANDLE form, void *buffer, unsigned long buflen)
{
    return withFormPdf(form, 0ul, [&](Pdf &pdf) { return copyFdf(fdfOf(pdf, formFields(pdf)), buffer, buflen); });
}

// Names in the list also select the fields below them, so one parent field exports its whole
// subtree.
unsigned long VyPDFForm_ExportFDFFields(FPDF_FORMHANDLE form, void *buffer, unsigned long buflen, int useList,
                                        int exclude, const VYPDF_ANNOTDICT *fields, int count)
{
    if (useList && count > 0 && !fields)
        return 0;
    return withFormPdf(form, 0ul, [&](Pdf &pdf) {
        const std::vector<FormField> all = formFields(pdf);
        const std::vector<FormField> chosen = useList ? choose(all, namesOf(pdf, fields, count), exclude != 0) : all;
        return copyFdf(fdfOf(pdf, chosen), buffer, buflen);
    });
}

int VyPDFForm_DoBookmarkJavaScript(FPDF_FORMHANDLE form, FPDF_BOOKMARK bookmark, FPDF_ACTION action)
{
    // Scripts run only through the script runner, which this engine does
    // not have yet: nothing runs.
    (void)form;
    (void)bookmark;
    (void)action;
    return 0;
}

int VyPDFForm_DoLinkJavaScript(FPDF_FORMHANDLE form, VYPDF_ANNOTDICT link, FPDF_ACTION action)
{
    (void)form;
    (void)link;
    (void)action;
    return 0;
}

} // extern "C"
