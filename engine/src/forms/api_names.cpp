// Field names: partial and full name, renaming, the tooltip ("TU") and the
// mapping name ("TM"). These take any field dictionary.
#include "forms/field_model.h"

namespace {

using namespace vy::forms;

// The AcroForm's "Fields" array, or null.
pdf_obj *formFields(const Pdf &pdf)
{
    pdf_obj *form = pdf.acroForm();
    pdf_obj *fields = form ? pdf.get(form, "Fields") : nullptr;
    // Anything but an array counts as missing, so the callers need only a null test.
    return pdf.isArray(fields) ? fields : nullptr;
}

// Looks through the ancestors too, so a widget without an entry of its own reports the one it
// inherits.
bool hasText(VYPDF_ANNOTDICT widget, const char *key)
{
    return withField(widget, 0, [&](Field &f) { return f.pdf.isString(inherited(f.pdf, f.widget.dict, key)) ? 1 : 0; });
}

unsigned long getText(VYPDF_ANNOTDICT widget, const char *key, void *buffer, unsigned long buflen)
{
    return withField(widget, 0ul, [&](Field &f) -> unsigned long {
        pdf_obj *v = inherited(f.pdf, f.widget.dict, key);
        // A value that is not a string gives 0 and leaves the buffer untouched.
        return f.pdf.isString(v) ? textOut(f.pdf.text(v), buffer, buflen) : 0;
    });
}

int setText(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, const char *key, const void *text, unsigned long byteLength)
{
    return withDocumentField(document, widget, 0, [&](Field &f) {
        // A null text is refused and does not clear the entry; removeText is the way to do that.
        // Both need a form with a "Fields" array.
        if (!text || !formFields(f.pdf))
            return 0;
        // The text goes to the dictionary this search returns, which need not be the widget
        // itself.
        const Node holder = findFieldHolder(f.pdf, f.widget, key, true, true);
        if (!holder)
            return 0;
        const std::string value = vy::annot::textArgument(text, byteLength);
        pdf_obj *current = f.pdf.get(holder.dict, key);
        // Equal text is not written again. The type is tested first, so an entry of another type
        // is replaced even if it reads as the same text.
        if (!f.pdf.isString(current) || f.pdf.text(current) != value)
            f.pdf.putText(holder.dict, key, value);
        return 1;
    });
}

// Deletes the entry from the holder alone and returns 1 whether or not the holder had one.
int removeText(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, const char *key)
{
    return withDocumentField(document, widget, 0, [&](Field &f) {
        if (!formFields(f.pdf))
            return 0;
        const Node holder = findFieldHolder(f.pdf, f.widget, key, true, true);
        if (!holder)
            return 0;
        f.pdf.del(holder.dict, key);
        return 1;
    });
}

} // namespace

extern "C" {

unsigned long VyPDFField_GetPartialName(VYPDF_ANNOTDICT widget, void *buffer, unsigned long buflen)
{
    return withField(widget, 0ul, [&](Field &f) {
        // The name is inherited: a widget without its own "T" reports the name of the field above
        // it.
        return textOut(f.pdf.text(inherited(f.pdf, f.widget.dict, "T")), buffer, buflen);
    });
}

unsigned long VyPDFField_GetFullName(VYPDF_ANNOTDICT widget, void *buffer, unsigned long buflen)
{
    return withField(widget, 0ul, [&](Field &f) { return textOut(fullName(f.pdf, f.widget.dict), buffer, buflen); });
}

int VyPDFField_Rename(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, const void *name, unsigned long byteLength)
{
    return withDocumentField(document, widget, 0, [&](Field &f) {
        const Pdf &pdf = f.pdf;
        pdf_obj *fields = formFields(pdf);
        // The name belongs to the holder, which can be an ancestor of the widget, so a rename
        // shows in the full name of everything below that holder.
        const Node holder = peekFieldHolder(pdf, f.widget, true);
        if (!name || !fields || !holder)
            return 0;
        const Node parent = parentOf(pdf, holder.dict);
        // A name has to be unique among the fields that share a parent. For a root field these are
        // the entries of "Fields", and an equal name under another parent does not matter.
        pdf_obj *siblings = parent ? pdf.get(parent.dict, "Kids") : fields;
        if (!pdf.isArray(siblings))
            return 0;
        const std::string wanted = vy::annot::textArgument(name, byteLength);
        // Must come before makeUniqueFieldText: the siblings include the holder itself, so its
        // present name could be taken for a clash and a rename to the same name would change it.
        if (pdf.text(pdf.get(holder.dict, "T")) == wanted)
            return 1;
        // The stored name can differ from the wanted one when a sibling already has it, and the
        // return value does not tell. A caller that needs the result reads the partial name back.
        pdf.putText(holder.dict, "T", makeUniqueFieldText(pdf, siblings, wanted));
        return 1;
    });
}

int VyPDFField_HasTooltip(VYPDF_ANNOTDICT widget)
{
    return hasText(widget, "TU");
}

unsigned long VyPDFField_GetTooltip(VYPDF_ANNOTDICT widget, void *buffer, unsigned long buflen)
{
    return getText(widget, "TU", buffer, buflen);
}

int VyPDFField_SetTooltip(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, const void *text, unsigned long byteLength)
{
    return setText(document, widget, "TU", text, byteLength);
}

int VyPDFField_RemoveTooltip(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget)
{
    return removeText(document, widget, "TU");
}

int VyPDFField_HasMappingName(VYPDF_ANNOTDICT widget)
{
    return hasText(widget, "TM");
}

unsigned long VyPDFField_GetMappingName(VYPDF_ANNOTDICT widget, void *buffer, unsigned long buflen)
{
    return getText(widget, "TM", buffer, buflen);
}

int VyPDFField_SetMappingName(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget, const void *text,
                              unsigned long byteLength)
{
    // Goes through the same steps as the tooltip, so a null text is refused here as well and an
    // unchanged name is not rewritten.
    return setText(document, widget, "TM", text, byteLength);
}

int VyPDFField_RemoveMappingName(FPDF_DOCUMENT document, VYPDF_ANNOTDICT widget)
{
    // Leaves the tooltip and the field's own name as they are; only the "TM" entry of the holder
    // goes.
    return removeText(document, widget, "TM");
}

} // extern "C"
