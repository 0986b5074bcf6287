// Form data writers.
#include "formfill/form_data.h"

#include "core/guarded.h"
#include "core/strings.h"
#include "forms/field_model.h"

#include <algorithm>

namespace vy {
namespace formfill {

using namespace vy::forms;

// Builds one entry per field dictionary, compared by pointer, and collects its widgets in document
// walk order. The other functions here take their fields from this list, so a field without a
// widget never reaches the output.
std::vector<FormField> formFields(const Pdf &pdf)
{
    std::vector<FormField> out;
    for (const Node &w : formWidgets(pdf)) {
        // A "T" on the widget means field and widget share one dictionary; otherwise the parent is
        // the field.
        const Node field = pdf.has(w.dict, "T") ? w : parentOf(pdf, w.dict);
        if (!field)
            continue;
        auto it = std::find_if(out.begin(), out.end(), [&](const FormField &f) { return f.field.dict == field.dict; });
        if (it == out.end()) {
            out.push_back(FormField {field, {}, fullName(pdf, field.dict)});
            // The insertion may reallocate the vector, so the iterator is taken anew before it is
            // used below.
            it = out.end() - 1;
        }
        it->widgets.push_back(w);
    }
    return out;
}

// The dot is part of the comparison, so "item" matches "item.1" but not "items".
bool namedBy(const std::string &field, const std::string &name)
{
    return !name.empty() && (field == name || field.compare(0, name.size() + 1, name + ".") == 0);
}

std::vector<FormField> choose(const std::vector<FormField> &all, const std::vector<std::string> &names, bool exclude)
{
    std::vector<FormField> out;
    for (const FormField &f : all) {
        const bool listed =
                std::any_of(names.begin(), names.end(), [&](const std::string &n) { return namedBy(f.name, n); });
        // The comparison acts as an exclusive or: exclude simply flips which side of the list is
        // kept.
        if (listed != exclude)
            out.push_back(f);
    }
    return out;
}

// Resolves an action's "Fields" and "Flags" into fields. A missing or malformed list means all
// fields, whereas an empty array means none, or all when the exclude bit is set.
std::vector<FormField> actionFields(const Pdf &pdf, pdf_obj *action)
{
    pdf_obj *list = pdf.get(action, "Fields");
    std::vector<FormField> all = formFields(pdf);
    if (!pdf.isArray(list))
        return all;
    std::vector<std::string> names;
    for (int i = 0, n = pdf.len(list); i < n; ++i) {
        pdf_obj *entry = pdf.at(list, i);
        names.push_back(pdf.isDict(entry) ? fullName(pdf, entry) : pdf.text(entry));
    }
    return choose(all, names, pdf.toInt(pdf.get(action, "Flags")) & 1);
}

namespace {

// The one rule shared by the three writers below, so that a field is left out of every format or
// of none.
bool exported(const Pdf &pdf, const FormField &f)
{
    const int kind = fieldKind(pdf, f.field.dict);
    return kind != VyPDFFieldType_PushButton && kind != VyPDFFieldType_Signature
           && !(fieldFlags(pdf, f.field.dict) & FlagNoExport);
}

// The value texts of a field (one per entry of an array value).
std::vector<std::string> valuesOf(const Pdf &pdf, const FormField &f)
{
    // No value and an empty array both give an empty list, while an empty string still gives one
    // empty text.
    std::vector<std::string> out;
    pdf_obj *v = inherited(pdf, f.field.dict, "V");
    if (pdf.isArray(v)) {
        for (int i = 0, n = pdf.len(v); i < n; ++i)
            out.push_back(valueText(pdf, pdf.at(v, i)));
    } else if (v) {
        out.push_back(valueText(pdf, v));
    }
    return out;
}

// Encodes byte by byte, so a UTF-8 character yields one escape per byte: "a b&é" becomes
// "a+b%26%C3%A9". The bytes are read as unsigned because a negative value would index outside
// digits.
std::string percentEncoded(const std::string &text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '*') {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Replaces the characters in a single pass, so the ampersand of an entity just written is not
// escaped again. Quotes matter because names go into a double-quoted attribute.
std::string xmlEscaped(const std::string &text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

} // namespace

// Writes each value in PDF syntax, so an array stays one array here, where the other two writers
// split it into separate texts.
std::string fdfOf(const Pdf &pdf, const std::vector<FormField> &fields)
{
    std::string fdf = "%FDF-1.2\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /FDF << /Fields [";
    for (const FormField &f : fields) {
        if (!exported(pdf, f))
            continue;
        // Stands for a field without a value, which is still listed.
        std::string value = "()";
        pdf_obj *v = inherited(pdf, f.field.dict, "V");
        if (v) {
            vy::checked(pdf.ctx(), [&] {
                size_t len = 0;
                // MuPDF allocates this text because no buffer is passed; it must be freed after
                // the copy.
                char *text = pdf_sprint_obj(pdf.ctx(), nullptr, 0, &len, v, 1, 1);
                value.assign(text, len);
                fz_free(pdf.ctx(), text);
            });
        }
        const std::string name = vy::utf8ToPdfText(f.name);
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

// A field with several values repeats its name, as in "c=1&c=2", and one without a value adds
// nothing. The result can therefore be empty, which submit takes as nothing to send.
std::string htmlFormDataOf(const Pdf &pdf, const std::vector<FormField> &fields)
{
    std::string out;
    for (const FormField &f : fields) {
        if (!exported(pdf, f))
            continue;
        for (const std::string &value : valuesOf(pdf, f)) {
            // Every pair holds at least "=", so a non-empty output means that a pair precedes this
            // one.
            if (!out.empty())
                out += '&';
            out += percentEncoded(f.name) + "=" + percentEncoded(value);
        }
    }
    return out;
}

// Fields are written flat under their full names. One without a value still gets an element, just
// with no value inside.
std::string xfdfOf(const Pdf &pdf, const std::vector<FormField> &fields)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<xfdf xmlns=\"http://ns.adobe.com/xfdf/\" xml:space=\"preserve\">\n<fields>\n";
    for (const FormField &f : fields) {
        if (!exported(pdf, f))
            continue;
        out += "<field name=\"" + xmlEscaped(f.name) + "\">";
        for (const std::string &value : valuesOf(pdf, f))
            out += "<value>" + xmlEscaped(value) + "</value>";
        out += "</field>\n";
    }
    return out + "</fields>\n</xfdf>\n";
}

} // namespace formfill
} // namespace vy
