// Check-box and radio-button groups: on-state names, kid positions and the
// on-state rename shared by the group functions and the appearance
// builder.
#ifndef VY_FORMS_GROUPS_H
#define VY_FORMS_GROUPS_H

#include "forms/field_model.h"

#include <string>

namespace vy {
namespace forms {

// The first key of the widget's "AP" "N" in ascending byte order that is
// not Off (nor empty with skipEmpty); empty when there is none.
std::string firstOnState(const Pdf &pdf, pdf_obj *widget, bool skipEmpty = false);
// The same for the on-state of a check box or radio (empty for others).
std::string onStateName(const Pdf &pdf, pdf_obj *widget);
// The first key other than Off of a state dictionary, ascending.
std::string firstStateKey(const Pdf &pdf, pdf_obj *states, bool skipEmpty = false);
// The same; false when there is none.
bool findFirstStateKey(const Pdf &pdf, pdf_obj *states, std::string &first, bool skipEmpty);

// The kid position of a check box or radio widget in its parent's "Kids":
// false when it cannot be had (kind, widget test, object number, parent
// and "Kids" needed); else position is its index or -1.
bool kidIndexInParent(const Pdf &pdf, const Node &widget, int &position);

// Renames the widget's on-state to name (bytes) in N, R and D; the
// widget's AS and the field's V and DV follow. False for an empty name or
// Off, a widget that is no check box or radio, or one without a field.
bool renameWidgetOnState(const Pdf &pdf, const Node &widget, const std::string &name);

// A check box or radio kid: the widget test, no "T" of its own.
bool isGroupKid(const Pdf &pdf, pdf_obj *widget);

// The value of a name or string entry as bytes; empty when absent.
std::string valueBytes(const Pdf &pdf, pdf_obj *dict, const char *key);
// An empty value counts as Off.
bool isOff(const std::string &value);

} // namespace forms
} // namespace vy

#endif
