// The field's look: UI style, button captions and the check style of the
// plain look.
#include "forms/field_model.h"

namespace {

using namespace vy::forms;

// Indexed by the caption kind, 0 to 2. captionKey checks against that range by number, so a new
// entry here needs the limit there raised as well.
const char *const kCaptionKeys[] = {"CA", "RC", "AC"};
// The ZapfDingbats characters of the check styles 1 to 6.
const char kCheckStyleChars[] = {'4', 'l', '8', 'u', 'n', 'H'};

// Gives the stored integer without a range check, or -1 when the widget and its ancestors have
// none or it is not an integer.
int uiStyle(const Pdf &pdf, pdf_obj *widget)
{
    pdf_obj *v = inherited(pdf, widget, kUIStyleKey);
    return pdf.isInt(v) ? pdf.toInt(v) : -1;
}

// The caption key of a kind for a button widget; null when refused.
const char *captionKey(const Field &f, int kind)
{
    // The cast turns a negative kind into a huge number, so this one comparison refuses both -1
    // and 3 before the table is read.
    if (unsigned(kind) > 2 || !isButton(fieldKind(f.pdf, f.widget.dict)))
        return nullptr;
    return kCaptionKeys[kind];
}

bool setCaption(const Field &f, int kind, const std::string &utf8)
{
    // Checked before ensureDict runs, so a refused kind leaves no new "MK" dictionary behind.
    const char *key = captionKey(f, kind);
    if (!key)
        return false;
    f.pdf.putText(f.pdf.ensureDict(f.widget.dict, "MK"), key, utf8);
    return true;
}

// False means that the kind or the field was refused. A caption that was not there to begin with
// still gives true.
bool removeCaption(const Field &f, int kind)
{
    const char *key = captionKey(f, kind);
    if (!key)
        return false;
    pdf_obj *mk = f.pdf.get(f.widget.dict, "MK");
    if (f.pdf.isDict(mk))
        f.pdf.del(mk, key);
    return true;
}

} // namespace

namespace vy {
namespace forms {

// A dictionary that is not a widget gets -1 even when it could inherit a style, so the callers
// need no widget test of their own for reading.
int fieldUIStyle(const Pdf &pdf, pdf_obj *widget)
{
    return isWidget(pdf, widget) ? uiStyle(pdf, widget) : -1;
}

} // namespace forms
} // namespace vy

extern "C" {

int VyPDFField_GetUIStyle(VYPDF_ANNOTDICT widget)
{
    return withField(widget, -1, [&](Field &f) { return fieldUIStyle(f.pdf, f.widget.dict); });
}

int VyPDFField_SetUIStyle(VYPDF_ANNOTDICT widget, int style)
{
    return withField(widget, 0, [&](Field &f) {
        // Comes before the range check and before any write. Setting 0 on a field whose style is
        // already 0 therefore returns here and leaves its captions, and with them its check style,
        // alone.
        if (style == fieldUIStyle(f.pdf, f.widget.dict))
            return 1;
        if ((style != 0 && style != 1) || !isWidget(f.pdf, f.widget.dict))
            return 0;
        const Node holder = findFieldHolder(f.pdf, f.widget, kUIStyleKey, true, true);
        if (!holder)
            return 0;
        f.pdf.putInt(holder.dict, kUIStyleKey, style);
        // A caption left from the former look would be read as a check style. With the keys gone,
        // VyPDFField_GetCheckStyle returns 0 until a style is set.
        if (style == 0 && isCheckOrRadio(fieldKind(f.pdf, f.widget.dict))) {
            // The plain look keeps the check style in "CA".
            pdf_obj *mk = f.pdf.get(f.widget.dict, "MK");
            if (f.pdf.isDict(mk))
                for (const char *key : kCaptionKeys)
                    f.pdf.del(mk, key);
        }
        return 1;
    });
}

int VyPDFField_HasCaption(VYPDF_ANNOTDICT widget, int kind)
{
    return withWidget(widget, 0, [&](Field &f) {
        const char *key = captionKey(f, kind);
        pdf_obj *mk = f.pdf.get(f.widget.dict, "MK");
        // Only the presence of the key counts, not what it holds; a refused kind gives 0.
        return key && f.pdf.isDict(mk) && f.pdf.has(mk, key) ? 1 : 0;
    });
}

unsigned long VyPDFField_GetCaption(VYPDF_ANNOTDICT widget, int kind, void *buffer, unsigned long buflen)
{
    return withWidget(widget, 0ul, [&](Field &f) -> unsigned long {
        const char *key = captionKey(f, kind);
        pdf_obj *mk = f.pdf.get(f.widget.dict, "MK");
        pdf_obj *caption = key && f.pdf.isDict(mk) ? f.pdf.get(mk, key) : nullptr;
        return caption ? textOut(f.pdf.text(caption), buffer, buflen) : 0;
    });
}

int VyPDFField_SetCaption(VYPDF_ANNOTDICT widget, int kind, const void *text, unsigned long byteLength)
{
    return withWidget(widget, 0,
                      [&](Field &f) { return setCaption(f, kind, vy::annot::textArgument(text, byteLength)) ? 1 : 0; });
}

int VyPDFField_RemoveCaption(VYPDF_ANNOTDICT widget, int kind)
{
    return withWidget(widget, 0, [&](Field &f) { return removeCaption(f, kind) ? 1 : 0; });
}

// The style is not stored as a number but read back from the first character of "CA": '4' gives 1
// and 'H' gives 6. A missing caption or a character outside the table gives 0, and a field without
// the plain look gives -1.
int VyPDFField_GetCheckStyle(VYPDF_ANNOTDICT widget)
{
    return withField(widget, -1, [&](Field &f) {
        if (fieldUIStyle(f.pdf, f.widget.dict) != 0)
            return -1;
        const char *key = captionKey(f, 0);
        pdf_obj *mk = f.pdf.get(f.widget.dict, "MK");
        pdf_obj *caption = key && f.pdf.isDict(mk) ? f.pdf.get(mk, key) : nullptr;
        const std::string text = caption ? f.pdf.text(caption) : std::string();
        for (int i = 0; i < 6 && !text.empty(); ++i)
            if (text[0] == kCheckStyleChars[i])
                return i + 1;
        return 0;
    });
}

int VyPDFField_SetCheckStyle(VYPDF_ANNOTDICT widget, int style)
{
    return withField(widget, 0, [&](Field &f) {
        // The getter uses -1 for "not the plain look", so passing that result back must not fall
        // through to the branch that removes the caption.
        if (style == -1)
            return 0;
        if (fieldUIStyle(f.pdf, f.widget.dict) != 0)
            return -1;
        // Style 3 stores the character at index 2, '8'. Any number outside 1 to 6, such as 0,
        // removes "CA", which the getter then reports as 0.
        if (style >= 1 && style <= 6)
            setCaption(f, 0, std::string(1, kCheckStyleChars[style - 1]));
        else
            removeCaption(f, 0);
        return 1;
    });
}

} // extern "C"
