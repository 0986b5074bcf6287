// Creating a field of one of the six kinds with its widget on a page.
#include "forms/default_appearance.h"
#include "forms/widget_ap.h"

#include "fpdf_annot.h"

namespace {

using namespace vy::forms;

struct KindDefaults
{
    const char *type; // FT
    int flags; // Ff
    const char *name; // base of T
    const char *onState; // base of the on-state name, or null
    int quadding;
};

const KindDefaults kDefaults[] = {
        {"Btn", 0x10000, "PushButton", nullptr, 1},
        {"Btn", 0, "CheckBoxGroup", "CheckBox", 0},
        {"Btn", 0xC000, "RadioButtonGroup", "RadioButton", 0},
        {"Ch", 0x20000, "ComboBox", nullptr, 0},
        {"Ch", 0, "ListBox", nullptr, 0},
        {"Tx", 0, "TextField", nullptr, 0},
};

// The catalog's AcroForm, made (indirect) when missing, with a "Fields"
// array; null without catalog.
pdf_obj *acroFormFor(const Pdf &pdf)
{
    pdf_obj *root = pdf.catalog();
    if (!root)
        return nullptr;
    pdf_obj *form = pdf.acroForm();
    if (!form) {
        const Node made = pdf.newIndirectDict();
        pdf.putRef(root, "AcroForm", made.num);
        form = made.dict;
    }
    if (!pdf.isArray(pdf.get(form, "Fields")))
        pdf.putNewArray(form, "Fields");
    return form;
}

// A new widget annotation on the page.
Node newWidget(FPDF_DOCUMENT document, int pageIndex)
{
    VYPDF_ANNOTDICT handle = VyPDFPage_CreateAnnotDict(document, pageIndex, FPDF_ANNOT_WIDGET);
    vy::annot::Annot a;
    if (!handle || !vy::annot::resolve(handle, a))
        return Node();
    return Node {a.dict, a.num};
}

} // namespace

extern "C" {

VYPDF_ANNOTDICT VyPDFField_Create(FPDF_DOCUMENT document, int pageIndex, int kind)
{
    if (kind == VyPDFFieldType_None)
        return nullptr;
    return withDocument(document, nullptr, [&](Pdf &pdf) -> VYPDF_ANNOTDICT {
        pdf_obj *form = acroFormFor(pdf);
        if (!form || !ensureAcroFormResources(pdf))
            return nullptr;
        if (kind < VyPDFFieldType_PushButton || kind > VyPDFFieldType_TextField)
            return nullptr;
        const KindDefaults &d = kDefaults[kind - 1];
        const bool grouped = isCheckOrRadio(kind);

        Node field;
        if (grouped) {
            field = pdf.newIndirectDict();
            pdf.putNewArray(field.dict, "Kids");
        }
        const Node widget = newWidget(document, pageIndex);
        if (!widget) {
            if (field)
                vy::deleteIndirectObject(pdf.ctx(), document, field.num, false);
            return nullptr;
        }
        if (!grouped)
            field = widget;

        pdf_obj *fields = pdf.get(form, "Fields");
        pdf.putName(field.dict, "FT", d.type);
        pdf.putInt(field.dict, "Ff", d.flags);
        pdf.putBytes(field.dict, "T", makeUniqueFieldName(pdf, fields, d.name));
        // Printed, as a field drawn on a page is meant to be: without the
        // flag other readers leave it off paper.
        pdf.putInt(widget.dict, "F", FPDF_ANNOT_FLAG_PRINT);
        if (isButton(kind))
            pdf.putName(widget.dict, "H", "P");
        pdf_obj *mk = pdf.putNewDict(widget.dict, "MK");
        pdf.putInt(mk, "R", 0);
        if (isButton(kind))
            pdf.putBytes(mk, "CA", std::string());
        if (grouped) {
            pdf.pushRef(pdf.get(field.dict, "Kids"), widget.num);
            pdf.putRef(widget.dict, "Parent", field.num);
        }
        pdf.putBytes(field.dict, "DA", defaultFieldDA());
        pdf.putInt(field.dict, "Q", d.quadding);
        if (grouped) {
            pdf_obj *normal = pdf.putNewDict(pdf.putNewDict(widget.dict, "AP"), "N");
            pdf.putRef(normal, (std::string(d.onState) + "1").c_str(), pdf.newIndirectStream());
            pdf.putName(field.dict, "V", "Off");
            pdf.putName(widget.dict, "AS", "Off");
            pdf.putName(field.dict, "DV", "Off");
        }
        pdf.putInt(field.dict, kUIStyleKey, 1);

        switch (kind) {
        case VyPDFFieldType_PushButton:
            setPushButtonBorder(pdf, widget.dict, true);
            generatePushButtonAP(pdf, widget);
            break;
        case VyPDFFieldType_CheckBox:
            setFieldBorder(pdf, widget.dict, true);
            generateCheckBoxAP(pdf, widget, 0);
            break;
        case VyPDFFieldType_RadioButton:
            setRadioButtonBorder(pdf, widget.dict, true);
            generateRadioButtonAP(pdf, widget, 0);
            break;
        case VyPDFFieldType_TextField:
            setFieldBorder(pdf, widget.dict, true);
            generateTextFieldAP(pdf, widget);
            break;
        default:
            setFieldBorder(pdf, widget.dict, true);
            break;
        }
        setGeneratedMark(pdf, widget.dict);
        pdf.pushRef(fields, field.num);
        return handleOf(pdf, widget);
    });
}

} // extern "C"
