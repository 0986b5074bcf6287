/*
 * Completes the interactive form of a target document after fields were copied into it.
 * mergeForm() first makes sure the target has a form with a Fields array, then takes over
 * settings, default resources and calculation order from the source form, and last appends the
 * copied top-level fields under names not yet taken. Where both forms have a setting or a named
 * resource, the target's stays. The ObjectCopier carries the shared state: it translates the
 * resources and knows which source objects have copies, so the fields must have been copied before
 * this runs.
 */
#include "ppo/form_merge.h"

#include "core/guarded.h"
#include "core/strings.h"
#include "nav/nav_objects.h"

#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace vy {
namespace ppo {

namespace {

using nav::catalogOf;
using nav::dictEntry;

// The target's AcroForm with its Fields array, both created when missing.
struct TargetForm
{
    // Both pointers are borrowed from the target document, which keeps the objects alive; nothing
    // here drops them.
    pdf_obj *form = nullptr;
    pdf_obj *fields = nullptr;
};

TargetForm targetForm(fz_context *ctx, pdf_document *doc)
{
    TargetForm t;
    checked(ctx, [&] {
        pdf_obj *catalog = catalogOf(ctx, doc);
        t.form = dictEntry(ctx, catalog, PDF_NAME(AcroForm));
        if (!t.form) {
            pdf_obj *ref = pdf_add_new_dict(ctx, doc, 4);
            pdf_dict_put_drop(ctx, catalog, PDF_NAME(AcroForm), ref);
            // The catalog now holds the reference, so ref is still valid here; the callers need
            // the dictionary behind it.
            t.form = pdf_resolve_indirect(ctx, ref);
        }
        t.fields = pdf_resolve_indirect(ctx, pdf_dict_get(ctx, t.form, PDF_NAME(Fields)));
        // A Fields entry that is absent or not an array is replaced by an empty array, so
        // mergeForm() can read its length and push to it without further checks.
        if (!pdf_is_array(ctx, t.fields))
            t.fields = pdf_dict_put_array(ctx, t.form, PDF_NAME(Fields), 8);
    });
    return t;
}

// Form settings the target lacks, taken from the source when it has them
// with the right type.
void mergeSettings(fz_context *ctx, pdf_obj *source, pdf_obj *target)
{
    checked(ctx, [&] {
        pdf_obj *v = nullptr;
        // The boolean is stored as it is, since it belongs to no document; the integers and the
        // string below are built anew from their values.
        if (!pdf_dict_gets(ctx, target, "NeedAppearances")
            && pdf_is_bool(ctx, v = pdf_dict_gets(ctx, source, "NeedAppearances")))
            pdf_dict_puts(ctx, target, "NeedAppearances", v);
        if (!pdf_dict_get(ctx, target, PDF_NAME(SigFlags))
            && pdf_is_int(ctx, v = pdf_dict_get(ctx, source, PDF_NAME(SigFlags))))
            pdf_dict_put_int(ctx, target, PDF_NAME(SigFlags), pdf_to_int(ctx, v));
        if (!pdf_dict_get(ctx, target, PDF_NAME(Q)) && pdf_is_int(ctx, v = pdf_dict_get(ctx, source, PDF_NAME(Q))))
            pdf_dict_put_int(ctx, target, PDF_NAME(Q), pdf_to_int(ctx, v));
        if (!pdf_dict_get(ctx, target, PDF_NAME(DA)) && pdf_is_string(ctx, v = pdf_dict_get(ctx, source, PDF_NAME(DA))))
            pdf_dict_put_string(ctx, target, PDF_NAME(DA), pdf_to_str_buf(ctx, v), pdf_to_str_len(ctx, v));
    });
}

// Copies what the target's dictionary lacks of the source's, by key.
// Within resource categories both have, by name.
void mergeByKey(fz_context *ctx, pdf_obj *source, pdf_obj *target, ObjectCopier &copier, bool categories)
{
    int n = 0;
    checked(ctx, [&] { n = pdf_dict_len(ctx, source); });
    for (int i = 0; i < n; ++i) {
        pdf_obj *key = nullptr;
        pdf_obj *value = nullptr;
        pdf_obj *sourceDict = nullptr;
        pdf_obj *targetDict = nullptr;
        bool present = false;
        checked(ctx, [&] {
            key = pdf_dict_get_key(ctx, source, i);
            value = pdf_dict_get_val(ctx, source, i);
            present = pdf_dict_get(ctx, target, key) != nullptr;
            if (present && categories) {
                sourceDict = dictEntry(ctx, source, key);
                targetDict = dictEntry(ctx, target, key);
            }
        });
        // The target's entry wins. With categories set, two dictionaries under the same key are
        // merged one level down: if the target's Font holds F1 and the source's holds F1 and F2,
        // F2 alone is copied. The nested call passes false, so it goes no deeper.
        if (present) {
            if (sourceDict && targetDict)
                mergeByKey(ctx, sourceDict, targetDict, copier, false);
            continue;
        }
        // An empty result means the value cannot be copied, such as an array that leads to a page
        // left behind, and the key is then left out. References are merely queued here; the
        // finish() in mergeForm() copies what they lead to.
        const ObjRef copy = copier.translate(value, 0);
        if (copy)
            checked(ctx, [&] { pdf_dict_put(ctx, target, key, copy.get()); });
    }
}

void mergeResources(fz_context *ctx, pdf_obj *source, pdf_obj *target, ObjectCopier &copier)
{
    pdf_obj *sourceDR = nullptr;
    pdf_obj *targetDR = nullptr;
    checked(ctx, [&] {
        sourceDR = dictEntry(ctx, source, PDF_NAME(DR));
        // Returning here keeps the target from getting an empty DR when the source has none.
        if (!sourceDR)
            return;
        targetDR = dictEntry(ctx, target, PDF_NAME(DR));
        if (!targetDR)
            targetDR = pdf_dict_put_dict(ctx, target, PDF_NAME(DR), 4);
    });
    if (sourceDR)
        mergeByKey(ctx, sourceDR, targetDR, copier, true);
}

// The calculation order: the copies of the source's entries are appended.
void mergeCalculationOrder(fz_context *ctx, pdf_obj *source, pdf_obj *target, ObjectCopier &copier)
{
    pdf_obj *sourceCO = nullptr;
    pdf_obj *targetCO = nullptr;
    int n = 0;
    checked(ctx, [&] {
        sourceCO = pdf_resolve_indirect(ctx, pdf_dict_gets(ctx, source, "CO"));
        // n stays 0 on this return, so the loop below does not run and the null targetCO is not
        // used.
        if (!pdf_is_array(ctx, sourceCO))
            return;
        n = pdf_array_len(ctx, sourceCO);
        targetCO = pdf_resolve_indirect(ctx, pdf_dict_gets(ctx, target, "CO"));
        if (!pdf_is_array(ctx, targetCO)) {
            targetCO = pdf_new_array(ctx, pdf_get_bound_document(ctx, target), n);
            pdf_dict_puts_drop(ctx, target, "CO", targetCO);
        }
    });
    for (int i = 0; i < n; ++i) {
        int num = 0;
        checked(ctx, [&] {
            pdf_obj *entry = pdf_array_get(ctx, sourceCO, i);
            num = pdf_is_indirect(ctx, entry) ? pdf_to_num(ctx, entry) : 0;
        });
        // A field copied in several generations gets an entry for each copy. A direct entry (num
        // 0) or a field without a copy adds nothing. Copies are looked up, not made, so the
        // calculation order cannot pull in further fields.
        for (int g = 0; num > 0 && g < copier.generations(); ++g) {
            const int copy = copier.copyOf(g, num);
            if (copy)
                checked(ctx, [&] {
                    pdf_array_push_drop(ctx, targetCO,
                                        pdf_new_indirect(ctx, pdf_get_bound_document(ctx, targetCO), copy, 0));
                });
        }
    }
}

// The partial name of a field ("T" as UTF-8); false when it has none.
bool partialName(fz_context *ctx, pdf_obj *field, std::string &name)
{
    nav::Bytes bytes;
    checked(ctx, [&] {
        // Reads T of this node alone, not a dotted name built from its parents.
        pdf_obj *t = pdf_dict_get(ctx, pdf_resolve_indirect(ctx, field), PDF_NAME(T));
        if (pdf_is_string(ctx, t))
            bytes = nav::bytesOf(ctx, t);
    });
    if (!bytes.found)
        return false;
    name = pdfTextToUtf8(nav::toString(bytes));
    return true;
}

} // namespace

bool mergeForm(fz_context *ctx, pdf_document *source, pdf_document *target, ObjectCopier &copier)
{
    const TargetForm form = targetForm(ctx, target);
    pdf_obj *sourceForm = nullptr;
    checked(ctx, [&] { sourceForm = dictEntry(ctx, catalogOf(ctx, source), PDF_NAME(AcroForm)); });
    if (sourceForm) {
        mergeSettings(ctx, sourceForm, form.form);
        mergeResources(ctx, sourceForm, form.form, copier);
        mergeCalculationOrder(ctx, sourceForm, form.form, copier);
        // Writes the objects queued while the resources were translated. It has to come before
        // copiedFields() is read below, since copying can add fields to that set.
        copier.finish();
    }

    // Names the target's top-level fields already use.
    std::unordered_set<std::string> used;
    int existing = 0;
    checked(ctx, [&] { existing = pdf_array_len(ctx, form.fields); });
    for (int i = 0; i < existing; ++i) {
        pdf_obj *field = nullptr;
        checked(ctx, [&] { field = pdf_array_get(ctx, form.fields, i); });
        std::string name;
        if (partialName(ctx, field, name))
            used.insert(name);
    }

    int appended = 0;
    for (int num : copier.copiedFields()) {
        ObjRef ref;
        checked(ctx, [&] { ref.reset(pdf_new_indirect(ctx, target, num, 0)); });
        std::string name;
        if (partialName(ctx, ref.get(), name)) {
            std::string unique = name;
            // With Name and Name1 in use, a copied Name fails twice and becomes Name2. The result
            // joins used at once, so two copies of one field, from a page imported twice, also end
            // up with different names.
            for (long n = 1; used.count(unique); ++n)
                unique = name + std::to_string(n);
            used.insert(unique);
            if (unique != name)
                checked(ctx, [&] {
                    pdf_dict_put_text_string(ctx, pdf_resolve_indirect(ctx, ref.get()), PDF_NAME(T), unique.c_str());
                });
        }
        // A field without a name of its own skips the renaming and is appended as it is.
        checked(ctx, [&] { pdf_array_push(ctx, form.fields, ref.get()); });
        ++appended;
    }
    return appended > 0;
}

} // namespace ppo
} // namespace vy
