// The form-fill environment's handle: the interactive form and resetting
// the appearances of its widgets.
#include "forms/fill_ap.h"
#include "forms/form_handle.h"
#include "forms/field_model.h"

namespace vy {
namespace forms {

std::vector<Node> fieldControls(const Pdf &pdf, pdf_obj *widget)
{
    std::vector<Node> controls;
    const std::string name = fullName(pdf, widget);
    if (name.empty())
        return controls;
    for (const Node &w : formWidgets(pdf))
        if (fullName(pdf, w.dict) == name)
            controls.push_back(w);
    return controls;
}

} // namespace forms
} // namespace vy

namespace {

using namespace vy::forms;

// Under withField(): the widget belongs to the form's document.
template<typename F>
int withFormWidget(FPDF_FORMHANDLE form, VYPDF_ANNOTDICT widget, F &&body)
{
    if (!form)
        return 0;
    return withDocumentWidget(form->document, widget, 0, body);
}

} // namespace

extern "C" {

int VyPDFField_RefreshAppearance(FPDF_FORMHANDLE form, VYPDF_ANNOTDICT widget)
{
    return withFormWidget(form, widget, [&](Field &f) {
        const int kind = fieldKind(f.pdf, f.widget.dict);
        if (kind == VyPDFFieldType_Signature || kind == VyPDFFieldType_None)
            return 0;
        // The engine's own look of buttons and text fields stays.
        if ((isButton(kind) || kind == VyPDFFieldType_TextField) && fieldUIStyle(f.pdf, f.widget.dict) != 0)
            return 1;
        const std::vector<Node> controls = fieldControls(f.pdf, f.widget.dict);
        if (controls.empty())
            return 0;
        for (const Node &control : controls)
            resetWidgetAppearance(f.pdf, control);
        return 1;
    });
}

int VyPDFForm_ResetWidgetAppearance(FPDF_FORMHANDLE form, VYPDF_ANNOTDICT widget)
{
    return withFormWidget(form, widget, [&](Field &f) { return resetWidgetAppearance(f.pdf, f.widget) ? 1 : 0; });
}

} // extern "C"
