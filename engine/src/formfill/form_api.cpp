// Widget page triggers, resetting fields, the required-field check and
// FDF export over the form environment.
#include "vypdf_form.h"

#include "annot/handles.h"
#include "core/entry.h"
#include "core/strings.h"
#include "formfill/actions.h"
#include "formfill/filler.h"
#include "formfill/form_data.h"
#include "js/runtime.h"
#include "forms/field_model.h"
#include "forms/fill_ap.h"
#include "forms/form_handle.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace vy::forms;
using namespace vy::formfill;

std::vector<std::string> namesOf(const Pdf &pdf, const VYPDF_ANNOTDICT *fields, int count)
{
    std::vector<std::string> names;
    for (int i = 0; fields && i < count; ++i) {
        vy::annot::Annot a;
        if (fields[i] && vy::annot::resolve(fields[i], a) && a.document == pdf.document())
            names.push_back(fullName(pdf, a.dict));
    }
    return names;
}

void resetField(FPDF_FORMHANDLE form, const Pdf &pdf, const FormField &f)
{
    const int kind = fieldKind(pdf, f.field.dict);
    pdf_obj *dv = inherited(pdf, f.field.dict, "DV");
    if (dv)
        pdf.put(f.field.dict, "V", dv);
    else
        pdf.del(f.field.dict, "V");
    if (isChoice(kind))
        pdf.del(f.field.dict, "I");
    const std::string on = pdf.bytes(dv);
    for (const Node &w : f.widgets) {
        if (isCheckOrRadio(kind)) {
            pdf_obj *n = pdf.get(pdf.get(w.dict, "AP"), "N");
            const bool has = !on.empty() && pdf.isDict(n) && pdf.has(n, on.c_str());
            pdf.putName(w.dict, "AS", has ? on : std::string("Off"));
        } else if (kind == VyPDFFieldType_TextField || isChoice(kind)) {
            resetWidgetAppearance(pdf, w);
        }
        invalidate(form, pdf, w.dict);
    }
}

void resetAll(FPDF_FORMHANDLE form, const Pdf &pdf, const std::vector<FormField> &fields)
{
    // An edit under way gives way to the reset.
    killFocus(form, pdf, false);
    for (const FormField &f : fields)
        resetField(form, pdf, f);
    if (form->info && form->info->FFI_OnChange)
        form->info->FFI_OnChange(form->info);
}

bool requiredFilled(const Pdf &pdf, const std::vector<FormField> &fields)
{
    for (const FormField &f : fields) {
        const int kind = fieldKind(pdf, f.field.dict);
        const unsigned flags = fieldFlags(pdf, f.field.dict);
        if (isButton(kind) || kind == VyPDFFieldType_ListBox || (flags & FlagNoExport) || !(flags & FlagRequired))
            continue;
        pdf_obj *v = pdf.get(f.field.dict, "V");
        if (!pdf.isString(v) || pdf.bytes(v).empty())
            return false;
    }
    return true;
}

unsigned long copyFdf(const std::string &fdf, void *buffer, unsigned long buflen)
{
    return vy::copyOutLatin(fdf, buffer, buflen);
}

template<typename D, typename F>
auto withFormPdf(FPDF_FORMHANDLE form, D fallback, F &&body)
{
    using R = decltype(body(std::declval<Pdf &>()));
    return vy::entry(fallback, [&](fz_context *ctx) -> R {
        if (!form || !form->document || !form->document->pdf)
            return R(fallback);
        Pdf pdf(ctx, form->document);
        if (isXfa(pdf) || !pdf.acroForm())
            return R(fallback);
        return body(pdf);
    });
}

// A bookmark's or link's script action: only the action itself runs (not
// its Next actions), through the runner and so with the host's permission.
int runItemScript(FPDF_FORMHANDLE form, bool hasItem, FPDF_ACTION action)
{
    if (!form || !hasItem || !action)
        return 0;
    return withFormPdf(form, 0, [&](Pdf &pdf) {
        pdf_obj *a = reinterpret_cast<pdf_obj *>(action);
        std::string code;
        if (!form->info || !form->info->m_pJsPlatform || !vy::js::actionScript(pdf, a, code))
            return 0;
        vy::js::runScript(form, pdf, "item", code, nullptr);
        return 1;
    });
}

} // namespace

extern "C" {

void VyPDFForm_DoWidgetPageAAction(FPDF_FORMHANDLE form, VYPDF_ANNOTDICT widget, int trigger)
{
    withFormPdf(form, 0, [&](Pdf &pdf) {
        static const char *const keys[] = {"PO", "PC", "PV", "PI"};
        vy::annot::Annot a;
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

int VyPDFForm_DoResetFormAction(FPDF_FORMHANDLE form, FPDF_ACTION action)
{
    return withFormPdf(form, 0, [&](Pdf &pdf) {
        pdf_obj *a = reinterpret_cast<pdf_obj *>(action);
        if (!a || !pdf.isDict(a))
            return 0;
        resetAll(form, pdf, actionFields(pdf, a));
        return 1;
    });
}

int VyPDFForm_ResetFields(FPDF_FORMHANDLE form, int useList, int exclude, const VYPDF_ANNOTDICT *fields, int count)
{
    if (useList && count > 0 && !fields)
        return 0;
    return withFormPdf(form, 0, [&](Pdf &pdf) {
        const std::vector<FormField> all = formFields(pdf);
        resetAll(form, pdf, useList ? choose(all, namesOf(pdf, fields, count), exclude != 0) : all);
        return 1;
    });
}

int VyPDFForm_CheckRequiredFields(FPDF_FORMHANDLE form)
{
    return withFormPdf(form, 0, [&](Pdf &pdf) { return requiredFilled(pdf, formFields(pdf)) ? 1 : 0; });
}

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
    return runItemScript(form, bookmark != nullptr, action);
}

int VyPDFForm_DoLinkJavaScript(FPDF_FORMHANDLE form, VYPDF_ANNOTDICT link, FPDF_ACTION action)
{
    return runItemScript(form, link != nullptr, action);
}

} // extern "C"
