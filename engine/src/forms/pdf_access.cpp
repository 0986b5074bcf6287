// Object access for the field functions.
#include "forms/pdf_access.h"

#include "annot/access.h"
#include "core/guarded.h"
#include "core/scoped.h"
#include "core/strings.h"

#include <cstring>

namespace vy {
namespace forms {

// Wraps MuPDF's object calls for the form code, so that callers work with plain values and
// std::string. The MuPDF calls made here run inside checked, with results carried out through
// captured variables. Getters return borrowed pointers, kept alive by their container or the
// document, which callers must not drop. The plain getters follow references, while the raw ones
// keep them, as needed to learn an object number or to share an object. Setters that create a
// value hand its only reference to the container.
pdf_obj *Pdf::get(pdf_obj *dict, const char *key) const
{
    pdf_obj *v = nullptr;
    checked(m_ctx, [&] { v = pdf_resolve_indirect(m_ctx, pdf_dict_gets(m_ctx, dict, key)); });
    return v;
}

pdf_obj *Pdf::getRaw(pdf_obj *dict, const char *key) const
{
    // The entry stays unresolved, so a caller can still read the object number with numOf or store
    // the same reference elsewhere.
    pdf_obj *v = nullptr;
    checked(m_ctx, [&] { v = pdf_dict_gets(m_ctx, dict, key); });
    return v;
}

Node Pdf::node(pdf_obj *dict, const char *key, bool streams) const
{
    Node n;
    checked(m_ctx, [&] {
        pdf_obj *raw = pdf_dict_gets(m_ctx, dict, key);
        pdf_obj *v = pdf_resolve_indirect(m_ctx, raw);
        // A stream also passes MuPDF's dictionary test, so excluding streams takes a test of its
        // own.
        if (pdf_is_dict(m_ctx, v) && (streams || !pdf_is_stream(m_ctx, raw))) {
            n.dict = v;
            // A dictionary stored directly in its parent has no object number and gets 0.
            n.num = pdf_to_num(m_ctx, raw);
        }
    });
    return n;
}

pdf_obj *Pdf::catalog() const
{
    pdf_obj *root = nullptr;
    checked(m_ctx, [&] {
        root = pdf_dict_get(m_ctx, pdf_trailer(m_ctx, doc()), PDF_NAME(Root));
        // The dictionary test looks through the reference, so a Root pointing at something else
        // gives null.
        root = pdf_is_dict(m_ctx, root) ? pdf_resolve_indirect(m_ctx, root) : nullptr;
    });
    return root;
}

pdf_obj *Pdf::acroForm() const
{
    pdf_obj *root = catalog();
    pdf_obj *form = root ? get(root, "AcroForm") : nullptr;
    // Callers can take a non-null result as a dictionary without testing again.
    return isDict(form) ? form : nullptr;
}

bool Pdf::isDict(pdf_obj *o) const
{
    int r = 0;
    checked(m_ctx, [&] { r = pdf_is_dict(m_ctx, o); });
    return r != 0;
}

bool Pdf::isArray(pdf_obj *o) const
{
    int r = 0;
    checked(m_ctx, [&] { r = pdf_is_array(m_ctx, o); });
    return r != 0;
}

bool Pdf::isString(pdf_obj *o) const
{
    int r = 0;
    checked(m_ctx, [&] { r = pdf_is_string(m_ctx, o); });
    return r != 0;
}

bool Pdf::isName(pdf_obj *o) const
{
    int r = 0;
    checked(m_ctx, [&] { r = pdf_is_name(m_ctx, o); });
    return r != 0;
}

bool Pdf::isStream(pdf_obj *o) const
{
    int r = 0;
    checked(m_ctx, [&] { r = pdf_is_stream(m_ctx, o); });
    return r != 0;
}

bool Pdf::isInt(pdf_obj *o) const
{
    int r = 0;
    checked(m_ctx, [&] { r = pdf_is_int(m_ctx, o); });
    return r != 0;
}

bool Pdf::isNumber(pdf_obj *o) const
{
    int r = 0;
    checked(m_ctx, [&] { r = pdf_is_number(m_ctx, o); });
    return r != 0;
}

bool Pdf::isIndirect(pdf_obj *o) const
{
    int r = 0;
    checked(m_ctx, [&] { r = pdf_is_indirect(m_ctx, o); });
    return r != 0;
}

bool Pdf::nameIs(pdf_obj *o, const char *name) const
{
    int r = 0;
    // The type is tested first, so a string with the same characters does not match.
    checked(m_ctx, [&] { r = pdf_is_name(m_ctx, o) && std::strcmp(pdf_to_name(m_ctx, o), name) == 0; });
    return r != 0;
}

int Pdf::toInt(pdf_obj *o) const
{
    int r = 0;
    checked(m_ctx, [&] { r = pdf_to_int(m_ctx, o); });
    return r;
}

float Pdf::toReal(pdf_obj *o) const
{
    float r = 0;
    checked(m_ctx, [&] { r = pdf_to_real(m_ctx, o); });
    return r;
}

int Pdf::numOf(pdf_obj *raw) const
{
    int r = 0;
    // Needs the raw entry: a resolved object is no longer a reference and gives 0.
    checked(m_ctx, [&] { r = pdf_is_indirect(m_ctx, raw) ? pdf_to_num(m_ctx, raw) : 0; });
    return r;
}

int Pdf::len(pdf_obj *array) const
{
    int r = 0;
    checked(m_ctx, [&] { r = pdf_is_array(m_ctx, array) ? pdf_array_len(m_ctx, array) : 0; });
    return r;
}

pdf_obj *Pdf::at(pdf_obj *array, int i) const
{
    pdf_obj *v = nullptr;
    checked(m_ctx, [&] { v = pdf_resolve_indirect(m_ctx, pdf_array_get(m_ctx, array, i)); });
    return v;
}

pdf_obj *Pdf::atRaw(pdf_obj *array, int i) const
{
    pdf_obj *v = nullptr;
    checked(m_ctx, [&] { v = pdf_array_get(m_ctx, array, i); });
    return v;
}

Node Pdf::nodeAt(pdf_obj *array, int i) const
{
    Node n;
    checked(m_ctx, [&] {
        pdf_obj *raw = pdf_array_get(m_ctx, array, i);
        pdf_obj *v = pdf_resolve_indirect(m_ctx, raw);
        if (pdf_is_dict(m_ctx, v)) {
            n.dict = v;
            n.num = pdf_is_indirect(m_ctx, raw) ? pdf_to_num(m_ctx, raw) : 0;
        }
    });
    return n;
}

int Pdf::findRef(pdf_obj *array, int num) const
{
    int found = -1;
    // Direct objects have no number, so 0 and below cannot be searched for.
    if (num <= 0)
        return found;
    checked(m_ctx, [&] {
        const int n = pdf_is_array(m_ctx, array) ? pdf_array_len(m_ctx, array) : 0;
        for (int i = 0; i < n && found < 0; ++i) {
            pdf_obj *raw = pdf_array_get(m_ctx, array, i);
            // Only the object number is compared, not the generation; the first match ends the
            // loop.
            if (pdf_is_indirect(m_ctx, raw) && pdf_to_num(m_ctx, raw) == num)
                found = i;
        }
    });
    return found;
}

int Pdf::dictLen(pdf_obj *dict) const
{
    int r = 0;
    // As with len, a missing dictionary simply has no entries.
    checked(m_ctx, [&] { r = pdf_is_dict(m_ctx, dict) ? pdf_dict_len(m_ctx, dict) : 0; });
    return r;
}

std::string Pdf::keyAt(pdf_obj *dict, int i) const
{
    pdf_obj *key = nullptr;
    checked(m_ctx, [&] { key = pdf_dict_get_key(m_ctx, dict, i); });
    return bytes(key);
}

pdf_obj *Pdf::valueAtRaw(pdf_obj *dict, int i) const
{
    pdf_obj *v = nullptr;
    checked(m_ctx, [&] { v = pdf_dict_get_val(m_ctx, dict, i); });
    return v;
}

std::string Pdf::bytes(pdf_obj *o) const
{
    return annot::bytesOf(m_ctx, o);
}

std::string Pdf::text(pdf_obj *o) const
{
    return annot::textOf(m_ctx, o);
}

std::string Pdf::streamData(pdf_obj *stream) const
{
    return annot::streamData(m_ctx, stream);
}

void Pdf::put(pdf_obj *dict, const char *key, pdf_obj *value) const
{
    // The dictionary takes a reference of its own, so the caller still owns whatever it held.
    checked(m_ctx, [&] { pdf_dict_puts(m_ctx, dict, key, value); });
}

void Pdf::putInt(pdf_obj *dict, const char *key, int value) const
{
    // The drop variant takes over the new object's reference, so nothing is left to release here,
    // even when the insertion fails.
    checked(m_ctx, [&] { pdf_dict_puts_drop(m_ctx, dict, key, pdf_new_int(m_ctx, value)); });
}

void Pdf::putReal(pdf_obj *dict, const char *key, float value) const
{
    checked(m_ctx, [&] { pdf_dict_puts_drop(m_ctx, dict, key, pdf_new_real(m_ctx, value)); });
}

void Pdf::putName(pdf_obj *dict, const char *key, const std::string &name) const
{
    // The name ends at its first zero byte, because it is passed as a C string.
    checked(m_ctx, [&] { pdf_dict_puts_drop(m_ctx, dict, key, pdf_new_name(m_ctx, name.c_str())); });
}

void Pdf::putBool(pdf_obj *dict, const char *key, bool value) const
{
    // The two booleans are MuPDF constants without a reference count, so the plain call is enough.
    checked(m_ctx, [&] { pdf_dict_puts(m_ctx, dict, key, value ? PDF_TRUE : PDF_FALSE); });
}

void Pdf::putBytes(pdf_obj *dict, const char *key, const std::string &bytes) const
{
    // The length is passed along, so zero bytes inside the string survive, as UTF-16 text needs.
    checked(m_ctx, [&] { pdf_dict_puts_drop(m_ctx, dict, key, pdf_new_string(m_ctx, bytes.data(), bytes.size())); });
}

void Pdf::putText(pdf_obj *dict, const char *key, const std::string &utf8) const
{
    putBytes(dict, key, utf8ToPdfText(utf8));
}

void Pdf::putRef(pdf_obj *dict, const char *key, int num) const
{
    // The reference is written with generation 0, so num has to be an object of that generation.
    checked(m_ctx, [&] { pdf_dict_puts_drop(m_ctx, dict, key, pdf_new_indirect(m_ctx, doc(), num, 0)); });
}

void Pdf::del(pdf_obj *dict, const char *key) const
{
    checked(m_ctx, [&] { pdf_dict_dels(m_ctx, dict, key); });
}

pdf_obj *Pdf::putNewDict(pdf_obj *dict, const char *key) const
{
    pdf_obj *d = nullptr;
    checked(m_ctx, [&] {
        pdf_obj *fresh = pdf_new_dict(m_ctx, doc(), 4);
        pdf_dict_puts_drop(m_ctx, dict, key, fresh);
        // Still valid after the drop because the dictionary now holds it; the pointer lives only
        // as long as the entry does.
        d = fresh;
    });
    return d;
}

pdf_obj *Pdf::putNewArray(pdf_obj *dict, const char *key) const
{
    pdf_obj *a = nullptr;
    checked(m_ctx, [&] {
        pdf_obj *fresh = pdf_new_array(m_ctx, doc(), 4);
        pdf_dict_puts_drop(m_ctx, dict, key, fresh);
        a = fresh;
    });
    return a;
}

pdf_obj *Pdf::ensureDict(pdf_obj *dict, const char *key) const
{
    pdf_obj *d = get(dict, key);
    // A value of another type under the key is replaced by the new dictionary and lost. An
    // existing dictionary is returned as it is, shared with whoever else refers to it.
    return isDict(d) ? d : putNewDict(dict, key);
}

bool Pdf::moveKey(pdf_obj *dict, const char *from, const char *to) const
{
    bool moved = false;
    checked(m_ctx, [&] {
        pdf_obj *v = pdf_dict_gets(m_ctx, dict, from);
        if (!v)
            return;
        if (std::strcmp(from, to) != 0) {
            // The extra reference keeps the value alive throughout the two dictionary changes.
            pdf_obj *kept = pdf_keep_obj(m_ctx, v);
            fz_try(m_ctx)
            {
                // Put first and delete second: if the put fails, the value is still under its old
                // key. An entry already under the new key is overwritten.
                pdf_dict_puts(m_ctx, dict, to, kept);
                pdf_dict_dels(m_ctx, dict, from);
            }
            fz_always(m_ctx)
            {
                pdf_drop_obj(m_ctx, kept);
            }
            fz_catch(m_ctx)
            {
                fz_rethrow(m_ctx);
            }
        }
        // Also reached when both names are equal; false means only that there was nothing under
        // the old key.
        moved = true;
    });
    return moved;
}

void Pdf::push(pdf_obj *array, pdf_obj *value) const
{
    checked(m_ctx, [&] { pdf_array_push(m_ctx, array, value); });
}

void Pdf::pushInt(pdf_obj *array, int value) const
{
    checked(m_ctx, [&] { pdf_array_push_int(m_ctx, array, value); });
}

void Pdf::pushReal(pdf_obj *array, float value) const
{
    checked(m_ctx, [&] { pdf_array_push_real(m_ctx, array, value); });
}

void Pdf::pushBytes(pdf_obj *array, const std::string &bytes) const
{
    checked(m_ctx, [&] { pdf_array_push_drop(m_ctx, array, pdf_new_string(m_ctx, bytes.data(), bytes.size())); });
}

void Pdf::pushText(pdf_obj *array, const std::string &utf8) const
{
    pushBytes(array, utf8ToPdfText(utf8));
}

void Pdf::pushRef(pdf_obj *array, int num) const
{
    checked(m_ctx, [&] { pdf_array_push_drop(m_ctx, array, pdf_new_indirect(m_ctx, doc(), num, 0)); });
}

void Pdf::putRefAt(pdf_obj *array, int i, int num) const
{
    checked(m_ctx, [&] { pdf_array_put_drop(m_ctx, array, i, pdf_new_indirect(m_ctx, doc(), num, 0)); });
}

void Pdf::putTextAt(pdf_obj *array, int i, const std::string &utf8) const
{
    const std::string b = utf8ToPdfText(utf8);
    checked(m_ctx, [&] { pdf_array_put_drop(m_ctx, array, i, pdf_new_string(m_ctx, b.data(), b.size())); });
}

void Pdf::erase(pdf_obj *array, int i) const
{
    checked(m_ctx, [&] {
        // An index outside the array is ignored.
        if (i >= 0 && i < pdf_array_len(m_ctx, array))
            pdf_array_delete(m_ctx, array, i);
    });
}

void Pdf::clear(pdf_obj *o) const
{
    checked(m_ctx, [&] {
        if (pdf_is_array(m_ctx, o)) {
            // Runs from the end so that a deletion does not shift the entries still to be removed.
            for (int i = pdf_array_len(m_ctx, o) - 1; i >= 0; --i)
                pdf_array_delete(m_ctx, o, i);
        } else if (pdf_is_dict(m_ctx, o)) {
            for (int i = pdf_dict_len(m_ctx, o) - 1; i >= 0; --i) {
                // MuPDF has no clear: delete by key, the last entry first.
                pdf_obj *key = pdf_keep_obj(m_ctx, pdf_dict_get_key(m_ctx, o, i));
                fz_try(m_ctx) pdf_dict_del(m_ctx, o, key);
                fz_always(m_ctx) pdf_drop_obj(m_ctx, key);
                fz_catch(m_ctx) fz_rethrow(m_ctx);
            }
        }
    });
}

Node Pdf::newIndirectDict() const
{
    Node n;
    checked(m_ctx, [&] {
        pdf_obj *ref = pdf_add_new_dict(m_ctx, doc(), 4);
        n.num = pdf_to_num(m_ctx, ref);
        n.dict = pdf_resolve_indirect(m_ctx, ref);
        // The document's object table keeps the dictionary, so only the temporary reference is
        // released.
        pdf_drop_obj(m_ctx, ref);
    });
    return n;
}

Node Pdf::newIndirectCopy(pdf_obj *dict) const
{
    ObjRef copy;
    Node n;
    checked(m_ctx, [&] {
        // Copies the top level only: nested direct objects are shared with the original, and
        // changing one through the copy changes both.
        copy.reset(pdf_copy_dict(m_ctx, dict));
        pdf_obj *ref = pdf_add_object(m_ctx, doc(), copy.get());
        n.num = pdf_to_num(m_ctx, ref);
        n.dict = pdf_resolve_indirect(m_ctx, ref);
        pdf_drop_obj(m_ctx, ref);
    });
    return n;
}

int Pdf::newIndirectStream() const
{
    ObjRef ref;
    BufferRef data;
    int num = 0;
    checked(m_ctx, [&] {
        // The 1 is the capacity; the buffer's length is 0, so the stream is empty.
        data.reset(fz_new_buffer(m_ctx, 1));
        ref.reset(pdf_add_stream(m_ctx, doc(), data.get(), nullptr, 0));
        // Only the number leaves this method, ready for putRef, as renameWidgetOnState uses it.
        num = pdf_to_num(m_ctx, ref.get());
    });
    return num;
}

void Pdf::setStreamData(pdf_obj *stream, const std::string &data) const
{
    BufferRef buf;
    checked(m_ctx, [&] {
        // MuPDF gets its own copy, so the caller's string may go away afterwards.
        buf.reset(fz_new_buffer_from_copied_data(m_ctx, reinterpret_cast<const unsigned char *>(data.data()),
                                                 data.size()));
        // The new data is not encoded; a Filter left from the old data would make readers try to
        // decode it.
        pdf_dict_del(m_ctx, stream, PDF_NAME(Filter));
        pdf_dict_del(m_ctx, stream, PDF_NAME(DecodeParms));
        pdf_update_stream(m_ctx, doc(), stream, buf.get(), 0);
    });
}

void Pdf::deleteObject(int num) const
{
    // Direct objects, with number 0, have nothing to delete.
    if (num > 0 && m_document)
        deleteIndirectObject(m_ctx, m_document, num, true);
}

} // namespace forms
} // namespace vy
