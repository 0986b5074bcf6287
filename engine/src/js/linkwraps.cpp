// Link-time wrappers (ld --wrap) of MuPDF's own ways into scripts. MuPDF's
// field events, its calculation and a script's value changes would run
// document scripts without the runner's permission and time limit; the
// engine's link line routes these symbols here, and each goes through the
// runner (runtime.h). MuPDF frames call these, so nothing may escape them.
#include "js/hooks.h"

extern "C" {

void __real_pdf_js_execute(pdf_js *js, const char *name, const char *code, char **result);
pdf_obj *__real_pdf_load_name_tree(fz_context *ctx, pdf_document *doc, pdf_obj *which);
void __real_pdf_calculate_form(fz_context *ctx, pdf_document *doc);
int __real_pdf_set_field_value(fz_context *ctx, pdf_document *doc, pdf_obj *field, const char *text,
                               int ignoreTriggerEvents);
void __real_pdf_field_reset(fz_context *ctx, pdf_document *doc, pdf_obj *field);

void __wrap_pdf_js_execute(pdf_js *js, const char *name, const char *code, char **result)
{
    if (result)
        *result = nullptr;
    try {
        vy::js::detail::nestedExecute(js, name, code, result);
    } catch (...) { }
}

pdf_obj *__wrap_pdf_load_name_tree(fz_context *ctx, pdf_document *doc, pdf_obj *which)
{
    if (which == PDF_NAME(JavaScript) && vy::js::detail::hidingDocumentScripts())
        return pdf_new_dict(ctx, doc, 1);
    return __real_pdf_load_name_tree(ctx, doc, which);
}

void __wrap_pdf_calculate_form(fz_context *, pdf_document *)
{
    try {
        vy::js::detail::calculateNow();
    } catch (...) { }
}

int __wrap_pdf_set_field_value(fz_context *ctx, pdf_document *doc, pdf_obj *field, const char *text,
                               int ignoreTriggerEvents)
{
    const int accepted = __real_pdf_set_field_value(ctx, doc, field, text, ignoreTriggerEvents);
    try {
        vy::js::detail::noteChanged(field);
    } catch (...) { }
    return accepted;
}

void __wrap_pdf_field_reset(fz_context *ctx, pdf_document *doc, pdf_obj *field)
{
    __real_pdf_field_reset(ctx, doc, field);
    try {
        vy::js::detail::noteChanged(field);
    } catch (...) { }
}

} // extern "C"
