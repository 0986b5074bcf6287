// Reset-form and submit-form actions: writing them from a list of field and
// widget dictionaries, each named by reference or by its fully qualified
// name, and reading their field lists back.
#include "nav/actions.h"
#include "nav/field_lookup.h"

#include "annot/handles.h"
#include "core/document_registry.h"
#include "core/entry.h"
#include "core/strings.h"

#include "vypdf_nav.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace {

using namespace vy::nav;

// One entry of a "Fields" array: a fully qualified name, or a reference.
struct FieldEntry
{
    std::string name;
    int num = 0;
};

// The entries of the first count dictionaries: kind 0 a reference (left
// out for a dictionary that is not an indirect object of the document),
// any other kind the name (left out when empty). Null dictionaries, and
// handles the engine did not hand out for this document or whose
// annotation was removed, are skipped.
std::vector<FieldEntry> fieldEntries(fz_context *ctx, pdf_document *doc, const VYPDF_ANNOTDICT *dicts, int count,
                                     const int *kinds)
{
    std::vector<FieldEntry> entries;
    for (int i = 0; i < count; ++i) {
        vy::annot::Annot known;
        if (!vy::annot::resolve(dicts[i], known) || known.pdf() != doc)
            continue;
        pdf_obj *dict = known.dict;
        FieldEntry entry;
        if (kinds[i] != 0) {
            entry.name = fullFieldName(ctx, dict);
            if (entry.name.empty())
                continue;
        } else {
            vy::checked(ctx, [&] {
                pdf_obj *ref = refTo(ctx, doc, dict);
                entry.num = ref ? pdf_to_num(ctx, ref) : 0;
                pdf_drop_obj(ctx, ref);
            });
            if (entry.num <= 0)
                continue;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Writes "Flags" (always with a list, else when flagsAlways) and, with a
// list, "Fields". Throws MuPDF errors.
void writeFieldList(fz_context *ctx, pdf_document *doc, pdf_obj *action, int flags, bool flagsAlways, bool useList,
                    const std::vector<FieldEntry> &entries)
{
    if (useList || flagsAlways)
        pdf_dict_put_int(ctx, action, PDF_NAME(Flags), flags);
    if (!useList)
        return;
    pdf_obj *fields = pdf_dict_put_array(ctx, action, PDF_NAME(Fields), int(entries.size()));
    for (const FieldEntry &e : entries) {
        if (e.num > 0)
            pdf_array_push_drop(ctx, fields, pdf_new_indirect(ctx, doc, e.num, 0));
        else
            pdf_array_push_text_string(ctx, fields, e.name.c_str());
    }
}

// Converts the action into a reset-form or submit-form action.
int setFieldAction(FPDF_DOCUMENT document, FPDF_ACTION action, const char *type, const std::string *url, int flags,
                   int useList, int exclude, const VYPDF_ANNOTDICT *dicts, int count, const int *kinds)
{
    return withAction(action, 0, [&](fz_context *ctx, pdf_obj *a) {
        if (!document || !document->pdf || (useList && count > 0 && (!dicts || !kinds)))
            return 0;
        const std::vector<FieldEntry> entries =
                useList ? fieldEntries(ctx, document->pdf, dicts, count, kinds) : std::vector<FieldEntry>();
        // With a list the low bit says include (0) or exclude (1).
        const int written = useList ? ((flags & ~1) | (exclude ? 1 : 0)) : flags;
        vy::checked(ctx, [&] {
            startAction(ctx, a, type);
            if (url)
                pdf_dict_put_drop(ctx, a, PDF_NAME(F), pdf_new_string(ctx, url->data(), url->size()));
            writeFieldList(ctx, document->pdf, a, written, url != nullptr, useList != 0, entries);
        });
        return 1;
    });
}

// What a reset-form or submit-form action says.
struct FieldAction
{
    bool applies = false;
    bool hasList = false;
    int flags = 0;
    std::string url;
    // The document handle of the action's document, for the handles of
    // the dictionaries.
    FPDF_DOCUMENT document = nullptr;
    std::vector<pdf_obj *> dicts;
    std::vector<int> nums;
    std::vector<int> kinds;
};

// Reads the action when its raw type is rawType: its flags, URL and the
// dictionaries of its field list, each once, with the kind of its first
// naming (0 by reference, 1 by name; names looked up in the interactive
// form the form handle stands for).
FieldAction readFieldAction(fz_context *ctx, FPDF_FORMHANDLE form, pdf_obj *a, int rawType)
{
    FieldAction result;
    pdf_obj *fields = nullptr;
    pdf_document *formDoc = nullptr;
    int count = 0;
    Bytes url;
    vy::checked(ctx, [&] {
        if (rawActionType(ctx, a) != rawType)
            return;
        result.applies = true;
        pdf_obj *list = pdf_dict_get(ctx, a, PDF_NAME(Fields));
        result.hasList = list != nullptr;
        result.flags = pdf_dict_get_int(ctx, a, PDF_NAME(Flags));
        pdf_obj *file = pdf_dict_get(ctx, a, PDF_NAME(F));
        if (pdf_is_string(ctx, file))
            url = bytesOf(ctx, file);
        list = pdf_resolve_indirect(ctx, list);
        if (pdf_is_array(ctx, list)) {
            fields = list;
            count = pdf_array_len(ctx, list);
        }
        formDoc = formDocumentFor(ctx, form, a);
    });
    result.url = toString(url);
    result.document = vy::documentOf(pdf_get_bound_document(ctx, a));
    std::unordered_set<pdf_obj *> seen;
    auto take = [&](pdf_obj *dict, int kind) {
        if (dict && seen.insert(dict).second) {
            int num = 0;
            vy::checked(ctx, [&] {
                pdf_obj *ref = refTo(ctx, pdf_get_bound_document(ctx, dict), dict);
                num = ref ? pdf_to_num(ctx, ref) : 0;
                pdf_drop_obj(ctx, ref);
            });
            result.dicts.push_back(dict);
            result.nums.push_back(num);
            result.kinds.push_back(kind);
        }
    };
    for (int i = 0; i < count; ++i) {
        pdf_obj *byReference = nullptr;
        Bytes name;
        vy::checked(ctx, [&] {
            pdf_obj *element = pdf_array_get(ctx, fields, i);
            if (pdf_is_indirect(ctx, element)) {
                pdf_obj *target = pdf_resolve_indirect(ctx, element);
                byReference = pdf_is_dict(ctx, target) ? target : nullptr;
            } else if (pdf_is_string(ctx, element)) {
                name = bytesOf(ctx, element);
            }
        });
        if (byReference) {
            take(byReference, 0);
            continue;
        }
        if (!name.found || name.size == 0 || !formDoc)
            continue;
        for (pdf_obj *field : fieldsNamed(ctx, formDoc, vy::pdfTextToUtf8(toString(name)))) {
            bool widget = false;
            vy::checked(ctx, [&] { widget = isWidget(ctx, field); });
            if (widget)
                take(field, 1);
        }
    }
    return result;
}

// Hands the field list of a reading out: has-list, exclude and count are
// set to 0 first; the arrays are filled when given, the dictionaries as
// handles of the annotation API. Outside protected blocks.
int reportFieldAction(const FieldAction &read, int *hasList, int *exclude, VYPDF_ANNOTDICT *dicts, int *count,
                      int *kinds)
{
    for (int *out : {hasList, exclude, count})
        if (out)
            *out = 0;
    if (!read.applies)
        return 0;
    if (hasList)
        *hasList = read.hasList ? 1 : 0;
    if (exclude)
        *exclude = read.hasList ? (read.flags & 1) : 0;
    for (size_t i = 0; i < read.dicts.size(); ++i) {
        if (dicts)
            dicts[i] = vy::annot::handleOf(read.document, read.dicts[i], read.nums[i]);
        if (kinds)
            kinds[i] = read.kinds[i];
    }
    if (count)
        *count = int(read.dicts.size());
    return 1;
}

} // namespace

extern "C" {

int VyPDFAction_SetResetForm(FPDF_DOCUMENT document, FPDF_ACTION action, int useList, int exclude,
                             const VYPDF_ANNOTDICT *dicts, int count, const int *kinds)
{
    return setFieldAction(document, action, "ResetForm", nullptr, exclude ? 1 : 0, useList, exclude, dicts, count,
                          kinds);
}

int VyPDFAction_SetSubmitForm(FPDF_DOCUMENT document, FPDF_ACTION action, const char *url, unsigned long urlCount,
                              int flags, int useList, int exclude, const VYPDF_ANNOTDICT *dicts, int count,
                              const int *kinds)
{
    const std::string bytes = urlBytes(url, urlCount);
    return setFieldAction(document, action, "SubmitForm", &bytes, flags, useList, exclude, dicts, count, kinds);
}

int VyPDFAction_GetResetForm(FPDF_FORMHANDLE form, FPDF_ACTION action, int *hasList, int *exclude,
                             VYPDF_ANNOTDICT *dicts, int *count, int *kinds)
{
    for (int *out : {hasList, exclude, count})
        if (out)
            *out = 0;
    return withAction(action, 0, [&](fz_context *ctx, pdf_obj *a) {
        return reportFieldAction(readFieldAction(ctx, form, a, kResetForm), hasList, exclude, dicts, count, kinds);
    });
}

int VyPDFAction_GetSubmitForm(FPDF_FORMHANDLE form, FPDF_ACTION action, char *url, unsigned long *urlLength, int *flags,
                              int *hasList, int *exclude, VYPDF_ANNOTDICT *dicts, int *count, int *kinds)
{
    for (int *out : {hasList, exclude, count})
        if (out)
            *out = 0;
    return withAction(action, 0, [&](fz_context *ctx, pdf_obj *a) {
        const FieldAction read = readFieldAction(ctx, form, a, kSubmitForm);
        if (read.applies) {
            if (flags)
                *flags = read.flags;
            if (urlLength) {
                const unsigned long needed = (unsigned long)read.url.size() + 1;
                if (url && *urlLength >= needed) {
                    read.url.copy(url, read.url.size());
                    url[read.url.size()] = '\0';
                }
                *urlLength = needed;
            }
        }
        return reportFieldAction(read, hasList, exclude, dicts, count, kinds);
    });
}

} // extern "C"
