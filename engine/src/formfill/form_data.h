// The values of a form's fields as data to export, submit or mail: FDF,
// HTML form data and XFDF, for all fields or a chosen part of them.
#ifndef VY_FORMFILL_FORM_DATA_H
#define VY_FORMFILL_FORM_DATA_H

#include "forms/pdf_access.h"

#include <string>
#include <vector>

namespace vy {
namespace formfill {

using forms::Node;
using forms::Pdf;

// A terminal field and its widgets.
struct FormField
{
    Node field;
    std::vector<Node> widgets;
    std::string name;
};

std::vector<FormField> formFields(const Pdf &pdf);

// Whether a field's full name is name or lies below it.
bool namedBy(const std::string &field, const std::string &name);

// The fields a list names (full names of the listed dictionaries or
// strings), or, with exclude, all the others.
std::vector<FormField> choose(const std::vector<FormField> &all, const std::vector<std::string> &names, bool exclude);

// The fields a ResetForm or SubmitForm action addresses: its "Fields"
// (full names or references), all other fields with "Flags" bit 1, or
// every field without "Fields".
std::vector<FormField> actionFields(const Pdf &pdf, pdf_obj *action);

// The fields' values (push buttons, signatures and NoExport fields left
// out) as FDF text, as HTML form data (name=value pairs, percent-encoded,
// joined by "&") and as XFDF.
std::string fdfOf(const Pdf &pdf, const std::vector<FormField> &fields);
std::string htmlFormDataOf(const Pdf &pdf, const std::vector<FormField> &fields);
std::string xfdfOf(const Pdf &pdf, const std::vector<FormField> &fields);

} // namespace formfill
} // namespace vy

#endif
