// The widget's rectangle and rotation.
#include "forms/field_model.h"

using namespace vy::forms;

extern "C" {

int VyPDFField_GetRect(VYPDF_ANNOTDICT widget, FS_RECTF *rect)
{
    return withWidget(widget, 0, [&](Field &f) {
        if (!rect || !f.pdf.isArray(f.pdf.get(f.widget.dict, "Rect")))
            return 0;
        vy::checked(f.pdf.ctx(), [&] { *rect = vy::annot::readRect(f.pdf.ctx(), f.widget.dict, PDF_NAME(Rect)); });
        return 1;
    });
}

int VyPDFField_SetRect(VYPDF_ANNOTDICT widget, const FS_RECTF *rect)
{
    return withWidget(widget, 0, [&](Field &f) {
        if (!rect)
            return 0;
        vy::checked(f.pdf.ctx(), [&] { vy::annot::writeRect(f.pdf.ctx(), f.widget.dict, PDF_NAME(Rect), *rect); });
        return 1;
    });
}

int VyPDFField_GetRotation(VYPDF_ANNOTDICT widget)
{
    return withWidget(widget, 0, [&](Field &f) { return widgetRotation(f.pdf, f.widget.dict); });
}

int VyPDFField_SetRotation(VYPDF_ANNOTDICT widget, int degrees)
{
    return withWidget(widget, 0, [&](Field &f) {
        const int rotation = normalizedRotation(degrees);
        if (rotation < 0)
            return 0;
        f.pdf.putInt(f.pdf.ensureDict(f.widget.dict, "MK"), "R", rotation);
        return 1;
    });
}

} // extern "C"
