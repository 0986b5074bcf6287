// Text-field values and maximum length, and the quadding of any field.
#include "forms/field_model.h"

#include "core/scoped.h"
#include "core/strings.h"

namespace {

using namespace vy::forms;

// Guards the value and length calls below, so a field of any other kind gets 0 from them and is
// not changed.
bool isText(const Field &f)
{
    return fieldKind(f.pdf, f.widget.dict) == VyPDFFieldType_TextField;
}

unsigned long getValue(VYPDF_ANNOTDICT widget, const char *key, void *buffer, unsigned long buflen)
{
    return withWidget(widget, 0ul, [&](Field &f) -> unsigned long {
        if (!isText(f))
            return 0;
        // Inheritance matters here because the value often sits on the parent field and not on the
        // widget.
        return textOut(valueText(f.pdf, inherited(f.pdf, f.widget.dict, key)), buffer, buflen);
    });
}

int setValue(VYPDF_ANNOTDICT widget, const char *key, const void *text, unsigned long byteLength)
{
    return withWidget(widget, 0, [&](Field &f) {
        if (!isText(f))
            return 0;
        // The search is made for the key at hand, before anything is written; without a holder the
        // call returns 0 and the document stays as it was.
        const Node holder = findFieldHolder(f.pdf, f.widget, key, true, true);
        if (!holder)
            return 0;
        writeValueText(f.pdf, holder.dict, key, vy::annot::textArgument(text, byteLength));
        return 1;
    });
}

// Push buttons centre their captions unless told otherwise.
int defaultQuadding(int kind)
{
    return kind == VyPDFFieldType_PushButton ? 1 : 0;
}

} // namespace

namespace vy {
namespace forms {

// A text value may be a string or a stream. The bytes of a stream still have to be decoded from
// PDF text to UTF-8, or callers would get the raw encoding.
std::string valueText(const Pdf &pdf, pdf_obj *value)
{
    if (pdf.isStream(value))
        return pdfTextToUtf8(pdf.streamData(value));
    return pdf.text(value);
}

void writeValueText(const Pdf &pdf, pdf_obj *holder, const char *key, const std::string &utf8)
{
    // Read without resolving, because the reference itself is needed: a resolved string would no
    // longer show that it is an object of its own.
    pdf_obj *raw = pdf.getRaw(holder, key);
    if (pdf.isStream(raw)) {
        // The stream keeps its object and takes the text.
        pdf.setStreamData(pdf.get(holder, key), utf8ToPdfText(utf8));
    } else if (pdf.isIndirect(raw) && pdf.isString(raw)) {
        // So does an indirect string object.
        const std::string bytes = utf8ToPdfText(utf8);
        // Replacing the object under its old number keeps the holder's reference valid, and other
        // references to that number see the new text too. Writing a direct string into the holder
        // would cut that link.
        const int num = pdf.numOf(raw);
        vy::ObjRef string;
        vy::checked(pdf.ctx(), [&] {
            string.reset(pdf_new_string(pdf.ctx(), bytes.data(), bytes.size()));
            // The document takes its own reference to the string, so the one made by
            // pdf_new_string is still ours and is left to ObjRef to release.
            pdf_update_object(pdf.ctx(), pdf.doc(), num, string.get());
        });
    } else {
        pdf.putText(holder, key, utf8);
    }
}

} // namespace forms
} // namespace vy

extern "C" {

int VyPDFField_GetMaxLen(VYPDF_ANNOTDICT widget, int *value)
{
    return withWidget(widget, 0, [&](Field &f) {
        if (!value || !isText(f))
            return 0;
        // A length that is missing or not an integer is reported as 0 with a return of 1, the same
        // as a stored 0. When the call returns 0, the caller's variable is not written.
        pdf_obj *v = inherited(f.pdf, f.widget.dict, "MaxLen");
        *value = f.pdf.isInt(v) ? f.pdf.toInt(v) : 0;
        return 1;
    });
}

int VyPDFField_SetMaxLen(VYPDF_ANNOTDICT widget, int value)
{
    return withWidget(widget, 0, [&](Field &f) {
        if (!isText(f))
            return 0;
        const Node holder = findFieldHolder(f.pdf, f.widget, "MaxLen", true, true);
        if (!holder)
            return 0;
        // A negative length is stored as 0: -5 becomes 0. The key is written and not removed, so
        // it also hides a length the holder would otherwise inherit.
        f.pdf.putInt(holder.dict, "MaxLen", value > 0 ? value : 0);
        return 1;
    });
}

unsigned long VyPDFField_GetValue(VYPDF_ANNOTDICT widget, void *buffer, unsigned long buflen)
{
    return getValue(widget, "V", buffer, buflen);
}

unsigned long VyPDFField_GetDefaultValue(VYPDF_ANNOTDICT widget, void *buffer, unsigned long buflen)
{
    return getValue(widget, "DV", buffer, buflen);
}

int VyPDFField_SetValue(VYPDF_ANNOTDICT widget, const void *text, unsigned long byteLength)
{
    // Changes "V" only; the default value in "DV" has its own setter and stays as it is.
    return setValue(widget, "V", text, byteLength);
}

int VyPDFField_SetDefaultValue(VYPDF_ANNOTDICT widget, const void *text, unsigned long byteLength)
{
    return setValue(widget, "DV", text, byteLength);
}

int VyPDFField_GetQuadding(VYPDF_ANNOTDICT widget)
{
    return withField(widget, 0, [&](Field &f) {
        const int kind = fieldKind(f.pdf, f.widget.dict);
        // Relies on the numeric order of the kinds: whatever lies outside push button to text
        // field has no quadding and gives 0.
        if (kind < VyPDFFieldType_PushButton || kind > VyPDFFieldType_TextField)
            return 0;
        if (!isWidget(f.pdf, f.widget.dict))
            return defaultQuadding(kind);
        pdf_obj *q = inherited(f.pdf, f.widget.dict, "Q");
        // The -1 sends a missing or non-integer entry down the same path as one out of range. A
        // stored 7 reads as 1 for a push button and as 0 for the other kinds.
        const int value = f.pdf.isInt(q) ? f.pdf.toInt(q) : -1;
        return value >= 0 && value <= 2 ? value : defaultQuadding(kind);
    });
}

int VyPDFField_SetQuadding(VYPDF_ANNOTDICT widget, int value)
{
    return withWidget(widget, 0, [&](Field &f) {
        const int kind = fieldKind(f.pdf, f.widget.dict);
        if (kind < VyPDFFieldType_PushButton || kind > VyPDFFieldType_TextField)
            return 0;
        const Node holder = findFieldHolder(f.pdf, f.widget, "Q", !isCheckOrRadio(kind), true);
        if (!holder)
            return 0;
        // Out of range becomes 0 for each kind, not the default of the kind: setting 5 on a push
        // button stores 0, and the getter then returns 0, not 1.
        f.pdf.putInt(holder.dict, "Q", value >= 0 && value <= 2 ? value : 0);
        return 1;
    });
}

} // extern "C"
