// What every field function shares: the widget test, inherited
// attributes, field flags and kinds, the field holder that receives
// field-level keys, unique default names and the entry wrappers of the C
// functions.
#ifndef VY_FORMS_FIELD_MODEL_H
#define VY_FORMS_FIELD_MODEL_H

#include "annot/api_support.h"
#include "forms/pdf_access.h"

#include "vypdf_field.h"

#include <string>
#include <vector>

namespace vy {
namespace forms {

// Parent chains are followed at most this many levels up.
constexpr int kMaxFieldDepth = 32;

// Field flags ("Ff" bits).
enum FieldFlag : unsigned {
    FlagReadOnly = 0x1,
    FlagRequired = 0x2,
    FlagNoExport = 0x4,
    FlagMultiline = 0x1000,
    FlagPassword = 0x2000,
    FlagNoToggleToOff = 0x4000,
    FlagRadio = 0x8000,
    FlagPushButton = 0x10000,
    FlagCombo = 0x20000,
    FlagEdit = 0x40000,
    FlagSort = 0x80000,
    FlagFileSelect = 0x100000,
    FlagMultiSelect = 0x200000,
    FlagDoNotSpellCheck = 0x400000,
    FlagDoNotScroll = 0x800000,
    FlagComb = 0x1000000,
    FlagRadiosInUnison = 0x2000000,
    FlagRichText = 0x2000000,
    FlagCommitOnSelChange = 0x4000000,
};

// The private key of the field's look.
extern const char *const kUIStyleKey;

// FPDF_GetFormType of the document.
int formType(const Pdf &pdf);
// The document holds an XFA form (FPDF_GetFormType above 1).
bool isXfa(const Pdf &pdf);

// "Type" /Annot and "Subtype" /Widget.
bool isWidget(const Pdf &pdf, pdf_obj *dict);
// The parent dictionary with its number; empty for none.
Node parentOf(const Pdf &pdf, pdf_obj *dict);
// The key's value on dict or the nearest ancestor that has it (resolved).
pdf_obj *inherited(const Pdf &pdf, pdf_obj *dict, const char *key);
// The inherited "Ff" when it is an integer, else 0.
unsigned fieldFlags(const Pdf &pdf, pdf_obj *dict);
// VyPDFFieldType of a field dictionary.
int fieldKind(const Pdf &pdf, pdf_obj *dict);
inline bool isButton(int kind)
{
    return kind >= VyPDFFieldType_PushButton && kind <= VyPDFFieldType_RadioButton;
}
inline bool isCheckOrRadio(int kind)
{
    return kind == VyPDFFieldType_CheckBox || kind == VyPDFFieldType_RadioButton;
}
inline bool isChoice(int kind)
{
    return kind == VyPDFFieldType_ComboBox || kind == VyPDFFieldType_ListBox;
}

// The inherited "VYPDF_UIStyle" of a widget; -1 when absent, not an
// integer, or dict fails the widget test.
int fieldUIStyle(const Pdf &pdf, pdf_obj *widget);

// A rotation truncated to a multiple of 90 and reduced below 360, keeping
// its sign (a negative result reads as 0 and is refused when written).
inline int normalizedRotation(int degrees)
{
    return (degrees / 90) * 90 % 360;
}
// The widget's "MK" "R" normalised; 0 when absent or negative.
int widgetRotation(const Pdf &pdf, pdf_obj *widget);

// The field holder of a key: the first dictionary with "T" on the way up
// from start (its parent unless fromSelf). With clearBelow, the key is
// removed from the dictionaries passed on the way, start itself included.
// Empty when there is none.
Node findFieldHolder(const Pdf &pdf, const Node &start, const char *key, bool fromSelf, bool clearBelow);
// The holder search without clearing, to test that one exists first.
Node peekFieldHolder(const Pdf &pdf, const Node &start, bool fromSelf);

// base, or base followed by the smallest counter 1, 2, ... that no
// dictionary entry of array has as its "T" (raw bytes).
std::string makeUniqueFieldName(const Pdf &pdf, pdf_obj *array, const std::string &base);
// The same, comparing "T" as text (UTF-8).
std::string makeUniqueFieldText(const Pdf &pdf, pdf_obj *array, const std::string &base);

// The widgets of all fields in form order (GetAllWidgets).
std::vector<Node> formWidgets(const Pdf &pdf);
// The position of n in array (a reference to its number, or the direct
// dictionary itself); -1 when absent.
int positionIn(const Pdf &pdf, pdf_obj *array, const Node &n);

// The names from the root down to dict, joined by points (UTF-8).
std::string fullName(const Pdf &pdf, pdf_obj *dict);

// The container listing dict: its parent's "Kids", or the AcroForm's
// "Fields" without a parent; null when there is none.
pdf_obj *holdingArray(const Pdf &pdf, pdf_obj *dict);

// The text of a field value: a string's or name's text, or a stream's
// data read as a PDF text string.
std::string valueText(const Pdf &pdf, pdf_obj *value);
// Writes text under key of holder; a stream or indirect string already
// there keeps its object.
void writeValueText(const Pdf &pdf, pdf_obj *holder, const char *key, const std::string &utf8);

// ---- Entry wrappers ---------------------------------------------------------

// A field function's view of its widget handle.
struct Field
{
    Pdf pdf;
    Node widget;
};

// Under entry(): body(field) for a live handle of a document without XFA
// form, else fallback.
template<typename D, typename F>
auto withField(VYPDF_ANNOTDICT handle, D fallback, F &&body)
{
    using R = decltype(body(std::declval<Field &>()));
    return annot::withAnnot(handle, fallback, [&](fz_context *ctx, const annot::Annot &a) -> R {
        Field f {Pdf(ctx, a.document), Node {a.dict, a.num}};
        if (isXfa(f.pdf))
            return R(fallback);
        return body(f);
    });
}

// The same, requiring the widget test too.
template<typename D, typename F>
auto withWidget(VYPDF_ANNOTDICT handle, D fallback, F &&body)
{
    using R = decltype(body(std::declval<Field &>()));
    return withField(handle, fallback,
                     [&](Field &f) -> R { return isWidget(f.pdf, f.widget.dict) ? body(f) : R(fallback); });
}

// The same as withField() and withWidget(), with the dictionary belonging
// to document.
template<typename D, typename F>
auto withDocumentField(FPDF_DOCUMENT document, VYPDF_ANNOTDICT handle, D fallback, F &&body)
{
    using R = decltype(body(std::declval<Field &>()));
    return withField(handle, fallback,
                     [&](Field &f) -> R { return document && f.pdf.document() == document ? body(f) : R(fallback); });
}

template<typename D, typename F>
auto withDocumentWidget(FPDF_DOCUMENT document, VYPDF_ANNOTDICT handle, D fallback, F &&body)
{
    using R = decltype(body(std::declval<Field &>()));
    return withDocumentField(document, handle, fallback,
                             [&](Field &f) -> R { return isWidget(f.pdf, f.widget.dict) ? body(f) : R(fallback); });
}

// Under entry(): body(pdf) for an open document without XFA form.
template<typename D, typename F>
auto withDocument(FPDF_DOCUMENT document, D fallback, F &&body)
{
    using R = decltype(body(std::declval<Pdf &>()));
    return vy::entry(fallback, [&](fz_context *ctx) -> R {
        if (!document || !document->pdf)
            return R(fallback);
        Pdf pdf(ctx, document);
        return isXfa(pdf) ? R(fallback) : body(pdf);
    });
}

// The handle of a dictionary the engine hands out.
VYPDF_ANNOTDICT handleOf(const Pdf &pdf, const Node &node);

// UTF-8 text out through the two-call protocol (UTF-16LE).
unsigned long textOut(const std::string &utf8, void *buffer, unsigned long buflen);

} // namespace forms
} // namespace vy

#endif
