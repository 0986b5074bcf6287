// Building the engine's field appearances, the generated mark and the
// font size of the default appearance.
#include "forms/default_appearance.h"
#include "forms/widget_ap.h"

namespace {

using namespace vy::forms;

} // namespace

extern "C" {

int VyPDFField_BuildAppearance(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, int force)
{
    return withDocumentField(document, widget, 0,
                             [&](Field &f) { return buildAppearance(f.pdf, f.widget, force != 0) ? 1 : 0; });
}

int VyPDFField_HasGeneratedAP(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget)
{
    return withDocumentWidget(document, widget, 0,
                              [&](Field &f) { return hasGeneratedMark(f.pdf, f.widget.dict) ? 1 : 0; });
}

float VyPDFField_GetFontSize(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget)
{
    return withDocumentWidget(document, widget, 0.0f, [&](Field &f) {
        const int kind = fieldKind(f.pdf, f.widget.dict);
        if (kind < VyPDFFieldType_PushButton || kind > VyPDFFieldType_TextField)
            return 0.0f;
        return fieldFontSize(f.pdf, f.widget.dict);
    });
}

int VyPDFField_SetFontSize(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, float size)
{
    return withDocumentWidget(document, widget, 0, [&](Field &f) {
        const int kind = fieldKind(f.pdf, f.widget.dict);
        if (kind < VyPDFFieldType_PushButton || kind > VyPDFFieldType_TextField)
            return 0;
        const std::string current = fieldDAString(f.pdf, f.widget.dict);
        if (!peekFieldHolder(f.pdf, f.widget, !isCheckOrRadio(kind)))
            return 0;
        const Node holder = findFieldHolder(f.pdf, f.widget, "DA", !isCheckOrRadio(kind), true);
        const float written = size > 0 ? size : 0.0f;
        f.pdf.putBytes(holder.dict, "DA",
                       buildDefaultAppearance(current, written, defaultFieldTextColor(), kDefaultFieldFont));
        return 1;
    });
}

} // extern "C"
