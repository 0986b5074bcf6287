// The C functions of the form-fill environment: set-up, page views and
// triggers, input, focus, text and choices, highlight and drawing.
#include "annot/context.h"
#include "annot/handles.h"
#include "core/entry.h"
#include "core/page.h"
#include "core/render.h"
#include "core/strings.h"
#include "formfill/actions.h"
#include "formfill/filler.h"
#include "js/runtime.h"
#include "formfill/form_layer.h"
#include "forms/field_model.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace vy::formfill;
using vy::forms::Pdf;

// Under entry(): body(pdf) for a live handle whose document is open and
// holds no XFA form, else fallback.
template<typename D, typename F>
auto withForm(FPDF_FORMHANDLE form, D fallback, F &&body)
{
    using R = decltype(body(std::declval<Pdf &>()));
    // The lambda returns the type of body's result, and the fallback is converted to it, so a
    // plain 0 or -1 can serve bodies that return FPDF_BOOL or int.
    return vy::entry(fallback, [&](fz_context *ctx) -> R {
        if (!form || !form->document || !form->document->pdf)
            return R(fallback);
        Pdf pdf(ctx, form->document);
        // With an XFA form, body is not run and the caller gets the same answer as for a null
        // handle.
        if (vy::forms::isXfa(pdf))
            return R(fallback);
        return body(pdf);
    });
}

// The same with a page of the form's document.
template<typename D, typename F>
auto withFormPage(FPDF_FORMHANDLE form, FPDF_PAGE page, D fallback, F &&body)
{
    // Adds the page tests inside withForm, so form is known to be non-null when its document is
    // compared. A page of another document gives the fallback.
    return withForm(form, fallback, [&](Pdf &pdf) -> decltype(body(pdf)) {
        if (!page || page->doc != form->document || !page->obj)
            return decltype(body(pdf))(fallback);
        return body(pdf);
    });
}

// UTF-16 terminated text of the host as code points.
std::u32string wideArgument(FPDF_WIDESTRING text)
{
    // Counts 16-bit units up to the terminator. Null text leaves n at 0 and yields an empty
    // string; the cap of 1 << 24 units bounds the scan when no terminator turns up.
    size_t n = 0;
    while (text && text[n] && n < (1u << 24))
        ++n;
    // The conversion takes a length in bytes, hence twice the units: "ab" is 2 units and 4 bytes.
    const std::string utf8 = vy::utf16leToUtf8(text, n * 2);
    std::u32string out;
    for (uint32_t c : vy::forms::codePoints(utf8))
        out.push_back(char32_t(c));
    return out;
}

// When ok is false the buffer is left untouched and the length is 0.
unsigned long textResult(bool ok, const std::string &utf8, void *buffer, unsigned long buflen)
{
    return ok ? vy::forms::textOut(utf8, buffer, buflen) : 0;
}

} // namespace

extern "C" {

// Returns null without a document, an open PDF or a host record. The handle is owned by the caller
// and has to be released with FPDFDOC_ExitFormFillEnvironment.
FPDF_FORMHANDLE FPDFDOC_InitFormFillEnvironment(FPDF_DOCUMENT document, FPDF_FORMFILLINFO *formInfo)
{
    return vy::entry<vy::Needs::Lock>(nullptr, [&](fz_context *) -> FPDF_FORMHANDLE {
        if (!document || !document->pdf || !formInfo)
            return nullptr;
        auto *handle = new fpdf_form_handle_t__;
        handle->document = document;
        // The pointer is stored, not the record's contents, so the host must keep the record alive
        // until the handle is released: callbacks are read from it on each use.
        handle->info = formInfo;
        handle->version = formInfo->version;
        // Counts the live handles of the document; the exit function takes this one off again.
        ++document->formHandles;
        return handle;
    });
}

// The order matters: focus is left while document and host record can still be used, then the
// script session ends, and the handle is deleted last because both steps work on it.
void FPDFDOC_ExitFormFillEnvironment(FPDF_FORMHANDLE handle)
{
    vy::entry<vy::Needs::Lock>([&](fz_context *ctx) {
        if (!handle)
            return;
        // Saving the edit needs a context and an open PDF. Without them this step is skipped, but
        // the handle is still released.
        if (ctx && handle->document && handle->document->pdf) {
            // The edit under way is kept, as leaving a field keeps it.
            try {
                Pdf pdf(ctx, handle->document);
                // An exception from here is swallowed, since it would otherwise skip the steps
                // below, leaking the handle and leaving the document's count too high.
                killFocus(handle, pdf, true);
            } catch (...) { }
        }
        vy::js::endSession(handle);
        if (handle->document && handle->document->formHandles > 0)
            --handle->document->formHandles;
        delete handle;
    });
}

// Reports failure for any document, in line with withForm, which turns XFA forms away.
FPDF_BOOL FPDF_LoadXFA(FPDF_DOCUMENT)
{
    return 0;
}

// Records the page by its object, not by its handle, until FORM_OnBeforeClosePage removes it.
void FORM_OnAfterLoadPage(FPDF_PAGE page, FPDF_FORMHANDLE handle)
{
    withFormPage(handle, page, 0, [&](Pdf &) {
        handle->shownPages.insert(page->obj);
        return 0;
    });
}

void FORM_OnBeforeClosePage(FPDF_PAGE page, FPDF_FORMHANDLE handle)
{
    withFormPage(handle, page, 0, [&](Pdf &pdf) {
        pdf_obj *focused = focusedWidget(pdf, handle);
        // Focus is given up only if the focused widget sits on the page being closed; an edit on
        // another page goes on. This happens before the page leaves shownPages.
        if (focused && samePage(pdf, pageOfWidget(pdf, focused, handle->focus.num), page->obj))
            killFocus(handle, pdf, true);
        handle->shownPages.erase(page->obj);
        return 0;
    });
}

void FORM_DoDocumentJSAction(FPDF_FORMHANDLE handle)
{
    withForm(handle, 0, [&](Pdf &pdf) {
        vy::js::runDocumentScripts(handle, pdf);
        return 0;
    });
}

void FORM_DoDocumentOpenAction(FPDF_FORMHANDLE handle)
{
    withForm(handle, 0, [&](Pdf &pdf) {
        pdf_obj *open = pdf.get(pdf.catalog(), "OpenAction");
        // OpenAction may also be an array, which in PDF is a destination and not an action;
        // nothing is run for it here.
        if (pdf.isDict(open))
            runAction(handle, pdf, open, 0);
        return 0;
    });
}

void FORM_DoDocumentAAction(FPDF_FORMHANDLE handle, int aaType)
{
    withForm(handle, 0, [&](Pdf &pdf) {
        const char *key = nullptr;
        // Translates the host's constant into the key in the catalog's "AA" dictionary. An unknown
        // constant returns before any trigger is run.
        switch (aaType) {
        case FPDFDOC_AACTION_WC:
            key = "WC";
            break;
        case FPDFDOC_AACTION_WS:
            key = "WS";
            break;
        case FPDFDOC_AACTION_DS:
            key = "DS";
            break;
        case FPDFDOC_AACTION_WP:
            key = "WP";
            break;
        case FPDFDOC_AACTION_DP:
            key = "DP";
            break;
        default:
            return 0;
        }
        runTrigger(handle, pdf, pdf.catalog(), key, 0);
        return 0;
    });
}

void FORM_DoPageAAction(FPDF_PAGE page, FPDF_FORMHANDLE handle, int aaType)
{
    withFormPage(handle, page, 0, [&](Pdf &pdf) {
        // Values other than open and close are ignored, so the choice between "O" and "C" below
        // has just these two cases.
        if (aaType == FPDFPAGE_AACTION_OPEN || aaType == FPDFPAGE_AACTION_CLOSE)
            runTrigger(handle, pdf, page->obj, aaType == FPDFPAGE_AACTION_OPEN ? "O" : "C", 0);
        return 0;
    });
}

FPDF_BOOL FORM_OnMouseMove(FPDF_FORMHANDLE handle, FPDF_PAGE page, int modifier, double page_x, double page_y)
{
    return withFormPage(handle, page, 0, [&](Pdf &pdf) -> FPDF_BOOL {
        return mouseMove(handle, pdf, page->obj, float(page_x), float(page_y), modifier);
    });
}

FPDF_BOOL FORM_OnMouseWheel(FPDF_FORMHANDLE handle, FPDF_PAGE page, int modifier, const FS_POINTF *page_coord,
                            int delta_x, int delta_y)
{
    (void)modifier;
    (void)delta_x;
    return withFormPage(handle, page, 0, [&](Pdf &pdf) -> FPDF_BOOL {
        // A null point gives 0 before it is dereferenced. Only the vertical distance is passed on.
        return page_coord && mouseWheel(handle, pdf, page->obj, page_coord->x, page_coord->y, delta_y);
    });
}

FPDF_BOOL FORM_OnFocus(FPDF_FORMHANDLE handle, FPDF_PAGE page, int modifier, double page_x, double page_y)
{
    return withFormPage(handle, page, 0, [&](Pdf &pdf) -> FPDF_BOOL {
        const vy::forms::Node widget = widgetAt(pdf, page->obj, float(page_x), float(page_y));
        // A point without a widget returns 0 before setFocus is reached, so the field that has the
        // focus keeps it.
        if (!widget)
            return 0;
        return setFocus(handle, pdf, widget, modifier);
    });
}

FPDF_BOOL FORM_OnLButtonDown(FPDF_FORMHANDLE handle, FPDF_PAGE page, int modifier, double page_x, double page_y)
{
    return withFormPage(handle, page, 0, [&](Pdf &pdf) -> FPDF_BOOL {
        return mouseDown(handle, pdf, page->obj, float(page_x), float(page_y), modifier);
    });
}

FPDF_BOOL FORM_OnLButtonUp(FPDF_FORMHANDLE handle, FPDF_PAGE page, int modifier, double page_x, double page_y)
{
    return withFormPage(handle, page, 0, [&](Pdf &pdf) -> FPDF_BOOL {
        return mouseUp(handle, pdf, page->obj, float(page_x), float(page_y), modifier);
    });
}

FPDF_BOOL FORM_OnLButtonDoubleClick(FPDF_FORMHANDLE handle, FPDF_PAGE page, int modifier, double page_x, double page_y)
{
    return withFormPage(handle, page, 0, [&](Pdf &pdf) -> FPDF_BOOL {
        return mouseDoubleClick(handle, pdf, page->obj, float(page_x), float(page_y), modifier);
    });
}

FPDF_BOOL FORM_OnRButtonDown(FPDF_FORMHANDLE handle, FPDF_PAGE page, int, double page_x, double page_y)
{
    // The right button only reports whether a field is there (the host
    // shows its own menu).
    return withFormPage(handle, page, 0, [&](Pdf &pdf) -> FPDF_BOOL {
        return bool(widgetAt(pdf, page->obj, float(page_x), float(page_y)));
    });
}

// Gives the same answer as the button-down call at the same point and changes nothing.
FPDF_BOOL FORM_OnRButtonUp(FPDF_FORMHANDLE handle, FPDF_PAGE page, int modifier, double page_x, double page_y)
{
    return FORM_OnRButtonDown(handle, page, modifier, page_x, page_y);
}

FPDF_BOOL FORM_OnKeyDown(FPDF_FORMHANDLE handle, FPDF_PAGE page, int nKeyCode, int modifier)
{
    return withFormPage(handle, page, 0,
                        [&](Pdf &pdf) -> FPDF_BOOL { return keyDown(handle, pdf, page->obj, nKeyCode, modifier); });
}

FPDF_BOOL FORM_OnKeyUp(FPDF_FORMHANDLE handle, FPDF_PAGE page, int, int)
{
    // Key releases are not processed; the result merely says whether a field has the focus, a num
    // of 0 meaning none.
    return withFormPage(handle, page, 0, [&](Pdf &) -> FPDF_BOOL { return handle->focus.num != 0; });
}

FPDF_BOOL FORM_OnChar(FPDF_FORMHANDLE handle, FPDF_PAGE page, int nChar, int modifier)
{
    return withFormPage(handle, page, 0, [&](Pdf &pdf) -> FPDF_BOOL {
        // Negative codes are refused before the cast, which would turn -1 into 4294967295.
        return nChar >= 0 && charInput(handle, pdf, uint32_t(nChar), modifier);
    });
}

unsigned long FORM_GetFocusedText(FPDF_FORMHANDLE handle, FPDF_PAGE page, void *buffer, unsigned long buflen)
{
    return withFormPage(handle, page, 0ul, [&](Pdf &pdf) {
        std::string text;
        // text is filled by the first argument and passed by reference as the second, so
        // textResult sees the filled string whatever order the arguments are evaluated in.
        return textResult(focusedText(handle, pdf, text), text, buffer, buflen);
    });
}

unsigned long FORM_GetSelectedText(FPDF_FORMHANDLE handle, FPDF_PAGE page, void *buffer, unsigned long buflen)
{
    return withFormPage(handle, page, 0ul, [&](Pdf &pdf) {
        std::string text;
        return textResult(selectedText(handle, pdf, text), text, buffer, buflen);
    });
}

void FORM_ReplaceAndKeepSelection(FPDF_FORMHANDLE handle, FPDF_PAGE page, FPDF_WIDESTRING wsText)
{
    // Differs from FORM_ReplaceSelection only in the final true. Null text arrives as an empty
    // string, and the result is dropped because the function returns nothing.
    withFormPage(handle, page, 0, [&](Pdf &pdf) { return replaceSelection(handle, pdf, wideArgument(wsText), true); });
}

void FORM_ReplaceSelection(FPDF_FORMHANDLE handle, FPDF_PAGE page, FPDF_WIDESTRING wsText)
{
    withFormPage(handle, page, 0, [&](Pdf &pdf) { return replaceSelection(handle, pdf, wideArgument(wsText), false); });
}

FPDF_BOOL FORM_SelectAllText(FPDF_FORMHANDLE handle, FPDF_PAGE page)
{
    return withFormPage(handle, page, 0, [&](Pdf &pdf) -> FPDF_BOOL { return selectAll(handle, pdf); });
}

FPDF_BOOL FORM_CanUndo(FPDF_FORMHANDLE handle, FPDF_PAGE page)
{
    // The history belongs to the handle's focus, not to the page; the page only has to pass the
    // checks of withFormPage.
    return withFormPage(handle, page, 0, [&](Pdf &) -> FPDF_BOOL { return !handle->focus.undo.empty(); });
}

FPDF_BOOL FORM_CanRedo(FPDF_FORMHANDLE handle, FPDF_PAGE page)
{
    return withFormPage(handle, page, 0, [&](Pdf &) -> FPDF_BOOL { return !handle->focus.redo.empty(); });
}

FPDF_BOOL FORM_Undo(FPDF_FORMHANDLE handle, FPDF_PAGE page)
{
    return withFormPage(handle, page, 0, [&](Pdf &pdf) -> FPDF_BOOL {
        // The widget is fetched before the undo and redrawn only if a step was really undone. The
        // result reports the undo itself, even when there is no widget to redraw.
        pdf_obj *w = focusedWidget(pdf, handle);
        const bool done = undo(handle, false);
        if (done && w)
            invalidate(handle, pdf, w);
        return done;
    });
}

FPDF_BOOL FORM_Redo(FPDF_FORMHANDLE handle, FPDF_PAGE page)
{
    return withFormPage(handle, page, 0, [&](Pdf &pdf) -> FPDF_BOOL {
        pdf_obj *w = focusedWidget(pdf, handle);
        // The same function as for undo, with true choosing the redo direction.
        const bool done = undo(handle, true);
        if (done && w)
            invalidate(handle, pdf, w);
        return done;
    });
}

FPDF_BOOL FORM_ForceToKillFocus(FPDF_FORMHANDLE handle)
{
    return withForm(handle, 0, [&](Pdf &pdf) -> FPDF_BOOL { return killFocus(handle, pdf, true); });
}

// A result of 1 means that the question was answered, not that something has the focus: with no
// focus the outputs are -1 and null.
FPDF_BOOL FORM_GetFocusedAnnot(FPDF_FORMHANDLE handle, int *page_index, FPDF_ANNOTATION *annot)
{
    // The outputs are preset before withForm, so they hold defined values even when it returns its
    // fallback.
    if (!page_index || !annot)
        return 0;
    *page_index = -1;
    *annot = nullptr;
    return withForm(handle, 0, [&](Pdf &pdf) -> FPDF_BOOL {
        pdf_obj *widget = focusedWidget(pdf, handle);
        if (!widget)
            return 1;
        pdf_obj *page = pageOfWidget(pdf, widget, handle->focus.num, page_index);
        // The context is made for the first open handle of the widget's page. Testing *annot stops
        // a second handle of the same page from replacing it and losing the first context. If the
        // page is not open, annot stays null although the page index may be set.
        for (FPDF_PAGE open : handle->document->openPages)
            if (!*annot && samePage(pdf, open->obj, page))
                *annot = vy::annot::newContext(open, vy::annot::handleOf(handle->document, widget, handle->focus.num));
        return 1;
    });
}

FPDF_BOOL FORM_SetFocusedAnnot(FPDF_FORMHANDLE handle, FPDF_ANNOTATION annot)
{
    return withForm(handle, 0, [&](Pdf &pdf) -> FPDF_BOOL {
        vy::annot::Annot a;
        // The annotation must resolve and belong to this form's document; otherwise the current
        // focus is left alone.
        if (!annot || !vy::annot::resolveContext(annot, a) || a.document != handle->document)
            return 0;
        return setFocus(handle, pdf, vy::forms::Node {a.dict, a.num}, 0);
    });
}

FPDF_BOOL FORM_IsIndexSelected(FPDF_FORMHANDLE handle, FPDF_PAGE page, int index)
{
    return withFormPage(handle, page, 0, [&](Pdf &pdf) -> FPDF_BOOL { return isIndexSelected(handle, pdf, index); });
}

FPDF_BOOL FORM_SetIndexSelected(FPDF_FORMHANDLE handle, FPDF_PAGE page, int index, FPDF_BOOL selected)
{
    return withFormPage(handle, page, 0,
                        [&](Pdf &pdf) -> FPDF_BOOL { return setIndexSelected(handle, pdf, index, selected != 0); });
}

int FPDFPage_HasFormFieldAtPoint(FPDF_FORMHANDLE handle, FPDF_PAGE page, double page_x, double page_y)
{
    return withFormPage(handle, page, -1, [&](Pdf &pdf) {
        const vy::forms::Node w = widgetAt(pdf, page->obj, float(page_x), float(page_y));
        // Uses -1 for no field, the same value as the fallback for a bad handle or page.
        return w ? formFieldType(pdf, w.dict) : -1;
    });
}

int FPDFPage_FormFieldZOrderAtPoint(FPDF_FORMHANDLE handle, FPDF_PAGE page, double page_x, double page_y)
{
    return withFormPage(handle, page, -1, [&](Pdf &pdf) {
        const vy::forms::Node w = widgetAt(pdf, page->obj, float(page_x), float(page_y));
        if (!w)
            return -1;
        pdf_obj *annots = pdf.get(page->obj, "Annots");
        // The position in the page's "Annots" array serves as the order: a widget that is the
        // third entry gives 2. Entries that are not widgets count too.
        for (int i = 0, n = pdf.len(annots); i < n; ++i)
            if (pdf.at(annots, i) == w.dict)
                return i;
        return -1;
    });
}

void FPDF_SetFormFieldHighlightColor(FPDF_FORMHANDLE handle, int fieldType, unsigned long color)
{
    vy::entry<vy::Needs::Lock>([&](fz_context *) {
        if (!handle || fieldType < 0 || fieldType >= FPDF_FORMFIELD_COUNT)
            return;
        // Type 0 stands for all types: it sets every entry, while type 3 sets entry 3 alone.
        for (int t = 0; t < FPDF_FORMFIELD_COUNT; ++t)
            if (fieldType == 0 || t == fieldType) {
                // Keeps the low 24 bits, so 0xFF112233 is stored as 0x112233; opacity is held
                // separately in highlightAlpha.
                handle->highlightColor[t] = color & 0xFFFFFF;
                handle->highlight[t] = true;
            }
    });
}

void FPDF_SetFormFieldHighlightAlpha(FPDF_FORMHANDLE handle, unsigned char alpha)
{
    vy::entry<vy::Needs::Lock>([&](fz_context *) {
        // One value is shared by all field types, unlike the colours.
        if (handle)
            handle->highlightAlpha = alpha;
    });
}

void FPDF_RemoveFormFieldHighlight(FPDF_FORMHANDLE handle)
{
    vy::entry<vy::Needs::Lock>([&](fz_context *) {
        // Clears just the switches. Colours and alpha are kept, and setting a colour later turns
        // the highlight on again for the types it names.
        if (handle)
            std::fill(std::begin(handle->highlight), std::end(handle->highlight), false);
    });
}

void FPDF_FFLDraw(FPDF_FORMHANDLE handle, FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y, int size_x,
                  int size_y, int rotate, int flags)
{
    vy::entry([&](fz_context *ctx) {
        if (!handle || !page || page->doc != handle->document || !page->obj || !handle->document->pdf)
            return;
        Pdf pdf(ctx, handle->document);
        // The layer is a local object lent to the renderer by pointer, so it is valid for this
        // call alone. Both steps get the same flags.
        const vy::FormLayer layer = vy::formfill::formLayer(handle, pdf, page, flags);
        vy::renderPageBitmap(ctx, bitmap, page, start_x, start_y, size_x, size_y, rotate, flags, &layer);
    });
}

} // extern "C"
