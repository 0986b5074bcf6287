// The engine's own appearances of fields: border and colour entries for
// both looks, and for the styled look the appearance streams of push
// buttons, check boxes, radio buttons and text fields (rounded frames in a
// fixed palette, shaded faces, a drawn check mark, a shaded radio dot,
// captions and values in the private fonts).
#ifndef VY_FORMS_WIDGET_AP_H
#define VY_FORMS_WIDGET_AP_H

#include "forms/field_model.h"

namespace vy {
namespace forms {

// Border set-up: widths and radii from the smaller side of "Rect"; the
// styled look writes "Border" [radius radius width], the plain one "BS";
// "MK" gets the frame and background colours.
void setPushButtonBorder(const Pdf &pdf, pdf_obj *widget, bool styled);
void setFieldBorder(const Pdf &pdf, pdf_obj *widget, bool styled);
void setRadioButtonBorder(const Pdf &pdf, pdf_obj *widget, bool styled);

// The styled appearance streams. Check boxes and radios take the default
// state index as their on-state name when "N" has none.
void generatePushButtonAP(const Pdf &pdf, const Node &widget);
void generateCheckBoxAP(const Pdf &pdf, const Node &widget, int defaultStateIndex);
void generateRadioButtonAP(const Pdf &pdf, const Node &widget, int defaultStateIndex);
void generateTextFieldAP(const Pdf &pdf, const Node &widget);

// Build as VyPDFField_BuildAppearance: resources, then (forced, or for a
// widget the engine built before) border and styled streams, and the mark.
bool buildAppearance(const Pdf &pdf, const Node &widget, bool force);

// The widget carries the engine's generated-appearance mark.
bool hasGeneratedMark(const Pdf &pdf, pdf_obj *widget);
void setGeneratedMark(const Pdf &pdf, pdf_obj *widget);

// The size of the field's DA (0 for automatic size, a negative size or no
// "Tf").
float fieldFontSize(const Pdf &pdf, pdf_obj *widget);

} // namespace forms
} // namespace vy

#endif
